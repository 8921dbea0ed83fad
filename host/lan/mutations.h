#pragma once
// A device's change (POST /api/wifi/mutate): the session and its role's rights, the
// shared check of the record, the version rule (versions.h), the server's own
// bookkeeping fields, then kept on the disk before it is applied and answered.
#include "http/requete.h"
#include "lan/etat.h"
#include "lan/reponse.h"

namespace vestra::lan {

Reponse mutation(EtatServeur& e, const http::Requete& req);

}  // namespace vestra::lan
