// Headless shell: no window; the page and the bridge over loopback HTTP until SIGINT
// or SIGTERM.
#include <signal.h>

#include <iostream>
#include <thread>

#include "fenetre/coquille.h"
#include "pont/serveur_pont.h"

namespace vestra::fenetre {
namespace {

class CoquilleSansFenetre final : public Coquille {
 public:
  explicit CoquilleSansFenetre(std::uint16_t port) : port_(port) {}

  std::optional<std::string> executer(const DescriptionApplication& d, const pont::Repartiteur& r) override {
    // Signals go to one waiting thread only, so the bridge's thread stops cleanly.
    sigset_t signaux;
    sigemptyset(&signaux);
    sigaddset(&signaux, SIGINT);
    sigaddset(&signaux, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signaux, nullptr);

    pont::ServeurPont serveur(*d.assets, d.politiqueContenu, r);
    if (auto erreur = serveur.demarrer(port_)) return erreur;
    std::thread([&serveur, signaux] {
      int recu = 0;
      sigwait(&signaux, &recu);
      serveur.arreter();
    }).detach();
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
