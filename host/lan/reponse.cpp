#include "lan/reponse.h"

#include "http/reponse.h"

namespace vestra::lan {

std::string entete(int code, std::string_view type, std::size_t longueur) {
  const std::string taille = std::to_string(longueur);
  return http::teteReponse(code, {{"Content-Type", type},
                                  {"Content-Length", taille},
                                  {"Access-Control-Allow-Origin", "*"},
                                  {"Access-Control-Allow-Methods", "GET, POST, OPTIONS"},
                                  {"Access-Control-Allow-Headers", "Content-Type, Authorization"},
                                  {"Cache-Control", "no-store"},
                                  {"Connection", "close"}});
}

std::size_t Reponse::tailleCorps() const {
  std::size_t n = corps.size();
  for (const auto& m : suite) n += m ? m->size() : 0;
  return n;
}

bool ecrireReponse(const reseau::Socket& s, const Reponse& r) {
  return http::envoyerReponse(s, entete(r.code, r.type, r.tailleCorps()), r.corps, r.suite);
}

}  // namespace vestra::lan
