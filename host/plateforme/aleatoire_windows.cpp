// The secure random source on Windows: CNG's system-preferred generator.
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <climits>
#include <stdexcept>

#include "plateforme/aleatoire.h"

namespace vestra::plateforme {

// BCryptGenRandom takes a ULONG length, so larger requests go in ULONG_MAX pieces. A null
// algorithm handle with the system-preferred flag uses the system generator.
bool octetsAleatoires(unsigned char* tampon, std::size_t taille) {
  while (taille > 0) {
    const ULONG morceau = taille > ULONG_MAX ? ULONG_MAX : static_cast<ULONG>(taille);
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, tampon, morceau, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) return false;
    tampon += morceau;
    taille -= morceau;
  }
  return true;
}

// The provider is opened once, at the first call. If opening fails, the null handle is kept, so
// every later call throws. Each call builds a keyed hash, feeds the message, finishes it into 32
// bytes, and then writes those bytes as hexadecimal.
std::string hmacHex(std::string_view cle, std::string_view message, std::size_t octets) {
  // One HMAC provider for the process; each call makes its own keyed hash from it.
  static const BCRYPT_ALG_HANDLE fournisseur = [] {
    BCRYPT_ALG_HANDLE h = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&h, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG)))
      return BCRYPT_ALG_HANDLE{};
    return h;
  }();
  BCRYPT_HASH_HANDLE condensat = nullptr;
  unsigned char sortie[32];
  const bool ok = fournisseur != nullptr &&
                  BCRYPT_SUCCESS(BCryptCreateHash(fournisseur, &condensat, nullptr, 0,
                                                  reinterpret_cast<PUCHAR>(const_cast<char*>(cle.data())),
                                                  static_cast<ULONG>(cle.size()), 0)) &&
                  BCRYPT_SUCCESS(BCryptHashData(condensat, reinterpret_cast<PUCHAR>(const_cast<char*>(message.data())),
                                                static_cast<ULONG>(message.size()), 0)) &&
                  BCRYPT_SUCCESS(BCryptFinishHash(condensat, sortie, sizeof sortie, 0));
  // The hash object is released whether or not a step failed, before any throw.
  if (condensat != nullptr) BCryptDestroyHash(condensat);
  if (!ok) throw std::runtime_error("empreinte indisponible");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string r;
  // Only min(`octets`, 32) bytes are written out; for example, `octets` 4 gives 8 hex digits.
  for (std::size_t i = 0; i < sizeof sortie && i < octets; ++i) {
    r.push_back(kHex[sortie[i] >> 4]);
    r.push_back(kHex[sortie[i] & 15]);
  }
  return r;
}

}  // namespace vestra::plateforme
