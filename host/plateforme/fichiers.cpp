#include "plateforme/fichiers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vestra::plateforme {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kNomMax = 255;  // bytes of one file name

bool toutEcrire(int d, std::string_view contenu) {
  while (!contenu.empty()) {
    const ssize_t n = ::write(d, contenu.data(), contenu.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    contenu.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::optional<std::string> ecrireFichierAtomique(const fs::path& chemin, std::string_view contenu, Acces acces) {
  std::error_code ec;
  const fs::path dossier = chemin.parent_path();
  if (!dossier.empty()) {
    fs::create_directories(dossier, ec);
    if (ec) return ec.message();
  }
  // Beside the target, so that the rename stays within one file system; the name is
  // cut so that it fits where the target's own name just fits.
  const std::string suffixe = ".tmp-" + std::to_string(::getpid());
  std::string nom = chemin.filename().string();
  if (nom.size() + suffixe.size() > kNomMax) nom.resize(kNomMax - suffixe.size());
  const fs::path temporaire = dossier / (nom + suffixe);
  const int d =
      ::open(temporaire.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, acces == Acces::Proprietaire ? 0600 : 0666);
  if (d < 0) return std::strerror(errno);
  bool ok = toutEcrire(d, contenu) && ::fsync(d) == 0;
  int cause = ok ? 0 : errno;
  if (::close(d) != 0 && ok) {
    ok = false;
    cause = errno;
  }
  if (!ok) {
    fs::remove(temporaire, ec);
    return std::strerror(cause);
  }
  fs::rename(temporaire, chemin, ec);
  if (ec) {
    const std::string raison = ec.message();
    fs::remove(temporaire, ec);
    return raison;
  }
  // The rename itself must reach the disk too.
  const int rep = ::open(dossier.empty() ? "." : dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rep >= 0) {
    ::fsync(rep);
    ::close(rep);
  }
  return std::nullopt;
}

}  // namespace vestra::plateforme
