#pragma once
// One request of the LAN team protocol to its endpoint: the JSON API under
// /api/wifi/ (acces.h, snapshot.h, mutations.h) and the page with its files (page.h).
// The server asks first what the head alone decides (avantCorps, corpsMax), so that a
// body is read only when its endpoint wants one and its sender may send it.
#include <cstddef>
#include <optional>

#include "http/requete.h"
#include "lan/etat.h"
#include "lan/page.h"
#include "lan/reponse.h"

namespace vestra::lan {

// Body caps by endpoint: sign-in, join and reconnection carry a few short texts; a
// change carries one record (its check allows 64 KiB of compact JSON) with margin.
inline constexpr std::size_t kCorpsAccesMax = 8 * 1024;
std::size_t corpsMutationMax();

// The largest body the request's endpoint reads; 0 for those that take none.
std::size_t corpsMax(const http::Requete& requete);

// The answer the head alone decides, before any body is read: a page of another site
// (403), a body larger than its endpoint takes (413), a change without a valid session
// (401). nullopt: read the body (within corpsMax) and route.
std::optional<Reponse> avantCorps(EtatServeur& etat, const http::Requete& requete);

// The endpoint's answer, with the cross-origin headers for the server's own page.
Reponse router(EtatServeur& etat, const OptionsRoutage& options, const http::Requete& requete);

// avantCorps, else router: the whole handling of a request already read.
Reponse repondre(EtatServeur& etat, const OptionsRoutage& options, const http::Requete& requete);

}  // namespace vestra::lan
