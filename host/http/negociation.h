#pragma once
// Content negotiation and conditional requests: which coding a request's
// Accept-Encoding lets a server send, and whether its If-None-Match names the entity
// tag a server holds. Every field of the name counts (a list may be split over several).
#include <string_view>

#include "http/requete.h"

namespace vestra::http {

// Whether gzip may be sent rather than the plain body: "gzip" (or "x-gzip"), else "*",
// with a weight above 0 and not below a weight given to the plain body ("identity",
// else "*"). No Accept-Encoding field: false. An element whose weight is malformed
// counts as absent.
bool accepteGzip(const Requete& requete);

// Whether If-None-Match is "*" or lists `etiquette` (quoted, as sent in ETag), by the
// weak comparison: a "W/" in front of a listed tag does not matter.
bool etiquetteConnue(const Requete& requete, std::string_view etiquette);

}  // namespace vestra::http
