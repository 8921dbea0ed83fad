#pragma once
// Secrets from the operating system's random source.
#include <cstddef>
#include <string>
#include <string_view>

namespace vestra::plateforme {

// `octets` random bytes written as lower-case hexadecimal; throws when the random
// source fails (a predictable secret is worse than no start).
std::string secretHex(std::size_t octets);

// Constant-time comparison of two secrets (the length is not hidden).
bool egaliteConstante(std::string_view a, std::string_view b);

}  // namespace vestra::plateforme
