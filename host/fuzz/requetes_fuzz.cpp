// libFuzzer target of the request path of both HTTP servers of the host. The first
// byte chooses the server (high bit: the bridge's loopback transport, else the LAN
// team server), whether the bridge's peer counts as local (bit 6) and the size of
// each read (low six bits), as a network would cut the stream; the rest goes through
// the shared request reader and, when a request comes out, through the server's own
// handling and response writer; a LAN answer coded with gzip must inflate whole.
//
// LAN: a server state holding accounts, invitations, tables and one known session.
// Bridge: the test page, a dispatcher with a few commands, and its secret written in
// the input as 64 "S" (replaced before reading, so that lengths do not change).
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "http/requete.h"
#include "lan/reponse.h"
#include "lan/serveur.h"
#include "pont/serveur_pont.h"
#include "tests/systeme_essai.h"

namespace vestra::assets {
const Magasin& magasinEssai();
}

namespace {

using namespace vestra;
using lan::Json;

constexpr const char* kJeton = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
const std::string kMarqueSecret(64, 'S');

Json snapshot() {
  Json comptes = Json::array();
  comptes.push_back({{"id", "c1"},
                     {"identifiant", "awa"},
                     {"role", "gestionnaire"},
                     {"actif", true},
                     {"pin_hash_hex", "p"},
                     {"mot_de_passe_hash_hex", "m"},
                     {"reconnect_secret", "r"}});
  comptes.push_back({{"id", "c2"},
                     {"identifiant", "ko"},
                     {"role", "operateur"},
                     {"actif", true},
                     {"pin_hash_hex", "p"},
                     {"premier_acces", true},
                     {"express_wifi", true}});
  Json invitations = Json::array();
  invitations.push_back({{"code", "111111"}, {"collaborateur_id", "c1"}, {"statut", "active"}});
  invitations.push_back({{"code", "222222"}, {"collaborateur_id", "c2"}, {"statut", "active"}, {"express", true}});
  return {{"structure", {{"nomOrganisme", "F"}}},
          {"comptes", comptes},
          {"invitations", invitations},
          {"tables", {{"ventes_factures", {{{"id", "v1"}, {"version_enregistrement", 3}}}}}},
          {"tombstones", Json::array()}};
}

void reinitialiser(lan::ServeurWifi& s) {
  s.majSnapshot(lan::compact(snapshot()));
  s.confirmer(Json::parse(s.tirer())["lot"].get<std::uint64_t>());
  auto& e = s.etatInterne();
  std::lock_guard verrou(e.verrou);
  e.sessions.clear();
  e.demandes.clear();
  e.appliquees.clear();
  // The fixed clock would keep sign-in and join locked once a few guesses failed.
  e.tentativesIdentifiant = lan::Tentatives();
  e.tentativesConnexion = lan::Tentatives();
  e.tentativesCode = lan::Tentatives();
  e.codesEchoues = lan::PlafondGlobal();
  e.sessions.push_back({{"token", kJeton},
                        {"compte_id", "c1"},
                        {"identifiant", "awa"},
                        {"role", "gestionnaire"},
                        {"cree_le_ms", 1000},
                        {"derniere_activite_ms", 1000},
                        {"expire_le_ms", 86401000},
                        {"revoquee", false}});
}

lan::ServeurWifi& serveurLan() {
  static lan::ServeurWifi* s = [] {
    lan::OptionsServeur o;  // no state file: nothing is written
    o.decouverte = false;
    o.candidatsLan = {};
    auto systeme = std::make_shared<test::SystemeEssai>();  // a clock that never moves
    systeme->heure = 2000;
    o.systeme = systeme;
    o.routage.page = [](std::string_view nom) -> std::optional<lan::FichierPage> {
      if (nom == "index.html") return lan::FichierPage{"<html><head></head></html>", "text/html"};
      return std::nullopt;
    };
    o.routage.dossierSecours = "/nonexistent-vestra-dist";
    auto* serveur = new lan::ServeurWifi(o);
    reinitialiser(*serveur);
    return serveur;
  }();
  return *s;
}

// The bridge's server, never listening: requests are handed to it as its connection
// threads do, and its own thread runs the commands.
pont::ServeurPont& serveurPont() {
  static pont::ServeurPont* s = [] {
    auto* repartiteur = new pont::Repartiteur;
    repartiteur->enregistrer({"echo", {{"texte", pont::TypeJson::Texte}}, false, {}, [](const pont::Json& a) {
                                return pont::Resultat::succes(a["texte"]);
                              }});
    repartiteur->enregistrer({"bornes",
                              {{"n", pont::TypeJson::Nombre, 0.0, 10.0}, {"liste", pont::TypeJson::Liste}},
                              false,
                              {},
                              [](const pont::Json&) { return pont::Resultat::echec("refusé"); }});
    auto* serveur = new pont::ServeurPont(assets::magasinEssai(), "default-src 'self'", *repartiteur);
    std::thread([serveur] { serveur->executer(); }).detach();
    return serveur;
  }();
  return *s;
}

// Feeds the bytes in reads of `morceau` bytes, as lireRequete would.
http::LecteurRequete lire(std::string_view reste, std::size_t morceau, const http::Limites& limites) {
  http::LecteurRequete lecteur(limites);
  while (!reste.empty() && (lecteur.etat() == http::LecteurRequete::Etat::Entete ||
                            lecteur.etat() == http::LecteurRequete::Etat::Corps)) {
    std::size_t n = std::min(morceau, reste.size());
    if (lecteur.etat() == http::LecteurRequete::Etat::Corps) n = std::min(n, lecteur.corpsRestant());
    lecteur.ajouter(reste.substr(0, n));
    reste.remove_prefix(n);
  }
  lecteur.finFlux();
  return lecteur;
}

// A gzip body must be one whole member: zlib checks its blocks, CRC-32 and length.
bool gzipComplet(const lan::Reponse& r) {
  std::string gz = r.corps;
  for (const auto& m : r.suite) gz += *m;
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(gz.data());
  z.avail_in = static_cast<uInt>(gz.size());
  char tampon[16384];
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(tampon);
    z.avail_out = sizeof tampon;
    rc = inflate(&z, Z_NO_FLUSH);
  }
  const bool complet = rc == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  return complet;
}

void requeteLan(std::string_view octets, std::size_t morceau) {
  static unsigned appels = 0;
  auto& s = serveurLan();
  if (++appels % 512 == 0) reinitialiser(s);  // keeps the state from growing without end
  http::Limites limites;
  limites.enteteMax = 2048;
  limites.corpsMax = 4096;
  auto lecteur = lire(octets, morceau, limites);
  if (lecteur.etat() != http::LecteurRequete::Etat::Complet) return;
  const lan::Reponse r = s.traiter(lecteur.requete());
  if (lan::entete(r).empty()) __builtin_trap();
  if (r.code == 304 && r.tailleCorps() != 0) __builtin_trap();
  if (r.gzip && !gzipComplet(r)) __builtin_trap();
}

void requetePont(std::string_view octets, std::size_t morceau, bool local) {
  auto& s = serveurPont();
  std::string texte(octets);
  for (auto pos = texte.find(kMarqueSecret); pos != std::string::npos; pos = texte.find(kMarqueSecret, pos + 64))
    texte.replace(pos, 64, s.secret());
  auto lecteur = lire(texte, morceau, pont::limitesPont());
  pont::ReponseHttp r;
  switch (lecteur.issue()) {
    case http::Lecture::Complete: r = s.traiter(lecteur.requete(), local); break;
    case http::Lecture::Invalide: r.code = 400; break;
    case http::Lecture::TropGrande: r.code = 413; break;
    case http::Lecture::Interrompue: return;
  }
  if (pont::texteReponse(r, lecteur.requete().methode != "HEAD").empty()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  if (taille == 0) return 0;
  const std::uint8_t choix = donnees[0];
  const std::size_t morceau = 1 + (choix & 0x3F);
  const std::string_view reste(reinterpret_cast<const char*>(donnees + 1), taille - 1);
  if (choix & 0x80) {
    requetePont(reste, morceau, (choix & 0x40) == 0);
  } else {
    requeteLan(reste, morceau);
  }
  return 0;
}
