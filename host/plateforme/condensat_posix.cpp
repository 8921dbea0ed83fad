// SHA-256 through OpenSSL's libcrypto.
#include <openssl/evp.h>

#include "plateforme/condensat.h"

namespace vestra::plateforme {

// The context is created and initialised with the object. The && chains keep `ok` false after any
// failure, so later steps are skipped.
struct Sha256::Etat {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = ctx != nullptr && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1;
  ~Etat() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : etat_(std::make_unique<Etat>()) {}
Sha256::~Sha256() = default;

void Sha256::ajouter(const void* octets, std::size_t taille) {
  etat_->ok = etat_->ok && EVP_DigestUpdate(etat_->ctx, octets, taille) == 1;
}

// A successful finish gives 32 bytes, and so 64 hex digits.
std::string Sha256::hex() {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  etat_->ok = etat_->ok && EVP_DigestFinal_ex(etat_->ctx, md, &n) == 1;
  if (!etat_->ok) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string r;
  for (unsigned int i = 0; i < n; ++i) {
    r.push_back(kHex[md[i] >> 4]);
    r.push_back(kHex[md[i] & 15]);
  }
  return r;
}

}  // namespace vestra::plateforme
