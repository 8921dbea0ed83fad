#pragma once
// Whole-file replacement that survives a crash or a power cut.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vestra::plateforme {

enum class Acces {
  Proprietaire,  // readable by this user only (state files)
  Usuel,         // the user's usual permissions (documents)
};

// Writes `contenu` to a temporary file in the same folder (`chemin` followed by
// ".tmp-" and the process id), flushes it to the disk, renames it over `chemin` and
// flushes the folder: a crash leaves the old file or the new one, never a truncated
// one. Missing folders are created. Two writes of one file must not run at the same
// time. Answers the cause of a failure, nullopt on success.
std::optional<std::string> ecrireFichierAtomique(const std::filesystem::path& chemin, std::string_view contenu,
                                                 Acces acces);

}  // namespace vestra::plateforme
