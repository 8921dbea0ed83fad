#include "pont/serveur_pont.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <future>

#include "plateforme/aleatoire.h"

namespace vestra::pont {

namespace {

constexpr std::size_t kEnteteMax = 64 * 1024;
constexpr int kConnexionsMax = 64;

std::string minuscules(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string rogner(const std::string& s) {
  const auto d = s.find_first_not_of(" \t");
  if (d == std::string::npos) return {};
  return s.substr(d, s.find_last_not_of(" \t") - d + 1);
}

const char* raison(int code) {
  switch (code) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Error";
  }
}

ReponseHttp reponseJson(int code, const Json& j) {
  ReponseHttp r;
  r.code = code;
  r.entetes["Content-Type"] = "application/json; charset=utf-8";
  r.entetes["Cache-Control"] = "no-store";
  r.corps = j.dump(-1, ' ', false, Json::error_handler_t::replace);
  return r;
}

ReponseHttp refus(int code, const std::string& message) {
  return reponseJson(code, {{"ok", false}, {"erreur", message}});
}

bool pairEstLocal(const reseau::Socket& s) {
  sockaddr_storage sa{};
  socklen_t longueur = sizeof sa;
  if (::getpeername(s.fd(), reinterpret_cast<sockaddr*>(&sa), &longueur) != 0) return false;
  if (sa.ss_family == AF_INET) {
    const auto ip = ntohl(reinterpret_cast<sockaddr_in*>(&sa)->sin_addr.s_addr);
    return (ip >> 24) == 127;
  }
  if (sa.ss_family == AF_INET6) {
    const auto& a = reinterpret_cast<sockaddr_in6*>(&sa)->sin6_addr;
    return IN6_IS_ADDR_LOOPBACK(&a);
  }
  return false;
}

}  // namespace

Lecture lireRequeteHttp(const reseau::Socket& s, RequeteHttp& requete, std::size_t corpsMax) {
  std::string tampon;
  char bloc[16384];
  std::size_t finEntete = std::string::npos;
  while (finEntete == std::string::npos) {
    const long n = reseau::recevoir(s, bloc, sizeof bloc);
    if (n <= 0) return Lecture::Interrompue;
    tampon.append(bloc, static_cast<std::size_t>(n));
    finEntete = tampon.find("\r\n\r\n");
    if (finEntete == std::string::npos && tampon.size() > kEnteteMax) return Lecture::TropGrande;
  }
  if (finEntete > kEnteteMax) return Lecture::TropGrande;
  const std::string entete = tampon.substr(0, finEntete);
  std::string corps = tampon.substr(finEntete + 4);

  auto finLigne = entete.find("\r\n");
  const std::string ligne = entete.substr(0, finLigne);
  const auto e1 = ligne.find(' ');
  const auto e2 = e1 == std::string::npos ? e1 : ligne.find(' ', e1 + 1);
  if (e1 == std::string::npos || e2 == std::string::npos || ligne.compare(e2 + 1, 5, "HTTP/") != 0) {
    return Lecture::Invalide;
  }
  requete.methode = ligne.substr(0, e1);
  const std::string cible = ligne.substr(e1 + 1, e2 - e1 - 1);
  requete.chemin = cible.substr(0, cible.find_first_of("?#"));
  if (requete.chemin.empty() || requete.chemin.front() != '/') return Lecture::Invalide;

  std::size_t pos = finLigne == std::string::npos ? entete.size() : finLigne + 2;
  while (pos < entete.size()) {
    auto fin = entete.find("\r\n", pos);
    if (fin == std::string::npos) fin = entete.size();
    const std::string l = entete.substr(pos, fin - pos);
    pos = fin + 2;
    const auto deux = l.find(':');
    if (deux == std::string::npos || deux == 0) return Lecture::Invalide;
    const std::string nom = minuscules(l.substr(0, deux));
    if (requete.entetes.count(nom) &&
        (nom == "content-length" || nom == "host" || nom == "authorization" || nom == "origin")) {
      return Lecture::Invalide;  // a repeated security-relevant header is ambiguous
    }
    requete.entetes[nom] = rogner(l.substr(deux + 1));
  }
  if (requete.entetes.count("transfer-encoding")) return Lecture::Invalide;
  std::size_t longueur = 0;
  if (auto it = requete.entetes.find("content-length"); it != requete.entetes.end()) {
    const auto& v = it->second;
    auto [fin, ec] = std::from_chars(v.data(), v.data() + v.size(), longueur);
    if (ec != std::errc() || fin != v.data() + v.size()) return Lecture::Invalide;
  }
  if (longueur > corpsMax) return Lecture::TropGrande;
  if (corps.size() > longueur) return Lecture::Invalide;  // one request per connection
  corps.reserve(longueur);
  while (corps.size() < longueur) {
    const long n = reseau::recevoir(s, bloc, std::min(sizeof bloc, longueur - corps.size()));
    if (n <= 0) return Lecture::Interrompue;
    corps.append(bloc, static_cast<std::size_t>(n));
  }
  requete.corps = std::move(corps);
  return Lecture::Complete;
}

std::string texteReponse(const ReponseHttp& r, bool avecCorps) {
  std::string t = "HTTP/1.1 " + std::to_string(r.code) + " " + raison(r.code) + "\r\n";
  for (const auto& [nom, valeur] : r.entetes) t += nom + ": " + valeur + "\r\n";
  t += "Content-Length: " + std::to_string(r.corps.size()) + "\r\nConnection: close\r\n\r\n";
  if (avecCorps) t += r.corps;
  return t;
}

ServeurPont::ServeurPont(const assets::Magasin& magasin, std::string politique, const Repartiteur& repartiteur)
    : magasin_(magasin),
      politique_(std::move(politique)),
      repartiteur_(repartiteur),
      secret_(plateforme::secretHex(32)) {}

ServeurPont::~ServeurPont() {
  arreter();
  if (ecouteur_.joinable()) ecouteur_.join();
  // Connection threads hold references to this object: let them finish.
  while (connexions_.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

std::optional<std::string> ServeurPont::demarrer(std::uint16_t port) {
  int erreur = 0;
  reseau::Socket s = reseau::ecouterTcp(reseau::AdresseIPv4{0x7F000001u, port}, 64, erreur);
  if (!s.valide()) {
    return "écoute sur 127.0.0.1:" + std::to_string(port) + " impossible : " + reseau::texteErreur(erreur);
  }
  auto adresse = reseau::adresseLocale(s, erreur);
  if (!adresse) return "adresse d'écoute inconnue : " + reseau::texteErreur(erreur);
  port_ = adresse->port;
  ecoute_ = reseau::Ecoute(std::move(s));
  ecouteur_ = std::thread([this] { boucleEcoute(); });
  return std::nullopt;
}

std::string ServeurPont::adressePage() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/#pont=" + secret_;
}

void ServeurPont::executer() {
  std::unique_lock verrou(verrou_);
  for (;;) {
    signal_.wait(verrou, [this] { return arret_.load() || !taches_.empty(); });
    if (taches_.empty()) return;  // stopped and nothing left
    auto tache = std::move(taches_.front());
    taches_.pop_front();
    verrou.unlock();
    tache();
    verrou.lock();
  }
}

void ServeurPont::arreter() {
  {
    std::lock_guard verrou(verrou_);
    arret_ = true;
  }
  signal_.notify_all();
}

void ServeurPont::boucleEcoute() {
  while (!arret_.load()) {
    if (reseau::attendreLecture(ecoute_.socket(), 200) != reseau::Attente::Pret) continue;
    reseau::Socket client;
    int erreur = 0;
    if (ecoute_.accepter(client, erreur) != reseau::Acceptation::Connexion) continue;
    if (connexions_.load() >= kConnexionsMax) continue;  // closed at once: too many at a time
    ++connexions_;
    try {
      std::thread([this, c = std::move(client)]() mutable {
        servirConnexion(std::move(c));
        --connexions_;
      }).detach();
    } catch (const std::system_error&) {
      --connexions_;
    }
  }
}

void ServeurPont::servirConnexion(reseau::Socket client) {
  reseau::definirDelais(client, 10000, 10000);
  const bool local = pairEstLocal(client);
  RequeteHttp requete;
  ReponseHttp reponse;
  switch (lireRequeteHttp(client, requete, kCorpsPontMax)) {
    case Lecture::Complete: reponse = traiter(requete, local); break;
    case Lecture::Invalide: reponse = refus(400, "Requête HTTP invalide"); break;
    case Lecture::TropGrande: reponse = refus(413, "Requête trop volumineuse"); break;
    case Lecture::Interrompue: return;
  }
  reseau::envoyerTout(client, texteReponse(reponse, requete.methode != "HEAD"));
  reseau::fermerEcriture(client);
}

bool ServeurPont::hoteAdmis(const std::string& hote) const {
  const std::string p = std::to_string(port_);
  return hote == "127.0.0.1:" + p || hote == "localhost:" + p;
}

bool ServeurPont::origineAdmise(const std::string& origine) const {
  const std::string p = std::to_string(port_);
  return origine == "http://127.0.0.1:" + p || origine == "http://localhost:" + p;
}

ReponseHttp ServeurPont::traiter(const RequeteHttp& requete, bool pairLocal) {
  if (!pairLocal) return refus(403, "Accès refusé : seul cet ordinateur peut joindre ce service");
  // A page of another site that resolves its own name to 127.0.0.1 still sends its
  // own Host: refusing unknown hosts keeps it away from the page and the bridge.
  auto hote = requete.entetes.find("host");
  if (hote == requete.entetes.end() || !hoteAdmis(hote->second)) return refus(403, "Accès refusé : hôte inconnu");
  if (requete.chemin == kCheminPont) {
    if (requete.methode != "POST") {
      auto r = refus(405, "Méthode non permise");
      r.entetes["Allow"] = "POST";
      return r;
    }
    return appelPont(requete, pairLocal);
  }
  if (requete.methode != "GET" && requete.methode != "HEAD") {
    auto r = refus(405, "Méthode non permise");
    r.entetes["Allow"] = "GET, HEAD";
    return r;
  }
  return servirAsset(requete);
}

ReponseHttp ServeurPont::servirAsset(const RequeteHttp& requete) const {
  const assets::Asset* a = magasin_.trouver(requete.chemin);
  ReponseHttp r;
  if (a == nullptr) {
    r.code = 404;
    r.entetes["Content-Type"] = "text/plain; charset=utf-8";
    r.corps = "Introuvable";
    return r;
  }
  r.entetes["Content-Type"] = a->typeContenu;
  r.entetes["Cache-Control"] = "no-cache";
  r.entetes["X-Content-Type-Options"] = "nosniff";
  r.entetes["Content-Security-Policy"] = politique_;
  r.entetes["Vary"] = "Accept-Encoding";
  auto enc = requete.entetes.find("accept-encoding");
  if (enc != requete.entetes.end() && minuscules(enc->second).find("br") != std::string::npos) {
    // Sent as stored: no work for the server, fewer bytes for the browser.
    r.entetes["Content-Encoding"] = "br";
    r.corps.assign(reinterpret_cast<const char*>(a->brotli), a->tailleBrotli);
  } else if (!assets::decompresser(*a, r.corps)) {
    return refus(500, "Fichier de la page illisible");
  }
  return r;
}

ReponseHttp ServeurPont::appelPont(const RequeteHttp& requete, bool) {
  auto origine = requete.entetes.find("origin");
  if (origine != requete.entetes.end() && !origineAdmise(origine->second)) {
    return refus(403, "Accès refusé : origine non autorisée");
  }
  std::string jeton;
  if (auto a = requete.entetes.find("authorization"); a != requete.entetes.end()) {
    if (minuscules(a->second.substr(0, 7)) == "bearer ") jeton = rogner(a->second.substr(7));
  }
  if (!plateforme::egaliteConstante(jeton, secret_)) {
    return refus(401, "Accès refusé : secret du pont absent ou invalide");
  }
  Json appel = Json::parse(requete.corps, nullptr, false);
  if (appel.is_discarded() || !appel.is_object() || !appel.contains("commande") || !appel["commande"].is_string()) {
    return refus(400, "Appel refusé : message du pont mal formé");
  }
  const std::string commande = appel["commande"].get<std::string>();
  const Json args = appel.contains("args") ? appel["args"] : Json(nullptr);

  // The command runs on the bridge's thread, like the window's; this connection waits.
  auto promesse = std::make_shared<std::promise<Resultat>>();
  auto futur = promesse->get_future();
  {
    std::lock_guard verrou(verrou_);
    if (arret_) return refus(503, "Service arrêté");
    taches_.push_back([this, commande, args, promesse] {
      repartiteur_.invoquer(commande, args, [promesse](Resultat r) { promesse->set_value(std::move(r)); });
    });
  }
  signal_.notify_one();
  const Resultat r = futur.get();
  return reponseJson(200, r.ok ? Json{{"ok", true}, {"valeur", r.valeur}} : Json{{"ok", false}, {"erreur", r.erreur}});
}

}  // namespace vestra::pont
