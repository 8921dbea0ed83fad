/*
 * Tests the bridge server end to end over real loopback TCP: the fixture registers two commands,
 * starts a server on a system-chosen port and runs its loop on its own thread. Each test sends
 * hand-written HTTP requests and parses the raw replies. The tests check static page serving with
 * its security policy and Brotli encoding, then the bearer-secret, Origin and Host checks, then
 * how dispatcher results and errors are reported. TearDown must stop the server before joining its
 * thread.
 */
#include <gtest/gtest.h>

#include <brotli/decode.h>

#include <thread>

#include "fenetre/description.h"
#include "plateforme/reseau.h"
#include "pont/serveur_pont.h"

namespace vestra::assets {
const Magasin& magasinEssai();
}

using namespace vestra;
using pont::Json;

namespace {

// A reply split into status, headers and body; code stays 0 when no blank line ending the headers
// arrives.
struct ReponseBrute {
  int code = 0;
  std::map<std::string, std::string> entetes;
  std::string corps;
};

struct Serveur : ::testing::Test {
  pont::Repartiteur repartiteur;
  std::unique_ptr<pont::ServeurPont> serveur;
  std::thread filPont;

  void SetUp() override {
    // "echo" takes one required text argument and returns it unchanged, so a reply can be matched
    // to the request that caused it.
    repartiteur.enregistrer({"echo", {{"texte", pont::TypeJson::Texte}}, false, {}, [](const Json& a) {
                               return pont::Resultat::succes(a["texte"]);
                             }});
    // "lointaine" sleeps 50 ms before succeeding, so its reply arrives only after real waiting.
    repartiteur.enregistrer({"lointaine", {}, true, "Tâche interrompue : ", [](const Json&) {
                               std::this_thread::sleep_for(std::chrono::milliseconds(50));
                               return pont::Resultat::succes("fini");
                             }});
    serveur = std::make_unique<pont::ServeurPont>(assets::magasinEssai(), "default-src 'self'", repartiteur);
    // Port 0 lets the system pick a free port, read back later through port(); an empty optional
    // means startup succeeded.
    ASSERT_FALSE(serveur->demarrer(0).has_value());
    filPont = std::thread([this] { serveur->executer(); });
  }
  void TearDown() override {
    // arreter comes first so that executer returns and join does not block; the server is
    // destroyed only once its thread has finished.
    serveur->arreter();
    filPont.join();
    serveur.reset();
  }

  std::string hote() const { return "127.0.0.1:" + std::to_string(serveur->port()); }

  ReponseBrute envoyer(const std::string& brut) {
    int erreur = 0;
    auto s = reseau::connecterTcp(reseau::AdresseIPv4{0x7F000001u, serveur->port()}, 2000, erreur);
    EXPECT_TRUE(s.valide());
    reseau::definirDelais(s, 5000, 5000);
    reseau::envoyerTout(s, brut);
    std::string tout;
    char bloc[8192];
    long n;
    while ((n = reseau::recevoir(s, bloc, sizeof bloc)) > 0) tout.append(bloc, static_cast<std::size_t>(n));
    ReponseBrute r;
    const auto fin = tout.find("\r\n\r\n");
    if (fin == std::string::npos) return r;
    // The status sits at offset 9 of the status line: in "HTTP/1.1 200 OK", characters 9 to 11 are
    // "200".
    r.code = std::stoi(tout.substr(9, 3));
    std::istringstream lignes(tout.substr(0, fin));
    std::string ligne;
    std::getline(lignes, ligne);
    // Header names are kept as sent (case-sensitive keys); a repeated header keeps its last value.
    while (std::getline(lignes, ligne)) {
      if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
      const auto d = ligne.find(": ");
      if (d != std::string::npos) r.entetes[ligne.substr(0, d)] = ligne.substr(d + 2);
    }
    r.corps = tout.substr(fin + 4);
    return r;
  }

  // Content-Length is always computed from corps; extra must supply whole header lines, each
  // ending in \r\n.
  ReponseBrute appel(const std::string& corps, const std::string& autorisation, const std::string& extra = "") {
    std::string req = "POST /__pont__ HTTP/1.1\r\nHost: " + hote() + "\r\nContent-Type: application/json\r\n";
    if (!autorisation.empty()) req += "Authorization: " + autorisation + "\r\n";
    req += extra + "Content-Length: " + std::to_string(corps.size()) + "\r\n\r\n" + corps;
    return envoyer(req);
  }
};

}  // namespace

TEST_F(Serveur, SertLaPageAvecSaPolitique) {
  auto r = envoyer("GET / HTTP/1.1\r\nHost: " + hote() + "\r\n\r\n");
  EXPECT_EQ(r.code, 200);
  EXPECT_EQ(r.entetes["Content-Type"], "text/html; charset=utf-8");
  EXPECT_EQ(r.entetes["Content-Security-Policy"], "default-src 'self'");
  EXPECT_EQ(r.corps, *assets::magasinEssai().lire("/index.html"));

  // A browser that accepts Brotli gets the stored bytes as they are.
  r = envoyer("GET /assets/app.js?v=1 HTTP/1.1\r\nHost: " + hote() + "\r\nAccept-Encoding: gzip, br\r\n\r\n");
  EXPECT_EQ(r.code, 200);
  EXPECT_EQ(r.entetes["Content-Encoding"], "br");
  // The 1024-byte buffer must hold the decoded asset; the call replaces taille with the decoded
  // length, hence the resize.
  std::string clair(1024, '\0');
  std::size_t taille = clair.size();
  ASSERT_EQ(BrotliDecoderDecompress(r.corps.size(), reinterpret_cast<const uint8_t*>(r.corps.data()), &taille,
                                    reinterpret_cast<uint8_t*>(clair.data())),
            BROTLI_DECODER_RESULT_SUCCESS);
  clair.resize(taille);
  EXPECT_EQ(clair, *assets::magasinEssai().lire("/assets/app.js"));

  EXPECT_EQ(envoyer("GET /absent.js HTTP/1.1\r\nHost: " + hote() + "\r\n\r\n").code, 404);
  EXPECT_EQ(envoyer("DELETE / HTTP/1.1\r\nHost: " + hote() + "\r\n\r\n").code, 405);
  EXPECT_EQ(envoyer("GET /__pont__ HTTP/1.1\r\nHost: " + hote() + "\r\n\r\n").code, 405);
  EXPECT_EQ(envoyer("n'importe quoi\r\n\r\n").code, 400);
}

TEST_F(Serveur, PontDerriereLeSecret) {
  const std::string bon = "Bearer " + serveur->secret();
  // The secret with its last digit changed (never to itself).
  std::string presque = serveur->secret();
  // Flipping the last character yields a secret of the right length that is wrong only at its end.
  presque.back() = presque.back() == '0' ? '1' : '0';
  const std::string corps = R"({"commande":"echo","args":{"texte":"salut é"}})";
  EXPECT_EQ(serveur->secret().size(), 64u);
  // The page address carries the secret in the URL fragment after #pont=.
  EXPECT_EQ(serveur->adressePage(), "http://" + hote() + "/#pont=" + serveur->secret());

  auto r = appel(corps, bon);
  EXPECT_EQ(r.code, 200);
  EXPECT_EQ(Json::parse(r.corps), (Json{{"ok", true}, {"valeur", "salut é"}}));

  struct Cas {
    std::string autorisation;
    std::string extra;
    int code;
  } refus[] = {
      {"", "", 401},
      {"Bearer ", "", 401},
      {"Bearer " + presque, "", 401},
      {"Basic " + serveur->secret(), "", 401},
      {bon, "Origin: http://exemple.com\r\n", 403},
      {bon, "Origin: http://127.0.0.1:1\r\n", 403},
      {bon, "Origin: null\r\n", 403},
  };
  // Every refusal, whether 401 or 403, must still return a JSON body with ok false.
  for (const auto& c : refus) {
    r = appel(corps, c.autorisation, c.extra);
    EXPECT_EQ(r.code, c.code) << c.autorisation << " " << c.extra;
    EXPECT_EQ(Json::parse(r.corps)["ok"], false);
  }
  // An Origin that names the server's own host and port is accepted.
  EXPECT_EQ(appel(corps, bon, "Origin: http://" + hote() + "\r\n").code, 200);

  // Another Host (a rebound name pointing at 127.0.0.1) is refused, page included.
  EXPECT_EQ(envoyer("GET / HTTP/1.1\r\nHost: piege.exemple:" + std::to_string(serveur->port()) + "\r\n\r\n").code, 403);
  // A foreign Host is refused even with the correct secret.
  EXPECT_EQ(envoyer("POST /__pont__ HTTP/1.1\r\nHost: piege.exemple\r\nAuthorization: " + bon +
                    "\r\nContent-Length: " + std::to_string(corps.size()) + "\r\n\r\n" + corps)
                .code,
            403);
  // A peer that is not this computer is refused before anything else.
  http::Requete distante{"GET", "/", {{"host", hote()}}, ""};
  // Calls traiter directly with no socket; the header map uses a lowercase "host" key.
  EXPECT_EQ(serveur->traiter(distante, false).code, 403);
}

TEST_F(Serveur, ReponsesDuRepartiteur) {
  const std::string bon = "Bearer " + serveur->secret();
  // The secret with its last digit changed (never to itself).
  std::string presque = serveur->secret();
  presque.back() = presque.back() == '0' ? '1' : '0';
  auto r = appel(R"({"commande":"echo","args":{}})", bon);
  EXPECT_EQ(Json::parse(r.corps), (Json{{"ok", false}, {"erreur", pont::messageArgumentManquant("texte")}}));
  r = appel(R"({"commande":"inconnue"})", bon);
  EXPECT_EQ(Json::parse(r.corps)["erreur"], pont::messageCommandeInconnue("inconnue"));
  r = appel(R"({"commande":"lointaine"})", bon);
  EXPECT_EQ(Json::parse(r.corps), (Json{{"ok", true}, {"valeur", "fini"}}));
  // A body that is not JSON and a body without "commande" are both rejected at the HTTP level with
  // 400.
  EXPECT_EQ(appel("pas du json", bon).code, 400);
  EXPECT_EQ(appel(R"({"args":{}})", bon).code, 400);
  // Too large a body is refused from its announced length.
  auto trop = envoyer("POST /__pont__ HTTP/1.1\r\nHost: " + hote() + "\r\nAuthorization: " + bon +
                      "\r\nContent-Length: 999999999\r\n\r\n");
  // No body follows the header, so the 413 must come from the announced length alone.
  EXPECT_EQ(trop.code, 413);

  // Several callers at once each get their own answer.
  std::vector<std::thread> fils;
  // Atomic because the eight threads increment the count concurrently.
  std::atomic<int> justes{0};
  for (int i = 0; i < 8; ++i) {
    fils.emplace_back([&, i] {
      // Each thread echoes its own index and counts a success only if that same index comes back.
      auto rep = appel(R"({"commande":"echo","args":{"texte":")" + std::to_string(i) + "\"}}", bon);
      if (Json::parse(rep.corps)["valeur"] == std::to_string(i)) ++justes;
    });
  }
  for (auto& f : fils) f.join();
  EXPECT_EQ(justes, 8);
}
