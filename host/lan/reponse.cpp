/*
 * Builds the status line and header fields of a Reponse and sends them with its body. Both entete
 * overloads go through composer, and ecrireReponse hands the head, corps and the shared suite
 * pieces to http::envoyerReponse.
 */
#include "lan/reponse.h"

#include <vector>

#include "http/reponse.h"

namespace vestra::lan {

namespace {

std::string composer(const Reponse& r, std::size_t longueur) {
  const std::string taille = std::to_string(longueur);
  const bool etiquetee = !r.etiquette.empty();
  std::vector<http::ChampReponse> champs;
  champs.reserve(12);
  // A 304 has no body, so it gets neither a type nor a length.
  if (r.code != 304) {
    champs.push_back({"Content-Type", r.type});
    champs.push_back({"Content-Length", taille});
  }
  if (r.gzip) champs.push_back({"Content-Encoding", "gzip"});
  if (etiquetee) champs.push_back({"ETag", r.etiquette});
  // The answer depends on the Origin (a cache must not hand one page's to another).
  champs.push_back({"Vary", etiquetee ? "Accept-Encoding, Origin" : "Origin"});
  if (!r.origine.empty()) {
    champs.push_back({"Access-Control-Allow-Origin", r.origine});
    champs.push_back({"Access-Control-Allow-Methods", "GET, POST, OPTIONS"});
    champs.push_back({"Access-Control-Allow-Headers", r.entetesPermis});
    // Lets the page's script read the tag so it can send it back in If-None-Match.
    if (etiquetee) champs.push_back({"Access-Control-Expose-Headers", "ETag"});
  }
  champs.push_back({"Cache-Control", "no-store"});
  champs.push_back({"Connection", "close"});
  return http::teteReponse(r.code, champs);
}

}  // namespace

std::string entete(const Reponse& r) { return composer(r, r.tailleCorps()); }

std::string entete(int code, std::string_view type, std::size_t longueur) {
  // The temporary Reponse has no tag, no gzip and no origin, so only the base fields and "Vary:
  // Origin" are written.
  return composer(Reponse{code, std::string(type)}, longueur);
}

std::size_t Reponse::tailleCorps() const {
  std::size_t n = corps.size();
  // Null pieces count as zero: corps of 10 bytes with pieces of 100 bytes and null gives 110.
  for (const auto& m : suite) n += m ? m->size() : 0;
  return n;
}

bool ecrireReponse(const reseau::Socket& s, const Reponse& r) {
  return http::envoyerReponse(s, entete(r), r.corps, r.suite);
}

}  // namespace vestra::lan
