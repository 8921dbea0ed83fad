#include "plateforme/aleatoire.h"

#include <stdexcept>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/rand.h>

namespace vestra::plateforme {

std::string secretHex(std::size_t octets) {
  std::vector<unsigned char> o(octets);
  if (octets > 0 && RAND_bytes(o.data(), static_cast<int>(octets)) != 1) {
    throw std::runtime_error("source aléatoire indisponible");
  }
  static const char* hex = "0123456789abcdef";
  std::string r;
  r.reserve(octets * 2);
  for (unsigned char b : o) {
    r.push_back(hex[b >> 4]);
    r.push_back(hex[b & 15]);
  }
  return r;
}

bool egaliteConstante(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace vestra::plateforme
