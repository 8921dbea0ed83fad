#include "lan/acces.h"

#include "http/texte.h"
#include "lan/api.h"
#include "plateforme/aleatoire.h"

namespace vestra::lan {

namespace {

Json reponseSession(EtatServeur& e, const Json& compte, const std::string& jeton) {
  Json r = Json::object();
  r["compte"] = comptePublic(compte);
  r["ok"] = true;
  r["revision"] = e.revision;
  r["structure"] = e.structure;
  r["token"] = jeton;
  return r;
}

Json infosSel(const Json& compte) {
  Json r = Json::object();
  r["a_mot_de_passe"] = !texteOu(compte, "mot_de_passe_hash_hex").empty();
  r["ok"] = true;
  auto it = compte.find("premier_acces");
  r["premier_acces"] = it != compte.end() && it->is_boolean() ? it->get<bool>() : false;
  r["sel_hex"] = texteOu(compte, "sel_hex");
  return r;
}

}  // namespace

Reponse sel(EtatServeur& e, const http::Requete& req) {
  std::string identifiant = http::valeurParametre(req.chaineRequete, "identifiant");
  std::lock_guard verrou(e.verrou);
  Json* c = e.compteParIdentifiant(identifiant);
  if (c && estVrai(*c, "actif")) return reponseJson(200, infosSel(*c));
  // No active account: an answer of the same shape, the same every time for this
  // identifier, so that nobody learns which identifiers exist. The sign-in that
  // follows fails as a wrong PIN does.
  const std::string sel = e.selFictif(identifiant);
  Json r = Json::object();
  r["a_mot_de_passe"] = (sel.back() - '0') % 2 == 0;
  r["ok"] = true;
  r["premier_acces"] = false;
  r["sel_hex"] = sel;
  return reponseJson(200, r);
}

Reponse connexion(EtatServeur& e, const http::Requete& req) {
  Json b = corpsJson(req);
  const std::string identifiant = http::minuscules(http::rogner(texteOu(b, "identifiant")));
  const std::string& adresse = req.adressePair;
  std::lock_guard verrou(e.verrou);
  const std::int64_t t = e.maintenant();
  // Before any secret is looked at: while an address waits, even the right PIN is
  // refused. An account that strangers locked stays open to an address that has not
  // failed: the staff's own phones are not shut out by someone else's guesses, and
  // each fresh address gets one guess per lock-out.
  if (auto refus = refusTentatives(e.tentativesConnexion.attente(adresse, t))) return *refus;
  if (e.tentativesConnexion.aEchoue(adresse))
    if (auto refus = refusTentatives(e.tentativesIdentifiant.attente(identifiant, t))) return *refus;
  Json* c = e.compteParIdentifiant(identifiant);
  if (!c) {
    // Answered as a wrong PIN (which identifiers exist is nobody's business), counted
    // against the address only: random identifiers must not fill the table.
    e.tentativesConnexion.echec(adresse, t);
    return erreur(401, "Code PIN incorrect.");
  }
  auto secretFaux = [&](const char* message) {
    e.tentativesConnexion.echec(adresse, t);
    e.tentativesIdentifiant.echec(identifiant, t);
    return erreur(401, message);
  };
  const std::string pin = texteOu(b, "pin_hash_hex");
  if (pin.empty() || !plateforme::egaliteConstante(pin, texteOu(*c, "pin_hash_hex")))
    return secretFaux("Code PIN incorrect.");
  const std::string mdpStocke = texteOu(*c, "mot_de_passe_hash_hex");
  if (!mdpStocke.empty() && !plateforme::egaliteConstante(texteOu(b, "mot_de_passe_hash_hex"), mdpStocke))
    return secretFaux("Mot de passe incorrect.");
  // Only once the secrets are right: a withdrawn account is not told apart from an
  // unknown one by a guess.
  if (!estVrai(*c, "actif")) return erreur(403, "Ce compte collaborateur a été révoqué par le Propriétaire.");
  if (estVrai(*c, "premier_acces")) {
    const std::string sel = texteOu(b, "nouveau_sel_hex"), nPin = texteOu(b, "nouveau_pin_hash_hex"),
                      nMdp = texteOu(b, "nouveau_mdp_hash_hex");
    if (sel.empty() || nPin.empty() || nMdp.empty())
      return erreur(400,
                    "Premier accès : vous devez définir votre nouveau mot de passe personnel (6+ caractères) et "
                    "votre nouveau PIN à 6 chiffres.");
    e.changerCompte(*c, "sel_hex", sel);
    e.changerCompte(*c, "pin_hash_hex", nPin);
    e.changerCompte(*c, "mot_de_passe_hash_hex", nMdp);
    e.changerCompte(*c, "premier_acces", false);
  }
  const std::string code(http::rogner(texteOu(b, "code_invite")));
  if (!code.empty()) {
    bool change = false;
    for (auto& inv : e.invitations)
      if (texteOu(inv, "code") == code) {
        inv["statut"] = "consommee";
        change = true;
      }
    if (change) e.invitationsModifiees = true;
  }
  e.tentativesConnexion.succes(adresse);
  // A lock-out that strangers caused outlives the staff's own sign-in: the guessing
  // addresses still wait with the account.
  if (e.tentativesIdentifiant.attente(identifiant, t) == 0) e.tentativesIdentifiant.succes(identifiant);
  Json compte = *c;
  const std::string jeton = e.ouvrirSession(compte, libelleAppareil(b))["token"].get<std::string>();
  e.persister();
  return reponseJson(200, reponseSession(e, compte, jeton));
}

Reponse rejoindre(EtatServeur& e, const http::Requete& req) {
  Json b = corpsJson(req);
  const std::string code(http::rogner(texteOu(b, "code")));
  std::lock_guard verrou(e.verrou);
  const std::int64_t t = e.maintenant();
  // Per address, then across the server: many addresses guessing together get no more
  // guesses a minute than the server-wide bound.
  if (auto refus = refusTentatives(std::max(e.tentativesCode.attente(req.adressePair, t), e.codesEchoues.attente(t))))
    return *refus;
  Json* inv = nullptr;
  if (!code.empty())
    for (auto& i : e.invitations)
      if (texteOu(i, "code") == code) {
        inv = &i;
        break;
      }
  if (!inv) {
    // Only a code that does not exist is a failed guess; the other refusals name a
    // real invitation.
    e.tentativesCode.echec(req.adressePair, t);
    e.codesEchoues.echec(t);
    return erreur(404, "Code d'invitation introuvable sur l'appareil maître.");
  }
  const std::string statut = texteOu(*inv, "statut");
  if (statut == "consommee") return erreur(400, "Cette invitation a déjà été utilisée.");
  if (statut == "annulee") return erreur(400, "Cette invitation a été annulée.");
  const std::int64_t expire = millisecondes(*inv, "expire_le_ms");
  if (expire != 0 && expire < t) {
    (*inv)["statut"] = "expiree";
    e.invitationsModifiees = true;
    return erreur(400, "Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.");
  }
  const std::string collabId = texteOu(*inv, "collaborateur_id");
  const std::string identInv = http::minuscules(texteOu(*inv, "identifiant"));
  Json* compte = nullptr;
  for (auto& c : e.comptes) {
    const std::string id = texteOu(c, "id");
    if ((!collabId.empty() && id == collabId) ||
        (!identInv.empty() && http::minuscules(texteOu(c, "identifiant")) == identInv)) {
      compte = &c;
      break;
    }
  }
  if (!compte) return erreur(404, "Compte collaborateur associé introuvable.");
  if (!estVrai(*compte, "actif")) return erreur(403, "Ce compte collaborateur a été révoqué.");
  const std::string libelle = libelleAppareil(b);
  const bool rapide = estVrai(*inv, "express") || estVrai(*compte, "express_wifi");
  Json* demande = nullptr;
  if (rapide)
    for (auto& d : e.demandes)
      if (texteOu(d, "code") == code && e.demandeEnAttente(d, t)) {
        demande = &d;
        break;
      }
  if (demande) {
    // A request belongs to the device that made it: only that device (its secret)
    // may present the code again. Anyone else is refused, and the owner sees it on
    // the request before deciding.
    const std::string recu(http::rogner(texteOu(b, "secret_demande")));
    if (recu.empty() || !plateforme::egaliteConstante(recu, texteOu(*demande, "secret"))) {
      const std::int64_t autres = millisecondes(*demande, "autres_appareils");
      (*demande)["autres_appareils"] = std::min<std::int64_t>(autres, 999'999) + 1;
      (*demande)["autre_appareil"] = libelle;
      return erreur(409,
                    "Ce code attend déjà l'accord du patron pour un autre appareil : demandez-lui un nouveau code.");
    }
  }
  // Only the first presentation of a code clears the address's failures: one valid
  // code presented again between guesses must not keep the count from growing.
  if (statut != "reservee") e.tentativesCode.succes(req.adressePair);
  (*inv)["statut"] = "reservee";
  e.invitationsModifiees = true;
  if (rapide) {
    std::string secret;
    if (demande) {
      (*demande)["device_label"] = libelle;
    } else {
      secret = plateforme::secretHex(32);
      Json d = Json::object();
      d["id"] = "dem-" + plateforme::secretHex(32).substr(0, 16);
      d["code"] = code;
      d["collaborateur_id"] = texteOu(*compte, "id");
      d["identifiant"] = texteOu(*compte, "identifiant");
      d["nom_complet"] = texteOu(*compte, "nom_complet");
      d["role"] = texteOu(*compte, "role", "operateur");
      d["device_label"] = libelle;
      d["statut"] = "en_attente";
      d["cree_le_ms"] = t;
      d["secret"] = secret;
      e.demandes.push_back(std::move(d));
      e.elaguerDemandes();
      demande = &e.demandes.back();
    }
    Json r = Json::object();
    r["attente_approbation"] = true;
    r["demande_id"] = texteOu(*demande, "id");
    r["identifiant"] = texteOu(*compte, "identifiant");
    r["nom_complet"] = texteOu(*compte, "nom_complet");
    r["ok"] = true;
    r["role"] = texteOu(*compte, "role", "operateur");
    // Handed to the requesting device once: it polls the request with it.
    if (!secret.empty()) r["secret_demande"] = secret;
    r["structure_nom"] = e.nomStructure();
    return reponseJson(200, r);
  }
  Json r = infosSel(*compte);
  r["identifiant"] = texteOu(*compte, "identifiant");
  r["nom_complet"] = texteOu(*compte, "nom_complet");
  r["role"] = texteOu(*compte, "role", "operateur");
  return reponseJson(200, r);
}

Reponse statutDemande(EtatServeur& e, const http::Requete& req) {
  const std::string id(http::rogner(http::valeurParametre(req.chaineRequete, "demande_id")));
  const std::string secret(http::rogner(http::valeurParametre(req.chaineRequete, "secret_demande")));
  std::lock_guard verrou(e.verrou);
  const char* kExpiree = "Demande expirée : saisissez à nouveau un code à 6 chiffres.";
  Json* d = nullptr;
  if (!id.empty())
    for (auto& x : e.demandes)
      if (texteOu(x, "id") == id) {
        d = &x;
        break;
      }
  // Another device (without the request's secret) learns nothing of it.
  if (!d || secret.empty() || !plateforme::egaliteConstante(secret, texteOu(*d, "secret")))
    return erreur(404, kExpiree);
  const std::string* statut = texteMembre(*d, "statut");
  if (!statut || *statut == "en_attente") {
    Json r = Json::object();
    r["ok"] = true;
    r["statut"] = "en_attente";
    return reponseJson(200, r);
  }
  if (*statut == "refusee") {
    Json r = Json::object();
    r["erreur"] = "Le patron a refusé cette demande : rapprochez-vous de lui si besoin.";
    r["ok"] = false;
    r["statut"] = "refusee";
    return reponseJson(200, r);
  }
  if (*statut == "acceptee" && !estVrai(*d, "remise")) {
    Json* c = e.compteParId(texteOu(*d, "collaborateur_id"));
    if (!c || !estVrai(*c, "actif")) return erreur(403, "Ce compte a été retiré par le patron.");
    Json r = reponseSession(e, *c, texteOu(*d, "token"));
    r["reconnect_secret"] = texteOu(*d, "reconnect_secret");
    r["statut"] = "acceptee";
    // Handed over once: the request keeps neither the token nor the secret.
    d->erase("token");
    d->erase("reconnect_secret");
    (*d)["remise"] = true;
    return reponseJson(200, r);
  }
  return erreur(404, kExpiree);
}

Reponse reconnexion(EtatServeur& e, const http::Requete& req) {
  Json b = corpsJson(req);
  std::lock_guard verrou(e.verrou);
  auto revoque = [](const char* message) {
    Json r = Json::object();
    r["erreur"] = message;
    r["ok"] = false;
    r["revoque"] = true;
    return reponseJson(401, r);
  };
  Json* c = e.compteParIdentifiant(texteOu(b, "identifiant"));
  if (!c || !estVrai(*c, "actif"))
    return revoque("Votre session a été révoquée par le patron : demandez-lui une nouvelle invitation si besoin.");
  const std::string secret = texteOu(*c, "reconnect_secret");
  const std::string recu(http::rogner(texteOu(b, "reconnect_secret")));
  if (secret.empty() || !plateforme::egaliteConstante(recu, secret))
    return revoque("Votre session a été révoquée : saisissez un nouveau code à 6 chiffres.");
  Json compte = *c;
  const std::string jeton = e.ouvrirSession(compte, libelleAppareil(b))["token"].get<std::string>();
  e.persister();
  return reponseJson(200, reponseSession(e, compte, jeton));
}

Reponse deconnexion(EtatServeur& e, const http::Requete& req) {
  std::lock_guard verrou(e.verrou);
  if (!req.jeton.empty()) {
    for (auto& s : e.sessions)
      if (plateforme::egaliteConstante(texteOu(s, "token"), req.jeton)) s["revoquee"] = true;
  }
  e.persister();
  Json r = Json::object();
  r["ok"] = true;
  return reponseJson(200, r);
}

}  // namespace vestra::lan
