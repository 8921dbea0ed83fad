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
  std::deque<reseau::Socket> aServir_;
  std::size_t filsLibres_ = 0;
  std::size_t filsVivants_ = 0;
  bool fin_ = false;

  void boucleEcoute(reseau::Ecoute ecoute);
  void confier(reseau::Socket client);
  void filConnexion(reseau::Socket client);
  void servirConnexion(reseau::Socket client);
  void boucleDecouverte(reseau::Socket socket);
  void joindreFils();
};

}  // namespace vestra::lan
