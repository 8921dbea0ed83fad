/*
 * Builds the head of an HTTP/1.1 response and sends it, with its body and any shared further
 * pieces, over a socket.
 */
#include "http/reponse.h"

#include <vector>

namespace vestra::http {

// A code not listed keeps its own number but gets this phrase: 418 writes "418 Internal Server
// Error".
const char* raison(int code) {
  switch (code) {
    case 200: return "OK";
    case 204: return "No Content";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 503: return "Service Unavailable";
    default: return "Internal Server Error";
  }
}

std::string teteReponse(int code, std::span<const ChampReponse> champs) {
  std::string r;
  r.reserve(320);
  r.append("HTTP/1.1 ").append(std::to_string(code)).append(" ").append(raison(code)).append("\r\n");
  for (const auto& c : champs) r.append(c.nom).append(": ").append(c.valeur).append("\r\n");
  r.append("\r\n");
  return r;
}

bool envoyerReponse(const reseau::Socket& s, std::string_view tete, std::string_view corps,
                    std::span<const std::shared_ptr<const std::string>> suite) {
  // Without further pieces, head and body go through envoyerTout; otherwise every piece is
  // gathered as a view, null pointers skipped, into a single envoyerMorceaux call, so the shared
  // strings are not copied.
  if (suite.empty()) return reseau::envoyerTout(s, tete, corps);
  std::vector<std::string_view> morceaux{tete, corps};
  for (const auto& m : suite)
    if (m) morceaux.emplace_back(*m);
  return reseau::envoyerMorceaux(s, std::move(morceaux));
}

}  // namespace vestra::http
