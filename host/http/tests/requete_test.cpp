/*
 * Tests of LecteurRequete, the incremental request reader, and of lireRequete on a loopback
 * socket. Most cases go through lire, which feeds the raw bytes in fixed-size chunks, so each
 * result is checked against the way reads split. Both the lenient default syntax and the strict
 * one, with its header and body limits, are covered.
 */
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

#include "http/requete.h"
#include "plateforme/reseau.h"

using vestra::http::LecteurRequete;
using vestra::http::Lecture;
using Etat = vestra::http::LecteurRequete::Etat;

namespace {

// Feeds at most `morceau` bytes per call for as long as the reader still wants headers or body. It
// then signals end of stream only if the reader is still waiting, which is how truncated input is
// exercised.
LecteurRequete lire(std::string_view octets, std::size_t morceau = 4096, vestra::http::Limites limites = {}) {
  LecteurRequete l(limites);
  while (!octets.empty() && (l.etat() == Etat::Entete || l.etat() == Etat::Corps)) {
    l.ajouter(octets.substr(0, morceau));
    // min keeps remove_prefix in range for the last, shorter chunk.
    octets.remove_prefix(std::min(morceau, octets.size()));
  }
  if (l.etat() == Etat::Entete || l.etat() == Etat::Corps) l.finFlux();
  return l;
}

}  // namespace

TEST(LecteurRequete, LigneDeRequeteEtEntetes) {
  struct Cas {
    const char* brut;
    const char* methode;
    const char* chemin;
    const char* requete;
    const char* jeton;
  };
  // Lenient syntax: a tab or a double space separates the request line, and a bare "\n" ends a
  // line. "Bearer" is matched without regard to case, and its token is trimmed. Any other scheme,
  // or Bearer with nothing after it, leaves jeton empty. The path is kept percent-encoded, as
  // received.
  const Cas cas[] = {
      {"GET /api/wifi/info HTTP/1.1\r\nHost: x\r\n\r\n", "GET", "/api/wifi/info", "", ""},
      {"GET /a?b=c?d HTTP/1.1\r\n\r\n", "GET", "/a", "b=c?d", ""},
      {"GET\t/x  HTTP/1.1\r\nAuthorization: Bearer   abc  \r\n\r\n", "GET", "/x", "", "abc"},
      {"GET /x\nauthorization: bearer tok\n\r\n\r\n", "GET", "/x", "", "tok"},
      {"GET /x HTTP/1.1\r\nAuthorization: Basic abc\r\n\r\n", "GET", "/x", "", ""},
      {"GET /x HTTP/1.1\r\nAuthorization: Bearer\r\n\r\n", "GET", "/x", "", ""},
      {"GET /%2e%2e/x HTTP/1.1\r\n\r\n", "GET", "/%2e%2e/x", "", ""},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.brut);
    auto l = lire(c.brut, 3);
    ASSERT_EQ(l.etat(), Etat::Complet);
    EXPECT_EQ(l.requete().methode, c.methode);
    EXPECT_EQ(l.requete().chemin, c.chemin);
    EXPECT_EQ(l.requete().chaineRequete, c.requete);
    EXPECT_EQ(l.requete().jeton, c.jeton);
  }
}

TEST(LecteurRequete, LongueurDeContenu) {
  struct Cas {
    std::string brut;
    std::string corps;
  };
  // A leading "+" is accepted, while a negative or trailing-junk length gives no body. A body
  // shorter than the length ends at end of stream. Without Content-Length nothing after the
  // headers is read.
  const Cas cas[] = {
      {"POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\n01234567890123456789", "0123456789"},
      {"POST / HTTP/1.1\r\nContent-Length: +4\r\n\r\nabcdef", "abcd"},
      {"POST / HTTP/1.1\r\nContent-Length: -4\r\n\r\nabcdef", ""},
      {"POST / HTTP/1.1\r\nContent-Length: 4x\r\n\r\nabcdef", ""},
      {"POST / HTTP/1.1\r\nContent-Length: 8\r\n\r\nabc", "abc"},  // peer stops early
      {"POST / HTTP/1.1\r\n\r\nabc", ""},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.brut);
    auto l = lire(c.brut, 7);
    ASSERT_EQ(l.etat(), Etat::Complet);
    EXPECT_EQ(l.requete().corps, c.corps);
  }
}

// 4194304 is 4 × 1024 × 1024. The absurd length is clamped to it, and four 1 MiB chunks complete
// the body; the fifth iteration only bounds the loop.
TEST(LecteurRequete, LongueurPlafonneeA4Mio) {
  LecteurRequete l;
  l.ajouter("POST / HTTP/1.1\r\nContent-Length: 999999999999999999999999\r\n\r\n");
  EXPECT_EQ(l.requete().longueurContenu, 4194304u);
  std::string morceau(1 << 20, 'x');
  for (int i = 0; i < 5 && l.etat() == Etat::Corps; ++i) l.ajouter(morceau);
  ASSERT_EQ(l.etat(), Etat::Complet);
  EXPECT_EQ(l.requete().corps.size(), 4194304u);
}

TEST(LecteurRequete, RequetesMalFormeesRejetees) {
  EXPECT_EQ(lire("GET\r\n\r\n").etat(), Etat::Rejet);
  EXPECT_EQ(lire("\r\n\r\n").etat(), Etat::Rejet);
  EXPECT_EQ(lire("GET / HTTP/1.1\r\nHost: x\r\n").etat(), Etat::Rejet);  // closes before the end
  // 70000 header bytes with no blank line must exceed the default header limit.
  std::string longue = "GET / HTTP/1.1\r\nX: " + std::string(70000, 'a');
  EXPECT_EQ(lire(longue).etat(), Etat::Rejet);
  // The separator arriving split across reads is still found.
  EXPECT_EQ(lire("GET / HTTP/1.1\r\n\r\n", 1).etat(), Etat::Complet);
}

// The reader over a real loopback connection, with its limits as parameters.
// The bridge's syntax: what the loopback transport answers 400 (Invalide), 413
// (TropGrande) or not at all (Interrompue).
TEST(LecteurRequete, SyntaxeStricte) {
  // Strict syntax with small limits: 1024 header bytes and 100 body bytes. With these, the
  // 1100-byte header value and a Content-Length of 101 hit TropGrande.
  vestra::http::Limites limites;
  limites.syntaxe = vestra::http::Syntaxe::Stricte;
  limites.enteteMax = 1024;
  limites.corpsMax = 100;
  struct Cas {
    std::string brut;
    Lecture issue;
    // An empty expected method marks the cases refused before the request line was accepted.
    const char* methode;  // known even when refused
  };
  const Cas cas[] = {
      {"GET /a?b#c HTTP/1.1\r\nHost: h\r\nX-Vide:\r\n\r\n", Lecture::Complete, "GET"},
      {"POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", Lecture::Complete, "POST"},
      {"GET /  HTTP/1.1\r\n\r\n", Lecture::Invalide, ""},  // two spaces
      {"GET / HTTQ/1.1\r\n\r\n", Lecture::Invalide, ""},
      {"GET\t/ HTTP/1.1\r\n\r\n", Lecture::Invalide, ""},
      {"HEAD x HTTP/1.1\r\n\r\n", Lecture::Invalide, "HEAD"},  // target without "/"
      {"HEAD / HTTP/1.1\r\nsans deux-points\r\n\r\n", Lecture::Invalide, "HEAD"},
      {"GET / HTTP/1.1\r\n: x\r\n\r\n", Lecture::Invalide, "GET"},
      {"GET / HTTP/1.1\r\nHost: a\r\nhost: b\r\n\r\n", Lecture::Invalide, "GET"},
      {"GET / HTTP/1.1\r\nOrigin: a\r\nORIGIN: a\r\n\r\n", Lecture::Invalide, "GET"},
      {"GET / HTTP/1.1\r\nX: a\r\nX: b\r\n\r\n", Lecture::Complete, "GET"},  // the last one counts
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", Lecture::Invalide, "POST"},
      {"POST / HTTP/1.1\r\nContent-Length: +3\r\n\r\nabc", Lecture::Invalide, "POST"},
      {"POST / HTTP/1.1\r\nContent-Length: 101\r\n\r\n", Lecture::TropGrande, "POST"},
      {"HEAD / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", Lecture::Invalide, "HEAD"},
      {"POST / HTTP/1.1\r\nContent-Length: 8\r\n\r\nabc", Lecture::Interrompue, "POST"},
      {"GET / HTTP/1.1\r\nHost: h\r\n", Lecture::Interrompue, ""},
      {"GET / HTTP/1.1\r\nX: " + std::string(1100, 'a'), Lecture::TropGrande, ""},
      // The end of the headers arrives with the bytes that pass the limit.
      {"GET / HTTP/1.1\r\nX: " + std::string(1100, 'a') + "\r\n\r\n", Lecture::TropGrande, ""},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.brut.substr(0, 60));
    // Chunks of 1, 7 and 4096 bytes must give the same outcome, so the checks cannot depend on
    // where a read ends.
    for (std::size_t morceau : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
      auto l = lire(c.brut, morceau, limites);
      EXPECT_EQ(l.issue(), c.issue) << morceau;
      EXPECT_EQ(l.etat(), c.issue == Lecture::Complete ? Etat::Complet : Etat::Rejet) << morceau;
      EXPECT_EQ(l.requete().methode, c.methode) << morceau;
    }
  }
  // Bytes past the body that came with the headers are a second request; later ones
  // are never read.
  const std::string deux = "POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\nabcd";
  // With 4096-byte chunks the extra "d" arrives together with the headers and makes the request
  // invalid. Fed one byte at a time, the reader stops after "abc" and never sees it.
  EXPECT_EQ(lire(deux, 4096, limites).issue(), Lecture::Invalide);
  EXPECT_EQ(lire(deux, 1, limites).requete().corps, "abc");

  // Checks the parsed fields: the path drops "?b#c", Host's value loses its spaces and tab, a
  // repeated X keeps its last value "2", and a header that was not sent looks up as nullptr.
  auto l = lire("GET /a?b#c HTTP/1.1\r\nHost:  h \t\r\nX: 1\r\nX: 2\r\n\r\n", 3, limites);
  EXPECT_EQ(l.requete().chemin, "/a");
  ASSERT_NE(l.requete().entete("host"), nullptr);
  EXPECT_EQ(*l.requete().entete("host"), "h");
  EXPECT_EQ(*l.requete().entete("x"), "2");
  EXPECT_EQ(l.requete().entete("origin"), nullptr);
}

TEST(LireRequete, SurSocketAvecDelaiCourt) {
  using namespace vestra::reseau;
  int err = 0;
  // Port 0 lets the system pick a free port; adresseLocale then reads back the address the client
  // must connect to.
  Socket ecoute = ecouterTcp(*AdresseIPv4::depuisTexte("127.0.0.1", 0), 8, err);
  ASSERT_TRUE(ecoute.valide()) << texteErreur(err);
  auto adresse = adresseLocale(ecoute, err);
  ASSERT_TRUE(adresse);
  // The client stays silent, its connection open, until the server has finished reading.
  std::promise<void> lu;
  std::shared_future<void> finLecture = lu.get_future().share();
  // The client sends only 2 of the 5 announced body bytes and then blocks on finLecture, so the
  // server sees silence rather than a closed connection.
  std::thread client([&adresse, finLecture] {
    int e = 0;
    Socket c = connecterTcp(*adresse, 1000, e);
    envoyerTout(c, "POST /api/wifi/login HTTP/1.1\r\nContent-Length: 5\r\n\r\nab");
    finLecture.wait();
  });
  Ecoute e(std::move(ecoute));
  Socket s;
  ASSERT_EQ(attendreLecture(e.socket(), 2000), Attente::Pret);
  ASSERT_EQ(e.accepter(s, err), Acceptation::Connexion);
  // The first bytes are there before the short time-out starts: what is tested is the
  // silence after them, not how fast the client thread was scheduled.
  ASSERT_EQ(attendreLecture(s, 2000), Attente::Pret);
  vestra::http::Limites limites;
  limites.delaiLectureMs = 100;
  vestra::http::Requete r;
  // With a 100 ms read time-out, the silence after "ab" ends the body instead of failing the
  // request.
  const Lecture issue = vestra::http::lireRequete(s, limites, r);
  // Must come before join: the client waits on this future, so joining first would never return.
  lu.set_value();
  client.join();
  ASSERT_EQ(issue, Lecture::Complete);
  EXPECT_EQ(r.corps, "ab");  // the time-out ends the body early
}
