/*
 * On POSIX systems the arguments are passed through as given, and no console needs attaching.
 */
#include "plateforme/programme.h"

namespace vestra::plateforme {

std::vector<std::string> argumentsProgramme(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

void rattacherConsoleParente() {}

}  // namespace vestra::plateforme
