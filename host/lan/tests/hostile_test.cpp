// The team server probed as a stranger on the shop's Wi-Fi would: oversized and
// deeply nested bodies, slow connections, someone else's invitation code, pages of
// other sites, growth without end. Over real loopback sockets, with a second client
// address (127.0.0.2 and others of 127.0.0.0/8).
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "http/requete.h"
#include "lan/api.h"
#include "lan/routeur.h"
#include "outils_lan.h"

namespace vestra::lan::test {

namespace {

using namespace std::chrono_literals;

class Hostile : public ServeurLanTest {};

// Waits (without a timer of its own) until the server serves `n` connections.
bool attendreConnexions(ServeurWifi& s, std::size_t n) {
  for (int i = 0; i < 2000; ++i) {
    if (s.connexionsEnCours() == n) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

std::string tete(const std::string& ligne, const std::string& champs, std::size_t longueur) {
  return ligne + "\r\nHost: 127.0.0.1\r\n" + champs + "Content-Length: " + std::to_string(longueur) + "\r\n\r\n";
}

std::string champ(const ReponseBrute& r, const std::string& nom) {
  const std::string cle = "\r\n" + nom + ": ";
  const auto debut = r.entetes.find(cle);
  if (debut == std::string::npos) return {};
  const auto fin = r.entetes.find("\r\n", debut + cle.size());
  return r.entetes.substr(debut + cle.size(), fin - debut - cle.size());
}

}  // namespace

// ---- memory ----

TEST_F(Hostile, ChaqueCorpsASaLimiteEtUnChangementSansSessionNEstPasLu) {
  struct Cas {
    const char* nom;
    std::string ligne;
    std::string champs;
    std::size_t longueur;
    int code;
    std::string erreur;
  };
  const std::string jeton = connecter("awa", "pin1", "mdp1");
  const std::string trop = "Requête trop volumineuse pour le poste patron.";
  const std::vector<Cas> cas = {
      {"connexion", "POST /api/wifi/login HTTP/1.1", "", kCorpsAccesMax + 1, 413, trop},
      {"rejoindre", "POST /api/wifi/rejoindre HTTP/1.1", "", 1u << 20, 413, trop},
      {"reconnexion", "POST /api/wifi/reconnexion HTTP/1.1", "", 4u << 20, 413, trop},
      // The head alone is sent: the answer comes without the body, so it was not waited for.
      {"changement sans session", "POST /api/wifi/mutate HTTP/1.1", "", 100000, 401, "Jeton de session manquant."},
      {"changement d'une session inconnue", "POST /api/wifi/mutate HTTP/1.1", "Authorization: Bearer abc\r\n", 100000,
       401, "Session inconnue ou expirée."},
      {"changement trop grand", "POST /api/wifi/mutate HTTP/1.1", "Authorization: Bearer " + jeton + "\r\n",
       corpsMutationMax() + 1, 413, trop},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    auto r = envoyerBrut(port, tete(c.ligne, c.champs, c.longueur));
    EXPECT_EQ(r.code, c.code) << r.brut;
    EXPECT_EQ(texteOu(r.json(), "erreur"), c.erreur);
  }
  // A record at the page's own limit still fits in a change.
  Json record = {{"id", "v-grand"}, {"observations", std::string(9000, 'x')}};
  for (int i = 0; i < 6; ++i) record["note" + std::to_string(i)] = std::string(9000, 'y');
  const Json corps = {{"type", "upsert"}, {"table", "ventes_factures"}, {"op_uuid", "op-grand"}, {"record", record}};
  EXPECT_GT(compact(corps).size(), 60000u);
  EXPECT_EQ(muter(jeton, corps).code, 200);
}

TEST(HostileJson, UneAnalyseNeConstruitQueCeQueSesBornesPermettent) {
  auto repete = [](const std::string& motif, std::size_t n) {
    std::string t;
    for (std::size_t i = 0; i < n; ++i) t += (i ? "," : "") + motif;
    return "[" + t + "]";
  };
  struct Cas {
    const char* nom;
    std::string texte;
    bool accepte;
  };
  const std::vector<Cas> cas = {
      {"objets vides en masse", repete("{}", 2000), false},
      {"nombres en masse", repete("1", 1100), false},
      {"imbrication", std::string(17, '[') + std::string(17, ']'), false},
      {"imbrication permise", std::string(16, '[') + std::string(16, ']'), true},
      {"virgules dans un texte", "{\"a\":\"" + std::string(5000, ',') + "\"}", true},
      {"changement ordinaire",
       R"({"type":"upsert","table":"ventes_factures","op_uuid":"o","record":{"id":"a","montant":3}})", true},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    Json v;
    EXPECT_EQ(analyser(c.texte, v, kBornesCorps), c.accepte);
    if (!c.accepte) {
      EXPECT_TRUE(v.is_null());
    }
  }
}

// ---- slow clients ----

TEST(HostileLecture, UneTeteEnvoyeeGoutteAGoutteEstCoupeeASonDelai) {
  int erreur = 0;
  reseau::Socket ecoute = reseau::ecouterTcp(reseau::AdresseIPv4{0x7f000001, 0}, 4, erreur);
  ASSERT_TRUE(ecoute.valide());
  const auto port = reseau::adresseLocale(ecoute, erreur)->port;
  // Each line comes well within the read time-out; only the whole-head deadline stops it.
  std::thread client([port = port] {
    int e = 0;
    reseau::Socket s = reseau::connecterTcp(reseau::AdresseIPv4{0x7f000001, port}, 2000, e);
    reseau::envoyerTout(s, "GET / HTTP/1.1\r\n");
    for (int i = 0; i < 200; ++i) {
      if (!reseau::envoyerTout(s, "X-Lent: " + std::to_string(i) + "\r\n")) break;
      std::this_thread::sleep_for(20ms);
    }
  });
  reseau::Ecoute e(std::move(ecoute));
  reseau::Socket servi;
  ASSERT_EQ(reseau::attendreLecture(e.socket(), 5000), reseau::Attente::Pret);
  ASSERT_EQ(e.accepter(servi, erreur), reseau::Acceptation::Connexion);
  http::Limites l;
  l.delaiLectureMs = 1000;
  l.delaiEnteteMs = 200;
  http::Requete requete;
  EXPECT_EQ(http::lireRequete(servi, l, requete), http::Lecture::Interrompue);
  servi.fermer();
  client.join();
}

TEST_F(Hostile, UneAdresseNeTientQueSaPartDesConnexions) {
  auto o = options();
  o.connexionsParAdresse = 4;
  creer(o);
  demarrer(snapshotExemple(*horloge));
  std::vector<reseau::Socket> lentes;
  for (int i = 0; i < 4; ++i) lentes.push_back(connecterDepuis("127.0.0.1", port));
  ASSERT_TRUE(attendreConnexions(*serveur, 4));
  // A fifth from the same address is closed without an answer...
  auto refusee = envoyerBrutDepuis("127.0.0.1", port, "GET /api/wifi/info HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_EQ(refusee.code, 0);
  // ...while a phone at another address is served.
  auto telephone = envoyerBrutDepuis("127.0.0.2", port, "GET /api/wifi/info HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_EQ(telephone.code, 200);
  EXPECT_GE(serveur->connexionsRefusees(), 1u);
}

TEST_F(Hostile, UneTablePleineGardeDesPlacesPourLesNouvellesAdresses) {
  auto o = options();
  o.connexionsMax = 12;
  o.connexionsParAdresse = 8;
  o.reserveNouvellesAdresses = 4;
  o.connexionsParAdresseReserve = 1;
  creer(o);
  demarrer(snapshotExemple(*horloge));
  std::vector<reseau::Socket> tenues;
  for (int i = 0; i < 8; ++i) tenues.push_back(connecterDepuis("127.0.0.1", port));
  ASSERT_TRUE(attendreConnexions(*serveur, 8));
  // Four slots left: an address that already holds one gets no more...
  tenues.push_back(connecterDepuis("127.0.0.3", port));
  ASSERT_TRUE(attendreConnexions(*serveur, 9));
  auto deuxieme = envoyerBrutDepuis("127.0.0.3", port, "GET /api/wifi/info HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_EQ(deuxieme.code, 0);
  // ...and a device that holds none is still served.
  auto nouveau = envoyerBrutDepuis("127.0.0.2", port, "GET /api/wifi/info HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_EQ(nouveau.code, 200);
}

// ---- someone else's code ----

TEST_F(Hostile, UneDemandeAppartientALAppareilQuiLaFaite) {
  auto r = postDepuis("127.0.0.2", port, "/api/wifi/rejoindre", {{"code", "777777"}, {"device_label", "Tecno"}});
  ASSERT_EQ(r.code, 200) << r.corps;
  const std::string id = r.json()["demande_id"];
  const std::string secret = texteOu(r.json(), "secret_demande");
  EXPECT_EQ(secret.size(), 64u);

  // Another device presenting the same code is refused, and the owner sees it.
  auto autre = postDepuis("127.0.0.3", port, "/api/wifi/rejoindre", {{"code", "777777"}, {"device_label", "Itel"}});
  EXPECT_EQ(autre.code, 409);
  EXPECT_EQ(texteOu(autre.json(), "erreur"),
            "Ce code attend déjà l'accord du patron pour un autre appareil : demandez-lui un nouveau code.");
  Json etat = Json::parse(serveur->etat());
  ASSERT_EQ(etat["demandes"].size(), 1u);
  EXPECT_EQ(etat["demandes"][0]["device_label"], "Tecno");
  EXPECT_EQ(etat["demandes"][0]["autres_appareils"], 1);
  EXPECT_EQ(etat["demandes"][0]["autre_appareil"], "Itel");
  EXPECT_FALSE(etat["demandes"][0].contains("secret"));

  // The device that made it may present it again, with its secret.
  auto encore = postDepuis("127.0.0.2", port, "/api/wifi/rejoindre",
                           {{"code", "777777"}, {"device_label", "Tecno"}, {"secret_demande", secret}});
  EXPECT_EQ(encore.code, 200);
  EXPECT_EQ(encore.json()["demande_id"], id);
  EXPECT_FALSE(encore.json().contains("secret_demande"));

  // Polling needs the secret.
  const std::string chemin = "/api/wifi/statut-demande?demande_id=" + id;
  for (const std::string& suite :
       {std::string(), std::string("&secret_demande="), "&secret_demande=" + std::string(64, '0')}) {
    auto sans = get(port, chemin + suite);
    EXPECT_EQ(sans.code, 404) << suite;
    EXPECT_EQ(texteOu(sans.json(), "erreur"), "Demande expirée : saisissez à nouveau un code à 6 chiffres.");
  }
  EXPECT_EQ(get(port, chemin + "&secret_demande=" + secret).json()["statut"], "en_attente");

  // Accepted: the token and the reconnection secret are handed over once.
  serveur->decider(id, true);
  auto accepte = get(port, chemin + "&secret_demande=" + secret);
  EXPECT_EQ(accepte.json()["statut"], "acceptee");
  EXPECT_EQ(texteOu(accepte.json(), "token").size(), 64u);
  EXPECT_FALSE(texteOu(accepte.json(), "reconnect_secret").empty());
  auto apres = get(port, chemin + "&secret_demande=" + secret);
  EXPECT_EQ(apres.code, 404);
  EXPECT_FALSE(apres.json().contains("token"));
  for (const auto& d : serveur->etatInterne().demandes) {
    EXPECT_FALSE(d.contains("token"));
    EXPECT_FALSE(d.contains("reconnect_secret"));
  }
}

TEST_F(Hostile, LesCodesFauxSontBornesPourToutLeServeur) {
  // Thirty addresses, one wrong code each: none reaches its own limit...
  for (int i = 0; i < 30; ++i) {
    const std::string adresse = "127.0.1." + std::to_string(i + 1);
    EXPECT_EQ(postDepuis(adresse, port, "/api/wifi/rejoindre", {{"code", std::to_string(900000 + i)}}).code, 404);
  }
  // ...but the server's bound is reached: for the rest of the minute every code waits.
  auto bloque = postDepuis("127.0.2.1", port, "/api/wifi/rejoindre", {{"code", "111111"}});
  EXPECT_EQ(bloque.code, 429);
  EXPECT_EQ(texteOu(bloque.json(), "erreur"), "Trop de tentatives : réessayez dans 60 s.");
  avancer(60000);
  EXPECT_EQ(postDepuis("127.0.2.1", port, "/api/wifi/rejoindre", {{"code", "111111"}}).code, 200);
}

// ---- other web pages ----

TEST_F(Hostile, SeulesLesPagesDuServeurLisentSesReponses) {
  const std::string p = std::to_string(port);
  struct Cas {
    const char* nom;
    std::string hote;
    std::string origine;  // empty: none sent
    int code;
    std::string autorise;  // Access-Control-Allow-Origin, empty: none
  };
  const std::vector<Cas> cas = {
      {"même origine", "127.0.0.1:" + p, "http://127.0.0.1:" + p, 200, "http://127.0.0.1:" + p},
      {"sans Origin", "127.0.0.1:" + p, "", 200, ""},
      {"adresse du réseau", "192.168.1.20:" + p, "http://192.168.1.20:" + p, 200, "http://192.168.1.20:" + p},
      {"nom de test", "boutique.test:" + p, "http://boutique.test:" + p, 200, "http://boutique.test:" + p},
      {"fenêtre du programme", "192.168.1.20:" + p, "vestra://app", 200, "vestra://app"},
      {"autre site", "127.0.0.1:" + p, "http://pub.example", 403, ""},
      {"autre port", "127.0.0.1:" + p, "http://127.0.0.1:8080", 403, ""},
      {"origine nulle", "127.0.0.1:" + p, "null", 403, ""},
      {"nom rebondi", "pub.example:" + p, "", 403, ""},
      {"nom rebondi, même origine", "pub.example:" + p, "http://pub.example:" + p, 403, ""},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    std::string req = "GET /api/wifi/info HTTP/1.1\r\nHost: " + c.hote + "\r\n";
    if (!c.origine.empty()) req += "Origin: " + c.origine + "\r\n";
    auto r = envoyerBrutDepuis("127.0.0.2", port, req + "\r\n");
    EXPECT_EQ(r.code, c.code) << r.brut;
    EXPECT_EQ(champ(r, "Access-Control-Allow-Origin"), c.autorise);
    EXPECT_NE(r.entetes.find("\r\nVary: Origin\r\n"), std::string::npos);
    if (c.code == 403) {
      EXPECT_EQ(texteOu(r.json(), "erreur"), "Accès refusé : cette page n'est pas celle du poste patron.");
    }
  }
  // A guess sent blindly by another site's page (no answer read) changes nothing.
  auto aveugle = envoyerBrutDepuis(
      "127.0.0.2", port,
      tete("POST /api/wifi/rejoindre HTTP/1.1", "Origin: http://pub.example\r\n", 16) + R"({"code":"7777"})" + "7");
  EXPECT_EQ(aveugle.code, 403);
  EXPECT_TRUE(Json::parse(serveur->etat())["demandes"].empty());
}

TEST_F(Hostile, LeSelNeDitPasSiUnIdentifiantExiste) {
  auto sel = [&](const std::string& id) { return get(port, "/api/wifi/salt?identifiant=" + id); };
  auto reel = sel("awa");
  ASSERT_EQ(reel.code, 200);
  for (const std::string id : {"inconnu", "ancien", "zz_9"}) {  // "ancien" is withdrawn
    SCOPED_TRACE(id);
    auto a = sel(id), b = sel(id);
    EXPECT_EQ(a.code, 200);
    EXPECT_EQ(a.corps, b.corps);  // the same every time
    const Json j = a.json();
    EXPECT_EQ(j.size(), reel.json().size());
    EXPECT_TRUE(j["ok"].get<bool>());
    EXPECT_FALSE(j["premier_acces"].get<bool>());
    EXPECT_EQ(texteOu(j, "sel_hex").size(), 32u);
    EXPECT_NE(texteOu(j, "sel_hex"), texteOu(sel("autre").json(), "sel_hex"));
  }
  // The same key after a restart of the program.
  const std::string avant = sel("inconnu").corps;
  creer(options());
  demarrer(snapshotExemple(*horloge));
  EXPECT_EQ(sel("inconnu").corps, avant);
  // The sign-in that follows fails as a wrong PIN does.
  auto connexion = post(port, "/api/wifi/login", {{"identifiant", "inconnu"}, {"pin_hash_hex", "x"}});
  EXPECT_EQ(connexion.code, 401);
  EXPECT_EQ(texteOu(connexion.json(), "erreur"), "Code PIN incorrect.");
  auto retire = post(port, "/api/wifi/login", {{"identifiant", "ancien"}, {"pin_hash_hex", "x"}});
  EXPECT_EQ(texteOu(retire.json(), "erreur"), "Code PIN incorrect.");
}

TEST_F(Hostile, UnInconnuNeBloquePasLePersonnel) {
  auto essai = [&](const std::string& adresse, const std::string& pin) {
    return postDepuis(adresse, port, "/api/wifi/login",
                      {{"identifiant", "awa"}, {"pin_hash_hex", pin}, {"mot_de_passe_hash_hex", "mdp1"}});
  };
  for (int i = 0; i < 5; ++i) EXPECT_EQ(essai("127.0.0.9", "faux").code, 401);
  EXPECT_EQ(essai("127.0.0.9", "pin1").code, 429);  // the guesser waits, even with the right PIN
  // Awa's own phone has not failed: the right PIN gets through.
  EXPECT_EQ(essai("127.0.0.2", "pin1").code, 200);
  // Another fresh address gets one guess, then waits with the account.
  EXPECT_EQ(essai("127.0.0.10", "faux").code, 401);
  EXPECT_EQ(essai("127.0.0.10", "pin1").code, 429);
}

// ---- growth ----

TEST_F(Hostile, RienNeGranditSansFin) {
  const std::string jeton = connecter("awa", "pin1", "mdp1");
  auto changement = [&](const std::string& table, const Json& record, const std::string& op) {
    return muter(jeton, {{"type", "upsert"}, {"table", table}, {"op_uuid", op}, {"record", record}});
  };
  auto inconnue = changement("comptes", {{"id", "x"}}, "op-1");
  EXPECT_EQ(inconnue.code, 400);
  EXPECT_EQ(texteOu(inconnue.json(), "erreur"), "Table inconnue : comptes.");
  Json gros = {{"id", "g"}};
  for (int i = 0; i < 8; ++i) gros["c" + std::to_string(i)] = std::string(9000, 'x');
  auto tropGros = changement("ventes_factures", gros, "op-2");
  EXPECT_EQ(tropGros.code, 400);
  EXPECT_EQ(texteOu(tropGros.json(), "erreur").rfind("Enregistrement trop volumineux", 0), 0u);

  // Sessions and join requests that can no longer be used are dropped past their caps.
  EtatServeur& e = serveur->etatInterne();
  {
    std::lock_guard verrou(e.verrou);
    for (std::size_t i = 0; i < kSessionsMax + 50; ++i)
      e.sessions.push_back({{"token", "t" + std::to_string(i)}, {"revoquee", true}});
    for (std::size_t i = 0; i < kDemandesMax + 50; ++i)
      e.demandes.push_back({{"id", "d" + std::to_string(i)}, {"statut", "refusee"}});
  }
  const std::string autre = connecter("lecteur1", "pin3");
  ASSERT_EQ(post(port, "/api/wifi/rejoindre", {{"code", "777777"}}).code, 200);
  std::lock_guard verrou(e.verrou);
  EXPECT_LE(e.sessions.size(), kSessionsMax);
  EXPECT_LE(e.demandes.size(), kDemandesMax);
  EXPECT_TRUE(e.verifierSession(jeton).ok());
  EXPECT_TRUE(e.verifierSession(autre).ok());
}

}  // namespace vestra::lan::test
