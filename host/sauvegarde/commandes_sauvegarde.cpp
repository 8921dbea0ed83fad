/*
 * Registers the backup commands on the bridge's dispatcher: writing a backup file, reporting the
 * backup state, keeping, reading and forgetting the backup key, and reading and writing the
 * journal head. All handlers share one Etat, which holds the context, the file-system interface
 * and the folder for the key and head files. Its mutex serializes the handlers that write the
 * head, the key or a backup. Only the backup write is a network command, so it runs on a worker
 * thread while the others answer on the bridge's thread.
 */
#include "sauvegarde/commandes_sauvegarde.h"

#include <cmath>
#include <memory>
#include <mutex>

#include "plateforme/stockage_protege.h"
#include "pont/commandes.h"
#include "sauvegarde/sauvegardes.h"

namespace vestra::sauvegarde {

namespace fs = std::filesystem;
using pont::Json;
using pont::Resultat;
using pont::TypeJson;

namespace {

// Every backup name must end with this suffix once cleaned.
constexpr std::string_view kSuffixe = ".vestra.json";
// The key's record: a few hundred characters of JSON.
constexpr std::size_t kTailleCleMax = 4096;
// Upper bound of the total argument, checked by the dispatcher before the handler runs.
constexpr double kEntierMax = 9007199254740991.0;

// Shared by every handler through a shared_ptr, so it lives as long as the last command that
// captured it.
struct Etat {
  Etat(ContexteSauvegarde c, plateforme::Systeme& s, fs::path d)
      : ctx(std::move(c)), systeme(s), dossierEtat(std::move(d)) {}
  ContexteSauvegarde ctx;
  // Held by reference, so the object it refers to must outlive every registered command.
  plateforme::Systeme& systeme;
  fs::path dossierEtat;
  // One write of the head, the key or a backup at a time.
  std::mutex verrou;
};

// The chosen folder (absolute), or the default one when `choisi` is empty.
std::optional<fs::path> dossierSauvegardes(const Etat& e, const std::string& choisi) {
  if (choisi.empty()) return dossierSauvegardesDefaut(e.ctx.env);
  fs::path p(choisi);
  // A relative folder is refused rather than resolved against the working directory. An absolute
  // one has its . and .. parts removed lexically, without touching the disk.
  if (!p.is_absolute()) return std::nullopt;
  return p.lexically_normal();
}

bool finitPar(std::string_view s, std::string_view fin) {
  // For example, "x.vestra.json" matches, while ".json" is shorter than the suffix and fails the
  // size test.
  return s.size() >= fin.size() && s.substr(s.size() - fin.size()) == fin;
}

}  // namespace

void enregistrerCommandesSauvegarde(pont::Repartiteur& r, ContexteSauvegarde contexte) {
  // Falls back to the real system and the application folder when the context leaves them unset.
  // Both are read before the context is moved into Etat.
  plateforme::Systeme& systeme = contexte.systeme ? *contexte.systeme : plateforme::systemeReel();
  fs::path etat = contexte.dossierEtat.empty() ? plateforme::dossierApplication(contexte.env) : contexte.dossierEtat;
  auto e = std::make_shared<Etat>(std::move(contexte), systeme, std::move(etat));

  r.enregistrer({"ecrire_sauvegarde",
                 {{"nomFichier", TypeJson::Texte},
                  {"contenuBase64", TypeJson::Texte},
                  {"dossier", TypeJson::Texte},
                  {"automatique", TypeJson::Booleen}},
                 true,
                 "Sauvegarde interrompue : ",
                 [e](const Json& a) -> Resultat {
                   // An empty dossier means the default folder; a non-empty relative one is
                   // refused.
                   const auto dossier = dossierSauvegardes(*e, a["dossier"].get<std::string>());
                   if (!dossier) return Resultat::echec("Dossier des sauvegardes invalide : chemin complet attendu.");
                   const bool automatique = a["automatique"].get<bool>();
                   const std::string nom =
                       plateforme::nettoyerNom(a["nomFichier"].get_ref<const std::string&>(), "sauvegarde.vestra.json");
                   // The suffix is checked after cleaning, so it is judged on the name that will
                   // actually be written.
                   if (!finitPar(nom, kSuffixe)) return Resultat::echec("Nom de sauvegarde invalide.");
                   // Automatic backups must also carry a name that instantSauvegardeAuto accepts.
                   if (automatique && !instantSauvegardeAuto(nom))
                     return Resultat::echec("Nom de sauvegarde automatique invalide.");
                   std::string octets;
                   if (!pont::decoderBase64(a["contenuBase64"].get_ref<const std::string&>(), octets))
                     return Resultat::echec(pont::kErreurBase64);
                   // The lock is taken only after validation and decoding, so concurrent calls
                   // serialize only the write itself.
                   std::lock_guard v(e->verrou);
                   auto res = ecrireSauvegarde(e->systeme, *dossier, nom, octets, automatique);
                   if (!res.ecrite) return Resultat::echec(res.erreur);
                   // Paths are made displayable so the JSON answer holds valid UTF-8 text.
                   return Resultat::succes(Json{{"chemin", pont::texteAffichable(res.ecrite->chemin.string())},
                                                {"dossier", pont::texteAffichable(dossier->string())},
                                                {"supprimees", res.ecrite->supprimees}});
                 }});

  r.enregistrer({"etat_sauvegardes", {{"dossier", TypeJson::Texte}}, false, {}, [e](const Json& a) -> Resultat {
                   const auto dossier = dossierSauvegardes(*e, a["dossier"].get<std::string>());
                   if (!dossier) return Resultat::echec("Dossier des sauvegardes invalide : chemin complet attendu.");
                   // The key is read without the lock, and the answer reports only whether it is
                   // present.
                   const auto cle = plateforme::lireSecret(e->dossierEtat / kFichierCle);
                   return Resultat::succes(Json{{"dossier", pont::texteAffichable(dossier->string())},
                                                {"derniere", derniereSauvegardeAuto(*dossier)},
                                                {"cle", cle.secret.has_value()}});
                 }});

  r.enregistrer({"garder_cle_sauvegarde", {{"cle", TypeJson::Texte}}, false, {}, [e](const Json& a) -> Resultat {
                   const auto& cle = a["cle"].get_ref<const std::string&>();
                   // Empty keys and keys longer than kTailleCleMax bytes are refused before
                   // anything is written.
                   if (cle.empty() || cle.size() > kTailleCleMax) return Resultat::echec("Clé de sauvegarde invalide.");
                   std::lock_guard v(e->verrou);
                   if (auto err = plateforme::ecrireSecret(e->systeme, e->dossierEtat / kFichierCle, cle))
                     return Resultat::echec("Conservation de la clé impossible : " + *err);
                   return Resultat::succes();
                 }});

  r.enregistrer({"lire_cle_sauvegarde", {}, false, {}, [e](const Json&) -> Resultat {
                   auto lu = plateforme::lireSecret(e->dossierEtat / kFichierCle);
                   if (lu.erreur) return Resultat::echec("Clé de sauvegarde illisible : " + *lu.erreur);
                   // When no key is stored and no error occurred, the answer is success with null.
                   if (!lu.secret) return Resultat::succes();
                   return Resultat::succes(Json(*lu.secret));
                 }});

  r.enregistrer({"oublier_cle_sauvegarde", {}, false, {}, [e](const Json&) -> Resultat {
                   std::lock_guard v(e->verrou);
                   plateforme::effacerSecret(e->systeme, e->dossierEtat / kFichierCle);
                   return Resultat::succes();
                 }});

  r.enregistrer({"lire_tete_journal", {}, false, {}, [e](const Json&) -> Resultat {
                   auto tete = lireTeteJournal(e->dossierEtat / kFichierTete);
                   // When lireTeteJournal gives nothing, the answer is null.
                   if (!tete) return Resultat::succes();
                   return Resultat::succes(Json{{"dernier", tete->dernier}, {"total", tete->total}});
                 }});

  r.enregistrer({"ecrire_tete_journal",
                 {{"total", TypeJson::Nombre, 0.0, kEntierMax}, {"dernier", TypeJson::Texte}},
                 false,
                 {},
                 [e](const Json& a) -> Resultat {
                   const double total = a["total"].get<double>();
                   const auto& dernier = a["dernier"].get_ref<const std::string&>();
                   // The dispatcher has already bounded total to 0..kEntierMax; here it must also
                   // be whole, so 3.5 is refused.
                   if (total != std::floor(total)) return Resultat::echec("Tête du journal invalide.");
                   // dernier must be 64 characters, except that a total of 0 may come with an
                   // empty dernier. So (0, "") passes, while (5, "") and (0, "abc") are refused.
                   if (dernier.size() != 64 && !(total == 0 && dernier.empty()))
                     return Resultat::echec("Tête du journal invalide.");
                   std::lock_guard v(e->verrou);
                   // The state folder is created first, so writing the head does not depend on the
                   // folder already existing.
                   if (auto err = e->systeme.creerDossiers(e->dossierEtat))
                     return Resultat::echec("Tête du journal non enregistrée : " + *err);
                   // The cast is exact: total is whole and within the bound the dispatcher
                   // checked.
                   if (auto err = ecrireTeteJournal(e->systeme, e->dossierEtat / kFichierTete,
                                                    {static_cast<std::int64_t>(total), dernier}))
                     return Resultat::echec("Tête du journal non enregistrée : " + *err);
                   return Resultat::succes();
                 }});
}

}  // namespace vestra::sauvegarde
