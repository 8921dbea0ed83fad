// Sealing on Windows: the data-protection API for the current user (no prompt).
// clang-format off
#include <windows.h>
#include <wincrypt.h>
// clang-format on

#include "plateforme/stockage_protege.h"
#include "plateforme/texte_windows.h"

namespace vestra::plateforme {

namespace {

DATA_BLOB blob(std::string_view octets) {
  // The blob only points at the caller's bytes. The const_cast is needed because DATA_BLOB's
  // pointer is non-const, while the bytes are only passed as input.
  return DATA_BLOB{static_cast<DWORD>(octets.size()), reinterpret_cast<BYTE*>(const_cast<char*>(octets.data()))};
}

}  // namespace

std::optional<std::string> sceller(std::string_view clair, std::string& scelle) {
  DATA_BLOB entree = blob(clair);
  DATA_BLOB sortie{};
  // CRYPTPROTECT_UI_FORBIDDEN makes the call fail rather than show any dialog. The output buffer
  // is allocated by the API, so it is copied and then released with LocalFree.
  if (!CryptProtectData(&entree, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &sortie)) {
    return windows::messageSysteme(GetLastError());
  }
  scelle.assign(reinterpret_cast<const char*>(sortie.pbData), sortie.cbData);
  LocalFree(sortie.pbData);
  return std::nullopt;
}

std::optional<std::string> desceller(std::string_view scelle, std::string& clair) {
  DATA_BLOB entree = blob(scelle);
  DATA_BLOB sortie{};
  if (!CryptUnprotectData(&entree, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &sortie)) {
    return windows::messageSysteme(GetLastError());
  }
  clair.assign(reinterpret_cast<const char*>(sortie.pbData), sortie.cbData);
  // The plain secret is wiped before its buffer is freed; SecureZeroMemory is not removed by the
  // optimizer.
  SecureZeroMemory(sortie.pbData, sortie.cbData);
  LocalFree(sortie.pbData);
  return std::nullopt;
}

}  // namespace vestra::plateforme
