#include "plateforme/aleatoire.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace vestra::plateforme {

std::string secretHex(std::size_t octets) {
  std::vector<unsigned char> o(octets);
  if (octets > 0 && RAND_bytes(o.data(), static_cast<int>(octets)) != 1) {
    throw std::runtime_error("source aléatoire indisponible");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string r;
  r.reserve(octets * 2);
  for (unsigned char b : o) {
    r.push_back(kHex[b >> 4]);
    r.push_back(kHex[b & 15]);
  }
  return r;
}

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

bool egaliteConstante(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace vestra::plateforme
