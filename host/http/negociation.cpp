/*
 * Parses the Accept-Encoding and If-None-Match fields of a request. accepteGzip walks every
 * accept-encoding field, splits each on commas and hands each element to lireElement, which keeps
 * in a Poids the highest weight seen for gzip, identity and "*"; the decision is then taken on
 * those three weights alone. etiquetteConnue scans each if-none-match field tag by tag, comparing
 * each quoted tag with the one the server holds.
 */
#include "http/negociation.h"

#include <algorithm>
#include <optional>

#include "http/texte.h"

namespace vestra::http {

namespace {

// A qvalue in thousandths: "0" to "1" with at most three decimals.
std::optional<int> poids(std::string_view v) {
  // Only "0" or "1" can start a weight; anything else, an empty value included, makes the element
  // count as absent.
  if (v.empty() || (v[0] != '0' && v[0] != '1')) return std::nullopt;
  const int entier = v[0] - '0';
  if (v.size() == 1) return entier * 1000;
  // After the digit only "." may follow, with at most three decimals: "0.125" passes, "0.1250"
  // (six characters) is refused.
  if (v[1] != '.' || v.size() > 5) return std::nullopt;
  int milliemes = 0, facteur = 100;
  for (char c : v.substr(2)) {
    if (c < '0' || c > '9') return std::nullopt;
    // Each decimal is scaled by its position: "0.25" gives 2*100 + 5*10 = 250.
    milliemes += (c - '0') * facteur;
    facteur /= 10;
  }
  // "1" may only be followed by zeros, so "1.000" is 1000 while "1.5" is malformed.
  if (entier == 1 && milliemes != 0) return std::nullopt;
  return entier * 1000 + milliemes;
}

struct Poids {
  std::optional<int> gzip, identite, etoile;
};

// One element "coding [; q=weight]"; other parameters are skipped.
void lireElement(std::string_view element, Poids& p) {
  const auto pointVirgule = element.find(';');
  const std::string codage = minuscules(rognerEspaces(element.substr(0, pointVirgule)));
  if (codage.empty()) return;
  // Without a q parameter the weight is 1000; a malformed q empties it, and the element is dropped
  // unless a later q in it is valid.
  std::optional<int> q = 1000;
  std::string_view reste = pointVirgule == std::string_view::npos ? std::string_view() : element.substr(pointVirgule);
  while (!reste.empty()) {
    reste.remove_prefix(1);  // the ";"
    const auto fin = reste.find(';');
    const std::string_view parametre = rognerEspaces(reste.substr(0, fin));
    reste = fin == std::string_view::npos ? std::string_view() : reste.substr(fin);
    const auto egal = parametre.find('=');
    if (egal == std::string_view::npos) continue;
    if (minuscules(rognerEspaces(parametre.substr(0, egal))) == "q")
      q = poids(rognerEspaces(parametre.substr(egal + 1)));
  }
  if (!q) return;
  // A coding named twice keeps its highest weight: "gzip;q=0.2, gzip;q=0.7" leaves gzip at 700.
  auto garder = [&q](std::optional<int>& v) { v = std::max(v.value_or(0), *q); };
  if (codage == "gzip" || codage == "x-gzip") {
    garder(p.gzip);
  } else if (codage == "identity") {
    garder(p.identite);
  } else if (codage == "*") {
    garder(p.etoile);
  }
}

}  // namespace

bool accepteGzip(const Requete& requete) {
  Poids p;
  bool present = false;
  for (const auto& champ : requete.entetes) {
    if (champ.nom != "accept-encoding") continue;
    present = true;
    std::string_view liste = champ.valeur;
    while (!liste.empty()) {
      const auto virgule = liste.find(',');
      lireElement(liste.substr(0, virgule), p);
      liste = virgule == std::string_view::npos ? std::string_view() : liste.substr(virgule + 1);
    }
  }
  if (!present) return false;
  // Gzip falls back to "*" and then to 0: "*;q=0.5" alone gives gzip 500 and identity 500, and the
  // tie goes to gzip.
  const int gzip = p.gzip.value_or(p.etoile.value_or(0));
  // The plain body is always acceptable, but preferred only when a weight says so.
  const int identite = p.identite.value_or(p.etoile.value_or(0));
  // A zero weight refuses gzip: "gzip;q=0" gives false even when nothing is said of identity.
  return gzip > 0 && gzip >= identite;
}

bool etiquetteConnue(const Requete& requete, std::string_view etiquette) {
  for (const auto& champ : requete.entetes) {
    if (champ.nom != "if-none-match") continue;
    std::string_view v = champ.valeur;
    // Tags may hold commas: each is read from its opening quote to the next one.
    while (!v.empty()) {
      const char c = v.front();
      if (c == ' ' || c == '\t' || c == ',') {
        v.remove_prefix(1);
      } else if (c == '*') {
        return true;
      } else {
        if (v.starts_with("W/")) v.remove_prefix(2);
        // An unquoted token is skipped up to the next comma.
        if (!v.starts_with('"')) {
          const auto virgule = v.find(',');
          v = virgule == std::string_view::npos ? std::string_view() : v.substr(virgule);
          continue;
        }
        const auto fin = v.find('"', 1);
        // An unclosed quote ends the scan of this field, which then matches nothing more.
        if (fin == std::string_view::npos) break;
        if (v.substr(0, fin + 1) == etiquette) return true;
        v.remove_prefix(fin + 1);
      }
    }
  }
  return false;
}

}  // namespace vestra::http
