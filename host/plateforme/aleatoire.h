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

// Compares two secrets in a time that does not depend on where they differ (the
// length is not hidden).
bool egaliteConstante(std::string_view a, std::string_view b);

}  // namespace vestra::plateforme
