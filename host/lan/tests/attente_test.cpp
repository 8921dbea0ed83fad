// Changes accepted from devices and kept for the page: numbered, handed over at every
// pull until the page confirms them, appended to their file (a torn last line
// ignored), refused with 503 when they cannot be kept; and accounts the server
// changed, handed over as partial objects without ever undoing the page's word.
#include "outils_lan.h"

namespace vestra::lan::test {
namespace {

using Attente = ServeurLanTest;
using vestra::test::SystemeEssai;

Json vente(const std::string& op, const std::string& id, Json extra = Json::object()) {
  Json r = {{"id", id}, {"client_nom", "Client " + id}};
  r.update(extra);
  return {{"type", "upsert"}, {"table", "ventes_factures"}, {"op_uuid", op}, {"record", r}};
}

std::filesystem::path fichierAttenteDe(const std::filesystem::path& etat) { return cheminFichierAttente(etat); }

std::vector<std::string> lignes(const std::filesystem::path& f) {
  std::vector<std::string> r;
  auto texte = lireFichier(f);
  if (!texte) return r;
  std::size_t debut = 0;
  while (debut < texte->size()) {
    const auto fin = texte->find('\n', debut);
    r.push_back(texte->substr(debut, fin == std::string::npos ? std::string::npos : fin - debut));
    if (fin == std::string::npos) break;
    debut = fin + 1;
  }
  return r;
}

std::vector<std::string> ops(const Json& tirage) {
  std::vector<std::string> r;
  for (const auto& m : tirage["mutations"]) r.push_back(m["op_uuid"]);
  return r;
}

TEST_F(Attente, RemisAChaqueTirageJusquALaConfirmation) {
  const std::string jeton = connecter("awa", "pin1", "mdp1");
  ASSERT_EQ(muter(jeton, vente("o1", "n1")).code, 200);
  ASSERT_EQ(muter(jeton, vente("o2", "n2")).code, 200);
  Json t = Json::parse(serveur->tirer());
  EXPECT_EQ(ops(t), (std::vector<std::string>{"o1", "o2"}));
  EXPECT_EQ(t["lot"], 2);
  EXPECT_EQ(Json::parse(serveur->tirer()), t);  // the page closed before storing: the same batch

  // A change that arrives between the pull and the confirmation stays for the next one.
  ASSERT_EQ(muter(jeton, vente("o3", "n3")).code, 200);
  serveur->confirmer(2);
  t = Json::parse(serveur->tirer());
  EXPECT_EQ(ops(t), std::vector<std::string>{"o3"});
  EXPECT_EQ(t["lot"], 3);
  // A lot already confirmed, or past the last change, confirms nothing more.
  serveur->confirmer(1);
  EXPECT_EQ(ops(Json::parse(serveur->tirer())), std::vector<std::string>{"o3"});
  serveur->confirmer(99);
  t = Json::parse(serveur->tirer());
  EXPECT_TRUE(t["mutations"].empty());
  EXPECT_EQ(t["lot"], 0);
  ASSERT_EQ(muter(jeton, vente("o4", "n4")).code, 200);
  EXPECT_EQ(Json::parse(serveur->tirer())["mutations"][0]["seq"], 4);
  // Replays stay idempotent while waiting and once confirmed.
  EXPECT_EQ(muter(jeton, vente("o4", "n4")).json()["idempotent"], true);
  EXPECT_EQ(muter(jeton, vente("o1", "n1")).json()["idempotent"], true);
}

TEST_F(Attente, FichierAjouteLigneParLigne) {
  const std::string jeton = connecter("awa", "pin1", "mdp1");
  const auto fichier = fichierAttenteDe(fichierEtat());
  ASSERT_EQ(muter(jeton, vente("o1", "n1")).code, 200);
  const auto premiere = lireFichier(fichier);
  ASSERT_TRUE(premiere);
  ASSERT_EQ(muter(jeton, vente("o2", "n2")).code, 200);
  const auto apres = lireFichier(fichier);
  ASSERT_TRUE(apres);
  EXPECT_TRUE(apres->starts_with(*premiere));  // appended, not written again
  auto l = lignes(fichier);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(Json::parse(l[1])["op_uuid"], "o2");
  EXPECT_EQ(Json::parse(l[1])["seq"], 2);

  serveur->confirmer(1);
  l = lignes(fichier);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[2], "{\"confirme\":1}");
  // Everything confirmed: the file shrinks to the counter alone.
  serveur->confirmer(2);
  EXPECT_EQ(lignes(fichier), std::vector<std::string>{"{\"confirme\":2}"});
}

TEST_F(Attente, LigneDechireeIgnoreeALaLecture) {
  const std::string jeton = connecter("awa", "pin1", "mdp1");
  ASSERT_EQ(muter(jeton, vente("o1", "n1")).code, 200);
  ASSERT_EQ(muter(jeton, vente("o2", "n2")).code, 200);
  serveur.reset();
  // The program died in the middle of appending a third change.
  const auto fichier = fichierAttenteDe(fichierEtat());
  std::ofstream(fichier, std::ios::app) << "{\"op_uuid\":\"o3\",\"record\":{\"id\":\"n3\",\"cli";
  creer(options());
  demarrer(snapshotExemple(*horloge));
  Json t = Json::parse(serveur->tirer());
  EXPECT_EQ(ops(t), (std::vector<std::string>{"o1", "o2"}));
  // The next change starts on a line of its own and keeps the numbering.
  ASSERT_EQ(muter(jeton, vente("o3", "n3")).code, 200);
  EXPECT_EQ(Json::parse(serveur->tirer())["mutations"][2]["seq"], 3);
  for (const auto& ligne : lignes(fichier)) {
    Json v;
    EXPECT_TRUE(analyser(ligne, v)) << ligne;
  }
  serveur.reset();
  creer(options());
  demarrer(snapshotExemple(*horloge));
  EXPECT_EQ(ops(Json::parse(serveur->tirer())), (std::vector<std::string>{"o1", "o2", "o3"}));
}

TEST_F(Attente, FichierDUneVersionPrecedenteRepris) {
  serveur.reset();
  const auto fichier = fichierAttenteDe(fichierEtat());
  std::filesystem::create_directories(fichier.parent_path());
  std::ofstream(fichier) << compact(Json{
      {"mutations",
       {{{"op_uuid", "a1"},
         {"type", "upsert"},
         {"table", "clients_repertoire"},
         {"record", {{"id", "k1"}, {"nom", "Ali"}}},
         {"utilisateur", "awa"}},
        {{"op_uuid", "a2"}, {"type", "delete"}, {"table", "ventes_factures"}, {"id", "v2"}, {"utilisateur", "awa"}}}}});
  creer(options());
  demarrer(snapshotExemple(*horloge));
  Json t = Json::parse(serveur->tirer());
  EXPECT_EQ(ops(t), (std::vector<std::string>{"a1", "a2"}));
  EXPECT_EQ(t["mutations"][1]["seq"], 2);
  EXPECT_EQ(t["lot"], 2);
  const std::string jeton = connecter("awa", "pin1", "mdp1");
  const Json tables = get(port, "/api/wifi/snapshot", jeton).json()["tables"];
  EXPECT_EQ(tables["clients_repertoire"][0]["nom"], "Ali");
  EXPECT_EQ(tables["ventes_factures"].size(), 1u);
  EXPECT_EQ(lignes(fichier).size(), 3u);  // written again in the line format
}

// A change answered 200 is on the disk: when it cannot be written, the device hears
// 503 with a message, nothing changes, and the same change is taken later.
TEST_F(Attente, EcritureImpossibleRepond503) {
  const std::string jeton = connecter("awa", "pin1", "mdp1");
  const Json avant = get(port, "/api/wifi/snapshot", jeton).json();
  systeme->fairePanneAjout(SystemeEssai::toujours());
  for (const Json& corps : {vente("o1", "v1", {{"client_nom", "Changé"}}),
                            Json{{"type", "delete"}, {"table", "ventes_factures"}, {"op_uuid", "o2"}, {"id", "v2"}}}) {
    SCOPED_TRACE(corps["type"].get<std::string>());
    auto r = muter(jeton, corps);
    EXPECT_EQ(r.code, 503);
    EXPECT_EQ(r.json(), (Json{{"erreur",
                               "Le poste patron n'a pas pu enregistrer cette modification : elle reste sur cet "
                               "appareil et repartira dans un instant."},
                              {"ok", false}}));
  }
  EXPECT_EQ(get(port, "/api/wifi/snapshot", jeton).json(), avant);
  EXPECT_TRUE(Json::parse(serveur->tirer())["mutations"].empty());

  systeme->reparer();
  auto r = muter(jeton, vente("o1", "v1", {{"client_nom", "Changé"}}));
  ASSERT_EQ(r.code, 200) << r.corps;
  EXPECT_FALSE(r.json().contains("idempotent"));
  EXPECT_EQ(ops(Json::parse(serveur->tirer())), std::vector<std::string>{"o1"});
}

TEST_F(Attente, ListePleineRepond503) {
  OptionsServeur o = options();
  o.attente.mutationsMax = 2;
  creer(o);
  demarrer(snapshotExemple(*horloge));
  const std::string jeton = connecter("awa", "pin1", "mdp1");
  ASSERT_EQ(muter(jeton, vente("o1", "n1")).code, 200);
  ASSERT_EQ(muter(jeton, vente("o2", "n2")).code, 200);
  auto plein = muter(jeton, vente("o3", "n3"));
  EXPECT_EQ(plein.code, 503);
  EXPECT_EQ(plein.json()["erreur"],
            "Le poste patron a trop de modifications en attente : la vôtre reste sur cet appareil et repartira dans "
            "un instant.");
  serveur->confirmer(Json::parse(serveur->tirer())["lot"]);
  EXPECT_EQ(muter(jeton, vente("o3", "n3")).code, 200);

  // The same bound in bytes.
  o.attente.mutationsMax = 100;
  o.attente.octetsMax = 4000;
  creer(o);
  demarrer(snapshotExemple(*horloge));
  const std::string j2 = connecter("awa", "pin1", "mdp1");
  ASSERT_EQ(muter(j2, vente("p1", "m1", {{"observations", std::string(3000, 'x')}})).code, 200);
  EXPECT_EQ(muter(j2, vente("p2", "m2", {{"observations", std::string(3000, 'x')}})).code, 503);
}

// Bookkeeping comes from the server: a device cannot make a sale a sample (which the
// owner's "erase the samples" would remove) or a training record, nor pick versions.
TEST_F(Attente, ChampsDeGestionIgnores) {
  Json s = snapshotExemple(*horloge);
  s["tables"]["ventes_factures"][1]["est_exemple"] = true;  // v2 is a sample
  ASSERT_TRUE(serveur->majSnapshot(compact(s)).ok);
  const std::string jeton = connecter("awa", "pin1", "mdp1");
  const Json forge = {{"est_exemple", true},
                      {"est_formation", true},
                      {"version_enregistrement", 99},
                      {"base_version", 98},
                      {"cree_le", "2000-01-01T00:00:00.000Z"}};
  struct Cas {
    const char* id;
    bool exemple;
    int version;
  };
  for (const Cas& c : {Cas{"v1", false, 6}, Cas{"v2", true, 2}, Cas{"nouveau", false, 1}}) {
    SCOPED_TRACE(c.id);
    auto r = muter(jeton, vente(std::string("op-") + c.id, c.id, forge));
    ASSERT_EQ(r.code, 200) << r.corps;
    const Json rec = r.json()["record"];
    EXPECT_EQ(rec["est_exemple"], c.exemple);
    EXPECT_EQ(rec["est_formation"], false);
    EXPECT_EQ(rec["version_enregistrement"], c.version);
    EXPECT_FALSE(rec.contains("base_version"));
    EXPECT_NE(rec["cree_le"], "2000-01-01T00:00:00.000Z");
  }
}

// ---- accounts the server changed ----

TEST_F(Attente, ComptesMajPartiels) {
  // First access: the server sets the new salt and digests.
  ASSERT_EQ(post(port, "/api/wifi/login",
                 {{"identifiant", "koffi"},
                  {"pin_hash_hex", "pin2"},
                  {"nouveau_sel_hex", "s2"},
                  {"nouveau_pin_hash_hex", "p2"},
                  {"nouveau_mdp_hash_hex", "m2"}})
                .code,
            200);
  Json t = Json::parse(serveur->tirer());
  EXPECT_EQ(t["comptes_maj"], (Json::array({{{"id", "c2"},
                                             {"mot_de_passe_hash_hex", "m2"},
                                             {"pin_hash_hex", "p2"},
                                             {"premier_acces", false},
                                             {"sel_hex", "s2"}}})));
  EXPECT_EQ(Json::parse(serveur->tirer())["comptes_maj"], nullptr);  // handed over once
}

// The owner withdraws a collaborator right after the server changed the account (its
// first sign-in, an accepted join request): the page's snapshot, which says
// "withdrawn", is taken at once; the server's own change survives over it until
// pulled; the token no longer works.
TEST_F(Attente, RetraitJamaisAnnuleParLeServeur) {
  const std::string id = post(port, "/api/wifi/rejoindre", {{"code", "777777"}}).json()["demande_id"];
  const Json apres = Json::parse(serveur->decider(id, true));
  const std::string jeton = apres["sessions"][0]["token"];
  ASSERT_EQ(get(port, "/api/wifi/snapshot", jeton).code, 200);

  Json s = snapshotExemple(*horloge);
  s["comptes"][4]["actif"] = false;  // "rapide" withdrawn, before the page pulled
  ASSERT_TRUE(serveur->majSnapshot(compact(s)).ok);
  auto refus = get(port, "/api/wifi/snapshot", jeton);
  EXPECT_EQ(refus.code, 401);
  EXPECT_EQ(muter(jeton, vente("o1", "n1")).code, 401);
  const Json* compte = serveur->etatInterne().compteParId("c5");
  ASSERT_NE(compte, nullptr);
  EXPECT_EQ((*compte)["actif"], false);
  EXPECT_EQ((*compte)["reconnect_secret"].get<std::string>().size(), 64u);  // the server's change kept
  // The pull carries only what the server changed, never `actif`.
  Json t = Json::parse(serveur->tirer());
  ASSERT_EQ(t["comptes_maj"].size(), 1u);
  EXPECT_EQ(t["comptes_maj"][0].size(), 2u);
  EXPECT_EQ(t["comptes_maj"][0]["id"], "c5");
  EXPECT_EQ(t["comptes_maj"][0]["reconnect_secret"], (*compte)["reconnect_secret"]);
  // Another snapshot of the page, the same word.
  ASSERT_TRUE(serveur->majSnapshot(compact(s)).ok);
  EXPECT_EQ(get(port, "/api/wifi/snapshot", jeton).code, 401);
  EXPECT_EQ(post(port, "/api/wifi/reconnexion", {{"identifiant", "rapide"}, {"reconnect_secret", "x"}}).code, 401);
}

// A role changed by the owner counts at once for sessions already open.
TEST_F(Attente, RoleDuCompteSuiviParLesSessions) {
  const std::string jeton = connecter("awa", "pin1", "mdp1");
  ASSERT_EQ(muter(jeton, vente("o1", "n1")).code, 200);
  Json s = snapshotExemple(*horloge);
  s["comptes"][0]["role"] = "lecteur";
  ASSERT_TRUE(serveur->majSnapshot(compact(s)).ok);
  auto r = muter(jeton, vente("o2", "n2"));
  EXPECT_EQ(r.code, 403);
  EXPECT_EQ(r.json()["erreur"], "Rôle Lecteur : accès strictement en lecture seule.");
}

}  // namespace
}  // namespace vestra::lan::test
