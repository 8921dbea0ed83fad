/*
 * Holds the state the LAN server shares with the page: accounts, sessions, invitations, join
 * requests, module tables and tombstones. A change from a device is applied to the tables at once
 * and kept pending with a growing seq in an append-only file until the page confirms its lot
 * through confirmer; tirer hands the page those pending changes along with account and invitation
 * updates. appliquerSnapshot replaces the copy with the page's own and then replays what is still
 * pending. lireFichiers loads the state file, and the pending file only once. None of the methods
 * here takes a lock themselves.
 */
#include "lan/etat.h"

#include <algorithm>

#include "http/texte.h"
#include "lan/persistance.h"
#include "plateforme/aleatoire.h"
#include "plateforme/fichiers.h"

namespace vestra::lan {

// The three attempt counters share one rule set; codesEchoues takes only its per-minute limit for
// wrong codes.
EtatServeur::EtatServeur(std::filesystem::path fichierEtat, std::filesystem::path fichierAttente,
                         plateforme::Systeme& systeme, ReglesTentatives reglesTentatives, BornesAttente bornes)
    : tentativesIdentifiant(reglesTentatives),
      tentativesConnexion(reglesTentatives),
      tentativesCode(reglesTentatives),
      codesEchoues(reglesTentatives.codesFauxParMinute),
      fichierEtat_(std::move(fichierEtat)),
      fichierAttente_(std::move(fichierAttente)),
      systeme_(systeme),
      bornes_(bornes) {}

// Secret members are blanked to "" rather than removed, so the copy always has all four keys; a
// non-object becomes an object holding only those keys.
Json comptePublic(const Json& compte) {
  Json c = compte.is_object() ? compte : Json::object();
  for (const char* cle : {"sel_hex", "pin_hash_hex", "mot_de_passe_hash_hex", "reconnect_secret"}) c[cle] = "";
  return c;
}

// Live means not revoked, not past its expiry, and idle for no more than kInactiviteMaxMs.
bool EtatServeur::sessionVivante(const Json& s, std::int64_t t) const {
  return !estVrai(s, "revoquee") && t < millisecondes(s, "expire_le_ms") &&
         t - millisecondes(s, "derniere_activite_ms") <= kInactiviteMaxMs;
}

bool EtatServeur::demandeEnAttente(const Json& d, std::int64_t t) const {
  const std::string* statut = texteMembre(d, "statut");
  return statut && *statut == "en_attente" && t - millisecondes(d, "cree_le_ms") <= kDureeDemandeMs;
}

Json EtatServeur::demandePublique(const Json& d) {
  Json r = d;
  if (r.is_object()) r.erase("secret");
  return r;
}

void EtatServeur::elaguerSessions() {
  const std::int64_t t = maintenant();
  // The vectors are in opening order: the first dead ones are the oldest.
  for (std::size_t i = 0; sessions.size() > kSessionsMax && i < sessions.size();) {
    if (sessionVivante(sessions[i], t)) ++i;
    else sessions.erase(sessions.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void EtatServeur::elaguerDemandes() {
  const std::int64_t t = maintenant();
  for (std::size_t i = 0; demandes.size() > kDemandesMax && i < demandes.size();) {
    if (demandeEnAttente(demandes[i], t)) ++i;
    else demandes.erase(demandes.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// Gives an identifier with no account a stable fake salt: an HMAC of its trimmed lowercase form,
// so "Anne " and "anne" get the same value.
std::string EtatServeur::selFictif(std::string_view identifiant) {
  if (cleSel_.empty()) {
    // Kept beside the state file, so that a restart does not change the answer for an
    // identifier (a real salt does not change either); drawn per run without one.
    const std::filesystem::path fichier =
        fichierEtat_.empty() ? std::filesystem::path() : fichierEtat_.parent_path() / "wifi_sel.key";
    // A key file of any length other than 64 is ignored, and a new key replaces it.
    if (!fichier.empty())
      if (auto lu = lireFichier(fichier); lu && lu->size() == 64) cleSel_ = *lu;
    if (cleSel_.empty()) {
      cleSel_ = plateforme::secretHex(32);
      // The key is written only when creerDossiers reports no error; when the write fails, the key
      // still serves until the process ends.
      if (!fichier.empty() && !systeme_.creerDossiers(fichier.parent_path()))
        systeme_.ecrire(fichier, cleSel_, plateforme::Acces::Proprietaire);
    }
  }
  return plateforme::hmacHex(cleSel_, http::minuscules(http::rogner(identifiant)), 16);
}

// The search is trimmed and lowercased, the stored identifier only lowercased. The pointer goes
// into comptes and stays valid only until that vector changes, as appliquerSnapshot clears it.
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

// An operation counts as applied while it is pending, or while it is among the last kAppliquesMax
// recorded.
bool EtatServeur::estAppliquee(std::string_view opUuid) const {
  return opsEnAttente_.contains(std::string(opUuid)) ||
         std::find(appliquees.begin(), appliquees.end(), opUuid) != appliquees.end();
}

void EtatServeur::noterAppliquee(const std::string& opUuid) {
  appliquees.push_back(opUuid);
  // Only the newest kAppliquesMax identifiers are kept; the oldest are dropped from the front.
  if (appliquees.size() > kAppliquesMax)
    appliquees.erase(appliquees.begin(), appliquees.end() - static_cast<std::ptrdiff_t>(kAppliquesMax));
}

std::string EtatServeur::nomStructure() const {
  const std::string* nom = texteMembre(structure, "nomOrganisme");
  return nom ? *nom : std::string("Mon Entreprise");
}

// The tables and tombstones text is built once and reused while cacheTables_ is set. The middle
// part is rebuilt whenever the revision or the structure generation differs from the cached one.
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

// Drawn once per object, on first use.
const std::string& EtatServeur::instance() {
  if (instance_.empty()) instance_ = plateforme::secretHex(4);
  return instance_;
}

// ---- accepted changes ----

void EtatServeur::appliquerMutation(const Json& m) {
  // An unknown type or an empty table name changes nothing, not even the tombstones.
  const std::string type = texteOu(m, "type");
  const std::string table = texteOu(m, "table");
  if (table.empty()) return;
  std::string id;
  if (type == "upsert") {
    auto it = m.find("record");
    if (it == m.end() || !it->is_object()) return;
    id = texteOu(*it, "id");
    Json& liste = tables[table];
    if (!liste.is_array()) liste = Json::array();
    auto r = std::find_if(liste.begin(), liste.end(), [&](const Json& x) { return texteOu(x, "id") == id; });
    // An upsert replaces the first record with the same id or appends it; a delete removes every
    // record with that id.
    if (r != liste.end()) *r = *it;
    else liste.push_back(*it);
  } else if (type == "delete") {
    id = texteOu(m, "id");
    if (auto t = tables.find(table); t != tables.end() && t->is_array())
      std::erase_if(t->get_ref<Json::array_t&>(), [&](const Json& r) { return texteOu(r, "id") == id; });
  } else {
    return;
  }
  // Any tombstone for this table and id is dropped, so an upsert brings a deleted record back, and
  // a delete leaves exactly one fresh tombstone.
  std::erase_if(tombstones, [&](const Json& x) { return texteOu(x, "table") == table && texteOu(x, "id") == id; });
  if (type == "delete") {
    Json tomb = Json::object();
    tomb["table"] = table;
    tomb["id"] = id;
    tomb["deleted_at"] = isoDepuisMs(maintenant());
    tomb["deleted_by"] = texteOu(m, "utilisateur", "collab");
    tombstones.push_back(std::move(tomb));
  }
  tablesModifiees();
}

// Full when the count has reached mutationsMax, or when adding these bytes would pass octetsMax.
bool EtatServeur::attentePleine(std::size_t octets) const {
  return mutations_.size() >= bornes_.mutationsMax || octetsEnAttente_ + octets > bornes_.octetsMax;
}

void EtatServeur::ajouterEnAttente(Json mutation, std::size_t octets) {
  opsEnAttente_.insert(texteOu(mutation, "op_uuid"));
  octetsEnAttente_ += octets;
  octetsMutations_.push_back(octets);
  mutations_.push_back(std::move(mutation));
}

// The seq is set before writing, but dernierSeq_ only advances once the line is on disk. A failed
// write returns the error and keeps nothing, so the next call reuses the same number.
std::optional<std::string> EtatServeur::garderMutation(Json m) {
  m["seq"] = dernierSeq_ + 1;
  const std::string ligne = compact(m) + "\n";
  if (!fichierAttente_.empty()) {
    if (auto erreur = systeme_.creerDossiers(fichierAttente_.parent_path())) return erreur;
    if (auto erreur = systeme_.ajouter(fichierAttente_, ligne, plateforme::Acces::Proprietaire)) return erreur;
    octetsFichier_ += ligne.size();
  }
  ++dernierSeq_;
  ajouterEnAttente(std::move(m), ligne.size());
  return std::nullopt;
}

// An append failure is only recorded in erreurPersistance_; the entry stays in memory either way.
void EtatServeur::ajouterLigneAttente(const std::string& ligne) {
  if (fichierAttente_.empty()) return;
  if (auto erreur = systeme_.ajouter(fichierAttente_, ligne, plateforme::Acces::Proprietaire))
    erreurPersistance_ = *erreur;
  else octetsFichier_ += ligne.size();
}

void EtatServeur::recrireAttente() {
  if (fichierAttente_.empty()) return;
  // The confirmation line first: with nothing pending it carries the last `seq` given,
  // so that the numbers keep growing across restarts; otherwise the last mutation
  // pending carries it.
  const std::uint64_t confirme = mutations_.empty() ? dernierSeq_ : dernierLot_;
  std::string contenu = compact(Json{{"confirme", confirme}}) + "\n";
  for (const auto& m : mutations_) contenu += compact(m) + "\n";
  // The file is replaced whole and atomically, and its size is taken as the new octetsFichier_.
  if (auto erreur =
          plateforme::ecrireFichierAtomique(systeme_, fichierAttente_, contenu, plateforme::Acces::Proprietaire))
    erreurPersistance_ = *erreur;
  else octetsFichier_ = contenu.size();
}

void EtatServeur::confirmer(std::uint64_t lot) {
  // A lot past the last mutation would confirm changes that do not exist yet.
  lot = std::min(lot, dernierSeq_);
  if (lot <= dernierLot_) return;
  dernierLot_ = lot;
  std::size_t n = 0;
  // With pending seqs 5, 6 and 7 and lot 6, entries 5 and 6 leave, along with their op_uuid and
  // bytes; 7 stays. A lot of 9 with dernierSeq_ at 7 is first cut to 7.
  while (n < mutations_.size() && mutations_[n]["seq"].get<std::uint64_t>() <= lot) {
    opsEnAttente_.erase(texteOu(mutations_[n], "op_uuid"));
    octetsEnAttente_ -= octetsMutations_[n];
    ++n;
  }
  mutations_.erase(mutations_.begin(), mutations_.begin() + static_cast<std::ptrdiff_t>(n));
  octetsMutations_.erase(octetsMutations_.begin(), octetsMutations_.begin() + static_cast<std::ptrdiff_t>(n));
  // Appended while the file stays small next to what it holds; written again when the
  // list is empty (a few bytes) or the file has grown well past it.
  if (mutations_.empty() || octetsFichier_ > 4 * octetsEnAttente_ + (1u << 20)) {
    recrireAttente();
  } else {
    ajouterLigneAttente(compact(Json{{"confirme", lot}}) + "\n");
  }
}

void EtatServeur::lireAttente() {
  auto texte = lireFichier(fichierAttente_);
  if (!texte) return;
  octetsFichier_ = texte->size();
  // One JSON value per line: a mutation (with its `seq`) or a confirmation
  // {"confirme": lot}. A line that does not read (the last one, torn by a crash in the
  // middle of an append) is ignored. An earlier version wrote one object
  // {"mutations": [...]}: its mutations are numbered as they come.
  bool recrire = !texte->empty() && texte->back() != '\n';
  std::vector<Json> lues;
  std::size_t debut = 0;
  while (debut < texte->size()) {
    std::size_t fin = texte->find('\n', debut);
    if (fin == std::string::npos) fin = texte->size();
    const std::string_view ligne = std::string_view(*texte).substr(debut, fin - debut);
    debut = fin + 1;
    if (ligne.empty()) continue;
    Json v;
    if (!analyser(ligne, v) || !v.is_object()) {
      recrire = true;
      continue;
    }
    if (auto it = v.find("mutations"); it != v.end() && it->is_array()) {
      recrire = true;
      for (auto& m : *it)
        if (m.is_object()) {
          // Old-format mutations get the next numbers in file order, continuing from any seq
          // already read.
          m["seq"] = dernierSeq_ + 1;
          dernierSeq_ = std::max(dernierSeq_, m["seq"].get<std::uint64_t>());
          lues.push_back(std::move(m));
        }
      continue;
    }
    if (auto it = v.find("confirme"); it != v.end()) {
      const std::int64_t lot = entierNonNegatif(*it);
      if (lot > 0) {
        dernierLot_ = std::max(dernierLot_, static_cast<std::uint64_t>(lot));
        // dernierSeq_ is raised to the lot so that new numbers never fall at or below a confirmed
        // one.
        dernierSeq_ = std::max(dernierSeq_, dernierLot_);
      }
      continue;
    }
    const std::int64_t seq = v.contains("seq") ? entierNonNegatif(v["seq"]) : -1;
    // A mutation without a positive seq is dropped, and the file rewritten without it.
    if (seq <= 0) {
      recrire = true;
      continue;
    }
    dernierSeq_ = std::max(dernierSeq_, static_cast<std::uint64_t>(seq));
    lues.push_back(std::move(v));
  }
  // The filter runs only after every line is read, because a confirmation can come after the
  // mutations it covers. Confirmed seqs and repeated op_uuid values are skipped.
  for (auto& m : lues) {
    const std::string* op = texteMembre(m, "op_uuid");
    if (!op || op->empty() || m["seq"].get<std::uint64_t>() <= dernierLot_ || opsEnAttente_.contains(*op)) continue;
    // Answered 200 before the restart: a replay must stay idempotent.
    if (std::find(appliquees.begin(), appliquees.end(), *op) == appliquees.end()) noterAppliquee(*op);
    // Replayed on the tables, since the state file does not hold them.
    appliquerMutation(m);
    // The byte count is the compact line plus its newline, the same size garderMutation counts.
    const std::size_t octets = compact(m).size() + 1;
    ajouterEnAttente(std::move(m), octets);
  }
  if (recrire) recrireAttente();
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
        // The revision only ever grows, so a stale file cannot move it back.
        if (r >= 0) revision = std::max<std::uint64_t>(revision, static_cast<std::uint64_t>(r));
      }
    }
  }
  // Once read, the memory is the reference: the file only follows it.
  if (!attenteChargee_) {
    attenteChargee_ = true;
    if (!fichierAttente_.empty()) lireAttente();
  }
}

// Without a state path, the error is recorded and nothing is written; the sessions live only in
// memory.
void EtatServeur::persister() {
  if (fichierEtat_.empty()) {
    erreurPersistance_ = "aucun dossier de données locales";
    return;
  }
  // Members written in this order: applied list, revision, sessions.
  std::string contenu = "{\"applied_op_uuids\":" + compact(Json(appliquees)) +
                        ",\"revision\":" + std::to_string(revision) + ",\"sessions\":" + compact(Json(sessions)) + "}";
  if (auto erreur = plateforme::ecrireFichierAtomique(systeme_, fichierEtat_, contenu, plateforme::Acces::Proprietaire))
    erreurPersistance_ = *erreur;
}

// ---- snapshot, pull, accounts ----

void EtatServeur::changerCompte(Json& compte, const char* membre, Json valeur) {
  compte[membre] = valeur;
  const std::string id = texteOu(compte, "id");
  Json& partiel = changementsComptes_[id];
  if (!partiel.is_object()) partiel = Json::object();
  partiel[membre] = std::move(valeur);
}

void EtatServeur::appliquerSnapshot(const Json& v) {
  if (const std::string* t = texteMembre(v, "app_nom")) appNom = *t;
  if (const std::string* t = texteMembre(v, "app_version")) appVersion = *t;
  if (const std::string* t = texteMembre(v, "identifiant_paquet")) identifiantPaquet = *t;
  // A snapshot that is not an object still bumps the revision, after reading nothing beyond the
  // three text members.
  if (!v.is_object()) {
    ++revision;
    return;
  }
  if (auto it = v.find("structure"); it != v.end() && it->is_object()) {
    structure = *it;
    // A new generation makes partageSnapshot rebuild its middle part with the new structure.
    ++generation_;
  }
  // The page's accounts always: whether an account is active and its role are the
  // page's word alone. Only what the server itself changed and the page has not
  // pulled yet (salt and digests, reconnection secret) is laid over them.
  if (auto it = v.find("comptes"); it != v.end() && it->is_array()) {
    comptes.clear();
    for (const auto& c : *it)
      if (c.is_object()) comptes.push_back(c);
    for (const auto& [id, partiel] : changementsComptes_)
      if (Json* c = compteParId(id))
        for (const auto& [membre, valeur] : partiel.items()) (*c)[membre] = valeur;
  }
  // A withdrawn or deactivated account loses its sessions at once; a session writes
  // with its account's present role.
  for (auto& s : sessions) {
    Json* c = compteParId(texteOu(s, "compte_id"));
    if (!c || !estVrai(*c, "actif")) s["revoquee"] = true;
    else s["role"] = texteOu(*c, "role", "operateur");
  }
  // While the server holds invitation changes the page has not pulled yet, the page's list is
  // ignored so they are not lost.
  if (!invitationsModifiees) {
    if (auto it = v.find("invitations"); it != v.end() && it->is_array()) {
      invitations.clear();
      for (const auto& i : *it)
        if (i.is_object()) invitations.push_back(i);
    }
  }
  bool copieRemplacee = false;
  if (auto it = v.find("tables"); it != v.end() && it->is_object()) {
    tables = *it;
    copieRemplacee = true;
  }
  if (auto it = v.find("tombstones"); it != v.end() && it->is_array()) {
    tombstones.assign(it->begin(), it->end());
    copieRemplacee = true;
  }
  if (copieRemplacee) {
    // Changes the page has not confirmed yet stay visible to the devices.
    for (const auto& m : mutations_) appliquerMutation(m);
    tablesModifiees();
  }
  ++revision;
}

// Lists only requests still pending, without their secret, and live sessions; url_base is empty
// while the server is stopped.
Json EtatServeur::etatJson() {
  const std::int64_t t = maintenant();
  const bool enMarche = actif.load();
  Json e = Json::object();
  e["actif"] = enMarche;
  Json dem = Json::array();
  for (const auto& d : demandes)
    if (demandeEnAttente(d, t)) dem.push_back(demandePublique(d));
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
  // Account changes are moved out and then cleared, so each one goes to the page once; invitations
  // likewise go only once after a change.
  if (changementsComptes_.empty()) {
    r["comptes_maj"] = nullptr;
  } else {
    Json liste = Json::array();
    for (auto& [id, partiel] : changementsComptes_) {
      Json c = std::move(partiel);
      c["id"] = id;
      liste.push_back(std::move(c));
    }
    changementsComptes_.clear();
    r["comptes_maj"] = std::move(liste);
  }
  r["invitations_maj"] = invitationsModifiees ? Json(invitations) : Json(nullptr);
  invitationsModifiees = false;
  Json dem = Json::array();
  for (const auto& d : demandes)
    if (demandeEnAttente(d, t)) dem.push_back(demandePublique(d));
  r["demandes"] = std::move(dem);
  // The highest seq in this reply, or 0 when nothing is pending; confirmer accepts only a lot
  // above the last one and drops mutations up to it.
  r["lot"] = mutations_.empty() ? 0 : mutations_.back()["seq"].get<std::uint64_t>();
  r["mutations"] = mutations_;
  r["revision"] = revision;
  Json ses = Json::array();
  for (const auto& s : sessions)
    if (sessionVivante(s, t)) ses.push_back(s);
  r["sessions"] = std::move(ses);
  return r;
}

// The reference goes into sessions. Pruning only removes dead entries and the new session is live,
// so back() is still it; it stays valid until sessions next changes.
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
  elaguerSessions();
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
  // An empty stored token never matches a non-empty one, and an empty jeton is refused earlier.
  if (trouve == sessions.size()) return echec("Session inconnue ou expirée.");
  Json& s = sessions[trouve];
  const std::int64_t t = maintenant();
  if (estVrai(s, "revoquee")) return echec("Session révoquée par le Propriétaire.");
  // Expiry and inactivity mark the session revoked, so later calls get the revocation message
  // instead.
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
  // Both results are indices into sessions and comptes, valid only until those vectors change.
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
  // An unknown request id changes nothing, but the current state is still returned.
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
      // A refusal cancels every invitation sharing the request's code; a request with no code
      // touches none.
      marquerInvitations("annulee");
    } else {
      Json* compte = compteParId(texteOu(*demande, "collaborateur_id"));
      // A missing or inactive account turns an acceptance into a refusal, and its invitations are
      // left as they are.
      if (!compte || !estVrai(*compte, "actif")) {
        (*demande)["statut"] = "refusee";
      } else {
        // An existing reconnection secret is reused; a new one goes through changerCompte so the
        // page receives it on its next pull.
        std::string secret = texteOu(*compte, "reconnect_secret");
        if (secret.empty()) {
          secret = plateforme::secretHex(32);
          changerCompte(*compte, "reconnect_secret", secret);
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

// Every matching session is revoked, and the state is saved even when nothing matched.
void EtatServeur::revoquer(std::string_view jeton) {
  for (auto& s : sessions) {
    const std::string* t = texteMembre(s, "token");
    if (t && !t->empty() && plateforme::egaliteConstante(*t, jeton)) s["revoquee"] = true;
  }
  persister();
}

}  // namespace vestra::lan
