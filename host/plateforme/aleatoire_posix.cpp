// The secure random source on POSIX systems: OpenSSL's generator.
#include <openssl/rand.h>

#include <climits>

#include "plateforme/aleatoire.h"

namespace vestra::plateforme {

bool octetsAleatoires(unsigned char* tampon, std::size_t taille) {
  while (taille > 0) {
    const int morceau = taille > INT_MAX ? INT_MAX : static_cast<int>(taille);
    if (RAND_bytes(tampon, morceau) != 1) return false;
    tampon += morceau;
    taille -= static_cast<std::size_t>(morceau);
  }
  return true;
}

}  // namespace vestra::plateforme
