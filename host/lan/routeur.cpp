#include "lan/routeur.h"

#include "lan/acces.h"
#include "lan/api.h"
#include "lan/mutations.h"
#include "lan/snapshot.h"

namespace vestra::lan {

Reponse router(EtatServeur& e, const OptionsRoutage& o, const http::Requete& req) {
  const std::string& m = req.methode;
  const std::string& p = req.chemin;
  if (m == "GET") {
    if (p == "/api/wifi/info") return info(e);
    if (p == "/api/wifi/salt") return sel(e, req);
    if (p == "/api/wifi/statut-demande") return statutDemande(e, req);
    if (p == "/api/wifi/snapshot") return snapshot(e, req);
  } else if (m == "POST") {
    if (p == "/api/wifi/login") return connexion(e, req);
    if (p == "/api/wifi/rejoindre") return rejoindre(e, req);
    if (p == "/api/wifi/reconnexion") return reconnexion(e, req);
    if (p == "/api/wifi/mutate") return mutation(e, req);
    if (p == "/api/wifi/logout") return deconnexion(e, req);
  }
  if (m == "OPTIONS") {
    Reponse r = texte(204, "");
    // The snapshot is pulled with the tag of the last one: a page of another origin
    // must be allowed to send it.
    if (p == "/api/wifi/snapshot") r.entetesPermis = kEntetesPermisSnapshot;
    return r;
  }
  if (m == "GET" || m == "HEAD") return servirStatique(o, p);
  return texte(405, "Method Not Allowed");
}

}  // namespace vestra::lan
