/*
 * Places the server's state file and its pending file, and reads a whole file into memory; the
 * pending file's path is derived from the state file's folder.
 */
#include "lan/persistance.h"

#include <fstream>
#include <sstream>

namespace vestra::lan {

namespace fs = std::filesystem;

std::optional<std::string> lireFichier(const fs::path& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream contenu;
  contenu << f.rdbuf();
  // Only a stream failure refuses the read; reaching the end of the file is the normal way it
  // stops.
  if (f.bad()) return std::nullopt;
  return contenu.str();
}

fs::path cheminFichierEtat(const fs::path& donneesLocales, std::string_view identifiantNettoye) {
  return donneesLocales / "VESTRA" / fs::path(std::string(identifiantNettoye)) / "wifi_state.json";
}

fs::path cheminFichierAttente(const fs::path& fichierEtat) {
  return fichierEtat.parent_path() / "wifi_mutations_en_attente.json";
}

}  // namespace vestra::lan
