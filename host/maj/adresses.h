#pragma once
// Which addresses the update commands may reach, the arguments curl gets, and how its
// output is read. Pure functions: no process, no file, no network.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vestra::maj {

// The two manifest paths on the maker's site.
inline constexpr std::string_view kCheminManifeste = "/wp-json/vestra/v2/update/manifest";
inline constexpr std::string_view kCheminManifesteSecours = "/index.php?rest_route=/vestra/v2/update/manifest";

// The maker's host written bare: a leading "www." is removed (both forms are accepted).
std::string hoteNu(std::string_view hote);

// "https://" + the host (or "www." + the host) + a path starting with "/", in printable
// ASCII without spaces or backslashes. Answers the path (with its query), else nullopt.
std::optional<std::string_view> cheminSurHote(std::string_view url, std::string_view hote);

// A download may be any path of the maker's host.
bool telechargementAutorise(std::string_view url, std::string_view hote);
// A manifest must be one of the two manifest paths, followed by nothing or by the
// page's query ("?" after the first path, "&" after the second).
bool manifesteAutorise(std::string_view url, std::string_view hote);

// Test-only settings of curl: the test's own certificate authority, and every
// connection sent to one loopback port (the address itself keeps the maker's host, so
// the same checks apply). Production never has them.
struct EssaiCurl {
  std::string autorite;  // PEM file of the test certificate authority
  unsigned port = 0;     // 127.0.0.1 port that receives every connection
};

// One request for the manifest: its body on standard output, then a line with the
// status and the redirection address (curl never follows one by itself: each one is
// checked before it is asked for).
std::vector<std::string> argumentsManifeste(const std::string& programme, const std::string& url, int secondes,
                                            const std::optional<EssaiCurl>& essai);
// One request for the installer, written to `fichier`; standard output carries only
// the status and the redirection address.
std::vector<std::string> argumentsTelechargement(const std::string& programme, const std::string& url,
                                                 const std::string& fichier, int secondes,
                                                 const std::optional<EssaiCurl>& essai);

// The manifest's answer read from curl's output: split at the last line break, the
// text before it trimmed is the body; the last line holds the status (0 when
// unreadable or out of 0-65535) and, after a space, the redirection address. Output
// without a line break is all body, status 0.
struct SortieManifeste {
  std::string corps;
  int statut = 0;
  std::string redirection;
};
SortieManifeste lireSortieManifeste(std::string_view sortie);

// The status line of a download ("200 " or "302 https://…").
struct LigneStatut {
  int statut = 0;
  std::string redirection;
};
LigneStatut lireLigneStatut(std::string_view ligne);

// ASCII white space removed at both ends.
std::string_view rogner(std::string_view s);

}  // namespace vestra::maj
