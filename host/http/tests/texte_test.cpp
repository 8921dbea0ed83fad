/*
 * Tests of the text helpers: UTF-8 repair, query-string lookup, the reason phrase for an unlisted
 * status, and the content type chosen from a path's extension.
 */
#include <gtest/gtest.h>

#include "http/reponse.h"
#include "http/texte.h"
#include "http/types_contenu.h"

TEST(TexteHttp, RemplacementUtf8) {
  EXPECT_EQ(vestra::http::utf8Remplace("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(vestra::http::utf8Remplace("a\xFF"
                                       "b"),
            "a\xEF\xBF\xBD"
            "b");
  // A lead byte whose sequence is cut short by the end of input becomes a single replacement,
  // covering both bytes.
  EXPECT_EQ(vestra::http::utf8Remplace("\xE2\x82"), "\xEF\xBF\xBD");
  // The lead byte accepts only 80–9F next, so the second byte already fails. That costs one
  // replacement, and each of the two stray continuation bytes then costs one more, three in all.
  EXPECT_EQ(vestra::http::utf8Remplace("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(TexteHttp, ParametresDeRequete) {
  using vestra::http::valeurParametre;
  EXPECT_EQ(valeurParametre("identifiant=Jean+Paul&x=1", "identifiant"), "Jean Paul");
  EXPECT_EQ(valeurParametre("a=1&identifiant=%C3%A9l%C3%A8ve", "identifiant"), "\xC3\xA9l\xC3\xA8ve");
  EXPECT_EQ(valeurParametre("identifiant=100%&b", "identifiant"), "100%");
  // Decoding comes before splitting, so the encoded "&" and "=" become real separators and the
  // first pair's value, "a", is returned.
  EXPECT_EQ(valeurParametre("identifiant=a%26identifiant%3Db", "identifiant"), "a");
  EXPECT_EQ(valeurParametre("x=1&identifiant=2&identifiant=3", "identifiant"), "2");
  // A name with no "=" gives an empty string, the same as an absent name.
  EXPECT_EQ(valeurParametre("identifiant", "identifiant"), "");
  EXPECT_EQ(valeurParametre("autre=1", "identifiant"), "");
}

// Per this test, a status with no phrase of its own gets the 500 phrase.
TEST(TexteHttp, RaisonInconnue) { EXPECT_STREQ(vestra::http::raison(418), "Internal Server Error"); }

TEST(TypesDeContenu, SelonLExtension) {
  struct Cas {
    const char* chemin;
    const char* type;
  } cas[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/a/b.JS", "text/javascript; charset=utf-8"},
      {"/s.css", "text/css; charset=utf-8"},
      {"/f/Roboto-Regular.ttf", "font/ttf"},
      {"/f/x.woff2", "font/woff2"},
      {"/medias/logo.png", "image/png"},
      {"/favicon.ico", "image/x-icon"},
      {"/manifest.webmanifest", "application/manifest+json"},
      {"/i.jpeg", "image/jpeg"},
      {"/d.json", "application/json"},
      {"/sans-extension", "application/octet-stream"},
      {"/dossier.v2/fichier", "application/octet-stream"},
  };
  // The path is streamed after a failure so the failing row is named.
  for (const auto& c : cas) EXPECT_EQ(vestra::http::typeContenu(c.chemin), c.type) << c.chemin;
}
