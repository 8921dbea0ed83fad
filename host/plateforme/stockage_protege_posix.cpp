// Protected storage on POSIX systems: the file's mode (0600) is the protection; the
// sealed form only marks the bytes as ours so that a stray file is not taken for a key.
#include "plateforme/stockage_protege.h"

namespace vestra::plateforme {

namespace {
constexpr std::string_view kEntete = "vestra-secret-posix-1\n";
}  // namespace

std::optional<std::string> sceller(std::string_view clair, std::string& scelle) {
  scelle.assign(kEntete);
  scelle.append(clair);
  return std::nullopt;
}

std::optional<std::string> desceller(std::string_view scelle, std::string& clair) {
  if (scelle.substr(0, kEntete.size()) != kEntete) return std::string("secret illisible");
  clair.assign(scelle.substr(kEntete.size()));
  return std::nullopt;
}

}  // namespace vestra::plateforme
