/*
 * Routes one request. repondre first asks avantCorps what the head alone decides (a foreign page,
 * an oversized body, a change without a session); otherwise it calls router. router dispatches by
 * method and path through aiguiller, then stamps the admitted origin on the answer. corpsMax tells
 * the reader how much body each endpoint may receive.
 */
#include "lan/routeur.h"

#include "lan/acces.h"
#include "lan/api.h"
#include "lan/limites_entrees.h"
#include "lan/mutations.h"
#include "lan/origines.h"
#include "lan/snapshot.h"

namespace vestra::lan {

namespace {

Reponse aiguiller(EtatServeur& e, const OptionsRoutage& o, const http::Requete& req) {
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
  // OPTIONS on any path gets an empty 204 preflight; its cross-origin fields come later, from
  // origineAdmise.
  if (m == "OPTIONS") {
    Reponse r = texte(204, "");
    // The snapshot is pulled with the tag of the last one: the program's window
    // (another origin) must be allowed to send it.
    if (p == "/api/wifi/snapshot") r.entetesPermis = kEntetesPermisSnapshot;
    return r;
  }
  // Any GET or HEAD not matched above, including an unknown /api/wifi path, falls through to the
  // static files.
  if (m == "GET" || m == "HEAD") return servirStatique(o, p);
  return texte(405, "Method Not Allowed");
}

}  // namespace

// Twice the record cap plus 4096 bytes for the other fields: with a 65536-byte cap, that is 135168
// bytes.
std::size_t corpsMutationMax() { return 2 * limites::kFicheOctetsMax + 4096; }

std::size_t corpsMax(const http::Requete& req) {
  if (req.methode != "POST") return 0;
  const std::string& p = req.chemin;
  if (p == "/api/wifi/mutate") return corpsMutationMax();
  if (p == "/api/wifi/login" || p == "/api/wifi/rejoindre" || p == "/api/wifi/reconnexion") return kCorpsAccesMax;
  return 0;  // logout reads its token only; the other paths answer without a body
}

std::optional<Reponse> avantCorps(EtatServeur& e, const http::Requete& req) {
  if (requeteEtrangere(req)) return erreur(403, "Accès refusé : cette page n'est pas celle du poste patron.");
  // The length is checked only where corpsMax is positive; a body sent to an endpoint that takes
  // none is skipped by the reader, not refused here.
  if (req.longueurContenu > corpsMax(req) && corpsMax(req) > 0)
    return erreur(413, "Requête trop volumineuse pour le poste patron.");
  if (req.methode == "POST" && req.chemin == "/api/wifi/mutate") {
    // A stranger without a session costs no body read and no parse.
    std::lock_guard verrou(e.verrou);
    auto v = e.verifierSession(req.jeton);
    if (!v.ok()) return erreur(v.code, v.message);
  }
  return std::nullopt;
}

Reponse router(EtatServeur& e, const OptionsRoutage& o, const http::Requete& req) {
  Reponse r = aiguiller(e, o, req);
  // Set after routing, so every answer, errors included, carries the same cross-origin decision.
  r.origine = origineAdmise(req);
  return r;
}

Reponse repondre(EtatServeur& e, const OptionsRoutage& o, const http::Requete& req) {
  if (auto refus = avantCorps(e, req)) {
    // A refusal gets the origin too, so the server's own page can read a 401 or 413 message; a
    // foreign request's origin is empty here.
    refus->origine = origineAdmise(req);
    return *refus;
  }
  return router(e, o, req);
}

}  // namespace vestra::lan
