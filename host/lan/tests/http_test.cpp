/*
 * Tests the HTTP layer of the LAN server: the incremental request reader fed in small chunks, two
 * text helpers (UTF-8 repair and query parameters), the exact bytes of a response head, and
 * lireRequete on a real loopback socket. The helper lire stands in for a connection: it passes
 * bytes while the reader still wants head or body, then signals end of stream, so each case also
 * crosses chunk boundaries at awkward points.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "lan/http.h"
#include "plateforme/reseau.h"

using vestra::http::LecteurRequete;
using Etat = vestra::http::LecteurRequete::Etat;

namespace {

// Stops feeding once the state leaves Entete and Corps, so bytes after Complet or Rejet are never
// handed over. finFlux is called only while the reader still waits, which plays a peer closing
// early: "GET / HTTP/1.1\r\nHost: x\r\n" never reaches its blank line and ends in Rejet.
LecteurRequete lire(std::string_view octets, std::size_t morceau = 4096) {
  LecteurRequete l;
  while (!octets.empty() && (l.etat() == Etat::Entete || l.etat() == Etat::Corps)) {
    l.ajouter(octets.substr(0, morceau));
    // min keeps the last, shorter chunk from removing more than remains.
    octets.remove_prefix(std::min(morceau, octets.size()));
  }
  if (l.etat() == Etat::Entete || l.etat() == Etat::Corps) l.finFlux();
  return l;
}

}  // namespace

// Chunks of 3 bytes. The query is cut at the first '?' only ("b=c?d" stays whole). Tabs and
// repeated spaces separate the request line, bare LF line ends are accepted, and the header name
// and Bearer are matched without case, with the token trimmed. Basic or an empty Bearer give no
// token, and the path is kept percent-encoded.
TEST(LecteurRequete, LigneDeRequeteEtEntetes) {
  struct Cas {
    const char* brut;
    const char* methode;
    const char* chemin;
    const char* requete;
    const char* jeton;
  };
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

// Chunks of 7 bytes. The body is cut at the declared length (10 of 20 bytes). "+4" is read as 4,
// "-4" and "4x" give an empty body, and a missing header also gives none. A peer stopping after 3
// of 8 bytes still yields Complet with the bytes it sent.
TEST(LecteurRequete, LongueurDeContenu) {
  struct Cas {
    std::string brut;
    std::string corps;
  };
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

// An absurd Content-Length is capped at 4194304 (4 MiB). Four 1 MiB chunks fill it exactly, and
// the loop ends on Complet before a fifth is sent.
TEST(LecteurRequete, LongueurPlafonneeA4Mio) {
  LecteurRequete l;
  l.ajouter("POST / HTTP/1.1\r\nContent-Length: 999999999999999999999999\r\n\r\n");
  EXPECT_EQ(l.requete().longueurContenu, 4194304u);
  std::string morceau(1 << 20, 'x');
  for (int i = 0; i < 5 && l.etat() == Etat::Corps; ++i) l.ajouter(morceau);
  ASSERT_EQ(l.etat(), Etat::Complet);
  EXPECT_EQ(l.requete().corps.size(), 4194304u);
}

// A request line without a path, an empty request line, a close before the blank line and a
// 70000-byte header line that never ends are all rejected.
TEST(LecteurRequete, RequetesMalFormeesRejetees) {
  EXPECT_EQ(lire("GET\r\n\r\n").etat(), Etat::Rejet);
  EXPECT_EQ(lire("\r\n\r\n").etat(), Etat::Rejet);
  EXPECT_EQ(lire("GET / HTTP/1.1\r\nHost: x\r\n").etat(), Etat::Rejet);  // closes before the end
  std::string longue = "GET / HTTP/1.1\r\nX: " + std::string(70000, 'a');
  EXPECT_EQ(lire(longue).etat(), Etat::Rejet);
  // The separator arriving split across reads is still found.
  EXPECT_EQ(lire("GET / HTTP/1.1\r\n\r\n", 1).etat(), Etat::Complet);
}

// A valid sequence passes through unchanged. A stray byte gets one replacement sequence, a
// truncated sequence gets one, and the three-byte sequence beginning ED A0 gets one per byte.
TEST(TexteHttp, RemplacementUtf8) {
  EXPECT_EQ(vestra::http::utf8Remplace("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(vestra::http::utf8Remplace("a\xFF"
                                       "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(vestra::http::utf8Remplace("\xE2\x82"), "\xEF\xBF\xBD");
  EXPECT_EQ(vestra::http::utf8Remplace("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

// '+' becomes a space and escapes are decoded, while a '%' with no two characters after it is
// kept. An encoded '&' yields only "a", not a second pair. The first of two equal keys wins, and a
// key without '=' or an absent key gives "".
TEST(TexteHttp, ParametresDeRequete) {
  using vestra::http::valeurParametre;
  EXPECT_EQ(valeurParametre("identifiant=Jean+Paul&x=1", "identifiant"), "Jean Paul");
  EXPECT_EQ(valeurParametre("a=1&identifiant=%C3%A9l%C3%A8ve", "identifiant"), "\xC3\xA9l\xC3\xA8ve");
  EXPECT_EQ(valeurParametre("identifiant=100%&b", "identifiant"), "100%");
  EXPECT_EQ(valeurParametre("identifiant=a%26identifiant%3Db", "identifiant"), "a");
  EXPECT_EQ(valeurParametre("x=1&identifiant=2&identifiant=3", "identifiant"), "2");
  EXPECT_EQ(valeurParametre("identifiant", "identifiant"), "");
  EXPECT_EQ(valeurParametre("autre=1", "identifiant"), "");
}

// The head always carries CORS headers, no-store and Connection: close. An unknown code such as
// 418 gets the reason "Internal Server Error".
TEST(ReponseHttp, FormatOctetPourOctet) {
  EXPECT_EQ(vestra::http::entete(405, "text/plain", 18),
            "HTTP/1.1 405 Method Not Allowed\r\nContent-Type: text/plain\r\nContent-Length: 18\r\n"
            "Access-Control-Allow-Origin: *\r\nAccess-Control-Allow-Methods: GET, POST, OPTIONS\r\n"
            "Access-Control-Allow-Headers: Content-Type, Authorization\r\nCache-Control: no-store\r\n"
            "Connection: close\r\n\r\n");
  EXPECT_STREQ(vestra::http::raison(418), "Internal Server Error");
}

// The reader over a real loopback connection, with its limits as parameters.
TEST(LireRequete, SurSocketAvecDelaiCourt) {
  using namespace vestra::reseau;
  // Port 0 lets the system pick a free port, which is then read back with adresseLocale for the
  // client.
  int err = 0;
  Socket ecoute = ecouterTcp(*AdresseIPv4::depuisTexte("127.0.0.1", 0), 8, err);
  ASSERT_TRUE(ecoute.valide()) << texteErreur(err);
  auto adresse = adresseLocale(ecoute, err);
  ASSERT_TRUE(adresse);
  std::thread client([&] {
    int e = 0;
    Socket c = connecterTcp(*adresse, 1000, e);
    // The head announces 5 bytes of body, but only 2 are sent before 400 ms of silence, longer
    // than the 100 ms read time-out set below.
    envoyerTout(c, "POST /api/wifi/login HTTP/1.1\r\nContent-Length: 5\r\n\r\nab");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // stays silent past the time-out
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
  // It still returns true: a time-out in the body gives a short request, not a failure.
  ASSERT_TRUE(vestra::http::lireRequete(s, limites, r));
  EXPECT_EQ(r.corps, "ab");  // the time-out ends the body early
  client.join();
}
