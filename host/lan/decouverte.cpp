/*
 * Finds the principal device on the local network and answers those looking for it. The responder
 * side (reponseDecouverte) parses a "VESTRA_DISCOVER|pkg|code" datagram, checks the package and
 * invitation code against EtatServeur under its lock, and replies with the server's base URL. The
 * seeking side (decouvrirMaitre) first broadcasts that probe over UDP and takes the first JSON
 * reply, then falls back to asking fixed addresses over HTTP. Both sides work out this computer's
 * LAN address by letting the system pick the route a UDP socket would use toward each candidate.
 */
#include "lan/decouverte.h"

#include <mutex>

#include "http/texte.h"
#include "lan/serveur.h"
#include "plateforme/reseau.h"

namespace vestra::lan {

using reseau::AdresseIPv4;

std::vector<std::string> candidatsLanParDefaut() {
  return {"192.168.1.1:80", "192.168.0.1:80", "192.168.137.1:80", "192.168.43.1:80",
          "10.0.0.1:80",    "172.16.0.1:80",  "8.8.8.8:80"};
}

OptionsDecouverte optionsDecouverteParDefaut() {
  OptionsDecouverte o;
  o.candidatsLan = candidatsLanParDefaut();
  return o;
}

std::vector<std::string> ciblesSondeUdp(std::vector<std::string> cibles, const std::string& adresseLan) {
  if (adresseLan != "127.0.0.1" && adresseLan.find('.') != std::string::npos) {
    std::string diffusion = adresseLan.substr(0, adresseLan.rfind('.') + 1) + "255";
    cibles.insert(cibles.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(1, cibles.size())), diffusion);
  }
  return cibles;
}

// Connecting a UDP socket sends nothing; it only makes the system choose a route, whose local end
// is then read. Each failure moves on to the next candidate.
std::string calculerAdresseLan(const std::vector<std::string>& candidats) {
  for (const auto& texte : candidats) {
    auto cible = AdresseIPv4::depuisTexteAvecPort(texte);
    if (!cible) continue;
    int erreur = 0;
    reseau::Socket s = reseau::ouvrirUdp(AdresseIPv4{0, 0}, erreur);
    if (!s.valide() || !reseau::connecterUdp(s, *cible)) continue;
    auto locale = reseau::adresseLocale(s, erreur);
    if (!locale) continue;
    const std::uint32_t ip = locale->ip;
    // The shifts test the first byte for 127 and the first two bytes for 169.254 (0xA9FE), the
    // ranges the header excludes.
    if (ip == 0 || (ip >> 24) == 127 || (ip >> 16) == 0xA9FE) continue;
    return locale->texteIp();
  }
  return "127.0.0.1";
}

std::optional<std::string> reponseDecouverte(EtatServeur& etat, std::string_view datagramme,
                                             const std::vector<std::string>& candidatsLan) {
  static constexpr std::string_view kEntete = "VESTRA_DISCOVER|";
  const std::string decode = http::utf8Remplace(datagramme);
  const std::string_view texte = http::rogner(decode);
  // Sixteen is the length of the header itself, so a datagram holding the header and nothing else
  // still passes.
  if (texte.size() < 16 || !texte.starts_with(kEntete)) return std::nullopt;
  std::vector<std::string_view> parties;
  std::string_view reste = texte;
  // Splits on every bar; "VESTRA_DISCOVER|pkg|code" gives three parts. Extra parts are ignored,
  // and missing ones leave pkg or code empty.
  for (;;) {
    auto barre = reste.find('|');
    parties.push_back(reste.substr(0, barre));
    if (barre == std::string_view::npos) break;
    reste.remove_prefix(barre + 1);
  }
  const std::string pkg(parties.size() > 1 ? http::rogner(parties[1]) : std::string_view());
  const std::string code(parties.size() > 2 ? http::rogner(parties[2]) : std::string_view());
  // Found outside the lock: it only asks the system for routes.
  const std::string lan = calculerAdresseLan(candidatsLan);

  std::lock_guard verrou(etat.verrou);
  // An empty package in the probe, or none stored on the server, matches anything; otherwise the
  // comparison ignores case.
  if (!pkg.empty() && !etat.identifiantPaquet.empty() &&
      http::minuscules(pkg) != http::minuscules(etat.identifiantPaquet))
    return std::nullopt;
  // A given code must equal the code of some invitation; an unknown code gets no answer at all, so
  // it cannot be told apart from no server.
  if (!code.empty()) {
    bool connu = false;
    for (const auto& inv : etat.invitations)
      if (texteOu(inv, "code") == code) connu = true;
    if (!connu) return std::nullopt;
  }
  // A loopback result keeps the address stored earlier rather than advertising 127.0.0.1.
  if (lan != "127.0.0.1") etat.adresseLan = lan;
  Json r = Json::object();
  r["ok"] = true;
  r["pkg"] = etat.identifiantPaquet;
  r["structure_nom"] = etat.nomStructure();
  r["url_base"] = "http://" + etat.adresseLan + ":" + std::to_string(etat.port);
  return compact(r);
}

namespace {

// Sends one probe to every target, then waits for at most attenteReponseMs for a single reply;
// only the first datagram is read, and it is kept only if it starts with '{'.
std::optional<std::string> sondeUdp(std::string_view pkg, std::string_view code, const OptionsDecouverte& o) {
  int erreur = 0;
  reseau::Socket s = reseau::ouvrirUdp(AdresseIPv4{0, 0}, erreur);
  if (!s.valide()) return std::nullopt;
  reseau::autoriserDiffusion(s);
  reseau::definirDelais(s, o.attenteReponseMs, o.attenteReponseMs);
  const std::string sonde = "VESTRA_DISCOVER|" + std::string(http::rogner(pkg)) + "|" + std::string(http::rogner(code));
  const std::vector<std::string> cibles = ciblesSondeUdp(o.ciblesUdp, calculerAdresseLan(o.candidatsLan));
  for (const auto& c : cibles) {
    if (auto a = AdresseIPv4::depuisTexte(c, o.portUdp)) reseau::envoyerVers(s, sonde, *a);
  }
  char tampon[1024];
  AdresseIPv4 source;
  long n = reseau::recevoirDe(s, tampon, sizeof tampon, source);
  if (n <= 0) return std::nullopt;
  std::string texte(http::rogner(http::utf8Remplace(std::string_view(tampon, static_cast<std::size_t>(n)))));
  if (texte.empty() || texte.front() != '{') return std::nullopt;
  return texte;
}

std::optional<std::string> sondeHttp(const std::string& adresse, const OptionsDecouverte& o) {
  auto cible = AdresseIPv4::depuisTexte(adresse, o.portHttp);
  if (!cible) return std::nullopt;
  int erreur = 0;
  reseau::Socket s = reseau::connecterTcp(*cible, o.delaiSondeMs, erreur);
  if (!s.valide()) return std::nullopt;
  reseau::definirDelais(s, o.delaiSondeMs, o.delaiSondeMs);
  if (!reseau::envoyerTout(s, "GET /api/wifi/info HTTP/1.1\r\nHost: local\r\nConnection: close\r\n\r\n"))
    return std::nullopt;
  std::string recu;
  char tampon[4096];
  // The info answer is small; a peer that streams forever is cut off.
  while (recu.size() < (1u << 20)) {
    long n = reseau::recevoir(s, tampon, sizeof tampon);
    if (n <= 0) break;
    recu.append(tampon, static_cast<std::size_t>(n));
  }
  // The search runs over the whole raw reply, headers included, for the exact compact text
  // "mode_principal":true.
  if (http::utf8Remplace(recu).find("\"mode_principal\":true") == std::string::npos) return std::nullopt;
  Json r = Json::object();
  r["ok"] = true;
  r["url_base"] = "http://" + adresse + ":" + std::to_string(o.portHttp);
  return compact(r);
}

}  // namespace

// UDP comes first; the HTTP addresses are then tried in order, and the first that answers wins.
std::string decouvrirMaitre(std::string_view pkg, std::string_view code, const OptionsDecouverte& options) {
  if (auto r = sondeUdp(pkg, code, options)) return *r;
  for (const auto& adresse : options.sondesHttp)
    if (auto r = sondeHttp(adresse, options)) return *r;
  return "{\"ok\":false}";
}

}  // namespace vestra::lan
