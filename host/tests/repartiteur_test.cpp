/*
 * Tests the command dispatcher: each command is registered with typed argument rules, and
 * invoquerEtAttendre checks the arguments before the handler ever runs. Refusals return texts
 * built by the message helpers, so the tests compare them exactly. A command flagged as slow runs
 * on another thread and its exceptions become errors behind its own prefix; other commands answer
 * on the caller's thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "pont/repartiteur.h"

using namespace vestra::pont;

namespace {

// The executions counter lets the refusal test prove no handler ran.
struct Fixture : ::testing::Test {
  Repartiteur r;
  std::atomic<int> executions{0};

  void SetUp() override {
    // Fields in order: name, argument rules (name, type, optional bounds), runs on another thread,
    // error prefix, handler.
    r.enregistrer({"complet",
                   {{"texte", TypeJson::Texte},
                    {"nombre", TypeJson::Nombre, 0, 65535},
                    {"drapeau", TypeJson::Booleen},
                    {"objet", TypeJson::Objet},
                    {"liste", TypeJson::Liste}},
                   false,
                   {},
                   [this](const Json& a) {
                     ++executions;
                     // Echoes the "texte" argument so the caller can see it arrived unchanged.
                     return Resultat::succes(a["texte"]);
                   }});
    r.enregistrer({"sans_argument", {}, false, {}, [this](const Json&) {
                     ++executions;
                     return Resultat::succes();
                   }});
  }

  static Json argsValides() {
    return {{"texte", "t"}, {"nombre", 80}, {"drapeau", true}, {"objet", Json::object()}, {"liste", Json::array()}};
  }
};

}  // namespace

TEST_F(Fixture, AppelValideExecuteLaCommande) {
  // Sends the call and blocks until its result comes back.
  auto res = r.invoquerEtAttendre("complet", argsValides());
  ASSERT_TRUE(res.ok) << res.erreur;
  EXPECT_EQ(res.valeur, "t");
  EXPECT_EQ(executions, 1);
  // Extra members are ignored; a command without arguments accepts no object at all.
  auto plus = argsValides();
  plus["autre"] = 1;
  EXPECT_TRUE(r.invoquerEtAttendre("complet", plus).ok);
  // For a command with no arguments, null and an empty object are both accepted.
  EXPECT_TRUE(r.invoquerEtAttendre("sans_argument", nullptr).ok);
  EXPECT_TRUE(r.invoquerEtAttendre("sans_argument", Json::object()).ok);
}

TEST_F(Fixture, RefusAvantExecution) {
  struct Cas {
    const char* nom;
    std::string cle;  // argument to change ("" = replace the whole object)
    Json valeur;      // discarded value means: remove the key
    bool retirer;
    std::string attendu;
  };
  // Default-constructed, so null.
  const Json rien;
  const std::vector<Cas> cas = {
      {"complet", "texte", rien, true, messageArgumentManquant("texte")},
      {"complet", "texte", nullptr, false, messageArgumentManquant("texte")},
      {"complet", "texte", 12, false, messageArgumentMauvaisType("texte", TypeJson::Texte)},
      {"complet", "nombre", "80", false, messageArgumentMauvaisType("nombre", TypeJson::Nombre)},
      {"complet", "nombre", true, false, messageArgumentMauvaisType("nombre", TypeJson::Nombre)},
      {"complet", "nombre", 65536, false, messageArgumentHorsBornes("nombre", 0, 65535)},
      {"complet", "nombre", -1, false, messageArgumentHorsBornes("nombre", 0, 65535)},
      {"complet", "drapeau", "true", false, messageArgumentMauvaisType("drapeau", TypeJson::Booleen)},
      {"complet", "drapeau", 1, false, messageArgumentMauvaisType("drapeau", TypeJson::Booleen)},
      {"complet", "objet", Json::array(), false, messageArgumentMauvaisType("objet", TypeJson::Objet)},
      {"complet", "liste", Json::object(), false, messageArgumentMauvaisType("liste", TypeJson::Liste)},
      {"inconnue", "", rien, false, messageCommandeInconnue("inconnue")},
  };
  for (const auto& c : cas) {
    Json args = argsValides();
    // Either remove the key, replace its value, or, when the key is empty, send the valid object
    // unchanged.
    if (c.retirer) args.erase(c.cle);
    else if (!c.cle.empty()) args[c.cle] = c.valeur;
    auto res = r.invoquerEtAttendre(c.nom, args);
    EXPECT_FALSE(res.ok) << c.cle;
    EXPECT_EQ(res.erreur, c.attendu);
  }
  // For "complet", anything other than an object is refused, null included, unlike a command with
  // no arguments.
  for (const Json& pasObjet : {Json(nullptr), Json::array(), Json("x"), Json(3)}) {
    auto res = r.invoquerEtAttendre("complet", pasObjet);
    EXPECT_EQ(res.erreur, messageArgumentsPasObjet());
  }
  // Counted across all refusals: validation always ran before execution.
  EXPECT_EQ(executions, 0);
  EXPECT_EQ(messageArgumentManquant("port"), "Appel refusé : argument « port » manquant");
}

TEST(Repartiteur, CommandeReseauSurUnAutreFil) {
  Repartiteur r;
  r.enregistrer({"lente", {}, true, "Tâche interrompue : ", [](const Json&) {
                   std::ostringstream o;
                   o << std::this_thread::get_id();
                   return Resultat::succes(o.str());
                 }});
  r.enregistrer({"cassee", {}, true, "Découverte interrompue : ", [](const Json&) -> Resultat {
                   throw std::runtime_error("plus de mémoire");
                 }});
  r.enregistrer({"locale_cassee", {}, false, {}, [](const Json&) -> Resultat { throw std::runtime_error("boum"); }});
  std::ostringstream ici;
  ici << std::this_thread::get_id();
  auto res = r.invoquerEtAttendre("lente", nullptr);
  ASSERT_TRUE(res.ok);
  // The handler returned its own thread id, which must differ from the test's.
  EXPECT_NE(res.valeur.get<std::string>(), ici.str());
  // The exception text is appended to the command's own prefix.
  EXPECT_EQ(r.invoquerEtAttendre("cassee", nullptr).erreur, "Découverte interrompue : plus de mémoire");
  // A command on the caller's thread without a prefix gets the default "Commande interrompue : ".
  EXPECT_EQ(r.invoquerEtAttendre("locale_cassee", nullptr).erreur, "Commande interrompue : boum");

  // Ordinary commands answer on the caller's thread, before invoquer returns.
  r.enregistrer({"ici", {}, false, {}, [](const Json&) { return Resultat::succes(1); }});
  bool repondu = false;
  // The callback has already run when invoquer returns, so a plain bool is enough.
  r.invoquer("ici", nullptr, [&](Resultat) { repondu = true; });
  EXPECT_TRUE(repondu);
}
