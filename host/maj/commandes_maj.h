#pragma once
// The two update commands of the native bridge: reading the maker's manifest over
// https, and downloading, checking and starting the installer it names. Only the
// maker's host over https is ever asked for, redirections included; curl always gets
// an argument vector, never a shell.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "maj/adresses.h"
#include "plateforme/dossiers.h"
#include "plateforme/processus.h"
#include "pont/repartiteur.h"

namespace vestra::maj {

inline constexpr const char* kRefusManifeste = "Destination manifeste non autorisée (UNI-33).";
inline constexpr const char* kRefusTelechargement = "Destination de téléchargement non autorisée (UNI-33).";
inline constexpr const char* kEmpreinteAttendueInvalide = "Empreinte SHA-256 attendue invalide.";
inline constexpr const char* kEchecConnexion = "Échec connexion HTTPS (code curl)";
inline constexpr const char* kTelechargementInterrompu = "Téléchargement interrompu. Appuyez sur Réessayer.";
inline constexpr const char* kInstalleurInvalide =
    "Installeur invalide supprimé automatiquement. Vos données sont intactes.";
inline constexpr const char* kEmpreinteRefusee =
    "Contrôle SHA-256 refusé : fichier supprimé automatiquement. Vos données sont intactes.";
inline constexpr const char* kNomParDefaut = "vestra-update-setup.exe";

// Seconds allowed to all the requests of one manifest read, and of one download.
inline constexpr int kSecondesManifeste = 12;
inline constexpr int kSecondesTelechargement = 180;
// Redirections followed (each one checked) before giving up.
inline constexpr int kRedirectionsMax = 5;

using Executeur = std::function<std::variant<plateforme::SortieProgramme, plateforme::EchecProgramme>(
    const std::vector<std::string>& argv, std::size_t limiteOctets, int delaiMs)>;
using Lanceur = std::function<std::optional<std::string>(const std::vector<std::string>& argv)>;

struct ConfigurationMaj {
  // The maker's host (produit.json), with or without "www.".
  std::string hote;
  // Where the updates folder is found (LOCALAPPDATA, the local data folder, temp).
  plateforme::LecteurEnv env = plateforme::environnementProcessus();
  // curl's program name ("curl.exe" on Windows).
  std::string programmeCurl;
  Executeur executer = plateforme::executerEtAttendre;
  // Starts the verified installer. Empty where an installer for Windows cannot run
  // (this Linux build): the file then stays in the updates folder and the answer says
  // where it is.
  Lanceur lancer;
  // Test builds only (see EssaiCurl).
  std::optional<EssaiCurl> essai;
};

// Production settings: the maker's host from produit.json, the system's curl and, on
// Windows, the installer started as a new process.
ConfigurationMaj configurationProgramme();

// <local data folder (LOCALAPPDATA on Windows), else temp>/VESTRA/updates.
std::filesystem::path dossierMisesAJour(const plateforme::LecteurEnv& env);

// `nomFichier` cleaned (default "vestra-update-setup.exe"), ".exe" added unless it
// already ends so in any case.
std::string nomInstalleur(std::string_view nomFichier);

// The commands' work, callable without the bridge (tests). The manifest read answers
// the HTTP result {body, error, status} as JSON text; the download answers
// {message, ok, path, sha256} as JSON text. Refusals are errors.
pont::Resultat verifierManifesteHttp(const ConfigurationMaj& config, const std::string& url);
pont::Resultat telechargerEtLancer(const ConfigurationMaj& config, const std::string& url,
                                   const std::string& nomFichier, const std::string& sha256Attendu);

// Registers verifier_manifeste_maj_http and telecharger_et_lancer_maj_exe (both on a
// background worker).
void enregistrerCommandesMaj(pont::Repartiteur& repartiteur, ConfigurationMaj config = configurationProgramme());

}  // namespace vestra::maj
