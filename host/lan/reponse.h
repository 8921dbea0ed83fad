#pragma once
// Answers of the LAN team protocol: every one carries the same header fields (its
// content type and length, open CORS, no caching) and closes the connection.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plateforme/reseau.h"

namespace vestra::lan {

struct Reponse {
  int code = 200;
  std::string type;
  std::string corps;
  // Further body pieces sent after `corps`, shared with other answers (large texts
  // kept by the server are sent without being copied for each connection).
  std::vector<std::shared_ptr<const std::string>> suite;

  std::size_t tailleCorps() const;
};

// Status line and header fields, ending with the blank line.
std::string entete(int code, std::string_view type, std::size_t longueur);
bool ecrireReponse(const reseau::Socket& s, const Reponse& r);

}  // namespace vestra::lan
