#pragma once
// Secrets from the operating system's random source, and their comparison.
#include <cstddef>
#include <string>
#include <string_view>

namespace vestra::plateforme {

// Fills `tampon` with `taille` bytes of the system's secure random source (OpenSSL's
// generator on POSIX systems, CNG's BCryptGenRandom on Windows). False when the source
// fails; nothing weaker stands in for it.
bool octetsAleatoires(unsigned char* tampon, std::size_t taille);

// `octets` random bytes written as lower-case hexadecimal (session tokens, the
// bridge's secret, identifiers). When the random source fails it throws: a token or
// secret that could be guessed is worse than a refused request or no start, so no
// weaker source stands in for it.
std::string secretHex(std::size_t octets);

// HMAC-SHA-256 of `message` under `cle`, its first `octets` bytes (at most 32) in
// lower-case hexadecimal: a value a stranger cannot predict without the key, and the
// same every time for the same message.
std::string hmacHex(std::string_view cle, std::string_view message, std::size_t octets);

// Compares two secrets in a time that does not depend on where they differ (the
// length is not hidden).
bool egaliteConstante(std::string_view a, std::string_view b);

}  // namespace vestra::plateforme
