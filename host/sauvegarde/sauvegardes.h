#pragma once
// The backup files the host keeps for the page: the automatic backups and safety copies
// (already encrypted by the page) in the backups folder, the rotation of the automatic
// ones, and the journal's head kept outside the web view's storage.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plateforme/dossiers.h"
#include "plateforme/systeme.h"

namespace vestra::sauvegarde {

// Kept automatic backups: the newest of each of the last 7 days that have one, then the
// newest of each of the 4 weeks before them that have one.
inline constexpr int kJoursGardes = 7;
inline constexpr int kSemainesGardees = 4;
// A backup file larger than this is refused (the page's backups are tens of MiB).
inline constexpr std::size_t kTailleMax = 512u * 1024u * 1024u;

// Default backups folder: <Documents>/<product name>/Sauvegardes.
std::filesystem::path dossierSauvegardesDefaut(const plateforme::LecteurEnv& env);

// "orv-sauvegarde-auto-<ms>.vestra.json": the name of an automatic backup made at `ms`.
std::string nomSauvegardeAuto(std::int64_t ms);
// The time in the name of an automatic backup; nullopt for any other name.
std::optional<std::int64_t> instantSauvegardeAuto(std::string_view nom);

// Of these automatic backups' times, the ones to delete (the rule above; days and weeks
// in UTC, weeks from Monday).
std::vector<std::int64_t> aSupprimer(std::vector<std::int64_t> instants);

struct Ecrite {
  std::filesystem::path chemin;
  int supprimees = 0;
};

// Writes `octets` as `nom` in `dossier` (created), reads it back and compares; for an
// automatic backup, then deletes the automatic backups that fall out of the rotation.
// Nothing is deleted unless the new file was written and read back whole. Answers the
// French cause of a failure in `erreur`.
struct ResultatEcriture {
  std::optional<Ecrite> ecrite;
  std::string erreur;
  bool disquePlein = false;
};
ResultatEcriture ecrireSauvegarde(plateforme::Systeme& systeme, const std::filesystem::path& dossier,
                                  const std::string& nom, std::string_view octets, bool automatique);

// The newest automatic backup's time in `dossier`, 0 when there is none.
std::int64_t derniereSauvegardeAuto(const std::filesystem::path& dossier);

// The journal's head: how many entries and the last one's digest.
struct TeteJournal {
  std::int64_t total = 0;
  std::string dernier;
};
std::optional<TeteJournal> lireTeteJournal(const std::filesystem::path& fichier);
std::optional<std::string> ecrireTeteJournal(plateforme::Systeme& systeme, const std::filesystem::path& fichier,
                                             const TeteJournal& tete);

}  // namespace vestra::sauvegarde
