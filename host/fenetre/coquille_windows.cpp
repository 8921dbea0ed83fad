// The program's shell on Windows. Until the web view can be shown, the page is served
// on this computer's loopback, on the fixed port of the headless mode (so that the
// browser keeps the page's data under one origin), and opened in the user's default
// browser after a French notice.
#include <windows.h>

#include "fenetre/coquille.h"
#include "fenetre/demarrage.h"
#include "plateforme/processus.h"
#include "plateforme/texte_windows.h"
#include "produit.h"

namespace vestra::fenetre {

namespace {

void prevenirEtOuvrir(const std::string& adresse) {
  const std::string texte =
      "La fenêtre intégrée de VESTRA Orvalis n'est pas disponible sur cet ordinateur.\n\n"
      "L'application s'ouvre dans votre navigateur par défaut, à l'adresse de cet ordinateur :\n" +
      adresse.substr(0, adresse.find('#')) +
      "\n\nVos données restent sur cet ordinateur. Gardez le navigateur ouvert pendant votre travail.";
  MessageBoxW(nullptr, plateforme::windows::largeDepuisUtf8(texte).c_str(),
              plateforme::windows::largeDepuisUtf8(produit::kNom).c_str(), MB_OK | MB_ICONINFORMATION);
  plateforme::ouvrirAvecApplication(adresse);
}

}  // namespace

std::unique_ptr<Coquille> creerCoquilleNative(OptionsEssai) {
  return creerCoquilleNavigateur(kPortSansFenetre, prevenirEtOuvrir);
}

}  // namespace vestra::fenetre
