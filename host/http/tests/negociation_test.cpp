/*
 * Table-driven tests of the two header checks. accepteGzip is run against Accept-Encoding values,
 * and etiquetteConnue against If-None-Match values and a fixed tag. Each case builds a request
 * with avec and reports its values through SCOPED_TRACE, so a failing row names its input.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "http/negociation.h"

namespace {

using vestra::http::Requete;

// Adds one header entry per value, all under the same name, so a case with two values models a
// field sent twice. Callers pass the name in lower case.
Requete avec(const char* nom, std::initializer_list<const char*> valeurs) {
  Requete r;
  for (const char* v : valeurs) r.entetes.push_back({nom, v});
  return r;
}

TEST(Negociation, AcceptEncoding) {
  using vestra::http::accepteGzip;
  struct Cas {
    std::initializer_list<const char*> valeurs;
    bool gzip;
  };
  // As the table expects, an entry weighted zero, above 1, with more than three decimals or with a
  // non-numeric q refuses gzip. A malformed q only drops that entry, so a later "*" still accepts.
  // gzip loses to identity at its implicit weight of 1 but wins a tie at 0.5.
  const Cas cas[] = {
      {{"gzip"}, true},
      {{"GZip"}, true},
      {{"x-gzip"}, true},
      {{"gzip, deflate, br, zstd"}, true},
      {{"br,gzip"}, true},
      {{" gzip ; q=0.5 "}, true},
      {{"gzip;q=1.000"}, true},
      {{"gzip;Q=0.001"}, true},
      {{"*"}, true},
      {{"br", "gzip"}, true},
      {{"br;q=1, *;q=0.1"}, true},
      {{"gzip;level=1;q=0.8"}, true},
      {{"gzip;q=0"}, false},
      {{"gzip;q=0.000"}, false},
      {{"gzip;q=0, *"}, false},
      {{"*;q=0"}, false},
      {{"*, gzip;q=0"}, false},
      {{"gzip;q=0.5, identity"}, false},
      {{"gzip;q=0.5, *"}, false},
      {{"gzip;q=0.5, identity;q=0.5"}, true},
      {{"gzip", "gzip;q=0"}, true},
      {{"br, deflate"}, false},
      {{"identity"}, false},
      {{""}, false},
      {{"gzip;q=2"}, false},
      {{"gzip;q=1.5"}, false},
      {{"gzip;q=0.1234"}, false},
      {{"gzip;q=abc"}, false},
      {{"gzip;q="}, false},
      {{"gzipx"}, false},
      {{"gzip;q=abc, *"}, true},
      {{}, false},
  };
  for (const auto& c : cas) {
    std::string texte;
    // The brackets tell an empty value ("[]") apart from an empty list (no text at all) in the
    // trace.
    for (const char* v : c.valeurs) texte += std::string("[") + v + "]";
    SCOPED_TRACE(texte);
    EXPECT_EQ(accepteGzip(avec("accept-encoding", c.valeurs)), c.gzip);
  }
  // Another field's name does not count.
  EXPECT_FALSE(accepteGzip(avec("te", {"gzip"})));
}

TEST(Negociation, IfNoneMatch) {
  using vestra::http::etiquetteConnue;
  // The tag holds a comma, so the cases check that a comma inside quotes does not split the list.
  // They also check that the W/ prefix still matches, that comparison keeps case, and that a junk
  // entry before the tag does not stop the match.
  const char* kTag = "\"r4-2-ab,c\"";
  struct Cas {
    std::initializer_list<const char*> valeurs;
    bool connue;
  };
  const Cas cas[] = {
      {{"\"r4-2-ab,c\""}, true},
      {{"W/\"r4-2-ab,c\""}, true},
      {{"\"x\", \"r4-2-ab,c\""}, true},
      {{"\"x\",\"y\"", " \"r4-2-ab,c\" "}, true},
      {{"*"}, true},
      {{"\"r4-2-ab\", \"c\""}, false},
      {{"r4-2-ab,c"}, false},
      {{"\"r4-2-ab,c"}, false},
      {{"\"R4-2-AB,C\""}, false},
      {{"\"r4-2-ab,c-gz\""}, false},
      {{"garbage, \"r4-2-ab,c\""}, true},
      {{""}, false},
      {{}, false},
  };
  for (const auto& c : cas) {
    std::string texte;
    for (const char* v : c.valeurs) texte += std::string("[") + v + "]";
    SCOPED_TRACE(texte);
    EXPECT_EQ(etiquetteConnue(avec("if-none-match", c.valeurs), kTag), c.connue);
  }
  // Only if-none-match is consulted; the same tag under if-match is not a match.
  EXPECT_FALSE(etiquetteConnue(avec("if-match", {"\"r4-2-ab,c\""}), kTag));
}

}  // namespace
