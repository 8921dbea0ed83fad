// libFuzzer target: arbitrary bytes through the request reader (cut into reads of
// varying sizes) and, when a request comes out, through the router against a
// server state holding accounts, invitations, tables and one known session.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lan/http.h"
#include "lan/serveur.h"

namespace {

using namespace vestra;
using lan::Json;

// Token of the single session that reinitialiser plants; an input carrying it as a bearer token
// passes the session check.
constexpr const char* kJeton = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// Data loaded on every reset: a manager account with all its secret members, an operator still at
// first access with express_wifi, one active invitation per account (the second one express), and
// one sale at record version 3.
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
          {"tables", {{"ventes", {{{"id", "v1"}, {"version_enregistrement", 3}}}}}},
          {"tombstones", Json::array()}};
}

// Holds verrou, as every state operation expects, then plants one session for c1 whose times fit
// the fixed clock of 2000. It has been idle 1000 ms, under kInactiviteMaxMs, and expires at 1000 +
// kDureeSessionMs = 86401000.
void reinitialiser(lan::ServeurWifi& s) {
  s.majSnapshot(lan::compact(snapshot()));
  s.tirer();
  auto& e = s.etatInterne();
  std::lock_guard verrou(e.verrou);
  e.sessions.clear();
  e.demandes.clear();
  e.appliquees.clear();
  e.sessions.push_back({{"token", kJeton},
                        {"compte_id", "c1"},
                        {"identifiant", "awa"},
                        {"role", "gestionnaire"},
                        {"cree_le_ms", 1000},
                        {"derniere_activite_ms", 1000},
                        {"expire_le_ms", 86401000},
                        {"revoquee", false}});
}

lan::ServeurWifi& serveur() {
  // Created once and never freed, so state left by earlier inputs carries over until the next
  // reset. With discovery off and a fixed clock, every run sees the same time.
  static lan::ServeurWifi* s = [] {
    lan::OptionsServeur o;  // no state file: nothing is written
    o.decouverte = false;
    o.candidatsLan = {};
    o.horloge = [] { return std::int64_t{2000}; };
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  static unsigned appels = 0;
  auto& s = serveur();
  // Counted before the empty-input return, so empty inputs also bring the reset closer.
  if (++appels % 512 == 0) reinitialiser(s);  // keeps the state from growing without end
  if (taille == 0) return 0;
  // The first byte chooses the size of each read, as a network would cut the stream.
  const std::size_t morceau = 1 + donnees[0] % 64;
  std::string_view reste(reinterpret_cast<const char*>(donnees + 1), taille - 1);
  http::Limites limites;
  // Limits far below the defaults, so short inputs reach the header and body caps.
  limites.enteteMax = 2048;
  limites.corpsMax = 4096;
  http::LecteurRequete lecteur(limites);
  while (!reste.empty() && (lecteur.etat() == http::LecteurRequete::Etat::Entete ||
                            lecteur.etat() == http::LecteurRequete::Etat::Corps)) {
    lecteur.ajouter(reste.substr(0, morceau));
    reste.remove_prefix(std::min(morceau, reste.size()));
  }
  // Completes a body shorter than its Content-Length, or rejects headers that never ended.
  lecteur.finFlux();
  if (lecteur.etat() != http::LecteurRequete::Etat::Complet) return 0;
  http::Reponse r = s.traiter(lecteur.requete());
  std::string entete = http::entete(r.code, r.type, r.tailleCorps());
  // entete always starts with the status line, so an empty result breaks that rule; the trap makes
  // libFuzzer report it as a crash.
  if (entete.empty()) __builtin_trap();
  return 0;
}
