#pragma once
// Answers of the LAN team protocol: every one carries the same header fields (its
// content type and length, cross-origin reading for the
// server's own page only, no caching) and closes the connection. The
// snapshot answers add their entity tag and coding, and the snapshot's preflight lets
// a page send the tag back.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plateforme/reseau.h"

namespace vestra::lan {

inline constexpr std::string_view kEntetesPermis = "Content-Type, Authorization";
inline constexpr std::string_view kEntetesPermisSnapshot = "Content-Type, Authorization, If-None-Match";

struct Reponse {
  int code = 200;
  std::string type;
  std::string corps;
  // Further body pieces sent after `corps`, shared with other answers (large texts
  // kept by the server are sent without being copied for each connection).
  std::vector<std::shared_ptr<const std::string>> suite;
  // Snapshot answers: their entity tag (quoted), sent with "Vary: Accept-Encoding" and
  // readable by a page of another origin; empty elsewhere.
  std::string etiquette;
  bool gzip = false;  // the body is gzip-coded
  // The page origin allowed to read this answer (the server's own, or the program's
  // window); empty: no cross-origin header at all.
  std::string origine;
  std::string_view entetesPermis = kEntetesPermis;

  std::size_t tailleCorps() const;
};

// Status line and header fields, ending with the blank line. A 304 has no body, so it
// carries neither a content type nor a length.
std::string entete(const Reponse& r);
// The head every answer without a tag carries.
std::string entete(int code, std::string_view type, std::size_t longueur);
bool ecrireReponse(const reseau::Socket& s, const Reponse& r);

}  // namespace vestra::lan
