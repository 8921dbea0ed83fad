// The update commands against a real HTTPS server on 127.0.0.1, through the real curl.
// The addresses keep the maker's host: curl is told to trust the test's own authority
// and to send every connection to the test server's loopback port.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "maj/commandes_maj.h"
#include "maj/empreinte.h"
#include "plateforme/aleatoire.h"
#include "produit.h"
#include "serveur_tls.h"

namespace fs = std::filesystem;
using namespace vestra;
using namespace vestra::maj;
using vestra::maj::test::ReponseEssai;
using vestra::maj::test::ServeurTls;

namespace {

const std::string kChemin = "/wp-json/vestra/v2/update/manifest";
const std::string kRequete = kChemin + "?app=orvalis&current=2.2.0&platform=windows";
// URLs keep the maker's host; only the connection is sent to loopback, so the server records the
// host each request named.
const std::string kBase = "https://maj.vestra.example";

// Bytes that pass the executable check: "MZ" then seeded pseudo-random bytes up to the size, so
// one seed always gives the same digest and another seed a different file of equal size.
std::string installeur(std::size_t taille, std::uint32_t graine = 7) {
  std::string o = "MZ";
  std::mt19937 alea(graine);
  while (o.size() < taille) o.push_back(static_cast<char>(alea() & 0xFF));
  return o;
}

std::string lire(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

class CommandesMaj : public ::testing::Test {
 protected:
  // A random suffix keeps runs from sharing a folder; everything below it is removed in TearDown.
  fs::path dossier = fs::temp_directory_path() / ("vestra-maj-" + plateforme::secretHex(6));
  ServeurTls* serveur = nullptr;
  std::vector<std::vector<std::string>> lances;
  ConfigurationMaj config;

  void SetUp() override {
    fs::create_directories(dossier);
    // Serves both host forms, which the redirection tests need; it is deleted in TearDown before
    // its folder is removed.
    serveur = new ServeurTls(dossier, {"maj.vestra.example", "www.maj.vestra.example"});
    config = configurationProgramme();
    // HOME and XDG_DATA_HOME point into the test folder so the updates folder resolves to the path
    // miseAJour builds.
    config.env = plateforme::environnementFixe(
        {{"HOME", (dossier / "maison").string()}, {"XDG_DATA_HOME", (dossier / "donnees").string()}});
    config.essai = EssaiCurl{serveur->autorite().string(), serveur->port()};
    // Records each launch and answers success without starting anything, so tests can check
    // whether and with what the installer was launched.
    config.lancer = [this](const std::vector<std::string>& argv) -> std::optional<std::string> {
      lances.push_back(argv);
      return std::nullopt;
    };
  }
  void TearDown() override {
    delete serveur;
    std::error_code ec;
    fs::remove_all(dossier, ec);
  }

  fs::path miseAJour() const { return dossier / "donnees" / "VESTRA" / "updates"; }
  std::vector<std::string> fichiers() const {
    std::vector<std::string> r;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(miseAJour(), ec)) r.push_back(e.path().filename().string());
    return r;
  }
  // The manifest command answers JSON text inside a string value, so it is parsed a second time; a
  // refusal fails the test and gives an empty Json.
  pont::Json http(const std::string& url) {
    auto r = verifierManifesteHttp(config, url);
    EXPECT_TRUE(r.ok) << r.erreur;
    return r.ok ? pont::Json::parse(r.valeur.get<std::string>()) : pont::Json();
  }
};

}  // namespace

TEST_F(CommandesMaj, ManifesteLuSurLHoteDuFabricant) {
  serveur->definir(kRequete, {200, R"({"ok":true,"latest_version":"2.3.0"})", {{"Content-Type", "application/json"}}});
  const auto r = http(kBase + kRequete);
  EXPECT_EQ(r["status"], 200);
  EXPECT_EQ(r["body"], R"({"ok":true,"latest_version":"2.3.0"})");
  EXPECT_EQ(r["error"], "");
  // Exactly one request, with the query intact, reached the server.
  EXPECT_EQ(serveur->requetes(), std::vector<std::string>{"maj.vestra.example" + kRequete});
}

// Nothing is defined at this path, so the server's 404 and body come back inside an ok result: an
// HTTP error status is not a command error.
TEST_F(CommandesMaj, ManifesteStatutDErreurEtCorps) {
  const auto r = http(kBase + kChemin);
  EXPECT_EQ(r["status"], 404);
  EXPECT_EQ(r["body"], "introuvable");
}

TEST_F(CommandesMaj, ManifesteRedirigeSurLeMemeHote) {
  const std::string secours = "/index.php?rest_route=/vestra/v2/update/manifest";
  serveur->definir(kChemin, {302, "", {{"Location", "https://www.maj.vestra.example" + secours}}});
  serveur->definir(secours, {200, "{}", {}});
  const auto r = http(kBase + kChemin);
  EXPECT_EQ(r["status"], 200);
  EXPECT_EQ(r["body"], "{}");
  EXPECT_EQ(serveur->requetes(),
            (std::vector<std::string>{"maj.vestra.example" + kChemin, "www.maj.vestra.example" + secours}));
}

// A redirect elsewhere turns the whole read into a refusal after the first request.
TEST_F(CommandesMaj, ManifesteRedirigeAilleursRefuse) {
  serveur->definir(kChemin, {302, "", {{"Location", "https://autre.example/manifest"}}});
  const auto r = verifierManifesteHttp(config, kBase + kChemin);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.erreur, kRefusManifeste);
  EXPECT_EQ(serveur->requetes().size(), 1u) << "la redirection n'est jamais suivie";
}

// Each URL is refused before curl runs, so the server sees nothing.
TEST_F(CommandesMaj, ManifesteAdresseNonAutoriseeJamaisDemandee) {
  for (const std::string& url : {std::string("https://autre.example") + kChemin, "http://maj.vestra.example" + kChemin,
                                 kBase + "/autre/chemin", std::string("https://127.0.0.1") + kChemin}) {
    const auto r = verifierManifesteHttp(config, url);
    EXPECT_FALSE(r.ok) << url;
    EXPECT_EQ(r.erreur, kRefusManifeste);
  }
  EXPECT_TRUE(serveur->requetes().empty());
}

// Connection failure is reported in "error" with status 0 and an empty body, while the command
// itself stays ok.
TEST_F(CommandesMaj, ManifesteSansConnexion) {
  // A loopback port where nothing listens: curl fails and says why.
  config.essai->port = 1;
  const auto r = http(kBase + kChemin);
  EXPECT_EQ(r["status"], 0);
  EXPECT_EQ(r["body"], "");
  EXPECT_NE(r["error"].get<std::string>(), "");
}

TEST_F(CommandesMaj, ManifesteCurlIntrouvable) {
  config.programmeCurl = "vestra-curl-introuvable";
  const auto r = http(kBase + kChemin);
  EXPECT_EQ(r["status"], 0);
  EXPECT_EQ(r["body"], "");
  // The error starts with the program name and a colon.
  EXPECT_EQ(r["error"].get<std::string>().rfind("vestra-curl-introuvable: ", 0), 0u) << r["error"];
}

TEST_F(CommandesMaj, ManifesteAutoriteInconnueRefusee) {
  // Without the test authority the server's certificate is not trusted.
  fs::create_directories(dossier / "autre");
  // A second server brings a different authority; trusting it instead, no request reaches the
  // first server.
  ServeurTls autre(dossier / "autre", {"maj.vestra.example"});
  config.essai->autorite = autre.autorite().string();
  const auto r = http(kBase + kChemin);
  EXPECT_EQ(r["status"], 0);
  EXPECT_NE(r["error"].get<std::string>(), "");
  EXPECT_TRUE(serveur->requetes().empty());
}

TEST_F(CommandesMaj, BonInstalleurVerifieEtLance) {
  const std::string octets = installeur(6000);
  serveur->definir("/telechargements/setup.exe", {200, octets, {{"Content-Type", "application/octet-stream"}}});
  const std::string sha = sha256Hex(octets);
  const auto r = telechargerEtLancer(config, kBase + "/telechargements/setup.exe", "VESTRA_orvalis_v2.3.0.exe",
                                     "  " + std::string(sha.begin(), sha.end()) + " ");
  ASSERT_TRUE(r.ok) << r.erreur;
  const auto v = pont::Json::parse(r.valeur.get<std::string>());
  const fs::path chemin = miseAJour() / "VESTRA_orvalis_v2.3.0.exe";
  EXPECT_EQ(v["ok"], true);
  EXPECT_EQ(v["path"], chemin.string());
  EXPECT_EQ(v["sha256"], sha);
  EXPECT_EQ(v["message"].get<std::string>().rfind("Installeur Windows vérifié (SHA-256 conforme) et lancé.", 0), 0u);
  EXPECT_EQ(lire(chemin), octets);
  // Only the final name is left, no partial file, and the launcher gets the path as its sole
  // argument.
  EXPECT_EQ(fichiers(), std::vector<std::string>{"VESTRA_orvalis_v2.3.0.exe"});
  EXPECT_EQ(lances, (std::vector<std::vector<std::string>>{{chemin.string()}}));
}

TEST_F(CommandesMaj, EmpreinteEnMajusculesAcceptee) {
  const std::string octets = installeur(2048);
  serveur->definir("/s.exe", {200, octets, {}});
  std::string sha = sha256Hex(octets);
  for (char& c : sha) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // An upper-case digest matches, and "Setup.EXE" is kept without another ".exe".
  const auto r = telechargerEtLancer(config, kBase + "/s.exe", "Setup.EXE", sha);
  ASSERT_TRUE(r.ok) << r.erreur;
  EXPECT_EQ(fichiers(), std::vector<std::string>{"Setup.EXE"});
}

// With no launcher the command still succeeds, and both the path and the message tell where the
// file is.
TEST_F(CommandesMaj, SansLanceurLeFichierResteEtLaReponseDitOu) {
  config.lancer = nullptr;
  const std::string octets = installeur(3000);
  serveur->definir("/s.exe", {200, octets, {}});
  const auto r = telechargerEtLancer(config, kBase + "/s.exe", "setup", sha256Hex(octets));
  ASSERT_TRUE(r.ok) << r.erreur;
  const auto v = pont::Json::parse(r.valeur.get<std::string>());
  const fs::path chemin = miseAJour() / "setup.exe";
  EXPECT_EQ(v["path"], chemin.string());
  EXPECT_NE(v["message"].get<std::string>().find(chemin.string()), std::string::npos);
  EXPECT_EQ(lire(chemin), octets);
}

TEST_F(CommandesMaj, LanceurEnEchec) {
  // The launcher's error text is appended to a fixed prefix and the command fails.
  config.lancer = [](const std::vector<std::string>&) { return std::optional<std::string>("Accès refusé"); };
  const std::string octets = installeur(3000);
  serveur->definir("/s.exe", {200, octets, {}});
  const auto r = telechargerEtLancer(config, kBase + "/s.exe", "setup.exe", sha256Hex(octets));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.erreur, "Ouverture de l'installeur impossible : Accès refusé");
}

TEST_F(CommandesMaj, PageHtmlRefuseeEtSupprimee) {
  std::string html = "<!DOCTYPE html><html><body>Erreur</body></html>";
  // Padded to 3000 bytes; the digest matches, but without "MZ" the file is refused and deleted.
  html.resize(3000, ' ');
  serveur->definir("/s.exe", {200, html, {{"Content-Type", "text/html"}}});
  const auto r = telechargerEtLancer(config, kBase + "/s.exe", "setup.exe", sha256Hex(html));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.erreur, kInstalleurInvalide);
  EXPECT_TRUE(fichiers().empty());
  EXPECT_TRUE(lances.empty());
}

TEST_F(CommandesMaj, ExecutableTropCourtRefuse) {
  // 1023 bytes with "MZ" and a matching digest are still refused as invalid.
  const std::string octets = installeur(1023);
  serveur->definir("/s.exe", {200, octets, {}});
  const auto r = telechargerEtLancer(config, kBase + "/s.exe", "setup.exe", sha256Hex(octets));
  EXPECT_EQ(r.erreur, kInstalleurInvalide);
  EXPECT_TRUE(fichiers().empty());
}

TEST_F(CommandesMaj, EmpreinteDifferenteRefuseeEtSupprimee) {
  const std::string octets = installeur(4096);
  serveur->definir("/s.exe", {200, octets, {}});
  // The expected digest comes from another seed: the file is deleted and never launched.
  const auto r = telechargerEtLancer(config, kBase + "/s.exe", "setup.exe", sha256Hex(installeur(4096, 8)));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.erreur, kEmpreinteRefusee);
  EXPECT_TRUE(fichiers().empty());
  EXPECT_TRUE(lances.empty());
}

TEST_F(CommandesMaj, AncienFichierDuMemeNomRemplace) {
  fs::create_directories(miseAJour());
  // The old file of the same name is gone even though the new download fails its check.
  std::ofstream(miseAJour() / "setup.exe") << "ancien";
  const std::string octets = installeur(4096);
  serveur->definir("/s.exe", {200, octets, {}});
  const auto r = telechargerEtLancer(config, kBase + "/s.exe", "setup.exe", sha256Hex(installeur(4096, 9)));
  EXPECT_EQ(r.erreur, kEmpreinteRefusee);
  EXPECT_TRUE(fichiers().empty()) << "l'ancien fichier est supprimé avant le téléchargement";
}

TEST_F(CommandesMaj, RedirectionSurLHoteSuivie) {
  const std::string octets = installeur(2000);
  serveur->definir("/a.exe", {301, "deplace", {{"Location", "https://www.maj.vestra.example/b.exe"}}});
  serveur->definir("/b.exe", {200, octets, {}});
  const auto r = telechargerEtLancer(config, kBase + "/a.exe", "setup.exe", sha256Hex(octets));
  ASSERT_TRUE(r.ok) << r.erreur;
  EXPECT_EQ(serveur->requetes(),
            (std::vector<std::string>{"maj.vestra.example/a.exe", "www.maj.vestra.example/b.exe"}));
  EXPECT_EQ(lire(miseAJour() / "setup.exe"), octets);
}

// The redirect target is never requested, so no byte of the other file is written.
TEST_F(CommandesMaj, RedirectionAilleursRefuseeAvantToutOctet) {
  const std::string octets = installeur(2000);
  serveur->definir("/a.exe", {302, "ailleurs", {{"Location", "https://autre.example/setup.exe"}}});
  serveur->definir("/setup.exe", {200, octets, {}});
  const auto r = telechargerEtLancer(config, kBase + "/a.exe", "setup.exe", sha256Hex(octets));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.erreur, kRefusTelechargement);
  EXPECT_EQ(serveur->requetes(), std::vector<std::string>{"maj.vestra.example/a.exe"});
  EXPECT_TRUE(fichiers().empty());
  EXPECT_TRUE(lances.empty());
}

TEST_F(CommandesMaj, AdresseNonAutoriseeRefuseeAvantToutOctet) {
  const std::string sha = sha256Hex(installeur(2000));
  for (const std::string& url :
       {std::string("https://autre.example/setup.exe"), std::string("http://maj.vestra.example/s.exe"),
        std::string("https://127.0.0.1/s.exe"), std::string("https://maj.vestra.example.autre.example/s")}) {
    const auto r = telechargerEtLancer(config, url, "setup.exe", sha);
    EXPECT_EQ(r.erreur, kRefusTelechargement) << url;
  }
  EXPECT_TRUE(serveur->requetes().empty());
  // Refused before the updates folder is even created.
  EXPECT_FALSE(fs::exists(miseAJour()));
}

TEST_F(CommandesMaj, EmpreinteAttendueInvalide) {
  // 63 or 65 digits, a non-hex digit and an empty digest are all refused before any request.
  for (const std::string& sha : {std::string(63, 'a'), std::string(65, 'a'), std::string(64, 'g'), std::string()}) {
    const auto r = telechargerEtLancer(config, kBase + "/s.exe", "setup.exe", sha);
    EXPECT_EQ(r.erreur, kEmpreinteAttendueInvalide) << sha;
  }
  EXPECT_TRUE(serveur->requetes().empty());
}

TEST_F(CommandesMaj, TelechargementCoupeNeLaisseRien) {
  const std::string octets = installeur(200000);
  ReponseEssai coupe{200, octets, {}};
  // The server cuts the connection halfway: curl fails, the partial file is removed and nothing is
  // launched.
  coupe.coupureApres = 100000;
  serveur->definir("/s.exe", coupe);
  const auto r = telechargerEtLancer(config, kBase + "/s.exe", "setup.exe", sha256Hex(octets));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.erreur, kTelechargementInterrompu);
  EXPECT_TRUE(fichiers().empty());
  EXPECT_TRUE(lances.empty());
}

TEST_F(CommandesMaj, StatutDErreurInterrompt) {
  // No file is defined here, so --fail makes the error status an interrupted download and nothing
  // is kept.
  const auto r = telechargerEtLancer(config, kBase + "/absent.exe", "setup.exe", std::string(64, 'a'));
  EXPECT_EQ(r.erreur, kTelechargementInterrompu);
  EXPECT_TRUE(fichiers().empty());
}

TEST_F(CommandesMaj, CurlIntrouvablePourLeTelechargement) {
  config.programmeCurl = "vestra-curl-introuvable";
  const auto r = telechargerEtLancer(config, kBase + "/s.exe", "setup.exe", std::string(64, 'a'));
  EXPECT_EQ(r.erreur.rfind("Téléchargement impossible : ", 0), 0u) << r.erreur;
  EXPECT_TRUE(fichiers().empty());
}

TEST_F(CommandesMaj, DossierInaccessible) {
  // The data folder is a file: the updates folder cannot be made.
  std::ofstream(dossier / "donnees") << "x";
  const auto r = telechargerEtLancer(config, kBase + "/s.exe", "setup.exe", std::string(64, 'a'));
  EXPECT_EQ(r.erreur.rfind("Dossier updates inaccessible : ", 0), 0u) << r.erreur;
}

TEST_F(CommandesMaj, ParLeRepartiteurSurUnFilDeFond) {
  pont::Repartiteur repartiteur;
  enregistrerCommandesMaj(repartiteur, config);
  for (const char* nom : {"verifier_manifeste_maj_http", "telecharger_et_lancer_maj_exe"}) {
    const auto* c = repartiteur.trouver(nom);
    ASSERT_NE(c, nullptr) << nom;
    // Both commands run as network work with the same interruption prefix.
    EXPECT_TRUE(c->reseau);
    EXPECT_EQ(c->prefixeInterruption, "Tâche interrompue : ");
  }
  const std::string octets = installeur(5000);
  serveur->definir("/s.exe", {200, octets, {}});
  const auto r = repartiteur.invoquerEtAttendre(
      "telecharger_et_lancer_maj_exe",
      {{"url", kBase + "/s.exe"}, {"nomFichier", "setup.exe"}, {"sha256Attendu", sha256Hex(octets)}});
  ASSERT_TRUE(r.ok) << r.erreur;
  EXPECT_EQ(pont::Json::parse(r.valeur.get<std::string>())["ok"], true);
  // Missing nomFichier and sha256Attendu arguments fail the call.
  EXPECT_FALSE(repartiteur.invoquerEtAttendre("telecharger_et_lancer_maj_exe", {{"url", kBase + "/s.exe"}}).ok);
  EXPECT_EQ(repartiteur.invoquerEtAttendre("verifier_manifeste_maj_http", {{"url", "https://autre.example/"}}).erreur,
            kRefusManifeste);
}

TEST(ConfigurationMajProgramme, HoteDuProduitSansEssai) {
  const auto c = configurationProgramme();
  EXPECT_EQ(c.hote, produit::kHoteMaj);
  // Production settings carry no test routing, and a launcher exists only on Windows.
  EXPECT_FALSE(c.essai.has_value());
#ifdef _WIN32
  EXPECT_TRUE(static_cast<bool>(c.lancer));
#else
  EXPECT_FALSE(static_cast<bool>(c.lancer)) << "un installeur Windows ne se lance pas ici";
#endif
}

TEST(EmpreinteMaj, Sha256) {
  // Pins the format: 64 lower-case hexadecimal digits, for empty input as well.
  EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}
