// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <cstdio>

#include "plateforme/programme.h"
#include "plateforme/texte_windows.h"

namespace vestra::plateforme {

// argc and argv are ignored: the wide command line is read again, and index 0, the program's name,
// is skipped. If parsing fails, the list is empty.
std::vector<std::string> argumentsProgramme(int, char**) {
  std::vector<std::string> r;
  int n = 0;
  wchar_t** liste = CommandLineToArgvW(GetCommandLineW(), &n);
  if (liste == nullptr) return r;
  for (int i = 1; i < n; ++i) r.push_back(windows::utf8DepuisLarge(liste[i]));
  LocalFree(liste);
  return r;
}

void rattacherConsoleParente() {
  const auto utilisable = [](DWORD quel) {
    const HANDLE h = GetStdHandle(quel);
    // FILE_TYPE_UNKNOWN marks a handle that leads to no file, pipe or console.
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
  };
  const bool sortie = utilisable(STD_OUTPUT_HANDLE);
  const bool erreurs = utilisable(STD_ERROR_HANDLE);
  // Attaches only when a stream has nowhere to go, so that redirected streams keep their target.
  if ((!sortie || !erreurs) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (!sortie) std::freopen("CONOUT$", "w", stdout);
    if (!erreurs) std::freopen("CONOUT$", "w", stderr);
  }
  // The console's output code page is set to UTF-8 in every case.
  SetConsoleOutputCP(CP_UTF8);
}

}  // namespace vestra::plateforme
