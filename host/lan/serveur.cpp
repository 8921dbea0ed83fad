#include "lan/serveur.h"

#include <chrono>
#include <system_error>

#include "lan/decouverte.h"
#include "lan/origines.h"
#include "lan/persistance.h"

namespace vestra::lan {

using namespace std::chrono_literals;
using reseau::AdresseIPv4;

namespace {

std::filesystem::path fichierAttentePour(const OptionsServeur& o) {
  if (!o.fichierAttente.empty()) return o.fichierAttente;
  if (o.fichierEtat.empty()) return {};
  return cheminFichierAttente(o.fichierEtat);
}

Resultat echec(std::string texte) { return Resultat{false, {}, std::move(texte)}; }

OptionsServeur avecSysteme(OptionsServeur o) {
  if (!o.systeme) o.systeme = std::shared_ptr<plateforme::Systeme>(&plateforme::systemeReel(), [](auto*) {});
  return o;
}

}  // namespace

ServeurWifi::ServeurWifi(OptionsServeur options)
    : options_(avecSysteme(std::move(options))),
      etat_(options_.fichierEtat, fichierAttentePour(options_), *options_.systeme, options_.tentatives,
            options_.attente) {
  // The files are read once, before anything can write them: a revocation or a
  // decision made before the first start would otherwise persist an empty memory
  // over the sessions and the pending changes of the last run. From here on the
  // memory is the reference and the files mirror it, so a second start cannot
  // bring back an older session state either.
  std::lock_guard verrou(etat_.verrou);
  etat_.lireFichiers();
}

ServeurWifi::~ServeurWifi() {
  arreter();
  // Connection threads use this object: wait for the last one (a connection ends
  // within its read and write time-outs; a waiting thread ends when told).
  std::unique_lock verrou(fils_);
  fin_ = true;
  filsCv_.notify_all();
  filsCv_.wait(verrou, [this] { return filsVivants_ == 0; });
}

void ServeurWifi::joindreFils() {
  if (ecouteur_.joinable()) ecouteur_.join();
  if (repondeur_.joinable()) repondeur_.join();
}

std::uint16_t ServeurWifi::port() {
  std::lock_guard verrou(etat_.verrou);
  return etat_.port;
}

Resultat ServeurWifi::demarrer(std::uint16_t portDemande, std::string_view snapshotJson) {
  std::lock_guard cycle(cycle_);
  Json snapshot;
  const bool valide = analyser(snapshotJson, snapshot);
  {
    std::lock_guard verrou(etat_.verrou);
    if (valide) etat_.appliquerSnapshot(snapshot);
    if (etat_.actif.load()) return Resultat{true, compact(etat_.etatJson()), {}};
  }
  joindreFils();  // threads of an earlier run, already told to stop

  auto ecoute = AdresseIPv4::depuisTexte(options_.adresseEcoute, 0);
  if (!ecoute) return echec("Impossible d'ouvrir le port Wi-Fi local : adresse d'écoute invalide");
  const unsigned depart = portDemande == 0 ? kPortServeur : portDemande;
  const unsigned dernier = std::min(depart + 9, 65535u);
  reseau::Socket socket;
  int erreur = 0;
  for (unsigned p = depart; p <= dernier && !socket.valide(); ++p) {
    ecoute->port = static_cast<std::uint16_t>(p);
    socket = reseau::ecouterTcp(*ecoute, 128, erreur);
  }
  if (!socket.valide()) {
    ecoute->port = 0;
    socket = reseau::ecouterTcp(*ecoute, 128, erreur);
  }
  if (!socket.valide()) return echec("Impossible d'ouvrir le port Wi-Fi local : " + reseau::texteErreur(erreur));
  auto locale = reseau::adresseLocale(socket, erreur);
  if (!locale) return echec("Adresse locale indisponible : " + reseau::texteErreur(erreur));
  if (!reseau::rendreNonBloquant(socket, true, erreur))
    return echec("Configuration socket impossible : " + reseau::texteErreur(erreur));

  const std::string lan = calculerAdresseLan(options_.candidatsLan);
  {
    std::lock_guard verrou(etat_.verrou);
    etat_.adresseLan = lan;
    etat_.port = locale->port;
    etat_.actif.store(true);
  }
  try {
    ecouteur_ = std::thread(&ServeurWifi::boucleEcoute, this, reseau::Ecoute(std::move(socket)));
  } catch (const std::system_error& e) {
    etat_.actif.store(false);
    return echec("Démarrage du serveur Wi-Fi impossible : " + e.code().message());
  }
  if (options_.decouverte) {
    if (auto adresse = AdresseIPv4::depuisTexte(options_.adresseDecouverte, options_.portDecouverte)) {
      reseau::Socket udp = reseau::ouvrirUdp(*adresse, erreur);
      // Without its port the responder does not run; the server runs without it.
      if (udp.valide()) {
        try {
          repondeur_ = std::thread(&ServeurWifi::boucleDecouverte, this, std::move(udp));
        } catch (const std::system_error&) {
        }
      }
    }
  }
  std::lock_guard verrou(etat_.verrou);
  return Resultat{true, compact(etat_.etatJson()), {}};
}

void ServeurWifi::arreter() {
  std::lock_guard cycle(cycle_);
  etat_.actif.exchange(false);
  joindreFils();
}

std::string ServeurWifi::etat() {
  std::lock_guard verrou(etat_.verrou);
  return compact(etat_.etatJson());
}

Resultat ServeurWifi::majSnapshot(std::string_view snapshotJson) {
  Json v;
  std::string raison;
  if (!analyser(snapshotJson, v, &raison)) return echec("Snapshot JSON invalide : " + raison);
  std::lock_guard verrou(etat_.verrou);
  etat_.appliquerSnapshot(v);
  Json r = Json::object();
  r["ok"] = true;
  r["revision"] = etat_.revision;
  return Resultat{true, compact(r), {}};
}

std::string ServeurWifi::tirer() {
  std::lock_guard verrou(etat_.verrou);
  return compact(etat_.tirer());
}

std::string ServeurWifi::confirmer(std::uint64_t lot) {
  std::lock_guard verrou(etat_.verrou);
  etat_.confirmer(lot);
  return "{\"ok\":true}";
}

std::string ServeurWifi::decider(std::string_view demandeId, bool accepter) {
  std::lock_guard verrou(etat_.verrou);
  return compact(etat_.decider(demandeId, accepter));
}

void ServeurWifi::revoquer(std::string_view jeton) {
  std::lock_guard verrou(etat_.verrou);
  etat_.revoquer(jeton);
}

Reponse ServeurWifi::traiter(const http::Requete& requete) { return repondre(etat_, options_.routage, requete); }

bool ServeurWifi::admettre(std::uint32_t ip) {
  std::lock_guard verrou(adresses_);
  const std::size_t total = connexions_.load();
  if (total >= options_.connexionsMax) return false;
  auto it = parAdresse_.find(ip);
  const std::size_t tenues = it == parAdresse_.end() ? 0 : it->second;
  if (tenues >= options_.connexionsParAdresse) return false;
  const std::size_t libres = options_.connexionsMax - total;
  if (libres <= options_.reserveNouvellesAdresses && tenues >= options_.connexionsParAdresseReserve) return false;
  ++parAdresse_[ip];
  ++connexions_;
  return true;
}

void ServeurWifi::liberer(std::uint32_t ip) {
  std::lock_guard verrou(adresses_);
  auto it = parAdresse_.find(ip);
  if (it != parAdresse_.end() && --it->second == 0) parAdresse_.erase(it);
  --connexions_;
}

void ServeurWifi::boucleEcoute(reseau::Ecoute ecoute) {
  while (etat_.actif.load()) {
    // Waiting on the socket (not sleeping) answers a new connection at once and
    // still looks at the running flag every 30 ms.
    auto attente = reseau::attendreLecture(ecoute.socket(), 30);
    if (attente == reseau::Attente::Delai) continue;
    if (attente == reseau::Attente::Erreur) {
      std::this_thread::sleep_for(60ms);
      continue;
    }
    for (int i = 0; i < 64; ++i) {
      reseau::Socket client;
      int erreur = 0;
      auto r = ecoute.accepter(client, erreur);
      if (r == reseau::Acceptation::Aucune) break;
      if (r == reseau::Acceptation::Refusee) {
        ++refusees_;
        continue;
      }
      if (r == reseau::Acceptation::Erreur) {
        std::this_thread::sleep_for(60ms);
        break;
      }
      // A peer that cannot be named shares address 0.
      const auto pair = reseau::adresseDistante(client, erreur);
      const std::uint32_t ip = pair ? pair->ip : 0;
      if (!admettre(ip)) {
        ++refusees_;  // closed when `client` goes out of scope
        continue;
      }
      confier(Client{std::move(client), ip});
    }
  }
  ecoute.fermer();
}

void ServeurWifi::confier(Client client) {
  {
    std::lock_guard verrou(fils_);
    if (filsLibres_ > aServir_.size()) {
      aServir_.push_back(std::move(client));
      filsCv_.notify_one();
      return;
    }
    ++filsVivants_;
  }
  try {
    std::thread(&ServeurWifi::filConnexion, this, std::move(client)).detach();
  } catch (const std::system_error&) {
    // No thread for it: the connection (moved into the failed thread's arguments)
    // is closed, and the listener goes on.
    ++refusees_;
    liberer(client.ip);
    std::lock_guard verrou(fils_);
    --filsVivants_;
    filsCv_.notify_all();
  }
}

void ServeurWifi::filConnexion(Client client) {
  for (;;) {
    servirConnexion(std::move(client));
    std::unique_lock verrou(fils_);
    ++filsLibres_;
    filsCv_.wait_for(verrou, 5s, [this] { return !aServir_.empty() || fin_; });
    --filsLibres_;
    if (aServir_.empty()) {
      --filsVivants_;
      filsCv_.notify_all();
      return;
    }
    client = std::move(aServir_.front());
    aServir_.pop_front();
  }
}

void ServeurWifi::servirConnexion(Client client) {
  const reseau::Socket& socket = client.socket;
  try {
    // Accepted sockets must block (with time-outs), whatever the listener's mode.
    int erreur = 0;
    reseau::rendreNonBloquant(socket, false, erreur);
    http::LecteurRequete lecteur(options_.limites);
    if (http::lireEntete(socket, lecteur) == http::Lecture::Complete) {
      http::Requete& requete = lecteur.requete();
      // Failed secrets are counted per address.
      requete.adressePair = AdresseIPv4{client.ip, 0}.texteIp();
      // What the head decides is answered before any body is read; a body is read
      // only up to its endpoint's cap, and not at all where none is wanted.
      std::optional<Reponse> reponse = avantCorps(etat_, requete);
      if (!reponse) {
        if (corpsMax(requete) == 0 || !lecteur.plafonnerCorps(corpsMax(requete))) lecteur.ignorerCorps();
        if (lecteur.etat() == http::LecteurRequete::Etat::Corps) http::lireCorps(socket, lecteur);
        if (lecteur.issue() == http::Lecture::Complete) reponse = router(etat_, options_.routage, lecteur.requete());
      } else {
        reponse->origine = origineAdmise(requete);
      }
      if (reponse && ecrireReponse(socket, *reponse)) {
        // Half-close, then read what the peer may still send (bounded): closing with
        // unread bytes would reset the connection and could destroy the answer in
        // flight.
        reseau::fermerEcriture(socket);
        reseau::definirDelais(socket, 200, 200);
        char tampon[4096];
        std::size_t total = 0;
        while (total < 65536) {
          long n = reseau::recevoir(socket, tampon, sizeof tampon);
          if (n <= 0) break;
          total += static_cast<std::size_t>(n);
        }
      }
    }
  } catch (...) {
    // A failure while serving one connection closes it without an answer; the
    // server goes on.
  }
  client.socket.fermer();
  liberer(client.ip);
}

void ServeurWifi::boucleDecouverte(reseau::Socket socket) {
  reseau::definirDelais(socket, 250, 250);
  char tampon[512];
  while (etat_.actif.load()) {
    AdresseIPv4 source;
    long n = reseau::recevoirDe(socket, tampon, sizeof tampon, source);
    if (n <= 0) continue;
    try {
      auto reponse =
          reponseDecouverte(etat_, std::string_view(tampon, static_cast<std::size_t>(n)), options_.candidatsLan);
      if (reponse) reseau::envoyerVers(socket, *reponse, source);
    } catch (...) {
    }
  }
}

}  // namespace vestra::lan
