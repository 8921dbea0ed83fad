// Stand-alone LAN team server for the load benchmark: listens on 127.0.0.1 only,
// holds a snapshot of N records and one open session, prints
// {"jeton":...,"pid":...,"port":...} on one line, and stops when its standard input closes.
// --par-adresse N raises the connections one client address may hold.
//
// With --tailles it prints instead, in the benchmarks' format, the figures of one
// phone's pull of that snapshot (20 000 records unless told): the JSON's size, the
// gzip body's, the bytes of an idle pull answered 304, and the time of a gzip pull
// right after a change (compression) and of the next ones; then it stops.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "lan/serveur.h"
#include "plateforme/reseau.h"

namespace {

using namespace vestra::lan;
using vestra::reseau::AdresseIPv4;

Json snapshotBanc(int enregistrements, const Json& compte) {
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
  return {{"app_nom", "VESTRA Orvalis"},
          {"app_version", "2.2.0"},
          {"identifiant_paquet", "com.vestra.orvalis"},
          {"structure", {{"nomOrganisme", "Banc"}}},
          {"comptes", {compte}},
          {"invitations", Json::array()},
          {"tables", {{"ventes_factures", ventes}}},
          {"tombstones", Json::array()}};
}

struct Echange {
  std::string brut;  // the whole answer
  std::string corps;
  std::string etiquette;
  double ms = 0;
};

// One request on a fresh loopback connection, read until the server closes.
Echange echanger(std::uint16_t port, const std::string& requete) {
  Echange e;
  const auto debut = std::chrono::steady_clock::now();
  int erreur = 0;
  auto s = vestra::reseau::connecterTcp(AdresseIPv4{0x7f000001, port}, 2000, erreur);
  if (!s.valide()) return e;
  vestra::reseau::definirDelais(s, 10000, 10000);
  vestra::reseau::envoyerTout(s, requete);
  std::vector<char> tampon(1 << 16);
  for (;;) {
    const long n = vestra::reseau::recevoir(s, tampon.data(), tampon.size());
    if (n <= 0) break;
    e.brut.append(tampon.data(), static_cast<std::size_t>(n));
  }
  e.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count();
  const auto fin = e.brut.find("\r\n\r\n");
  if (fin != std::string::npos) e.corps = e.brut.substr(fin + 4);
  const auto tag = e.brut.find("\r\nETag: ");
  if (tag != std::string::npos && tag < fin)
    e.etiquette = e.brut.substr(tag + 8, e.brut.find("\r\n", tag + 8) - tag - 8);
  return e;
}

// What a phone's browser sends for the page's pull (fetch with no-store, plain HTTP).
std::string requeteNavigateur(std::uint16_t port, const std::string& jeton, const std::string& etiquette) {
  const std::string hote = "192.168.1.20:" + std::to_string(port);
  std::string r = "GET /api/wifi/snapshot HTTP/1.1\r\nHost: " + hote +
                  "\r\nConnection: keep-alive\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n"
                  "User-Agent: Mozilla/5.0 (Linux; Android 10; K) AppleWebKit/537.36 (KHTML, like Gecko) "
                  "Chrome/131.0.0.0 Mobile Safari/537.36\r\nAccept: application/json\r\nAuthorization: Bearer " +
                  jeton + "\r\n";
  if (!etiquette.empty()) r += "If-None-Match: " + etiquette + "\r\n";
  return r + "Referer: http://" + hote +
         "/\r\nAccept-Encoding: gzip, deflate\r\nAccept-Language: fr-FR,fr;q=0.9,en-US;q=0.8,en;q=0.7\r\n\r\n";
}

void afficher(const std::string& nom, double valeur, const std::string& unite, const std::string& objectif = {}) {
  char texte[32];
  if (valeur == static_cast<double>(static_cast<long long>(valeur))) {
    std::snprintf(texte, sizeof texte, "%lld", static_cast<long long>(valeur));
  } else {
    std::snprintf(texte, sizeof texte, "%.2f", valeur);
  }
  // The names are padded by characters, as the benchmarks' own output does.
  std::size_t largeur = 0;
  for (unsigned char c : nom) largeur += (c & 0xC0) != 0x80;
  std::string ligne = nom + std::string(largeur < 58 ? 58 - largeur : 0, ' ') + " ";
  const std::string v(texte);
  ligne += std::string(v.size() < 10 ? 10 - v.size() : 0, ' ') + v + " " + unite;
  if (!objectif.empty()) ligne += "   (objectif : " + objectif + ")";
  std::cout << ligne << std::endl;
}

double mediane(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

int mesurerTailles(ServeurWifi& serveur, const std::string& snapshot, const std::string& jeton, int enregistrements) {
  const std::uint16_t port = serveur.port();
  const std::string titre = "Snapshot de " + std::to_string(enregistrements) + " fiches";
  const Echange clair = echanger(
      port, "GET /api/wifi/snapshot HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + jeton + "\r\n\r\n");
  const Echange gz = echanger(port, requeteNavigateur(port, jeton, {}));
  const std::string inactif = requeteNavigateur(port, jeton, gz.etiquette);
  const Echange vide = echanger(port, inactif);
  if (clair.corps.empty() || gz.corps.empty() || !vide.brut.starts_with("HTTP/1.1 304 ")) {
    std::cerr << "Réponses inattendues du serveur de banc.\n";
    return 1;
  }
  afficher(titre + " : JSON", static_cast<double>(clair.corps.size()) / 1024, "Ko");
  afficher(titre + " : corps gzip", static_cast<double>(gz.corps.size()) / 1024, "Ko");
  afficher(titre + " : JSON rapporté au gzip", static_cast<double>(clair.corps.size()) / gz.corps.size(), "fois",
           ">= 5");
  afficher("Tirage à vide (304) : réponse", static_cast<double>(vide.brut.size()), "octets");
  afficher("Tirage à vide (304) : requête d'un navigateur", static_cast<double>(inactif.size()), "octets");
  afficher("Tirage à vide (304) : requête et réponse", static_cast<double>(inactif.size() + vide.brut.size()), "octets",
           "< 1 Ko");

  // A change makes the shared part again: the first gzip pull compresses it.
  std::vector<double> apresChangement, suivants, enClair, vides;
  for (int i = 0; i < 5; ++i) {
    if (!serveur.majSnapshot(snapshot).ok) return 1;
    apresChangement.push_back(echanger(port, requeteNavigateur(port, jeton, {})).ms);
    suivants.push_back(echanger(port, requeteNavigateur(port, jeton, {})).ms);
    enClair.push_back(
        echanger(port, "GET /api/wifi/snapshot HTTP/1.1\r\nAuthorization: Bearer " + jeton + "\r\n\r\n").ms);
    const Echange e = echanger(port, requeteNavigateur(port, jeton, {}));
    vides.push_back(echanger(port, requeteNavigateur(port, jeton, e.etiquette)).ms);
  }
  afficher("Tirage gzip juste après un changement (médiane)", mediane(apresChangement), "ms");
  afficher("Tirage gzip suivant (médiane)", mediane(suivants), "ms");
  afficher("Tirage en clair (médiane)", mediane(enClair), "ms");
  afficher("Tirage à vide, 304 (médiane)", mediane(vides), "ms");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int enregistrements = -1;
  unsigned port = 0;
  bool tailles = false;
  std::size_t parAdresse = 0;  // 0: the server's own cap
  for (int i = 1; i < argc; ++i) {
    const std::string cle = argv[i];
    if (cle == "--tailles") {
      tailles = true;
    } else if (i + 1 < argc && cle == "--enregistrements") {
      enregistrements = std::atoi(argv[++i]);
    } else if (i + 1 < argc && cle == "--port") {
      port = static_cast<unsigned>(std::atoi(argv[++i]));
    } else if (i + 1 < argc && cle == "--par-adresse") {
      parAdresse = static_cast<std::size_t>(std::atol(argv[++i]));
    }
  }
  if (enregistrements < 0) enregistrements = tailles ? 20000 : 5000;
  OptionsServeur o;
  o.adresseEcoute = "127.0.0.1";
  o.candidatsLan = {};
  o.decouverte = false;
  // The load passes come from one address (wrk on 127.0.0.1): they raise the cap a
  // device's address has, which a shop's phones never reach.
  if (parAdresse > 0) o.connexionsParAdresse = parAdresse;
  ServeurWifi serveur(o);

  Json compte = {{"id", "c1"},    {"identifiant", "banc"}, {"nom_complet", "Banc d'essai"}, {"role", "gestionnaire"},
                 {"actif", true}, {"pin_hash_hex", "x"}};
  const std::string snapshot = compact(snapshotBanc(enregistrements, compte));
  auto r = serveur.demarrer(static_cast<std::uint16_t>(port), snapshot);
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
  if (tailles) {
    const int code = mesurerTailles(serveur, snapshot, jeton, enregistrements);
    serveur.arreter();
    return code;
  }
  std::cout << compact(Json{{"jeton", jeton}, {"pid", static_cast<long>(::getpid())}, {"port", serveur.port()}})
            << std::endl;
  std::string ligne;
  while (std::getline(std::cin, ligne)) {
  }
  serveur.arreter();
  return 0;
}
