#include "maj/empreinte.h"

#include <openssl/evp.h>

#include <cerrno>
#include <fstream>
#include <memory>

#include "plateforme/dossiers.h"

namespace vestra::maj {

namespace {

struct Condensat {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
  bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;

  void ajouter(const void* o, std::size_t n) { ok = ok && EVP_DigestUpdate(ctx.get(), o, n) == 1; }
  std::string hex() {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    ok = ok && EVP_DigestFinal_ex(ctx.get(), md, &n) == 1;
    if (!ok) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string r;
    for (unsigned int i = 0; i < n; ++i) {
      r.push_back(kHex[md[i] >> 4]);
      r.push_back(kHex[md[i] & 15]);
    }
    return r;
  }
};

}  // namespace

std::string sha256Hex(std::string_view octets) {
  Condensat c;
  c.ajouter(octets.data(), octets.size());
  return c.hex();
}

std::variant<LectureFichier, std::string> lireFichier(const std::filesystem::path& chemin) {
  errno = 0;
  std::ifstream f(chemin, std::ios::binary);
  if (!f) return plateforme::descriptionErreur(errno != 0 ? errno : EIO);
  LectureFichier r;
  Condensat c;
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
