#include "plateforme/dossiers.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "produit.h"
#ifdef _WIN32
#include "plateforme/texte_windows.h"
#endif

namespace fs = std::filesystem;

namespace vestra::plateforme {

LecteurEnv environnementProcessus() {
  return [](std::string_view nom) -> std::optional<std::string> {
#ifdef _WIN32
    // The wide environment: the narrow one is in the ANSI code page, and a profile
    // folder with accents would not survive it.
    const wchar_t* v = ::_wgetenv(windows::largeDepuisUtf8(nom).c_str());
    if (v == nullptr) return std::nullopt;
    return windows::utf8DepuisLarge(v);
#else
    const char* v = std::getenv(std::string(nom).c_str());
    if (v == nullptr) return std::nullopt;
    return std::string(v);
#endif
  };
}

LecteurEnv environnementFixe(std::map<std::string, std::string> valeurs) {
  return [valeurs = std::move(valeurs)](std::string_view nom) -> std::optional<std::string> {
    auto it = valeurs.find(std::string(nom));
    if (it == valeurs.end()) return std::nullopt;
    return it->second;
  };
}

namespace {

// Length of the UTF-8 sequence starting at s[i]; 1 for a byte that starts no valid one,
// so that every invalid byte still becomes exactly one "_".
std::size_t longueurCaractere(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  std::size_t n = 1;
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c >= 0xE0 && c <= 0xEF) n = 3;
  else if (c >= 0xF0 && c <= 0xF4) n = 4;
  if (n == 1 || i + n > s.size()) return 1;
  for (std::size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  }
  return n;
}

bool estPermis(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' ||
         c == '-' || c == '.';
}

// Non-empty value of an environment variable.
std::optional<std::string> valeur(const LecteurEnv& env, std::string_view nom) {
  auto v = env(nom);
  if (!v || v->empty()) return std::nullopt;
  return v;
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs ("$HOME/…" or an absolute path). A value equal
// to the home folder itself means "no documents folder" by that file's convention.
std::optional<fs::path> documentsXdgConfigure(const LecteurEnv& env, const std::optional<std::string>& maison) {
  // A relative value would write wherever the program happens to run: ignored.
  if (auto direct = valeur(env, "XDG_DOCUMENTS_DIR"); direct && direct->front() == '/') return fs::path(*direct);
  fs::path config;
  if (auto c = valeur(env, "XDG_CONFIG_HOME")) config = *c;
  else if (maison) config = fs::path(*maison) / ".config";
  else return std::nullopt;
  std::ifstream f(config / "user-dirs.dirs");
  std::string ligne;
  while (std::getline(f, ligne)) {
    const std::string cle = "XDG_DOCUMENTS_DIR=";
    auto debut = ligne.find_first_not_of(" \t");
    if (debut == std::string::npos || ligne.compare(debut, cle.size(), cle) != 0) continue;
    std::string v = ligne.substr(debut + cle.size());
    while (!v.empty() && (v.back() == '\r' || v.back() == ' ')) v.pop_back();
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (v.rfind("$HOME", 0) == 0) {
      if (!maison) return std::nullopt;
      std::string reste = v.substr(5);
      while (!reste.empty() && reste.front() == '/') reste.erase(0, 1);
      if (reste.empty()) return std::nullopt;
      return fs::path(*maison) / reste;
    }
    if (!v.empty() && v.front() == '/') return fs::path(v);
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::string nettoyerNom(std::string_view nom, std::string_view defaut) {
  std::string r;
  r.reserve(nom.size());
  for (std::size_t i = 0; i < nom.size();) {
    const std::size_t n = longueurCaractere(nom, i);
    if (n == 1 && estPermis(nom[i])) r.push_back(nom[i]);
    else r.push_back('_');
    i += n;
  }
  // Trim, then drop end dots; again while that uncovers spaces, so that a name never
  // starts or ends with a space or a dot (Windows drops those silently, and " " alone
  // is no usable name).
  for (;;) {
    const std::size_t avant = r.size();
    const auto debut = r.find_first_not_of(' ');
    if (debut == std::string::npos) return std::string(defaut);
    r = r.substr(debut, r.find_last_not_of(' ') - debut + 1);
    const auto d = r.find_first_not_of('.');
    if (d == std::string::npos) return std::string(defaut);
    r = r.substr(d, r.find_last_not_of('.') - d + 1);
    if (r.size() == avant) break;
  }
  if (r.find("..") != std::string::npos) return std::string(defaut);
  return r;
}

fs::path dossierTemporaire(const LecteurEnv& env) {
#ifdef _WIN32
  for (const char* nom : {"TMP", "TEMP", "USERPROFILE"}) {
    if (auto v = valeur(env, nom)) return fs::path(*v);
  }
  return fs::path("C:\\Windows\\Temp");
#else
  if (auto v = valeur(env, "TMPDIR")) return fs::path(*v);
  return fs::path("/tmp");
#endif
}

fs::path dossierDocumentsWindows(const LecteurEnv& env) {
  if (auto profil = valeur(env, "USERPROFILE")) return fs::path(*profil) / "Documents";
  if (auto local = valeur(env, "LOCALAPPDATA")) return fs::path(*local);
  return dossierTemporaire(env);
}

fs::path dossierDocumentsXdg(const LecteurEnv& env) {
  const auto maison = valeur(env, "HOME");
  if (auto xdg = documentsXdgConfigure(env, maison)) return *xdg;
  if (maison) return fs::path(*maison) / "Documents";
  if (auto donnees = dossierDonneesLocales(env)) return *donnees;
  return dossierTemporaire(env);
}

fs::path dossierDocuments(const LecteurEnv& env) {
#ifdef _WIN32
  return dossierDocumentsWindows(env);
#else
  return dossierDocumentsXdg(env);
#endif
}

std::optional<fs::path> dossierDonneesLocales(const LecteurEnv& env) {
#ifdef _WIN32
  if (auto local = valeur(env, "LOCALAPPDATA")) return fs::path(*local);
  return std::nullopt;
#else
  if (auto xdg = valeur(env, "XDG_DATA_HOME"); xdg && xdg->front() == '/') return fs::path(*xdg);
  if (auto maison = valeur(env, "HOME")) return fs::path(*maison) / ".local" / "share";
  return std::nullopt;
#endif
}

fs::path dossierApplication(const LecteurEnv& env) {
  const fs::path base = dossierDonneesLocales(env).value_or(dossierTemporaire(env));
  return base / nettoyerNom(produit::kFamille, "VESTRA") / nettoyerNom(produit::kIdentifiantPaquet, "application");
}

fs::path dossierWebview(const LecteurEnv& env) { return dossierApplication(env) / "webview"; }

std::string descriptionErreur(int code) { return std::error_code(code, std::generic_category()).message(); }

}  // namespace vestra::plateforme
