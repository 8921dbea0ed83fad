#include "lan/mutations.h"

#include "lan/api.h"
#include "lan/controle.h"
#include "lan/versions.h"

namespace vestra::lan {

namespace {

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

}  // namespace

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

}  // namespace vestra::lan
