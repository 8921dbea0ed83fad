/*
 * Tests the startup layer in three stages: lireOptions turns arguments into Options or an error
 * text, construireDescription builds the window and package description from an asset store, and
 * demarrer runs that description through a Coquille and maps every outcome to an exit status.
 * demarrer builds the description on its own thread first and only then hands it to the shell, so
 * a failed description or thread never reaches the shell. The last tests launch the built
 * executable as a child process and check its real exit code and stderr.
 */
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fenetre/demarrage.h"
#include "plateforme/processus.h"

namespace vestra::assets {
// Supplies the asset store every description in these tests is built from.
const Magasin& magasinEssai();
}

namespace fs = std::filesystem;
using namespace vestra::fenetre;

TEST(Options, LigneDeCommande) {
  // Rows that give only args and ok expect the defaults below, so an empty command line must yield
  // a window run on kPortSansFenetre.
  struct Cas {
    std::vector<std::string> args;
    bool ok;
    bool sansFenetre = false;
    int port = kPortSansFenetre;
  } cas[] = {
      {{}, true},
      {{"--sans-fenetre"}, true, true, 47819},
      {{"--sans-fenetre", "--port", "0"}, true, true, 0},
      {{"--port", "5000", "--sans-fenetre"}, true, true, 5000},
      {{"--sans-fenetre", "--port", "65536"}, false},
      {{"--sans-fenetre", "--port", "-1"}, false},
      {{"--sans-fenetre", "--port", "80a"}, false},
      {{"--sans-fenetre", "--port"}, false},
      {{"--port", "5000"}, false},  // a port means nothing to the window
      {{"--inconnue"}, false},
  };
  // For example "--port 5000 --sans-fenetre" shows the options may come in any order, while
  // "--port 5000" alone is refused.
  for (const auto& c : cas) {
    auto r = lireOptions(c.args);
    // ASSERT, not EXPECT: on a mismatch std::get below would throw, so the loop stops; the first
    // argument identifies the row.
    ASSERT_EQ(std::holds_alternative<Options>(r), c.ok) << (c.args.empty() ? "" : c.args[0]);
    if (!c.ok) {
      // Every refusal must carry a message for the user, never an empty string.
      EXPECT_FALSE(std::get<std::string>(r).empty());
      continue;
    }
    EXPECT_EQ(std::get<Options>(r).sansFenetre, c.sansFenetre);
    EXPECT_EQ(std::get<Options>(r).port, c.port);
  }
}

// Checks the identity and window fields, then the content policy by substring so that other
// directives can change freely.
TEST(Description, IdentiteFenetrePolitique) {
  const auto d = construireDescription(vestra::assets::magasinEssai());
  EXPECT_EQ(d.identite.nom, "VESTRA Orvalis");
  EXPECT_EQ(d.identite.identifiant, "com.vestra.orvalis");
  EXPECT_EQ(d.identite.descriptionPaquet, "VESTRA Orvalis — Application hors ligne Windows");
  EXPECT_EQ(d.identite.executable, "vestra-orvalis");
  EXPECT_EQ(d.fenetre.etiquette, "main");
  EXPECT_EQ(d.fenetre.titre, "VESTRA Orvalis");
  // Tying the four sizes compares them in one assertion: 1200×800 initially, never smaller than
  // 360×560.
  EXPECT_EQ(std::tie(d.fenetre.largeur, d.fenetre.hauteur, d.fenetre.largeurMin, d.fenetre.hauteurMin),
            std::make_tuple(1200, 800, 360, 560));
  EXPECT_NE(d.politiqueContenu.find("default-src 'self' 'unsafe-inline' 'unsafe-eval' data: blob:;"),
            std::string::npos);
  EXPECT_NE(d.politiqueContenu.find(
                "connect-src 'self' https://maj.vestra.example https://www.maj.vestra.example vestra://app "),
            std::string::npos);
  EXPECT_EQ(politiqueContenu("www.exemple.org").find("https://www.www."), std::string::npos);

  // A store with no assets must make construireDescription throw, not return a partial
  // description.
  const vestra::assets::Magasin vide({});
  EXPECT_THROW(construireDescription(vide), std::runtime_error);
}

namespace {

// Fake shell: counts its runs, records the title it received, and either returns the configured
// error or throws when lever is set.
struct CoquilleFactice : Coquille {
  std::optional<std::string> erreur;
  bool lever = false;
  int executions = 0;
  std::string titreVu;
  std::optional<std::string> executer(const DescriptionApplication& d, const vestra::pont::Repartiteur&) override {
    ++executions;
    titreVu = d.fenetre.titre;
    if (lever) throw std::runtime_error("plus de mémoire");
    return erreur;
  }
};

// Factory passed to demarrer, which calls it itself on the description thread.
DescriptionApplication descriptionEssai() { return construireDescription(vestra::assets::magasinEssai()); }

}  // namespace

// Status 0 only when the shell returns no error; a shell error, a shell exception, a failed
// description and a thread that cannot start all give 101 with one stderr line.
TEST(Demarrage, StatutsDeSortie) {
  // One dispatcher is shared by all blocks; each block gets a fresh shell and stream.
  vestra::pont::Repartiteur r;
  {
    CoquilleFactice c;
    std::ostringstream err;
    EXPECT_EQ(demarrer(descriptionEssai, c, r, err), 0);
    EXPECT_EQ(c.executions, 1);
    EXPECT_EQ(c.titreVu, "VESTRA Orvalis");
    EXPECT_TRUE(err.str().empty());
  }
  {
    CoquilleFactice c;
    c.erreur = "aucun affichage";
    std::ostringstream err;
    // The shell's error text follows a fixed prefix on a single line.
    EXPECT_EQ(demarrer(descriptionEssai, c, r, err), 101);
    EXPECT_EQ(err.str(), "Erreur au démarrage de l'application VESTRA : aucun affichage\n");
  }
  {
    CoquilleFactice c;
    c.lever = true;
    std::ostringstream err;
    EXPECT_EQ(demarrer(descriptionEssai, c, r, err), 101);
    EXPECT_EQ(err.str(), "Erreur au démarrage de l'application VESTRA : plus de mémoire\n");
  }
  {
    CoquilleFactice c;
    std::ostringstream err;
    // A throwing factory: its message must reach stderr under a different prefix.
    auto echec = []() -> DescriptionApplication { throw std::runtime_error("page absente"); };
    EXPECT_EQ(demarrer(echec, c, r, err), 101);
    EXPECT_EQ(c.executions, 0);  // the shell never starts without a description
    EXPECT_EQ(err.str(), "Description de l'application impossible : page absente\n");
  }
  {
    // A stack no system can give: the thread cannot be created.
    CoquilleFactice c;
    std::ostringstream err;
    // The extra argument is the stack size in bytes for the description thread; 2^62 cannot be
    // granted.
    EXPECT_EQ(demarrer(descriptionEssai, c, r, err, std::size_t(1) << 62), 101);
    EXPECT_EQ(c.executions, 0);
    // rfind(…, 0) == 0 tests that stderr starts with the prefix; the system's own cause text
    // follows it.
    EXPECT_EQ(err.str().rfind("Fil de description impossible à créer : ", 0), 0u) << err.str();
  }
}

// construireSurFil runs the lambda on its thread, so the lambda measures the stack it actually
// got.
TEST(Demarrage, DescriptionSurUnFilDeHuitMio) {
  std::size_t pile = 0;
  auto r = construireSurFil([&] {
#ifdef _WIN32
    ULONG_PTR bas = 0, haut = 0;
    GetCurrentThreadStackLimits(&bas, &haut);
    // The stack size is the distance between the thread's low and high limits.
    pile = haut - bas;
#else
    pthread_attr_t a;
    // pthread_getattr_np returns the attributes of the running thread, including its real stack
    // size.
    pthread_getattr_np(pthread_self(), &a);
    pthread_attr_getstacksize(&a, &pile);
    pthread_attr_destroy(&a);
#endif
    return descriptionEssai();
  });
  ASSERT_TRUE(std::holds_alternative<DescriptionApplication>(r));
  // 8 × 1024 × 1024 = 8,388,608 bytes is the least stack the description must get.
  EXPECT_GE(pile, 8u * 1024 * 1024);
}

namespace {

#ifdef _WIN32
// Runs the real program (its environment is this one's: the test prefix's); answers
// its exit status and stderr.
std::pair<int, std::string> lancerProgramme(const std::vector<std::string>& args, const std::vector<std::string>&) {
  // On Windows the env argument is unused; the child inherits this process's environment.
  std::vector<std::string> tout = {VESTRA_EXECUTABLE};
  tout.insert(tout.end(), args.begin(), args.end());
  const auto r = vestra::plateforme::executerEtAttendre(tout, 1 << 16, 60000);
  // A launch failure is reported as a test failure and answered as status -1 with no stderr.
  if (const auto* echec = std::get_if<vestra::plateforme::EchecProgramme>(&r)) {
    ADD_FAILURE() << echec->cause;
    return {-1, ""};
  }
  const auto& s = std::get<vestra::plateforme::SortieProgramme>(r);
  return {s.code, s.erreurs};
}
#else
// Runs the real program with a chosen environment; answers its exit status and stderr.
std::pair<int, std::string> lancerProgramme(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  // One file per test: ctest runs the tests of this program side by side.
  const fs::path sortie =
      fs::path(::testing::TempDir()) /
      ("vestra-stderr-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
       std::to_string(::getpid()) + ".txt");
  // stdout is discarded and stderr goes to a file, so the child's error text can be read back
  // after it exits.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Created or truncated with mode 0600, so a leftover file from an earlier run never mixes into
  // the output.
  posix_spawn_file_actions_addopen(&actions, 2, sortie.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> tout = {VESTRA_EXECUTABLE};
  tout.insert(tout.end(), args.begin(), args.end());
  std::vector<char*> argv, envp;
  for (auto& a : tout) argv.push_back(a.data());
  argv.push_back(nullptr);
  // A copy, because posix_spawn needs non-const char* and env is const.
  std::vector<std::string> envCopie = env;
  for (auto& e : envCopie) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  // The child gets exactly env and nothing else from this process's environment.
  EXPECT_EQ(posix_spawn(&pid, VESTRA_EXECUTABLE, &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  int statut = 0;
  waitpid(pid, &statut, 0);
  std::ifstream f(sortie);
  std::ostringstream o;
  o << f.rdbuf();
  // A child killed by a signal has no exit status; that case answers -1.
  return {WIFEXITED(statut) ? WEXITSTATUS(statut) : -1, o.str()};
}
#endif

}  // namespace

#ifndef _WIN32
// Without a display the Linux window cannot open (on Windows there is always a desktop).
TEST(Demarrage, ProgrammeSansAffichageSortAvec101) {
  // HOME points to a temporary folder and PATH is minimal; no display variable is passed, so the
  // window cannot open.
  const std::string maison = "HOME=" + (fs::path(::testing::TempDir()) / "vestra-demarrage-maison").string();
  // No arguments means window mode.
  auto [statut, erreurs] = lancerProgramme({}, {maison, "PATH=/usr/bin:/bin"});
  EXPECT_EQ(statut, 101);
  EXPECT_EQ(erreurs.rfind("Erreur au démarrage de l'application VESTRA : ", 0), 0u) << erreurs;
}
#endif

TEST(Demarrage, OptionInconnueSortAvec2) {
  const std::string maison = "HOME=" + (fs::path(::testing::TempDir()) / "vestra-demarrage-maison").string();
  // Only HOME is passed; the unknown option must stop the program with status 2 before anything
  // starts.
  auto [statut, erreurs] = lancerProgramme({"--inconnue"}, {maison});
  EXPECT_EQ(statut, 2);
  EXPECT_NE(erreurs.find("Option inconnue"), std::string::npos) << erreurs;
}

#include "plateforme/reseau.h"

TEST(Demarrage, PortOccupeSortAvec101) {
  int erreur = 0;
  auto occupe = vestra::reseau::ecouterTcp(vestra::reseau::AdresseIPv4{0x7F000001u, 0}, 4, erreur);
  ASSERT_TRUE(occupe.valide());
  // Reads back the port the system chose, to hand it to the program.
  const auto port = vestra::reseau::adresseLocale(occupe, erreur)->port;
  const std::string maison = "HOME=" + (fs::path(::testing::TempDir()) / "vestra-demarrage-maison").string();
  auto [statut, erreurs] = lancerProgramme({"--sans-fenetre", "--port", std::to_string(port)}, {maison});
  // The program cannot listen on that port and must exit 101, naming the address it tried.
  EXPECT_EQ(statut, 101);
  EXPECT_NE(erreurs.find("Erreur au démarrage de l'application VESTRA : écoute sur 127.0.0.1:" + std::to_string(port)),
            std::string::npos)
      << erreurs;
}
