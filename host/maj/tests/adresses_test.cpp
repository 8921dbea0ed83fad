/*
 * Checks the pure rules behind the update commands: which manifest and download URLs pass for the
 * maker's host, the exact curl argument vectors, how curl's trailing status line is split from the
 * body, and how installer names are cleaned. Each list entry breaks one rule, and the URL is
 * streamed into the failure message so a loosened check shows which one slipped through.
 */
#include <gtest/gtest.h>

#include "maj/adresses.h"
#include "maj/commandes_maj.h"
#include "produit.h"

using namespace vestra::maj;

namespace {
const std::string kHote = "maj.vestra.example";
const std::string kManifeste = "https://maj.vestra.example/wp-json/vestra/v2/update/manifest";
const std::string kSecours = "https://maj.vestra.example/index.php?rest_route=/vestra/v2/update/manifest";
}  // namespace

// Every other test assumes this host, so the product's configured host must reduce through hoteNu
// to exactly it.
TEST(AdressesMaj, LeProduitNommeLHoteDuFabricant) { EXPECT_EQ(hoteNu(produit::kHoteMaj), kHote); }

TEST(AdressesMaj, ManifesteSurLesDeuxChemins) {
  for (const std::string& ok : {
           kManifeste,
           kManifeste + "?app=orvalis&current=2.2.0&platform=windows",
           kSecours,
           kSecours + "&app=orvalis&current=2.2.0&platform=windows",
           std::string("https://www.maj.vestra.example/wp-json/vestra/v2/update/manifest?app=orvalis"),
       }) {
    EXPECT_TRUE(manifesteAutorise(ok, kHote)) << ok;
    EXPECT_TRUE(manifesteAutorise(ok, "www." + kHote)) << ok;
  }
}

TEST(AdressesMaj, ManifesteRefuse) {
  for (const std::string& non : {
           std::string("http://maj.vestra.example/wp-json/vestra/v2/update/manifest"),
           std::string("HTTPS://maj.vestra.example/wp-json/vestra/v2/update/manifest"),
           std::string("https://maj.vestra.example.autre.example/wp-json/vestra/v2/update/manifest"),
           std::string("https://autre.example/wp-json/vestra/v2/update/manifest"),
           std::string("https://maj.vestra.example:8443/wp-json/vestra/v2/update/manifest"),
           std::string("https://maj.vestra.example@autre.example/wp-json/vestra/v2/update/manifest"),
           std::string("https://www.www.maj.vestra.example/wp-json/vestra/v2/update/manifest"),
           std::string("https://maj.vestra.example/wp-json/vestra/v2/update/manifest2"),
           std::string("https://maj.vestra.example/wp-json/vestra/v2/update/manifest&x=1"),
           std::string("https://maj.vestra.example/index.php?rest_route=/vestra/v2/update/manifest?x"),
           std::string("https://maj.vestra.example/wp-json/vestra/v2/update/"),
           std::string("https://maj.vestra.example/wp-json/vestra/v2/update/manifest?a=b c"),
           std::string("https://maj.vestra.example/wp-json/vestra/v2/update/manifest?a=\\"),
           std::string("https://maj.vestra.example/wp-json/vestra/v2/update/manifest\n"),
           std::string("https://maj.vestra.example/wp-json/vestra/v2/update/manifest?n=\xC3\xA9"),
           std::string("https://maj.vestra.example"),
           std::string(""),
       }) {
    EXPECT_FALSE(manifesteAutorise(non, kHote)) << non;
  }
  EXPECT_FALSE(manifesteAutorise(kManifeste, "")) << "sans hôte configuré, rien n'est permis";
}

// Any path is allowed for a download, but there must be one: the bare host is refused, as are
// other schemes, look-alike names and an IP address.
TEST(AdressesMaj, TelechargementSurLHoteSeulement) {
  EXPECT_TRUE(telechargementAutorise("https://maj.vestra.example/fichiers/setup.exe", kHote));
  EXPECT_TRUE(telechargementAutorise("https://www.maj.vestra.example/", kHote));
  EXPECT_FALSE(telechargementAutorise("https://maj.vestra.example", kHote));
  EXPECT_FALSE(telechargementAutorise("https://maj.vestra.example.autre.example/setup.exe", kHote));
  EXPECT_FALSE(telechargementAutorise("https://maj.vestra.exampl/setup.exe", kHote));
  EXPECT_FALSE(telechargementAutorise("http://maj.vestra.example/setup.exe", kHote));
  EXPECT_FALSE(telechargementAutorise("file:///etc/passwd", kHote));
  EXPECT_FALSE(telechargementAutorise("https://127.0.0.1/setup.exe", kHote));
}

// --disable must come first to keep curl's config file out, --proto =https refuses other schemes,
// --globoff stops [] and {} expansion, and -w appends a newline, the status and the redirect
// target after the body; without -L curl reports a redirect instead of following it.
TEST(AdressesMaj, ArgumentsDuManifeste) {
  const auto a = argumentsManifeste("curl", kManifeste, 12, std::nullopt);
  const std::vector<std::string> attendu = {"curl",
                                            "--disable",
                                            "--silent",
                                            "--show-error",
                                            "--globoff",
                                            "--proto",
                                            "=https",
                                            "--max-time",
                                            "12",
                                            "--user-agent",
                                            "VESTRA-App/2.1",
                                            "-H",
                                            "Accept: application/json",
                                            "-w",
                                            "\n%{http_code} %{redirect_url}",
                                            kManifeste};
  EXPECT_EQ(a, attendu);
}

// The download adds --fail so an error status fails instead of being saved, writes to the partial
// path with -o, and needs no newline before its -w line since the body goes to the file.
TEST(AdressesMaj, ArgumentsDuTelechargement) {
  const auto a =
      argumentsTelechargement("curl.exe", "https://maj.vestra.example/s.exe", "/d/s.exe.partiel", 180, std::nullopt);
  const std::vector<std::string> attendu = {"curl.exe",
                                            "--disable",
                                            "--fail",
                                            "--silent",
                                            "--show-error",
                                            "--globoff",
                                            "--proto",
                                            "=https",
                                            "--max-time",
                                            "180",
                                            "--user-agent",
                                            "VESTRA-App/2.1",
                                            "-o",
                                            "/d/s.exe.partiel",
                                            "-w",
                                            "%{http_code} %{redirect_url}",
                                            "https://maj.vestra.example/s.exe"};
  EXPECT_EQ(a, attendu);
}

// Test settings add the authority, a --connect-to sending every host and port to loopback, and
// --noproxy, while the URL stays last and --disable first.
TEST(AdressesMaj, ArgumentsDEssaiVersLaBoucleSeulement) {
  const auto a =
      argumentsTelechargement("curl", "https://maj.vestra.example/s.exe", "/d/f", 9, EssaiCurl{"/ac.pem", 4431});
  const std::vector<std::string> essai = {"--cacert", "/ac.pem", "--connect-to", "::127.0.0.1:4431", "--noproxy", "*"};
  EXPECT_NE(std::search(a.begin(), a.end(), essai.begin(), essai.end()), a.end());
  EXPECT_EQ(a.back(), "https://maj.vestra.example/s.exe");
  EXPECT_EQ(a[1], "--disable");
}

// Splits at the last newline: the body before it, "status redirect" after it, with spaces around
// each dropped.
TEST(AdressesMaj, SortieDuManifeste) {
  auto s = lireSortieManifeste("  {\"ok\":true}  \n200 ");
  EXPECT_EQ(s.corps, "{\"ok\":true}");
  EXPECT_EQ(s.statut, 200);
  EXPECT_EQ(s.redirection, "");
  s = lireSortieManifeste("a\nb\n404 ");
  EXPECT_EQ(s.corps, "a\nb");
  EXPECT_EQ(s.statut, 404);
  s = lireSortieManifeste("<html>\n301 https://www.maj.vestra.example/x");
  EXPECT_EQ(s.statut, 301);
  EXPECT_EQ(s.redirection, "https://www.maj.vestra.example/x");
  // With no newline everything is body and the status is 0; a status that is not a whole number
  // from 0 to 65535 also reads as 0.
  s = lireSortieManifeste("sans saut de ligne");
  EXPECT_EQ(s.corps, "sans saut de ligne");
  EXPECT_EQ(s.statut, 0);
  EXPECT_EQ(lireSortieManifeste("x\nabc").statut, 0);
  EXPECT_EQ(lireSortieManifeste("x\n65536").statut, 0);
  EXPECT_EQ(lireSortieManifeste("x\n65535").statut, 65535);
  EXPECT_EQ(lireSortieManifeste("x\n-1").statut, 0);
  EXPECT_EQ(lireSortieManifeste("x\n").statut, 0);
}

// Cleaning by example: "../" ends as one "_", an inner ".." or an empty name gives the default,
// "à" (two bytes) becomes one "_", and ".exe" is matched in any case or else appended.
TEST(AdressesMaj, NomDeLInstalleur) {
  EXPECT_EQ(nomInstalleur("setup"), "setup.exe");
  EXPECT_EQ(nomInstalleur("Setup.EXE"), "Setup.EXE");
  EXPECT_EQ(nomInstalleur("VESTRA_orvalis_v2.3.0.exe"), "VESTRA_orvalis_v2.3.0.exe");
  EXPECT_EQ(nomInstalleur("../setup.exe"), "_setup.exe");
  EXPECT_EQ(nomInstalleur("a..b.exe"), kNomParDefaut);
  EXPECT_EQ(nomInstalleur(""), kNomParDefaut);
  EXPECT_EQ(nomInstalleur("paquet.apk"), "paquet.apk.exe");
  EXPECT_EQ(nomInstalleur("mise à jour"), "mise _ jour.exe");
}
