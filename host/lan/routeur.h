#pragma once
// Routing of one request of the LAN team protocol: the JSON API under /api/wifi/
// and the page with its files.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "http/requete.h"
#include "lan/etat.h"
#include "lan/reponse.h"

namespace vestra::lan {

struct FichierPage {
  std::string contenu;
  std::string type;
};

// Looks up a page file by its name from the page root, without leading "/"
// ("index.html", "assets/app.js"). nullopt when the store has no such file.
using FournisseurPage = std::function<std::optional<FichierPage>(std::string_view nom)>;

struct OptionsRoutage {
  FournisseurPage page;
  // Files missing from the store are looked for here (a development build).
  std::filesystem::path dossierSecours = "../dist";
};

Reponse router(EtatServeur& etat, const OptionsRoutage& options, const http::Requete& requete);

}  // namespace vestra::lan
