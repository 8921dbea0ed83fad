/*
 * Helpers for the LAN server tests: a raw HTTP/1.1 client over loopback, request builders for GET
 * and JSON POST with an optional bearer token, free-port probes, a sample snapshot, a temporary
 * folder and the `ServeurLanTest` fixture. Every client call ends in `echanger`, which sends,
 * reads until the peer stops, and splits the reply into status code, head and body. A connection
 * that fails is reported through `ADD_FAILURE` and gives an empty `ReponseBrute` (code 0), so the
 * test goes on. The fixture's `SetUp` fills the in-memory page files, builds the server from
 * `options()` and starts it with `snapshotExemple` taken at the fake clock's time; tests then talk
 * to `port`.
 */
#include "outils_lan.h"

#include <filesystem>
#include <stdexcept>

#include "plateforme/aleatoire.h"

namespace vestra::lan::test {

using namespace vestra::reseau;

namespace {

// Sets the same 10000 delay on reading and writing, then reads until `recevoir` gives 0 or less
// (peer closed, error or delay elapsed). A server that keeps the connection open therefore holds
// the test for the whole delay.
ReponseBrute echanger(const Socket& s, const std::string& octets, bool fermer) {
  ReponseBrute r;
  definirDelais(s, 10000, 10000);
  envoyerTout(s, octets);
  // Half-closes the sending side so the server sees end of input after these bytes, even when they
  // announce more than was sent.
  if (fermer) fermerEcriture(s);
  char tampon[65536];
  for (;;) {
    long n = recevoir(s, tampon, sizeof tampon);
    if (n <= 0) break;
    r.brut.append(tampon, static_cast<std::size_t>(n));
  }
  // Splits only when the status line starts with "HTTP/1.1 " and a blank line exists; otherwise
  // `code` stays 0 and only `brut` holds what came back.
  auto fin = r.brut.find("\r\n\r\n");
  if (r.brut.starts_with("HTTP/1.1 ") && fin != std::string::npos) {
    // Offset 9 is the length of "HTTP/1.1 "; `atoi` stops at the next space, so "HTTP/1.1 404 Not
    // Found" gives 404.
    r.code = std::atoi(r.brut.c_str() + 9);
    // The head keeps its closing CRLF CRLF, so a search for "\r\nName: value\r\n" also matches the
    // last header line.
    r.entetes = r.brut.substr(0, fin + 4);
    r.corps = r.brut.substr(fin + 4);
  }
  return r;
}

}  // namespace

ReponseBrute envoyerBrut(std::uint16_t port, const std::string& octets, bool fermer) {
  int erreur = 0;
  Socket s = connecterTcp(AdresseIPv4{0x7f000001, port}, 2000, erreur);
  if (!s.valide()) {
    ADD_FAILURE() << "connexion impossible : " << texteErreur(erreur);
    return {};
  }
  return echanger(s, octets, fermer);
}

// Binds the local end to `source` with port 0 (any port) before connecting, so the server sees
// that client address; gives an invalid socket on a bad address or a failed connection.
reseau::Socket connecterDepuis(const std::string& source, std::uint16_t port) {
  auto depuis = AdresseIPv4::depuisTexte(source, 0);
  if (!depuis) {
    ADD_FAILURE() << "adresse source invalide : " << source;
    return {};
  }
  int erreur = 0;
  Socket s = connecterTcpDepuis(*depuis, AdresseIPv4{0x7f000001, port}, 5000, erreur);
  if (!s.valide()) {
    ADD_FAILURE() << "connexion depuis " << source << " impossible : " << texteErreur(erreur);
    return {};
  }
  return s;
}

// Unlike `envoyerBrut`, it never half-closes the sending side.
ReponseBrute envoyerBrutDepuis(const std::string& source, std::uint16_t port, const std::string& octets) {
  Socket s = connecterDepuis(source, port);
  if (!s.valide()) return {};
  return echanger(s, octets, false);
}

// Sends nothing and does not half-close, so it only waits for what the server writes on a
// connection the test already drove.
ReponseBrute lireReponse(const reseau::Socket& s) { return echanger(s, {}, false); }

// No body and no Content-Length; an empty token leaves out the Authorization header.
ReponseBrute get(std::uint16_t port, const std::string& cible, const std::string& jeton) {
  std::string req = "GET " + cible + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  if (!jeton.empty()) req += "Authorization: Bearer " + jeton + "\r\n";
  return envoyerBrut(port, req + "\r\n");
}

namespace {

// A JSON string is sent verbatim as the body, which lets tests post non-JSON or hand-built text;
// any other value is serialised with `compact`. Content-Length counts the bytes of that text.
std::string requetePost(const std::string& cible, const Json& corps, const std::string& jeton) {
  std::string texte = corps.is_string() ? corps.get<std::string>() : compact(corps);
  std::string req = "POST " + cible + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
  if (!jeton.empty()) req += "Authorization: Bearer " + jeton + "\r\n";
  return req + "Content-Length: " + std::to_string(texte.size()) + "\r\n\r\n" + texte;
}

}  // namespace

ReponseBrute post(std::uint16_t port, const std::string& cible, const Json& corps, const std::string& jeton) {
  return envoyerBrut(port, requetePost(cible, corps, jeton));
}

ReponseBrute postDepuis(const std::string& source, std::uint16_t port, const std::string& cible, const Json& corps) {
  // Never carries a token.
  return envoyerBrutDepuis(source, port, requetePost(cible, corps, {}));
}

std::uint16_t portTcpLibre() {
  int erreur = 0;
  Socket s = ecouterTcp(AdresseIPv4{0x7f000001, 0}, 1, erreur);
  auto a = adresseLocale(s, erreur);
  return a ? a->port : 0;
}

std::uint16_t portUdpLibre() {
  int erreur = 0;
  Socket s = ouvrirUdp(AdresseIPv4{0x7f000001, 0}, erreur);
  auto a = adresseLocale(s, erreur);
  return a ? a->port : 0;
}

// Each account covers one case: c1 with a password and a reconnection secret, c2 on first access,
// c3 a reader, c4 inactive, c5 in express mode, c6 with no "role" key at all.
Json snapshotExemple(std::int64_t t) {
  auto compte = [](const char* id, const char* ident, const char* role, bool actif, const char* pin) {
    Json c = {{"id", id},
              {"identifiant", ident},
              {"nom_complet", std::string("Nom ") + ident},
              {"role", role},
              {"actif", actif},
              {"sel_hex", std::string("sel-") + id},
              {"pin_hash_hex", pin},
              {"mot_de_passe_hash_hex", ""},
              {"premier_acces", false}};
    return c;
  };
  Json awa = compte("c1", "awa", "gestionnaire", true, "pin1");
  awa["mot_de_passe_hash_hex"] = "mdp1";
  awa["reconnect_secret"] = "rs1";
  Json koffi = compte("c2", "Koffi", "operateur", true, "pin2");
  koffi["premier_acces"] = true;
  Json lecteur = compte("c3", "lecteur1", "lecteur", true, "pin3");
  Json ancien = compte("c4", "ancien", "operateur", false, "pin4");
  Json express = compte("c5", "rapide", "operateur", true, "pin5");
  express["express_wifi"] = true;
  Json sansRole = compte("c6", "sansrole", "", true, "pin6");
  sansRole.erase("role");

  auto invitation = [](const char* code, const char* collab, const char* statut) {
    return Json{{"code", code}, {"collaborateur_id", collab}, {"statut", statut}};
  };
  // Invitations by case: 111111 valid for 900000 ms after `t`, 444444 expired 1 ms before `t`,
  // 555555 tied to no account, 666666 to the inactive c4, 777777 to the express c5, and 888888
  // with no account id but an identifier and its own express flag.
  Json invitations = Json::array();
  Json i1 = invitation("111111", "c1", "active");
  i1["expire_le_ms"] = t + 900000;
  invitations.push_back(i1);
  invitations.push_back(invitation("222222", "c1", "consommee"));
  invitations.push_back(invitation("333333", "c1", "annulee"));
  Json i4 = invitation("444444", "c1", "active");
  i4["expire_le_ms"] = t - 1;
  invitations.push_back(i4);
  Json i5 = invitation("555555", "zz", "active");
  i5["identifiant"] = "personne";
  invitations.push_back(i5);
  invitations.push_back(invitation("666666", "c4", "active"));
  invitations.push_back(invitation("777777", "c5", "active"));
  Json i8 = invitation("888888", "", "active");
  i8["identifiant"] = "AWA";
  i8["express"] = true;
  invitations.push_back(i8);

  return Json{
      {"app_nom", "VESTRA Orvalis"},
      {"app_version", "2.2.0"},
      {"identifiant_paquet", "com.vestra.orvalis"},
      {"structure", {{"nomOrganisme", "Boutique Awa"}, {"ville", "Brazzaville"}}},
      {"comptes", {awa, koffi, lecteur, ancien, express, sansRole}},
      {"invitations", invitations},
      {"tables",
       {{"ventes_factures",
         {{{"id", "v1"}, {"version_enregistrement", 5}, {"cree_le", "2026-01-01T00:00:00.000Z"}, {"montant", 100}},
          {{"id", "v2"}, {"montant", 7}}}},
        {"clients_repertoire", Json::array()}}},
      {"tombstones",
       {{{"table", "ventes_factures"},
         {"id", "v9"},
         {"deleted_at", "2026-01-02T00:00:00.000Z"},
         {"deleted_by", "x"}}}}};
}

// Up to 16 random names; `create_directory` returns false when the name already exists, and after
// 16 misses the constructor throws.
DossierTemporaire::DossierTemporaire() {
  // A random name made once: create_directory says whether it was free.
  for (int essai = 0; essai < 16; ++essai) {
    const auto d = std::filesystem::temp_directory_path() / ("vestra-lan-" + plateforme::secretHex(6));
    if (std::filesystem::create_directory(d)) {
      chemin_ = d;
      return;
    }
  }
  throw std::runtime_error("dossier temporaire impossible");
}

// The `error_code` overload keeps the destructor from throwing; a folder that cannot be removed is
// left in place.
DossierTemporaire::~DossierTemporaire() {
  std::error_code ec;
  std::filesystem::remove_all(chemin_, ec);
}

// Loopback only, no LAN candidates and discovery off. The page lambda holds a pointer to
// `fichiers`, so a test that edits that map after start changes what the next request gets; an
// unknown name gives `nullopt`.
OptionsServeur ServeurLanTest::options() {
  OptionsServeur o;
  o.fichierEtat = fichierEtat();
  o.adresseEcoute = "127.0.0.1";
  o.candidatsLan = {};
  o.decouverte = false;
  o.adresseDecouverte = "127.0.0.1";
  o.systeme = systeme;
  auto* f = &fichiers;
  o.routage.page = [f](std::string_view nom) -> std::optional<FichierPage> {
    auto it = f->find(std::string(nom));
    if (it == f->end()) return std::nullopt;
    return it->second;
  };
  o.routage.dossierSecours = dossier.chemin() / "dist";
  return o;
}

void ServeurLanTest::SetUp() {
  fichiers["index.html"] = {"<html><head><title>V</title></head><body></body></html>", "text/html; charset=utf-8"};
  fichiers["assets/app.js"] = {"console.log(1)", "application/javascript; charset=utf-8"};
  creer(options());
  demarrer(snapshotExemple(*horloge));
}

// Destroys the server at the end of each test.
void ServeurLanTest::TearDown() { serveur.reset(); }

// Destroys the previous server before the new one is built on the same options and state file.
void ServeurLanTest::creer(OptionsServeur o) {
  serveur.reset();
  serveur = std::make_unique<ServeurWifi>(std::move(o));
}

// `ASSERT_TRUE` only leaves this helper; the port is read back from the server because it may not
// be the probed one.
void ServeurLanTest::demarrer(const Json& snapshot) {
  auto r = serveur->demarrer(portTcpLibre(), compact(snapshot));
  ASSERT_TRUE(r.ok) << r.erreur;
  port = serveur->port();
}

// `EXPECT_EQ` rather than `ASSERT`, so a failed sign-in is recorded and the caller still gets
// whatever "token" holds.
std::string ServeurLanTest::connecter(const std::string& identifiant, const std::string& pin, const std::string& mdp) {
  auto r = post(port, "/api/wifi/login",
                Json{{"identifiant", identifiant}, {"pin_hash_hex", pin}, {"mot_de_passe_hash_hex", mdp}});
  EXPECT_EQ(r.code, 200) << r.corps;
  return texteOu(r.json(), "token");
}

}  // namespace vestra::lan::test
