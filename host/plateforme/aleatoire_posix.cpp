// The secure random source on POSIX systems: OpenSSL's generator.
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <climits>
#include <stdexcept>

#include "plateforme/aleatoire.h"

namespace vestra::plateforme {

// RAND_bytes takes an int length, so larger requests go in INT_MAX pieces. A failing piece returns
// false with the earlier bytes already written.
bool octetsAleatoires(unsigned char* tampon, std::size_t taille) {
  while (taille > 0) {
    const int morceau = taille > INT_MAX ? INT_MAX : static_cast<int>(taille);
    if (RAND_bytes(tampon, morceau) != 1) return false;
    tampon += morceau;
    taille -= static_cast<std::size_t>(morceau);
  }
  return true;
}

// Keeps the first min(`octets`, digest length) bytes. For example, `octets` 8 gives 16 hex digits,
// and any value from 32 up gives all 64.
std::string hmacHex(std::string_view cle, std::string_view message, std::size_t octets) {
  unsigned char sortie[EVP_MAX_MD_SIZE];
  unsigned int longueur = 0;
  if (!HMAC(EVP_sha256(), cle.data(), static_cast<int>(cle.size()),
            reinterpret_cast<const unsigned char*>(message.data()), message.size(), sortie, &longueur)) {
    throw std::runtime_error("empreinte indisponible");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string r;
  for (unsigned int i = 0; i < longueur && i < octets; ++i) {
    r.push_back(kHex[sortie[i] >> 4]);
    r.push_back(kHex[sortie[i] & 15]);
  }
  return r;
}

}  // namespace vestra::plateforme
