/*
 * Tests ecrireFichierAtomique against the real file system: it replaces a file whole, creates
 * missing parent folders, applies the requested access mode, and leaves no temporary file behind.
 * Each test works in its own folder, emptied before and after.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "plateforme/fichiers.h"

namespace fs = std::filesystem;
using vestra::plateforme::Acces;
using vestra::plateforme::ecrireFichierAtomique;

namespace {

// Reads the whole file as bytes, with no newline translation.
std::string lire(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream o;
  o << f.rdbuf();
  return o.str();
}

struct Fichiers : ::testing::Test {
  // One folder per test: ctest runs the tests of this program side by side.
  fs::path dossier =
      fs::path(::testing::TempDir()) /
      ("vestra-fichiers-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  // Cleared before and after, so leftovers from an aborted run never change the entry counts.
  void SetUp() override { fs::remove_all(dossier); }
  void TearDown() override { fs::remove_all(dossier); }
};

}  // namespace

TEST_F(Fichiers, RemplaceSansResteEtAvecSesDroits) {
  const fs::path etat = dossier / "a" / "b" / "etat.json";
  ASSERT_EQ(ecrireFichierAtomique(etat, "premier", Acces::Proprietaire), std::nullopt);  // folders created
  ASSERT_EQ(ecrireFichierAtomique(etat, "second", Acces::Proprietaire), std::nullopt);
  EXPECT_EQ(lire(etat), "second");
  // Proprietaire must give read and write to the owner only, whatever the process umask.
  EXPECT_EQ(fs::status(etat).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  const fs::path document = dossier / "a" / "facture.pdf";
  ASSERT_EQ(ecrireFichierAtomique(document, "", Acces::Usuel), std::nullopt);
  EXPECT_TRUE(fs::is_regular_file(document));
  std::ofstream(dossier / "a" / "temoin") << "";  // what any new file of the user gets
  // Usuel must give the same permissions as a file opened the ordinary way.
  EXPECT_EQ(fs::status(document).permissions(), fs::status(dossier / "a" / "temoin").permissions());
  fs::remove(dossier / "a" / "temoin");
  // Exactly two entries prove the temporary files of all three writes are gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(dossier / "a"), fs::directory_iterator()), 2);  // b/ and the document
}

// A name that just fits still gets its temporary file beside it.
TEST_F(Fichiers, NomLePlusLong) {
  // 255 characters is the usual limit for one name, so the temporary file must not add to the
  // target's name length.
  const fs::path cible = dossier / std::string(255, 'n');
  ASSERT_EQ(ecrireFichierAtomique(cible, "x", Acces::Usuel), std::nullopt);
  EXPECT_EQ(lire(cible), "x");
  EXPECT_EQ(std::distance(fs::directory_iterator(dossier), fs::directory_iterator()), 1);
}

TEST_F(Fichiers, EchecDonneSaCauseEtLaisseLaCible) {
  const fs::path cible = dossier / "occupe";
  // A non-empty directory cannot be replaced by a file, so the write must fail.
  fs::create_directories(cible / "dedans");
  const auto erreur = ecrireFichierAtomique(cible, "x", Acces::Usuel);
  ASSERT_TRUE(erreur.has_value());
  EXPECT_FALSE(erreur->empty());
  // The cause text must be a real error, not the system's text for success.
  EXPECT_NE(*erreur, "Success");
  EXPECT_TRUE(fs::is_directory(cible / "dedans"));
  // One entry, the untouched directory: the failed write removed its temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dossier), fs::directory_iterator()), 1);  // no temporary file left
}
