// The rules written once in regles/, which the page's tests read too, checked against
// the real server: what each session role may change, the version a record gets (or
// the conflict) after an upsert (droits_versions.json), and the check of a record that
// comes from a device (limites_entrees.json).
#include "outils_lan.h"

#include "lan/controle.h"
#include "lan/versions.h"

namespace vestra::lan::test {
namespace {

Json lireRegles(const char* chemin) {
  Json v;
  auto texte = lireFichier(chemin);
  if (!texte || !analyser(*texte, v)) ADD_FAILURE() << "règles illisibles : " << chemin;
  return v;
}

Json regles() { return lireRegles(VESTRA_REGLES); }

class Regles : public ServeurLanTest {
 protected:
  // The page has pulled everything and hands over `tables`: a fresh start for each case.
  void remettre(const Json& tables) {
    serveur->confirmer(Json::parse(serveur->tirer())["lot"].get<std::uint64_t>());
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
    for (const auto& r : e.tables["ventes_factures"])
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
    remettre({{"ventes_factures", {{{"id", "v1"}, {"version_enregistrement", 2}}, {{"id", "v2"}}}}});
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
      a.corps["table"] = "ventes_factures";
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
    remettre({{"ventes_factures", cas["stockee"].get<bool>() ? Json::array({present}) : Json::array()}});
    Json corps = {{"type", "upsert"},
                  {"table", "ventes_factures"},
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

// The pure rule itself, case by case: the server's write path calls nothing else.
TEST(RegleDesVersions, CasPartages) {
  const Json r = regles();
  for (const auto& cas : r["versions"]) {
    SCOPED_TRACE(cas["cas"].get<std::string>());
    Json stockee = {{"id", "r1"}};
    if (cas.contains("versionStockee")) stockee["version_enregistrement"] = cas["versionStockee"];
    const IssueVersion issue = versionApresMutation(cas["stockee"].get<bool>() ? &stockee : nullptr,
                                                    cas.contains("base") ? versionDeBase(cas["base"]) : -1,
                                                    cas.contains("force") && cas["force"] == true);
    const Json& attendu = cas["attendu"];
    EXPECT_EQ(issue.conflit, attendu.contains("conflit"));
    if (!issue.conflit) {
      EXPECT_EQ(issue.version, attendu["version"].get<std::int64_t>());
    }
  }
}

// A record of the shared cases: {"repeter", "fois"} stands for the repeated text,
// "champs_numerotes" adds the fields c1…cn, "cle_longue" one field with a name of n "k".
Json ficheDuCas(const Json& modele) {
  if (!modele.is_object()) return modele;
  Json f = Json::object();
  for (const auto& [cle, v] : modele.items()) {
    if (cle == "champs_numerotes") {
      for (int i = 1; i <= v.get<int>(); ++i) {
        // Appended rather than "c" + …: GCC 12 at -O3 warns wrongly about the latter.
        std::string nom = "c";
        nom += std::to_string(i);
        f[nom] = 1;
      }
    } else if (cle == "cle_longue") {
      f[std::string(v.get<std::size_t>(), 'k')] = 1;
    } else if (v.is_object() && v.contains("repeter")) {
      std::string t;
      for (int i = 0; i < v["fois"].get<int>(); ++i) t += v["repeter"].get<std::string>();
      f[cle] = t;
    } else {
      f[cle] = v;
    }
  }
  return f;
}

TEST(ControleDesFiches, CasPartages) {
  const Json r = lireRegles(VESTRA_LIMITES);
  ASSERT_TRUE(r["cas"].is_array());
  for (const auto& cas : r["cas"]) {
    SCOPED_TRACE(cas["cas"].get<std::string>());
    const auto refus = controlerFiche(cas["table"].get<std::string>(), ficheDuCas(cas["fiche"]));
    if (cas["attendu"].contains("ok")) {
      EXPECT_EQ(refus, std::nullopt);
    } else {
      EXPECT_EQ(refus, cas["attendu"]["erreur"].get<std::string>());
    }
  }
  for (const auto& table : r["tables"]) EXPECT_TRUE(estTableModule(table.get<std::string>()));
}

// Sizes counted as the page writes the record (JavaScript numbers, escapes).
TEST(ControleDesFiches, TailleCommeLaPage) {
  struct Cas {
    Json valeur;
    std::string page;  // what JSON.stringify writes
  };
  const std::vector<Cas> cas = {
      {Json::parse("{\"a\":4.0}"), "{\"a\":4}"},
      {Json::parse("{\"a\":-0.0}"), "{\"a\":0}"},
      {Json::parse("{\"a\":1e21}"), "{\"a\":1e+21}"},
      {Json::parse("{\"a\":1.5e-7}"), "{\"a\":1.5e-7}"},
      {Json::parse("{\"a\":0.000001}"), "{\"a\":0.000001}"},
      {Json::parse("{\"a\":123456789012345678901}"), "{\"a\":123456789012345680000}"},
      {Json::parse("{\"a\":12345678901234567890}"), "{\"a\":12345678901234567000}"},
      {Json::parse("{\"a\":-2.5}"), "{\"a\":-2.5}"},
      {Json::parse("{\"a\":\"\\u0001\\n\\\"é😀\",\"b\":null,\"c\":true}"),
       "{\"a\":\"\\u0001\\n\\\"é😀\",\"b\":null,\"c\":true}"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(tailleJsonPage(c.valeur), c.page.size());
  }
}

// Through the endpoint: the device gets the check's own message, nothing is kept.
TEST_F(Regles, FicheRefuseeParLeControleCommun) {
  const Json r = lireRegles(VESTRA_LIMITES);
  const std::string jeton = connecter("awa", "pin1", "mdp1");
  int n = 0;
  for (const auto& cas : r["cas"]) {
    SCOPED_TRACE(cas["cas"].get<std::string>());
    const Json fiche = ficheDuCas(cas["fiche"]);
    auto rep = muter(
        jeton,
        {{"type", "upsert"}, {"table", cas["table"]}, {"op_uuid", "lim-" + std::to_string(++n)}, {"record", fiche}});
    if (cas["attendu"].contains("ok")) {
      EXPECT_EQ(rep.code, 200) << rep.corps;
    } else {
      EXPECT_EQ(rep.code, 400) << rep.corps;
      EXPECT_EQ(rep.json(), (Json{{"erreur", cas["attendu"]["erreur"]}, {"ok", false}}));
    }
  }
  const Json tirage = Json::parse(serveur->tirer());
  std::size_t acceptes = 0;
  for (const auto& cas : r["cas"]) acceptes += cas["attendu"].contains("ok") ? 1 : 0;
  EXPECT_EQ(tirage["mutations"].size(), acceptes);
}

}  // namespace
}  // namespace vestra::lan::test
