#pragma once
// Failed attempts at a secret (a PIN, an invitation code) counted per key (an account,
// a client address): after a few failures in a row the key must wait, and each further
// lock-out doubles the wait up to a cap. Kept in memory only, under the state lock; a
// restart forgets it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vestra::lan {

struct ReglesTentatives {
  // Failures that lock the key; the next attempt is refused. A typo or two never
  // reaches it.
  int echecsAvantBlocage = 5;
  // Wait of the first lock-out, doubled at each further one up to the cap: a phone
  // that fumbled waits half a minute, a guesser gets about five tries per quarter
  // of an hour at best.
  std::int64_t attenteBaseMs = 30'000;
  std::int64_t attenteMaxMs = 900'000;
  // An entry is forgotten once its wait is over and it has not failed for this long.
  // Longer than the cap, so that waiting out a lock-out does not bring back the
  // short waits.
  std::int64_t oubliMs = 3'600'000;
  // Entries per table. The keys come from the network (addresses), so a flood must
  // not grow the table without end; a shop's network has far fewer devices.
  std::size_t entreesMax = 1024;
  // Wrong invitation codes per minute across the whole server, whatever their
  // addresses: a code has a million values, so even many addresses together get only
  // a few hundred guesses at an invitation in its 15 minutes.
  std::size_t codesFauxParMinute = 30;
};

class Tentatives {
 public:
  explicit Tentatives(ReglesTentatives regles = {}) : regles_(regles) {}

  // Milliseconds left before `cle` may try again; 0 when it may now.
  std::int64_t attente(std::string_view cle, std::int64_t maintenant);
  void echec(std::string_view cle, std::int64_t maintenant);
  // The key proved it knows the secret: its failures and lock-outs are forgotten.
  void succes(std::string_view cle);
  // The key failed and that is not forgotten yet.
  bool aEchoue(std::string_view cle) const { return entrees_.contains(std::string(cle)); }
  std::size_t taille() const { return entrees_.size(); }

 private:
  struct Entree {
    int echecs = 0;    // since the last lock-out
    int blocages = 0;  // lock-outs so far, for the doubling
    std::int64_t finBlocage = 0;
    std::int64_t dureeBlocage = 0;
    std::int64_t dernierEchec = 0;
  };
  ReglesTentatives regles_;
  std::unordered_map<std::string, Entree> entrees_;

  bool oubliable(const Entree& e, std::int64_t maintenant) const;
  // Before a new key comes in: forgets the stale entries and, when the table is still
  // full, the one that matters least.
  void faireDeLaPlace(std::int64_t maintenant);
};

// Failures counted across the whole server in a sliding window, whatever their key:
// many addresses guessing at once still get only so many guesses a minute.
class PlafondGlobal {
 public:
  PlafondGlobal(std::size_t maximum = 30, std::int64_t fenetreMs = 60'000) : maximum_(maximum), fenetreMs_(fenetreMs) {}
  // Milliseconds before a new failure may be counted; 0 when attempts are open.
  std::int64_t attente(std::int64_t maintenant);
  void echec(std::int64_t maintenant);

 private:
  std::size_t maximum_;
  std::int64_t fenetreMs_;
  std::vector<std::int64_t> echecs_;  // times of the failures in the window, oldest first

  void oublier(std::int64_t maintenant);
};

}  // namespace vestra::lan
