#pragma once
// Shared pieces of the LAN server tests: a server on 127.0.0.1 with a controllable
// clock and a temporary data folder, and a raw HTTP client over loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "lan/json_outils.h"
#include "lan/persistance.h"
#include "lan/serveur.h"
#include "plateforme/reseau.h"
#include "tests/systeme_essai.h"

namespace vestra::lan::test {

inline constexpr std::int64_t kDebut = 1765600000000;  // 2025-12-13

struct ReponseBrute {
  int code = 0;  // 0: no answer at all
  std::string brut;
  std::string entetes;
  std::string corps;
  Json json() const {
    Json v;
    if (!analyser(corps, v)) v = nullptr;
    return v;
  }
};

// Sends raw bytes to 127.0.0.1:port and reads until the server closes.
ReponseBrute envoyerBrut(std::uint16_t port, const std::string& octets, bool fermerEcriture = false);
ReponseBrute get(std::uint16_t port, const std::string& cible, const std::string& jeton = {});
ReponseBrute post(std::uint16_t port, const std::string& cible, const Json& corps, const std::string& jeton = {});
// The same from another client address (any of 127.0.0.0/8 is this computer).
ReponseBrute envoyerBrutDepuis(const std::string& source, std::uint16_t port, const std::string& octets);
// A connection from another client address, left open for the test to drive.
reseau::Socket connecterDepuis(const std::string& source, std::uint16_t port);
// Reads until the server closes (what `envoyerBrut` does after sending).
ReponseBrute lireReponse(const reseau::Socket& s);
ReponseBrute postDepuis(const std::string& source, std::uint16_t port, const std::string& cible, const Json& corps);

// A loopback port free right now (the server falls back to the next ones anyway).
std::uint16_t portTcpLibre();
std::uint16_t portUdpLibre();

Json snapshotExemple(std::int64_t maintenant);

class DossierTemporaire {
 public:
  DossierTemporaire();
  ~DossierTemporaire();
  const std::filesystem::path& chemin() const { return chemin_; }

 private:
  std::filesystem::path chemin_;
};

// A server over real loopback sockets.
class ServeurLanTest : public ::testing::Test {
 public:
  DossierTemporaire dossier;
  // Files and clocks of the server: real files, a clock moved by hand, failures on demand.
  std::shared_ptr<vestra::test::SystemeEssai> systeme = [] {
    auto s = std::make_shared<vestra::test::SystemeEssai>();
    s->heure = kDebut;
    return s;
  }();
  std::atomic<std::int64_t>* horloge = &systeme->heure;
  std::map<std::string, FichierPage> fichiers;
  std::unique_ptr<ServeurWifi> serveur;
  std::uint16_t port = 0;

  std::filesystem::path fichierEtat() const {
    return cheminFichierEtat(dossier.chemin() / "donnees", "com.vestra.orvalis");
  }
  OptionsServeur options();
  void SetUp() override;
  void TearDown() override;
  // (Re)creates the object as a program start would, then starts it.
  void creer(OptionsServeur o);
  void demarrer(const Json& snapshot);
  void avancer(std::int64_t ms) { *horloge += ms; }
  std::string connecter(const std::string& identifiant, const std::string& pin, const std::string& mdp = {});
  ReponseBrute muter(const std::string& jeton, const Json& corps) {
    return post(port, "/api/wifi/mutate", corps, jeton);
  }
};

}  // namespace vestra::lan::test
