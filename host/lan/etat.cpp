#include "lan/etat.h"

#include <algorithm>
#include <chrono>

#include "http/texte.h"
#include "lan/persistance.h"
#include "plateforme/aleatoire.h"
#include "plateforme/fichiers.h"

namespace vestra::lan {

std::int64_t horlogeSysteme() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

EtatServeur::EtatServeur(std::filesystem::path fichierEtat, std::filesystem::path fichierAttente, Horloge horloge,
                         ReglesTentatives reglesTentatives)
    : tentativesIdentifiant(reglesTentatives),
      tentativesConnexion(reglesTentatives),
      tentativesCode(reglesTentatives),
      fichierEtat_(std::move(fichierEtat)),
      fichierAttente_(std::move(fichierAttente)),
      horloge_(horloge ? std::move(horloge) : Horloge(horlogeSysteme)) {}

Json comptePublic(const Json& compte) {
  Json c = compte.is_object() ? compte : Json::object();
  for (const char* cle : {"sel_hex", "pin_hash_hex", "mot_de_passe_hash_hex", "reconnect_secret"}) c[cle] = "";
  return c;
}

bool EtatServeur::sessionVivante(const Json& s, std::int64_t t) const {
  return !estVrai(s, "revoquee") && t < millisecondes(s, "expire_le_ms") &&
         t - millisecondes(s, "derniere_activite_ms") <= kInactiviteMaxMs;
}

bool EtatServeur::demandeEnAttente(const Json& d, std::int64_t t) const {
  const std::string* statut = texteMembre(d, "statut");
  return statut && *statut == "en_attente" && t - millisecondes(d, "cree_le_ms") <= kDureeDemandeMs;
}

Json* EtatServeur::compteParIdentifiant(std::string_view identifiant) {
  std::string cherche = http::minuscules(http::rogner(identifiant));
  for (auto& c : comptes)
    if (http::minuscules(texteOu(c, "identifiant")) == cherche) return &c;
  return nullptr;
}

Json* EtatServeur::compteParId(std::string_view id) {
  for (auto& c : comptes) {
    const std::string* v = texteMembre(c, "id");
    if (v && *v == id) return &c;
  }
  return nullptr;
}

bool EtatServeur::estAppliquee(std::string_view opUuid) const {
  return std::find(appliquees.begin(), appliquees.end(), opUuid) != appliquees.end();
}

void EtatServeur::noterAppliquee(const std::string& opUuid, bool plafonner) {
  appliquees.push_back(opUuid);
  if (plafonner && appliquees.size() > kAppliquesMax)
    appliquees.erase(appliquees.begin(), appliquees.end() - static_cast<std::ptrdiff_t>(kAppliquesMax));
}

std::string EtatServeur::nomStructure() const {
  const std::string* nom = texteMembre(structure, "nomOrganisme");
  return nom ? *nom : std::string("Mon Entreprise");
}

std::shared_ptr<const EtatServeur::PartageSnapshot> EtatServeur::partageSnapshot() {
  if (!cacheTables_) {
    cacheTables_ = std::make_shared<const MorceauPartage>(compact(tables));
    cacheFin_ = std::make_shared<const MorceauPartage>(",\"tombstones\":" + compact(Json(tombstones)) + "}");
  }
  if (!cachePartage_ || cachePartage_->revision != revision || cachePartage_->generation != generation_) {
    // A revision alone (a snapshot without tables) rebuilds only this small part.
    auto p = std::make_shared<PartageSnapshot>();
    p->revision = revision;
    p->generation = generation_;
    p->milieu = std::make_shared<const MorceauPartage>(",\"ok\":true,\"revision\":" + std::to_string(revision) +
                                                       ",\"structure\":" + compact(structure) + ",\"tables\":");
    p->tables = cacheTables_;
    p->fin = cacheFin_;
    cachePartage_ = std::move(p);
  }
  return cachePartage_;
}

const std::string& EtatServeur::instance() {
  if (instance_.empty()) instance_ = plateforme::secretHex(4);
  return instance_;
}

void EtatServeur::reappliquer(const Json& m) {
  const std::string type = texteOu(m, "type");
  const std::string table = texteOu(m, "table");
  if (table.empty()) return;
  if (type == "upsert") {
    Json& liste = tables[table];
    if (!liste.is_array()) liste = Json::array();
    auto it = m.find("record");
    if (it == m.end() || !it->is_object()) return;
    const std::string id = texteOu(*it, "id");
    for (auto& r : liste) {
      const std::string* rid = texteMembre(r, "id");
      if (rid && *rid == id) {
        r = *it;
        return;
      }
    }
    liste.push_back(*it);
  } else if (type == "delete") {
    auto t = tables.find(table);
    if (t == tables.end() || !t->is_array()) return;
    const std::string id = texteOu(m, "id");
    auto& arr = t->get_ref<Json::array_t&>();
    arr.erase(std::remove_if(arr.begin(), arr.end(),
                             [&](const Json& r) {
                               const std::string* rid = texteMembre(r, "id");
                               return rid && *rid == id;
                             }),
              arr.end());
  }
}

void EtatServeur::appliquerSnapshot(const Json& v) {
  if (const std::string* t = texteMembre(v, "app_nom")) appNom = *t;
  if (const std::string* t = texteMembre(v, "app_version")) appVersion = *t;
  if (const std::string* t = texteMembre(v, "identifiant_paquet")) identifiantPaquet = *t;
  if (v.is_object()) {
    if (auto it = v.find("structure"); it != v.end() && it->is_object()) {
      structure = *it;
      ++generation_;
    }
  }
  if (!comptesModifies && v.is_object()) {
    if (auto it = v.find("comptes"); it != v.end() && it->is_array()) {
      comptes.clear();
      for (const auto& c : *it)
        if (c.is_object()) comptes.push_back(c);
    }
    // A withdrawn or deactivated account loses its sessions at once.
    for (auto& s : sessions) {
      Json* c = compteParId(texteOu(s, "compte_id"));
      if (!c || !estVrai(*c, "actif")) s["revoquee"] = true;
    }
  }
  if (!invitationsModifiees && v.is_object()) {
    if (auto it = v.find("invitations"); it != v.end() && it->is_array()) {
      invitations.clear();
      for (const auto& i : *it)
        if (i.is_object()) invitations.push_back(i);
    }
  }
  if (v.is_object()) {
    if (auto it = v.find("tables"); it != v.end() && it->is_object()) {
      tables = *it;
      // Changes the page has not pulled yet stay visible to the devices.
      for (const auto& m : mutations) reappliquer(m);
      tablesModifiees();
    }
    if (auto it = v.find("tombstones"); it != v.end() && it->is_array()) {
      tombstones.assign(it->begin(), it->end());
      tablesModifiees();
    }
  }
  ++revision;
}

void EtatServeur::lireFichiers() {
  const std::int64_t t = maintenant();
  if (!fichierEtat_.empty()) {
    Json f;
    auto texte = lireFichier(fichierEtat_);
    if (texte && analyser(*texte, f) && f.is_object()) {
      if (auto it = f.find("sessions"); it != f.end() && it->is_array()) {
        sessions.clear();
        for (const auto& s : *it)
          if (s.is_object() && !estVrai(s, "revoquee") && millisecondes(s, "expire_le_ms") > t) sessions.push_back(s);
      }
      if (auto it = f.find("applied_op_uuids"); it != f.end() && it->is_array()) {
        appliquees.clear();
        for (const auto& u : *it)
          if (u.is_string()) appliquees.push_back(u.get<std::string>());
      }
      if (auto it = f.find("revision"); it != f.end()) {
        std::int64_t r = entierNonNegatif(*it);
        if (r >= 0) revision = std::max<std::uint64_t>(revision, static_cast<std::uint64_t>(r));
      }
    }
  }
  // Once read, the memory is the reference: the file only mirrors it.
  if (!attenteChargee_ && !fichierAttente_.empty()) {
    attenteChargee_ = true;
    Json f;
    auto texte = lireFichier(fichierAttente_);
    if (texte && analyser(*texte, f) && f.is_object()) {
      auto it = f.find("mutations");
      if (it != f.end() && it->is_array()) {
        bool ajout = false;
        for (const auto& m : *it) {
          const std::string* op = texteMembre(m, "op_uuid");
          if (!op || op->empty()) continue;
          bool dejaLa = std::any_of(mutations.begin(), mutations.end(),
                                    [&](const Json& x) { return texteOu(x, "op_uuid") == *op; });
          if (dejaLa) continue;
          mutations.push_back(m);
          // Answered 200 before the restart: a replay must stay idempotent.
          if (!estAppliquee(*op)) noterAppliquee(*op, false);
          reappliquer(m);
          ajout = true;
        }
        if (ajout) tablesModifiees();
      }
    }
  } else if (!attenteChargee_) {
    attenteChargee_ = true;
  }
}

void EtatServeur::persisterAttente() {
  if (fichierAttente_.empty()) return;
  Json contenu = Json::object();
  contenu["mutations"] = mutations;
  if (auto erreur =
          plateforme::ecrireFichierAtomique(fichierAttente_, compact(contenu), plateforme::Acces::Proprietaire))
    erreurPersistance_ = *erreur;
}

void EtatServeur::persister() {
  if (fichierEtat_.empty()) {
    erreurPersistance_ = "aucun dossier de données locales";
    return;
  }
  // Pending mutations first: if the program dies between the two writes, a
  // mutation is at worst delivered without being recorded as applied, never lost.
  persisterAttente();
  // Members written in this order: applied list, revision, sessions.
  std::string contenu = "{\"applied_op_uuids\":" + compact(Json(appliquees)) +
                        ",\"revision\":" + std::to_string(revision) + ",\"sessions\":" + compact(Json(sessions)) + "}";
  if (auto erreur = plateforme::ecrireFichierAtomique(fichierEtat_, contenu, plateforme::Acces::Proprietaire))
    erreurPersistance_ = *erreur;
}

Json EtatServeur::etatJson() {
  const std::int64_t t = maintenant();
  const bool enMarche = actif.load();
  Json e = Json::object();
  e["actif"] = enMarche;
  Json dem = Json::array();
  for (const auto& d : demandes)
    if (demandeEnAttente(d, t)) dem.push_back(d);
  e["demandes"] = std::move(dem);
  e["ip"] = adresseLan;
  e["port"] = port;
  e["revision"] = revision;
  Json ses = Json::array();
  for (const auto& s : sessions)
    if (sessionVivante(s, t)) ses.push_back(s);
  e["sessions"] = std::move(ses);
  e["url_base"] = enMarche ? "http://" + adresseLan + ":" + std::to_string(port) : std::string();
  return e;
}

Json EtatServeur::tirer() {
  const std::int64_t t = maintenant();
  Json r = Json::object();
  r["comptes_maj"] = comptesModifies ? Json(comptes) : Json(nullptr);
  comptesModifies = false;
  r["invitations_maj"] = invitationsModifiees ? Json(invitations) : Json(nullptr);
  invitationsModifiees = false;
  Json dem = Json::array();
  for (const auto& d : demandes)
    if (demandeEnAttente(d, t)) dem.push_back(d);
  r["demandes"] = std::move(dem);
  const bool remis = !mutations.empty();
  r["mutations"] = Json(std::move(mutations));
  mutations.clear();
  r["revision"] = revision;
  Json ses = Json::array();
  for (const auto& s : sessions)
    if (sessionVivante(s, t)) ses.push_back(s);
  r["sessions"] = std::move(ses);
  // Handed over once: the file must not bring them back after a restart.
  if (remis) persisterAttente();
  return r;
}

Json& EtatServeur::ouvrirSession(const Json& compte, const std::string& libelleAppareil) {
  const std::int64_t t = maintenant();
  Json s = Json::object();
  s["token"] = plateforme::secretHex(32);
  s["compte_id"] = texteOu(compte, "id");
  s["identifiant"] = texteOu(compte, "identifiant");
  s["nom_complet"] = texteOu(compte, "nom_complet");
  s["role"] = texteOu(compte, "role", "operateur");
  s["device_label"] = libelleAppareil;
  s["cree_le_ms"] = t;
  s["derniere_activite_ms"] = t;
  s["expire_le_ms"] = t + kDureeSessionMs;
  s["revoquee"] = false;
  sessions.push_back(std::move(s));
  return sessions.back();
}

VerificationSession EtatServeur::verifierSession(std::string_view jeton) {
  VerificationSession v;
  auto echec = [&v](const char* message) {
    v.code = 401;
    v.message = message;
    return v;
  };
  if (jeton.empty()) return echec("Jeton de session manquant.");
  std::size_t trouve = sessions.size();
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    // Every session is compared, so the time taken does not tell which one matched.
    if (plateforme::egaliteConstante(texteOu(sessions[i], "token"), jeton) && trouve == sessions.size()) trouve = i;
  }
  if (trouve == sessions.size()) return echec("Session inconnue ou expirée.");
  Json& s = sessions[trouve];
  const std::int64_t t = maintenant();
  if (estVrai(s, "revoquee")) return echec("Session révoquée par le Propriétaire.");
  if (millisecondes(s, "expire_le_ms") < t) {
    s["revoquee"] = true;
    return echec("Session expirée (durée maximale de 24 heures atteinte).");
  }
  if (t - millisecondes(s, "derniere_activite_ms") > kInactiviteMaxMs) {
    s["revoquee"] = true;
    return echec("Session expirée après 5 minutes d'inactivité.");
  }
  Json* c = compteParId(texteOu(s, "compte_id"));
  if (!c) return echec("Compte collaborateur introuvable.");
  if (!estVrai(*c, "actif")) {
    s["revoquee"] = true;
    return echec("Ce compte a été révoqué par le Propriétaire.");
  }
  s["derniere_activite_ms"] = t;
  v.session = trouve;
  v.compte = static_cast<std::size_t>(c - comptes.data());
  return v;
}

Json EtatServeur::decider(std::string_view demandeId, bool accepter) {
  std::string id(http::rogner(demandeId));
  Json* demande = nullptr;
  for (auto& d : demandes)
    if (texteOu(d, "id") == id) {
      demande = &d;
      break;
    }
  if (demande) {
    const std::string code = texteOu(*demande, "code");
    auto marquerInvitations = [&](const char* statut) {
      if (code.empty()) return;
      bool change = false;
      for (auto& inv : invitations)
        if (texteOu(inv, "code") == code) {
          inv["statut"] = statut;
          change = true;
        }
      if (change) invitationsModifiees = true;
    };
    if (!accepter) {
      (*demande)["statut"] = "refusee";
      marquerInvitations("annulee");
    } else {
      Json* compte = compteParId(texteOu(*demande, "collaborateur_id"));
      if (!compte || !estVrai(*compte, "actif")) {
        (*demande)["statut"] = "refusee";
      } else {
        std::string secret = texteOu(*compte, "reconnect_secret");
        if (secret.empty()) {
          secret = plateforme::secretHex(32);
          (*compte)["reconnect_secret"] = secret;
          comptesModifies = true;
        }
        marquerInvitations("consommee");
        std::string libelle = texteOu(*demande, "device_label");
        if (libelle.empty()) libelle = kLibelleAppareilDefaut;
        Json copieCompte = *compte;  // ouvrirSession may move the sessions, not the accounts
        const std::string jeton = ouvrirSession(copieCompte, libelle)["token"].get<std::string>();
        (*demande)["statut"] = "acceptee";
        (*demande)["token"] = jeton;
        (*demande)["reconnect_secret"] = secret;
        persister();
      }
    }
  }
  return etatJson();
}

void EtatServeur::revoquer(std::string_view jeton) {
  for (auto& s : sessions) {
    const std::string* t = texteMembre(s, "token");
    if (t && !t->empty() && plateforme::egaliteConstante(*t, jeton)) s["revoquee"] = true;
  }
  persister();
}

}  // namespace vestra::lan
