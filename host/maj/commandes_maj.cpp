/*
 * Runs the two update commands: fetching the update manifest, and downloading, verifying and
 * opening the installer. Both run curl through config.executer with arguments from adresses.h,
 * within one Budget of time for the whole command. They follow redirections themselves: each
 * address is checked against the maker's host before it is requested, and at most kRedirectionsMax
 * requests are made. The download writes to a ".partiel" file under a mutex, checks its size,
 * header and SHA-256, and only then renames it to the installer's name and launches it when
 * config.lancer is set. enregistrerCommandesMaj shares one immutable configuration between both
 * handlers.
 */
#include "maj/commandes_maj.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <system_error>

#include "maj/empreinte.h"
#include "plateforme/aleatoire.h"
#include "pont/commandes.h"
#include "produit.h"

namespace fs = std::filesystem;

namespace vestra::maj {

using pont::Json;
using pont::Resultat;
using pont::TypeJson;

namespace {

// A manifest is a few hundred bytes; a download's output is one status line.
constexpr std::size_t kLimiteManifeste = 1 << 20;
constexpr std::size_t kLimiteStatut = 1 << 16;
// Time left to curl to end by itself after its own limit, before it is killed.
constexpr int kMargeMs = 5000;

// The time budget shared by every request of one command (redirections included).
class Budget {
 public:
  explicit Budget(int secondes) : fin_(std::chrono::steady_clock::now() + std::chrono::seconds(secondes)) {}
  int secondes() const {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(fin_ - std::chrono::steady_clock::now());
    // Remaining time is rounded up and never drops below 1: 2500 ms left gives 3 s, and a passed
    // deadline gives 1 s.
    return static_cast<int>(std::max<long long>(1, (ms.count() + 999) / 1000));
  }
  // The extra 5000 ms lets curl's own `--max-time` fire first: 3 s left gives a limit of 8000 ms
  // on the process.
  int delaiMs() const { return secondes() * 1000 + kMargeMs; }
  bool epuise() const { return std::chrono::steady_clock::now() >= fin_; }

 private:
  std::chrono::steady_clock::time_point fin_;
};

std::string resultatHttp(int statut, const std::string& corps, const std::string& erreur) {
  return Json{{"status", statut}, {"body", corps}, {"error", erreur}}.dump();
}

bool estRedirection(int statut) { return statut >= 300 && statut < 400; }

void supprimer(const fs::path& chemin) {
  std::error_code ec;
  fs::remove(chemin, ec);
}

std::string enMinuscules(std::string_view s) {
  std::string r(s);
  for (char& c : r) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return r;
}

// Only lowercase digits are accepted, so callers lowercase the text first.
bool hexadecimal(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Two downloads at once would write the same files.
std::mutex verrouTelechargement;

}  // namespace

ConfigurationMaj configurationProgramme() {
  ConfigurationMaj c;
  c.hote = produit::kHoteMaj;
#ifdef _WIN32
  // By its full path in the system folder: a curl.exe beside the program, in the
  // current folder or on the search path is never the one run.
  c.programmeCurl = plateforme::programmeSysteme("curl.exe");
  c.lancer = [](const std::vector<std::string>& argv) { return plateforme::lancerDetache(argv); };
#else
  c.programmeCurl = "curl";
#endif
  return c;
}

fs::path dossierMisesAJour(const plateforme::LecteurEnv& env) {
  // Falls back to the temporary folder when no local data folder is found.
  const fs::path base = plateforme::dossierDonneesLocales(env).value_or(plateforme::dossierTemporaire(env));
  return base / plateforme::nettoyerNom(produit::kFamille, "VESTRA") / "updates";
}

std::string nomInstalleur(std::string_view nomFichier) {
  std::string nom = plateforme::nettoyerNom(nomFichier, kNomParDefaut);
  const std::string bas = enMinuscules(nom);
  // The extension test ignores case: "Setup.EXE" is kept as is, while "setup" becomes "setup.exe".
  if (bas.size() < 4 || bas.compare(bas.size() - 4, 4, ".exe") != 0) nom += ".exe";
  return nom;
}

Resultat verifierManifesteHttp(const ConfigurationMaj& config, const std::string& url) {
  // A refused address fails before any process is started.
  if (!manifesteAutorise(url, config.hote)) return Resultat::echec(kRefusManifeste);
  const Budget budget(kSecondesManifeste);
  std::string adresse = url;
  for (int redirections = 0;; ++redirections) {
    // Each request gets only the time left, so a chain of redirections shares one limit.
    const auto r = config.executer(argumentsManifeste(config.programmeCurl, adresse, budget.secondes(), config.essai),
                                   kLimiteManifeste, budget.delaiMs());
    if (const auto* e = std::get_if<plateforme::EchecProgramme>(&r)) {
      // A failure to start curl is prefixed with the program's path; a failure while waiting is
      // prefixed with "wait: ".
      const std::string erreur = (e->lancement ? config.programmeCurl + ": " : std::string("wait: ")) + e->cause;
      // Transport failures still succeed as a command, with status 0 and the error text, so the
      // page always reads the same three fields.
      return Resultat::succes(resultatHttp(0, "", pont::texteAffichable(erreur)));
    }
    const auto& sortie = std::get<plateforme::SortieProgramme>(r);
    // A non-zero exit reports curl's trimmed standard error, or a generic connection message when
    // that is empty.
    if (sortie.code != 0) {
      const std::string_view erreurs = rogner(sortie.erreurs);
      return Resultat::succes(
          resultatHttp(0, "", erreurs.empty() ? std::string(kEchecConnexion) : pont::texteAffichable(erreurs)));
    }
    // The output went past kLimiteManifeste.
    if (sortie.tronquee) return Resultat::succes(resultatHttp(0, "", "Réponse trop volumineuse"));
    const SortieManifeste lu = lireSortieManifeste(pont::texteAffichable(sortie.sortie));
    // Any status that is not a redirection, including 4xx and 5xx, is handed back as is; so is a
    // 3xx without an address.
    if (!estRedirection(lu.statut) || lu.redirection.empty()) {
      return Resultat::succes(resultatHttp(lu.statut, lu.corps, ""));
    }
    // A redirection is only asked for when it stays on the maker's host.
    if (!telechargementAutorise(lu.redirection, config.hote)) return Resultat::echec(kRefusManifeste);
    // The counter starts at 0 for the first request, so with a maximum of N there are never more
    // than N requests.
    if (redirections + 1 >= kRedirectionsMax || budget.epuise()) {
      return Resultat::succes(resultatHttp(0, "", "Trop de redirections"));
    }
    adresse = lu.redirection;
  }
}

Resultat telechargerEtLancer(const ConfigurationMaj& config, const std::string& url, const std::string& nomFichier,
                             const std::string& sha256Attendu) {
  if (!telechargementAutorise(url, config.hote)) return Resultat::echec(kRefusTelechargement);
  // Surrounding white space and uppercase are accepted; what remains must be 64 hex digits, the
  // length of a SHA-256 in hex.
  const std::string attendu = enMinuscules(rogner(sha256Attendu));
  if (attendu.size() != 64 || !hexadecimal(attendu)) return Resultat::echec(kEmpreinteAttendueInvalide);

  const fs::path dossier = dossierMisesAJour(config.env);
  std::error_code ec;
  fs::create_directories(dossier, ec);
  if (ec) return Resultat::echec("Dossier updates inaccessible : " + ec.message());
  const std::string nom = nomInstalleur(nomFichier);
  const fs::path chemin = dossier / nom;
  // curl writes under another name: a file that carries the installer's name has
  // always passed every check, so a cut or refused download never leaves one behind.
  const fs::path partiel = dossier / (nom + ".partiel");

  // Taken before the old files are removed and held until return, launch included, so a second
  // download waits for the first.
  const std::lock_guard<std::mutex> verrou(verrouTelechargement);
  // Any earlier installer or partial file is removed first, so a stale file never passes for this
  // download's result.
  supprimer(chemin);
  supprimer(partiel);
  const Budget budget(kSecondesTelechargement);
  std::string adresse = url;
  for (int redirections = 0;; ++redirections) {
    const auto r = config.executer(
        argumentsTelechargement(config.programmeCurl, adresse, partiel.string(), budget.secondes(), config.essai),
        kLimiteStatut, budget.delaiMs());
    if (const auto* e = std::get_if<plateforme::EchecProgramme>(&r)) {
      supprimer(partiel);
      if (e->lancement) return Resultat::echec("Téléchargement impossible : " + e->cause);
      return Resultat::echec(kTelechargementInterrompu);
    }
    const auto& sortie = std::get<plateforme::SortieProgramme>(r);
    if (sortie.code != 0) {
      supprimer(partiel);
      return Resultat::echec(kTelechargementInterrompu);
    }
    const LigneStatut ligne = lireLigneStatut(sortie.sortie);
    if (estRedirection(ligne.statut) && !ligne.redirection.empty()) {
      // curl may have written the redirection's body into the partial file; it is removed before
      // the next request.
      supprimer(partiel);
      if (!telechargementAutorise(ligne.redirection, config.hote)) return Resultat::echec(kRefusTelechargement);
      if (redirections + 1 >= kRedirectionsMax || budget.epuise()) return Resultat::echec(kTelechargementInterrompu);
      adresse = ligne.redirection;
      continue;
    }
    // Anything outside 2xx is refused here, a status of 0 included.
    if (ligne.statut < 200 || ligne.statut >= 300) {
      supprimer(partiel);
      return Resultat::echec(kTelechargementInterrompu);
    }
    break;
  }

  const auto lu = lireFichier(partiel);
  if (const auto* cause = std::get_if<std::string>(&lu)) {
    supprimer(partiel);
    return Resultat::echec("Lecture du fichier impossible : " + *cause);
  }
  const auto& fichier = std::get<LectureFichier>(lu);
  // Files under 1024 bytes or without the executable's MZ header are refused before the hash is
  // compared.
  if (fichier.taille < 1024 || !fichier.enTeteMz) {
    supprimer(partiel);
    return Resultat::echec(kInstalleurInvalide);
  }
  if (!plateforme::egaliteConstante(fichier.sha256, attendu)) {
    supprimer(partiel);
    return Resultat::echec(kEmpreinteRefusee);
  }
  // The rename happens only once every check has passed, so a file with the installer's name is
  // always a checked one.
  fs::rename(partiel, chemin, ec);
  if (ec) {
    supprimer(partiel);
    return Resultat::echec("Dossier updates inaccessible : " + ec.message());
  }

  const std::string affiche = pont::texteAffichable(chemin.string());
  std::string message;
  if (config.lancer) {
    // A failed launch still leaves the verified installer in the updates folder.
    if (auto erreur = config.lancer({chemin.string()})) {
      return Resultat::echec("Ouverture de l'installeur impossible : " + *erreur);
    }
    message =
        "Installeur Windows vérifié (SHA-256 conforme) et lancé. Vos données restent sur cet ordinateur : "
        "l'installation les conserve.";
  } else {
    message = "Installeur Windows vérifié (SHA-256 conforme) et conservé dans : " + affiche +
              ". Ce système ne peut pas le lancer : ouvrez-le sur l'ordinateur Windows. Vos données restent "
              "intactes.";
  }
  return Resultat::succes(
      Json{{"message", message}, {"ok", true}, {"path", affiche}, {"sha256", fichier.sha256}}.dump());
}

void enregistrerCommandesMaj(pont::Repartiteur& repartiteur, ConfigurationMaj config) {
  // The configuration is moved once into a shared, read-only object that both handlers hold.
  auto ctx = std::make_shared<const ConfigurationMaj>(std::move(config));
  repartiteur.enregistrer(pont::Commande{
      "verifier_manifeste_maj_http", {{"url", TypeJson::Texte}}, true, "Tâche interrompue : ", [ctx](const Json& a) {
        return verifierManifesteHttp(*ctx, a["url"].get<std::string>());
      }});
  repartiteur.enregistrer(
      pont::Commande{"telecharger_et_lancer_maj_exe",
                     {{"url", TypeJson::Texte}, {"nomFichier", TypeJson::Texte}, {"sha256Attendu", TypeJson::Texte}},
                     true,
                     "Tâche interrompue : ",
                     [ctx](const Json& a) {
                       return telechargerEtLancer(*ctx, a["url"].get<std::string>(), a["nomFichier"].get<std::string>(),
                                                  a["sha256Attendu"].get<std::string>());
                     }});
}

}  // namespace vestra::maj
