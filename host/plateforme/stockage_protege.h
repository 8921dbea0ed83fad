#pragma once
// Small secrets kept for the current user alone (the automatic backups' derived key).
// The secret is sealed by the operating system before it is written and unsealed after
// it is read: on Windows by the data-protection API for the current user
// (CryptProtectData / CryptUnprotectData, no prompt, no entropy beyond the user's own);
// on POSIX systems the seal is the file's mode (0600, readable by its owner alone) and
// the bytes are written as they are. A secret sealed on one machine or for one user
// cannot be unsealed elsewhere.
//
// `sceller` and `desceller` are the only parts each system implements
// (stockage_protege_posix.cpp here); writing, reading and removing the file are shared
// (stockage_protege.cpp). No system type appears here.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "plateforme/systeme.h"

namespace vestra::plateforme {

// Answers the sealed bytes in `scelle`, or the cause of a failure.
std::optional<std::string> sceller(std::string_view clair, std::string& scelle);
// Answers the secret in `clair`, or the cause of a failure (sealed for another user,
// damaged, not a sealed secret).
std::optional<std::string> desceller(std::string_view scelle, std::string& clair);

// Seals `secret` and writes it to `chemin` through a temporary file, readable by the
// owner alone; creates the folder. The cause of a failure, nullopt on success.
std::optional<std::string> ecrireSecret(Systeme& systeme, const std::filesystem::path& chemin, std::string_view secret);

struct SecretLu {
  std::optional<std::string> secret;  // nullopt when there is none (or on failure)
  std::optional<std::string> erreur;  // the cause when a file exists but cannot be read or unsealed
};
SecretLu lireSecret(const std::filesystem::path& chemin);

// Removes the secret's file when it exists.
void effacerSecret(Systeme& systeme, const std::filesystem::path& chemin);

}  // namespace vestra::plateforme
