/*
 * One-shot SHA-256 of a byte string through the incremental Sha256 class.
 */
#include "plateforme/condensat.h"

namespace vestra::plateforme {

std::string sha256Hex(std::string_view octets) {
  Sha256 c;
  c.ajouter(octets.data(), octets.size());
  return c.hex();
}

}  // namespace vestra::plateforme
