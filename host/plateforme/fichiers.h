#pragma once
// Whole-file replacement that survives a crash or a power cut, built on the
// operating system's effects (systeme.h) so that tests can make any step fail.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "plateforme/systeme.h"

namespace vestra::plateforme {

// Writes `contenu` to a temporary file in the same folder (`chemin` followed by
// ".tmp-" and a random suffix), flushes it to the disk, renames it over `chemin` and
// flushes the folder: a crash leaves the old file or the new one, never a truncated
// one. Missing folders are created. Two writes of one file must not run at the same
// time. Answers the cause of a failure (the target untouched, no temporary file
// left), nullopt on success.
std::optional<std::string> ecrireFichierAtomique(Systeme& systeme, const std::filesystem::path& chemin,
                                                 std::string_view contenu, Acces acces);
inline std::optional<std::string> ecrireFichierAtomique(const std::filesystem::path& chemin, std::string_view contenu,
                                                        Acces acces) {
  return ecrireFichierAtomique(systemeReel(), chemin, contenu, acces);
}

}  // namespace vestra::plateforme
