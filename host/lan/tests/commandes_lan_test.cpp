// The server commands through the bridge's dispatcher: argument checks and answers.
#include "outils_lan.h"

#include "lan/commandes_lan.h"

namespace vestra::lan::test {
namespace {

// Each test gets a fresh temporary folder for the state file, a dispatcher holding the LAN
// commands, and a server that is built but not started.
class CommandesLan : public ::testing::Test {
 public:
  DossierTemporaire dossier;
  pont::Repartiteur repartiteur;
  std::shared_ptr<ServeurWifi> serveur;
  // Chosen when the fixture is built, before SetUp, so the server's discovery listener and the
  // probe below use the same UDP port.
  std::uint16_t portUdp = portUdpLibre();

  // Everything stays on loopback. With no LAN candidates and no HTTP probes, discovery can only
  // succeed through the UDP probe to 127.0.0.1. The server is shared with the commands, so tests
  // can query it directly as well.
  void SetUp() override {
    OptionsServeur o;
    o.fichierEtat = cheminFichierEtat(dossier.chemin(), "com.vestra.orvalis");
    o.adresseEcoute = "127.0.0.1";
    o.candidatsLan = {};
    o.decouverte = true;
    o.adresseDecouverte = "127.0.0.1";
    o.portDecouverte = portUdp;
    serveur = std::make_shared<ServeurWifi>(o);
    OptionsDecouverte sondes;
    sondes.ciblesUdp = {"127.0.0.1"};
    sondes.portUdp = portUdp;
    sondes.sondesHttp = {};
    sondes.candidatsLan = {};
    enregistrerCommandesLan(repartiteur, serveur, sondes);
  }
  // Runs the command and blocks until its result is ready.
  pont::Resultat appeler(const std::string& nom, const Json& args) { return repartiteur.invoquerEtAttendre(nom, args); }
};

// Covers a port outside 16 bits, a negative port, a port as text, a missing snapshot, a snapshot
// given as an object rather than text, a numeric token, a missing or non-boolean accepter, a
// missing code, and a missing, textual, negative or fractional batch.
TEST_F(CommandesLan, ArgumentsRefusesAvantExecution) {
  struct Cas {
    std::string commande;
    Json args;
  };
  const std::vector<Cas> cas = {
      {"demarrer_serveur_wifi", {{"port", 70000}, {"snapshotJson", "{}"}}},
      {"demarrer_serveur_wifi", {{"port", -1}, {"snapshotJson", "{}"}}},
      {"demarrer_serveur_wifi", {{"port", "47820"}, {"snapshotJson", "{}"}}},
      {"demarrer_serveur_wifi", {{"port", 0}}},
      {"maj_snapshot_wifi", {{"snapshotJson", Json::object()}}},
      {"revoquer_session_wifi", {{"token", 12}}},
      {"decider_demande_wifi", {{"demandeId", "dem-1"}}},
      {"decider_demande_wifi", {{"demandeId", "dem-1"}, {"accepter", "oui"}}},
      {"decouvrir_maitre_wifi", {{"pkg", "com.vestra.orvalis"}}},
      {"confirmer_mutations_wifi", Json::object()},
      {"confirmer_mutations_wifi", {{"lot", "3"}}},
      {"confirmer_mutations_wifi", {{"lot", -1}}},
      {"confirmer_mutations_wifi", {{"lot", 1.5}}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.commande + " " + c.args.dump());
    auto r = appeler(c.commande, c.args);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.erreur.empty());
  }
  // The port cases were refused before any start attempt, since the server never became active.
  EXPECT_FALSE(serveur->actif());
  // 1.5 is kept apart so that its exact message is pinned.
  auto demi = appeler("demarrer_serveur_wifi", {{"port", 1.5}, {"snapshotJson", "{}"}});
  EXPECT_FALSE(demi.ok);
  EXPECT_EQ(demi.erreur, "Port Wi-Fi invalide : nombre entier attendu");
}

TEST_F(CommandesLan, CycleCompletParLesCommandes) {
  auto demarrage = appeler(
      "demarrer_serveur_wifi",
      {{"port", portTcpLibre()}, {"snapshotJson", compact(snapshotExemple(plateforme::systemeReel().maintenantMs()))}});
  ASSERT_TRUE(demarrage.ok) << demarrage.erreur;
  ASSERT_TRUE(demarrage.valeur.is_string());
  Json etat = Json::parse(demarrage.valeur.get<std::string>());
  EXPECT_EQ(etat["actif"], true);
  // The listening port is read back from that state for the HTTP calls below.
  const std::uint16_t port = etat["port"];

  // A truncated document is refused with a fixed prefix, and the accepted update right after it
  // answers revision 2.
  auto maj = appeler("maj_snapshot_wifi", {{"snapshotJson", "[1,"}});
  EXPECT_FALSE(maj.ok);
  EXPECT_TRUE(maj.erreur.starts_with("Snapshot JSON invalide : "));
  EXPECT_EQ(appeler("maj_snapshot_wifi", {{"snapshotJson", "{}"}}).valeur, "{\"ok\":true,\"revision\":2}");

  // A join request made over HTTP with the code and accepted through the command leaves one
  // session, whose token is then allowed to post a change.
  const std::string id = post(port, "/api/wifi/rejoindre", {{"code", "777777"}}).json()["demande_id"];
  auto decision = appeler("decider_demande_wifi", {{"demandeId", id}, {"accepter", true}});
  ASSERT_TRUE(decision.ok);
  Json apres = Json::parse(decision.valeur.get<std::string>());
  ASSERT_EQ(apres["sessions"].size(), 1u);
  const std::string jeton = apres["sessions"][0]["token"];
  EXPECT_EQ(
      post(port, "/api/wifi/mutate",
           {{"type", "upsert"}, {"table", "ventes_factures"}, {"op_uuid", "o1"}, {"record", {{"id", "r"}}}}, jeton)
          .code,
      200);

  // The pull returns batch 1 holding that change. After a snapshot update the same batch comes
  // again, until it is confirmed with lot 1 and the next pull is empty.
  auto tirage = appeler("tirer_mutations_wifi", Json::object());
  Json t = Json::parse(tirage.valeur.get<std::string>());
  EXPECT_EQ(t["mutations"].size(), 1u);
  EXPECT_EQ(t["lot"], 1);
  EXPECT_TRUE(t["comptes_maj"].is_array());  // the account got its reconnection secret
  // The page closed before storing the batch: the next pull hands it again, and the
  // server's copy holds the change once, however many snapshots came in between.
  EXPECT_EQ(appeler("maj_snapshot_wifi", {{"snapshotJson", "{\"tables\":{\"ventes_factures\":[]}}"}}).ok, true);
  Json encore = Json::parse(appeler("tirer_mutations_wifi", Json::object()).valeur.get<std::string>());
  EXPECT_EQ(encore["mutations"], t["mutations"]);
  EXPECT_EQ(encore["lot"], 1);
  EXPECT_EQ(get(port, "/api/wifi/snapshot", jeton).json()["tables"]["ventes_factures"].size(), 1u);
  auto confirme = appeler("confirmer_mutations_wifi", {{"lot", 1}});
  ASSERT_TRUE(confirme.ok) << confirme.erreur;
  EXPECT_EQ(confirme.valeur, "{\"ok\":true}");
  EXPECT_TRUE(
      Json::parse(appeler("tirer_mutations_wifi", Json::object()).valeur.get<std::string>())["mutations"].empty());

  // With an empty code, discovery still finds the server by UDP, and url_base is built from its
  // TCP port.
  auto decouverte = appeler("decouvrir_maitre_wifi", {{"pkg", "com.vestra.orvalis"}, {"code", ""}});
  ASSERT_TRUE(decouverte.ok);
  EXPECT_EQ(Json::parse(decouverte.valeur.get<std::string>())["url_base"], "http://127.0.0.1:" + std::to_string(port));

  // Revoking the token makes it answer 401. Stopping returns a null value, and the state command
  // still answers afterwards.
  EXPECT_TRUE(appeler("revoquer_session_wifi", {{"token", jeton}}).ok);
  EXPECT_EQ(get(port, "/api/wifi/snapshot", jeton).code, 401);
  auto arret = appeler("arreter_serveur_wifi", Json::object());
  EXPECT_TRUE(arret.ok);
  EXPECT_TRUE(arret.valeur.is_null());
  EXPECT_EQ(Json::parse(appeler("etat_serveur_wifi", Json::object()).valeur.get<std::string>())["actif"], false);
}

// With both variables set, the state file goes under XDG_DATA_HOME, and the program listens on all
// interfaces rather than loopback.
TEST(FichierEtatProgramme, DossierDesDonneesLocales) {
  auto o = optionsServeurProgramme(plateforme::environnementFixe({{"XDG_DATA_HOME", "/tmp/xdg"}, {"HOME", "/root"}}),
                                   ConfigurationLan{});
  EXPECT_EQ(o.fichierEtat, std::filesystem::path("/tmp/xdg/VESTRA/com.vestra.orvalis/wifi_state.json"));
  EXPECT_EQ(o.adresseEcoute, "0.0.0.0");
}

}  // namespace
}  // namespace vestra::lan::test
