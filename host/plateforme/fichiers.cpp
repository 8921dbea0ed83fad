#include "plateforme/fichiers.h"

#include "plateforme/aleatoire.h"

namespace vestra::plateforme {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kNomMax = 255;  // bytes of one file name

}  // namespace

std::optional<std::string> ecrireFichierAtomique(Systeme& systeme, const fs::path& chemin, std::string_view contenu,
                                                 Acces acces) {
  const fs::path dossier = chemin.parent_path();
  if (!dossier.empty()) {
    if (auto erreur = systeme.creerDossiers(dossier)) return erreur;
  }
  // Beside the target, so that the rename stays within one file system; the name is
  // cut so that it fits where the target's own name just fits.
  const std::string suffixe = ".tmp-" + secretHex(4);
  std::string nom = chemin.filename().string();
  if (nom.size() + suffixe.size() > kNomMax) nom.resize(kNomMax - suffixe.size());
  const fs::path temporaire = dossier / (nom + suffixe);
  if (auto erreur = systeme.ecrire(temporaire, contenu, acces)) {
    systeme.supprimer(temporaire);
    return erreur;
  }
  if (auto erreur = systeme.renommer(temporaire, chemin)) {
    systeme.supprimer(temporaire);
    return erreur;
  }
  // The rename itself must reach the disk too.
  systeme.synchroniserDossier(dossier);
  return std::nullopt;
}

}  // namespace vestra::plateforme
