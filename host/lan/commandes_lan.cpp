/*
 * Builds the production options of the LAN team server and registers the bridge's server and
 * discovery commands. Each server command is a lambda that captures the same shared ServeurWifi,
 * so that server lives as long as the dispatcher keeps the commands; discovery captures only the
 * probe options. Each registration gives the command name and its typed arguments, with numeric
 * bounds where a number is expected. Handlers pass the server's text results back as successes and
 * its error messages back as failures.
 */
#include "lan/commandes_lan.h"

#include <cmath>

#include "assets/magasin.h"
#include "lan/persistance.h"
#include "produit.h"

namespace vestra::lan {

using pont::TypeJson;
using Json = pont::Json;

OptionsServeur optionsServeurProgramme(const plateforme::LecteurEnv& env, const ConfigurationLan& config) {
  OptionsServeur o;
  // A state file is set only when a local data folder is known; its name comes from the package
  // identifier through nettoyerNom, with "com.vestra.app" as the fallback.
  if (auto donnees = plateforme::dossierDonneesLocales(env))
    o.fichierEtat = cheminFichierEtat(*donnees, plateforme::nettoyerNom(produit::kIdentifiantPaquet, "com.vestra.app"));
  o.adresseEcoute = config.adresseEcoute;
  o.decouverte = config.decouverte;
  o.adresseDecouverte = config.adresseDecouverte;
  o.candidatsLan = config.candidatsLan;
  // A page name is looked up in the embedded store as "/" followed by the name; a missing asset
  // and a failed read both give nullopt, so the router sees no page either way.
  o.routage.page = [](std::string_view nom) -> std::optional<FichierPage> {
    const auto& magasin = assets::magasinPage();
    // Appended rather than "/" + nom: GCC 12 at -O3 warns wrongly about the latter.
    std::string chemin = "/";
    chemin += nom;
    const assets::Asset* a = magasin.trouver(chemin);
    if (!a) return std::nullopt;
    auto contenu = magasin.lire(chemin);
    if (!contenu) return std::nullopt;
    // The content type comes from the store's entry, not from the name.
    return FichierPage{std::move(*contenu), a->typeContenu};
  };
  return o;
}

void enregistrerCommandesLan(pont::Repartiteur& repartiteur, const ConfigurationLan& config) {
  enregistrerCommandesLan(
      repartiteur, std::make_shared<ServeurWifi>(optionsServeurProgramme(plateforme::environnementProcessus(), config)),
      config.sondes);
}

void enregistrerCommandesLan(pont::Repartiteur& r, std::shared_ptr<ServeurWifi> serveur, OptionsDecouverte sondes) {
  // Wraps the text a server call returns in a success result.
  auto texte = [](const std::string& json) { return pont::Resultat::succes(Json(json)); };

  r.enregistrer({"demarrer_serveur_wifi",
                 {{"port", TypeJson::Nombre, 0.0, 65535.0}, {"snapshotJson", TypeJson::Texte}},
                 false,
                 {},
                 [serveur, texte](const Json& a) {
                   const double port = a["port"].get<double>();
                   // The declared bounds allow 0 to 65535, but a fraction such as 8080.5 would
                   // pass them and be cut down by the cast, so it is refused here.
                   if (port != std::floor(port))
                     return pont::Resultat::echec("Port Wi-Fi invalide : nombre entier attendu");
                   auto res = serveur->demarrer(static_cast<std::uint16_t>(port), a["snapshotJson"].get<std::string>());
                   return res.ok ? texte(res.valeur) : pont::Resultat::echec(res.erreur);
                 }});
  // Takes no arguments and always reports success.
  r.enregistrer({"arreter_serveur_wifi", {}, false, {}, [serveur](const Json&) {
                   serveur->arreter();
                   return pont::Resultat::succes();
                 }});
  r.enregistrer({"etat_serveur_wifi", {}, false, {}, [serveur, texte](const Json&) { return texte(serveur->etat()); }});
  r.enregistrer({"maj_snapshot_wifi", {{"snapshotJson", TypeJson::Texte}}, false, {}, [serveur, texte](const Json& a) {
                   auto res = serveur->majSnapshot(a["snapshotJson"].get<std::string>());
                   return res.ok ? texte(res.valeur) : pont::Resultat::echec(res.erreur);
                 }});
  r.enregistrer(
      {"tirer_mutations_wifi", {}, false, {}, [serveur, texte](const Json&) { return texte(serveur->tirer()); }});
  // The page stored every pulled mutation up to `lot` (the pull's own `lot`).
  r.enregistrer({"confirmer_mutations_wifi",
                 {{"lot", TypeJson::Nombre, 0.0, 9007199254740991.0}},
                 false,
                 {},
                 [serveur, texte](const Json& a) {
                   // The upper bound, 2^53 - 1, is the largest integer a double holds exactly, so
                   // once fractions are refused the cast to uint64 is exact.
                   const double lot = a["lot"].get<double>();
                   if (lot != std::floor(lot)) return pont::Resultat::echec("Lot invalide : nombre entier attendu");
                   return texte(serveur->confirmer(static_cast<std::uint64_t>(lot)));
                 }});
  // Always reports success, whatever the token.
  r.enregistrer({"revoquer_session_wifi", {{"token", TypeJson::Texte}}, false, {}, [serveur](const Json& a) {
                   serveur->revoquer(a["token"].get<std::string>());
                   return pont::Resultat::succes();
                 }});
  r.enregistrer({"decider_demande_wifi",
                 {{"demandeId", TypeJson::Texte}, {"accepter", TypeJson::Booleen}},
                 false,
                 {},
                 [serveur, texte](const Json& a) {
                   return texte(serveur->decider(a["demandeId"].get<std::string>(), a["accepter"].get<bool>()));
                 }});
  // Discovery does not use the server: it probes with the options captured at registration.
  r.enregistrer({"decouvrir_maitre_wifi",
                 {{"pkg", TypeJson::Texte}, {"code", TypeJson::Texte}},
                 true,
                 "Découverte interrompue : ",
                 [sondes, texte](const Json& a) {
                   return texte(decouvrirMaitre(a["pkg"].get<std::string>(), a["code"].get<std::string>(), sondes));
                 }});
}

}  // namespace vestra::lan
