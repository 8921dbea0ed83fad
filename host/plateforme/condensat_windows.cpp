// SHA-256 through CNG (bcrypt.dll), the system's own provider.
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <climits>

#include "plateforme/condensat.h"

namespace vestra::plateforme {

namespace {

// One provider for the whole process, opened on first use; hashes made from it may be
// used on any thread.
BCRYPT_ALG_HANDLE fournisseur() {
  static const BCRYPT_ALG_HANDLE f = [] {
    BCRYPT_ALG_HANDLE h = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&h, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
      return BCRYPT_ALG_HANDLE{};
    return h;
  }();
  return f;
}

}  // namespace

struct Sha256::Etat {
  BCRYPT_HASH_HANDLE condensat = nullptr;
  bool ok = false;
  Etat() {
    const BCRYPT_ALG_HANDLE f = fournisseur();
    ok = f != nullptr && BCRYPT_SUCCESS(BCryptCreateHash(f, &condensat, nullptr, 0, nullptr, 0, 0));
  }
  ~Etat() {
    if (condensat != nullptr) BCryptDestroyHash(condensat);
  }
};

Sha256::Sha256() : etat_(std::make_unique<Etat>()) {}
Sha256::~Sha256() = default;

void Sha256::ajouter(const void* octets, std::size_t taille) {
  auto* p = static_cast<unsigned char*>(const_cast<void*>(octets));
  while (etat_->ok && taille > 0) {
    const ULONG morceau = taille > ULONG_MAX ? ULONG_MAX : static_cast<ULONG>(taille);
    etat_->ok = BCRYPT_SUCCESS(BCryptHashData(etat_->condensat, p, morceau, 0));
    p += morceau;
    taille -= morceau;
  }
}

std::string Sha256::hex() {
  unsigned char md[32];
  etat_->ok = etat_->ok && BCRYPT_SUCCESS(BCryptFinishHash(etat_->condensat, md, sizeof md, 0));
  if (!etat_->ok) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string r;
  for (unsigned char b : md) {
    r.push_back(kHex[b >> 4]);
    r.push_back(kHex[b & 15]);
  }
  return r;
}

}  // namespace vestra::plateforme
