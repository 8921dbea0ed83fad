#pragma once
// A stand-in for the operating system's effects in tests: files really written
// through the real system unless a test makes a write, an append or a rename fail
// (a full disk, a refused rename), and clocks moved by hand.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "plateforme/systeme.h"

namespace vestra::test {

class SystemeEssai final : public plateforme::Systeme {
 public:
  // Decides whether an operation on a path fails, and with which cause.
  using Panne = std::function<std::optional<std::string>(const std::filesystem::path&)>;
  static constexpr const char* kDisquePlein = "No space left on device";

  std::atomic<std::int64_t> heure{0};
  std::atomic<std::int64_t> monotone{0};
  // Added to the monotonic clock at each reading: a deadline passes after so many
  // readings, whatever the machine's speed.
  std::atomic<std::int64_t> pasMonotone{0};

  void fairePanneEcriture(Panne p) { regler(ecriture_, std::move(p)); }
  void fairePanneAjout(Panne p) { regler(ajout_, std::move(p)); }
  void fairePanneRenommage(Panne p) { regler(renommage_, std::move(p)); }
  void reparer() {
    std::lock_guard v(verrou_);
    ecriture_ = ajout_ = renommage_ = nullptr;
  }
  // A failure on every path.
  static Panne toujours(std::string cause = kDisquePlein) {
    return [cause](const std::filesystem::path&) { return std::optional<std::string>(cause); };
  }

  std::optional<std::string> ecrire(const std::filesystem::path& c, std::string_view contenu,
                                    plateforme::Acces a) override {
    if (auto e = panne(ecriture_, c)) return e;
    return reel().ecrire(c, contenu, a);
  }
  std::optional<std::string> ajouter(const std::filesystem::path& c, std::string_view contenu,
                                     plateforme::Acces a) override {
    if (auto e = panne(ajout_, c)) return e;
    return reel().ajouter(c, contenu, a);
  }
  std::optional<std::string> renommer(const std::filesystem::path& de, const std::filesystem::path& vers) override {
    if (auto e = panne(renommage_, vers)) return e;
    return reel().renommer(de, vers);
  }
  void synchroniserDossier(const std::filesystem::path& d) override { reel().synchroniserDossier(d); }
  std::optional<std::string> creerDossiers(const std::filesystem::path& d) override { return reel().creerDossiers(d); }
  void supprimer(const std::filesystem::path& c) override { reel().supprimer(c); }
  std::int64_t maintenantMs() override { return heure.load(); }
  std::int64_t monotoneMs() override { return monotone.fetch_add(pasMonotone.load()); }

 private:
  std::mutex verrou_;
  Panne ecriture_, ajout_, renommage_;

  static plateforme::Systeme& reel() { return plateforme::systemeReel(); }
  void regler(Panne& cible, Panne p) {
    std::lock_guard v(verrou_);
    cible = std::move(p);
  }
  std::optional<std::string> panne(const Panne& p, const std::filesystem::path& c) {
    Panne copie;
    {
      std::lock_guard v(verrou_);
      copie = p;
    }
    return copie ? copie(c) : std::nullopt;
  }
};

}  // namespace vestra::test
