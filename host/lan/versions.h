#pragma once
// The version a record takes when a team device changes it: the one rule, applied by
// the server to its copy and answered to the device; the page applies the same cases
// (regles/droits_versions.json).
#include <cstdint>

#include "lan/json_outils.h"

namespace vestra::lan {

struct IssueVersion {
  bool conflit = false;      // the device's base is older than the stored version
  std::int64_t version = 1;  // the new version when there is no conflict
};

// The stored record's version: its `version_enregistrement` when that is a whole
// non-negative number, else 1.
std::int64_t versionStockee(const Json& fiche);
// A base version sent by a device: a whole non-negative number, else -1 (ignored).
std::int64_t versionDeBase(const Json& base);

// `stockee`: the stored record, nullptr when none; `base`: versionDeBase() of what the
// device sent; `force`: the device keeps its version over a newer one.
IssueVersion versionApresMutation(const Json* stockee, std::int64_t base, bool force);

}  // namespace vestra::lan
