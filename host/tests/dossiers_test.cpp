/*
 * Tests the platform helpers that turn user text into a usable file name and that choose the
 * documents and application folders. Every folder test builds its environment from a map with
 * environnementFixe, so the results depend only on the row's variables and, for XDG, on
 * user-dirs.dirs files written to the temporary folder. Each table lists the rules in order of
 * precedence, ending with temporary-folder fallbacks.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "plateforme/dossiers.h"

namespace fs = std::filesystem;
using namespace vestra::plateforme;

// A row: the raw name and the name nettoyerNom must return.
struct CasNom {
  const char* entree;
  const char* attendu;
};

// Characters outside the kept set become "_", path separators included; edge spaces and dots are
// trimmed repeatedly; a name containing ".." or left empty gives the fallback.
TEST(NettoyerNom, Table) {
  const CasNom cas[] = {
      {"../rapport.pdf", "_rapport.pdf"},
      {"a..b.pdf", "DEF"},
      {"Facture été 2026.pdf", "Facture _t_ 2026.pdf"},
      {"éà!", "___"},  // only "_" left: still usable
      {"", "DEF"},
      {"   ", "DEF"},
      {"...", "DEF"},
      {".cache", "cache"},
      {"rapport.", "rapport"},
      {"  .x. ", "x"},  // trimmed, then the dots go
      {"C:\\Windows\\x.pdf", "C__Windows_x.pdf"},
      {"/etc/passwd", "_etc_passwd"},
      {"a\tb\nc", "a_b_c"},    // control characters are not white space to keep
      {"日本.txt", "__.txt"},  // one "_" per character, not per byte
      {"emoji 😀.pdf", "emoji _.pdf"},
      {"\xff\xfe.bin", "__.bin"},  // invalid UTF-8: one "_" per byte
      {"Nom_ok-1.2.csv", "Nom_ok-1.2.csv"},
      {". .", "DEF"},          // the dots uncover a lone space: nothing usable
      {". a .", "a"},          // never a leading or trailing space
      {"a . . b", "a . . b"},  // inner dots and spaces stay
  };
  // "DEF" is the fallback, so the rows show exactly when a name is rejected as a whole.
  for (const auto& c : cas) EXPECT_EQ(nettoyerNom(c.entree, "DEF"), c.attendu) << "entrée : " << c.entree;
}

// Precedence: USERPROFILE plus Documents, then LOCALAPPDATA itself, then the temporary-folder
// variables; an empty variable is skipped.
TEST(DossierDocuments, ReglesWindows) {
  struct Cas {
    std::map<std::string, std::string> env;
    fs::path attendu;
  } cas[] = {
      {{{"USERPROFILE", "C:/Users/awa"}, {"LOCALAPPDATA", "C:/Users/awa/AppData/Local"}}, "C:/Users/awa/Documents"},
      {{{"LOCALAPPDATA", "C:/Users/awa/AppData/Local"}}, "C:/Users/awa/AppData/Local"},
      {{{"USERPROFILE", ""}, {"LOCALAPPDATA", "L"}}, "L"},  // an empty value counts as unset
      {{{"TMPDIR", "/t"}, {"TMP", "/t"}, {"TEMP", "/t"}}, "/t"},
  };
  // Each row's map is the whole environment seen by the function.
  for (const auto& c : cas) EXPECT_EQ(dossierDocumentsWindows(environnementFixe(c.env)), c.attendu);
}

// Checks the XDG documents folder rules, from user-dirs.dirs through to the temporary-folder
// fallbacks.
TEST(DossierDocuments, ReglesXdg) {
  const fs::path config = fs::path(::testing::TempDir()) / "vestra-xdg-config";
  fs::create_directories(config);
  {
    std::ofstream f(config / "user-dirs.dirs");
    // Includes a comment line and an unrelated key, which must be skipped; "$HOME" is expanded and
    // the quoted value may contain a space.
    f << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_DOCUMENTS_DIR=\"$HOME/Mes "
         "documents\"\n";
  }
  const fs::path configAbsolu = fs::path(::testing::TempDir()) / "vestra-xdg-abs";
  fs::create_directories(configAbsolu);
  { std::ofstream(configAbsolu / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n"; }
  const fs::path configMaison = fs::path(::testing::TempDir()) / "vestra-xdg-maison";
  fs::create_directories(configMaison);
  { std::ofstream(configMaison / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/\"\n"; }

  struct Cas {
    std::map<std::string, std::string> env;
    fs::path attendu;
  } cas[] = {
      {{{"HOME", "/home/awa"}, {"XDG_CONFIG_HOME", config.string()}}, "/home/awa/Mes documents"},
      {{{"HOME", "/home/awa"}, {"XDG_CONFIG_HOME", configAbsolu.string()}}, "/srv/docs"},
      // "$HOME" itself means the documents folder is disabled: fall back to ~/Documents.
      {{{"HOME", "/home/awa"}, {"XDG_CONFIG_HOME", configMaison.string()}}, "/home/awa/Documents"},
      {{{"HOME", "/home/awa"}, {"XDG_CONFIG_HOME", "/inexistant"}}, "/home/awa/Documents"},
      {{{"HOME", "/home/awa"}, {"XDG_DOCUMENTS_DIR", "/d"}}, "/d"},
      {{{"HOME", "/home/awa"}, {"XDG_CONFIG_HOME", "/inexistant"}, {"XDG_DOCUMENTS_DIR", "docs"}},
       "/home/awa/Documents"},
      {{{"XDG_DATA_HOME", "/data"}}, "/data"},
      {{{"TMPDIR", "/t"}}, "/t"},
      {{}, "/tmp"},
  };
  // Row order follows precedence: the config file, then a usable XDG_DOCUMENTS_DIR (absolute
  // only), then HOME/Documents, then XDG_DATA_HOME, TMPDIR and /tmp.
  for (const auto& c : cas) EXPECT_EQ(dossierDocumentsXdg(environnementFixe(c.env)), c.attendu);
}

// The application folder is VESTRA/com.vestra.orvalis under the data folder, with webview one
// level below.
TEST(DossierApplication, DonneesLocalesEtWebview) {
  EXPECT_EQ(dossierWebview(environnementFixe({{"HOME", "/home/awa"}})),
            "/home/awa/.local/share/VESTRA/com.vestra.orvalis/webview");
  EXPECT_EQ(dossierApplication(environnementFixe({{"HOME", "/h"}, {"XDG_DATA_HOME", "/x/data"}})),
            "/x/data/VESTRA/com.vestra.orvalis");
  // A relative XDG_DATA_HOME is invalid by its own rules and ignored.
  EXPECT_EQ(dossierApplication(environnementFixe({{"HOME", "/h"}, {"XDG_DATA_HOME", "rel"}})),
            "/h/.local/share/VESTRA/com.vestra.orvalis");
  // With no HOME and no data variables, the temporary folder serves as the base.
  EXPECT_EQ(dossierApplication(environnementFixe({{"TMPDIR", "/t"}})), "/t/VESTRA/com.vestra.orvalis");
}
