#pragma once
// Files of the LAN team server: where they are and whole-file reads. They are
// written by plateforme::ecrireFichierAtomique.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vestra::lan {

std::optional<std::string> lireFichier(const std::filesystem::path& chemin);

// <local data folder>/VESTRA/<cleaned package identifier>/wifi_state.json
std::filesystem::path cheminFichierEtat(const std::filesystem::path& donneesLocales,
                                        std::string_view identifiantNettoye);
// The pending-mutation file kept beside the state file.
std::filesystem::path cheminFichierAttente(const std::filesystem::path& fichierEtat);

}  // namespace vestra::lan
