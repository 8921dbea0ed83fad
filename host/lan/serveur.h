#pragma once
// The LAN team server: its state, the listener and one thread per connection, the
// discovery responder, and the operations behind the server commands.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "http/requete.h"
#include "lan/etat.h"
#include "lan/routeur.h"

namespace vestra::lan {

// Addresses whose route reveals the LAN address (a UDP connect sends nothing).
std::vector<std::string> candidatsLanParDefaut();

struct OptionsServeur {
  std::filesystem::path fichierEtat;     // empty: no state file
  std::filesystem::path fichierAttente;  // empty: beside the state file
  std::string adresseEcoute = "0.0.0.0";
  std::vector<std::string> candidatsLan = candidatsLanParDefaut();
  bool decouverte = true;
  std::string adresseDecouverte = "0.0.0.0";
  std::uint16_t portDecouverte = 47821;
  // The operating system's effects (files, clocks); empty: the real one.
  std::shared_ptr<plateforme::Systeme> systeme;
  // Bounds of the changes waiting for the page.
  BornesAttente attente;
  OptionsRoutage routage;
  http::Limites limites;
  // Connections served at the same time; the excess is closed at once.
  std::size_t connexionsMax = 512;
  // Connections one client address may hold at once: a phone's page makes a few
  // requests at a time, a stranger holding slots with slow requests gets only these.
  std::size_t connexionsParAdresse = 16;
  // Slots kept for addresses that hold none: once fewer than this are free, an address
  // that already holds `connexionsParAdresseReserve` connections is refused, so that a
  // device that is not yet connected still finds a slot when many addresses fill the
  // table.
  std::size_t reserveNouvellesAdresses = 64;
  std::size_t connexionsParAdresseReserve = 2;
  // Wrong PINs and invitation codes before a wait.
  ReglesTentatives tentatives;
};

struct Resultat {
  bool ok = true;
  std::string valeur;  // JSON text
  std::string erreur;  // French text when !ok
};

class ServeurWifi {
 public:
  explicit ServeurWifi(OptionsServeur options);
  ~ServeurWifi();
  ServeurWifi(const ServeurWifi&) = delete;
  ServeurWifi& operator=(const ServeurWifi&) = delete;

  // The server commands.
  Resultat demarrer(std::uint16_t port, std::string_view snapshotJson);
  void arreter();
  std::string etat();
  Resultat majSnapshot(std::string_view snapshotJson);
  std::string tirer();
  std::string confirmer(std::uint64_t lot);
  std::string decider(std::string_view demandeId, bool accepter);
  void revoquer(std::string_view jeton);

  // One request handled as the network would (no socket).
  Reponse traiter(const http::Requete& requete);

  bool actif() const { return etat_.actif.load(); }
  std::uint16_t port();
  EtatServeur& etatInterne() { return etat_; }
  std::size_t connexionsEnCours() const { return connexions_.load(); }
  std::uint64_t connexionsRefusees() const { return refusees_.load(); }

 private:
  OptionsServeur options_;
  EtatServeur etat_;
  std::mutex cycle_;  // start and stop against each other; taken before the state lock, never inside it
  std::thread ecouteur_;
  std::thread repondeur_;
  std::atomic<std::size_t> connexions_{0};
  std::atomic<std::uint64_t> refusees_{0};

  // Connection threads. Each connection has a thread of its own for as long as it
  // lasts; a thread that has finished waits a few seconds for the next connection
  // before it ends, because a thread woken up starts far sooner than a new one on
  // a busy machine.
  std::mutex fils_;
  std::condition_variable filsCv_;
  struct Client {
    reseau::Socket socket;
    std::uint32_t ip = 0;
  };
  std::deque<Client> aServir_;
  // Connections held per client address.
  std::mutex adresses_;
  std::unordered_map<std::uint32_t, std::size_t> parAdresse_;
  std::size_t filsLibres_ = 0;
  std::size_t filsVivants_ = 0;
  bool fin_ = false;

  void boucleEcoute(reseau::Ecoute ecoute);
  bool admettre(std::uint32_t ip);
  void liberer(std::uint32_t ip);
  void confier(Client client);
  void filConnexion(Client client);
  void servirConnexion(Client client);
  void boucleDecouverte(reseau::Socket socket);
  void joindreFils();
};

}  // namespace vestra::lan
