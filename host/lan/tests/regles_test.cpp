// The rules written once in regles/droits_versions.json, which the page's tests read
// too, checked against the real server: what each session role may change, and the
// version a record gets (or the conflict) after an upsert.
#include "outils_lan.h"

namespace vestra::lan::test {
namespace {

Json regles() {
  Json v;
  auto texte = lireFichier(VESTRA_REGLES);
  if (!texte || !analyser(*texte, v)) ADD_FAILURE() << "règles illisibles : " << VESTRA_REGLES;
  return v;
}

class Regles : public ServeurLanTest {
 protected:
  // The page has pulled everything and hands over `tables`: a fresh start for each case.
  void remettre(const Json& tables) {
    serveur->tirer();
    Json s = snapshotExemple(*horloge);
    s["tables"] = tables;
    ASSERT_TRUE(serveur->majSnapshot(compact(s)).ok);
  }
  // A session of awa's account whose role member is `role` (absent when null).
  std::string session(const Json& role) {
    auto& e = serveur->etatInterne();
    std::lock_guard verrou(e.verrou);
    Json& s = e.ouvrirSession(*e.compteParId("c1"), "essai");
    if (role.is_null()) s.erase("role");
    else s["role"] = role;
    return s["token"].get<std::string>();
  }
  std::uint64_t revision() {
    auto& e = serveur->etatInterne();
    std::lock_guard verrou(e.verrou);
    return e.revision;
  }
  std::optional<Json> stocke(const std::string& id) {
    auto& e = serveur->etatInterne();
    std::lock_guard verrou(e.verrou);
    for (const auto& r : e.tables["ventes"])
      if (r["id"] == id) return r;
    return std::nullopt;
  }
};

TEST_F(Regles, DroitsDesRolesDeSession) {
  const Json r = regles();
  ASSERT_TRUE(r["roles"].is_array());
  int n = 0;
  for (const auto& cas : r["roles"]) {
    const Json role = cas.contains("role") ? cas["role"] : Json(nullptr);
    SCOPED_TRACE("rôle " + role.dump());
    remettre({{"ventes", {{{"id", "v1"}, {"version_enregistrement", 2}}, {{"id", "v2"}}}}});
    const std::string jeton = session(role);
    struct Action {
      const char* droit;
      Json corps;
      const char* id;
      bool resteApresRefus;  // the record's presence when the change is refused
    } actions[] = {
        {"creer", {{"type", "upsert"}, {"record", {{"id", "n1"}}}}, "n1", false},
        {"modifier", {{"type", "upsert"}, {"record", {{"id", "v1"}, {"montant", 3}}}}, "v1", true},
        {"supprimer", {{"type", "delete"}, {"id", "v2"}}, "v2", true},
    };
    for (auto& a : actions) {
      SCOPED_TRACE(a.droit);
      a.corps["table"] = "ventes";
      a.corps["op_uuid"] = "op-" + std::to_string(++n);
      const bool permis = cas["mutations"][a.droit].get<bool>();
      const std::uint64_t avant = revision();
      auto rep = muter(jeton, a.corps);
      if (permis) {
        EXPECT_EQ(rep.code, 200) << rep.corps;
        EXPECT_EQ(revision(), avant + 1);
        EXPECT_EQ(stocke(a.id).has_value(), a.corps["type"] == "upsert");
      } else {
        // A reader is refused as a reader; a role that writes but may not delete, as such.
        const char* refus = cas["effectif"] == "lecteur" ? "lecteur" : "suppression";
        EXPECT_EQ(rep.code, 403) << rep.corps;
        EXPECT_EQ(rep.json(), (Json{{"erreur", r["refus"][refus]}, {"ok", false}}));
        EXPECT_EQ(revision(), avant);
        EXPECT_EQ(stocke(a.id).has_value(), a.resteApresRefus);
      }
    }
  }
}

TEST_F(Regles, VersionApresUneEcriture) {
  const Json r = regles();
  ASSERT_TRUE(r["versions"].is_array());
  const std::string jeton = connecter("awa", "pin1", "mdp1");
  int n = 0;
  for (const auto& cas : r["versions"]) {
    SCOPED_TRACE(cas["cas"].get<std::string>());
    Json present = {{"id", "r1"}, {"montant", 5}, {"cree_le", "2026-01-01T00:00:00.000Z"}};
    if (cas.contains("versionStockee")) present["version_enregistrement"] = cas["versionStockee"];
    remettre({{"ventes", cas["stockee"].get<bool>() ? Json::array({present}) : Json::array()}});
    Json corps = {{"type", "upsert"},
                  {"table", "ventes"},
                  {"op_uuid", "ver-" + std::to_string(++n)},
                  {"record", {{"id", "r1"}, {"montant", 9}}}};
    if (cas.contains("base")) corps["base_version"] = cas["base"];
    if (cas.contains("force")) corps["force"] = cas["force"];
    auto rep = muter(jeton, corps);
    const Json& attendu = cas["attendu"];
    if (attendu.contains("conflit")) {
      EXPECT_EQ(rep.code, 409) << rep.corps;
      EXPECT_EQ(rep.json()["conflit"], true);
      EXPECT_EQ(rep.json()["current"], present);
      EXPECT_EQ(stocke("r1"), present);  // nothing changed
    } else {
      ASSERT_EQ(rep.code, 200) << rep.corps;
      EXPECT_EQ(rep.json()["record"]["version_enregistrement"], attendu["version"]);
      const auto apres = stocke("r1");
      ASSERT_TRUE(apres.has_value());
      EXPECT_EQ((*apres)["version_enregistrement"], attendu["version"]);
      EXPECT_EQ((*apres)["montant"], 9);
    }
  }
}

}  // namespace
}  // namespace vestra::lan::test
