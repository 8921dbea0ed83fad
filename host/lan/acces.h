#pragma once
// Joining and signing in: the salt of an account, sign-in (with its first-access
// change of secrets), invitation codes and join requests, their polling,
// reconnection with the account's secret, sign-out. Wrong secrets are counted
// (tentatives.h) before any secret is looked at.
#include "http/requete.h"
#include "lan/etat.h"
#include "lan/reponse.h"

namespace vestra::lan {

Reponse sel(EtatServeur& e, const http::Requete& req);
Reponse connexion(EtatServeur& e, const http::Requete& req);
Reponse rejoindre(EtatServeur& e, const http::Requete& req);
Reponse statutDemande(EtatServeur& e, const http::Requete& req);
Reponse reconnexion(EtatServeur& e, const http::Requete& req);
Reponse deconnexion(EtatServeur& e, const http::Requete& req);

}  // namespace vestra::lan
