#pragma once
// The server and discovery commands of the native bridge, wired to one LAN team
// server that lives as long as the dispatcher's commands.
#include <memory>
#include <string>
#include <vector>

#include "lan/decouverte.h"
#include "lan/serveur.h"
#include "plateforme/dossiers.h"
#include "pont/repartiteur.h"

namespace vestra::lan {

// Where the server listens and which addresses reveal the LAN address. The defaults
// are the production ones; the headless mode and the tests may keep everything on
// the loopback interface.
struct ConfigurationLan {
  std::string adresseEcoute = "0.0.0.0";
  bool decouverte = true;
  std::string adresseDecouverte = "0.0.0.0";
  std::vector<std::string> candidatsLan = candidatsLanParDefaut();
  OptionsDecouverte sondes = optionsDecouverteParDefaut();
};

// Production options: state file under the local application-data folder (none when
// no such folder is known), page files from the program's embedded store.
OptionsServeur optionsServeurProgramme(const plateforme::LecteurEnv& env, const ConfigurationLan& config);

// Registers the eight commands with a server built from optionsServeurProgramme().
void enregistrerCommandesLan(pont::Repartiteur& repartiteur, const ConfigurationLan& config = {});
// Same, with a given server (tests).
void enregistrerCommandesLan(pont::Repartiteur& repartiteur, std::shared_ptr<ServeurWifi> serveur,
                             OptionsDecouverte sondes);

}  // namespace vestra::lan
