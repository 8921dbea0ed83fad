// Backup files, their rotation, the protected key and the journal's head, through the
// bridge's commands as the page calls them, on a temporary folder.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "pont/repartiteur.h"
#include "sauvegarde/commandes_sauvegarde.h"
#include "sauvegarde/sauvegardes.h"
#include "tests/systeme_essai.h"

namespace fs = std::filesystem;
using namespace vestra;
using pont::Json;

namespace {

// One day in milliseconds, the same length the rotation uses.
constexpr std::int64_t J = 86'400'000;
// Monday 2026-12-14 00:00 UTC.
constexpr std::int64_t kLundi = 1'797'206'400'000;

// Reads a whole file as bytes; a missing file gives an empty string.
std::string lire(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Standard base64 with '=' padding, used to hand bytes to the command the way the page does: each
// full group of 3 bytes gives 4 characters, a trailing single byte gives 2 characters and "==",
// and 2 trailing bytes give 3 characters and "=".
std::string base64(std::string_view octets) {
  static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string r;
  std::size_t i = 0;
  // i + 2 < size keeps all three reads of a group in range.
  for (; i + 2 < octets.size(); i += 3) {
    const auto n = (std::uint32_t(std::uint8_t(octets[i])) << 16) | (std::uint32_t(std::uint8_t(octets[i + 1])) << 8) |
                   std::uint8_t(octets[i + 2]);
    for (int k = 18; k >= 0; k -= 6) r.push_back(a[(n >> k) & 63]);
  }
  if (i < octets.size()) {
    std::uint32_t n = std::uint32_t(std::uint8_t(octets[i])) << 16;
    if (i + 1 < octets.size()) n |= std::uint32_t(std::uint8_t(octets[i + 1])) << 8;
    r.push_back(a[(n >> 18) & 63]);
    r.push_back(a[(n >> 12) & 63]);
    r.push_back(i + 1 < octets.size() ? a[(n >> 6) & 63] : '=');
    r.push_back('=');
  }
  return r;
}

// Each test gets its own random folder under the temp directory, with HOME pointing inside it and
// the state folder beside it; the backup commands are registered on r with the test system double.
class Sauvegardes : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device alea;
    // The random suffix keeps concurrent runs from sharing a folder.
    racine = fs::temp_directory_path() / ("vestra-sauvegardes-" + std::to_string(alea()));
    fs::create_directories(racine / "maison");
    sauvegarde::ContexteSauvegarde ctx;
    ctx.env = plateforme::environnementFixe({{"HOME", (racine / "maison").string()}});
    // The commands keep this pointer; r is declared after systeme, so it is destroyed first and
    // never outlives it.
    ctx.systeme = &systeme;
    ctx.dossierEtat = racine / "etat";
    sauvegarde::enregistrerCommandesSauvegarde(r, ctx);
  }
  // Removes everything a test wrote, including the default backups folder under the fixed HOME.
  void TearDown() override { fs::remove_all(racine); }

  // An empty dossier asks the command for the default backups folder.
  pont::Resultat ecrire(const std::string& nom, std::string_view octets, bool automatique,
                        const std::string& dossier = "") {
    return r.invoquerEtAttendre(
        "ecrire_sauvegarde",
        {{"nomFichier", nom}, {"contenuBase64", base64(octets)}, {"dossier", dossier}, {"automatique", automatique}});
  }
  std::set<std::string> fichiers(const fs::path& d) {
    std::set<std::string> s;
    for (const auto& e : fs::directory_iterator(d)) s.insert(e.path().filename().string());
    return s;
  }

  fs::path racine;
  test::SystemeEssai systeme;
  pont::Repartiteur r;
};

}  // namespace

TEST(NomsSauvegardes, SeulsLesNomsAutomatiquesDonnentUnInstant) {
  const struct {
    std::string nom;
    std::optional<std::int64_t> attendu;
  } cas[] = {
      {"orv-sauvegarde-auto-1797206400000.vestra.json", 1797206400000},
      {"orv-sauvegarde-auto-0.vestra.json", 0},
      {"orv-sauvegarde-1797206400000.vestra.json", std::nullopt},
      {"orv-sauvegarde-auto-.vestra.json", std::nullopt},
      {"orv-sauvegarde-auto-12a.vestra.json", std::nullopt},
      {"orv-sauvegarde-auto-12.vestra.json.tmp-ab12", std::nullopt},
      {"orv-sauvegarde-auto-99999999999999999.vestra.json", std::nullopt},
  };
  // Covers a name without the auto part, an empty time, a non-digit, a temporary suffix after the
  // extension, and 17 digits, one over the 16-character limit.
  for (const auto& c : cas) EXPECT_EQ(sauvegarde::instantSauvegardeAuto(c.nom), c.attendu) << c.nom;
  EXPECT_EQ(sauvegarde::nomSauvegardeAuto(42), "orv-sauvegarde-auto-42.vestra.json");
}

TEST(RotationSauvegardes, GardeSeptJoursPuisQuatreSemaines) {
  const struct {
    const char* cas;
    std::vector<std::int64_t> instants;
    std::set<std::int64_t> supprimes;
  } cas[] = {
      {"rien", {}, {}},
      {"sept jours de suite",
       {kLundi, kLundi + J, kLundi + 2 * J, kLundi + 3 * J, kLundi + 4 * J, kLundi + 5 * J, kLundi + 6 * J},
       {}},
      {"deux le même jour : la plus ancienne part", {kLundi + 10, kLundi + 20}, {kLundi + 10}},
      // 7 days kept (days 0..-6), then one per week for 4 weeks, the fifth week goes.
      {"trente-six jours d'affilée",
       [] {
         std::vector<std::int64_t> v;
         // 36 consecutive days ending on kLundi, newest first.
         for (int i = 0; i < 36; ++i) v.push_back(kLundi - i * J);
         return v;
       }(),
       [] {
         std::set<std::int64_t> s;
         // Kept: days 0..-6 (Monday back to Tuesday of the week before), then the
         // newest left of each earlier week: Monday -7, Sunday -8, Sunday -15, Sunday -22.
         for (int i = 7; i < 36; ++i)
           if (i != 7 && i != 8 && i != 15 && i != 22) s.insert(kLundi - i * J);
         return s;
       }()},
      {"une par semaine sur douze semaines",
       [] {
         std::vector<std::int64_t> v;
         // Twelve Mondays one week apart: each is its own day and its own week.
         for (int i = 0; i < 12; ++i) v.push_back(kLundi - i * 7 * J);
         return v;
       }(),
       // The seven newest days that have one, then four weeks: the twelfth goes.
       {kLundi - 11 * 7 * J}},
  };
  for (const auto& c : cas) {
    // Compared as sets, since the order of the returned times is not part of the rule.
    const auto r = sauvegarde::aSupprimer(c.instants);
    EXPECT_EQ(std::set<std::int64_t>(r.begin(), r.end()), c.supprimes) << c.cas;
  }
}

// With an empty dossier the file lands under HOME's Documents, in the cleaned product folder's
// Sauvegardes, and the answer carries that full path.
TEST_F(Sauvegardes, EcritDansLeDossierParDefautEtRelit) {
  const std::string octets = "{\n  \"version\": 1\n}";
  const auto res = ecrire("orv-copie-avant-restauration-5.vestra.json", octets, false);
  ASSERT_TRUE(res.ok) << res.erreur;
  const fs::path attendu =
      racine / "maison" / "Documents" / "VESTRA Orvalis" / "Sauvegardes" / "orv-copie-avant-restauration-5.vestra.json";
  EXPECT_EQ(res.valeur["chemin"], attendu.string());
  EXPECT_EQ(lire(attendu), octets);
}

TEST_F(Sauvegardes, LaRotationNeSupprimeQuApresUneEcritureReussie) {
  const fs::path cle = racine / "cle-usb";
  fs::create_directories(cle);
  // Twelve days of automatic backups, plus a manual one and a safety copy that the
  // rotation never touches.
  for (int i = 12; i >= 1; --i) std::ofstream(cle / sauvegarde::nomSauvegardeAuto(kLundi - i * J)) << "x";
  std::ofstream(cle / "orv-sauvegarde-1.vestra.json") << "m";
  std::ofstream(cle / "orv-copie-avant-restauration-2.vestra.json") << "s";
  const auto avant = fichiers(cle);

  // A full disk: the new one is not there, and every older one stays.
  systeme.fairePanneEcriture(test::SystemeEssai::toujours());
  const auto plein = ecrire(sauvegarde::nomSauvegardeAuto(kLundi), "nouvelle", true, cle.string());
  EXPECT_FALSE(plein.ok);
  // The error starts with the full-disk wording, so the failure's cause was recognised as lack of
  // space.
  EXPECT_EQ(plein.erreur.rfind("Espace disque insuffisant", 0), 0u) << plein.erreur;
  // No file was added or removed: the rotation never ran.
  EXPECT_EQ(fichiers(cle), avant);

  systeme.reparer();
  const auto res = ecrire(sauvegarde::nomSauvegardeAuto(kLundi), "nouvelle", true, cle.string());
  ASSERT_TRUE(res.ok) << res.erreur;
  // Days 0..-6, then Monday -7 (its week) and Sunday -8 (the week before); -9..-12 go.
  std::set<std::string> attendus{"orv-sauvegarde-1.vestra.json", "orv-copie-avant-restauration-2.vestra.json"};
  for (int i = 0; i <= 8; ++i) attendus.insert(sauvegarde::nomSauvegardeAuto(kLundi - i * J));
  EXPECT_EQ(fichiers(cle), attendus);
  // Days -9 to -12 share the week of day -8, which is already kept, so 4 files go.
  EXPECT_EQ(res.valeur["supprimees"].get<int>(), 4);
  EXPECT_EQ(lire(cle / sauvegarde::nomSauvegardeAuto(kLundi)), "nouvelle");
  // etat_sauvegardes reports the newest automatic time found in that folder.
  EXPECT_EQ(r.invoquerEtAttendre("etat_sauvegardes", {{"dossier", cle.string()}}).valeur["derniere"], kLundi);
}

TEST_F(Sauvegardes, RefuseLesNomsEtDossiersDouteux) {
  const struct {
    const char* cas;
    std::string nom;
    bool automatique;
    std::string dossier;
  } cas[] = {
      {"pas une sauvegarde", "notes.txt", false, ""},
      {"un nom automatique mal formé", "orv-sauvegarde-auto-x.vestra.json", true, ""},
      {"un dossier relatif", "orv-sauvegarde-1.vestra.json", false, "cle-usb"},
  };
  // Each of these is refused by the command.
  for (const auto& c : cas) EXPECT_FALSE(ecrire(c.nom, "x", c.automatique, c.dossier).ok) << c.cas;
  // A name that climbs out of the folder is cleaned into it.
  const auto res = ecrire("../../orv-sauvegarde-1.vestra.json", "x", false, (racine / "d").string());
  ASSERT_TRUE(res.ok);
  EXPECT_EQ(fs::path(res.valeur["chemin"].get<std::string>()).parent_path(), racine / "d");
}

TEST_F(Sauvegardes, LaCleEstGardeePourLeSeulProprietaire) {
  EXPECT_TRUE(r.invoquerEtAttendre("lire_cle_sauvegarde", Json::object()).valeur.is_null());
  ASSERT_TRUE(r.invoquerEtAttendre("garder_cle_sauvegarde", {{"cle", "{\"k\":\"abc\"}"}}).ok);
  EXPECT_EQ(r.invoquerEtAttendre("lire_cle_sauvegarde", Json::object()).valeur, "{\"k\":\"abc\"}");
  // The key file must sit in the state folder with only the owner's read and write bits set.
  struct stat etat {};
  ASSERT_EQ(::stat((racine / "etat" / sauvegarde::kFichierCle).c_str(), &etat), 0);
  EXPECT_EQ(etat.st_mode & 0777, 0600u);
  // etat_sauvegardes reports whether a key is stored: true here, false once oublier has run.
  EXPECT_TRUE(r.invoquerEtAttendre("etat_sauvegardes", {{"dossier", ""}}).valeur["cle"].get<bool>());
  ASSERT_TRUE(r.invoquerEtAttendre("oublier_cle_sauvegarde", Json::object()).ok);
  EXPECT_TRUE(r.invoquerEtAttendre("lire_cle_sauvegarde", Json::object()).valeur.is_null());
  EXPECT_FALSE(r.invoquerEtAttendre("etat_sauvegardes", {{"dossier", ""}}).valeur["cle"].get<bool>());
  // A file that is not a sealed secret is refused, not taken for a key.
  std::ofstream(racine / "etat" / sauvegarde::kFichierCle) << "n'importe quoi";
  // Reading fails with an error instead of answering null, so a damaged key is told apart from no
  // key.
  EXPECT_FALSE(r.invoquerEtAttendre("lire_cle_sauvegarde", Json::object()).ok);
}

TEST_F(Sauvegardes, LaTeteDuJournalSurvitEtSeRefuseMalFormee) {
  // Before any write, the head reads as null.
  EXPECT_TRUE(r.invoquerEtAttendre("lire_tete_journal", Json::object()).valeur.is_null());
  // A 64-character digest is accepted, while the 3-character one below is refused.
  const std::string h(64, 'a');
  ASSERT_TRUE(r.invoquerEtAttendre("ecrire_tete_journal", {{"total", 3}, {"dernier", h}}).ok);
  const auto lu = r.invoquerEtAttendre("lire_tete_journal", Json::object()).valeur;
  EXPECT_EQ(lu["total"], 3);
  EXPECT_EQ(lu["dernier"], h);
  const struct {
    const char* cas;
    Json args;
  } cas[] = {
      {"total fractionnaire", {{"total", 1.5}, {"dernier", h}}},
      {"total négatif", {{"total", -1}, {"dernier", h}}},
      {"empreinte courte", {{"total", 4}, {"dernier", "abc"}}},
  };
  // Each malformed head is refused, and the stored head stays at total 3.
  for (const auto& c : cas) EXPECT_FALSE(r.invoquerEtAttendre("ecrire_tete_journal", c.args).ok) << c.cas;
  EXPECT_EQ(r.invoquerEtAttendre("lire_tete_journal", Json::object()).valeur["total"], 3);
  // With every write failing, the atomic write leaves the previous head readable with total 3.
  systeme.fairePanneEcriture(test::SystemeEssai::toujours());
  EXPECT_FALSE(r.invoquerEtAttendre("ecrire_tete_journal", {{"total", 4}, {"dernier", h}}).ok);
  EXPECT_EQ(r.invoquerEtAttendre("lire_tete_journal", Json::object()).valeur["total"], 3);
}
