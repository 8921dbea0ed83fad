// The operating system's effects on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "plateforme/systeme.h"

namespace vestra::plateforme {

namespace fs = std::filesystem;

namespace {

std::string cause(int code) { return std::strerror(code); }

// write may take fewer bytes than asked, so it loops. EINTR retries, and any other error returns
// false with errno left set for the caller.
bool toutEcrire(int d, std::string_view contenu) {
  while (!contenu.empty()) {
    const ssize_t n = ::write(d, contenu.data(), contenu.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    contenu.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// 0666 is still reduced by the process umask.
mode_t droits(Acces acces) { return acces == Acces::Proprietaire ? 0600 : 0666; }

// Writes, flushes and closes `d`; the first failure's cause.
std::optional<std::string> ecrireEtFermer(int d, std::string_view contenu, off_t retourEnCasDEchec) {
  int code = 0;
  // errno is read right after write or fsync fails, before ftruncate or close can change it, so
  // the first failure's cause is kept.
  if (!toutEcrire(d, contenu) || ::fsync(d) != 0) code = errno;
  // A negative retourEnCasDEchec means no cut; ecrire passes -1 because O_TRUNC already replaces
  // the content.
  if (code != 0 && retourEnCasDEchec >= 0) {
    // Best effort: the cut is what keeps the next append on a line of its own.
    [[maybe_unused]] int r = ::ftruncate(d, retourEnCasDEchec);
  }
  // A close failure is reported only when nothing failed before it.
  if (::close(d) != 0 && code == 0) code = errno;
  if (code != 0) return cause(code);
  return std::nullopt;
}

class SystemePosix final : public Systeme {
 public:
  std::optional<std::string> ecrire(const fs::path& chemin, std::string_view contenu, Acces acces) override {
    // O_CLOEXEC keeps the descriptor out of programs started with exec.
    const int d = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, droits(acces));
    if (d < 0) return cause(errno);
    return ecrireEtFermer(d, contenu, -1);
  }

  std::optional<std::string> ajouter(const fs::path& chemin, std::string_view contenu, Acces acces) override {
    const int d = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, droits(acces));
    if (d < 0) return cause(errno);
    struct stat etat {};
    // This is the length before appending. When fstat fails, -1 turns off the cut on failure.
    const off_t avant = ::fstat(d, &etat) == 0 ? etat.st_size : -1;
    return ecrireEtFermer(d, contenu, avant);
  }

  std::optional<std::string> renommer(const fs::path& de, const fs::path& vers) override {
    if (::rename(de.c_str(), vers.c_str()) != 0) return cause(errno);
    return std::nullopt;
  }

  void synchroniserDossier(const fs::path& dossier) override {
    // An empty path means the current folder, as when parent_path is taken of a bare file name.
    const int d = ::open(dossier.empty() ? "." : dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) return;
    ::fsync(d);
    ::close(d);
  }

  std::optional<std::string> creerDossiers(const fs::path& dossier) override {
    std::error_code ec;
    fs::create_directories(dossier, ec);
    if (ec) return ec.message();
    return std::nullopt;
  }

  void supprimer(const fs::path& chemin) override {
    std::error_code ec;
    // The error_code overload never throws, and a missing file is not an error.
    fs::remove(chemin, ec);
  }

  std::int64_t maintenantMs() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  }

  std::int64_t monotoneMs() override {
    using namespace std::chrono;
    // steady_clock's epoch is arbitrary, so only differences between two readings mean anything.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
};

}  // namespace

Systeme& systemeReel() {
  // A function-local static is built on the first call, thread-safely, and lives until the program
  // ends.
  static SystemePosix systeme;
  return systeme;
}

}  // namespace vestra::plateforme
