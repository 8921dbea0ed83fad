// Start, stop, the state files across restarts, malformed requests, connection
// floods and discovery, over real loopback sockets.
#include "outils_lan.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <thread>

#include "lan/decouverte.h"

namespace vestra::lan::test {
namespace {

using namespace std::chrono_literals;
using Serveur = ServeurLanTest;

// Yields null instead of failing when the file is missing or does not parse, so tests can inspect
// a file that may be absent or damaged.
Json etatFichier(const std::filesystem::path& chemin) {
  auto texte = lireFichier(chemin);
  Json v;
  if (!texte || !analyser(*texte, v)) return nullptr;
  return v;
}

// The fixture has already started the server on loopback at `port` with the sample snapshot, which
// set the revision to 1.
TEST_F(Serveur, EtatDeDemarrageEtArret) {
  Json e = Json::parse(serveur->etat());
  EXPECT_EQ(e["actif"], true);
  EXPECT_EQ(e["ip"], "127.0.0.1");
  EXPECT_EQ(e["port"], port);
  EXPECT_EQ(e["url_base"], "http://127.0.0.1:" + std::to_string(port));
  EXPECT_EQ(e["revision"], 1);

  // A second start re-applies the snapshot and keeps the port.
  auto second = serveur->demarrer(0, compact(snapshotExemple(*horloge)));
  ASSERT_TRUE(second.ok);
  Json e2 = Json::parse(second.valeur);
  EXPECT_EQ(e2["actif"], true);
  EXPECT_EQ(e2["port"], port);
  EXPECT_EQ(e2["revision"], 2);

  serveur->arreter();
  Json arrete = Json::parse(serveur->etat());
  EXPECT_EQ(arrete["actif"], false);
  EXPECT_EQ(arrete["url_base"], "");
  int erreur = 0;
  auto c = reseau::connecterTcp(reseau::AdresseIPv4{0x7f000001, port}, 500, erreur);
  EXPECT_FALSE(c.valide());  // the listener is gone

  // Started again on the same port: memory kept, server answering.
  ASSERT_TRUE(serveur->demarrer(port, "pas du json").ok);
  EXPECT_EQ(serveur->port(), port);
  EXPECT_EQ(get(port, "/api/wifi/info").json()["revision"], 2);
}

TEST_F(Serveur, PortOccupeEssaieLeSuivant) {
  serveur->arreter();
  int erreur = 0;
  // The port is held by a plain listener (backlog 1) before a fresh server object tries to start
  // on it.
  reseau::Socket occupant = reseau::ecouterTcp(reseau::AdresseIPv4{0x7f000001, port}, 1, erreur);
  ASSERT_TRUE(occupant.valide()) << reseau::texteErreur(erreur);
  creer(options());
  auto r = serveur->demarrer(port, compact(snapshotExemple(*horloge)));
  ASSERT_TRUE(r.ok);
  Json e = Json::parse(r.valeur);
  // The next free port of the nine that follow (another program may hold port + 1).
  const unsigned choisi = e["port"].get<unsigned>();
  EXPECT_GT(choisi, port);
  EXPECT_LE(choisi, port + 9u);
  EXPECT_EQ(e["url_base"], "http://127.0.0.1:" + std::to_string(choisi));
  EXPECT_EQ(get(static_cast<std::uint16_t>(choisi), "/api/wifi/info").code, 200);
}

// A snapshot that does not parse is refused with a prefixed message and leaves the revision at 1;
// an empty object is accepted and raises it to 2.
TEST_F(Serveur, SnapshotInvalideRefuse) {
  auto r = serveur->majSnapshot("{pas du json");
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.erreur.starts_with("Snapshot JSON invalide : ")) << r.erreur;
  EXPECT_EQ(Json::parse(serveur->etat())["revision"], 1);
  auto ok = serveur->majSnapshot("{}");
  EXPECT_EQ(ok.valeur, "{\"ok\":true,\"revision\":2}");
}

TEST_F(Serveur, FichierDEtatTroisMembres) {
  const std::string jeton = connecter("awa", "pin1", "mdp1");
  // The delete records op_uuid d1 and raises the revision to 2, which is what the file's leading
  // bytes show below.
  muter(jeton, {{"type", "delete"}, {"table", "ventes_factures"}, {"op_uuid", "d1"}, {"id", "v1"}});
  auto texte = lireFichier(fichierEtat());
  ASSERT_TRUE(texte);
  // The members are written in key order with no spaces, so the whole prefix can be compared as
  // text.
  EXPECT_TRUE(texte->starts_with("{\"applied_op_uuids\":[\"d1\"],\"revision\":2,\"sessions\":[{")) << *texte;
  Json v = Json::parse(*texte);
  EXPECT_EQ(v.size(), 3u);
  EXPECT_EQ(v["sessions"][0]["token"], jeton);
  // Nothing but the two files is left in the folder (no temporary file).
  std::vector<std::string> noms;
  for (const auto& f : std::filesystem::directory_iterator(fichierEtat().parent_path()))
    noms.push_back(f.path().filename().string());
  std::sort(noms.begin(), noms.end());
  // The pending-mutations file exists because the delete above was accepted and not yet pulled.
  EXPECT_EQ(noms, (std::vector<std::string>{"wifi_mutations_en_attente.json", "wifi_state.json"}));
}

TEST_F(Serveur, EcritureInterrompueLaisseLAncienFichier) {
  connecter("awa", "pin1", "mdp1");
  const auto avant = lireFichier(fichierEtat());
  ASSERT_TRUE(avant);
  struct Cas {
    const char* nom;
    std::function<void()> panne;
  };
  // Each case makes every later write fail or every rename fail until reparer is called, which
  // ends each pass of the loop.
  const std::vector<Cas> cas = {
      {"disque plein", [&] { systeme->fairePanneEcriture(vestra::test::SystemeEssai::toujours()); }},
      {"renommage refusé",
       [&] { systeme->fairePanneRenommage(vestra::test::SystemeEssai::toujours("Permission denied")); }},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    c.panne();
    const std::string jeton2 = connecter("lecteur1", "pin3");
    EXPECT_FALSE(jeton2.empty());  // the answer does not change
    // The failed write leaves the file byte for byte as before, and the failure is kept as the
    // state's last persistence error.
    EXPECT_EQ(lireFichier(fichierEtat()), avant);
    EXPECT_FALSE(serveur->etatInterne().derniereErreurPersistance().empty());
    systeme->reparer();
  }
  // Nothing left behind but the file itself; the next write holds every session.
  std::vector<std::string> noms;
  for (const auto& f : std::filesystem::directory_iterator(fichierEtat().parent_path()))
    noms.push_back(f.path().filename().string());
  // Only the state file: no mutation was made here, so there is no pending file, and neither
  // failure left a temporary file.
  EXPECT_EQ(noms, std::vector<std::string>{"wifi_state.json"});
  connecter("lecteur1", "pin3");
  // Four sessions: awa's, the two made while writes failed, and this one, so sessions made while
  // writing failed were still held in memory.
  EXPECT_EQ(etatFichier(fichierEtat())["sessions"].size(), 4u);
}

TEST_F(Serveur, SessionsRetrouveesApresArretEtRedemarrage) {
  const std::string vive = connecter("awa", "pin1", "mdp1");
  const std::string revoquee = connecter("rapide", "pin5");
  // The revoked session must not come back from the file after the restart.
  serveur->revoquer(revoquee);
  avancer(200000);
  // This request refreshes the activity in memory only, 200000 ms after sign-in.
  ASSERT_EQ(get(port, "/api/wifi/snapshot", vive).code, 200);  // activity not persisted
  serveur->arreter();

  // The program starts again: a new object, the same files.
  creer(options());
  demarrer(snapshotExemple(*horloge));
  Json etat = Json::parse(serveur->etat());
  ASSERT_EQ(etat["sessions"].size(), 1u);
  EXPECT_EQ(etat["sessions"][0]["token"], vive);
  // The restored activity is the sign-in time kDebut, not the later request.
  EXPECT_EQ(etat["sessions"][0]["derniere_activite_ms"], kDebut);
  EXPECT_EQ(get(port, "/api/wifi/snapshot", revoquee).json()["erreur"], "Session inconnue ou expirée.");
  // The last activity written was at sign-in: more than 5 minutes ago now.
  avancer(100001);
  // 200000 + 100001 = 300001 ms since the last activity on file, just over the 300000 ms of five
  // minutes.
  EXPECT_EQ(get(port, "/api/wifi/snapshot", vive).json()["erreur"], "Session expirée après 5 minutes d'inactivité.");
}

TEST_F(Serveur, SessionsExpireesNonRestaurees) {
  connecter("awa", "pin1", "mdp1");
  serveur.reset();
  // 86400001 ms is one day plus 1 ms, far past the inactivity limit.
  avancer(86400001);  // the program starts again a day later
  creer(options());
  demarrer(snapshotExemple(*horloge));
  // The file still holds a sessions array; the start only declines to restore its expired entries.
  EXPECT_TRUE(etatFichier(fichierEtat())["sessions"].is_array());
  EXPECT_TRUE(serveur->etatInterne().sessions.empty());
}

TEST_F(Serveur, FichierIlisibleIgnore) {
  serveur.reset();
  std::filesystem::create_directories(fichierEtat().parent_path());
  // A file with a number in applied_op_uuids and a string for sessions: the valid parts are still
  // used.
  std::ofstream(fichierEtat()) << "{\"applied_op_uuids\":[\"a\",3],\"revision\":7,\"sessions\":\"x\"}";
  creer(options());
  demarrer(snapshotExemple(*horloge));
  // Only string entries are kept from the applied list; the 3 is dropped.
  EXPECT_EQ(serveur->etatInterne().appliquees, std::vector<std::string>{"a"});
  EXPECT_EQ(Json::parse(serveur->etat())["revision"], 8);  // the file's 7, raised by the start's snapshot
  // A truncated file does not parse at all, so the next start begins again from revision 1.
  std::ofstream(fichierEtat()) << "tronqu";
  creer(options());
  demarrer(snapshotExemple(*horloge));
  EXPECT_EQ(Json::parse(serveur->etat())["revision"], 1);
}

TEST_F(Serveur, AucuneMutationAccepteeNEstPerdue) {
  const std::string jeton = connecter("awa", "pin1", "mdp1");
  Json corps = {{"type", "upsert"},
                {"table", "clients_repertoire"},
                {"op_uuid", "op-perdu?"},
                {"record", {{"id", "k1"}, {"nom", "Ali"}}}};
  // The "?" in op_uuid is part of the identifier and must round-trip through the files unchanged.
  ASSERT_EQ(muter(jeton, corps).code, 200);
  const std::uint64_t revision = Json::parse(serveur->etat())["revision"];

  // The program ends before the page pulled it: object and listener destroyed.
  serveur.reset();
  creer(options());
  demarrer(snapshotExemple(*horloge));
  // Replaying the same op_uuid after the restart is recognised from the file and answered as
  // idempotent instead of being applied twice.
  auto rejeu = muter(jeton, corps);
  EXPECT_EQ(rejeu.code, 200);
  EXPECT_EQ(rejeu.json()["idempotent"], true);
  EXPECT_GE(rejeu.json()["revision"].get<std::uint64_t>(), revision);  // never goes back
  // The change is in the copy the devices read, and the next pull hands it over.
  Json tables = get(port, "/api/wifi/snapshot", jeton).json()["tables"];
  ASSERT_EQ(tables["clients_repertoire"].size(), 1u);
  EXPECT_EQ(tables["clients_repertoire"][0]["nom"], "Ali");
  Json tirage = Json::parse(serveur->tirer());
  ASSERT_EQ(tirage["mutations"].size(), 1u);
  EXPECT_EQ(tirage["mutations"][0]["op_uuid"], "op-perdu?");
  EXPECT_EQ(tirage["mutations"][0]["record"]["nom"], "Ali");
  // The first pull after the restart hands the mutation over as batch 1.
  EXPECT_EQ(tirage["lot"], 1);

  // Pulled but not confirmed (the page closed before storing it): still there after a
  // restart, handed over again with the same number.
  serveur.reset();
  creer(options());
  demarrer(snapshotExemple(*horloge));
  tirage = Json::parse(serveur->tirer());
  ASSERT_EQ(tirage["mutations"].size(), 1u);
  // The unconfirmed mutation is handed over again with its sequence number 1 kept.
  EXPECT_EQ(tirage["mutations"][0]["seq"], 1);
  EXPECT_EQ(serveur->confirmer(tirage["lot"]), "{\"ok\":true}");

  // Confirmed: another restart does not bring it back, and numbers go on.
  serveur.reset();
  creer(options());
  demarrer(snapshotExemple(*horloge));
  EXPECT_TRUE(Json::parse(serveur->tirer())["mutations"].empty());
  EXPECT_EQ(muter(jeton, corps).json()["idempotent"], true);
  corps["op_uuid"] = "op-suivante";
  ASSERT_EQ(muter(jeton, corps).code, 200);
  // Sequence numbers continue from the file after confirmation: the next accepted mutation gets 2,
  // not 1 again.
  EXPECT_EQ(Json::parse(serveur->tirer())["mutations"][0]["seq"], 2);
}

TEST_F(Serveur, RevocationAvantLePremierDemarrageNEffacePasLesFichiers) {
  const std::string jeton = connecter("awa", "pin1", "mdp1");
  const std::string autre = connecter("rapide", "pin5");
  Json corps = {{"type", "upsert"},
                {"table", "clients_repertoire"},
                {"op_uuid", "op-avant"},
                {"record", {{"id", "k2"}, {"nom", "Binta"}}}};
  ASSERT_EQ(muter(jeton, corps).code, 200);

  // After a restart the page revokes a device and decides a request before starting the server.
  serveur.reset();
  creer(options());
  // Revoking and deciding on a server that was never started must not overwrite the files with its
  // empty state.
  serveur->revoquer(autre);
  EXPECT_TRUE(Json::parse(serveur->decider("demande-inconnue", true)).is_object());
  const Json fichier = etatFichier(fichierEtat());
  // Both sessions and the applied op are still on file, so nothing was lost before the start.
  ASSERT_EQ(fichier["sessions"].size(), 2u);
  EXPECT_EQ(fichier["applied_op_uuids"], Json::array({"op-avant"}));
  demarrer(snapshotExemple(*horloge));
  EXPECT_EQ(muter(jeton, corps).json()["idempotent"], true);
  // The revocation made before the start still takes effect once the saved sessions are loaded.
  EXPECT_EQ(get(port, "/api/wifi/snapshot", autre).json()["erreur"], "Session révoquée par le Propriétaire.");
  Json tirage = Json::parse(serveur->tirer());
  ASSERT_EQ(tirage["mutations"].size(), 1u);
  EXPECT_EQ(tirage["mutations"][0]["op_uuid"], "op-avant");
}

TEST_F(Serveur, UnSecondDemarrageGardeLActiviteDesSessions) {
  const std::string jeton = connecter("awa", "pin1", "mdp1");
  // Eight requests 40000 ms apart: 320000 ms since sign-in, longer than five minutes, with each
  // request refreshing the activity.
  for (int i = 0; i < 8; ++i) {
    avancer(40000);
    ASSERT_EQ(get(port, "/api/wifi/snapshot", jeton).code, 200);
  }
  // The page starts the server again while it runs: the device in use stays signed in.
  demarrer(snapshotExemple(*horloge));
  avancer(40000);
  EXPECT_EQ(get(port, "/api/wifi/snapshot", jeton).code, 200);
}

TEST_F(Serveur, StopStartNeDupliquePasLesMutations) {
  const std::string jeton = connecter("awa", "pin1", "mdp1");
  // The pending mutation is written to its file, and a stop followed by a start must not load it a
  // second time.
  muter(jeton, {{"type", "delete"}, {"table", "ventes_factures"}, {"op_uuid", "d1"}, {"id", "v2"}});
  serveur->arreter();
  demarrer(snapshotExemple(*horloge));
  EXPECT_EQ(Json::parse(serveur->tirer())["mutations"].size(), 1u);
}

TEST_F(Serveur, RequetesMalFormeesSansReponse) {
  struct Cas {
    std::string nom;
    std::string octets;
  };
  const std::vector<Cas> cas = {
      {"pas de fin d'en-tête dans 64 Kio", "GET / HTTP/1.1\r\nX: " + std::string(70000, 'a')},
      {"sans méthode ni cible", "GET\r\nHost: x\r\n\r\n"},
      {"ligne vide", "\r\n\r\n"},
      {"fermeture avant la fin", "GET /api/wifi/info HTTP/1.1\r\nHost: x\r\n"},
      {"rien", ""},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    // Each case is sent raw and the socket closed; an empty reply means the server wrote nothing
    // before closing.
    auto r = envoyerBrut(port, c.octets, true);
    EXPECT_EQ(r.brut, "");
  }
  EXPECT_EQ(get(port, "/api/wifi/info").code, 200);  // still serving
}

TEST_F(Serveur, ClientsLentsNeBloquentPasLesAutres) {
  // All from one address here: its cap is raised (the caps are hostile_test.cpp's).
  OptionsServeur o = options();
  // All 100 clients share one address, so the per-address cap is raised above 100 to test only
  // slow reads.
  o.connexionsParAdresse = 200;
  creer(o);
  demarrer(snapshotExemple(*horloge));
  std::vector<reseau::Socket> lents;
  for (int i = 0; i < 100; ++i) {
    int erreur = 0;
    lents.push_back(reseau::connecterTcp(reseau::AdresseIPv4{0x7f000001, port}, 1000, erreur));
    // Only the request line is sent and the blank line never comes, so each connection stays
    // waiting on its head.
    reseau::envoyerTout(lents.back(), "GET /api/wifi/info HTTP/1.1\r\n");
  }
  // Polls for up to 100 × 30 ms = 3 s until all 100 connections are counted.
  for (int i = 0; i < 100 && serveur->connexionsEnCours() < 100; ++i) std::this_thread::sleep_for(30ms);
  EXPECT_EQ(serveur->connexionsEnCours(), 100u);  // all held open, none refused
  EXPECT_EQ(serveur->connexionsRefusees(), 0u);
  EXPECT_EQ(get(port, "/api/wifi/info").code, 200);
}

TEST_F(Serveur, AfflueAuDelaDuPlafondRefuseeSansArret) {
  OptionsServeur o = options();
  // With a cap of 10 and 40 clients, at least 30 connections must be refused; the 2000 ms read
  // delay limits how long the held ones last.
  o.connexionsMax = 10;
  o.limites.delaiLectureMs = 2000;
  creer(o);
  demarrer(snapshotExemple(*horloge));
  std::vector<reseau::Socket> clients;
  for (int i = 0; i < 40; ++i) {
    int erreur = 0;
    clients.push_back(reseau::connecterTcp(reseau::AdresseIPv4{0x7f000001, port}, 1000, erreur));
  }
  for (int i = 0; i < 100 && serveur->connexionsRefusees() < 30; ++i) std::this_thread::sleep_for(30ms);
  EXPECT_LE(serveur->connexionsEnCours(), 10u);
  EXPECT_GE(serveur->connexionsRefusees(), 30u);
  // Closing the clients lets the held connections end; the loop then waits up to 50 × 50 ms = 2.5
  // s for them to drain.
  clients.clear();
  // Held connections time out; the server serves again.
  for (int i = 0; i < 50 && serveur->connexionsEnCours() > 0; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(get(port, "/api/wifi/info").code, 200);
  EXPECT_TRUE(serveur->actif());
}

// Descriptors run short only on POSIX systems (a per-process limit shared by files
// and sockets); Windows has no such limit, and its listener keeps no spare.
#ifndef _WIN32
TEST_F(Serveur, PlusDeDescripteursRefuseeSansArret) {
  OptionsServeur o = options();
  o.limites.delaiLectureMs = 1500;
  creer(o);
  demarrer(snapshotExemple(*horloge));
  rlimit ancienne{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &ancienne), 0);
  std::size_t ouverts = 0;
  for ([[maybe_unused]] const auto& f : std::filesystem::directory_iterator("/proc/self/fd")) ++ouverts;
  rlimit basse = ancienne;
  // Only six descriptors are left above those already open, so the server runs short after a few
  // connections.
  basse.rlim_cur = ouverts + 6;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &basse), 0);
  // The clients live in another process, so only the server runs short.
  pid_t enfant = ::fork();
  if (enfant == 0) {
    ::setrlimit(RLIMIT_NOFILE, &ancienne);
    int d[40];
    for (int& x : d) {
      int erreur = 0;
      // liberer hands over the raw descriptor, so the connections stay open for the child's 3 s
      // sleep.
      x = reseau::connecterTcp(reseau::AdresseIPv4{0x7f000001, port}, 1000, erreur).liberer();
    }
    ::sleep(3);
    ::_exit(0);
  }
  ASSERT_GT(enfant, 0);
  // Waits up to 40 × 50 ms = 2 s for the first refusal.
  for (int i = 0; i < 40 && serveur->connexionsRefusees() == 0; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_GT(serveur->connexionsRefusees(), 0u);
  ::kill(enfant, SIGKILL);
  ::waitpid(enfant, nullptr, 0);
  // Once the child is killed, its connections close; the limit is restored after they drain, so
  // the final request is served with the normal limit.
  for (int i = 0; i < 60 && serveur->connexionsEnCours() > 0; ++i) std::this_thread::sleep_for(50ms);
  ::setrlimit(RLIMIT_NOFILE, &ancienne);
  EXPECT_TRUE(serveur->actif());
  EXPECT_EQ(get(port, "/api/wifi/info").code, 200);
}
#endif

// Serves an index page and turns discovery on, on a free UDP port, so probes reach only this
// server.
class Decouverte : public ServeurLanTest {
 protected:
  std::uint16_t portUdp = 0;
  void SetUp() override {
    fichiers["index.html"] = {"<html></html>", "text/html"};
    portUdp = portUdpLibre();
    OptionsServeur o = options();
    o.decouverte = true;
    o.portDecouverte = portUdp;
    creer(o);
    demarrer(snapshotExemple(*horloge));
  }
  // Generous waits where an answer is expected (it returns at once); the default
  // short wait only where silence is the expected outcome.
  OptionsDecouverte sonde(bool http, int attenteMs = 700) {
    OptionsDecouverte d;
    d.delaiSondeMs = 3000;
    d.ciblesUdp = {"127.0.0.1"};
    d.portUdp = portUdp;
    d.sondesHttp = http ? std::vector<std::string>{"127.0.0.1"} : std::vector<std::string>{};
    d.portHttp = port;
    d.candidatsLan = {};
    d.attenteReponseMs = attenteMs;
    return d;
  }
};

TEST_F(Decouverte, ReponseUdpAvecEtSansCode) {
  const std::string attendu = compact(Json{{"ok", true},
                                           {"pkg", "com.vestra.orvalis"},
                                           {"structure_nom", "Boutique Awa"},
                                           {"url_base", "http://127.0.0.1:" + std::to_string(port)}});
  struct Cas {
    std::string pkg, code, reponse;
  };
  // The package is matched ignoring case and surrounding spaces, and an empty package is accepted;
  // 111111 is accepted here while 999999 and another package get only {"ok":false}.
  const std::vector<Cas> cas = {
      {"com.vestra.orvalis", "", attendu},
      {" COM.VESTRA.ORVALIS ", "111111", attendu},
      {"", "", attendu},
      {"com.vestra.orvalis", "999999", "{\"ok\":false}"},
      {"com.autre.app", "", "{\"ok\":false}"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.pkg + "|" + c.code);
    // A long wait is used only where an answer is expected, because it returns at once; where
    // silence is expected the short 700 ms wait is kept.
    EXPECT_EQ(decouvrirMaitre(c.pkg, c.code, sonde(false, c.reponse == attendu ? 3000 : 700)), c.reponse);
  }
}

TEST_F(Decouverte, SondeHttpQuandUdpSeTait) {
  // With the wrong code UDP stays silent, but the HTTP probe still finds the server and returns
  // only url_base.
  EXPECT_EQ(decouvrirMaitre("com.vestra.orvalis", "999999", sonde(true)),
            "{\"ok\":true,\"url_base\":\"http://127.0.0.1:" + std::to_string(port) + "\"}");
  serveur->arreter();
  EXPECT_EQ(decouvrirMaitre("com.vestra.orvalis", "", sonde(true)), "{\"ok\":false}");
}

TEST_F(Decouverte, DatagrammesIgnores) {
  auto& e = serveur->etatInterne();
  // Refused: no separator, lowercase prefix, another prefix, and an empty datagram.
  for (std::string d : {"VESTRA_DISCOVER", "vestra_discover|x|y", "HELLO|com.vestra.orvalis|", ""})
    EXPECT_FALSE(reponseDecouverte(e, d, {})) << d;
  // Surrounding spaces and the newline are trimmed, and an empty package after the separator is
  // accepted.
  EXPECT_TRUE(reponseDecouverte(e, "  VESTRA_DISCOVER|  \n", {}));
}

TEST(SondeDecouverte, CiblesEtDefautsDeProduction) {
  // Only lists are compared here: nothing is sent.
  const OptionsDecouverte d = optionsDecouverteParDefaut();
  const std::vector<std::string> cibles{"255.255.255.255", "192.168.43.1", "192.168.137.1", "172.20.10.1",
                                        "192.168.49.1",    "192.168.1.1",  "192.168.0.1",   "127.0.0.1"};
  EXPECT_EQ(d.ciblesUdp, cibles);
  EXPECT_EQ(d.sondesHttp, (std::vector<std::string>{"192.168.43.1", "192.168.137.1", "172.20.10.1", "127.0.0.1"}));
  EXPECT_EQ(d.candidatsLan,
            (std::vector<std::string>{"192.168.1.1:80", "192.168.0.1:80", "192.168.137.1:80", "192.168.43.1:80",
                                      "10.0.0.1:80", "172.16.0.1:80", "8.8.8.8:80"}));
  EXPECT_EQ(d.portUdp, 47821);
  EXPECT_EQ(d.portHttp, 47820);
  EXPECT_EQ(d.attenteReponseMs, 700);
  EXPECT_EQ(d.delaiSondeMs, 300);

  std::vector<std::string> attendu = cibles;
  attendu.insert(attendu.begin() + 1, "192.168.1.255");
  EXPECT_EQ(ciblesSondeUdp(cibles, "192.168.1.34"), attendu);
  // A loopback local address adds no broadcast target.
  EXPECT_EQ(ciblesSondeUdp(cibles, "127.0.0.1"), cibles);
  EXPECT_EQ(ciblesSondeUdp({}, "10.0.0.7"), std::vector<std::string>{"10.0.0.255"});
}

TEST_F(Serveur, ListeDesAppliqueesPlafonneeA1000) {
  const std::string jeton = connecter("awa", "pin1", "mdp1");
  // 1001 distinct ops, one more than the cap, so exactly one must be dropped.
  for (int i = 0; i < 1001; ++i) {
    Json corps = {{"type", "upsert"},
                  {"table", "clients_repertoire"},
                  {"op_uuid", "op-" + std::to_string(i)},
                  {"record", {{"id", "k" + std::to_string(i)}, {"nom", "Client"}}}};
    ASSERT_EQ(muter(jeton, corps).code, 200) << i;
  }
  const auto& appliquees = serveur->etatInterne().appliquees;
  ASSERT_EQ(appliquees.size(), 1000u);
  // op-0, the oldest, is the one dropped; order is kept from oldest to newest.
  EXPECT_EQ(appliquees.front(), "op-1");  // the oldest one left
  EXPECT_EQ(appliquees.back(), "op-1000");
  // The file holds the same 1000-entry list as memory.
  EXPECT_EQ(etatFichier(fichierEtat())["applied_op_uuids"].size(), 1000u);
}

TEST(AdresseLan, SansCandidatsBoucleLocale) {
  // With no candidate routes the address falls back to loopback.
  EXPECT_EQ(calculerAdresseLan({}), "127.0.0.1");
  // A loopback route never counts as the LAN address.
  EXPECT_EQ(calculerAdresseLan({"127.0.0.1:80", "pas une adresse"}), "127.0.0.1");
}

}  // namespace
}  // namespace vestra::lan::test
