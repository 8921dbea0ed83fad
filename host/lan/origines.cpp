#include "lan/origines.h"

#include <array>

#include "http/texte.h"
#include "plateforme/reseau.h"

namespace vestra::lan {

namespace {

// The name part of a Host value: "[v6]" kept whole, an IPv4 or a name without ":port".
std::string_view nomHote(std::string_view hote) {
  if (hote.starts_with('[')) {
    const auto fin = hote.find(']');
    // An opening bracket with no closing one gives an empty name, which hoteAdmis refuses.
    return fin == std::string_view::npos ? std::string_view() : hote.substr(0, fin + 1);
  }
  // "box:8080" gives "box"; without a ':' find returns npos and substr keeps the whole text.
  return hote.substr(0, hote.find(':'));
}

bool portValide(std::string_view hote, std::string_view nom) {
  std::string_view reste = hote.substr(nom.size());
  if (reste.empty()) return true;
  // After the name only ':' followed by one to five digits may come: ":8080" passes, while ":" and
  // ":123456" do not.
  if (reste.front() != ':' || reste.size() == 1 || reste.size() > 6) return false;
  for (char c : reste.substr(1))
    if (c < '0' || c > '9') return false;
  return true;
}

bool caractereNom(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

}  // namespace

bool hoteAdmis(std::string_view brut) {
  const std::string hote = http::minuscules(http::rogner(brut));
  const std::string_view nom = nomHote(hote);
  if (nom.empty() || !portValide(hote, nom)) return false;
  if (nom.front() == '[') {
    // Inside the brackets only hex digits, ':' and '.' (an IPv4 tail) may appear; the text was
    // lowercased, so 'A'-'F' arrive here as 'a'-'f'.
    for (char c : nom.substr(1, nom.size() - 2))
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == ':' || c == '.')) return false;
    // "[]" has nothing between the brackets and is refused.
    return nom.size() > 2;
  }
  // A name that AdresseIPv4::depuisTexte reads as an address is admitted before the character
  // check.
  if (reseau::AdresseIPv4::depuisTexte(nom, 0)) return true;
  for (char c : nom)
    if (!caractereNom(c)) return false;
  std::string_view n = nom;
  // One trailing dot (the "box.local." form) is dropped so the suffix test still matches; a lone
  // "." or a leading dot is refused.
  if (n.ends_with('.')) n.remove_suffix(1);
  if (n.empty() || n.starts_with('.')) return false;
  if (n.find('.') == std::string_view::npos) return true;  // localhost, the computer's name
  static constexpr std::array<std::string_view, 5> kSuffixes = {".local", ".localhost", ".test", ".home.arpa",
                                                                ".internal"};
  for (auto s : kSuffixes)
    if (n.ends_with(s)) return true;
  return false;
}

std::string origineAdmise(const http::Requete& requete) {
  const std::string* origine = requete.entete("origin");
  if (!origine) return {};
  if (*origine == kOrigineProgramme) return *origine;
  const std::string* hote = requete.entete("host");
  if (!hote || !hoteAdmis(*hote)) return {};
  if (http::minuscules(*origine) == "http://" + http::minuscules(http::rogner(*hote))) return *origine;
  return {};
}

bool requeteEtrangere(const http::Requete& requete) {
  // A request without Host is not a browser's (every browser sends one).
  if (const std::string* hote = requete.entete("host"); hote && !hoteAdmis(*hote)) return true;
  // A request with no Origin header is not foreign as long as its Host, if any, is admitted.
  return requete.entete("origin") && origineAdmise(requete).empty();
}

}  // namespace vestra::lan
