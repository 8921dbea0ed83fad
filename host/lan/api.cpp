#include "lan/api.h"

#include <condition_variable>
#include <mutex>

#include "lan/etat.h"

namespace vestra::lan {

Reponse reponseJson(int code, const Json& corps) { return {code, kTypeJson, compact(corps)}; }

Reponse texte(int code, std::string corps) { return {code, "text/plain", std::move(corps)}; }

Reponse erreur(int code, const std::string& message) {
  Json e = Json::object();
  e["erreur"] = message;
  e["ok"] = false;
  return reponseJson(code, e);
}

// 429 while a key has to wait; `attenteMs` is the longest wait among the keys asked.
std::optional<Reponse> refusTentatives(std::int64_t attenteMs) {
  if (attenteMs <= 0) return std::nullopt;
  const std::int64_t secondes = (attenteMs + 999) / 1000;
  return erreur(429, "Trop de tentatives : réessayez dans " + std::to_string(secondes) + " s.");
}

namespace {

// Bodies parsed at the same time, whatever the number of connections: the memory a
// burst of requests costs is this many parses, not one per connection.
class Analyses {
 public:
  explicit Analyses(std::size_t maximum) : libres_(maximum) {}
  void prendre() {
    std::unique_lock v(m_);
    cv_.wait(v, [this] { return libres_ > 0; });
    --libres_;
  }
  void rendre() {
    {
      std::lock_guard v(m_);
      ++libres_;
    }
    cv_.notify_one();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::size_t libres_;
};

Analyses& analyses() {
  static Analyses a(kAnalysesSimultanees);
  return a;
}

}  // namespace

Json corpsJson(const http::Requete& r) {
  Json v;
  analyses().prendre();
  const bool lu = analyser(r.corps, v, kBornesCorps);
  analyses().rendre();
  if (!lu) v = nullptr;  // not JSON, or past the bounds: counts as null
  return v;
}

std::string libelleAppareil(const Json& corps) {
  std::string l = texteOu(corps, "device_label");
  if (l.empty()) l = kLibelleAppareilDefaut;
  return premiersCaracteres(l, 80);
}

}  // namespace vestra::lan
