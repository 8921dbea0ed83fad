/*
 * Checks the asset store built into the program. A test store generated from the page files in the
 * test data must give each file back byte for byte. It must find files only by their exact
 * normalised path, with the right content type, and must refuse corrupt compressed data. The real
 * page store must be sorted, and each of its entries must decompress.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "assets/magasin.h"

namespace vestra::assets {
const Magasin& magasinEssai();  // generated from tests/donnees/page
}

namespace fs = std::filesystem;
using namespace vestra::assets;

namespace {
// Reads the source file the test store was generated from; the data folder comes from the
// VESTRA_DONNEES_ESSAI build definition.
std::string lireSource(const std::string& relatif) {
  std::ifstream f(fs::path(VESTRA_DONNEES_ESSAI) / "page" / relatif, std::ios::binary);
  std::ostringstream o;
  o << f.rdbuf();
  return o.str();
}
}  // namespace

TEST(Assets, ChaqueFichierEstRetrouveIntact) {
  const Magasin& m = magasinEssai();
  ASSERT_EQ(m.tous().size(), 5u);
  // Covers text, a binary file and an empty one.
  for (const char* f : {"index.html", "assets/app.js", "icones/logo.svg", "icones/bruit.bin", "vide.txt"}) {
    auto contenu = m.lire(std::string("/") + f);
    ASSERT_TRUE(contenu.has_value()) << f;
    EXPECT_EQ(*contenu, lireSource(f)) << f;
  }
  // Text compresses: the store really holds Brotli data, not a copy.
  const Asset* js = m.trouver("/index.html");
  ASSERT_NE(js, nullptr);
  EXPECT_LT(js->tailleBrotli, js->tailleOriginale);
}

TEST(Assets, RechercheParChemin) {
  const Magasin& m = magasinEssai();
  struct Cas {
    const char* demande;
    const char* trouve;  // nullptr: absent
  } cas[] = {
      {"/", "/index.html"},          {"", "/index.html"},
      {"index.html", "/index.html"}, {"/index.html?v=2#haut", "/index.html"},
      {"/?pont=1", "/index.html"},   {"/assets/app.js", "/assets/app.js"},
      {"/ASSETS/app.js", nullptr},   {"/assets/../index.html", nullptr},
      {"/assets", nullptr},          {"/assets/", nullptr},
      {"/absent.js", nullptr},       {"//index.html", nullptr},
  };
  // Root and an empty request give index.html, a missing leading slash is added, and query and
  // fragment are dropped. Lookup is case-sensitive, does not resolve "..", and finds no folder or
  // doubled slash.
  for (const auto& c : cas) {
    const Asset* a = m.trouver(c.demande);
    if (c.trouve == nullptr) {
      EXPECT_EQ(a, nullptr) << c.demande;
    } else {
      ASSERT_NE(a, nullptr) << c.demande;
      EXPECT_STREQ(a->chemin, c.trouve);
    }
  }
  EXPECT_STREQ(m.trouver("/assets/app.js")->typeContenu, "text/javascript; charset=utf-8");
  EXPECT_STREQ(m.trouver("/icones/logo.svg")->typeContenu, "image/svg+xml");
  EXPECT_STREQ(m.trouver("/icones/bruit.bin")->typeContenu, "application/octet-stream");
}

TEST(Assets, DonneesCorrompuesRefusees) {
  // Bytes that do not form valid compressed data: decompresser must fail rather than produce
  // output.
  const unsigned char faux[] = {0xFF, 0xFF, 0xFF, 0x01};
  Asset a{"/x.js", "text/javascript", faux, sizeof faux, 10};
  std::string sortie;
  EXPECT_FALSE(decompresser(a, sortie));
}

TEST(Assets, PageConstruiteEmbarquee) {
  const Magasin& m = magasinPage();
  // The real page is embedded only when it was built before the host; an empty store skips this
  // test.
  if (m.tous().empty()) GTEST_SKIP() << "dist/ absent à la construction";
  ASSERT_NE(m.trouver("/index.html"), nullptr);
  auto index = m.lire("/");
  ASSERT_TRUE(index.has_value());
  EXPECT_NE(index->find("<div id=\"racine\">"), std::string::npos);
  // Sorted table: the binary search relies on it.
  EXPECT_TRUE(std::is_sorted(m.tous().begin(), m.tous().end(),
                             [](const Asset& a, const Asset& b) { return std::strcmp(a.chemin, b.chemin) < 0; }));
  for (const Asset& a : m.tous()) {
    std::string s;
    EXPECT_TRUE(decompresser(a, s)) << a.chemin;
  }
}
