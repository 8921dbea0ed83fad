#pragma once
// Small helpers over nlohmann::json for the LAN team server: lenient member reads
// (a member of the wrong type counts as absent), compact sorted output and times.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vestra::lan {

using Json = nlohmann::json;

// Compact text, members in ascending byte order (std::map keys); invalid UTF-8 replaced.
std::string compact(const Json& v);
// Parses without throwing: false (and null) on error, with a reason. Texts nested
// deeper than kProfondeurJsonMax levels count as invalid.
inline constexpr std::size_t kProfondeurJsonMax = 256;
bool analyser(std::string_view texte, Json& sortie, std::string* raison = nullptr);

// What one parse may build: levels of nesting and values (keys included). A text
// past either bound is refused before anything is built.
struct BornesJson {
  std::size_t profondeur = kProfondeurJsonMax;
  std::size_t elements = static_cast<std::size_t>(-1);
};
bool analyser(std::string_view texte, Json& sortie, const BornesJson& bornes, std::string* raison = nullptr);

// Member `cle` of `o` when `o` is an object and the member is text; else nullptr.
const std::string* texteMembre(const Json& o, std::string_view cle);
std::string texteOu(const Json& o, std::string_view cle, std::string_view defaut = {});
bool estVrai(const Json& o, std::string_view cle);
// Whole non-negative number (an integral float counts), or -1 when not one.
std::int64_t entierNonNegatif(const Json& v);
// Member read as milliseconds: a number (truncated), 0 when absent or not a number.
std::int64_t millisecondes(const Json& o, std::string_view cle);

// YYYY-MM-DDTHH:MM:SS.mmmZ (UTC).
std::string isoDepuisMs(std::int64_t ms);

// At most `n` UTF-8 characters (code points) of `texte`.
std::string premiersCaracteres(std::string_view texte, std::size_t n);

}  // namespace vestra::lan
