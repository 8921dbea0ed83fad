/*
 * Tests the host's file and link commands through the dispatcher. Each test uses its own home
 * folder and an opener that records its target instead of launching anything. The free functions
 * those commands rely on are tested too: base64 decoding, the external link filter, process
 * launching, and the repair of text into displayable UTF-8. The saving tests check the returned
 * path, the bytes on disk, what the opener received, and that no temporary file remains.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "plateforme/processus.h"
#include "pont/commandes.h"

namespace fs = std::filesystem;
using namespace vestra::pont;

TEST(Base64, Table) {
  struct Cas {
    std::string entree;
    bool ok;
    std::string octets;
  };
  // Lines of 76 characters ending in CRLF, the way mail encoders split base64; the decoder must
  // skip the breaks.
  std::string long76;
  std::string attenduLong;
  for (int i = 0; i < 200; ++i) attenduLong.push_back(static_cast<char>(i));
  {
    // The same 200 bytes, encoded with a line break every 76 characters.
    const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string b;
    for (std::size_t i = 0; i < attenduLong.size(); i += 3) {
      // Each group of up to 3 input bytes becomes 24 bits, then 4 characters, with '=' for each
      // missing byte.
      std::uint32_t v = static_cast<unsigned char>(attenduLong[i]) << 16;
      std::size_t n = std::min<std::size_t>(3, attenduLong.size() - i);
      if (n > 1) v |= static_cast<unsigned char>(attenduLong[i + 1]) << 8;
      if (n > 2) v |= static_cast<unsigned char>(attenduLong[i + 2]);
      b.push_back(a[(v >> 18) & 63]);
      b.push_back(a[(v >> 12) & 63]);
      b.push_back(n > 1 ? a[(v >> 6) & 63] : '=');
      b.push_back(n > 2 ? a[v & 63] : '=');
    }
    for (std::size_t i = 0; i < b.size(); i += 76) long76 += b.substr(i, 76) + "\r\n";
  }
  // The listed whitespace (space, tab, LF, CR, form feed) is skipped and decoding stops at the
  // first '='. Leftover bits that make no full byte are dropped, and any character outside the
  // standard alphabet, UTF-8 bytes included, fails.
  const std::vector<Cas> cas = {
      {"QUJD", true, "ABC"},
      {"QUJD=", true, "ABC"},
      {"QU*D", false, ""},
      {"", true, ""},
      {" Q U\tJ\nD\r\f", true, "ABC"},
      {"QQ", true, "A"},  // trailing bits dropped
      {"QQ==", true, "A"},
      {"QUI=", true, "AB"},
      {"Q", true, ""},          // six bits make no byte
      {"QQ==QUJD", true, "A"},  // decoding stops at the first "="
      {"QQ=*", true, "A"},      // nothing after "=" is looked at
      {"QU-D", false, ""},      // URL-safe alphabet is not the standard one
      {"QU_D", false, ""},
      {"QUJD\v", false, ""},  // vertical tab is not in the white-space list
      {"QUJ\xC3\xA9", false, ""},
      {"/+/+", true, "\xff\xef\xfe"},
      {long76, true, attenduLong},
  };
  for (const auto& c : cas) {
    std::string sortie;
    EXPECT_EQ(decoderBase64(c.entree, sortie), c.ok) << c.entree;
    if (c.ok) {
      EXPECT_EQ(sortie, c.octets) << c.entree;
    }
  }
}

TEST(LienWhatsApp, PrefixeExact) {
  struct Cas {
    const char* url;
    bool accepte;
  } cas[] = {
      {"https://wa.me/242060000000?text=Bonjour%20!", true},
      {"https://wa.me/", true},
      {"HTTPS://wa.me/242", false},
      {"https://WA.ME/242", false},
      {"https://wa.me", false},
      {"https://wa.me?text=x", false},
      {"https://wa.me.exemple.com/", false},
      {"http://wa.me/242", false},
      {" https://wa.me/242", false},
      {"https://exemple.com/https://wa.me/", false},
      {"file:///etc/passwd", false},
      {"https://wa.me/242\n--x", false},
      {"", false},
  };
  // Only the exact lowercase https prefix followed by a slash is accepted. Another scheme, letter
  // case or host suffix is refused, and so are a leading space, the prefix embedded in another
  // URL, and a newline after it.
  for (const auto& c : cas) EXPECT_EQ(estLienWhatsApp(c.url), c.accepte) << c.url;
}

namespace {

struct Commandes : ::testing::Test {
  fs::path maison;
  Repartiteur r;
  std::vector<std::string> lancements;
  std::optional<std::string> echecLancement;

  // The folder is named after the current test and removed first, so leftovers from an earlier
  // failed run cannot change the result.
  void SetUp() override {
    maison = fs::path(::testing::TempDir()) /
             ("vestra-cmd-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(maison);
    fs::create_directories(maison);
    ContexteCommandes ctx;
    // HOME and XDG_CONFIG_HOME point inside the test folder, so the Documents folder is resolved
    // there.
    ctx.env = vestra::plateforme::environnementFixe(
        {{"HOME", maison.string()}, {"XDG_CONFIG_HOME", (maison / ".config").string()}});
    // Records the target and answers echecLancement: nullopt means the launch succeeded, and a
    // text is its failure cause.
    ctx.ouvrir = [this](const std::string& cible) {
      lancements.push_back(cible);
      return echecLancement;
    };
    enregistrerCommandesFichiers(r, ctx);
  }
  void TearDown() override { fs::remove_all(maison); }

  Resultat enregistrer(const std::string& dossier, const std::string& nom, const std::string& b64,
                       bool ouvrir = false) {
    return r.invoquerEtAttendre(
        "enregistrer_fichier_local",
        {{"dossierApp", dossier}, {"nomFichier", nom}, {"contenuBase64", b64}, {"ouvrirApres", ouvrir}});
  }
  static std::string lire(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream o;
    o << f.rdbuf();
    return o.str();
  }
  std::size_t fichiersDans(const fs::path& d) {
    // Counts every entry, so a temporary file left beside the target would show.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(d), fs::directory_iterator()));
  }
};

}  // namespace

TEST_F(Commandes, EnregistreDansDocuments) {
  // The ".." in the name becomes "_", and the file stays in the product folder.
  auto res = enregistrer("VESTRA Orvalis", "../rapport.pdf", "QUJD");
  ASSERT_TRUE(res.ok) << res.erreur;
  const fs::path attendu = maison / "Documents" / "VESTRA Orvalis" / "_rapport.pdf";
  EXPECT_EQ(res.valeur, attendu.string());
  EXPECT_EQ(lire(attendu), "ABC");
  EXPECT_TRUE(lancements.empty());

  // Same name again: replaced, with no temporary file left beside it.
  ASSERT_TRUE(enregistrer("VESTRA Orvalis", "../rapport.pdf", "WFla").ok);
  EXPECT_EQ(lire(attendu), "XYZ");
  // Only the final file remains after the replacement.
  EXPECT_EQ(fichiersDans(attendu.parent_path()), 1u);
}

TEST_F(Commandes, NomsDeRepli) {
  // A folder of ".." falls back to VESTRA and a name of dots to document-vestra.pdf; empty base64
  // is valid and writes an empty file.
  auto res = enregistrer("..", "a..b.pdf", "");
  ASSERT_TRUE(res.ok) << res.erreur;
  const fs::path attendu = maison / "Documents" / "VESTRA" / "document-vestra.pdf";
  EXPECT_EQ(res.valeur, attendu.string());
  EXPECT_TRUE(fs::exists(attendu));
  EXPECT_EQ(fs::file_size(attendu), 0u);  // empty content: an empty file

  res = enregistrer("Société", "Facture été 2026.pdf", "QUJD");
  ASSERT_TRUE(res.ok);
  // Each accented character becomes a single '_', in the folder name and in the file name.
  EXPECT_EQ(res.valeur, (maison / "Documents" / "Soci_t_" / "Facture _t_ 2026.pdf").string());
}

TEST_F(Commandes, OuvrirApresLanceLOuvreurAvecLeChemin) {
  auto res = enregistrer("VESTRA Orvalis", "fiche.pdf", "QUJD", true);
  ASSERT_TRUE(res.ok);
  ASSERT_EQ(lancements.size(), 1u);
  // The opener gets the same path the command returns.
  EXPECT_EQ(lancements[0], res.valeur.get<std::string>());
  // The opener's failure is not reported: the file is saved.
  echecLancement = "No such file or directory";
  EXPECT_TRUE(enregistrer("VESTRA Orvalis", "fiche.pdf", "QUJD", true).ok);
}

TEST_F(Commandes, Echecs) {
  auto res = enregistrer("VESTRA Orvalis", "x.pdf", "QU*D");
  EXPECT_EQ(res.erreur, "Caractère base64 invalide");
  // Decoding comes first, so a bad payload creates no folder.
  EXPECT_FALSE(fs::exists(maison / "Documents"));  // nothing created before the check

  // Documents is a file: the folder cannot be created.
  { std::ofstream(maison / "Documents") << "x"; }
  res = enregistrer("VESTRA Orvalis", "x.pdf", "QUJD");
  EXPECT_FALSE(res.ok);
  EXPECT_EQ(res.erreur.rfind("Création dossier impossible : ", 0), 0u) << res.erreur;
  fs::remove(maison / "Documents");

  // The file name is taken by a folder: the write fails and the folder is untouched.
  fs::create_directories(maison / "Documents" / "VESTRA Orvalis" / "x.pdf");
  res = enregistrer("VESTRA Orvalis", "x.pdf", "QUJD");
  EXPECT_FALSE(res.ok);
  EXPECT_EQ(res.erreur.rfind("Écriture fichier impossible : ", 0), 0u) << res.erreur;
  // The write fails and leaves no temporary file beside the folder.
  EXPECT_TRUE(fs::is_directory(maison / "Documents" / "VESTRA Orvalis" / "x.pdf"));
  EXPECT_EQ(fichiersDans(maison / "Documents" / "VESTRA Orvalis"), 1u);
}

TEST_F(Commandes, OuvrirUrlExterne) {
  const std::string lien = "https://wa.me/242060000000?text=Bonjour";
  auto res = r.invoquerEtAttendre("ouvrir_url_externe", {{"url", lien}});
  ASSERT_TRUE(res.ok) << res.erreur;
  EXPECT_TRUE(res.valeur.is_null());
  ASSERT_EQ(lancements.size(), 1u);
  EXPECT_EQ(lancements[0], lien);

  res = r.invoquerEtAttendre("ouvrir_url_externe", {{"url", "https://exemple.com/"}});
  EXPECT_EQ(res.erreur, kRefusLien);
  // The refused link never reaches the opener.
  EXPECT_EQ(lancements.size(), 1u);  // nothing opened

  echecLancement = "Permission denied";
  res = r.invoquerEtAttendre("ouvrir_url_externe", {{"url", lien}});
  // Unlike after a save, a failure of the opener is reported here, with its cause.
  EXPECT_EQ(res.erreur, "Ouverture externe impossible : Permission denied");
}

#ifdef _WIN32
TEST(Processus, LancementEtAttenteReels) {
  // lancerDetache answers nullopt when the program started and an error text when it did not.
  EXPECT_FALSE(vestra::plateforme::lancerDetache({"cmd.exe", "/c", "exit"}).has_value());
  auto erreur = vestra::plateforme::lancerDetache({"programme-absent-vestra-orvalis"});
  ASSERT_TRUE(erreur.has_value());
  EXPECT_FALSE(erreur->empty());
  // The program's status and output come back; nothing is left waiting.
  const auto r = vestra::plateforme::executerEtAttendre({"cmd.exe", "/c", "echo sortie& exit 3"}, 1024, 30000);
  ASSERT_TRUE(std::holds_alternative<vestra::plateforme::SortieProgramme>(r));
  const auto& sortie = std::get<vestra::plateforme::SortieProgramme>(r);
  EXPECT_EQ(sortie.code, 3);
  EXPECT_EQ(sortie.sortie.rfind("sortie", 0), 0u) << sortie.sortie;
  const auto absent = vestra::plateforme::executerEtAttendre({"programme-absent-vestra-orvalis"}, 1024, 30000);
  ASSERT_TRUE(std::holds_alternative<vestra::plateforme::EchecProgramme>(absent));
  // A program that cannot be started is reported as a launch failure, not as an exit status.
  EXPECT_TRUE(std::get<vestra::plateforme::EchecProgramme>(absent).lancement);
  // programmeSysteme resolves the bare name to a full path, which the backslash before it shows.
  EXPECT_NE(vestra::plateforme::programmeSysteme("curl.exe").find("\\curl.exe"), std::string::npos);
}
#else
TEST(Processus, VecteursEtLancementReel) {
  // A path containing a space stays one argument.
  EXPECT_EQ(vestra::plateforme::commandeOuvertureXdg("/a b/f.pdf"),
            (std::vector<std::string>{"xdg-open", "/a b/f.pdf"}));
  EXPECT_FALSE(vestra::plateforme::lancerDetache({"true"}).has_value());
  auto erreur = vestra::plateforme::lancerDetache({"programme-absent-vestra-orvalis"});
  ASSERT_TRUE(erreur.has_value());
  EXPECT_FALSE(erreur->empty());
  // An argument is never read by a shell: "touch" gets one argument and makes one file
  // with the whole text as its name; a shell would also have made the second one.
  const fs::path dossier = fs::path(::testing::TempDir());
  // A shell would run the text after ';' and create this file in the working folder.
  const fs::path second = fs::current_path() / "vestra-temoin-shell";
  const fs::path entier = dossier / "vestra-temoin-entier; touch vestra-temoin-shell";
  fs::remove(second);
  fs::remove(entier);
  EXPECT_FALSE(vestra::plateforme::lancerDetache({"touch", entier.string()}).has_value());
  // Waits for the program's own effect (bounded, so a program that never ran fails the test).
  for (int i = 0; i < 1000 && !fs::exists(entier); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fs::exists(entier));
  EXPECT_FALSE(fs::exists(second));
  fs::remove(entier);
}
#endif

TEST(TexteAffichable, RemplaceLesOctetsInvalides) {
  // Valid UTF-8 comes back unchanged.
  EXPECT_EQ(texteAffichable("/home/awa/été"), "/home/awa/été");
  // The stray byte becomes U+FFFD, the three bytes EF BF BD.
  EXPECT_EQ(texteAffichable("a\xff"
                            "b"),
            "a\xEF\xBF\xBD"
            "b");
  // A truncated sequence becomes one replacement character.
  EXPECT_EQ(texteAffichable("\xC3"), "\xEF\xBF\xBD");
  // Each byte of the encoded surrogate is replaced on its own, giving three replacements.
  EXPECT_EQ(texteAffichable("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
}
