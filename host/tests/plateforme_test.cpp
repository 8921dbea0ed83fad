// The platform layer's portable contract, run on every system: SHA-256 and random
// from the system's provider, constant-time compare, the Windows command-line
// quoting, and file effects on names with accents and on long paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "plateforme/aleatoire.h"
#include "plateforme/condensat.h"
#include "plateforme/fichiers.h"
#include "plateforme/processus.h"
#include "plateforme/systeme.h"

namespace fs = std::filesystem;
using namespace vestra::plateforme;

TEST(Sha256, VecteursPublies) {
  struct Cas {
    std::string entree;
    const char* attendu;
  };
  const std::vector<Cas> cas = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const auto& c : cas) EXPECT_EQ(sha256Hex(c.entree), c.attendu) << c.entree;
}

TEST(Sha256, FourniParMorceaux) {
  // One million "a" in uneven pieces gives the published digest.
  Sha256 c;
  const std::string bloc(997, 'a');
  std::size_t total = 0;
  while (total + bloc.size() <= 1000000) {
    c.ajouter(bloc.data(), bloc.size());
    total += bloc.size();
  }
  const std::string reste(1000000 - total, 'a');
  c.ajouter(reste.data(), reste.size());
  EXPECT_EQ(c.hex(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Aleatoire, SecretsHexadecimauxDistincts) {
  std::set<std::string> vus;
  for (int i = 0; i < 50; ++i) {
    const std::string s = secretHex(16);
    ASSERT_EQ(s.size(), 32u);
    EXPECT_EQ(s.find_first_not_of("0123456789abcdef"), std::string::npos) << s;
    vus.insert(s);
  }
  EXPECT_EQ(vus.size(), 50u);
  EXPECT_EQ(secretHex(0), "");
}

TEST(Aleatoire, EgaliteConstante) {
  struct Cas {
    std::string a, b;
    bool egaux;
  };
  for (const auto& c : std::vector<Cas>{{"", "", true},
                                        {"abc", "abc", true},
                                        {"abc", "abd", false},
                                        {"xbc", "abc", false},
                                        {"abc", "ab", false},
                                        {std::string("a\0b", 3), std::string("a\0c", 3), false}}) {
    EXPECT_EQ(egaliteConstante(c.a, c.b), c.egaux) << c.a << " / " << c.b;
  }
}

TEST(LigneCommandeWindows, GuillemetsEtObliques) {
  // The command line the C run-time parses back into the same vector.
  struct Cas {
    std::vector<std::string> argv;
    std::string ligne;
  };
  const std::vector<Cas> cas = {
      {{"curl.exe", "--silent"}, "curl.exe --silent"},
      {{"C:\\Program Files\\x.exe", "a b"}, "\"C:\\Program Files\\x.exe\" \"a b\""},
      {{"p", ""}, "p \"\""},
      {{"p", "dit \"oui\""}, "p \"dit \\\"oui\\\"\""},
      {{"p", "C:\\dossier avec espace\\"}, "p \"C:\\dossier avec espace\\\\\""},
      {{"p", "a\\\\b"}, "p a\\\\b"},
      {{"p", "a\\\"b"}, "p \"a\\\\\\\"b\""},
      // No shell reads the line: these stay plain characters.
      {{"p", "Bonjour&x=1", "%USERNAME%", "a|b"}, "p Bonjour&x=1 %USERNAME% a|b"},
      {{"p", "tab\there"}, "p \"tab\there\""},
  };
  for (const auto& c : cas) EXPECT_EQ(ligneCommandeWindows(c.argv), c.ligne) << c.ligne;
}

class FichiersSysteme : public ::testing::Test {
 protected:
  fs::path racine;
  void SetUp() override {
    racine = fs::temp_directory_path() /
             fs::path(u8"vestra-plateforme-é-" + std::u8string(reinterpret_cast<const char8_t*>(secretHex(4).c_str())));
    fs::remove_all(racine);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(long_(racine), ec);
  }
  // The standard library's own calls (used here to check) do not prefix long paths
  // on Windows: they get the "\\?\" form, the code under test never does.
  static fs::path long_(const fs::path& p) {
#ifdef _WIN32
    return fs::path(L"\\\\?\\" + fs::absolute(p).make_preferred().wstring());
#else
    return p;
#endif
  }
  static std::string lire(const fs::path& p) {
    std::ifstream f(long_(p), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
};

TEST_F(FichiersSysteme, AccentsEtCheminLong) {
  // A folder with accents, then a path well past 260 characters.
  fs::path dossier = racine / fs::path(u8"Société Kinshasa été");
  while (dossier.native().size() < 300) dossier /= fs::path(u8"sous-dossier-àéîõü-0123456789");
  Systeme& s = systemeReel();
  ASSERT_FALSE(s.creerDossiers(dossier).has_value());
  ASSERT_FALSE(s.creerDossiers(dossier).has_value());  // already there: fine
  const fs::path fichier = dossier / fs::path(u8"état.json");
  ASSERT_FALSE(ecrireFichierAtomique(fichier, "premier", Acces::Proprietaire).has_value());
  ASSERT_FALSE(ecrireFichierAtomique(fichier, "second", Acces::Proprietaire).has_value());
  ASSERT_FALSE(s.ajouter(fichier, "+suite", Acces::Proprietaire).has_value());
  EXPECT_EQ(lire(fichier), "second+suite");
  std::size_t nombre = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(long_(dossier))) ++nombre;
  EXPECT_EQ(nombre, 1u);  // no temporary file left
  const fs::path autre = dossier / "autre.json";
  ASSERT_FALSE(s.renommer(fichier, autre).has_value());
  EXPECT_FALSE(fs::exists(long_(fichier)));
  EXPECT_EQ(lire(autre), "second+suite");
  s.supprimer(autre);
  EXPECT_FALSE(fs::exists(long_(autre)));
}

TEST_F(FichiersSysteme, EchecsDecrits) {
  Systeme& s = systemeReel();
  ASSERT_FALSE(s.creerDossiers(racine).has_value());
  const fs::path occupe = racine / "occupe";
  ASSERT_FALSE(s.ecrire(occupe, "x", Acces::Usuel).has_value());
  // A folder cannot be made where a file is; the cause is the system's text.
  const auto erreur = s.creerDossiers(occupe / "dessous");
  ASSERT_TRUE(erreur.has_value());
  EXPECT_FALSE(erreur->empty());
  const auto ecriture = s.ecrire(racine / "absent" / "f.txt", "x", Acces::Usuel);
  ASSERT_TRUE(ecriture.has_value());
  EXPECT_FALSE(ecriture->empty());
}
