#pragma once
// The operating system's effects that the host's own code needs and that a test must
// be able to make fail on purpose: writing, appending, renaming and removing files,
// creating folders, and the clocks. Code that writes state or measures time takes a
// `Systeme&`; the program passes `systemeReel()`, a test passes its own subclass that
// fails a write with "disk full" or a rename, or moves time by hand.
//
// One implementation per operating system (systeme_posix.cpp here). Every function
// answers the system's description of a failure, nullopt on success, and never
// throws. Paths are std::filesystem paths; no system type appears here.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vestra::plateforme {

// Who may read a file that is created.
enum class Acces {
  Proprietaire,  // this user only (state files)
  Usuel,         // the user's usual permissions (documents)
};

class Systeme {
 public:
  virtual ~Systeme() = default;

  // Replaces the whole content of `chemin` (created when missing), then flushes the
  // file to the disk. The folder must exist.
  virtual std::optional<std::string> ecrire(const std::filesystem::path& chemin, std::string_view contenu,
                                            Acces acces) = 0;
  // Appends `contenu` at the end of `chemin` (created when missing), then flushes the
  // file to the disk. When it fails, the file is cut back to its former length, so a
  // failed append never leaves half a record for the next one to follow.
  virtual std::optional<std::string> ajouter(const std::filesystem::path& chemin, std::string_view contenu,
                                             Acces acces) = 0;
  // Renames `de` to `vers` within one folder, replacing `vers`.
  virtual std::optional<std::string> renommer(const std::filesystem::path& de, const std::filesystem::path& vers) = 0;
  // Flushes a folder's entries to the disk (makes a rename durable). Best effort.
  virtual void synchroniserDossier(const std::filesystem::path& dossier) = 0;
  // Creates a folder and its missing parents.
  virtual std::optional<std::string> creerDossiers(const std::filesystem::path& dossier) = 0;
  // Removes a file when it exists. Best effort.
  virtual void supprimer(const std::filesystem::path& chemin) = 0;

  // Wall-clock time in milliseconds since 1970-01-01 UTC (stamps, expiries).
  virtual std::int64_t maintenantMs() = 0;
  // A clock that never goes back, in milliseconds from an arbitrary start (deadlines).
  virtual std::int64_t monotoneMs() = 0;
};

// The operating system itself; one instance for the whole process.
Systeme& systemeReel();

}  // namespace vestra::plateforme
