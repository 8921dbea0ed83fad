// Wrong PINs and invitation codes: the counter table alone, then the endpoints over
// real loopback sockets from several client addresses, the clock driven by the test.
#include "lan/tentatives.h"
#include "outils_lan.h"

namespace vestra::lan::test {
namespace {

constexpr std::int64_t kT0 = kDebut;

void echouer(Tentatives& t, const std::string& cle, int fois, std::int64_t maintenant) {
  for (int i = 0; i < fois; ++i) t.echec(cle, maintenant);
}

TEST(TableTentatives, CinqEchecsBloquentPuisLeCompteRepart) {
  Tentatives t;
  echouer(t, "a", 4, kT0);
  EXPECT_EQ(t.attente("a", kT0), 0);
  t.echec("a", kT0);
  EXPECT_EQ(t.attente("a", kT0), 30'000);
  EXPECT_EQ(t.attente("a", kT0 + 29'999), 1);
  EXPECT_EQ(t.attente("a", kT0 + 30'000), 0);
  EXPECT_EQ(t.attente("b", kT0), 0);  // other keys are not concerned
  // After the wait, five new failures lock again, twice as long.
  echouer(t, "a", 4, kT0 + 30'000);
  EXPECT_EQ(t.attente("a", kT0 + 30'000), 0);
  t.echec("a", kT0 + 30'000);
  EXPECT_EQ(t.attente("a", kT0 + 30'000), 60'000);
}

TEST(TableTentatives, SuiteDesAttentes) {
  struct Cas {
    int blocages;
    std::int64_t attente;
  };
  const std::vector<Cas> cas = {{1, 30'000},  {2, 60'000},  {3, 120'000}, {4, 240'000},
                                {5, 480'000}, {6, 900'000}, {7, 900'000}, {40, 900'000}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.blocages);
    Tentatives t;
    std::int64_t maintenant = kT0;
    for (int b = 0; b < c.blocages; ++b) {
      maintenant += t.attente("a", maintenant);
      echouer(t, "a", 5, maintenant);
    }
    EXPECT_EQ(t.attente("a", maintenant), c.attente);
  }
}

TEST(TableTentatives, UnSuccesEffaceLaCle) {
  Tentatives t;
  echouer(t, "a", 5, kT0);
  echouer(t, "b", 4, kT0);
  t.succes("a");
  t.succes("b");
  EXPECT_EQ(t.attente("a", kT0), 0);
  EXPECT_EQ(t.taille(), 0u);
  // Back to the first wait, after five new failures.
  echouer(t, "a", 4, kT0);
  EXPECT_EQ(t.attente("a", kT0), 0);
  t.echec("a", kT0);
  EXPECT_EQ(t.attente("a", kT0), 30'000);
}

TEST(TableTentatives, EntreesOublieesApresUnLongCalme) {
  Tentatives t;
  echouer(t, "a", 3, kT0);
  echouer(t, "b", 5, kT0);
  // Still remembered just before: a new key does not push them out.
  t.echec("c", kT0 + 3'599'999);
  EXPECT_EQ(t.taille(), 3u);
  t.echec("d", kT0 + 3'600'000);
  EXPECT_EQ(t.taille(), 2u);  // c and d
  // "a" starts from nothing: four failures do not lock it.
  echouer(t, "a", 4, kT0 + 3'600'000);
  EXPECT_EQ(t.attente("a", kT0 + 3'600'000), 0);
}

TEST(TableTentatives, LaTableNeDepassePasSonPlafondEtGardeLesClesBloquees) {
  ReglesTentatives r;
  r.entreesMax = 8;
  Tentatives t(r);
  echouer(t, "cible", 5, kT0);
  for (int i = 0; i < 1000; ++i) {
    t.echec("cle-" + std::to_string(i), kT0 + i);
    ASSERT_LE(t.taille(), 8u) << i;
  }
  EXPECT_EQ(t.attente("cible", kT0 + 1000), 30'000 - 1000);
  // The most recent free keys stay; the oldest ones went.
  echouer(t, "cle-999", 4, kT0 + 1000);
  EXPECT_GT(t.attente("cle-999", kT0 + 1000), 0);
  echouer(t, "cle-0", 4, kT0 + 1000);
  EXPECT_EQ(t.attente("cle-0", kT0 + 1000), 0);
}

TEST(TableTentatives, HorlogeReculeeNAllongePasLAttente) {
  Tentatives t;
  echouer(t, "a", 5, kT0);
  const std::int64_t hier = kT0 - 86'400'000;
  EXPECT_EQ(t.attente("a", hier), 30'000);
  EXPECT_EQ(t.attente("a", hier + 30'000), 0);
}

// ---- over the network ----

using LimiteTentatives = ServeurLanTest;

Json corpsConnexion(const std::string& identifiant, const std::string& pin) {
  return {{"identifiant", identifiant}, {"pin_hash_hex", pin}, {"mot_de_passe_hash_hex", "mdp1"}};
}

std::string attendre(int secondes) { return "Trop de tentatives : réessayez dans " + std::to_string(secondes) + " s."; }

TEST_F(LimiteTentatives, SixiemePinRefuseMemeJusteAttenteDoubleeRemiseAZeroParLeSucces) {
  struct Pas {
    std::int64_t avance;
    std::string pin;
    int code;
    std::string erreur;  // empty: success
  };
  std::vector<Pas> pas;
  auto cinqFaux = [&pas] {
    for (int i = 0; i < 5; ++i) pas.push_back({0, "pin-faux", 401, "Code PIN incorrect."});
  };
  cinqFaux();
  pas.push_back({0, "pin1", 429, attendre(30)});
  pas.push_back({29'001, "pin1", 429, attendre(1)});  // 999 ms left: rounded up
  pas.push_back({999, "pin-faux", 401, "Code PIN incorrect."});
  for (int i = 0; i < 4; ++i) pas.push_back({0, "pin-faux", 401, "Code PIN incorrect."});
  pas.push_back({0, "pin1", 429, attendre(60)});  // the second lock-out waits twice as long
  pas.push_back({59'999, "pin1", 429, attendre(1)});
  pas.push_back({1, "pin1", 200, ""});
  cinqFaux();  // counted from zero again, and back to the first wait
  pas.push_back({0, "pin1", 429, attendre(30)});
  for (std::size_t i = 0; i < pas.size(); ++i) {
    SCOPED_TRACE(i);
    avancer(pas[i].avance);
    auto r = post(port, "/api/wifi/login", corpsConnexion("awa", pas[i].pin));
    EXPECT_EQ(r.code, pas[i].code) << r.corps;
    if (pas[i].erreur.empty()) {
      EXPECT_EQ(r.json()["ok"], true);
    } else {
      EXPECT_EQ(r.corps, compact(Json{{"erreur", pas[i].erreur}, {"ok", false}}));
    }
  }
}

TEST_F(LimiteTentatives, ReponseDeRefusOctetPourOctet) {
  for (int i = 0; i < 5; ++i) post(port, "/api/wifi/login", corpsConnexion("awa", "x"));
  auto r = post(port, "/api/wifi/login", corpsConnexion("awa", "pin1"));
  const std::string corps = "{\"erreur\":\"Trop de tentatives : réessayez dans 30 s.\",\"ok\":false}";
  EXPECT_EQ(r.brut,
            "HTTP/1.1 429 Too Many Requests\r\nContent-Type: application/json; charset=utf-8\r\n"
            "Content-Length: " +
                std::to_string(corps.size()) +
                "\r\nVary: Origin\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + corps);
}

TEST_F(LimiteTentatives, EchecsSurDeuxAdressesBloquentLIdentifiant) {
  struct Cas {
    std::string adresse;
    std::string identifiant;
    std::string pin;
    int code;
  };
  const std::vector<Cas> cas = {
      {"127.0.0.1", "awa", "faux", 401},      {"127.0.0.2", " AWA ", "faux", 401},
      {"127.0.0.1", "Awa", "faux", 401},      {"127.0.0.2", "awa", "faux", 401},
      {"127.0.0.1", "awa", "faux", 401},      {"127.0.0.2", "awa", "pin1", 429},  // neither address had five
      {"127.0.0.1", "lecteur1", "pin3", 200},  // the addresses themselves may still sign in
      {"127.0.0.2", "lecteur1", "pin3", 200},
  };
  for (std::size_t i = 0; i < cas.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& c = cas[i];
    Json corps = {{"identifiant", c.identifiant}, {"pin_hash_hex", c.pin}};
    if (c.identifiant != "lecteur1") corps["mot_de_passe_hash_hex"] = "mdp1";
    auto r = postDepuis(c.adresse, port, "/api/wifi/login", corps);
    EXPECT_EQ(r.code, c.code) << r.corps;
  }
  // Unknown identifiers count against the address that sends them.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(postDepuis("127.0.0.4", port, "/api/wifi/login", corpsConnexion("x" + std::to_string(i), "p")).code, 401);
  auto r = postDepuis("127.0.0.4", port, "/api/wifi/login", {{"identifiant", "lecteur1"}, {"pin_hash_hex", "pin3"}});
  EXPECT_EQ(r.code, 429);
  EXPECT_EQ(r.json()["erreur"], attendre(30));
}

TEST_F(LimiteTentatives, CodesFauxBloquentLAdresseSeulement) {
  struct Cas {
    std::string adresse;
    std::string code;
    int statut;
  };
  std::vector<Cas> cas;
  for (int i = 0; i < 5; ++i) cas.push_back({"127.0.0.1", "99999" + std::to_string(i), 404});
  cas.push_back({"127.0.0.1", "111111", 429});  // the right code too
  cas.push_back({"127.0.0.2", "111111", 200});  // another phone joins
  cas.push_back({"127.0.0.3", "777776", 404});  // a typo, then the right code
  cas.push_back({"127.0.0.3", "777777", 200});
  // Codes that name a real invitation are refused as before, never counted.
  for (int i = 0; i < 8; ++i) cas.push_back({"127.0.0.4", "222222", 400});
  // A code already presented proves nothing new: it does not clear the failures.
  for (int i = 0; i < 4; ++i) cas.push_back({"127.0.0.5", "12345" + std::to_string(i), 404});
  cas.push_back({"127.0.0.5", "111111", 200});
  cas.push_back({"127.0.0.5", "123459", 404});
  cas.push_back({"127.0.0.5", "111111", 429});
  for (std::size_t i = 0; i < cas.size(); ++i) {
    SCOPED_TRACE(i);
    auto r = postDepuis(cas[i].adresse, port, "/api/wifi/rejoindre", Json{{"code", cas[i].code}});
    EXPECT_EQ(r.code, cas[i].statut) << r.corps;
    if (cas[i].statut == 429) {
      EXPECT_EQ(r.corps, compact(Json{{"erreur", attendre(30)}, {"ok", false}}));
    }
  }
  // Codes and sign-ins are counted apart.
  EXPECT_EQ(post(port, "/api/wifi/login", corpsConnexion("awa", "pin1")).code, 200);
  avancer(30'000);
  EXPECT_EQ(post(port, "/api/wifi/rejoindre", Json{{"code", "111111"}}).code, 200);
}

TEST_F(LimiteTentatives, IdentifiantsEtAdressesInnombrablesNeGrossissentPasLaTable) {
  OptionsServeur o = options();
  o.tentatives.entreesMax = 8;
  o.tentatives.codesFauxParMinute = 1000;  // the server-wide bound is hostile_test.cpp's
  creer(std::move(o));
  demarrer(snapshotExemple(*horloge));
  for (int i = 0; i < 5; ++i) post(port, "/api/wifi/login", corpsConnexion("awa", "faux"));
  for (int n = 1; n <= 40; ++n) {
    SCOPED_TRACE(n);
    avancer(1);  // each newer than the lock-outs: the oldest is not the one to go
    const std::string adresse = "127.0.1." + std::to_string(n);
    auto r = postDepuis(adresse, port, "/api/wifi/login", corpsConnexion("inconnu-" + std::to_string(n), "p"));
    EXPECT_EQ(r.code, 401);
    EXPECT_EQ(postDepuis(adresse, port, "/api/wifi/rejoindre", Json{{"code", std::to_string(900000 + n)}}).code, 404);
  }
  {
    auto& e = serveur->etatInterne();
    std::lock_guard verrou(e.verrou);
    EXPECT_LE(e.tentativesConnexion.taille(), 8u);
    EXPECT_LE(e.tentativesCode.taille(), 8u);
    EXPECT_EQ(e.tentativesIdentifiant.taille(), 1u);  // awa alone: unknown identifiers add nothing
  }
  // The lock-outs outlived the flood, the account's and its address's.
  // (An address that failed waits with the account; one that never failed may try.)
  EXPECT_EQ(postDepuis("127.0.1.40", port, "/api/wifi/login", corpsConnexion("awa", "pin1")).code, 429);
  EXPECT_EQ(post(port, "/api/wifi/login", {{"identifiant", "lecteur1"}, {"pin_hash_hex", "pin3"}}).code, 429);
}

}  // namespace
}  // namespace vestra::lan::test
