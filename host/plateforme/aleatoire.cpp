#include "plateforme/aleatoire.h"

#include <openssl/crypto.h>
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

bool egaliteConstante(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace vestra::plateforme
