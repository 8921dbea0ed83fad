// The secure random source on Windows: CNG's system-preferred generator.
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <climits>

#include "plateforme/aleatoire.h"

namespace vestra::plateforme {

bool octetsAleatoires(unsigned char* tampon, std::size_t taille) {
  while (taille > 0) {
    const ULONG morceau = taille > ULONG_MAX ? ULONG_MAX : static_cast<ULONG>(taille);
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, tampon, morceau, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) return false;
    tampon += morceau;
    taille -= morceau;
  }
  return true;
}

}  // namespace vestra::plateforme
