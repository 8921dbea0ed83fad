#pragma once
// The page and its files, served to collaborators' browsers: index.html (with the
// marker that tells the page it came from the team server) for the page's own paths,
// the other files by name from the embedded store, or from a folder beside the
// program in a development build.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

// The answer to a GET or HEAD of `chemin` outside the API.
Reponse servirStatique(const OptionsRoutage& o, const std::string& chemin);

}  // namespace vestra::lan
