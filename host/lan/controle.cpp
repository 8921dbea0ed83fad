/*
 * Checks a record the page sends against the input limits and returns the first refusal message,
 * or nullopt when the record is accepted. The checks run in this order: the table is known; the
 * record is an object; its id is a non-empty text within its length; the field count; then each
 * field's name, type and text length; and last the whole record's size. Lengths are counted in
 * characters, meaning UTF-8 lead bytes. The size is the length of the record as the page's compact
 * JSON with JavaScript number formatting, computed without serializing it. Messages are filled
 * from templates with {name} placeholders.
 */
#include "lan/controle.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>

#include "lan/limites_entrees.h"

namespace vestra::lan {

namespace {

// The message with each "{name}" replaced by its value.
std::string message(std::string_view modele, const std::map<std::string, std::string>& valeurs) {
  // An unknown name is replaced by nothing, and a "{" with no "}" after it is copied as it stands.
  // For example, "{n} sur {max}" with n=70 and max=64 gives "70 sur 64".
  std::string r;
  for (std::size_t i = 0; i < modele.size();) {
    if (modele[i] == '{') {
      const auto fin = modele.find('}', i);
      if (fin != std::string_view::npos) {
        auto it = valeurs.find(std::string(modele.substr(i + 1, fin - i - 1)));
        r += it == valeurs.end() ? std::string() : it->second;
        i = fin + 1;
        continue;
      }
    }
    r += modele[i++];
  }
  return r;
}

std::size_t tailleTexte(std::string_view s) {
  // Starts at 2 for the quotes. Short escapes count 2 bytes and other control bytes count 6; every
  // other byte counts 1, so a non-ASCII character counts its UTF-8 bytes. For example, a\nb gives
  // 2+1+2+1 = 6.
  std::size_t n = 2;
  for (unsigned char c : s) {
    if (c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t') n += 2;
    else if (c < 0x20) n += 6;  // \u00XX
    else n += 1;
  }
  return n;
}

// Length of a number as JavaScript writes it (Number.prototype.toString): the
// shortest digits that read back the same, in plain notation from 1e-6 up to 1e21.
std::size_t tailleNombre(double d) {
  if (d == 0) return 1;  // -0 too
  char tampon[64];
  // The shortest scientific form, for example "1.5e+03", gives k, the number of digits, and n, the
  // exponent plus one, which is where the decimal point falls. A formatting failure counts as 0.
  const auto [fin, ec] = std::to_chars(tampon, tampon + sizeof tampon, std::fabs(d), std::chars_format::scientific);
  if (ec != std::errc()) return 0;
  const std::string_view s(tampon, static_cast<std::size_t>(fin - tampon));
  const auto e = s.find('e');
  std::size_t k = 0;  // significant digits
  for (char c : s.substr(0, e))
    if (c >= '0' && c <= '9') ++k;
  const long n = std::strtol(std::string(s.substr(e + 1)).c_str(), nullptr, 10) + 1;
  const long kl = static_cast<long>(k);
  std::size_t longueur;
  // The cases are: a plain integer of n digits; digits with a point (k+1); "0." with -n zeros
  // before the digits; otherwise exponent form, which adds a point when k>1, then "e" and a sign,
  // then the exponent's digits. For example, 1500 gives 4, 0.001 gives 5 and 1e21 gives 5
  // ("1e+21").
  if (kl <= n && n <= 21) longueur = static_cast<std::size_t>(n);
  else if (0 < n && n <= 21) longueur = k + 1;
  else if (-6 < n && n <= 0) longueur = 2 + static_cast<std::size_t>(-n) + k;
  else longueur = k + (k > 1 ? 1 : 0) + 2 + std::to_string(std::labs(n - 1)).size();
  return longueur + (d < 0 ? 1 : 0);
}

std::size_t tailleValeur(const Json& v) {
  // Integers are measured through a double, so one past 2^53 counts as its rounded value. Arrays
  // and objects add their brackets and one comma between members, and objects add each key as a
  // text plus a colon. For example, {"id":"a"} gives 2+4+1+3 = 10.
  switch (v.type()) {
    case Json::value_t::null: return 4;
    case Json::value_t::boolean: return v.get<bool>() ? 4 : 5;
    case Json::value_t::string: return tailleTexte(v.get_ref<const std::string&>());
    case Json::value_t::number_integer: return tailleNombre(static_cast<double>(v.get<std::int64_t>()));
    case Json::value_t::number_unsigned: return tailleNombre(static_cast<double>(v.get<std::uint64_t>()));
    case Json::value_t::number_float: return tailleNombre(v.get<double>());
    case Json::value_t::array: {
      std::size_t n = 2 + (v.empty() ? 0 : v.size() - 1);
      for (const auto& x : v) n += tailleValeur(x);
      return n;
    }
    case Json::value_t::object: {
      std::size_t n = 2 + (v.empty() ? 0 : v.size() - 1);
      for (const auto& [cle, x] : v.items()) n += tailleTexte(cle) + 1 + tailleValeur(x);
      return n;
    }
    // Any other kind of value counts 0.
    default: return 0;
  }
}

bool scalaire(const Json& v) {
  if (v.is_null() || v.is_string() || v.is_boolean() || v.is_number_integer() || v.is_number_unsigned()) return true;
  // NaN and infinities are refused because JSON cannot carry them; arrays and objects are never
  // scalars.
  return v.is_number_float() && std::isfinite(v.get<double>());
}

}  // namespace

bool estTableModule(std::string_view table) {
  return std::find(std::begin(limites::kTables), std::end(limites::kTables), table) != std::end(limites::kTables);
}

// Counts the bytes that are not UTF-8 continuation bytes, so "é" (2 bytes) counts 1.
std::size_t caracteres(std::string_view texte) {
  return static_cast<std::size_t>(
      std::count_if(texte.begin(), texte.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::size_t tailleJsonPage(const Json& valeur) { return tailleValeur(valeur); }

std::string refusTable(std::string_view table) {
  return message(limites::messages::kTable, {{"table", std::string(table)}});
}

std::optional<std::string> refusIdentifiantLong(std::string_view id) {
  using namespace limites;
  if (const std::size_t n = caracteres(id); n > kIdentifiantMax)
    return message(messages::kIdentifiantLong, {{"n", std::to_string(n)}, {"max", std::to_string(kIdentifiantMax)}});
  return std::nullopt;
}

std::optional<std::string> controlerFiche(std::string_view table, const Json& valeur) {
  using namespace limites;
  if (!estTableModule(table)) return refusTable(table);
  if (!valeur.is_object()) return std::string(messages::kFiche);
  const std::string* id = texteMembre(valeur, "id");
  if (!id || id->empty()) return std::string(messages::kIdentifiant);
  if (auto refus = refusIdentifiantLong(*id)) return refus;
  // The count includes the id field.
  if (valeur.size() > kChampsMax)
    return message(messages::kChamps, {{"n", std::to_string(valeur.size())}, {"max", std::to_string(kChampsMax)}});
  for (const auto& [cle, v] : valeur.items()) {
    if (const std::size_t n = caracteres(cle); n > kNomChampMax)
      return message(messages::kNomChamp, {{"n", std::to_string(n)}, {"max", std::to_string(kNomChampMax)}});
    if (!scalaire(v)) return message(messages::kValeur, {{"cle", cle}});
    if (v.is_string()) {
      const std::string& s = v.get_ref<const std::string&>();
      // A text can only be over its limit in characters when it is over it in bytes.
      const std::size_t n = s.size() > kTexteMax ? caracteres(s) : 0;
      if (n > kTexteMax)
        return message(messages::kTexte, {{"cle", cle}, {"n", std::to_string(n)}, {"max", std::to_string(kTexteMax)}});
    }
  }
  // The total size comes last, after the cheaper per-field checks have passed.
  if (const std::size_t octets = tailleValeur(valeur); octets > kFicheOctetsMax)
    return message(messages::kTaille, {{"n", std::to_string(octets)}, {"max", std::to_string(kFicheOctetsMax)}});
  return std::nullopt;
}

}  // namespace vestra::lan
