#pragma once
// What the program receives from the system when it starts: its arguments, and the
// console of the command line that started it.
#include <string>
#include <vector>

namespace vestra::plateforme {

// The arguments after the program's name, in UTF-8 (on Windows read from the wide
// command line, so that a path with accents arrives whole).
std::vector<std::string> argumentsProgramme(int argc, char** argv);

// A Windows GUI program has no console: when it was started from one (--aide,
// --sans-fenetre), its standard output and error go to that console, in UTF-8.
// Output already redirected to a file or a pipe stays where it is. Nothing to do on
// POSIX systems.
void rattacherConsoleParente();

}  // namespace vestra::plateforme
