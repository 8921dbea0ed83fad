#pragma once
// The LAN team server's state: the copy of the principal's data handed over in
// snapshots, collaborators' sessions and join requests, accepted changes waiting for
// the page, the applied operation ids and the revision. One lock guards it all; each
// operation below expects the caller to hold `verrou` for its whole duration.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "lan/compression.h"
#include "lan/json_outils.h"
#include "lan/tentatives.h"
#include "plateforme/systeme.h"

namespace vestra::lan {

inline constexpr std::int64_t kDureeSessionMs = 86'400'000;
inline constexpr std::int64_t kInactiviteMaxMs = 300'000;
inline constexpr std::int64_t kDureeDemandeMs = 900'000;
inline constexpr std::size_t kAppliquesMax = 1000;
inline constexpr const char* kLibelleAppareilDefaut = "Appareil collaborateur";
// Sessions and join requests kept in memory: past these, the oldest that can no longer
// be used (revoked or expired sessions, decided or expired requests) are dropped.
inline constexpr std::size_t kSessionsMax = 1000;
inline constexpr std::size_t kDemandesMax = 200;

// Accepted changes the page has not confirmed yet: beyond either bound a new change is
// refused (503) and stays in the device's queue, so a stranger with a session cannot
// fill the disk or the memory.
struct BornesAttente {
  std::size_t mutationsMax = 5000;
  std::size_t octetsMax = 32u << 20;
};

struct VerificationSession {
  int code = 200;           // 401 on failure
  std::string message;      // French reason on failure
  std::size_t session = 0;  // index into sessions
  std::size_t compte = 0;   // index into comptes
  bool ok() const { return code == 200; }
};

// Members of an account that the server itself may change (first access, reconnection
// secret); the page lays them over its own copy.
inline constexpr const char* kMembresComptesServeur[] = {"sel_hex", "pin_hash_hex", "mot_de_passe_hash_hex",
                                                         "premier_acces", "reconnect_secret"};

class EtatServeur {
 public:
  // Empty paths: nothing is persisted (no local data folder known).
  EtatServeur(std::filesystem::path fichierEtat, std::filesystem::path fichierAttente, plateforme::Systeme& systeme,
              ReglesTentatives reglesTentatives = {}, BornesAttente bornes = {});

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
  std::vector<std::string> appliquees;  // op_uuid of accepted mutations, the last kAppliquesMax
  std::uint64_t revision = 0;
  bool invitationsModifiees = false;
  std::string adresseLan = "127.0.0.1";
  std::uint16_t port = 47820;
  // Wrong secrets: sign-ins per account identifier and per client address, invitation
  // codes per client address. Memory only.
  Tentatives tentativesIdentifiant;
  Tentatives tentativesConnexion;
  Tentatives tentativesCode;
  // Wrong invitation codes across every address, per minute.
  PlafondGlobal codesEchoues;

  plateforme::Systeme& systeme() { return systeme_; }
  std::int64_t maintenant() const { return systeme_.maintenantMs(); }

  // ---- operations (lock held) ----
  void appliquerSnapshot(const Json& v);
  // Restores sessions, applied list and revision from the state file and the pending
  // mutations from their file. The server calls it once, before anything is written.
  void lireFichiers();
  // Writes the state file. Failures are ignored (the answer of the request does not
  // change) but remembered for the tests.
  void persister();
  Json etatJson();
  // The pull: every pending mutation (kept until confirmed), `lot` the highest `seq`
  // handed over, the accounts' members the server changed, invitations, sessions,
  // join requests.
  Json tirer();
  // The page stored every mutation up to `lot`: they leave the pending list and file.
  void confirmer(std::uint64_t lot);
  Json decider(std::string_view demandeId, bool accepter);
  void revoquer(std::string_view jeton);

  // ---- accepted changes ----
  // Room for one more pending mutation of `octets` bytes.
  bool attentePleine(std::size_t octets) const;
  // Numbers the mutation (`seq`) and appends it to the pending file; kept in memory
  // only once it is on the disk. Answers the cause when it could not be written.
  std::optional<std::string> garderMutation(Json mutation);
  // Applies one accepted change to the server's copy of the tables and tombstones.
  // The one way a change reaches the copy: when it is accepted, when it is read back
  // from the pending file, and over every snapshot until the page confirmed it.
  void appliquerMutation(const Json& mutation);
  const std::vector<Json>& mutationsEnAttente() const { return mutations_; }

  // ---- accounts the server changed ----
  // The server set `membre` of the account `id` to `valeur` (in its copy too).
  void changerCompte(Json& compte, const char* membre, Json valeur);

  VerificationSession verifierSession(std::string_view jeton);
  Json& ouvrirSession(const Json& compte, const std::string& libelleAppareil);
  bool sessionVivante(const Json& s, std::int64_t t) const;
  bool demandeEnAttente(const Json& d, std::int64_t t) const;
  // A join request as the owner's page sees it (without the device's secret).
  static Json demandePublique(const Json& d);
  // Drop the oldest sessions (requests) that can no longer be used, past their cap.
  // Pointers into the other list stay valid.
  void elaguerSessions();
  void elaguerDemandes();
  // The salt answered for an identifier that has no active account: the same one each
  // time, and not one a stranger can tell from a real salt.
  std::string selFictif(std::string_view identifiant);

  // Lookups; nullptr when absent.
  Json* compteParIdentifiant(std::string_view identifiant);
  Json* compteParId(std::string_view id);
  // Accepted already: in the applied list, or still waiting for the page.
  bool estAppliquee(std::string_view opUuid) const;
  void noterAppliquee(const std::string& opUuid);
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
  plateforme::Systeme& systeme_;
  BornesAttente bornes_;
  bool attenteChargee_ = false;
  std::uint64_t generation_ = 0;  // raised by every change of structure, tables or tombstones
  std::shared_ptr<const MorceauPartage> cacheTables_;
  std::shared_ptr<const MorceauPartage> cacheFin_;
  std::shared_ptr<const PartageSnapshot> cachePartage_;
  std::string instance_;
  std::string erreurPersistance_;
  std::string cleSel_;  // key of the salts answered for unknown identifiers

  // Pending mutations, in `seq` order, with the size of each one's line in the file.
  std::vector<Json> mutations_;
  std::vector<std::size_t> octetsMutations_;
  std::unordered_set<std::string> opsEnAttente_;
  std::size_t octetsEnAttente_ = 0;
  std::uint64_t dernierSeq_ = 0;   // the highest `seq` ever given (kept across restarts)
  std::uint64_t dernierLot_ = 0;   // the highest `lot` confirmed
  std::size_t octetsFichier_ = 0;  // the pending file's length as written by this run
  // Per account id: the members the server changed that the page has not pulled yet.
  std::map<std::string, Json> changementsComptes_;

  void lireAttente();
  void ajouterEnAttente(Json mutation, std::size_t octets);
  // Writes the pending file again from memory (a confirmation line, then the
  // mutations still pending): after a torn line, or once it grew well past them.
  void recrireAttente();
  void ajouterLigneAttente(const std::string& ligne);
};

// Copy of an account with its secrets blanked.
Json comptePublic(const Json& compte);

}  // namespace vestra::lan
