// The snapshot's tag, conditional pulls and gzip answers, over real loopback sockets.
#include <zlib.h>

#include <optional>
#include <thread>
#include <vector>

#include "lan/compression.h"
#include "lan/reponse.h"
#include "outils_lan.h"

namespace vestra::lan::test {
namespace {

using Snapshot = ServeurLanTest;

// A GET of the snapshot with further header lines ("Name: value").
ReponseBrute tirer(std::uint16_t port, const std::string& jeton, const std::vector<std::string>& champs = {}) {
  std::string req = "GET /api/wifi/snapshot HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  if (!jeton.empty()) req += "Authorization: Bearer " + jeton + "\r\n";
  for (const auto& c : champs) req += c + "\r\n";
  return envoyerBrut(port, req + "\r\n");
}

// Value of a header field of the answer, nullopt when absent.
std::optional<std::string> champ(const ReponseBrute& r, const std::string& nom) {
  const std::string cle = "\r\n" + nom + ": ";
  auto pos = r.entetes.find(cle);
  if (pos == std::string::npos) return std::nullopt;
  pos += cle.size();
  return r.entetes.substr(pos, r.entetes.find("\r\n", pos) - pos);
}

std::string etiquette(const ReponseBrute& r) { return champ(r, "ETag").value_or(""); }

// The whole text of one gzip member, nullopt unless it ends exactly with its trailer
// (zlib checks the CRC-32 and the length).
std::optional<std::string> inflater(std::string_view gz) {
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
  z.avail_in = static_cast<uInt>(gz.size());
  std::string texte;
  char tampon[65536];
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(tampon);
    z.avail_out = sizeof tampon;
    rc = inflate(&z, Z_NO_FLUSH);
    texte.append(tampon, sizeof tampon - z.avail_out);
  }
  const bool complet = rc == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  if (!complet) return std::nullopt;
  return texte;
}

// Thousands of sales, so that the tables span many deflate blocks and windows.
Json snapshotVolumineux(std::int64_t t, int n) {
  Json s = snapshotExemple(t);
  Json ventes = Json::array();
  for (int i = 0; i < n; ++i)
    ventes.push_back({{"id", "v" + std::to_string(i)},
                      {"client", "Client " + std::to_string(i * 7919 % 1009)},
                      {"montant", i * 37 % 100000},
                      {"version_enregistrement", 1 + i % 3}});
  s["tables"]["ventes_factures"] = ventes;
  return s;
}

TEST_F(Snapshot, EtiquetteSuitLaRevisionEtLesSnapshotsPoussesSeulement) {
  const std::string jeton = connecter("awa", "pin1", "mdp1");
  auto r = tirer(port, jeton);
  ASSERT_EQ(r.code, 200);
  const std::string t1 = etiquette(r);
  EXPECT_TRUE(t1.starts_with("\"r1-")) << t1;
  EXPECT_TRUE(t1.ends_with("\"") && t1.find('"', 1) == t1.size() - 1) << t1;

  // Nothing the body is made of changes: the same tag.
  EXPECT_EQ(etiquette(tirer(port, jeton)), t1);
  connecter("lecteur1", "pin3");
  serveur->tirer();
  get(port, "/api/wifi/info");
  const std::string lecteur = connecter("lecteur1", "pin3");
  EXPECT_EQ(
      muter(lecteur, {{"type", "upsert"}, {"table", "ventes_factures"}, {"op_uuid", "o0"}, {"record", {{"id", "x"}}}})
          .code,
      403);
  avancer(1000);
  EXPECT_EQ(etiquette(tirer(port, jeton)), t1);

  // A pushed snapshot, even with the same data, or without tables at all.
  ASSERT_TRUE(serveur->majSnapshot(compact(snapshotExemple(kDebut))).ok);
  r = tirer(port, jeton);
  const std::string t2 = etiquette(r);
  EXPECT_TRUE(t2.starts_with("\"r2-")) << t2;
  EXPECT_NE(t2, t1);
  EXPECT_EQ(etiquette(tirer(port, jeton)), t2);
  ASSERT_TRUE(serveur->majSnapshot("{}").ok);
  const std::string t3 = etiquette(tirer(port, jeton));
  EXPECT_NE(t3, t2);
  EXPECT_EQ(etiquette(tirer(port, jeton)), t3);

  // An accepted change.
  ASSERT_EQ(
      muter(jeton, {{"type", "upsert"}, {"table", "ventes_factures"}, {"op_uuid", "o1"}, {"record", {{"id", "v7"}}}})
          .code,
      200);
  const std::string t4 = etiquette(tirer(port, jeton));
  EXPECT_NE(t4, t3);
  // The same change again is idempotent: nothing moves.
  ASSERT_EQ(
      muter(jeton, {{"type", "upsert"}, {"table", "ventes_factures"}, {"op_uuid", "o1"}, {"record", {{"id", "v7"}}}})
          .json()["idempotent"],
      true);
  EXPECT_EQ(etiquette(tirer(port, jeton)), t4);
}

TEST_F(Snapshot, EtiquetteDuCompteDeLaSession) {
  const std::string awa = connecter("awa", "pin1", "mdp1");
  const std::string lecteur = connecter("lecteur1", "pin3");
  auto a = tirer(port, awa);
  auto l = tirer(port, lecteur);
  ASSERT_EQ(a.json()["revision"], l.json()["revision"]);
  EXPECT_NE(etiquette(a), etiquette(l));
  // A second session of the same account gets the same body, so the same tag.
  EXPECT_EQ(etiquette(tirer(port, connecter("awa", "pin1", "mdp1"))), etiquette(a));
  // A matching tag of another account is no match.
  EXPECT_EQ(tirer(port, lecteur, {"If-None-Match: " + etiquette(a)}).code, 200);
}

TEST_F(Snapshot, CompteChangeSansRevisionChangeLEtiquette) {
  // A session of Koffi's account before his first sign-in sets his own secrets.
  std::string jeton;
  {
    auto& e = serveur->etatInterne();
    std::lock_guard verrou(e.verrou);
    jeton = e.ouvrirSession(*e.compteParId("c2"), "essai")["token"].get<std::string>();
  }
  auto avant = tirer(port, jeton);
  ASSERT_EQ(avant.code, 200);
  EXPECT_EQ(avant.json()["compte"]["premier_acces"], true);
  ASSERT_EQ(post(port, "/api/wifi/login",
                 {{"identifiant", "koffi"},
                  {"pin_hash_hex", "pin2"},
                  {"nouveau_sel_hex", "s2"},
                  {"nouveau_pin_hash_hex", "p2"},
                  {"nouveau_mdp_hash_hex", "m2"}})
                .code,
            200);
  auto apres = tirer(port, jeton, {"If-None-Match: " + etiquette(avant)});
  ASSERT_EQ(apres.code, 200);
  EXPECT_EQ(apres.json()["revision"], avant.json()["revision"]);
  EXPECT_EQ(apres.json()["compte"]["premier_acces"], false);
  EXPECT_NE(etiquette(apres), etiquette(avant));
}

TEST_F(Snapshot, EtiquetteDUnAutreLancementSansEffet) {
  const std::string jeton = connecter("awa", "pin1", "mdp1");  // the state file holds the session
  auto avant = tirer(port, jeton);
  ASSERT_EQ(avant.json()["revision"], 1);
  serveur->arreter();
  // The program starts again from a state file that says revision 0 (a snapshot
  // moves the revision without writing it), with other tables: the same revision and
  // the same counters as the first run, another body.
  Json etat = Json::parse(*lireFichier(fichierEtat()));
  etat["revision"] = 0;
  std::ofstream(fichierEtat(), std::ios::binary | std::ios::trunc) << compact(etat);
  creer(options());
  Json s = snapshotExemple(*horloge);
  s["tables"]["clients_repertoire"] = Json::array({{{"id", "k1"}}});
  demarrer(s);
  auto apres = tirer(port, jeton, {"If-None-Match: " + etiquette(avant)});
  ASSERT_EQ(apres.code, 200) << apres.corps;
  EXPECT_EQ(apres.json()["revision"], 1);
  EXPECT_NE(apres.corps, avant.corps);
  EXPECT_NE(etiquette(apres), etiquette(avant));
}

TEST_F(Snapshot, EtiquetteConnueDonne304SansCorps) {
  const std::string jeton = connecter("awa", "pin1", "mdp1");
  auto r = tirer(port, jeton);
  const std::string t = etiquette(r);
  ASSERT_FALSE(t.empty());
  for (const std::string& valeur : {t, "W/" + t, "\"autre\", " + t, std::string("*")}) {
    SCOPED_TRACE(valeur);
    auto c = tirer(port, jeton, {"If-None-Match: " + valeur});
    EXPECT_EQ(c.code, 304);
    EXPECT_EQ(c.brut, "HTTP/1.1 304 Not Modified\r\nETag: " + t + "\r\nVary: Accept-Encoding, Origin\r\n" +
                          "Cache-Control: no-store\r\nConnection: close\r\n\r\n");
  }
  // A stale or foreign tag: the whole body.
  for (const std::string& valeur :
       {std::string("\"r0-0-0-0\""), t.substr(0, t.size() - 1) + "x\"", t.substr(1, t.size() - 2)}) {
    SCOPED_TRACE(valeur);
    auto c = tirer(port, jeton, {"If-None-Match: " + valeur});
    EXPECT_EQ(c.code, 200);
    EXPECT_EQ(c.brut, r.brut);
  }
  // The tag of the page's next snapshot no longer matches.
  ASSERT_TRUE(serveur->majSnapshot(compact(snapshotExemple(kDebut))).ok);
  auto apres = tirer(port, jeton, {"If-None-Match: " + t});
  EXPECT_EQ(apres.code, 200);
  EXPECT_EQ(apres.json()["revision"], 2);
}

TEST_F(Snapshot, PullConditionnelGardeLaSessionVivante) {
  const std::string jeton = connecter("awa", "pin1", "mdp1");
  const std::string t = etiquette(tirer(port, jeton));
  for (int i = 0; i < 3; ++i) {
    avancer(250000);  // 750 s in all: only renewed activity keeps the session
    ASSERT_EQ(tirer(port, jeton, {"If-None-Match: " + t}).code, 304) << i;
  }
  EXPECT_EQ(Json::parse(serveur->etat())["sessions"][0]["derniere_activite_ms"], kDebut + 750000);
}

TEST_F(Snapshot, SessionRefuseeMalgreEtiquetteConnue) {
  struct Cas {
    std::string nom;
    std::function<void(Snapshot&, const std::string&)> avant;
    std::string erreur;
  };
  const std::vector<Cas> cas = {
      {"révoquée", [](Snapshot& s, const std::string& j) { s.serveur->revoquer(j); },
       "Session révoquée par le Propriétaire."},
      {"déconnectée", [](Snapshot& s, const std::string& j) { post(s.port, "/api/wifi/logout", Json::object(), j); },
       "Session révoquée par le Propriétaire."},
      {"inactive", [](Snapshot& s, const std::string&) { s.avancer(300001); },
       "Session expirée après 5 minutes d'inactivité."},
      {"24 heures",
       [](Snapshot& s, const std::string& j) {
         auto& e = s.serveur->etatInterne();
         std::lock_guard verrou(e.verrou);
         for (auto& session : e.sessions)
           if (session["token"] == j) session["expire_le_ms"] = kDebut - 1;
       },
       "Session expirée (durée maximale de 24 heures atteinte)."},
      {"compte retiré",
       [](Snapshot& s, const std::string&) {
         Json snap = snapshotExemple(kDebut);
         snap["comptes"].erase(0);
         ASSERT_TRUE(s.serveur->majSnapshot(compact(snap)).ok);
       },
       "Session révoquée par le Propriétaire."},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    *horloge = kDebut;
    ASSERT_TRUE(serveur->majSnapshot(compact(snapshotExemple(kDebut))).ok);
    const std::string jeton = connecter("awa", "pin1", "mdp1");
    const std::string t = etiquette(tirer(port, jeton));
    const std::string tgz = etiquette(tirer(port, jeton, {"Accept-Encoding: gzip"}));
    c.avant(*this, jeton);
    // The first refusal says why; the session is revoked from then on.
    std::string attendu = c.erreur;
    for (const auto& champs : std::vector<std::vector<std::string>>{
             {"If-None-Match: " + t}, {"If-None-Match: " + tgz, "Accept-Encoding: gzip"}, {"If-None-Match: *"}}) {
      auto r = tirer(port, jeton, champs);
      EXPECT_EQ(r.code, 401);
      EXPECT_EQ(r.json()["erreur"], attendu);
      EXPECT_FALSE(champ(r, "ETag"));
      attendu = "Session révoquée par le Propriétaire.";
    }
  }
  // No token at all.
  auto r = tirer(port, "", {"If-None-Match: *"});
  EXPECT_EQ(r.code, 401);
  EXPECT_EQ(r.json()["erreur"], "Jeton de session manquant.");
}

TEST_F(Snapshot, CorpsEnClairTeteDInchangee) {
  const std::string jeton = connecter("awa", "pin1", "mdp1");
  for (const std::vector<std::string>& champs : std::vector<std::vector<std::string>>{{},
                                                                                      {"Accept-Encoding: gzip;q=0"},
                                                                                      {"Accept-Encoding: br, deflate"},
                                                                                      {"Accept-Encoding: identity"},
                                                                                      {"Accept-Encoding: *;q=0"}}) {
    SCOPED_TRACE(champs.empty() ? "aucun" : champs[0]);
    auto r = tirer(port, jeton, champs);
    ASSERT_EQ(r.code, 200);
    EXPECT_EQ(r.corps, compact(r.json()));
    EXPECT_EQ(r.json()["tables"], snapshotExemple(kDebut)["tables"]);
    const std::string t = etiquette(r);
    // The fields of every answer, unchanged and in their order, with the tag's three
    // lines where they belong.
    EXPECT_EQ(r.entetes, "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                             std::to_string(r.corps.size()) + "\r\nETag: " + t +
                             "\r\nVary: Accept-Encoding, Origin\r\n" +
                             "Cache-Control: no-store\r\nConnection: close\r\n\r\n");
  }
}

TEST_F(Snapshot, AutresReponsesOctetPourOctet) {
  // An error of the snapshot endpoint and the other endpoints keep the fixed head.
  auto r = tirer(port, "inconnu", {"Accept-Encoding: gzip", "If-None-Match: *"});
  EXPECT_EQ(r.code, 401);
  EXPECT_EQ(r.entetes, entete(401, "application/json; charset=utf-8", r.corps.size()));
  r = envoyerBrut(port, "GET /api/wifi/info HTTP/1.1\r\nAccept-Encoding: gzip\r\nIf-None-Match: *\r\n\r\n");
  EXPECT_EQ(r.entetes, entete(200, "application/json; charset=utf-8", r.corps.size()));
  r = envoyerBrut(port, "GET / HTTP/1.1\r\nAccept-Encoding: gzip\r\n\r\n");
  EXPECT_EQ(r.entetes, entete(200, "text/html; charset=utf-8", r.corps.size()));
  // The preflight of the snapshot lets a page of another origin send its tag; the
  // other preflights are as they were.
  r = envoyerBrut(port, "OPTIONS /api/wifi/snapshot HTTP/1.1\r\nHost: x\r\nOrigin: vestra://app\r\n\r\n");
  EXPECT_EQ(r.brut,
            "HTTP/1.1 204 No Content\r\nContent-Type: text/plain\r\nContent-Length: 0\r\nVary: Origin\r\n"
            "Access-Control-Allow-Origin: vestra://app\r\nAccess-Control-Allow-Methods: GET, POST, OPTIONS\r\n"
            "Access-Control-Allow-Headers: Content-Type, Authorization, If-None-Match\r\n"
            "Cache-Control: no-store\r\nConnection: close\r\n\r\n");
  r = envoyerBrut(port, "OPTIONS /api/wifi/mutate HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(r.brut, entete(204, "text/plain", 0));
}

TEST_F(Snapshot, GzipSeDecompresseEnLaReponseEnClair) {
  ASSERT_TRUE(serveur->majSnapshot(compact(snapshotVolumineux(kDebut, 4000))).ok);
  const std::string awa = connecter("awa", "pin1", "mdp1");
  const std::string lecteur = connecter("lecteur1", "pin3");
  auto verifier = [&](const std::string& jeton, const std::string& acceptation) {
    SCOPED_TRACE(acceptation);
    auto clair = tirer(port, jeton);
    // From the program's window: the tag is readable across origins.
    auto gz = tirer(port, jeton, {"Accept-Encoding: " + acceptation, "Origin: vestra://app"});
    ASSERT_EQ(clair.code, 200);
    ASSERT_EQ(gz.code, 200);
    EXPECT_EQ(champ(gz, "Content-Encoding"), "gzip");
    EXPECT_EQ(champ(gz, "Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(champ(gz, "Content-Length"), std::to_string(gz.corps.size()));
    EXPECT_EQ(champ(gz, "Vary"), "Accept-Encoding, Origin");
    EXPECT_EQ(champ(gz, "Access-Control-Expose-Headers"), "ETag");
    EXPECT_EQ(etiquette(gz), etiquette(clair).substr(0, etiquette(clair).size() - 1) + "-gz\"");
    EXPECT_EQ(gz.entetes.find("Content-Encoding"),
              gz.entetes.find("\r\nContent-Length: ") + 20 + std::to_string(gz.corps.size()).size());
    auto texte = inflater(gz.corps);
    ASSERT_TRUE(texte);
    EXPECT_EQ(*texte, clair.corps);
    EXPECT_LT(gz.corps.size() * 5, clair.corps.size());
    // The tag of the gzip body matches a pull that asks for gzip only.
    EXPECT_EQ(tirer(port, jeton, {"Accept-Encoding: " + acceptation, "If-None-Match: " + etiquette(gz)}).code, 304);
    EXPECT_EQ(tirer(port, jeton, {"If-None-Match: " + etiquette(gz)}).code, 200);
    EXPECT_EQ(tirer(port, jeton, {"Accept-Encoding: " + acceptation, "If-None-Match: " + etiquette(clair)}).code, 200);
  };
  verifier(awa, "gzip");
  verifier(awa, "gzip, deflate, br, zstd");
  verifier(lecteur, "GZIP;q=0.5");  // the shared pieces again, behind another account
  verifier(lecteur, "*");
  // A change: the pieces are made again.
  ASSERT_EQ(muter(awa, {{"type", "delete"}, {"table", "ventes_factures"}, {"op_uuid", "o1"}, {"id", "v10"}}).code, 200);
  verifier(awa, "gzip");
  ASSERT_TRUE(serveur->majSnapshot("{\"structure\":{\"nomOrganisme\":\"\\u00e9t\\u00e9\"}}").ok);
  verifier(lecteur, "gzip");
}

TEST_F(Snapshot, GzipSimultanesApresUnChangement) {
  ASSERT_TRUE(serveur->majSnapshot(compact(snapshotVolumineux(kDebut, 3000))).ok);
  const std::string jeton = connecter("awa", "pin1", "mdp1");
  const std::string clair = tirer(port, jeton).corps;
  std::vector<ReponseBrute> reponses(6);
  std::vector<std::thread> fils;
  for (auto& r : reponses) fils.emplace_back([&] { r = tirer(port, jeton, {"Accept-Encoding: gzip"}); });
  for (auto& f : fils) f.join();
  for (const auto& r : reponses) {
    ASSERT_EQ(r.code, 200);
    EXPECT_EQ(r.corps, reponses[0].corps);
    EXPECT_EQ(inflater(r.corps), clair);
  }
}

TEST(Compression, MorceauxJointsEnUnSeulMembre) {
  std::string grand;
  for (int i = 0; grand.size() < 300000; ++i) grand += "{\"id\":\"" + std::to_string(i * 2654435761u) + "\"},";
  const std::vector<std::string> textes = {"{\"compte\":{}", "", "x", grand, std::string(70000, 'a'), "}"};
  std::string gz(enteteGzip());
  std::uint32_t crc = 0;
  std::uint64_t longueur = 0;
  std::string attendu;
  for (const auto& t : textes) {
    const Deflate d = deflater(t);
    EXPECT_EQ(d.longueur, t.size());
    EXPECT_EQ(d.crc, crc32(0, reinterpret_cast<const Bytef*>(t.data()), static_cast<uInt>(t.size())));
    crc = combinerCrc(crc, d.crc, d.longueur);
    longueur += d.longueur;
    gz += d.octets;
    attendu += t;
  }
  gz += finGzip(crc, longueur);
  EXPECT_EQ(inflater(gz), attendu);
  // A wrong length in the trailer is refused: the check above means something.
  std::string faux = gz;
  faux[faux.size() - 4] = static_cast<char>(faux[faux.size() - 4] ^ 1);
  EXPECT_FALSE(inflater(faux));
}

TEST(Compression, MorceauPartageUneFois) {
  auto m = std::make_shared<const MorceauPartage>(std::string(100000, 'z'));
  auto a = deflateDe(m), b = deflateDe(m);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(*texteDe(m), std::string(100000, 'z'));
  m.reset();
  EXPECT_EQ(a->size(), b->size());  // the pieces keep it alive
}

}  // namespace
}  // namespace vestra::lan::test
