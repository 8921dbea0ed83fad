// Headless shell: no window; the page and the bridge over loopback HTTP until SIGINT
// or SIGTERM.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <thread>

#include "fenetre/coquille.h"
#include "pont/serveur_pont.h"

namespace vestra::fenetre {
namespace {

// Libraries may start threads before main (the web engine's allocator does), so the
// signal can land on any thread: its handler only writes one byte into a pipe, and a
// thread of ours turns that byte into a clean stop of the bridge.
int tubeArret[2] = {-1, -1};

void surSignal(int) {
  const int sauve = errno;
  const char octet = 1;
  [[maybe_unused]] auto n = ::write(tubeArret[1], &octet, 1);
  errno = sauve;
}

class CoquilleSansFenetre final : public Coquille {
 public:
  explicit CoquilleSansFenetre(std::uint16_t port) : port_(port) {}

  std::optional<std::string> executer(const DescriptionApplication& d, const pont::Repartiteur& r) override {
    pont::ServeurPont serveur(*d.assets, d.politiqueContenu, r);
    if (auto erreur = serveur.demarrer(port_)) return erreur;
    if (::pipe2(tubeArret, O_CLOEXEC) == 0) {
      struct sigaction action {};
      action.sa_handler = surSignal;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESTART;
      sigaction(SIGINT, &action, nullptr);
      sigaction(SIGTERM, &action, nullptr);
      std::thread([&serveur] {
        char octet = 0;
        while (::read(tubeArret[0], &octet, 1) < 0 && errno == EINTR) {
        }
        serveur.arreter();
      }).detach();
    }
    std::cout << "Page : " << serveur.adressePage() << std::endl;
    std::cout << "Mode sans fenêtre : ouvrez cette adresse dans un navigateur de cet ordinateur. "
                 "Ctrl+C pour arrêter."
              << std::endl;
    serveur.executer();
    return std::nullopt;
  }

 private:
  std::uint16_t port_;
};

}  // namespace

std::unique_ptr<Coquille> creerCoquilleSansFenetre(std::uint16_t port) {
  return std::make_unique<CoquilleSansFenetre>(port);
}

}  // namespace vestra::fenetre
