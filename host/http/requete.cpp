/*
 * Reads one HTTP/1.1 request, from fed bytes or from a socket. LecteurRequete buffers bytes until
 * the blank line that ends the header block, parses that block with the tolerant or strict syntax
 * set in its limits, then collects the announced Content-Length of body; its state goes from
 * Entete to Corps to Complet, or to Rejet with the reason kept in issue_. lireTant drives the
 * reader from a socket under per-read time-outs and whole-phase deadlines, and lireRequete chains
 * the header and body phases.
 */
#include "http/requete.h"

#include <algorithm>
#include <charconv>
#include <chrono>

#include "http/texte.h"

namespace vestra::http {

namespace {

constexpr std::string_view kFinEntete = "\r\n\r\n";

bool estBlanc(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Content-Length of the tolerant syntax: digits with an optional leading "+";
// anything else is 0, and a larger value is the cap.
std::size_t longueurTolerante(std::string_view v, std::size_t plafond) {
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  if (v.empty()) return 0;
  std::size_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return 0;
    // Digits accumulate only while n is within the cap, so a long run stops growing: with cap
    // 4096, "99999" stops at 9999 and yields 4096; "12a" or "-1" give 0.
    if (n <= plafond) n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return std::min(n, plafond);
}

// "Bearer " or "bearer ", then the token with white space trimmed.
std::string jetonPorteur(const std::string* autorisation) {
  if (!autorisation) return {};
  const std::string_view v = *autorisation;
  // Only these two spellings of the scheme count; "Bearer " with only blanks after it yields an
  // empty token, the same as none.
  if (v.size() > 6 && (v.starts_with("Bearer ") || v.starts_with("bearer "))) return std::string(rogner(v.substr(7)));
  return {};
}

// A second one of these would let two readers of the request disagree on it.
bool uniqueExige(std::string_view nom) {
  return nom == "content-length" || nom == "host" || nom == "authorization" || nom == "origin";
}

}  // namespace

// Searching from the end makes the last of repeated fields win; the strict syntax refuses repeats
// of the names uniqueExige lists.
const std::string* Requete::entete(std::string_view nom) const {
  for (auto it = entetes.rbegin(); it != entetes.rend(); ++it)
    if (it->nom == nom) return &it->valeur;
  return nullptr;
}

LecteurRequete::LecteurRequete(Limites limites) : limites_(limites) {}

std::size_t LecteurRequete::corpsRestant() const {
  // The subtraction is clamped so that a body already longer than announced gives 0 rather than
  // wrapping.
  return etat_ == Etat::Corps ? requete_.longueurContenu - std::min(requete_.longueurContenu, requete_.corps.size())
                              : 0;
}

LecteurRequete::Etat LecteurRequete::rejeter(Lecture issue) {
  etat_ = Etat::Rejet;
  issue_ = issue;
  return etat_;
}

Lecture LecteurRequete::analyserTolerante(std::string_view bloc) {
  // Every later view points into texte, which lives only for this call; names and values are
  // copied into requete_.
  const std::string texte = utf8Remplace(bloc);
  std::string_view reste = texte;
  auto ligneSuivante = [&reste]() {
    const auto fin = reste.find('\n');
    std::string_view ligne = reste.substr(0, fin);
    reste = fin == std::string_view::npos ? std::string_view() : reste.substr(fin + 1);
    if (!ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
    return ligne;
  };

  const std::string_view premiere = ligneSuivante();
  std::string_view mots[2];
  std::size_t nombre = 0, i = 0;
  // Keeps at most two words split by any white space; a third, such as the version, is ignored.
  while (i < premiere.size() && nombre < 2) {
    while (i < premiere.size() && estBlanc(premiere[i])) ++i;
    const std::size_t debut = i;
    while (i < premiere.size() && !estBlanc(premiere[i])) ++i;
    if (i > debut) mots[nombre++] = premiere.substr(debut, i - debut);
  }
  if (nombre < 2) return Lecture::Invalide;
  requete_.methode = std::string(mots[0]);
  requete_.cible = std::string(mots[1]);
  const auto q = requete_.cible.find('?');
  requete_.chemin = requete_.cible.substr(0, q);
  requete_.chaineRequete = q == std::string::npos ? std::string() : requete_.cible.substr(q + 1);

  while (!reste.empty()) {
    const std::string_view ligne = ligneSuivante();
    const auto deuxPoints = ligne.find(':');
    // Lines without a colon, blank ones included, are skipped rather than refused.
    if (deuxPoints == std::string_view::npos) continue;
    requete_.entetes.push_back(
        {minuscules(rogner(ligne.substr(0, deuxPoints))), std::string(rogner(ligne.substr(deuxPoints + 1)))});
  }
  if (const std::string* v = requete_.entete("content-length"))
    requete_.longueurContenu = longueurTolerante(*v, limites_.corpsMax);
  return Lecture::Complete;
}

Lecture LecteurRequete::analyserStricte(std::string_view bloc) {
  const auto finLigne = bloc.find("\r\n");
  const std::string_view ligne = bloc.substr(0, finLigne);
  const auto e1 = ligne.find(' ');
  const auto e2 = e1 == std::string_view::npos ? e1 : ligne.find(' ', e1 + 1);
  // Needs two spaces with "HTTP/" right after the second: "GET / HTTP/1.1" passes, while "GET /"
  // or "GET  / HTTP/1.1" fail here.
  if (e2 == std::string_view::npos || !ligne.substr(e2 + 1).starts_with("HTTP/")) return Lecture::Invalide;
  // Known from here on: the answer to a refused HEAD request carries no body either.
  requete_.methode = std::string(ligne.substr(0, e1));
  requete_.cible = std::string(ligne.substr(e1 + 1, e2 - e1 - 1));
  // The path stops at "?" or "#", but the query string is cut only at "?", so a fragment stays in
  // chaineRequete.
  requete_.chemin = requete_.cible.substr(0, requete_.cible.find_first_of("?#"));
  const auto q = requete_.cible.find('?');
  requete_.chaineRequete = q == std::string::npos ? std::string() : requete_.cible.substr(q + 1);
  if (requete_.chemin.empty() || requete_.chemin.front() != '/') return Lecture::Invalide;

  std::size_t pos = finLigne == std::string_view::npos ? bloc.size() : finLigne + 2;
  while (pos < bloc.size()) {
    auto fin = bloc.find("\r\n", pos);
    if (fin == std::string_view::npos) fin = bloc.size();
    const std::string_view l = bloc.substr(pos, fin - pos);
    pos = fin + 2;
    const auto deux = l.find(':');
    // A line with no colon, or nothing before it, refuses the whole request; the name is
    // lower-cased but not trimmed.
    if (deux == std::string_view::npos || deux == 0) return Lecture::Invalide;
    std::string nom = minuscules(l.substr(0, deux));
    // The duplicate is checked before the field is added, so the first occurrence is allowed.
    if (uniqueExige(nom) && requete_.entete(nom)) return Lecture::Invalide;
    requete_.entetes.push_back({std::move(nom), std::string(rognerEspaces(l.substr(deux + 1)))});
  }
  // Any Transfer-Encoding is refused, leaving Content-Length as the only framing of the body.
  if (requete_.entete("transfer-encoding")) return Lecture::Invalide;
  std::size_t longueur = 0;
  if (const std::string* v = requete_.entete("content-length")) {
    // from_chars must consume the whole value; a sign, a blank or an overflow refuses the request.
    const auto [fin, ec] = std::from_chars(v->data(), v->data() + v->size(), longueur);
    if (ec != std::errc() || fin != v->data() + v->size()) return Lecture::Invalide;
  }
  // The cap is checked after parsing, so a well-formed but too large length is TropGrande rather
  // than Invalide.
  if (longueur > limites_.corpsMax) return Lecture::TropGrande;
  requete_.longueurContenu = longueur;
  return Lecture::Complete;
}

LecteurRequete::Etat LecteurRequete::ajouter(std::string_view octets) {
  const bool stricte = limites_.syntaxe == Syntaxe::Stricte;
  if (etat_ == Etat::Entete) {
    // Only the tail of the previous bytes can hold the start of the separator.
    const std::size_t depart = tampon_.size() >= 3 ? tampon_.size() - 3 : 0;
    tampon_.append(octets);
    const auto fin = tampon_.find(kFinEntete, depart);
    if (fin == std::string::npos) {
      // Without the separator, the buffer is bounded by enteteMax in both syntaxes.
      if (tampon_.size() > limites_.enteteMax) return rejeter(Lecture::TropGrande);
      return etat_;
    }
    // In the strict syntax, a separator found past enteteMax is also too large, even when it came
    // in a single read.
    if (stricte && fin > limites_.enteteMax) return rejeter(Lecture::TropGrande);
    const std::string_view bloc = std::string_view(tampon_).substr(0, fin);
    const Lecture lue = stricte ? analyserStricte(bloc) : analyserTolerante(bloc);
    if (lue != Lecture::Complete) return rejeter(lue);
    requete_.jeton = jetonPorteur(requete_.entete("authorization"));
    // Bytes after the separator that came in the same read start the body.
    requete_.corps.assign(tampon_, fin + kFinEntete.size());
    tampon_.clear();
    tampon_.shrink_to_fit();
    // One request per connection: in the strict syntax, more bytes are a second one.
    if (stricte && requete_.corps.size() > requete_.longueurContenu) return rejeter(Lecture::Invalide);
    etat_ = Etat::Corps;
  } else if (etat_ == Etat::Corps) {
    const std::size_t restant = corpsRestant();
    // The strict syntax refuses any byte past the body; the tolerant one keeps only what is still
    // expected.
    if (stricte && octets.size() > restant) return rejeter(Lecture::Invalide);
    requete_.corps.append(octets.substr(0, restant));
  } else {
    return etat_;
  }
  // Reached at once for a request without Content-Length; the resize drops extra bytes that came
  // with the header block in the tolerant syntax.
  if (requete_.corps.size() >= requete_.longueurContenu) {
    requete_.corps.resize(requete_.longueurContenu);
    etat_ = Etat::Complet;
  }
  return etat_;
}

LecteurRequete::Etat LecteurRequete::finFlux() {
  // An end during the header block interrupts the request in both syntaxes.
  if (etat_ == Etat::Entete) return rejeter(Lecture::Interrompue);
  if (etat_ == Etat::Corps) {
    if (limites_.syntaxe == Syntaxe::Stricte) return rejeter(Lecture::Interrompue);
    etat_ = Etat::Complet;  // the body ends early
  }
  return etat_;
}

bool LecteurRequete::plafonnerCorps(std::size_t maximum) {
  // Refuses, without changing the limits, when the announced length already exceeds the new cap.
  if (requete_.longueurContenu > maximum) return false;
  limites_.corpsMax = maximum;
  return true;
}

void LecteurRequete::ignorerCorps() {
  requete_.corps.clear();
  requete_.longueurContenu = 0;
  // A reader in Entete or Rejet keeps its state.
  if (etat_ == Etat::Corps) etat_ = Etat::Complet;
}

namespace {

using Horloge = std::chrono::steady_clock;

// Reads while the reader is in `phase`, each read waiting at most the read time-out
// and never past the deadline (a deadline reached counts as the peer stopping).
Lecture lireTant(const reseau::Socket& s, LecteurRequete& lecteur, LecteurRequete::Etat phase, int delaiTotalMs) {
  const Limites& l = lecteur.limites();
  const auto fin = Horloge::now() + std::chrono::milliseconds(delaiTotalMs);
  // The read buffer has at least one byte even when tailleLecture is 0.
  std::vector<char> tampon(std::max<std::size_t>(l.tailleLecture, 1));
  while (lecteur.etat() == phase) {
    int delai = l.delaiLectureMs;
    // With a deadline, each read waits the smaller of delaiLectureMs and the time left: 5000 ms
    // with 1200 ms left waits 1200 ms; a read time-out of 0 or less waits the time left.
    if (delaiTotalMs > 0) {
      const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(fin - Horloge::now()).count();
      // A deadline passed counts as the end of the stream, which refuses a header block and, in
      // the strict syntax, an unfinished body.
      if (reste <= 0) {
        lecteur.finFlux();
        break;
      }
      delai = delai > 0 ? std::min<int>(delai, static_cast<int>(reste)) : static_cast<int>(reste);
    }
    reseau::definirDelais(s, delai, l.delaiEcritureMs);
    // Never more than the body: what follows it is not this request's.
    const std::size_t voulu =
        phase == LecteurRequete::Etat::Corps ? std::min(tampon.size(), lecteur.corpsRestant()) : tampon.size();
    const long n = reseau::recevoir(s, tampon.data(), voulu);
    // A closed connection, a read error or a time-out ends the stream.
    if (n <= 0) lecteur.finFlux();
    else lecteur.ajouter(std::string_view(tampon.data(), static_cast<std::size_t>(n)));
  }
  return lecteur.issue();
}

}  // namespace

Lecture lireEntete(const reseau::Socket& s, LecteurRequete& lecteur) {
  return lireTant(s, lecteur, LecteurRequete::Etat::Entete, lecteur.limites().delaiEnteteMs);
}

Lecture lireCorps(const reseau::Socket& s, LecteurRequete& lecteur) {
  return lireTant(s, lecteur, LecteurRequete::Etat::Corps, lecteur.limites().delaiCorpsMs);
}

Lecture lireRequete(const reseau::Socket& s, const Limites& limites, Requete& requete) {
  LecteurRequete lecteur(limites);
  // The body is read only after a complete head; otherwise issue keeps the refusal.
  if (lireEntete(s, lecteur) == Lecture::Complete) lireCorps(s, lecteur);
  // The request is moved out even when refused, so the caller sees the method and fields read so
  // far.
  requete = std::move(lecteur.requete());
  return lecteur.issue();
}

}  // namespace vestra::http
