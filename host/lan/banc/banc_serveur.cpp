// Stand-alone LAN team server for the load benchmark: listens on 127.0.0.1 only,
// holds a snapshot of N records and one open session, prints
// {"jeton":...,"pid":...,"port":...} on one line, and stops when its standard input closes.
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "lan/serveur.h"

int main(int argc, char** argv) {
  using namespace vestra::lan;
  int enregistrements = 5000;
  unsigned port = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string cle = argv[i];
    if (cle == "--enregistrements") enregistrements = std::atoi(argv[i + 1]);
    if (cle == "--port") port = static_cast<unsigned>(std::atoi(argv[i + 1]));
  }
  OptionsServeur o;
  o.adresseEcoute = "127.0.0.1";
  o.candidatsLan = {};
  o.decouverte = false;
  ServeurWifi serveur(o);

  Json ventes = Json::array();
  for (int i = 0; i < enregistrements; ++i) {
    ventes.push_back({{"id", "00000000-0000-4000-8000-" + std::to_string(100000000000 + i)},
                      {"numero", "FAC-" + std::to_string(i)},
                      {"client", "Client numéro " + std::to_string(i % 97)},
                      {"date", "13/12/2026"},
                      {"montant", 1500 + i},
                      {"statut", "payee"},
                      {"version_enregistrement", 1},
                      {"cree_le", "2026-12-13T10:00:00.000Z"},
                      {"modifie_le", "2026-12-13T10:00:00.000Z"},
                      {"est_exemple", false},
                      {"est_formation", false}});
  }
  Json compte = {{"id", "c1"},    {"identifiant", "banc"}, {"nom_complet", "Banc d'essai"}, {"role", "gestionnaire"},
                 {"actif", true}, {"pin_hash_hex", "x"}};
  Json snapshot = {{"app_nom", "VESTRA Orvalis"},
                   {"app_version", "2.2.0"},
                   {"identifiant_paquet", "com.vestra.orvalis"},
                   {"structure", {{"nomOrganisme", "Banc"}}},
                   {"comptes", {compte}},
                   {"invitations", Json::array()},
                   {"tables", {{"ventes", ventes}}},
                   {"tombstones", Json::array()}};
  auto r = serveur.demarrer(static_cast<std::uint16_t>(port), compact(snapshot));
  if (!r.ok) {
    std::cerr << r.erreur << "\n";
    return 1;
  }
  std::string jeton;
  {
    auto& e = serveur.etatInterne();
    std::lock_guard verrou(e.verrou);
    jeton = e.ouvrirSession(compte, "banc")["token"].get<std::string>();
  }
  std::cout << compact(Json{{"jeton", jeton}, {"pid", static_cast<long>(::getpid())}, {"port", serveur.port()}})
            << std::endl;
  std::string ligne;
  while (std::getline(std::cin, ligne)) {
  }
  serveur.arreter();
  return 0;
}
