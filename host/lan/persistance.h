#pragma once
// Files of the LAN team server: whole-file reads and crash-safe replacement.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vestra::lan {

// Writes `contenu` to a temporary file beside `chemin`, flushes it to disk and
// renames it over `chemin`: a crash leaves either the old file or the new one,
// never a truncated one. Creates the missing folders. False (with a reason) on error.
bool ecrireAtomique(const std::filesystem::path& chemin, std::string_view contenu, std::string* erreur = nullptr);

std::optional<std::string> lireFichier(const std::filesystem::path& chemin);

// <local data folder>/VESTRA/<cleaned package identifier>/wifi_state.json
std::filesystem::path cheminFichierEtat(const std::filesystem::path& donneesLocales,
                                        std::string_view identifiantNettoye);
// The pending-mutation file kept beside the state file.
std::filesystem::path cheminFichierAttente(const std::filesystem::path& fichierEtat);

}  // namespace vestra::lan
