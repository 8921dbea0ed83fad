#pragma once
// Text helpers of the HTTP servers: UTF-8 repair, trimming, case and query strings.
#include <string>
#include <string_view>

namespace vestra::http {

std::string utf8Remplace(std::string_view octets);   // invalid sequences -> U+FFFD
std::string_view rogner(std::string_view t);         // ASCII white space both ends
std::string_view rognerEspaces(std::string_view t);  // spaces and tabs both ends (around a field value)
std::string minuscules(std::string_view t);          // ASCII letters only
// Query string: decoded as a whole, then split; the first pair named `nom` wins.
std::string valeurParametre(std::string_view chaineRequete, std::string_view nom);

}  // namespace vestra::http
