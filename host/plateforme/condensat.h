#pragma once
// SHA-256 (FIPS 180-4) from the operating system's own cryptography: OpenSSL's
// libcrypto on POSIX systems, CNG on Windows.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace vestra::plateforme {

// Fed in pieces, read once. A failure of the system's provider makes `hex()` answer
// an empty text; nothing else stands in for it.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void ajouter(const void* octets, std::size_t taille);
  // 64 lower-case hexadecimal digits; empty when the provider failed. Ends the use.
  std::string hex();

  struct Etat;

 private:
  std::unique_ptr<Etat> etat_;
};

// SHA-256 of bytes, in lower-case hexadecimal (empty on a provider failure).
std::string sha256Hex(std::string_view octets);

}  // namespace vestra::plateforme
