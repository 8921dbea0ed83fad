#pragma once
// What the download check needs of a file, read once: its size, whether it starts like
// a Windows executable, and its SHA-256 (FIPS 180-4).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace vestra::maj {

struct LectureFichier {
  std::uintmax_t taille = 0;
  bool enTeteMz = false;  // the first two bytes are "MZ"
  std::string sha256;     // 64 lower-case hexadecimal digits
};

// The reading's failure is answered as the operating system's description.
std::variant<LectureFichier, std::string> lireFichier(const std::filesystem::path& chemin);

// SHA-256 of bytes, in lower-case hexadecimal.
std::string sha256Hex(std::string_view octets);

}  // namespace vestra::maj
