/*
 * Keeps the backup files on disk. ecrireSauvegarde checks the size, creates the folder, writes the
 * bytes atomically and reads them back before it rotates anything. Only for an automatic backup
 * does it then list the folder, parse each automatic name into its time with
 * instantSauvegardeAuto, and delete the files aSupprimer picks, rebuilding each file name from its
 * time with nomSauvegardeAuto. Days and weeks are counted in UTC from the epoch with floor
 * division. The journal's head is a small JSON object, read with a size cap and written atomically
 * for the owner only.
 */
#include "sauvegarde/sauvegardes.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include <nlohmann/json.hpp>

#include "plateforme/fichiers.h"
#include "produit.h"

namespace vestra::sauvegarde {

namespace fs = std::filesystem;

namespace {

// Milliseconds in one UTC day, the unit jour() and semaine() divide by.
constexpr std::int64_t kJourMs = 86'400'000;
constexpr std::string_view kSuffixe = ".vestra.json";

// Rebuilt on each call from the product prefix, lowercased byte by byte; the cast to unsigned char
// keeps bytes above 127 out of tolower's undefined range.
std::string prefixeAuto() {
  std::string p(produit::kPrefixe);
  std::transform(p.begin(), p.end(), p.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return p + "-sauvegarde-auto-";
}

// Floor division, so times before the epoch fall on the day before: -1 ms gives (-1 - 86400000 +
// 1) / 86400000 = -1, where plain division would give 0.
std::int64_t jour(std::int64_t ms) { return ms >= 0 ? ms / kJourMs : (ms - kJourMs + 1) / kJourMs; }
// 1970-01-01 was a Thursday: shifting by 3 days starts weeks on Monday.
std::int64_t semaine(std::int64_t ms) {
  const std::int64_t j = jour(ms) + 3;
  // Floor division again: j = -1 gives (-1 - 6) / 7 = -1 and j = -7 gives -13 / 7 = -1, while j =
  // -8 starts week -2.
  return j >= 0 ? j / 7 : (j - 6) / 7;
}

// Matches only a cause that is exactly the standard library's message text for no space or file
// too large; a cause worded any other way counts as a plain write failure.
bool estDisquePlein(const std::string& cause) {
  return cause == std::make_error_code(std::errc::no_space_on_device).message() ||
         cause == std::make_error_code(std::errc::file_too_large).message();
}

// Gives nullopt when the size cannot be read or exceeds maximum, the file cannot be opened, or the
// read fails. The size is checked first, so an oversized file is never loaded.
std::optional<std::string> lireTout(const fs::path& chemin, std::size_t maximum) {
  std::error_code ec;
  const auto taille = fs::file_size(chemin, ec);
  if (ec || taille > maximum) return std::nullopt;
  std::ifstream f(chemin, std::ios::binary);
  if (!f) return std::nullopt;
  std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) return std::nullopt;
  return s;
}

}  // namespace

fs::path dossierSauvegardesDefaut(const plateforme::LecteurEnv& env) {
  return plateforme::dossierDocuments(env) / plateforme::nettoyerNom(produit::kNom, "VESTRA") / "Sauvegardes";
}

std::string nomSauvegardeAuto(std::int64_t ms) { return prefixeAuto() + std::to_string(ms) + std::string(kSuffixe); }

std::optional<std::int64_t> instantSauvegardeAuto(std::string_view nom) {
  const std::string prefixe = prefixeAuto();
  // Requires at least one character between prefix and suffix, which also keeps the substr calls
  // below in range.
  if (nom.size() <= prefixe.size() + kSuffixe.size() || nom.substr(0, prefixe.size()) != prefixe ||
      nom.substr(nom.size() - kSuffixe.size()) != kSuffixe)
    return std::nullopt;
  const std::string_view chiffres = nom.substr(prefixe.size(), nom.size() - prefixe.size() - kSuffixe.size());
  // At most 16 characters, so any value fits in int64 and a 17-digit time is refused before
  // parsing.
  if (chiffres.empty() || chiffres.size() > 16) return std::nullopt;
  std::int64_t ms = 0;
  const auto [fin, ec] = std::from_chars(chiffres.data(), chiffres.data() + chiffres.size(), ms);
  // from_chars must consume the whole middle part, so "12a" is refused; a failed or overflowing
  // parse also gives nullopt.
  if (ec != std::errc() || fin != chiffres.data() + chiffres.size()) return std::nullopt;
  return ms;
}

std::vector<std::int64_t> aSupprimer(std::vector<std::int64_t> instants) {
  // Newest first with duplicates removed, so the first time met for a day or a week is its newest
  // one, and that one is kept.
  std::sort(instants.begin(), instants.end(), std::greater<>());
  instants.erase(std::unique(instants.begin(), instants.end()), instants.end());
  std::set<std::int64_t> jours;
  std::set<std::int64_t> semaines;
  std::vector<std::int64_t> supprimer;
  for (const auto ms : instants) {
    const auto j = jour(ms);
    // A day is kept only while fewer than kJoursGardes distinct days are held; days kept here
    // never take a week slot.
    if (jours.size() < kJoursGardes && !jours.count(j)) {
      jours.insert(j);
      continue;
    }
    if (jours.count(j)) {
      supprimer.push_back(ms);  // an older backup of a day already kept
      continue;
    }
    // Reached only once all day slots are filled by other days; the same first-wins rule then runs
    // over weeks.
    const auto s = semaine(ms);
    if (semaines.size() < kSemainesGardees && !semaines.count(s)) {
      semaines.insert(s);
      continue;
    }
    // Either all kSemainesGardees weeks are taken, or this week already has a newer kept time.
    supprimer.push_back(ms);
  }
  return supprimer;
}

ResultatEcriture ecrireSauvegarde(plateforme::Systeme& systeme, const fs::path& dossier, const std::string& nom,
                                  std::string_view octets, bool automatique) {
  ResultatEcriture r;
  // Checked before the folder is created, so an oversized backup leaves nothing on disk.
  if (octets.size() > kTailleMax) {
    r.erreur = "Sauvegarde trop volumineuse.";
    return r;
  }
  if (auto e = systeme.creerDossiers(dossier)) {
    r.erreur = "Dossier des sauvegardes inaccessible : " + *e;
    r.disquePlein = estDisquePlein(*e);
    return r;
  }
  const fs::path chemin = dossier / nom;
  // A failed atomic write returns here, before the read-back and before any deletion.
  if (auto e = plateforme::ecrireFichierAtomique(systeme, chemin, octets, plateforme::Acces::Usuel)) {
    r.disquePlein = estDisquePlein(*e);
    r.erreur = (r.disquePlein ? "Espace disque insuffisant : " : "Écriture de la sauvegarde impossible : ") + *e;
    return r;
  }
  // Read back before anything older goes: a file the disk did not keep whole is no backup.
  const auto relu = lireTout(chemin, kTailleMax);
  // A short or differing read removes the new file, so no partial backup stays, and returns before
  // the rotation.
  if (!relu || *relu != octets) {
    systeme.supprimer(chemin);
    r.erreur = "La sauvegarde écrite n'a pas pu être relue à l'identique : les anciennes sont conservées.";
    return r;
  }
  Ecrite ecrite{chemin, 0};
  if (automatique) {
    std::vector<std::int64_t> instants;
    std::error_code ec;
    // The listing includes the file just written, so the rotation counts it among the kept times.
    for (const auto& entree : fs::directory_iterator(dossier, ec)) {
      if (auto ms = instantSauvegardeAuto(entree.path().filename().string())) instants.push_back(*ms);
    }
    // If the folder cannot be listed, nothing older is deleted and the write still counts as a
    // success.
    if (!ec) {
      for (const auto ms : aSupprimer(instants)) {
        const fs::path ancienne = dossier / nomSauvegardeAuto(ms);
        // The new file is never deleted, even when its time is old enough for the rule to drop it.
        if (ancienne == chemin) continue;
        systeme.supprimer(ancienne);
        ++ecrite.supprimees;
      }
      // The folder is synced only when entries were removed, to make those deletions durable.
      if (ecrite.supprimees) systeme.synchroniserDossier(dossier);
    }
  }
  r.ecrite = std::move(ecrite);
  return r;
}

std::int64_t derniereSauvegardeAuto(const fs::path& dossier) {
  // Stays 0 for an empty or unreadable folder, the same value a backup named at time 0 would give.
  std::int64_t derniere = 0;
  std::error_code ec;
  for (const auto& entree : fs::directory_iterator(dossier, ec)) {
    if (auto ms = instantSauvegardeAuto(entree.path().filename().string())) derniere = std::max(derniere, *ms);
  }
  return derniere;
}

std::optional<TeteJournal> lireTeteJournal(const fs::path& fichier) {
  // A head file over 4096 bytes is refused unread.
  const auto texte = lireTout(fichier, 4096);
  if (!texte) return std::nullopt;
  // Parsed without exceptions: bad JSON yields a discarded value, which fails is_object below.
  const auto j = nlohmann::json::parse(*texte, nullptr, false);
  if (!j.is_object() || !j.contains("total") || !j.contains("dernier")) return std::nullopt;
  const auto& total = j["total"];
  const auto& dernier = j["dernier"];
  if (!total.is_number_integer() || total.get<std::int64_t>() < 0 || !dernier.is_string()) return std::nullopt;
  return TeteJournal{total.get<std::int64_t>(), dernier.get<std::string>()};
}

std::optional<std::string> ecrireTeteJournal(plateforme::Systeme& systeme, const fs::path& fichier,
                                             const TeteJournal& tete) {
  // Written atomically with owner-only access; the answer is the error text, or nullopt on
  // success.
  const nlohmann::json j = {{"dernier", tete.dernier}, {"total", tete.total}};
  return plateforme::ecrireFichierAtomique(systeme, fichier, j.dump(), plateforme::Acces::Proprietaire);
}

}  // namespace vestra::sauvegarde
