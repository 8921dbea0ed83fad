#pragma once
// The LAN team server's state: the copy of the principal's data handed over in
// snapshots, collaborators' sessions and join requests, accepted changes waiting for
// the page, the applied operation ids and the revision. One lock guards it all; each
// operation below expects the caller to hold `verrou` for its whole duration.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lan/compression.h"
#include "lan/json_outils.h"
#include "lan/tentatives.h"

namespace vestra::lan {

using Horloge = std::function<std::int64_t()>;  // ms since 1970 UTC
std::int64_t horlogeSysteme();

inline constexpr std::int64_t kDureeSessionMs = 86'400'000;
inline constexpr std::int64_t kInactiviteMaxMs = 300'000;
inline constexpr std::int64_t kDureeDemandeMs = 900'000;
inline constexpr std::size_t kAppliquesMax = 1000;
inline constexpr const char* kLibelleAppareilDefaut = "Appareil collaborateur";

struct VerificationSession {
  int code = 200;           // 401 on failure
  std::string message;      // French reason on failure
  std::size_t session = 0;  // index into sessions
  std::size_t compte = 0;   // index into comptes
  bool ok() const { return code == 200; }
};

class EtatServeur {
 public:
  // Empty paths: nothing is persisted (no local data folder known).
  EtatServeur(std::filesystem::path fichierEtat, std::filesystem::path fichierAttente, Horloge horloge,
              ReglesTentatives reglesTentatives = {});

  std::mutex verrou;
  std::atomic<bool> actif{false};

  std::string appNom = "VESTRA";
  std::string appVersion = "1.2.0";
  std::string identifiantPaquet = "com.vestra.app";
  Json structure = nullptr;
  std::vector<Json> comptes;
  std::vector<Json> invitations;
  Json tables = Json::object();
  std::vector<Json> tombstones;
  std::vector<Json> sessions;
  std::vector<Json> demandes;
  std::vector<Json> mutations;          // accepted, not yet pulled
  std::vector<std::string> appliquees;  // op_uuid of accepted mutations
  std::uint64_t revision = 0;
  bool comptesModifies = false;
  bool invitationsModifiees = false;
  std::string adresseLan = "127.0.0.1";
  std::uint16_t port = 47820;
  // Wrong secrets: sign-ins per account identifier and per client address, invitation
  // codes per client address. Memory only.
  Tentatives tentativesIdentifiant;
  Tentatives tentativesConnexion;
  Tentatives tentativesCode;

  std::int64_t maintenant() const { return horloge_(); }

  // ---- operations (lock held) ----
  void appliquerSnapshot(const Json& v);
  // Restores sessions, applied list and revision from the state file and the pending
  // mutations from their file. The server calls it once, before anything is written.
  void lireFichiers();
  // Writes the pending-mutation file, then the state file. Failures are ignored
  // (the answer of the request does not change) but remembered for the tests.
  void persister();
  void persisterAttente();
  Json etatJson();
  Json tirer();
  Json decider(std::string_view demandeId, bool accepter);
  void revoquer(std::string_view jeton);

  VerificationSession verifierSession(std::string_view jeton);
  Json& ouvrirSession(const Json& compte, const std::string& libelleAppareil);
  bool sessionVivante(const Json& s, std::int64_t t) const;
  bool demandeEnAttente(const Json& d, std::int64_t t) const;

  // Lookups; nullptr / npos when absent.
  Json* compteParIdentifiant(std::string_view identifiant);
  Json* compteParId(std::string_view id);
  bool estAppliquee(std::string_view opUuid) const;
  void noterAppliquee(const std::string& opUuid, bool plafonner);
  std::string nomStructure() const;

  // What follows the session's account in the snapshot answer, the same for every
  // session: `,"ok":true,"revision":…,"structure":…,"tables":`, the tables, then
  // `,"tombstones":[…]}`. Kept until it changes: the snapshot endpoint sends it to
  // every device on every tick, shared rather than copied, and compressed once.
  struct PartageSnapshot {
    std::uint64_t revision = 0;
    std::uint64_t generation = 0;
    std::shared_ptr<const MorceauPartage> milieu, tables, fin;
  };
  std::shared_ptr<const PartageSnapshot> partageSnapshot();
  // Whoever changes the tables or the tombstones says so (the structure only changes
  // with a snapshot, which says it itself).
  void tablesModifiees() {
    cacheTables_.reset();
    ++generation_;
  }
  // Drawn once per run: the revision and the generation start again with the
  // program, so a tag made by an earlier run must not match.
  const std::string& instance();

  const std::string& derniereErreurPersistance() const { return erreurPersistance_; }
  const std::filesystem::path& fichierEtat() const { return fichierEtat_; }

 private:
  std::filesystem::path fichierEtat_;
  std::filesystem::path fichierAttente_;
  Horloge horloge_;
  bool attenteChargee_ = false;
  std::uint64_t generation_ = 0;  // raised by every change of structure, tables or tombstones
  std::shared_ptr<const MorceauPartage> cacheTables_;
  std::shared_ptr<const MorceauPartage> cacheFin_;
  std::shared_ptr<const PartageSnapshot> cachePartage_;
  std::string instance_;
  std::string erreurPersistance_;

  void reappliquer(const Json& mutation);
};

// Copy of an account with its secrets blanked.
Json comptePublic(const Json& compte);

}  // namespace vestra::lan
