// Stop requests on Windows: console control events.
#include <windows.h>

#include <atomic>
#include <mutex>

#include "plateforme/arret.h"

namespace vestra::plateforme {
namespace {

std::mutex verrou;
std::function<void()> actionArret;
std::atomic<bool> fait{false};

// The system calls it on a thread of its own.
BOOL WINAPI surEvenement(DWORD) {
  if (fait.exchange(true)) return TRUE;
  std::function<void()> f;
  {
    std::lock_guard<std::mutex> g(verrou);
    f = actionArret;
  }
  if (f) f();
  return TRUE;
}

}  // namespace

bool surDemandeArret(std::function<void()> action) {
  std::lock_guard<std::mutex> garde(verrou);
  static bool installe = false;
  actionArret = std::move(action);
  if (installe) return true;
  installe = true;
  return SetConsoleCtrlHandler(surEvenement, TRUE) != 0;
}

}  // namespace vestra::plateforme
