/*
 * Picks a record's next version from the stored copy, the device's base and the force flag: with
 * stored version 3, base 2 is a conflict unless forced, and base 5 gives 6.
 */
#include "lan/versions.h"

#include <algorithm>

namespace vestra::lan {

std::int64_t versionStockee(const Json& fiche) {
  if (auto it = fiche.find("version_enregistrement"); fiche.is_object() && it != fiche.end()) {
    const std::int64_t v = entierNonNegatif(*it);
    if (v >= 0) return v;
  }
  return 1;
}

std::int64_t versionDeBase(const Json& base) { return entierNonNegatif(base); }

IssueVersion versionApresMutation(const Json* stockee, std::int64_t base, bool force) {
  if (!stockee) return {false, 1};
  const std::int64_t courante = versionStockee(*stockee);
  if (base >= 0 && !force && base < courante) return {true, courante};
  return {false, (base >= 0 ? std::max(courante, base) : courante) + 1};
}

}  // namespace vestra::lan
