// The file side of the protected storage, the same on every system.
#include "plateforme/stockage_protege.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "plateforme/fichiers.h"

namespace vestra::plateforme {

namespace fs = std::filesystem;

namespace {
// A sealed secret is a few hundred bytes; anything much larger is not ours.
constexpr std::uintmax_t kTailleMax = 64 * 1024;
}  // namespace

std::optional<std::string> ecrireSecret(Systeme& systeme, const fs::path& chemin, std::string_view secret) {
  std::string scelle;
  if (auto e = sceller(secret, scelle)) return e;
  return ecrireFichierAtomique(systeme, chemin, scelle, Acces::Proprietaire);
}

SecretLu lireSecret(const fs::path& chemin) {
  std::error_code ec;
  if (!fs::exists(chemin, ec)) return {};
  const auto taille = fs::file_size(chemin, ec);
  if (ec) return {std::nullopt, ec.message()};
  if (taille > kTailleMax) return {std::nullopt, "fichier trop grand"};
  std::ifstream f(chemin, std::ios::binary);
  if (!f) return {std::nullopt, "lecture impossible"};
  const std::string scelle((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::string clair;
  if (auto e = desceller(scelle, clair)) return {std::nullopt, *e};
  return {std::move(clair), std::nullopt};
}

void effacerSecret(Systeme& systeme, const fs::path& chemin) {
  systeme.supprimer(chemin);
  systeme.synchroniserDossier(chemin.parent_path());
}

}  // namespace vestra::plateforme
