// Stop requests on POSIX systems: SIGINT and SIGTERM.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

#include "plateforme/arret.h"

namespace vestra::plateforme {
namespace {

// Libraries may start threads before main (a web engine's allocator does), so the
// signal can land on any thread: its handler only writes one byte into a pipe, and a
// thread of ours turns that byte into the action.
int tubeArret[2] = {-1, -1};
std::mutex verrou;
std::function<void()> actionArret;

void surSignal(int) {
  const int sauve = errno;
  const char octet = 1;
  [[maybe_unused]] auto n = ::write(tubeArret[1], &octet, 1);
  errno = sauve;
}

}  // namespace

bool surDemandeArret(std::function<void()> action) {
  std::lock_guard<std::mutex> garde(verrou);
  static bool installe = false;
  actionArret = std::move(action);
  if (installe) return true;
  installe = true;
  if (::pipe2(tubeArret, O_CLOEXEC) != 0) return false;
  struct sigaction a {};
  a.sa_handler = surSignal;
  sigemptyset(&a.sa_mask);
  a.sa_flags = SA_RESTART;
  sigaction(SIGINT, &a, nullptr);
  sigaction(SIGTERM, &a, nullptr);
  std::thread([] {
    char octet = 0;
    while (::read(tubeArret[0], &octet, 1) < 0 && errno == EINTR) {
    }
    std::function<void()> f;
    {
      std::lock_guard<std::mutex> g(verrou);
      f = actionArret;
    }
    if (f) f();
  }).detach();
  return true;
}

}  // namespace vestra::plateforme
