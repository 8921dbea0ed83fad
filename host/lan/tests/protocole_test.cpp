// Endpoints of the LAN team protocol, over real loopback sockets.
#include "outils_lan.h"

#include <regex>

namespace vestra::lan::test {
namespace {

using Protocole = ServeurLanTest;

// One refused request: a name for the trace, the call to make against the fixture, and the status
// and "erreur" text it must produce.
struct CasErreur {
  std::string nom;
  std::function<ReponseBrute(Protocole&)> requete;
  int code;
  std::string erreur;
};

// Runs the cases in order on the same server, so their effects add up (wrong secrets from one
// address count together); each must also carry "ok": false.
void verifierErreurs(Protocole& t, const std::vector<CasErreur>& cas) {
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    auto r = c.requete(t);
    EXPECT_EQ(r.code, c.code) << r.corps;
    EXPECT_EQ(r.json()["erreur"], c.erreur);
    EXPECT_EQ(r.json()["ok"], false);
  }
}

// The whole reply byte for byte: header order, Content-Length 126 of the compact body, keys in
// sorted order and revision 1 right after start.
TEST_F(Protocole, InfoReponseOctetPourOctet) {
  auto r = get(port, "/api/wifi/info");
  EXPECT_EQ(r.brut,
            "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: 126\r\n"
            "Vary: Origin\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n"
            "{\"app_nom\":\"VESTRA Orvalis\",\"app_version\":\"2.2.0\",\"mode_principal\":true,\"ok\":true,"
            "\"revision\":1,\"structure_nom\":\"Boutique Awa\"}");
}

// A structure name that is not text falls back to the default name, once the snapshot is replaced
// while running.
TEST_F(Protocole, InfoSansStructureDonneMonEntreprise) {
  Json s = snapshotExemple(*horloge);
  s["structure"] = {{"nomOrganisme", 12}};
  ASSERT_TRUE(serveur->majSnapshot(compact(s)).ok);
  EXPECT_EQ(get(port, "/api/wifi/info").json()["structure_nom"], "Mon Entreprise");
}

// Page routes are served from the in-memory `fichiers`, other files from the "dist" fallback
// folder; "secret.txt" sits beside "dist", out of reach of any path.
TEST_F(Protocole, RoutageEtFichiersDeLaPage) {
  std::filesystem::create_directories(dossier.chemin() / "dist" / "css");
  std::ofstream(dossier.chemin() / "dist" / "css" / "Secours.CSS") << "body{}";
  std::ofstream(dossier.chemin() / "secret.txt") << "secret";
  // The served page is index.html with the marker tag inserted right before "</head>".
  const std::string page =
      "<html><head><title>V</title><meta name=\"vestra-wifi-host\" content=\"1\" /></head><body></body></html>";
  struct Cas {
    std::string requete;
    int code;
    std::string type;
    std::string corps;
  };
  // Every SPA route, including the GET of an API path, answers with the page; a query string and a
  // doubled leading slash are ignored for assets, the fallback file gets text/css despite the
  // capitalised extension, and any ".." segment is 404.
  const std::vector<Cas> cas = {
      {"GET / HTTP/1.1", 200, "text/html; charset=utf-8", page},
      {"GET /api/wifi/login HTTP/1.1", 200, "text/html; charset=utf-8", page},
      {"GET /equipe HTTP/1.1", 200, "text/html; charset=utf-8", page},
      {"GET /rejoindre-equipe HTTP/1.1", 200, "text/html; charset=utf-8", page},
      {"GET /rejoindre-equipe/a.b HTTP/1.1", 200, "text/html; charset=utf-8", page},
      {"HEAD / HTTP/1.1", 200, "text/html; charset=utf-8", page},
      {"GET /assets/app.js?v=2 HTTP/1.1", 200, "application/javascript; charset=utf-8", "console.log(1)"},
      {"GET //assets/app.js HTTP/1.1", 200, "application/javascript; charset=utf-8", "console.log(1)"},
      {"GET /css/Secours.CSS HTTP/1.1", 200, "text/css; charset=utf-8", "body{}"},
      {"GET /assets/../secret.txt HTTP/1.1", 404, "text/plain", "Not Found"},
      {"GET /../secret.txt HTTP/1.1", 404, "text/plain", "Not Found"},
      {"GET /absent.png HTTP/1.1", 404, "text/plain", "Not Found"},
      {"PUT / HTTP/1.1", 405, "text/plain", "Method Not Allowed"},
      {"POST /api/wifi/info HTTP/1.1", 405, "text/plain", "Method Not Allowed"},
      {"POST /api/wifi/snapshot HTTP/1.1", 405, "text/plain", "Method Not Allowed"},
      {"DELETE /api/wifi/mutate HTTP/1.1", 405, "text/plain", "Method Not Allowed"},
      {"OPTIONS /api/wifi/mutate HTTP/1.1", 204, "text/plain", ""},
  };
  // Host and Origin name the same "x:port", which makes the request count as coming from the
  // server's own page.
  for (const auto& c : cas) {
    SCOPED_TRACE(c.requete);
    // From the server's own page (another page's Origin is refused: hostile_test.cpp).
    const std::string origine = "x:" + std::to_string(port);
    auto r = envoyerBrut(port, c.requete + "\r\nHost: " + origine + "\r\nOrigin: http://" + origine + "\r\n\r\n");
    EXPECT_EQ(r.code, c.code);
    // Every answer, errors and the OPTIONS 204 included, carries a Content-Type and the allowed
    // headers for cross-origin calls.
    EXPECT_NE(r.entetes.find("\r\nContent-Type: " + c.type + "\r\n"), std::string::npos) << r.entetes;
    EXPECT_NE(r.entetes.find("\r\nAccess-Control-Allow-Headers: Content-Type, Authorization\r\n"), std::string::npos);
    EXPECT_EQ(r.corps, c.corps);
  }
}

// Relies on `options()` reading `fichiers` at each request: the server is not restarted between
// the edits.
TEST_F(Protocole, PageSansBaliseHeadOuAbsente) {
  fichiers["index.html"] = {"<p>x</p>", "text/html"};
  // Without a "<head>" tag the marker is put in front of the whole page.
  EXPECT_EQ(get(port, "/").corps, "<meta name=\"vestra-wifi-host\" content=\"1\" /><p>x</p>");
  fichiers.erase("index.html");
  // With no index.html, SPA routes give 404 with a plain explanation.
  auto r = get(port, "/rejoindre-equipe");
  EXPECT_EQ(r.code, 404);
  EXPECT_EQ(r.corps, "index.html introuvable");
}

// Salt lookups are GET queries; the identifier is trimmed and compared without case.
TEST_F(Protocole, Sel) {
  struct Cas {
    std::string requete;
    int code;
    Json attendu;
  };
  // "+" decodes to a space, the padded "AWA" is trimmed and matched to "awa", and the extra "x=1"
  // is ignored.
  const std::vector<Cas> cas = {
      {"identifiant=awa",
       200,
       {{"a_mot_de_passe", true}, {"ok", true}, {"premier_acces", false}, {"sel_hex", "sel-c1"}}},
      {"x=1&identifiant=+AWA+",
       200,
       {{"a_mot_de_passe", true}, {"ok", true}, {"premier_acces", false}, {"sel_hex", "sel-c1"}}},
      {"identifiant=koffi",
       200,
       {{"a_mot_de_passe", false}, {"ok", true}, {"premier_acces", true}, {"sel_hex", "sel-c2"}}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.requete);
    auto r = get(port, "/api/wifi/salt?" + c.requete);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.corps, compact(c.attendu));
  }
  // A withdrawn, an unknown or an empty identifier gets an answer of the same shape,
  // with a salt of its own (hostile_test.cpp says more).
  for (const char* requete : {"identifiant=ancien", "identifiant=inconnu", ""}) {
    SCOPED_TRACE(requete);
    auto r = get(port, std::string("/api/wifi/salt?") + requete);
    EXPECT_EQ(r.code, 200);
    EXPECT_EQ(texteOu(r.json(), "sel_hex").size(), 32u);
  }
}

// Each login returns a lambda that posts its own copy of the body.
TEST_F(Protocole, ConnexionErreurs) {
  auto login = [](Json corps) { return [corps](Protocole& t) { return post(t.port, "/api/wifi/login", corps); }; };
  verifierErreurs(
      *this,
      {
          {"inconnu", login({{"identifiant", "zz"}, {"pin_hash_hex", "pin1"}}), 401, "Code PIN incorrect."},
          {"révoqué", login({{"identifiant", "ancien"}, {"pin_hash_hex", "pin4"}}), 403,
           "Ce compte collaborateur a été révoqué par le Propriétaire."},
          {"pin faux", login({{"identifiant", "awa"}, {"pin_hash_hex", "pin2"}, {"mot_de_passe_hash_hex", "mdp1"}}),
           401, "Code PIN incorrect."},
          {"pin vide", login({{"identifiant", "awa"}, {"pin_hash_hex", ""}, {"mot_de_passe_hash_hex", "mdp1"}}), 401,
           "Code PIN incorrect."},
          {"pin de mauvais type", login({{"identifiant", "awa"}, {"pin_hash_hex", 1}}), 401, "Code PIN incorrect."},
          {"mot de passe faux",
           login({{"identifiant", "awa"}, {"pin_hash_hex", "pin1"}, {"mot_de_passe_hash_hex", "mdp"}}), 401,
           "Mot de passe incorrect."},
          // From another address: the five wrong secrets above make this one wait.
          {"corps non JSON",
           [](Protocole& t) { return postDepuis("127.0.0.2", t.port, "/api/wifi/login", Json("pas du json")); }, 401,
           "Code PIN incorrect."},
      });
}

// The identifier " Awa " is trimmed and lowercased, and the 100-character label is stored cut to
// 80.
TEST_F(Protocole, ConnexionReussieEtCompteSansSecrets) {
  auto r = post(port, "/api/wifi/login",
                {{"identifiant", " Awa "},
                 {"pin_hash_hex", "pin1"},
                 {"mot_de_passe_hash_hex", "mdp1"},
                 {"device_label", std::string(100, 'x')}});
  ASSERT_EQ(r.code, 200) << r.corps;
  Json j = r.json();
  // The token is 64 lowercase hex characters.
  EXPECT_TRUE(std::regex_match(j["token"].get<std::string>(), std::regex("[0-9a-f]{64}")));
  EXPECT_EQ(j["ok"], true);
  EXPECT_EQ(j["revision"], 1);
  EXPECT_EQ(j["structure"]["nomOrganisme"], "Boutique Awa");
  // Secret fields of the account are sent back emptied, not removed.
  for (const char* secret : {"sel_hex", "pin_hash_hex", "mot_de_passe_hash_hex", "reconnect_secret"})
    EXPECT_EQ(j["compte"][secret], "") << secret;
  EXPECT_EQ(j["compte"]["identifiant"], "awa");
  Json etat = Json::parse(serveur->etat());
  ASSERT_EQ(etat["sessions"].size(), 1u);
  EXPECT_EQ(etat["sessions"][0]["device_label"], std::string(80, 'x'));
  // The session lasts 86400000 ms (24 hours) from sign-in at the start time.
  EXPECT_EQ(etat["sessions"][0]["expire_le_ms"], kDebut + 86400000);
  EXPECT_EQ(etat["sessions"][0]["role"], "gestionnaire");
  // A second sign-in gets a different token.
  EXPECT_NE(connecter("awa", "pin1", "mdp1"), j["token"]);
}

// Koffi's account is on first access, so a plain PIN sign-in is refused with 400 and changes
// nothing.
TEST_F(Protocole, PremierAcces) {
  auto r = post(port, "/api/wifi/login", {{"identifiant", "koffi"}, {"pin_hash_hex", "pin2"}});
  EXPECT_EQ(r.code, 400);
  EXPECT_EQ(r.json()["erreur"],
            "Premier accès : vous devez définir votre nouveau mot de passe personnel (6+ caractères) et votre nouveau "
            "PIN à 6 chiffres.");
  EXPECT_EQ(get(port, "/api/wifi/salt?identifiant=koffi").json()["premier_acces"], true);
  // `tirer` gives the pending changes; no "comptes_maj" means the refused attempt updated no
  // account.
  EXPECT_EQ(Json::parse(serveur->tirer())["comptes_maj"], nullptr);

  // The old PIN proves identity, the three new hashes replace the secrets, and the padded
  // invitation code is trimmed and consumed.
  r = post(port, "/api/wifi/login",
           {{"identifiant", "koffi"},
            {"pin_hash_hex", "pin2"},
            {"nouveau_sel_hex", "s2"},
            {"nouveau_pin_hash_hex", "p2"},
            {"nouveau_mdp_hash_hex", "m2"},
            {"code_invite", " 777777 "}});
  ASSERT_EQ(r.code, 200) << r.corps;
  EXPECT_EQ(r.json()["compte"]["premier_acces"], false);
  Json tirage = Json::parse(serveur->tirer());
  Json koffi;
  for (const auto& c : tirage["comptes_maj"])
    if (c["id"] == "c2") koffi = c;
  EXPECT_EQ(koffi["sel_hex"], "s2");
  EXPECT_EQ(koffi["pin_hash_hex"], "p2");
  EXPECT_EQ(koffi["mot_de_passe_hash_hex"], "m2");
  bool consommee = false;
  for (const auto& i : tirage["invitations_maj"])
    if (i["code"] == "777777") consommee = i["statut"] == "consommee";
  EXPECT_TRUE(consommee);
  // The new credentials are the ones that count from now on.
  EXPECT_EQ(post(port, "/api/wifi/login",
                 {{"identifiant", "koffi"}, {"pin_hash_hex", "pin2"}, {"mot_de_passe_hash_hex", "m2"}})
                .code,
            401);
  EXPECT_FALSE(connecter("koffi", "p2", "m2").empty());
}

// Join errors by invitation state; the account-related ones are checked after the code itself is
// found.
TEST_F(Protocole, RejoindreErreurs) {
  auto rejoindre = [](const char* code) {
    return [code](Protocole& t) { return post(t.port, "/api/wifi/rejoindre", Json{{"code", code}}); };
  };
  verifierErreurs(*this,
                  {
                      {"inconnu", rejoindre("999999"), 404, "Code d'invitation introuvable sur l'appareil maître."},
                      {"vide", rejoindre(""), 404, "Code d'invitation introuvable sur l'appareil maître."},
                      {"utilisée", rejoindre("222222"), 400, "Cette invitation a déjà été utilisée."},
                      {"annulée", rejoindre("333333"), 400, "Cette invitation a été annulée."},
                      {"expirée", rejoindre("444444"), 400,
                       "Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire."},
                      {"sans compte", rejoindre("555555"), 404, "Compte collaborateur associé introuvable."},
                      {"compte révoqué", rejoindre("666666"), 403, "Ce compte collaborateur a été révoqué."},
                  });
  // Asking for the expired 444444 rewrote its status to "expiree"; 111111, never asked for here,
  // stays "active".
  Json tirage = Json::parse(serveur->tirer());
  std::map<std::string, std::string> statuts;
  for (const auto& i : tirage["invitations_maj"]) statuts[i["code"]] = i["statut"];
  EXPECT_EQ(statuts["444444"], "expiree");
  EXPECT_EQ(statuts["111111"], "active");
}

// 111111 belongs to c1, an account without express mode: joining returns the account details and
// salt for a normal sign-in, not a session.
TEST_F(Protocole, RejoindreModeConnexion) {
  auto r = post(port, "/api/wifi/rejoindre", {{"code", " 111111 "}});
  ASSERT_EQ(r.code, 200);
  EXPECT_EQ(r.corps, compact(Json{{"a_mot_de_passe", true},
                                  {"identifiant", "awa"},
                                  {"nom_complet", "Nom awa"},
                                  {"ok", true},
                                  {"premier_acces", false},
                                  {"role", "gestionnaire"},
                                  {"sel_hex", "sel-c1"}}));
  Json tirage = Json::parse(serveur->tirer());
  // The invitation is only reserved, and no approval request is created.
  EXPECT_EQ(tirage["invitations_maj"][0]["statut"], "reservee");
  EXPECT_TRUE(tirage["demandes"].empty());
}

// 777777 belongs to c5, whose account has express mode: joining creates a request to approve
// instead of a sign-in.
TEST_F(Protocole, RejoindreModeRapideEtDecision) {
  auto r = post(port, "/api/wifi/rejoindre", {{"code", "777777"}, {"device_label", "Tecno"}});
  ASSERT_EQ(r.code, 200) << r.corps;
  Json j = r.json();
  EXPECT_EQ(j["attente_approbation"], true);
  EXPECT_EQ(j["structure_nom"], "Boutique Awa");
  EXPECT_EQ(j["role"], "operateur");
  // Request ids are "dem-" followed by 16 hex characters; the separate secret proves which device
  // made it.
  const std::string id = j["demande_id"];
  EXPECT_TRUE(std::regex_match(id, std::regex("dem-[0-9a-f]{16}")));
  const std::string secretDemande = j["secret_demande"];
  // Presented again by the same device (its secret): the same request, with the new label.
  auto r2 = post(port, "/api/wifi/rejoindre",
                 {{"code", "777777"}, {"device_label", "Itel"}, {"secret_demande", secretDemande}});
  EXPECT_EQ(r2.json()["demande_id"], id);
  Json etat = Json::parse(serveur->etat());
  ASSERT_EQ(etat["demandes"].size(), 1u);
  EXPECT_EQ(etat["demandes"][0]["device_label"], "Itel");

  auto statut = [&] {
    // The "+" around the id decode to spaces, which are trimmed.
    return get(port, "/api/wifi/statut-demande?demande_id=+" + id + "+&secret_demande=" + secretDemande);
  };
  EXPECT_EQ(statut().corps, "{\"ok\":true,\"statut\":\"en_attente\"}");

  // Acceptance gives the account (which had none) a reconnection secret.
  Json apres = Json::parse(serveur->decider(" " + id + " ", true));
  EXPECT_TRUE(apres["demandes"].empty());
  ASSERT_EQ(apres["sessions"].size(), 1u);
  EXPECT_EQ(apres["sessions"][0]["device_label"], "Itel");
  auto s = statut();
  ASSERT_EQ(s.code, 200);
  Json acc = s.json();
  EXPECT_EQ(acc["statut"], "acceptee");
  // The account copy in the answer is emptied of secrets; the new secret travels in a separate
  // top-level field.
  EXPECT_EQ(acc["compte"]["reconnect_secret"], "");
  const std::string secret = acc["reconnect_secret"];
  EXPECT_EQ(secret.size(), 64u);
  EXPECT_EQ(get(port, "/api/wifi/snapshot", acc["token"]).code, 200);
  Json tirage = Json::parse(serveur->tirer());
  std::string secretCompte;
  for (const auto& c : tirage["comptes_maj"])
    if (c["id"] == "c5") secretCompte = c["reconnect_secret"];
  EXPECT_EQ(secretCompte, secret);
  std::string statutInvitation;
  for (const auto& i : tirage["invitations_maj"])
    if (i["code"] == "777777") statutInvitation = i["statut"];
  EXPECT_EQ(statutInvitation, "consommee");
  // The secret opens a new session later.
  auto rc = post(port, "/api/wifi/reconnexion", {{"identifiant", "RAPIDE"}, {"reconnect_secret", " " + secret + " "}});
  EXPECT_EQ(rc.code, 200) << rc.corps;

  // Handed over once: the request no longer gives a session out.
  EXPECT_EQ(statut().code, 404);
}

// Acceptance by itself does not hand out the session; the status query after the account change is
// what is refused.
TEST_F(Protocole, DemandeAccepteePuisCompteRetire) {
  auto r = post(port, "/api/wifi/rejoindre", {{"code", "777777"}});
  const std::string id = r.json()["demande_id"], secret = r.json()["secret_demande"];
  serveur->decider(id, true);
  // The account withdrawn before the device asked: the accepted request hands out nothing.
  Json snap = snapshotExemple(*horloge);
  // Index 4 of "comptes" is c5, the account of invitation 777777.
  snap["comptes"][4]["actif"] = false;
  ASSERT_TRUE(serveur->majSnapshot(compact(snap)).ok);
  auto retire = get(port, "/api/wifi/statut-demande?demande_id=" + id + "&secret_demande=" + secret);
  EXPECT_EQ(retire.code, 403);
  EXPECT_EQ(retire.json()["erreur"], "Ce compte a été retiré par le patron.");
}

// 888888 has no account id but an express flag, so it creates an approval request too.
TEST_F(Protocole, DemandeRefuseeEtExpiree) {
  const Json demande = post(port, "/api/wifi/rejoindre", {{"code", "888888"}}).json();
  const std::string id = demande["demande_id"];
  EXPECT_EQ(Json::parse(serveur->etat())["demandes"].size(), 1u);
  serveur->decider(id, false);
  auto r = get(port, "/api/wifi/statut-demande?demande_id=" + id +
                         "&secret_demande=" + demande["secret_demande"].get<std::string>());
  EXPECT_EQ(r.code, 200);
  EXPECT_EQ(r.corps, compact(Json{{"erreur", "Le patron a refusé cette demande : rapprochez-vous de lui si besoin."},
                                  {"ok", false},
                                  {"statut", "refusee"}}));
  Json tirage = Json::parse(serveur->tirer());
  // Refusal cancels the invitation behind the request.
  for (const auto& i : tirage["invitations_maj"]) {
    if (i["code"] == "888888") {
      EXPECT_EQ(i["statut"], "annulee");
    }
  }
  // An unknown id is answered as an expired request, with no secret needed.
  auto inconnue = get(port, "/api/wifi/statut-demande?demande_id=dem-0000");
  EXPECT_EQ(inconnue.code, 404);
  EXPECT_EQ(inconnue.json()["erreur"], "Demande expirée : saisissez à nouveau un code à 6 chiffres.");

  // An undecided request leaves the pending list after 15 minutes.
  post(port, "/api/wifi/rejoindre", {{"code", "777777"}});
  // At exactly 900000 ms the request is kept; 1 ms more removes it, so expiry is strictly past 15
  // minutes.
  avancer(900000);
  EXPECT_EQ(Json::parse(serveur->etat())["demandes"].size(), 1u);
  avancer(1);
  EXPECT_TRUE(Json::parse(serveur->etat())["demandes"].empty());
}

// Unknown and withdrawn accounts get the same message; a wrong or empty secret on an existing
// account gets the other one.
TEST_F(Protocole, Reconnexion) {
  auto reco = [](Json corps) { return [corps](Protocole& t) { return post(t.port, "/api/wifi/reconnexion", corps); }; };
  const std::string parPatron =
      "Votre session a été révoquée par le patron : demandez-lui une nouvelle invitation si besoin.";
  verifierErreurs(*this,
                  {
                      {"inconnu", reco({{"identifiant", "zz"}, {"reconnect_secret", "rs1"}}), 401, parPatron},
                      {"révoqué", reco({{"identifiant", "ancien"}, {"reconnect_secret", "rs1"}}), 401, parPatron},
                      {"secret faux", reco({{"identifiant", "awa"}, {"reconnect_secret", "rs2"}}), 401,
                       "Votre session a été révoquée : saisissez un nouveau code à 6 chiffres."},
                      {"pas de secret", reco({{"identifiant", "koffi"}, {"reconnect_secret", ""}}), 401,
                       "Votre session a été révoquée : saisissez un nouveau code à 6 chiffres."},
                  });
  // A wrong secret also says "revoque": true, so the device can drop its stored secret.
  EXPECT_EQ(
      post(port, "/api/wifi/reconnexion", {{"identifiant", "awa"}, {"reconnect_secret", "rs2"}}).json()["revoque"],
      true);
  auto r = post(port, "/api/wifi/reconnexion", {{"identifiant", "awa"}, {"reconnect_secret", "rs1"}});
  ASSERT_EQ(r.code, 200);
  EXPECT_EQ(get(port, "/api/wifi/snapshot", r.json()["token"]).code, 200);
}

// The snapshot hands back the page's tables, tombstones and structure unchanged, plus the
// signed-in account without secrets.
TEST_F(Protocole, SnapshotContenu) {
  const std::string jeton = connecter("awa", "pin1", "mdp1");
  auto r = get(port, "/api/wifi/snapshot", jeton);
  ASSERT_EQ(r.code, 200);
  Json j = r.json();
  Json s = snapshotExemple(*horloge);
  EXPECT_EQ(j["tables"], s["tables"]);
  EXPECT_EQ(j["tombstones"], s["tombstones"]);
  EXPECT_EQ(j["structure"], s["structure"]);
  EXPECT_EQ(j["compte"]["pin_hash_hex"], "");
  EXPECT_EQ(j["compte"]["id"], "c1");
  EXPECT_EQ(r.corps, compact(j));  // compact, members in order
}

// Only the Bearer scheme counts; with it, "abc" after the spaces is just an unknown token.
TEST_F(Protocole, ControleDuJeton) {
  const std::string jeton = connecter("awa", "pin1", "mdp1");
  std::string presque = jeton;
  presque.back() = presque.back() == '0' ? '1' : '0';  // one character off
  auto avecEntete = [](std::string entete) {
    return [entete](Protocole& t) {
      return envoyerBrut(t.port, "GET /api/wifi/snapshot HTTP/1.1\r\n" + entete + "\r\n\r\n");
    };
  };
  verifierErreurs(*this,
                  {
                      {"aucun", avecEntete("Host: x"), 401, "Jeton de session manquant."},
                      {"basic", avecEntete("Authorization: Basic abc"), 401, "Jeton de session manquant."},
                      {"espaces", avecEntete("Authorization: Bearer   abc  "), 401, "Session inconnue ou expirée."},
                      {"presque", avecEntete("Authorization: Bearer " + presque), 401, "Session inconnue ou expirée."},
                  });
  // Header name and scheme are matched without case, and spaces around the token are trimmed.
  EXPECT_EQ(avecEntete("authorization:   bearer " + jeton + "  ")(*this).code, 200);
}

// Each case signs in afresh, does one thing to the session or account, and expects the next
// snapshot request refused with its own message.
TEST_F(Protocole, ReglesDeSession) {
  struct Cas {
    std::string nom;
    std::function<void(Protocole&, const std::string&)> avant;
    std::string erreur;
  };
  // 86400001 ms also exceeds 5 minutes of inactivity, yet the 24-hour message is the one expected,
  // so the maximum duration is reported first.
  const std::vector<Cas> cas = {
      {"déconnectée", [](Protocole& t, const std::string& j) { post(t.port, "/api/wifi/logout", Json::object(), j); },
       "Session révoquée par le Propriétaire."},
      {"révoquée par la commande", [](Protocole& t, const std::string& j) { t.serveur->revoquer(j); },
       "Session révoquée par le Propriétaire."},
      {"24 heures", [](Protocole& t, const std::string&) { t.avancer(86400001); },
       "Session expirée (durée maximale de 24 heures atteinte)."},
      {"5 minutes", [](Protocole& t, const std::string&) { t.avancer(300001); },
       "Session expirée après 5 minutes d'inactivité."},
      {"compte retiré du snapshot",
       [](Protocole& t, const std::string&) {
         // Index 0 of "comptes" is awa; a snapshot without it revokes her sessions.
         Json s = snapshotExemple(*t.horloge);
         s["comptes"].erase(0);
         t.serveur->majSnapshot(compact(s));
       },
       "Session révoquée par le Propriétaire."},
      {"compte introuvable",
       [](Protocole& t, const std::string&) {
         // Editing the internal state under its lock, without a snapshot, leaves the session in
         // place with no account behind it, hence a different message.
         auto& e = t.serveur->etatInterne();
         std::lock_guard v(e.verrou);
         e.comptes.erase(e.comptes.begin());
       },
       "Compte collaborateur introuvable."},
      {"compte désactivé",
       [](Protocole& t, const std::string&) {
         auto& e = t.serveur->etatInterne();
         std::lock_guard v(e.verrou);
         e.comptes[0]["actif"] = false;
       },
       "Ce compte a été révoqué par le Propriétaire."},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    *horloge = kDebut;
    // Clock and snapshot are reset at each case, so an account erased or a clock moved by the case
    // before does not carry over.
    ASSERT_TRUE(serveur->majSnapshot(compact(snapshotExemple(kDebut))).ok);
    const std::string jeton = connecter("awa", "pin1", "mdp1");
    c.avant(*this, jeton);
    auto r = get(port, "/api/wifi/snapshot", jeton);
    EXPECT_EQ(r.code, 401);
    EXPECT_EQ(r.json()["erreur"], c.erreur);
  }
}

// Each accepted request restarts the 5-minute inactivity count, so four steps of exactly 300000 ms
// stay signed in.
TEST_F(Protocole, ActiviteProlongeLaSession) {
  const std::string jeton = connecter("awa", "pin1", "mdp1");
  for (int i = 0; i < 4; ++i) {
    avancer(300000);  // exactly 5 minutes is still allowed, and each request renews it
    ASSERT_EQ(get(port, "/api/wifi/snapshot", jeton).code, 200) << i;
  }
  // Last activity is the fourth request, 4 × 300000 = 1200000 ms after the start.
  EXPECT_EQ(Json::parse(serveur->etat())["sessions"][0]["derniere_activite_ms"], kDebut + 1200000);
}

// Tokens for a manager, a reader, an express operator and an account with no role.
TEST_F(Protocole, MutationErreurs) {
  const std::string gest = connecter("awa", "pin1", "mdp1");
  const std::string lect = connecter("lecteur1", "pin3");
  const std::string oper = connecter("rapide", "pin5");
  const std::string sansRole = connecter("sansrole", "pin6");
  // Static, so the pointer the lambdas keep stays valid.
  static const std::string vide;
  auto m = [](const std::string* jeton, Json corps) {
    return [jeton, corps](Protocole& t) { return t.muter(*jeton, corps); };
  };
  Json upsert = {{"type", "upsert"}, {"table", "ventes_factures"}, {"op_uuid", "op-x"}, {"record", {{"id", "n1"}}}};
  verifierErreurs(
      *this,
      {
          {"lecteur", m(&lect, upsert), 403, "Rôle Lecteur : accès strictement en lecture seule."},
          {"opérateur supprime",
           m(&oper, {{"type", "delete"}, {"table", "ventes_factures"}, {"op_uuid", "o"}, {"id", "v1"}}), 403,
           "Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire."},
          {"sans table", m(&gest, {{"type", "upsert"}, {"op_uuid", "o"}, {"record", {{"id", "n"}}}}), 400,
           "Paramètres de mutation incomplets (table/op_uuid)."},
          {"sans op_uuid", m(&gest, {{"type", "upsert"}, {"table", "ventes_factures"}, {"op_uuid", 3}}), 400,
           "Paramètres de mutation incomplets (table/op_uuid)."},
          {"suppression sans id", m(&gest, {{"type", "delete"}, {"table", "ventes_factures"}, {"op_uuid", "o"}}), 400,
           "Identifiant à supprimer manquant."},
          {"sans enregistrement",
           m(&gest, {{"type", "upsert"}, {"table", "ventes_factures"}, {"op_uuid", "o"}, {"record", "x"}}), 400,
           "Enregistrement manquant."},
          {"enregistrement sans id",
           m(&gest, {{"type", "upsert"}, {"table", "ventes_factures"}, {"op_uuid", "o"}, {"record", {{"id", 4}}}}), 400,
           "Identifiant d'enregistrement manquant."},
          {"type inconnu", m(&gest, {{"type", "patch"}, {"table", "ventes_factures"}, {"op_uuid", "o"}}), 400,
           "Type de mutation inconnu."},
          // Only the five module tables, whatever the kind of change.
          {"table inconnue",
           m(&gest, {{"type", "upsert"}, {"table", "comptes"}, {"op_uuid", "o"}, {"record", {{"id", "n"}}}}), 400,
           "Table inconnue : comptes."},
          {"suppression dans une table inconnue",
           m(&gest, {{"type", "delete"}, {"table", "journal"}, {"op_uuid", "o"}, {"id", "j1"}}), 400,
           "Table inconnue : journal."},
          {"valeur objet",
           m(&gest, {{"type", "upsert"},
                     {"table", "ventes_factures"},
                     {"op_uuid", "o"},
                     {"record", {{"id", "n"}, {"montant_total", {{"toString", 1}}}}}}),
           400, "Valeur refusée pour le champ « montant_total » : un texte, un nombre, oui/non ou rien est attendu."},
          {"identifiant trop long à supprimer",
           m(&gest,
             {{"type", "delete"}, {"table", "ventes_factures"}, {"op_uuid", "o"}, {"id", std::string(129, 'x')}}),
           400, "Identifiant d'enregistrement trop long (129 caractères, 128 au plus)."},
          {"op_uuid trop long",
           m(&gest, {{"type", "upsert"},
                     {"table", "ventes_factures"},
                     {"op_uuid", std::string(129, 'o')},
                     {"record", {{"id", "n"}}}}),
           400, "Identifiant d'opération trop long (op_uuid)."},
          {"sans jeton", m(&vide, upsert), 401, "Jeton de session manquant."},
      });
  // None of the refused mutations was applied or queued.
  Json tirage = Json::parse(serveur->tirer());
  // Revision 1 means no refused mutation moved it.
  EXPECT_TRUE(tirage["mutations"].empty());
  EXPECT_EQ(tirage["revision"], 1);
  // An account without a role opens an operator's session, which may write.
  EXPECT_EQ(muter(sansRole, upsert).code, 200);
}

// Versions, conflicts and replays of upserts on the manager's token; every accepted change adds
// one to the revision, starting from 1.
TEST_F(Protocole, VersionsEtConflits) {
  const std::string jeton = connecter("awa", "pin1", "mdp1");
  auto upsert = [&](const std::string& op, const std::string& id, Json extra) {
    Json corps = {
        {"type", "upsert"}, {"table", "ventes_factures"}, {"op_uuid", op}, {"record", {{"id", id}, {"montant", 1}}}};
    corps.update(extra);
    return muter(jeton, corps);
  };
  // Moves the clock 1234 ms so "modifie_le" differs from the start time.
  avancer(1234);
  // v1 is stored at version 5 and the device says it started from 3, hence the 409 with the stored
  // record.
  auto conflit = upsert("op1", "v1", {{"base_version", 3}});
  EXPECT_EQ(conflit.code, 409);
  Json c = conflit.json();
  EXPECT_EQ(c["conflit"], true);
  EXPECT_EQ(c["erreur"], "Conflit de version : cette fiche a été modifiée ailleurs.");
  EXPECT_EQ(c["current"]["version_enregistrement"], 5);
  EXPECT_EQ(c["revision"], 1);

  // Forced with the same op_uuid: the refused first try left no trace, so this is not a replay;
  // version becomes 5 + 1 = 6 and the creation date is kept.
  auto force = upsert("op1", "v1", {{"base_version", 3}, {"force", true}});
  ASSERT_EQ(force.code, 200) << force.corps;
  Json rec = force.json()["record"];
  EXPECT_EQ(rec["version_enregistrement"], 6);
  EXPECT_EQ(rec["cree_le"], "2026-01-01T00:00:00.000Z");
  EXPECT_EQ(rec["modifie_le"], isoDepuisMs(kDebut + 1234));
  EXPECT_EQ(rec["op_uuid"], "op1");
  EXPECT_EQ(rec["est_formation"], false);
  EXPECT_EQ(force.json()["revision"], 2);

  struct Cas {
    std::string op, id;
    Json extra;
    int version;
  };
  // From these cases the new version is the larger of the stored version and a valid base, plus 1;
  // a record not yet stored always starts at 1.
  const std::vector<Cas> cas = {
      {"op2", "v1", Json::object(), 7},              // no base: current + 1
      {"op3", "v1", {{"base_version", 10}}, 11},     // newer base wins
      {"op4", "v2", Json::object(), 2},              // stored without a version counts as 1
      {"op5", "nouveau", {{"base_version", 4}}, 1},  // not stored: 1
      {"op6", "v1", {{"base_version", 11.0}}, 12},   // a whole float is a whole number
      {"op7", "v1", {{"base_version", -1}}, 13},     // not a valid base: ignored
  };
  for (const auto& x : cas) {
    SCOPED_TRACE(x.op);
    auto r = upsert(x.op, x.id, x.extra);
    ASSERT_EQ(r.code, 200) << r.corps;
    EXPECT_EQ(r.json()["record"]["version_enregistrement"], x.version);
  }
  auto nouveau = upsert("op8", "autre", Json::object());
  EXPECT_EQ(nouveau.json()["record"]["cree_le"], isoDepuisMs(kDebut + 1234));

  // Replaying an op_uuid changes nothing and says so.
  auto rejeu = upsert("op2", "v1", Json::object());
  EXPECT_EQ(rejeu.code, 200);
  // The six cases and "op8" bring the revision to 9; the replay of "op2" leaves it there.
  EXPECT_EQ(rejeu.corps, compact(Json{{"idempotent", true}, {"ok", true}, {"revision", 9}}));

  auto snap = get(port, "/api/wifi/snapshot", jeton).json();
  ASSERT_EQ(snap["tables"]["ventes_factures"][0]["id"], "v1");  // replaced in place
  // v1 ends at 13 after op1, op2, op3, op6 and op7.
  EXPECT_EQ(snap["tables"]["ventes_factures"][0]["version_enregistrement"], 13);
  EXPECT_EQ(snap["revision"], 9);
  Json tirage = Json::parse(serveur->tirer());
  // Eight applied mutations: op1, the six cases and op8; the replay is not queued again.
  ASSERT_EQ(tirage["mutations"].size(), 8u);
  // The page gets what it needs to apply the change as the server did: the base the
  // device started from and whether it forced its version.
  EXPECT_EQ(tirage["mutations"][0], (Json{{"base_version", 3},
                                          {"force", true},
                                          {"op_uuid", "op1"},
                                          {"record", rec},
                                          {"seq", 1},
                                          {"table", "ventes_factures"},
                                          {"type", "upsert"},
                                          {"utilisateur", "awa"}}));
  EXPECT_EQ(tirage["mutations"][1].contains("base_version"), false);  // none sent
  EXPECT_EQ(tirage["mutations"][1].contains("force"), false);
  EXPECT_EQ(tirage["mutations"][2]["base_version"], 10);
  // Index 6 is op7, whose base of -1 was dropped.
  EXPECT_EQ(tirage["mutations"][6].contains("base_version"), false);  // -1 is no base
  EXPECT_EQ(tirage["lot"], 8);
}

// Deletions remove the record and leave a tombstone naming who deleted it and when.
TEST_F(Protocole, SuppressionsEtTombstones) {
  const std::string jeton = connecter("awa", "pin1", "mdp1");
  avancer(5000);
  auto r = muter(jeton, {{"type", "delete"}, {"table", "ventes_factures"}, {"op_uuid", "d1"}, {"id", "v1"}});
  ASSERT_EQ(r.code, 200) << r.corps;
  // A deletion answers with no record, only the new revision.
  EXPECT_EQ(r.corps, "{\"ok\":true,\"revision\":2}");
  // Deleting from a table the server never had still leaves a marker.
  EXPECT_EQ(muter(jeton, {{"type", "delete"}, {"table", "depenses_rapports"}, {"op_uuid", "d2"}, {"id", "x"}}).code,
            200);
  // Re-creating a deleted record removes its marker.
  EXPECT_EQ(
      muter(jeton, {{"type", "upsert"}, {"table", "ventes_factures"}, {"op_uuid", "u1"}, {"record", {{"id", "v9"}}}})
          .code,
      200);
  Json snap = get(port, "/api/wifi/snapshot", jeton).json();
  // v1 is gone and the re-created v9 comes after v2.
  ASSERT_EQ(snap["tables"]["ventes_factures"].size(), 2u);
  EXPECT_EQ(snap["tables"]["ventes_factures"][0]["id"], "v2");
  EXPECT_EQ(snap["tables"]["ventes_factures"][1]["id"], "v9");
  // The snapshot's v9 tombstone is gone; the two new ones follow in deletion order.
  EXPECT_EQ(snap["tombstones"], (Json{{{"deleted_at", isoDepuisMs(kDebut + 5000)},
                                       {"deleted_by", "awa"},
                                       {"id", "v1"},
                                       {"table", "ventes_factures"}},
                                      {{"deleted_at", isoDepuisMs(kDebut + 5000)},
                                       {"deleted_by", "awa"},
                                       {"id", "x"},
                                       {"table", "depenses_rapports"}}}));
  Json tirage = Json::parse(serveur->tirer());
  EXPECT_EQ(tirage["mutations"][0], (Json{{"id", "v1"},
                                          {"op_uuid", "d1"},
                                          {"seq", 1},
                                          {"table", "ventes_factures"},
                                          {"type", "delete"},
                                          {"utilisateur", "awa"}}));
}

// Mutations not yet confirmed by the page are laid over each snapshot it sends.
TEST_F(Protocole, SnapshotReappliqueLesMutationsEnAttente) {
  const std::string jeton = connecter("awa", "pin1", "mdp1");
  muter(jeton,
        {{"type", "upsert"}, {"table", "articles_stock"}, {"op_uuid", "u1"}, {"record", {{"id", "a1"}, {"qte", 3}}}});
  muter(jeton, {{"type", "delete"}, {"table", "ventes_factures"}, {"op_uuid", "d1"}, {"id", "v2"}});
  // The page hands over its data before it has pulled those changes.
  ASSERT_TRUE(serveur->majSnapshot(compact(snapshotExemple(*horloge))).ok);
  Json tables = get(port, "/api/wifi/snapshot", jeton).json()["tables"];
  ASSERT_EQ(tables["articles_stock"].size(), 1u);
  EXPECT_EQ(tables["articles_stock"][0]["qte"], 3);
  // The example snapshot holds v1 and v2; the pending deletion of v2 leaves one.
  EXPECT_EQ(tables["ventes_factures"].size(), 1u);
  // Pulled but not confirmed: still laid over the page's data, handed over again.
  Json tirage = Json::parse(serveur->tirer());
  EXPECT_EQ(tirage["mutations"].size(), 2u);
  ASSERT_TRUE(serveur->majSnapshot(compact(snapshotExemple(*horloge))).ok);
  tables = get(port, "/api/wifi/snapshot", jeton).json()["tables"];
  EXPECT_EQ(tables["articles_stock"].size(), 1u);
  // A second pull hands over the same unconfirmed mutations.
  EXPECT_EQ(Json::parse(serveur->tirer())["mutations"], tirage["mutations"]);
  // Once confirmed, the next snapshot is the page's word alone.
  serveur->confirmer(tirage["lot"]);
  EXPECT_TRUE(Json::parse(serveur->tirer())["mutations"].empty());
  ASSERT_TRUE(serveur->majSnapshot(compact(snapshotExemple(*horloge))).ok);
  tables = get(port, "/api/wifi/snapshot", jeton).json()["tables"];
  // With nothing pending, the snapshot is the page's alone: no "articles_stock", both invoices
  // back.
  EXPECT_FALSE(tables.contains("articles_stock"));
  EXPECT_EQ(tables["ventes_factures"].size(), 2u);
}

// Deeply nested input must be refused without bringing the server down, checked by the snapshot
// request at the end.
TEST_F(Protocole, ImbricationExtremeRefuseeSansPlantage) {
  const std::string jeton = connecter("awa", "pin1", "mdp1");
  const std::size_t n = 300000;
  const std::size_t nCorps = 60000;  // within a change's body cap
  const std::string corps =
      "{\"type\":\"upsert\",\"table\":\"ventes_factures\",\"op_uuid\":\"p1\",\"record\":{\"id\":\"z\",\"x\":" +
      std::string(nCorps, '[') + std::string(nCorps, ']') + "}}";
  // Sent as raw text; 60000 nested arrays are refused by the parser, so the body counts as no JSON
  // and table and op_uuid are missing.
  auto r = muter(jeton, Json(corps));
  EXPECT_EQ(r.code, 400);  // counts as no JSON at all
  EXPECT_EQ(r.json()["erreur"], "Paramètres de mutation incomplets (table/op_uuid).");
  // 300000 nested arrays in a snapshot from the page are refused too.
  auto s = serveur->majSnapshot("{\"tables\":" + std::string(n, '[') + std::string(n, ']') + "}");
  EXPECT_FALSE(s.ok);
  // Nested values read, then refused by the record check: a field holds a scalar.
  Json profond = Json::array();
  // Ten levels of arrays pass the parser but not the rule that each field holds a scalar.
  for (int i = 0; i < 10; ++i) profond = Json::array({profond});
  auto imbrique = muter(
      jeton,
      {{"type", "upsert"}, {"table", "ventes_factures"}, {"op_uuid", "p2"}, {"record", {{"id", "z"}, {"x", profond}}}});
  EXPECT_EQ(imbrique.code, 400);
  EXPECT_EQ(imbrique.json()["erreur"],
            "Valeur refusée pour le champ « x » : un texte, un nombre, oui/non ou rien est attendu.");
  EXPECT_EQ(get(port, "/api/wifi/snapshot", jeton).code, 200);
}

// Sign-out answers "ok" with an unknown token and with none.
TEST_F(Protocole, DeconnexionToujoursOk) {
  EXPECT_EQ(post(port, "/api/wifi/logout", Json::object(), "inconnu").corps, "{\"ok\":true}");
  EXPECT_EQ(post(port, "/api/wifi/logout", Json::object()).corps, "{\"ok\":true}");
}

TEST_F(Protocole, CorpsCoupeALaLongueurAnnoncee) {
  const std::string corps = "{\"code\":\"111111\"}";
  // Bytes past the announced Content-Length are not read as part of the body.
  auto r = envoyerBrut(port, "POST /api/wifi/rejoindre HTTP/1.1\r\nContent-Length: " + std::to_string(corps.size()) +
                                 "\r\n\r\n" + corps + "{{{{ suite ignorée");
  EXPECT_EQ(r.code, 200) << r.brut;
  EXPECT_EQ(r.json()["identifiant"], "awa");
}

}  // namespace
}  // namespace vestra::lan::test
