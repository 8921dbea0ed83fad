// The operating system's effects on Windows (wide calls, long paths).
#include <windows.h>

#include <chrono>

#include "plateforme/systeme.h"
#include "plateforme/texte_windows.h"

namespace vestra::plateforme {

namespace fs = std::filesystem;
using windows::cheminSysteme;
using windows::messageSysteme;

namespace {

std::string derniere() { return messageSysteme(GetLastError()); }

// Owns a file handle.
struct Fichier {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~Fichier() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  bool fermer() {
    const bool ok = CloseHandle(h) != 0;
    h = INVALID_HANDLE_VALUE;
    return ok;
  }
};

bool toutEcrire(HANDLE h, std::string_view contenu) {
  while (!contenu.empty()) {
    const DWORD morceau = contenu.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(contenu.size());
    DWORD ecrits = 0;
    if (!WriteFile(h, contenu.data(), morceau, &ecrits, nullptr)) return false;
    contenu.remove_prefix(ecrits);
  }
  return true;
}

// Files are private to the user by the folders' inherited access lists (the profile's
// local data folder); `Acces` changes nothing here.
HANDLE ouvrir(const fs::path& chemin, DWORD disposition) {
  return CreateFileW(cheminSysteme(chemin).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

class SystemeWindows final : public Systeme {
 public:
  std::optional<std::string> ecrire(const fs::path& chemin, std::string_view contenu, Acces) override {
    Fichier f{ouvrir(chemin, CREATE_ALWAYS)};
    if (f.h == INVALID_HANDLE_VALUE) return derniere();
    if (!toutEcrire(f.h, contenu) || !FlushFileBuffers(f.h)) return derniere();
    if (!f.fermer()) return derniere();
    return std::nullopt;
  }

  std::optional<std::string> ajouter(const fs::path& chemin, std::string_view contenu, Acces) override {
    Fichier f{ouvrir(chemin, OPEN_ALWAYS)};
    if (f.h == INVALID_HANDLE_VALUE) return derniere();
    LARGE_INTEGER avant{};
    if (!GetFileSizeEx(f.h, &avant) || !SetFilePointerEx(f.h, avant, nullptr, FILE_BEGIN)) return derniere();
    if (!toutEcrire(f.h, contenu) || !FlushFileBuffers(f.h)) {
      const std::string cause = derniere();
      // Best effort: the cut is what keeps the next append on a line of its own.
      if (SetFilePointerEx(f.h, avant, nullptr, FILE_BEGIN)) SetEndOfFile(f.h);
      return cause;
    }
    if (!f.fermer()) return derniere();
    return std::nullopt;
  }

  std::optional<std::string> renommer(const fs::path& de, const fs::path& vers) override {
    // Write-through: the call returns once the new name is on the disk.
    if (!MoveFileExW(cheminSysteme(de).c_str(), cheminSysteme(vers).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return derniere();
    }
    return std::nullopt;
  }

  // The rename above is already written through; a folder handle cannot be flushed
  // without rights a user rarely has.
  void synchroniserDossier(const fs::path&) override {}

  std::optional<std::string> creerDossiers(const fs::path& dossier) override {
    // Each level from the root down, by the wide call, so that accents and long paths
    // work (a folder that exists already is fine).
    const std::wstring complet = cheminSysteme(dossier);
    std::size_t debut = 0;
    if (complet.rfind(L"\\\\?\\UNC\\", 0) == 0) {
      debut = complet.find(L'\\', complet.find(L'\\', 8) + 1);  // past server and share
    } else if (complet.rfind(L"\\\\?\\", 0) == 0) {
      debut = complet.find(L'\\', 4);  // past "\\?\C:"
    } else if (complet.rfind(L"\\\\", 0) == 0) {
      debut = complet.find(L'\\', complet.find(L'\\', 2) + 1);
    } else {
      debut = complet.find(L'\\');
    }
    if (debut == std::wstring::npos) debut = complet.size();
    for (std::size_t i = debut; i <= complet.size(); ++i) {
      if (i != complet.size() && complet[i] != L'\\') continue;
      if (i == debut) continue;
      const std::wstring niveau = complet.substr(0, i);
      if (CreateDirectoryW(niveau.c_str(), nullptr)) continue;
      const DWORD code = GetLastError();
      const DWORD attributs = GetFileAttributesW(niveau.c_str());
      if (attributs != INVALID_FILE_ATTRIBUTES && (attributs & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
      return messageSysteme(code == ERROR_ALREADY_EXISTS ? ERROR_DIRECTORY : code);
    }
    return std::nullopt;
  }

  void supprimer(const fs::path& chemin) override { DeleteFileW(cheminSysteme(chemin).c_str()); }

  std::int64_t maintenantMs() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  }

  std::int64_t monotoneMs() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
};

}  // namespace

Systeme& systemeReel() {
  static SystemeWindows systeme;
  return systeme;
}

}  // namespace vestra::plateforme
