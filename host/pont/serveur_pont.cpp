/*
 * Serves the bridge over HTTP on the loopback. A listening thread accepts connections, and each is
 * served by its own detached thread, which reads one request, answers it and closes. Page files
 * come from the asset store. Calls to the bridge path must pass host, origin and bearer-secret
 * checks; they are queued as tasks for the thread running executer, and the connection waits on a
 * promise for the dispatcher's answer. verrou_ guards the task queue and the stop flag, and
 * signal_ wakes executer when either changes.
 */
#include "pont/serveur_pont.h"

#include <future>

#include "http/reponse.h"
#include "http/texte.h"
#include "plateforme/aleatoire.h"

namespace vestra::pont {

namespace {

// Connections accepted beyond this count are dropped without being served.
constexpr int kConnexionsMax = 64;

ReponseHttp reponseJson(int code, const Json& j) {
  ReponseHttp r;
  r.code = code;
  r.entetes["Content-Type"] = "application/json; charset=utf-8";
  r.entetes["Cache-Control"] = "no-store";
  // Invalid UTF-8 in strings is replaced instead of making dump throw, and the compact form
  // (indent -1) keeps the body small.
  r.corps = j.dump(-1, ' ', false, Json::error_handler_t::replace);
  return r;
}

ReponseHttp refus(int code, const std::string& message) {
  return reponseJson(code, {{"ok", false}, {"erreur", message}});
}

}  // namespace

http::Limites limitesPont() {
  http::Limites l;
  l.tailleLecture = 16384;
  l.enteteMax = 64 * 1024;
  l.corpsMax = kCorpsPontMax;
  l.delaiLectureMs = 10000;
  l.delaiEcritureMs = 10000;
  // The same head deadline as the LAN server's; the body comes over the loopback, so
  // even the largest one needs far less than its deadline.
  l.delaiEnteteMs = 10000;
  l.delaiCorpsMs = 30000;
  l.syntaxe = http::Syntaxe::Stricte;
  return l;
}

std::string texteReponse(const ReponseHttp& r, bool avecCorps) {
  const std::string taille = std::to_string(r.corps.size());
  std::vector<http::ChampReponse> champs;
  for (const auto& [nom, valeur] : r.entetes) champs.push_back({nom, valeur});
  champs.push_back({"Content-Length", taille});
  champs.push_back({"Connection", "close"});
  std::string t = http::teteReponse(r.code, champs);
  // Content-Length always carries the body's real size, even for HEAD, where the body itself is
  // left out.
  if (avecCorps) t += r.corps;
  return t;
}

ServeurPont::ServeurPont(const assets::Magasin& magasin, std::string politique, const Repartiteur& repartiteur)
    : magasin_(magasin),
      politique_(std::move(politique)),
      repartiteur_(repartiteur),
      secret_(plateforme::secretHex(32)) {}

ServeurPont::~ServeurPont() {
  // Stopping first lets the listening loop see arret_ within its 200 ms wait and return, so the
  // join below can end.
  arreter();
  if (ecouteur_.joinable()) ecouteur_.join();
  // Connection threads hold references to this object: let them finish.
  while (connexions_.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

std::optional<std::string> ServeurPont::demarrer(std::uint16_t port) {
  int erreur = 0;
  // The loopback address named in the error text below, with a backlog of 64.
  reseau::Socket s = reseau::ecouterTcp(reseau::AdresseIPv4{0x7F000001u, port}, 64, erreur);
  if (!s.valide()) {
    return "écoute sur 127.0.0.1:" + std::to_string(port) + " impossible : " + reseau::texteErreur(erreur);
  }
  // Reading the socket's own address gives the real port when port 0 let the system choose one.
  // hoteAdmis and origineAdmise compare against this port.
  auto adresse = reseau::adresseLocale(s, erreur);
  if (!adresse) return "adresse d'écoute inconnue : " + reseau::texteErreur(erreur);
  port_ = adresse->port;
  ecoute_ = reseau::Ecoute(std::move(s));
  // The thread starts only after port_ and ecoute_ are set, so the loop and the checks see their
  // final values.
  ecouteur_ = std::thread([this] { boucleEcoute(); });
  return std::nullopt;
}

std::string ServeurPont::adressePage() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/#pont=" + secret_;
}

void ServeurPont::executer() {
  std::unique_lock verrou(verrou_);
  for (;;) {
    // Wakes when a task arrives or a stop is requested. Tasks still queued at the stop are run
    // before returning.
    signal_.wait(verrou, [this] { return arret_.load() || !taches_.empty(); });
    if (taches_.empty()) return;  // stopped and nothing left
    auto tache = std::move(taches_.front());
    taches_.pop_front();
    // The lock is released while a task runs, so connection threads can keep queueing and arreter
    // can take the lock.
    verrou.unlock();
    tache();
    verrou.lock();
  }
}

void ServeurPont::arreter() {
  {
    std::lock_guard verrou(verrou_);
    // Set under the lock because appelPont tests arret_ under the same lock. This way no task can
    // be queued after executer has found the queue empty and returned.
    arret_ = true;
  }
  signal_.notify_all();
}

void ServeurPont::boucleEcoute() {
  while (!arret_.load()) {
    // The 200 ms wait bounds how long a stop request can go unnoticed.
    if (reseau::attendreLecture(ecoute_.socket(), 200) != reseau::Attente::Pret) continue;
    reseau::Socket client;
    int erreur = 0;
    if (ecoute_.accepter(client, erreur) != reseau::Acceptation::Connexion) continue;
    if (connexions_.load() >= kConnexionsMax) continue;  // closed at once: too many at a time
    // Counted before the thread starts, so the destructor's wait also covers threads not yet
    // running. The count is undone if thread creation fails.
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
  // Whether the peer is on the loopback is recorded before the request is read; traiter refuses
  // any other peer with 403.
  const bool local = reseau::pairBoucleLocale(client);
  http::Requete requete;
  ReponseHttp reponse;
  switch (http::lireRequete(client, limitesPont(), requete)) {
    case http::Lecture::Complete: reponse = traiter(requete, local); break;
    case http::Lecture::Invalide: reponse = refus(400, "Requête HTTP invalide"); break;
    case http::Lecture::TropGrande: reponse = refus(413, "Requête trop volumineuse"); break;
    // A request that was cut short gets no answer at all.
    case http::Lecture::Interrompue: return;
  }
  reseau::envoyerTout(client, texteReponse(reponse, requete.methode != "HEAD"));
  // Shutting the writing side marks the end of the answer, matching the Connection: close field.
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

ReponseHttp ServeurPont::traiter(const http::Requete& requete, bool pairLocal) {
  if (!pairLocal) return refus(403, "Accès refusé : seul cet ordinateur peut joindre ce service");
  // A page of another site that resolves its own name to 127.0.0.1 still sends its
  // own Host: refusing unknown hosts keeps it away from the page and the bridge.
  const std::string* hote = requete.entete("host");
  if (!hote || !hoteAdmis(*hote)) return refus(403, "Accès refusé : hôte inconnu");
  // Only the bridge path takes POST; every other path is treated as a page file and takes GET or
  // HEAD.
  if (requete.chemin == kCheminPont) {
    if (requete.methode != "POST") {
      auto r = refus(405, "Méthode non permise");
      r.entetes["Allow"] = "POST";
      return r;
    }
    return appelPont(requete);
  }
  if (requete.methode != "GET" && requete.methode != "HEAD") {
    auto r = refus(405, "Méthode non permise");
    r.entetes["Allow"] = "GET, HEAD";
    return r;
  }
  return servirAsset(requete);
}

ReponseHttp ServeurPont::servirAsset(const http::Requete& requete) const {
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
  const std::string* enc = requete.entete("accept-encoding");
  // A plain substring test on the lower-cased header: any Accept-Encoding containing "br" gets the
  // stored Brotli bytes.
  if (enc && http::minuscules(*enc).find("br") != std::string::npos) {
    // Sent as stored: no work for the server, fewer bytes for the browser.
    r.entetes["Content-Encoding"] = "br";
    r.corps.assign(reinterpret_cast<const char*>(a->brotli), a->tailleBrotli);
  } else if (!assets::decompresser(*a, r.corps)) {
    return refus(500, "Fichier de la page illisible");
  }
  return r;
}

ReponseHttp ServeurPont::appelPont(const http::Requete& requete) {
  const std::string* origine = requete.entete("origin");
  // A missing Origin is allowed; a present one must name this server's own loopback address and
  // port.
  if (origine && !origineAdmise(*origine)) return refus(403, "Accès refusé : origine non autorisée");
  // The scheme in any case, then the secret.
  std::string jeton;
  if (const std::string* a = requete.entete("authorization")) {
    const std::string_view v = *a;
    // Spaces around the token are trimmed. A header with any other scheme leaves jeton empty.
    if (http::minuscules(v.substr(0, 7)) == "bearer ") jeton = http::rognerEspaces(v.substr(7));
  }
  if (!plateforme::egaliteConstante(jeton, secret_)) {
    return refus(401, "Accès refusé : secret du pont absent ou invalide");
  }
  // Passing false as the third argument makes parse return a discarded value instead of throwing
  // on malformed JSON.
  Json appel = Json::parse(requete.corps, nullptr, false);
  if (appel.is_discarded() || !appel.is_object() || !appel.contains("commande") || !appel["commande"].is_string()) {
    return refus(400, "Appel refusé : message du pont mal formé");
  }
  const std::string commande = appel["commande"].get<std::string>();
  // Missing args become null, which verifier accepts only for commands declaring no arguments.
  const Json args = appel.contains("args") ? appel["args"] : Json(nullptr);

  // The command runs on the bridge's thread, like the window's; this connection waits.
  auto promesse = std::make_shared<std::promise<Resultat>>();
  auto futur = promesse->get_future();
  {
    std::lock_guard verrou(verrou_);
    if (arret_) return refus(503, "Service arrêté");
    // The task captures the name, the arguments and the promise by value, because it runs later on
    // the thread inside executer.
    taches_.push_back([this, commande, args, promesse] {
      repartiteur_.invoquer(commande, args, [promesse](Resultat r) { promesse->set_value(std::move(r)); });
    });
  }
  signal_.notify_one();
  // Blocks this connection thread until the dispatcher answers: at once for ordinary commands, or
  // later from the worker for network ones.
  const Resultat r = futur.get();
  // The dispatcher's refusals still answer HTTP 200; success and failure are told apart by the ok
  // field.
  return reponseJson(200, r.ok ? Json{{"ok", true}, {"valeur", r.valeur}} : Json{{"ok", false}, {"erreur", r.erreur}});
}

}  // namespace vestra::pont
