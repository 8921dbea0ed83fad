#pragma once
// The application's static description: identity, window, content policy and assets.
// Built once at start, before any shell runs.
#include <cstddef>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "assets/magasin.h"

namespace vestra::fenetre {

struct Identite {
  std::string nom;          // "VESTRA Orvalis"
  std::string identifiant;  // "com.vestra.orvalis"
  std::string version;
  std::string descriptionPaquet;  // "VESTRA Orvalis — Application hors ligne Windows"
  std::string executable;         // "vestra-orvalis"
};

struct ProprietesFenetre {
  std::string etiquette = "main";
  std::string titre;
  std::string contenu = "index.html";
  int largeur = 1200;
  int hauteur = 800;
  int largeurMin = 360;
  int hauteurMin = 560;
  std::vector<std::string> icones;  // asset paths; drawn at 32, 128 and 256 px
  std::vector<int> taillesIcones = {32, 128, 256};
};

// The window's page origin: a custom scheme with a fixed host, so the web view keeps
// the page's storage under the same origin from one start to the next.
inline constexpr const char* kSchema = "vestra";
inline constexpr const char* kHoteApp = "app";
inline constexpr const char* kOrigineApp = "vestra://app";

struct DescriptionApplication {
  Identite identite;
  ProprietesFenetre fenetre;
  std::string politiqueContenu;  // Content-Security-Policy header value
  const assets::Magasin* assets = nullptr;
};

// The policy sent with every page asset. `hoteMaj` is the maker's update host; a leading
// "www." is ignored, both forms are allowed.
std::string politiqueContenu(const std::string& hoteMaj);

// From produit.json's constants and the embedded page. Throws when the page is missing.
DescriptionApplication construireDescription(const assets::Magasin& magasin);

inline constexpr std::size_t kPileDescription = 8u * 1024u * 1024u;

// Runs `construire` on its own thread with a stack of `pile` bytes and waits for it.
// Answers the description, or the French reason why it could not be built (the thread
// could not be created, or `construire` threw).
std::variant<DescriptionApplication, std::string> construireSurFil(
    const std::function<DescriptionApplication()>& construire, std::size_t pile = kPileDescription);

}  // namespace vestra::fenetre
