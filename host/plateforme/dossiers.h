#pragma once
// Folders and names of the operating system layer. Every function that depends on the
// environment takes it as a parameter so tests can describe any machine.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vestra::plateforme {

// Reads one environment value; nullopt when unset.
using LecteurEnv = std::function<std::optional<std::string>(std::string_view)>;

// The process environment.
LecteurEnv environnementProcessus();
// A fixed environment (tests).
LecteurEnv environnementFixe(std::map<std::string, std::string> valeurs);

// Makes a folder or file name safe: every character other than an ASCII letter, digit,
// space, "_", "-" or "." becomes one "_" per character (a multi-byte UTF-8 character
// counts once), spaces are trimmed and leading and trailing dots removed (repeated until
// neither end has one); an empty result or one containing ".." gives `defaut`.
std::string nettoyerNom(std::string_view nom, std::string_view defaut);

// The system's temporary folder.
std::filesystem::path dossierTemporaire(const LecteurEnv& env);

// Where saved documents go. Windows: USERPROFILE\Documents, else LOCALAPPDATA, else
// temp. Elsewhere: XDG documents folder (XDG_DOCUMENTS_DIR from the environment or
// user-dirs.dirs), else ~/Documents, else the local data folder, else temp.
std::filesystem::path dossierDocuments(const LecteurEnv& env);
// The two rules, callable on any platform (tests).
std::filesystem::path dossierDocumentsWindows(const LecteurEnv& env);
std::filesystem::path dossierDocumentsXdg(const LecteurEnv& env);

// The platform's local application-data folder: %LOCALAPPDATA% on Windows;
// $XDG_DATA_HOME or ~/.local/share elsewhere. nullopt when none can be determined.
std::optional<std::filesystem::path> dossierDonneesLocales(const LecteurEnv& env);

// This program's own data folder: <local data>/<family>/<cleaned package identifier>,
// e.g. ~/.local/share/VESTRA/com.vestra.orvalis. Falls back to the temporary folder
// when no local data folder is known. Not created here.
std::filesystem::path dossierApplication(const LecteurEnv& env);

// The web view's persistent website data (IndexedDB, localStorage, salt file).
std::filesystem::path dossierWebview(const LecteurEnv& env);

// Text of an OS error code, as the platform describes it (French when the locale is).
std::string descriptionErreur(int code);

}  // namespace vestra::plateforme
