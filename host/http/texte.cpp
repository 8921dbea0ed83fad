/*
 * Text helpers of the HTTP code. valeurParametre percent-decodes a whole query string and passes
 * it through utf8Remplace before splitting it into pairs, so any value it returns is valid UTF-8.
 * The trimming and case helpers work on ASCII only and leave other bytes untouched.
 */
#include "http/texte.h"

namespace vestra::http {

namespace {

// The six ASCII white-space characters, tested without any locale.
bool estBlanc(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// -1 marks a non-hex character; callers test for a value >= 0 before using it.
int valeurHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string_view rogner(std::string_view t) {
  while (!t.empty() && estBlanc(t.front())) t.remove_prefix(1);
  while (!t.empty() && estBlanc(t.back())) t.remove_suffix(1);
  return t;
}

// Trims only spaces and tabs. An empty or all-blank input gives an empty view, and once debut is
// found, find_last_not_of cannot return npos.
std::string_view rognerEspaces(std::string_view t) {
  const auto debut = t.find_first_not_of(" \t");
  if (debut == std::string_view::npos) return {};
  return t.substr(debut, t.find_last_not_of(" \t") - debut + 1);
}

// Bytes at or above 0x80 are left as they are, so UTF-8 text keeps its multibyte characters.
std::string minuscules(std::string_view t) {
  std::string r(t);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

std::string utf8Remplace(std::string_view s) {
  static constexpr std::string_view kRemplacement = "\xEF\xBF\xBD";
  std::string r;
  r.reserve(s.size());
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      r.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    // bas and haut bound only the first continuation byte; every later one must lie in 80–BF.
    int suite = 0;
    unsigned char bas = 0x80, haut = 0xBF;
    // C0, C1 and F5–FF never start a sequence and fall to the final branch. E0 and F0 raise the
    // lower bound to exclude overlong forms, ED lowers the upper bound to exclude surrogates, and
    // F4 caps code points at U+10FFFF.
    if (b >= 0xC2 && b <= 0xDF) {
      suite = 1;
    } else if (b == 0xE0) {
      suite = 2, bas = 0xA0;
    } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
      suite = 2;
    } else if (b == 0xED) {
      suite = 2, haut = 0x9F;
    } else if (b == 0xF0) {
      suite = 3, bas = 0x90;
    } else if (b >= 0xF1 && b <= 0xF3) {
      suite = 3;
    } else if (b == 0xF4) {
      suite = 3, haut = 0x8F;
    } else {
      r.append(kRemplacement);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool valide = true;
    // On failure the loop breaks before ++j, so j points at the offending byte, which the next
    // pass examines as a possible new start.
    for (int k = 0; k < suite; ++k, ++j) {
      if (j >= n) {
        valide = false;
        break;
      }
      auto c = static_cast<unsigned char>(s[j]);
      unsigned char min = k == 0 ? bas : 0x80, max = k == 0 ? haut : 0xBF;
      if (c < min || c > max) {
        valide = false;
        break;
      }
    }
    if (valide) {
      r.append(s.substr(i, j - i));
    } else {
      r.append(kRemplacement);  // the maximal invalid prefix becomes one replacement
    }
    i = j;
  }
  return r;
}

std::string valeurParametre(std::string_view chaineRequete, std::string_view nom) {
  std::string decode;
  decode.reserve(chaineRequete.size());
  for (std::size_t i = 0; i < chaineRequete.size(); ++i) {
    char c = chaineRequete[i];
    if (c == '+') {
      decode.push_back(' ');
    } else if (c == '%' && i + 2 < chaineRequete.size() && valeurHex(chaineRequete[i + 1]) >= 0 &&
               valeurHex(chaineRequete[i + 2]) >= 0) {
      decode.push_back(static_cast<char>(valeurHex(chaineRequete[i + 1]) * 16 + valeurHex(chaineRequete[i + 2])));
      i += 2;
    } else {
      decode.push_back(c);
    }
  }
  std::string texte = utf8Remplace(decode);
  std::string_view reste = texte;
  for (;;) {
    auto et = reste.find('&');
    std::string_view paire = reste.substr(0, et);
    auto egal = paire.find('=');
    std::string_view cle = paire.substr(0, egal);
    // The first pair whose key matches exactly wins, even if a later one has the same name.
    if (cle == nom) return egal == std::string_view::npos ? std::string() : std::string(paire.substr(egal + 1));
    if (et == std::string_view::npos) break;
    reste.remove_prefix(et + 1);
  }
  return {};
}

}  // namespace vestra::http
