#pragma once
// Windows only: UTF-8 inside the program, UTF-16 at the system's boundary, and the
// system's own description of an error code. Included by the Windows backends alone.
#include <filesystem>
#include <string>
#include <string_view>

namespace vestra::plateforme::windows {

// Invalid sequences become U+FFFD in either direction.
std::wstring largeDepuisUtf8(std::string_view texte);
std::string utf8DepuisLarge(std::wstring_view texte);

// FormatMessageW's text of a system error code (the user's language), without the
// final line break; "erreur N" when the system has none.
std::string messageSysteme(unsigned long code);

// The path handed to the wide file calls: absolute, with back slashes, and with the
// "\\?\" prefix once it nears MAX_PATH, so that long paths work whatever the system's
// long-path setting.
std::wstring cheminSysteme(const std::filesystem::path& chemin);

}  // namespace vestra::plateforme::windows
