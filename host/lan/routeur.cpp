#include "lan/routeur.h"

#include <algorithm>

#include "http/negociation.h"
#include "http/texte.h"
#include "http/types_contenu.h"
#include "lan/compression.h"
#include "lan/controle.h"
#include "lan/persistance.h"
#include "lan/versions.h"
#include "plateforme/aleatoire.h"

namespace vestra::lan {

namespace {

constexpr const char* kTypeJson = "application/json; charset=utf-8";
constexpr const char* kMeta = "<meta name=\"vestra-wifi-host\" content=\"1\" />";

Reponse reponseJson(int code, const Json& corps) { return {code, kTypeJson, compact(corps)}; }

Reponse texte(int code, std::string corps) { return {code, "text/plain", std::move(corps)}; }

Reponse erreur(int code, const std::string& message) {
  Json e = Json::object();
  e["erreur"] = message;
  e["ok"] = false;
  return reponseJson(code, e);
}

// 429 while a key has to wait; `attenteMs` is the longest wait among the keys asked.
std::optional<Reponse> refusTentatives(std::int64_t attenteMs) {
  if (attenteMs <= 0) return std::nullopt;
  const std::int64_t secondes = (attenteMs + 999) / 1000;
  return erreur(429, "Trop de tentatives : réessayez dans " + std::to_string(secondes) + " s.");
}

Json corpsJson(const http::Requete& r) {
  Json v;
  if (!analyser(r.corps, v)) v = nullptr;  // not JSON: counts as null
  return v;
}

std::string libelleAppareil(const Json& corps) {
  std::string l = texteOu(corps, "device_label");
  if (l.empty()) l = kLibelleAppareilDefaut;
  return premiersCaracteres(l, 80);
}

// ---- page files ----

std::optional<FichierPage> chercherFichier(const OptionsRoutage& o, const std::string& nom) {
  if (o.page) {
    if (auto f = o.page(nom)) return f;
  }
  // Concatenated, never joined as paths: a name must not be able to turn into an
  // absolute path or a drive.
  std::filesystem::path chemin = o.dossierSecours.string() + "/" + nom;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(chemin, ec)) return std::nullopt;
  auto contenu = lireFichier(chemin);
  if (!contenu) return std::nullopt;
  return FichierPage{std::move(*contenu), http::typeContenu(nom)};
}

Reponse servirPage(const OptionsRoutage& o) {
  auto index = chercherFichier(o, "index.html");
  if (!index) return texte(404, "index.html introuvable");
  std::string html = std::move(index->contenu);
  auto pos = html.find("</head>");
  if (pos == std::string::npos) {
    html.insert(0, kMeta);
  } else {
    html.insert(pos, kMeta);
  }
  return {200, "text/html; charset=utf-8", std::move(html)};
}

Reponse servirStatique(const OptionsRoutage& o, const std::string& chemin) {
  if (chemin == "/" || chemin == "/rejoindre-equipe" || chemin.starts_with("/rejoindre-equipe/")) return servirPage(o);
  auto barre = chemin.rfind('/');
  std::string_view dernier =
      barre == std::string::npos ? std::string_view(chemin) : std::string_view(chemin).substr(barre + 1);
  if (dernier.find('.') == std::string_view::npos) return servirPage(o);
  std::string nom = chemin.substr(std::min(chemin.find_first_not_of('/'), chemin.size()));
  // ".." climbs out of the page; "\" ":" and NUL have path meanings on some systems.
  if (nom.empty() || nom.find("..") != std::string::npos ||
      nom.find_first_of(std::string_view("\\:\0", 3)) != std::string::npos)
    return texte(404, "Not Found");
  auto f = chercherFichier(o, nom);
  if (!f) return texte(404, "Not Found");
  return {200, f->type, std::move(f->contenu)};
}

// ---- API ----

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

Reponse info(EtatServeur& e) {
  std::lock_guard verrou(e.verrou);
  Json r = Json::object();
  r["app_nom"] = e.appNom;
  r["app_version"] = e.appVersion;
  r["mode_principal"] = true;
  r["ok"] = true;
  r["revision"] = e.revision;
  r["structure_nom"] = e.nomStructure();
  return reponseJson(200, r);
}

Reponse sel(EtatServeur& e, const http::Requete& req) {
  std::string identifiant = http::valeurParametre(req.chaineRequete, "identifiant");
  std::lock_guard verrou(e.verrou);
  Json* c = e.compteParIdentifiant(identifiant);
  if (!c) return erreur(404, "Identifiant collaborateur introuvable sur l'appareil maître.");
  if (!estVrai(*c, "actif")) return erreur(403, "Ce compte a été révoqué par le Propriétaire.");
  return reponseJson(200, infosSel(*c));
}

Reponse connexion(EtatServeur& e, const http::Requete& req) {
  Json b = corpsJson(req);
  const std::string identifiant = http::minuscules(http::rogner(texteOu(b, "identifiant")));
  const std::string& adresse = req.adressePair;
  std::lock_guard verrou(e.verrou);
  const std::int64_t t = e.maintenant();
  // Before any secret is looked at: while a key waits, even the right PIN is refused.
  if (auto refus = refusTentatives(
          std::max(e.tentativesConnexion.attente(adresse, t), e.tentativesIdentifiant.attente(identifiant, t))))
    return *refus;
  Json* c = e.compteParIdentifiant(identifiant);
  if (!c) {
    // Counted against the address only: an identifier without an account has nothing
    // to protect, and random ones must not fill the table.
    e.tentativesConnexion.echec(adresse, t);
    return erreur(401, "Identifiant introuvable sur l'appareil maître.");
  }
  if (!estVrai(*c, "actif")) return erreur(403, "Ce compte collaborateur a été révoqué par le Propriétaire.");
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
  e.tentativesIdentifiant.succes(identifiant);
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
  if (auto refus = refusTentatives(e.tentativesCode.attente(req.adressePair, t))) return *refus;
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
  // Only the first presentation of a code clears the address's failures: one valid
  // code presented again between guesses must not keep the count from growing.
  if (statut != "reservee") e.tentativesCode.succes(req.adressePair);
  (*inv)["statut"] = "reservee";
  e.invitationsModifiees = true;
  const std::string libelle = libelleAppareil(b);
  if (estVrai(*inv, "express") || estVrai(*compte, "express_wifi")) {
    Json* demande = nullptr;
    for (auto& d : e.demandes)
      if (texteOu(d, "code") == code && texteOu(d, "statut") == "en_attente") {
        demande = &d;
        break;
      }
    if (demande) {
      (*demande)["device_label"] = libelle;
    } else {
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
      e.demandes.push_back(std::move(d));
      demande = &e.demandes.back();
    }
    Json r = Json::object();
    r["attente_approbation"] = true;
    r["demande_id"] = texteOu(*demande, "id");
    r["identifiant"] = texteOu(*compte, "identifiant");
    r["nom_complet"] = texteOu(*compte, "nom_complet");
    r["ok"] = true;
    r["role"] = texteOu(*compte, "role", "operateur");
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
  std::lock_guard verrou(e.verrou);
  const char* kExpiree = "Demande expirée : saisissez à nouveau un code à 6 chiffres.";
  Json* d = nullptr;
  if (!id.empty())
    for (auto& x : e.demandes)
      if (texteOu(x, "id") == id) {
        d = &x;
        break;
      }
  if (!d) return erreur(404, kExpiree);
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
  if (*statut == "acceptee") {
    Json* c = e.compteParId(texteOu(*d, "collaborateur_id"));
    if (!c || !estVrai(*c, "actif")) return erreur(403, "Ce compte a été retiré par le patron.");
    Json r = reponseSession(e, *c, texteOu(*d, "token"));
    r["reconnect_secret"] = texteOu(*d, "reconnect_secret");
    r["statut"] = "acceptee";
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

// 64-bit FNV-1a, in hexadecimal: a digest of the session's own part of the body.
std::string empreinte(std::string_view texte) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : texte) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string r(16, '0');
  for (int i = 15; i >= 0; --i, h >>= 4) r[static_cast<std::size_t>(i)] = kHex[h & 0xF];
  return r;
}

// Entity tag of a snapshot answer, from what its body is made of: the revision and the
// generation of the shared part (every pushed snapshot and accepted change moves
// them), this run of the server (both counters start again with the program), and a
// digest of the session's public account (another account, or an account changed
// without any revision, as at a first sign-in). The gzip body is another
// representation, so it has another tag.
std::string etiquetteSnapshot(const EtatServeur::PartageSnapshot& p, const std::string& instance,
                              std::string_view compte, bool gzip) {
  return "\"r" + std::to_string(p.revision) + "-" + std::to_string(p.generation) + "-" + instance + "-" +
         empreinte(compte) + (gzip ? "-gz\"" : "\"");
}

Reponse snapshot(EtatServeur& e, const http::Requete& req) {
  std::string compte;
  std::shared_ptr<const EtatServeur::PartageSnapshot> partage;
  std::string instance;
  {
    std::lock_guard verrou(e.verrou);
    auto v = e.verifierSession(req.jeton);
    if (!v.ok()) return erreur(v.code, v.message);
    // Members in ascending order: compte, ok, revision, structure, tables, tombstones.
    compte = "{\"compte\":" + compact(comptePublic(e.comptes[v.compte]));
    partage = e.partageSnapshot();
    instance = e.instance();
  }
  // From here on only immutable pieces are read: compressing them does not hold the
  // state lock.
  const bool gzip = http::accepteGzip(req);
  Reponse r{200, kTypeJson, {}};
  r.etiquette = etiquetteSnapshot(*partage, instance, compte, gzip);
  if (http::etiquetteConnue(req, r.etiquette)) {
    r.code = 304;
    r.type.clear();
    return r;
  }
  const std::shared_ptr<const MorceauPartage> morceaux[] = {partage->milieu, partage->tables, partage->fin};
  if (!gzip) {
    r.corps = std::move(compte);
    for (const auto& m : morceaux) r.suite.push_back(texteDe(m));
    return r;
  }
  // One gzip member: this session's account compressed now, the shared pieces
  // compressed once for every session, then the end of the stream.
  const Deflate tete = deflater(compte);
  std::uint32_t crc = tete.crc;
  std::uint64_t longueur = tete.longueur;
  r.corps.reserve(enteteGzip().size() + tete.octets.size());
  r.corps.append(enteteGzip()).append(tete.octets);
  for (const auto& m : morceaux) {
    const Deflate& d = m->deflate();
    crc = combinerCrc(crc, d.crc, d.longueur);
    longueur += d.longueur;
    r.suite.push_back(deflateDe(m));
  }
  r.suite.push_back(std::make_shared<const std::string>(finGzip(crc, longueur)));
  r.gzip = true;
  return r;
}

// ---- mutations ----

// Operation ids are kept in the applied list and the state file.
constexpr std::size_t kOpUuidMax = 128;

constexpr const char* kRefusLecteur = "Rôle Lecteur : accès strictement en lecture seule.";
constexpr const char* kRefusSuppression = "Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire.";

enum class Droits { Tout, SaufSuppression, Lecture };

// Rights of a session's role. Only the three writing roles write; any other value
// (none, an unknown role, another spelling) reads only.
Droits droitsDuRole(const Json& session) {
  const std::string role = texteOu(session, "role");
  if (role == "proprietaire" || role == "gestionnaire") return Droits::Tout;
  if (role == "operateur") return Droits::SaufSuppression;
  return Droits::Lecture;
}

// What both kinds of change share once the common checks passed.
struct Changement {
  const Json& corps;
  const Json& session;
  std::string table;
  std::string op;
};

constexpr const char* kAttentePleine =
    "Le poste patron a trop de modifications en attente : la vôtre reste sur cet appareil et repartira dans un "
    "instant.";
constexpr const char* kNonGardee =
    "Le poste patron n'a pas pu enregistrer cette modification : elle reste sur cet appareil et repartira dans un "
    "instant.";

// An accepted change: on the disk in the pending file first (else 503 and nothing
// changes), then applied to the copy, its op_uuid remembered, the revision raised.
// The pending mutation carries what the page needs to apply it as the server did:
// the device's base version and whether it forced its version.
Reponse accepter(EtatServeur& e, const Changement& c, Json m, Json r) {
  m["op_uuid"] = c.op;
  m["table"] = c.table;
  m["utilisateur"] = texteOu(c.session, "identifiant");
  if (auto it = c.corps.find("base_version"); it != c.corps.end()) {
    const std::int64_t base = versionDeBase(*it);
    if (base >= 0) m["base_version"] = base;
  }
  if (estVrai(c.corps, "force")) m["force"] = true;
  if (e.attentePleine(compact(m).size() + 32)) return erreur(503, kAttentePleine);
  if (e.garderMutation(m)) return erreur(503, kNonGardee);
  e.appliquerMutation(e.mutationsEnAttente().back());
  e.noterAppliquee(c.op);
  ++e.revision;
  e.persister();
  r["ok"] = true;
  r["revision"] = e.revision;
  return reponseJson(200, r);
}

Reponse supprimer(EtatServeur& e, const Changement& c) {
  const std::string id = texteOu(c.corps, "id");
  if (id.empty()) return erreur(400, "Identifiant à supprimer manquant.");
  if (auto refus = refusIdentifiantLong(id)) return erreur(400, *refus);
  Json m = Json::object();
  m["type"] = "delete";
  m["id"] = id;
  return accepter(e, c, std::move(m), Json::object());
}

Reponse ecrire(EtatServeur& e, const Changement& c) {
  auto itRec = c.corps.find("record");
  const Json& recu = itRec == c.corps.end() ? Json() : *itRec;
  if (auto refus = controlerFiche(c.table, recu)) return erreur(400, *refus);
  Json record = recu;
  const std::string id = texteOu(record, "id");
  const Json* stocke = nullptr;
  if (auto t = e.tables.find(c.table); t != e.tables.end() && t->is_array())
    for (const auto& r : *t)
      if (texteOu(r, "id") == id) {
        stocke = &r;
        break;
      }
  std::int64_t base = -1;
  if (auto it = c.corps.find("base_version"); it != c.corps.end()) base = versionDeBase(*it);
  const IssueVersion issue = versionApresMutation(stocke, base, estVrai(c.corps, "force"));
  if (issue.conflit) {
    Json r = Json::object();
    r["conflit"] = true;
    r["current"] = *stocke;
    r["erreur"] = "Conflit de version : cette fiche a été modifiée ailleurs.";
    r["ok"] = false;
    r["revision"] = e.revision;
    return reponseJson(409, r);
  }
  const std::int64_t t = e.maintenant();
  std::string creation = isoDepuisMs(t);
  if (stocke)
    if (const std::string* cree = texteMembre(*stocke, "cree_le")) creation = *cree;
  // Bookkeeping is the server's: whether a record is a sample stays what it was (a
  // new one is not), training and version fields sent by a device are ignored.
  const bool exemple = stocke && estVrai(*stocke, "est_exemple");
  record.erase("base_version");
  record["version_enregistrement"] = issue.version;
  record["op_uuid"] = c.op;
  record["cree_le"] = creation;
  record["modifie_le"] = isoDepuisMs(t);
  record["est_exemple"] = exemple;
  record["est_formation"] = false;
  // What is stored must pass the page's check too, stamps included.
  if (auto refus = controlerFiche(c.table, record)) return erreur(400, *refus);
  Json m = Json::object();
  m["type"] = "upsert";
  m["record"] = record;
  Json r = Json::object();
  r["record"] = std::move(record);
  return accepter(e, c, std::move(m), std::move(r));
}

Reponse mutation(EtatServeur& e, const http::Requete& req) {
  const Json b = corpsJson(req);
  std::lock_guard verrou(e.verrou);
  auto v = e.verifierSession(req.jeton);
  if (!v.ok()) return erreur(v.code, v.message);
  const Json session = e.sessions[v.session];
  const std::string type = texteOu(b, "type");
  const Droits droits = droitsDuRole(session);
  if (droits == Droits::Lecture) return erreur(403, kRefusLecteur);
  if (droits == Droits::SaufSuppression && type == "delete") return erreur(403, kRefusSuppression);
  const Changement c{b, session, texteOu(b, "table"), texteOu(b, "op_uuid")};
  if (c.table.empty() || c.op.empty()) return erreur(400, "Paramètres de mutation incomplets (table/op_uuid).");
  if (caracteres(c.op) > kOpUuidMax) return erreur(400, "Identifiant d'opération trop long (op_uuid).");
  if (e.estAppliquee(c.op)) {
    Json r = Json::object();
    r["idempotent"] = true;
    r["ok"] = true;
    r["revision"] = e.revision;
    return reponseJson(200, r);
  }
  if (!estTableModule(c.table)) return erreur(400, refusTable(c.table));
  if (type == "delete") return supprimer(e, c);
  if (type == "upsert") return ecrire(e, c);
  return erreur(400, "Type de mutation inconnu.");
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

}  // namespace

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
