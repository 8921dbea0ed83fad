/*
 * Answers GET and HEAD paths outside the API with the page or its files. The page's own routes,
 * and any path whose last segment has no dot, go to servirPage, which loads index.html and inserts
 * the kMeta marker. Other paths become a relative name that chercherFichier looks up first in the
 * provider, then in the fallback folder.
 */
#include "lan/page.h"

#include <algorithm>

#include "http/types_contenu.h"
#include "lan/api.h"
#include "lan/persistance.h"

namespace vestra::lan {

namespace {

constexpr const char* kMeta = "<meta name=\"vestra-wifi-host\" content=\"1\" />";

std::optional<FichierPage> chercherFichier(const OptionsRoutage& o, const std::string& nom) {
  if (o.page) {
    // The provider wins; the folder is read only when the provider is unset or returns nullopt.
    if (auto f = o.page(nom)) return f;
  }
  // Concatenated, never joined as paths: a name must not be able to turn into an
  // absolute path or a drive.
  std::filesystem::path chemin = o.dossierSecours.string() + "/" + nom;
  std::error_code ec;
  // A missing path and a directory both stop here; the error goes into ec instead of being thrown.
  if (!std::filesystem::is_regular_file(chemin, ec)) return std::nullopt;
  auto contenu = lireFichier(chemin);
  if (!contenu) return std::nullopt;
  return FichierPage{std::move(*contenu), http::typeContenu(nom)};
}

Reponse servirPage(const OptionsRoutage& o) {
  auto index = chercherFichier(o, "index.html");
  if (!index) return texte(404, "index.html introuvable");
  std::string html = std::move(index->contenu);
  auto pos = html.find("</head>");
  if (pos == std::string::npos) {
    // Without a closing head tag, the marker goes at the very start of the text.
    html.insert(0, kMeta);
  } else {
    html.insert(pos, kMeta);
  }
  return {200, "text/html; charset=utf-8", std::move(html)};
}

}  // namespace

Reponse servirStatique(const OptionsRoutage& o, const std::string& chemin) {
  if (chemin == "/" || chemin == "/rejoindre-equipe" || chemin.starts_with("/rejoindre-equipe/")) return servirPage(o);
  auto barre = chemin.rfind('/');
  std::string_view dernier =
      barre == std::string::npos ? std::string_view(chemin) : std::string_view(chemin).substr(barre + 1);
  // "/equipe/membres" has no dot in its last segment, so it is treated as a route of the page and
  // gets index.html rather than 404.
  if (dernier.find('.') == std::string_view::npos) return servirPage(o);
  // Leading slashes are stripped, so "//assets/app.js" becomes "assets/app.js"; a path made only
  // of slashes gives npos, which is clamped to the size and yields an empty name.
  std::string nom = chemin.substr(std::min(chemin.find_first_not_of('/'), chemin.size()));
  // ".." climbs out of the page; "\" ":" and NUL have path meanings on some systems.
  if (nom.empty() || nom.find("..") != std::string::npos ||
      nom.find_first_of(std::string_view("\\:\0", 3)) != std::string::npos)
    return texte(404, "Not Found");
  auto f = chercherFichier(o, nom);
  if (!f) return texte(404, "Not Found");
  return {200, f->type, std::move(f->contenu)};
}

}  // namespace vestra::lan
