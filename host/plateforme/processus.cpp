// The parts of process start that do not depend on the operating system.
#include "plateforme/processus.h"

namespace vestra::plateforme {

std::vector<std::string> commandeOuvertureXdg(const std::string& cible) { return {"xdg-open", cible}; }

std::string ligneCommandeWindows(const std::vector<std::string>& argv) {
  std::string ligne;
  for (std::size_t k = 0; k < argv.size(); ++k) {
    const std::string& a = argv[k];
    if (k > 0) ligne.push_back(' ');
    if (!a.empty() && a.find_first_of(" \t\n\v\"") == std::string::npos) {
      ligne += a;
      continue;
    }
    // Back slashes are plain except before a quote (and before the closing quote),
    // where each one must be doubled.
    ligne.push_back('"');
    std::size_t obliques = 0;
    for (char c : a) {
      if (c == '\\') {
        ++obliques;
        continue;
      }
      if (c == '"') {
        ligne.append(obliques * 2 + 1, '\\');
      } else {
        ligne.append(obliques, '\\');
      }
      obliques = 0;
      ligne.push_back(c);
    }
    ligne.append(obliques * 2, '\\');
    ligne.push_back('"');
  }
  return ligne;
}

}  // namespace vestra::plateforme
