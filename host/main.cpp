// VESTRA Orvalis native host: the desktop window (or the headless loopback mode), the
// embedded page and the native command bridge.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "assets/magasin.h"
#include "fenetre/demarrage.h"
#include "maj/commandes_maj.h"
#include "plateforme/programme.h"
#include "pont/commandes.h"
#include "sauvegarde/commandes_sauvegarde.h"
#ifdef VESTRA_AVEC_LAN
#include "lan/commandes_lan.h"
#endif

namespace {

// Test hook of the end-to-end tests and benchmarks (only with --essai-script): a command
// that answers its argument, to time the bridge alone.
void enregistrerCommandesEssai(vestra::pont::Repartiteur& r) {
  using namespace vestra::pont;
  r.enregistrer({"essai_echo", {{"texte", TypeJson::Texte}}, false, {}, [](const Json& a) {
                   return Resultat::succes(a["texte"]);
                 }});
}

// The update commands. The test build (vestra-orvalis-essai, for the end-to-end tests)
// may trust a test certificate authority and send curl's connections to a loopback
// port; the addresses, their checks and https stay those of the product. The program
// users run has no such path.
vestra::maj::ConfigurationMaj configurationMaj() {
  using namespace vestra;
  auto config = maj::configurationProgramme();
#ifdef VESTRA_ESSAI_MAJ
  const auto env = plateforme::environnementProcessus();
  const auto autorite = env("VESTRA_ESSAI_MAJ_AUTORITE");
  const auto port = env("VESTRA_ESSAI_MAJ_PORT");
  if (autorite && port && !autorite->empty()) {
    const long numero = std::strtol(port->c_str(), nullptr, 10);
    if (numero > 0 && numero < 65536) config.essai = maj::EssaiCurl{*autorite, static_cast<unsigned>(numero)};
  }
#endif
  return config;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vestra;
  plateforme::rattacherConsoleParente();
  const auto lu = fenetre::lireOptions(plateforme::argumentsProgramme(argc, argv));
  if (const auto* erreur = std::get_if<std::string>(&lu)) {
    std::cerr << *erreur << "\n" << fenetre::texteAide();
    return 2;
  }
  const auto& options = std::get<fenetre::Options>(lu);
  if (options.aide) {
    std::cout << fenetre::texteAide();
    return 0;
  }

  auto coquille = options.sansFenetre ? fenetre::creerCoquilleSansFenetre(options.port)
                                      : fenetre::creerCoquilleNative(options.essai);
  pont::Repartiteur repartiteur;
  pont::enregistrerCommandesFichiers(repartiteur);
#ifdef VESTRA_AVEC_LAN
  if (options.sansFenetre) {
    // Headless runs serve this computer only: the team server stays on the loopback.
    lan::ConfigurationLan boucle;
    boucle.adresseEcoute = "127.0.0.1";
    boucle.adresseDecouverte = "127.0.0.1";
    boucle.candidatsLan = {};
    boucle.sondes.ciblesUdp = {"127.0.0.1"};
    boucle.sondes.sondesHttp = {"127.0.0.1"};
    boucle.sondes.candidatsLan = {};
    lan::enregistrerCommandesLan(repartiteur, boucle);
  } else {
    lan::enregistrerCommandesLan(repartiteur);
  }
#endif
  maj::enregistrerCommandesMaj(repartiteur, configurationMaj());
  sauvegarde::enregistrerCommandesSauvegarde(repartiteur);
  if (options.essai.script) enregistrerCommandesEssai(repartiteur);

  return fenetre::demarrer([] { return fenetre::construireDescription(assets::magasinPage()); }, *coquille, repartiteur,
                           std::cerr);
}
