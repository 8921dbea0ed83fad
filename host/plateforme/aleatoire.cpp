#include "plateforme/aleatoire.h"

#include <stdexcept>
#include <vector>

namespace vestra::plateforme {

std::string secretHex(std::size_t octets) {
  std::vector<unsigned char> o(octets);
  if (octets > 0 && !octetsAleatoires(o.data(), octets)) throw std::runtime_error("source aléatoire indisponible");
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
  // Every byte is read whatever the earlier ones were; volatile keeps the compiler
  // from stopping at the first difference.
  volatile unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    difference =
        static_cast<unsigned char>(difference | (static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i])));
  }
  return difference == 0;
}

}  // namespace vestra::plateforme
