/*
 * Assembles the application description from the product constants and the embedded assets, and
 * builds it on a separate thread with a chosen stack size. construireSurFil runs the caller's
 * builder, typically construireDescription, through executerTravail. It then waits for that thread
 * and returns either the description or a French reason.
 */
#include "fenetre/description.h"

#include <pthread.h>

#include <cstring>
#include <stdexcept>

#include "produit.h"

namespace vestra::fenetre {

std::string politiqueContenu(const std::string& hoteMaj) {
  std::string hote = hoteMaj;
  if (hote.rfind("www.", 0) == 0) hote = hote.substr(4);
  std::string connect = "'self'";
  if (!hote.empty()) connect += " https://" + hote + " https://www." + hote;
  // The window's own scheme (assets and any fetch of its files), then the loopback
  // hosts of the headless bridge and of the LAN team server on this computer.
  connect +=
      std::string(" ") + kOrigineApp + " http://127.0.0.1:* http://localhost:* https://127.0.0.1:* https://localhost:*";
  return "default-src 'self' 'unsafe-inline' 'unsafe-eval' data: blob:; "
         "img-src 'self' data: blob:; "
         "font-src 'self' data:; "
         "connect-src " +
         connect;
}

// Fails early, before any shell, when the page has no index.html, since the window loads it first.
DescriptionApplication construireDescription(const assets::Magasin& magasin) {
  if (magasin.trouver("/index.html") == nullptr) {
    throw std::runtime_error("la page « index.html » n'est pas intégrée au programme");
  }
  DescriptionApplication d;
  d.identite = {produit::kNom, produit::kIdentifiantPaquet, produit::kVersion,
                std::string(produit::kNom) + " — Application hors ligne Windows", "vestra-orvalis"};
  d.fenetre.titre = produit::kNom;
  // The application icon of the page's icon set (vector: the shell renders the sizes).
  for (const char* nom : {"/icones/application.svg", "/icones/application.png"}) {
    if (magasin.trouver(nom) != nullptr) d.fenetre.icones.emplace_back(nom);
  }
  d.politiqueContenu = politiqueContenu(produit::kHoteMaj);
  d.assets = &magasin;
  return d;
}

namespace {

// Shared between the caller and the thread. The caller only reads resultat after pthread_join, so
// no lock is needed.
struct Travail {
  const std::function<DescriptionApplication()>* construire;
  // Starts as an empty string, so the variant always holds a value before the thread assigns it.
  std::variant<DescriptionApplication, std::string> resultat = std::string();
};

// Catches everything, because an exception leaving a thread's start function would end the
// program.
void* executerTravail(void* p) {
  auto* t = static_cast<Travail*>(p);
  try {
    t->resultat = (*t->construire)();
  } catch (const std::exception& e) {
    t->resultat = std::string("Description de l'application impossible : ") + e.what();
  } catch (...) {
    t->resultat = std::string("Description de l'application impossible : erreur inconnue");
  }
  return nullptr;
}

}  // namespace

// Uses pthread directly because the stack size must be set. The attributes can be destroyed once
// pthread_create has used them.
std::variant<DescriptionApplication, std::string> construireSurFil(
    const std::function<DescriptionApplication()>& construire, std::size_t pile) {
  Travail travail{&construire};
  pthread_attr_t attributs;
  pthread_attr_init(&attributs);
  // A rejected size, for example one below the system minimum, skips thread creation, and the
  // strerror text of rc is reported.
  int rc = pthread_attr_setstacksize(&attributs, pile);
  pthread_t fil{};
  if (rc == 0) rc = pthread_create(&fil, &attributs, executerTravail, &travail);
  pthread_attr_destroy(&attributs);
  if (rc != 0) {
    return std::string("Fil de description impossible à créer : ") + std::strerror(rc);
  }
  pthread_join(fil, nullptr);
  return std::move(travail.resultat);
}

}  // namespace vestra::fenetre
