#pragma once
// One request of the LAN team protocol to its endpoint: the JSON API under
// /api/wifi/ (acces.h, snapshot.h, mutations.h) and the page with its files (page.h).
#include "http/requete.h"
#include "lan/etat.h"
#include "lan/page.h"
#include "lan/reponse.h"

namespace vestra::lan {

Reponse router(EtatServeur& etat, const OptionsRoutage& options, const http::Requete& requete);

}  // namespace vestra::lan
