#include "lan/persistance.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace vestra::lan {

namespace fs = std::filesystem;

namespace {

bool toutEcrire(int d, std::string_view contenu) {
  while (!contenu.empty()) {
    ssize_t n = ::write(d, contenu.data(), contenu.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    contenu.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

bool ecrireAtomique(const fs::path& chemin, std::string_view contenu, std::string* erreur) {
  auto echec = [erreur](const std::string& texte) {
    if (erreur) *erreur = texte;
    return false;
  };
  std::error_code ec;
  fs::path dossier = chemin.parent_path();
  if (!dossier.empty()) {
    fs::create_directories(dossier, ec);
    if (ec) return echec(ec.message());
  }
  fs::path temporaire = chemin;
  temporaire += ".tmp-" + std::to_string(::getpid());
  int d = ::open(temporaire.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (d < 0) return echec(std::strerror(errno));
  bool ok = toutEcrire(d, contenu) && ::fsync(d) == 0;
  int cause = errno;
  ok = (::close(d) == 0) && ok;
  if (!ok) {
    fs::remove(temporaire, ec);
    return echec(std::strerror(cause));
  }
  fs::rename(temporaire, chemin, ec);
  if (ec) {
    fs::remove(temporaire, ec);
    return echec(ec.message());
  }
  // The rename itself must reach the disk too.
  int rep = ::open(dossier.empty() ? "." : dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rep >= 0) {
    ::fsync(rep);
    ::close(rep);
  }
  return true;
}

std::optional<std::string> lireFichier(const fs::path& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream contenu;
  contenu << f.rdbuf();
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
