/*
 * JSON helpers over the Json type: compact serialisation, bounded parsing, and lenient readers of
 * object members that answer a default instead of throwing. analyser first scans the text with
 * mesurer, counting nesting depth and a bound on the values outside strings. It refuses an
 * oversized text before any value is built; only then does Json::parse run, and its exceptions
 * become a false answer with a reason. The time helpers turn milliseconds since the epoch into ISO
 * 8601 text, and premiersCaracteres cuts text at UTF-8 character starts.
 */
#include "lan/json_outils.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace vestra::lan {

// No indentation, and invalid UTF-8 in strings is replaced instead of making dump throw.
std::string compact(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

namespace {

// Deepest nesting of arrays and objects in a JSON text, and an upper bound of the
// values a parse would build (one per opening, comma and colon outside strings, plus
// the first). Strings skipped. Copying and writing a value recurse once per level,
// so a deeper text from the network could exhaust a thread's stack; a long run of
// "[{},{},…]" costs a hundred bytes of memory per two bytes of text.
struct Mesure {
  std::size_t profondeur = 0;
  // Starts at 1 for the top-level value. For "[1,2]", one opening and one comma give elements 3
  // and profondeur 1.
  std::size_t elements = 1;
};

Mesure mesurer(std::string_view texte) {
  Mesure m;
  std::size_t courante = 0;
  bool chaine = false, echappe = false;
  for (char c : texte) {
    // Inside a string, brackets, commas and colons are plain text; a backslash makes the next
    // character inert, so an escaped quote does not end the string.
    if (chaine) {
      if (echappe) echappe = false;
      else if (c == '\\') echappe = true;
      else if (c == '"') chaine = false;
    } else if (c == '"') {
      chaine = true;
    } else if (c == '[' || c == '{') {
      m.profondeur = std::max(m.profondeur, ++courante);
      ++m.elements;
    } else if ((c == ']' || c == '}') && courante > 0) {
      --courante;
    } else if (c == ',' || c == ':') {
      ++m.elements;
    }
  }
  return m;
}

}  // namespace

bool analyser(std::string_view texte, Json& sortie, std::string* raison) {
  return analyser(texte, sortie, BornesJson{}, raison);
}

bool analyser(std::string_view texte, Json& sortie, const BornesJson& bornes, std::string* raison) {
  const Mesure m = mesurer(texte);
  if (m.profondeur > bornes.profondeur || m.elements > bornes.elements) {
    if (raison)
      *raison = m.profondeur > bornes.profondeur
                    ? "imbrication de plus de " + std::to_string(bornes.profondeur) + " niveaux"
                    : "plus de " + std::to_string(bornes.elements) + " valeurs";
    // On any failure the output is null, never a partial value.
    sortie = nullptr;
    return false;
  }
  try {
    sortie = Json::parse(texte.begin(), texte.end());
    return true;
  } catch (const Json::exception& e) {
    if (raison) *raison = e.what();
    sortie = nullptr;
    return false;
  }
}

const std::string* texteMembre(const Json& o, std::string_view cle) {
  if (!o.is_object()) return nullptr;
  auto it = o.find(cle);
  if (it == o.end() || !it->is_string()) return nullptr;
  // Points into o, so it stays valid only while o is neither changed nor destroyed.
  return it->get_ptr<const std::string*>();
}

std::string texteOu(const Json& o, std::string_view cle, std::string_view defaut) {
  const std::string* t = texteMembre(o, cle);
  return t ? *t : std::string(defaut);
}

bool estVrai(const Json& o, std::string_view cle) {
  if (!o.is_object()) return false;
  auto it = o.find(cle);
  return it != o.end() && it->is_boolean() && it->get<bool>();
}

// -1 stands for anything that is not a non-negative whole number: negatives, fractions such as
// 3.5, NaN, infinities and non-numbers. 3.0 gives 3, and unsigned values past INT64_MAX are
// clamped to it.
std::int64_t entierNonNegatif(const Json& v) {
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    return u > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(u);
  }
  if (v.is_number_integer()) {
    auto i = v.get<std::int64_t>();
    return i >= 0 ? i : -1;
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    // 9.2e18 lies below INT64_MAX, so the cast is defined for every double accepted here.
    if (std::isfinite(d) && d >= 0 && d == std::floor(d) && d < 9.2e18) return static_cast<std::int64_t>(d);
  }
  return -1;
}

std::int64_t millisecondes(const Json& o, std::string_view cle) {
  if (!o.is_object()) return 0;
  auto it = o.find(cle);
  if (it == o.end() || !it->is_number()) return 0;
  if (it->is_number_float()) {
    double d = it->get<double>();
    // NaN is not above zero, so it gives INT64_MIN, like minus infinity.
    if (!std::isfinite(d)) return d > 0 ? INT64_MAX : INT64_MIN;
    if (d >= 9.2e18) return INT64_MAX;
    if (d <= -9.2e18) return INT64_MIN;
    // Fractions are truncated toward zero: 1.9 gives 1 and -1.9 gives -1.
    return static_cast<std::int64_t>(d);
  }
  if (it->is_number_unsigned()) {
    auto u = it->get<std::uint64_t>();
    return u > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(u);
  }
  // Missing members and non-numbers already answered 0 above; signed integers come back unchanged.
  return it->get<std::int64_t>();
}

std::string isoDepuisMs(std::int64_t ms) {
  // Floor division for negative times keeps the millisecond part between 0 and 999: ms = -1 gives
  // secondes -1 and reste 999, that is, second 59 with millisecond 999 of the minute before the
  // epoch.
  std::int64_t secondes = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
  int reste = static_cast<int>(ms - secondes * 1000);
  // The proleptic Gregorian calendar of std::chrono: no system call, the same on every
  // system and for every year.
  using namespace std::chrono;
  const sys_seconds instant{seconds{secondes}};
  const auto jour = floor<days>(instant);
  const year_month_day date{jour};
  const hh_mm_ss heure{instant - jour};
  // Large enough for the widest year that %04d can print.
  char tampon[96];
  std::snprintf(tampon, sizeof tampon, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(heure.hours().count()), static_cast<int>(heure.minutes().count()),
                static_cast<int>(heure.seconds().count()), reste);
  return tampon;
}

// Keeps the first n characters, judging each one's length from its lead byte alone. A stray
// continuation byte counts as one character, and a sequence cut short by the end of the text is
// clamped to it. For "é" followed by "a" with n = 1, both bytes of é are kept.
std::string premiersCaracteres(std::string_view texte, std::size_t n) {
  std::size_t i = 0, compte = 0;
  while (i < texte.size()) {
    auto c = static_cast<unsigned char>(texte[i]);
    std::size_t longueur = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // Checked before advancing, so n = 0 answers an empty string.
    if (compte == n) break;
    i = std::min(texte.size(), i + longueur);
    ++compte;
  }
  return std::string(texte.substr(0, i));
}

}  // namespace vestra::lan
