#include "lan/tentatives.h"

#include <algorithm>
#include <tuple>

namespace vestra::lan {

namespace {

std::int64_t dureeBlocage(const ReglesTentatives& r, int blocages) {
  std::int64_t d = r.attenteBaseMs;
  for (int i = 1; i < blocages && d < r.attenteMaxMs; ++i) d *= 2;
  return std::min(d, r.attenteMaxMs);
}

}  // namespace

std::int64_t Tentatives::attente(std::string_view cle, std::int64_t maintenant) {
  auto it = entrees_.find(std::string(cle));
  if (it == entrees_.end()) return 0;
  Entree& e = it->second;
  // A clock set back must not stretch a lock-out beyond its own length.
  if (e.finBlocage - maintenant > e.dureeBlocage) e.finBlocage = maintenant + e.dureeBlocage;
  return std::max<std::int64_t>(e.finBlocage - maintenant, 0);
}

void Tentatives::echec(std::string_view cle, std::int64_t maintenant) {
  auto it = entrees_.find(std::string(cle));
  if (it == entrees_.end()) {
    faireDeLaPlace(maintenant);
    it = entrees_.emplace(std::string(cle), Entree{}).first;
  }
  Entree& e = it->second;
  e.dernierEchec = maintenant;
  if (++e.echecs < regles_.echecsAvantBlocage) return;
  e.echecs = 0;
  if (e.dureeBlocage < regles_.attenteMaxMs) ++e.blocages;  // no further doubling once capped
  e.dureeBlocage = dureeBlocage(regles_, e.blocages);
  e.finBlocage = maintenant + e.dureeBlocage;
}

void Tentatives::succes(std::string_view cle) { entrees_.erase(std::string(cle)); }

bool Tentatives::oubliable(const Entree& e, std::int64_t maintenant) const {
  return e.finBlocage <= maintenant && maintenant - e.dernierEchec >= regles_.oubliMs;
}

void Tentatives::faireDeLaPlace(std::int64_t maintenant) {
  std::erase_if(entrees_, [&](const auto& p) { return oubliable(p.second, maintenant); });
  if (entrees_.size() < std::max<std::size_t>(regles_.entreesMax, 1)) return;
  // Still full: the entry that matters least goes. Keys still locked go last (evicting
  // one lets it guess again), the one whose lock-out ends first before the others;
  // among the free ones, the one that failed longest ago.
  auto rang = [&](const Entree& e) {
    const bool bloquee = e.finBlocage > maintenant;
    return std::make_tuple(bloquee, bloquee ? e.finBlocage : e.dernierEchec);
  };
  auto victime = std::min_element(entrees_.begin(), entrees_.end(),
                                  [&](const auto& a, const auto& b) { return rang(a.second) < rang(b.second); });
  entrees_.erase(victime);
}

void PlafondGlobal::oublier(std::int64_t maintenant) {
  // A clock set back keeps nothing older than the window either.
  std::erase_if(echecs_, [&](std::int64_t t) { return maintenant - t >= fenetreMs_ || t > maintenant; });
}

std::int64_t PlafondGlobal::attente(std::int64_t maintenant) {
  oublier(maintenant);
  if (echecs_.size() < maximum_) return 0;
  return std::max<std::int64_t>(echecs_.front() + fenetreMs_ - maintenant, 1);
}

void PlafondGlobal::echec(std::int64_t maintenant) {
  oublier(maintenant);
  if (echecs_.size() < maximum_) echecs_.push_back(maintenant);
}

}  // namespace vestra::lan
