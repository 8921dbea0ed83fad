// Headless shell: no window; the page and the bridge over loopback HTTP until the user
// asks the program to stop (Ctrl+C).
#include <functional>
#include <iostream>

#include "fenetre/coquille.h"
#include "plateforme/arret.h"
#include "pont/serveur_pont.h"

namespace vestra::fenetre {
namespace {

// Serves the page and the dispatcher through a ServeurPont on loopback. It optionally hands the
// page address to a callback, as in the browser mode.
class CoquilleSansFenetre final : public Coquille {
 public:
  CoquilleSansFenetre(std::uint16_t port, std::function<void(const std::string&)> ouvrir)
      : port_(port), ouvrir_(std::move(ouvrir)) {}

  // Blocks in serveur.executer() until arreter() is called from the stop handler.
  std::optional<std::string> executer(const DescriptionApplication& d, const pont::Repartiteur& r) override {
    pont::ServeurPont serveur(*d.assets, d.politiqueContenu, r);
    // A start failure, such as a port already in use, is returned before any stop handler is
    // installed.
    if (auto erreur = serveur.demarrer(port_)) return erreur;
    plateforme::surDemandeArret([&serveur] { serveur.arreter(); });
    std::cout << "Page : " << serveur.adressePage() << std::endl;
    if (ouvrir_) {
      ouvrir_(serveur.adressePage());
    } else {
      std::cout << "Mode sans fenêtre : ouvrez cette adresse dans un navigateur de cet ordinateur. "
                   "Ctrl+C pour arrêter."
                << std::endl;
    }
    serveur.executer();
    // Clears the stop handler before serveur, a local, is destroyed, so a later stop request
    // cannot reach it.
    plateforme::surDemandeArret({});
    return std::nullopt;
  }

 private:
  std::uint16_t port_;
  std::function<void(const std::string&)> ouvrir_;
};

}  // namespace

// No callback: the address is only printed, with instructions.
std::unique_ptr<Coquille> creerCoquilleSansFenetre(std::uint16_t port) {
  return std::make_unique<CoquilleSansFenetre>(port, nullptr);
}

std::unique_ptr<Coquille> creerCoquilleNavigateur(std::uint16_t port, std::function<void(const std::string&)> ouvrir) {
  return std::make_unique<CoquilleSansFenetre>(port, std::move(ouvrir));
}

}  // namespace vestra::fenetre
