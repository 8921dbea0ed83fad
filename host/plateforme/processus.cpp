#include "plateforme/processus.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "plateforme/dossiers.h"

extern char** environ;

namespace vestra::plateforme {

std::vector<std::string> commandeOuvertureWindows(const std::string& cible) {
  // "start" takes its first quoted argument as a window title: the empty one keeps a
  // path with spaces from being read as that title.
  return {"cmd", "/C", "start", "", cible};
}

std::vector<std::string> commandeOuvertureXdg(const std::string& cible) { return {"xdg-open", cible}; }

std::vector<std::string> commandeOuverture(const std::string& cible) {
#ifdef _WIN32
  return commandeOuvertureWindows(cible);
#else
  return commandeOuvertureXdg(cible);
#endif
}

std::optional<std::string> lancerDetache(const std::vector<std::string>& argv) {
  if (argv.empty() || argv.front().empty()) return descriptionErreur(EINVAL);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2}) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return descriptionErreur(rc);
  // Nobody waits for the opener's outcome; reap it so it leaves no zombie behind.
  std::thread([pid] {
    int statut = 0;
    while (waitpid(pid, &statut, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return std::nullopt;
}

}  // namespace vestra::plateforme
