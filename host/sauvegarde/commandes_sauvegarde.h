#pragma once
// Bridge commands of the backups: writing an encrypted backup or safety copy into the
// backups folder (with the rotation of the automatic ones), the folder's state, the
// automatic backups' derived key in the protected storage, and the journal's head in
// the host's state folder.
#include <filesystem>

#include "plateforme/dossiers.h"
#include "plateforme/systeme.h"
#include "pont/repartiteur.h"

namespace vestra::sauvegarde {

struct ContexteSauvegarde {
  plateforme::LecteurEnv env = plateforme::environnementProcessus();
  plateforme::Systeme* systeme = nullptr;  // the real system when null
  // The host's state folder; this program's data folder when empty.
  std::filesystem::path dossierEtat;
};

void enregistrerCommandesSauvegarde(pont::Repartiteur& repartiteur, ContexteSauvegarde contexte = {});

// Names of the files in the state folder.
inline constexpr const char* kFichierCle = "cle_sauvegarde_auto.secret";
inline constexpr const char* kFichierTete = "tete_journal.json";

}  // namespace vestra::sauvegarde
