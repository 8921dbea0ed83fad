/*
 * Converts text between the program's UTF-8 and Windows' UTF-16, turns system error codes into
 * UTF-8 messages, and prepares paths for the wide file calls. Each conversion calls the system
 * twice: once for the length, then again to fill a string of exactly that size.
 */
#include <windows.h>

#include "plateforme/texte_windows.h"

namespace vestra::plateforme::windows {

std::wstring largeDepuisUtf8(std::string_view texte) {
  if (texte.empty()) return {};
  // A null output buffer of size zero makes the call return only the needed count of wide
  // characters. The input length is passed explicitly, so no terminating nul is read or written.
  const int n = MultiByteToWideChar(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), nullptr, 0);
  std::wstring r(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), r.data(), n);
  return r;
}

std::string utf8DepuisLarge(std::wstring_view texte) {
  if (texte.empty()) return {};
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), nullptr, 0, nullptr, nullptr);
  std::string r(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), r.data(), n, nullptr, nullptr);
  return r;
}

std::string messageSysteme(unsigned long code) {
  wchar_t* tampon = nullptr;
  const DWORD n =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&tampon), 0, nullptr);
  if (n == 0 || tampon == nullptr) return "erreur " + std::to_string(code);
  std::wstring texte(tampon, n);
  // The system allocated tampon because of FORMAT_MESSAGE_ALLOCATE_BUFFER, and its text has
  // already been copied into texte, so it is released here.
  LocalFree(tampon);
  // Trailing line breaks, spaces and periods are stripped, so "Access is denied.\r\n" becomes
  // "Access is denied".
  while (!texte.empty() &&
         (texte.back() == L'\n' || texte.back() == L'\r' || texte.back() == L' ' || texte.back() == L'.')) {
    texte.pop_back();
  }
  return utf8DepuisLarge(texte);
}

std::wstring cheminSysteme(const std::filesystem::path& chemin) {
  std::wstring w = chemin.wstring();
  if (w.rfind(L"\\\\?\\", 0) == 0) return w;
  std::error_code ec;
  const std::filesystem::path absolu = std::filesystem::absolute(chemin, ec);
  if (!ec) w = absolu.wstring();
  for (auto& c : w) {
    if (c == L'/') c = L'\\';
  }
  // The limit counts the file name that may be added and the final nul.
  if (w.size() < MAX_PATH - 12) return w;
  // A UNC path \\server\share becomes \\?\UNC\server\share: its two leading back slashes are
  // replaced, not kept.
  if (w.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + w.substr(2);
  return L"\\\\?\\" + w;
}

}  // namespace vestra::plateforme::windows
