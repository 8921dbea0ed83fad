/*
 * Reads the file once in 64 KiB blocks, hashing each block, counting its bytes and keeping the
 * first two, so the size, the "MZ" test and the SHA-256 all come from one pass; failing to open or
 * read answers the system's error text.
 */
#include "maj/empreinte.h"

#include <cerrno>
#include <fstream>
#include <memory>

#include "plateforme/condensat.h"
#include "plateforme/dossiers.h"

namespace vestra::maj {

std::string sha256Hex(std::string_view octets) { return plateforme::sha256Hex(octets); }

std::variant<LectureFichier, std::string> lireFichier(const std::filesystem::path& chemin) {
  // Cleared first so an earlier errno is not reported; EIO is used when the failure left errno at
  // zero.
  errno = 0;
  std::ifstream f(chemin, std::ios::binary);
  if (!f) return plateforme::descriptionErreur(errno != 0 ? errno : EIO);
  LectureFichier r;
  plateforme::Sha256 c;
  char debut[2] = {0, 0};
  std::size_t vus = 0;
  constexpr std::size_t kBloc = 1 << 16;
  std::unique_ptr<char[]> tampon(new char[kBloc]);
  while (f) {
    f.read(tampon.get(), kBloc);
    const auto n = static_cast<std::size_t>(f.gcount());
    for (std::size_t i = 0; i < n && vus < 2; ++i) debut[vus++] = tampon[i];
    c.ajouter(tampon.get(), n);
    r.taille += n;
  }
  if (f.bad()) return plateforme::descriptionErreur(errno != 0 ? errno : EIO);
  r.enTeteMz = vus == 2 && debut[0] == 'M' && debut[1] == 'Z';
  r.sha256 = c.hex();
  if (r.sha256.empty()) return std::string("SHA-256 indisponible");
  return r;
}

}  // namespace vestra::maj
