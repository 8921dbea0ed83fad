/*
 * Reads one HTTP/1.1 request from bytes fed in chunks and writes the answer with fixed headers.
 * LecteurRequete keeps header bytes in tampon_ until the blank line appears. It then parses the
 * request line and the two headers it uses, Authorization and Content-Length, and collects the
 * body until longueurContenu bytes have arrived. lireRequete drives the reader from a socket and
 * calls finFlux when the peer stops. Header text and the decoded query string pass through
 * utf8Remplace first, so method, target, token and parameter values are valid UTF-8; entete and
 * ecrireReponse build and send the answer with its shared body pieces.
 */
#include "lan/http.h"

#include <algorithm>
#include <vector>

namespace vestra::http {

namespace {

constexpr std::string_view kFinEntete = "\r\n\r\n";

bool estBlanc(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// -1 marks a character that is not a hex digit; valeurParametre decodes a % escape only when both
// following characters give 0 or more.
int valeurHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Content-Length: digits with an optional leading "+"; anything else is 0.
std::size_t lireLongueur(std::string_view v, std::size_t plafond) {
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  if (v.empty()) return 0;
  std::size_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return 0;
    // Digits accumulate only while n is still within plafond, and the result is then capped. With
    // plafond 4096, "99999" stops growing at 9999 and answers 4096; "+12" gives 12 and "12a" gives
    // 0. Past the cap, the body is cut at plafond bytes rather than the request being refused.
    if (n <= plafond) n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return std::min(n, plafond);
}

}  // namespace

std::string_view rogner(std::string_view t) {
  while (!t.empty() && estBlanc(t.front())) t.remove_prefix(1);
  while (!t.empty() && estBlanc(t.back())) t.remove_suffix(1);
  return t;
}

std::string minuscules(std::string_view t) {
  std::string r(t);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// Copies ASCII bytes as they are and checks each multi-byte sequence against the well-formed
// ranges of UTF-8. bas and haut narrow only the first continuation byte, which rules out overlong
// forms (after E0 and F0), surrogates (after ED) and code points past U+10FFFF (after F4). Lead
// bytes C0, C1 and F5 to FF, and stray continuation bytes, are replaced one by one.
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
    int suite = 0;
    unsigned char bas = 0x80, haut = 0xBF;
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
    // On failure j points at the byte that broke the sequence, and that byte is then read again as
    // a possible lead: E0 followed by an ASCII letter gives one replacement, then the letter.
    i = j;
  }
  return r;
}

// Percent escapes and plus signs are decoded over the whole string before it is split, so an
// escaped & or = inside a value acts as a separator. For a=1&b=x%2By and the name b, the answer is
// "x+y". A pair without = answers an empty string, as does an absent name.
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
    // Names are compared exactly, case included, after decoding.
    if (cle == nom) return egal == std::string_view::npos ? std::string() : std::string(paire.substr(egal + 1));
    if (et == std::string_view::npos) break;
    reste.remove_prefix(et + 1);
  }
  return {};
}

LecteurRequete::LecteurRequete(Limites limites) : limites_(limites) {}

// Answers false only when the request line has fewer than two words. Lines are split on \n with a
// trailing \r dropped, so bare \n line ends are accepted too.
bool LecteurRequete::analyserEntete(std::string_view bloc) {
  std::string texte = utf8Remplace(bloc);
  std::string_view reste = texte;
  auto ligneSuivante = [&reste]() {
    auto fin = reste.find('\n');
    std::string_view ligne = reste.substr(0, fin);
    reste = fin == std::string_view::npos ? std::string_view() : reste.substr(fin + 1);
    if (!ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
    return ligne;
  };

  std::string_view premiere = ligneSuivante();
  std::vector<std::string_view> mots;
  std::size_t i = 0;
  // At most two words are taken, the method and the target; whatever follows them is ignored.
  while (i < premiere.size() && mots.size() < 2) {
    while (i < premiere.size() && estBlanc(premiere[i])) ++i;
    std::size_t debut = i;
    while (i < premiere.size() && !estBlanc(premiere[i])) ++i;
    if (i > debut) mots.push_back(premiere.substr(debut, i - debut));
  }
  if (mots.size() < 2) return false;
  requete_.methode = std::string(mots[0]);
  requete_.cible = std::string(mots[1]);
  auto q = requete_.cible.find('?');
  requete_.chemin = requete_.cible.substr(0, q);
  requete_.chaineRequete = q == std::string::npos ? std::string() : requete_.cible.substr(q + 1);

  while (!reste.empty()) {
    std::string_view ligne = ligneSuivante();
    auto deuxPoints = ligne.find(':');
    // A header line without a colon is skipped rather than refused.
    if (deuxPoints == std::string_view::npos) continue;
    std::string nom = minuscules(rogner(ligne.substr(0, deuxPoints)));
    std::string_view valeur = rogner(ligne.substr(deuxPoints + 1));
    // A later Authorization header replaces an earlier one, and one that is not a bearer token
    // clears it; only the "Bearer" and "bearer" spellings of the scheme are recognised.
    if (nom == "authorization") {
      if (valeur.size() > 6 && (valeur.starts_with("Bearer ") || valeur.starts_with("bearer "))) {
        requete_.jeton = std::string(rogner(valeur.substr(7)));
      } else {
        requete_.jeton.clear();
      }
    } else if (nom == "content-length") {
      // Bounded by corpsMax here; a later Content-Length replaces an earlier one.
      requete_.longueurContenu = lireLongueur(valeur, limites_.corpsMax);
    }
  }
  return true;
}

// In Entete, the bytes wait in tampon_. Once the blank line appears, the header block is parsed,
// and whatever followed it in the same chunk becomes the start of the body. In Corps, only the
// bytes still missing up to longueurContenu are kept. Complet and Rejet ignore further input.
LecteurRequete::Etat LecteurRequete::ajouter(std::string_view octets) {
  if (etat_ == Etat::Entete) {
    // Only the tail of the previous bytes can hold the start of the separator.
    std::size_t depart = tampon_.size() >= 3 ? tampon_.size() - 3 : 0;
    tampon_.append(octets);
    auto fin = tampon_.find(kFinEntete, depart);
    if (fin == std::string::npos) {
      // The size limit applies only while the separator is still missing.
      if (tampon_.size() > limites_.enteteMax) etat_ = Etat::Rejet;
      return etat_;
    }
    if (!analyserEntete(std::string_view(tampon_).substr(0, fin))) {
      etat_ = Etat::Rejet;
      return etat_;
    }
    requete_.corps.assign(tampon_, fin + kFinEntete.size());
    tampon_.clear();
    // The header buffer is released once parsed; only the body is kept from here on.
    tampon_.shrink_to_fit();
    etat_ = Etat::Corps;
  } else if (etat_ == Etat::Corps) {
    requete_.corps.append(
        octets.substr(0, requete_.longueurContenu - std::min(requete_.longueurContenu, requete_.corps.size())));
  } else {
    return etat_;
  }
  // Also reached right after the headers, so a request without Content-Length is complete at once.
  // The resize drops any bytes that arrived with the headers beyond the declared length.
  if (requete_.corps.size() >= requete_.longueurContenu) {
    requete_.corps.resize(requete_.longueurContenu);
    etat_ = Etat::Complet;
  }
  return etat_;
}

LecteurRequete::Etat LecteurRequete::finFlux() {
  // Headers that never ended reject the request.
  if (etat_ == Etat::Entete) etat_ = Etat::Rejet;
  else if (etat_ == Etat::Corps) etat_ = Etat::Complet;  // body ends early
  return etat_;
}

bool lireRequete(const reseau::Socket& s, const Limites& limites, Requete& requete) {
  reseau::definirDelais(s, limites.delaiLectureMs, limites.delaiEcritureMs);
  LecteurRequete lecteur(limites);
  // At least one byte, so each read asks for something even when tailleLecture is 0.
  std::vector<char> tampon(std::max<std::size_t>(limites.tailleLecture, 1));
  auto etat = lecteur.etat();
  while (etat == LecteurRequete::Etat::Entete || etat == LecteurRequete::Etat::Corps) {
    long n = reseau::recevoir(s, tampon.data(), tampon.size());
    // Zero or a negative count (peer closed, error, or a time-out set by definirDelais) ends the
    // stream.
    if (n <= 0) {
      etat = lecteur.finFlux();
      break;
    }
    etat = lecteur.ajouter(std::string_view(tampon.data(), static_cast<std::size_t>(n)));
  }
  if (etat != LecteurRequete::Etat::Complet) return false;
  requete = std::move(lecteur.requete());
  return true;
}

// Any code not listed gets the Internal Server Error phrase, whatever its class.
const char* raison(int code) {
  switch (code) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    default: return "Internal Server Error";
  }
}

// Every answer carries the same CORS, no-store and Connection: close headers; the reserve covers
// these fixed lines with room for the type.
std::string entete(int code, std::string_view type, std::size_t longueur) {
  std::string r;
  r.reserve(320);
  r.append("HTTP/1.1 ").append(std::to_string(code)).append(" ").append(raison(code));
  r.append("\r\nContent-Type: ").append(type);
  r.append("\r\nContent-Length: ").append(std::to_string(longueur));
  r.append(
      "\r\nAccess-Control-Allow-Origin: *\r\nAccess-Control-Allow-Methods: GET, POST, OPTIONS\r\n"
      "Access-Control-Allow-Headers: Content-Type, Authorization\r\nCache-Control: no-store\r\n"
      "Connection: close\r\n\r\n");
  return r;
}

std::size_t Reponse::tailleCorps() const {
  std::size_t n = corps.size();
  // Null pieces count as zero bytes, matching ecrireReponse and corpsComplet, which skip them, so
  // Content-Length agrees with the bytes sent.
  for (const auto& m : suite) n += m ? m->size() : 0;
  return n;
}

std::string Reponse::corpsComplet() const {
  std::string r = corps;
  for (const auto& m : suite)
    if (m) r += *m;
  return r;
}

bool ecrireReponse(const reseau::Socket& s, const Reponse& r) {
  const std::string tete = entete(r.code, r.type, r.tailleCorps());
  // Without shared pieces, the head and body go out in one call. Otherwise, views over the head,
  // corps and each shared string are sent in order; they stay valid because tete and r outlive the
  // call.
  if (r.suite.empty()) return reseau::envoyerTout(s, tete, r.corps);
  std::vector<std::string_view> morceaux{tete, r.corps};
  for (const auto& m : r.suite)
    if (m) morceaux.emplace_back(*m);
  return reseau::envoyerMorceaux(s, std::move(morceaux));
}

}  // namespace vestra::http
