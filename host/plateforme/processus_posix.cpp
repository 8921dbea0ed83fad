/*
 * Starts other programs on POSIX systems with posix_spawnp and an argument vector, never a shell.
 * lancerDetache points the three standard streams at /dev/null and hands the child to a detached
 * thread whose only job is to reap it. executerEtAttendre connects the child's output and error to
 * two pipes and polls both until each reaches its end or the deadline passes. It then checks for
 * the exit status within what is left of the same deadline. Once the child has started, each
 * failure while waiting kills and reaps it before answering, and Tube owns the pipe ends so that
 * every early return closes them.
 */
#include "plateforme/processus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "plateforme/dossiers.h"

extern char** environ;

namespace vestra::plateforme {

std::optional<std::string> ouvrirAvecApplication(const std::string& cible) {
  return lancerDetache(commandeOuvertureXdg(cible));
}

std::string programmeSysteme(const std::string& nom) { return nom; }

std::optional<std::string> lancerDetache(const std::vector<std::string>& argv) {
  // An empty vector or an empty program name is refused with EINVAL before anything is started.
  if (argv.empty() || argv.front().empty()) return descriptionErreur(EINVAL);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // posix_spawnp takes a char* array ending in a null pointer; the strings of argv stay alive for
  // the whole call.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2}) {
    // Only the child is affected: descriptor 0 opens read-only on /dev/null, and descriptors 1 and
    // 2 open write-only.
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp answers the error number itself rather than setting errno.
  if (rc != 0) return descriptionErreur(rc);
  // Nobody waits for the opener's outcome; reap it so it leaves no zombie behind.
  std::thread([pid] {
    int statut = 0;
    // Retries only when a signal interrupts the wait; any other failure simply ends the thread.
    while (waitpid(pid, &statut, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return std::nullopt;
}

namespace {

// Closes a descriptor once, whatever path leaves the function.
struct Tube {
  int fd[2] = {-1, -1};
  ~Tube() {
    for (int& f : fd) fermer(f);
  }
  static void fermer(int& f) {
    if (f >= 0) close(f);
    f = -1;
  }
};

// For example, a child ended by signal 9 gives 137; any other status, such as a stopped child,
// gives -1.
int codeFin(int statut) {
  if (WIFEXITED(statut)) return WEXITSTATUS(statut);
  if (WIFSIGNALED(statut)) return 128 + WTERMSIG(statut);
  return -1;
}

}  // namespace

std::variant<SortieProgramme, EchecProgramme> executerEtAttendre(const std::vector<std::string>& argv,
                                                                 std::size_t limiteOctets, int delaiMs) {
  if (argv.empty() || argv.front().empty()) return EchecProgramme{true, descriptionErreur(EINVAL)};
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // Close-on-exec: a program another thread starts meanwhile must not inherit these
  // ends, or the reads below would wait for it too.
  Tube sortie;
  Tube erreurs;
  if (pipe2(sortie.fd, O_CLOEXEC) != 0 || pipe2(erreurs.fd, O_CLOEXEC) != 0) {
    return EchecProgramme{true, descriptionErreur(errno)};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // dup2 puts the write ends on descriptors 1 and 2 of the child; those copies lose close-on-exec,
  // while the originals are closed at exec.
  posix_spawn_file_actions_adddup2(&actions, sortie.fd[1], 1);
  posix_spawn_file_actions_adddup2(&actions, erreurs.fd[1], 2);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return EchecProgramme{true, descriptionErreur(rc)};
  // The parent drops its write ends; otherwise the reads below would never see end of stream after
  // the child exits.
  Tube::fermer(sortie.fd[1]);
  Tube::fermer(erreurs.fd[1]);

  const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(delaiMs);
  const auto resteMs = [&fin] {
    const auto r = std::chrono::duration_cast<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(0, r.count()));
  };
  SortieProgramme resultat;
  std::string* cibles[2] = {&resultat.sortie, &resultat.erreurs};
  int* fds[2] = {&sortie.fd[0], &erreurs.fd[0]};
  bool delaiDepasse = false;
  std::string causeAttente;
  char tampon[16384];
  while (*fds[0] >= 0 || *fds[1] >= 0) {
    pollfd attente[2];
    nfds_t n = 0;
    // quel maps each poll slot back to its stream index, because a closed stream is left out of
    // the array.
    int quel[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
      if (*fds[i] < 0) continue;
      attente[n] = {*fds[i], POLLIN, 0};
      quel[n++] = i;
    }
    // resteMs gives 0 once the deadline has passed, so a zero or negative delaiMs times out at the
    // first poll that finds nothing ready.
    const int pret = poll(attente, n, resteMs());
    if (pret < 0) {
      if (errno == EINTR) continue;
      causeAttente = descriptionErreur(errno);
      break;
    }
    if (pret == 0) {
      delaiDepasse = true;
      break;
    }
    for (nfds_t k = 0; k < n; ++k) {
      if (attente[k].revents == 0) continue;
      const int i = quel[k];
      const ssize_t lus = read(*fds[i], tampon, sizeof tampon);
      if (lus < 0 && errno == EINTR) continue;
      // End of stream, or a read error, closes that end; the outer loop stops once both ends are
      // closed.
      if (lus <= 0) {
        Tube::fermer(*fds[i]);
        continue;
      }
      // Bytes past the limit are still read and dropped, so the child never blocks on a full pipe.
      // With limit 10, 8 bytes kept and 5 read: 2 are kept and tronquee is set.
      const std::size_t place = limiteOctets > cibles[i]->size() ? limiteOctets - cibles[i]->size() : 0;
      const std::size_t garde = std::min<std::size_t>(place, static_cast<std::size_t>(lus));
      cibles[i]->append(tampon, garde);
      if (garde < static_cast<std::size_t>(lus)) resultat.tronquee = true;
    }
  }

  // Both streams closed: the program is ending. It still gets the rest of the delay.
  int statut = 0;
  for (;;) {
    if (delaiDepasse || !causeAttente.empty()) {
      kill(pid, SIGKILL);
      while (waitpid(pid, &statut, 0) < 0 && errno == EINTR) {
      }
      if (delaiDepasse) return EchecProgramme{false, descriptionErreur(ETIMEDOUT)};
      return EchecProgramme{false, causeAttente};
    }
    // WNOHANG answers 0 while the child is still running, which leads on to the deadline check and
    // a 5 ms sleep.
    const pid_t r = waitpid(pid, &statut, WNOHANG);
    if (r == pid) break;
    if (r < 0) {
      if (errno == EINTR) continue;
      return EchecProgramme{false, descriptionErreur(errno)};
    }
    // The deadline counts here too: setting delaiDepasse sends the next turn into the kill branch.
    if (resteMs() == 0) {
      delaiDepasse = true;
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  resultat.code = codeFin(statut);
  return resultat;
}

}  // namespace vestra::plateforme
