/*
 * Checks update addresses against the maker's host, builds curl's argument lists and reads curl's
 * output, all as string work. cheminSurHote is the single gate that both the download check and
 * the stricter manifest check build on. Both argument builders start from one shared prefix of
 * options and add the test-only settings when they are given. The two readers split curl's `-w`
 * line into a status and a redirection address.
 */
#include "maj/adresses.h"

namespace vestra::maj {

namespace {

constexpr std::string_view kSchema = "https://";
constexpr const char* kAgent = "VESTRA-App/2.1";

bool commencePar(std::string_view s, std::string_view prefixe) { return s.substr(0, prefixe.size()) == prefixe; }

// What curl would read differently from what was checked: white space and control
// characters, backslashes, anything outside ASCII.
bool caracteresSurs(std::string_view url) {
  for (char c : url) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes up to 0x20 cover space and every control character; 0x7F and above cover DEL and every
    // non-ASCII byte.
    if (u <= 0x20 || u >= 0x7F || c == '\\') return false;
  }
  return true;
}

void ajouterEssai(std::vector<std::string>& a, const std::optional<EssaiCurl>& essai) {
  if (!essai) return;
  // An empty host and port on the left of `--connect-to` sends every connection to the loopback
  // port while the URL keeps the maker's host; `--noproxy *` keeps a proxy from taking that
  // connection elsewhere.
  a.insert(a.end(), {"--cacert", essai->autorite, "--connect-to", "::127.0.0.1:" + std::to_string(essai->port),
                     "--noproxy", "*"});
}

// Options every request shares. "--disable" must come first: it keeps a curlrc file
// from adding options (such as following redirections without our checks).
std::vector<std::string> debut(const std::string& programme, int secondes) {
  // A budget of zero or less still becomes one second.
  return {programme,      "--disable",  "--silent",
          "--show-error", "--globoff",  "--proto",
          "=https",       "--max-time", std::to_string(secondes < 1 ? 1 : secondes),
          "--user-agent", kAgent};
}

int lireStatut(std::string_view t) {
  // Five digits at most, so no overflow; "65536" to "99999" fail the last check, and any sign or
  // space gives 0.
  if (t.empty() || t.size() > 5) return 0;
  int v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v <= 65535 ? v : 0;
}

}  // namespace

std::string_view rogner(std::string_view s) {
  const auto blanc = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && blanc(s.front())) s.remove_prefix(1);
  while (!s.empty() && blanc(s.back())) s.remove_suffix(1);
  return s;
}

std::string hoteNu(std::string_view hote) {
  if (commencePar(hote, "www.")) hote.remove_prefix(4);
  return std::string(hote);
}

std::optional<std::string_view> cheminSurHote(std::string_view url, std::string_view hote) {
  const std::string nu = hoteNu(hote);
  if (nu.empty() || !caracteresSurs(url) || !commencePar(url, kSchema)) return std::nullopt;
  std::string_view reste = url.substr(kSchema.size());
  if (commencePar(reste, "www.")) reste.remove_prefix(4);
  if (!commencePar(reste, nu)) return std::nullopt;
  reste.remove_prefix(nu.size());
  // The "/" must follow the host at once, so a port, a user part ("@") or a longer name such as
  // "example.org.other" is refused.
  if (!commencePar(reste, "/")) return std::nullopt;
  return reste;
}

bool telechargementAutorise(std::string_view url, std::string_view hote) {
  return cheminSurHote(url, hote).has_value();
}

bool manifesteAutorise(std::string_view url, std::string_view hote) {
  const auto chemin = cheminSurHote(url, hote);
  if (!chemin) return false;
  const auto suivi = [&](std::string_view base, char separateur) {
    if (!commencePar(*chemin, base)) return false;
    const std::string_view apres = chemin->substr(base.size());
    return apres.empty() || apres.front() == separateur;
  };
  // The path must be the manifest path itself or continue with its separator: "…/manifest?x=1"
  // passes, "…/manifestX" does not.
  return suivi(kCheminManifeste, '?') || suivi(kCheminManifesteSecours, '&');
}

std::vector<std::string> argumentsManifeste(const std::string& programme, const std::string& url, int secondes,
                                            const std::optional<EssaiCurl>& essai) {
  auto a = debut(programme, secondes);
  a.insert(a.end(), {"-H", "Accept: application/json"});
  ajouterEssai(a, essai);
  // The status line is written after the body behind a line break, which is why
  // lireSortieManifeste splits at the last one.
  a.insert(a.end(), {"-w", "\n%{http_code} %{redirect_url}", url});
  return a;
}

std::vector<std::string> argumentsTelechargement(const std::string& programme, const std::string& url,
                                                 const std::string& fichier, int secondes,
                                                 const std::optional<EssaiCurl>& essai) {
  auto a = debut(programme, secondes);
  // Inserted at index 2, after "--disable", which must stay first. With `--fail`, curl exits
  // non-zero on HTTP errors instead of writing the error page to the file.
  a.insert(a.begin() + 2, "--fail");
  ajouterEssai(a, essai);
  a.insert(a.end(), {"-o", fichier, "-w", "%{http_code} %{redirect_url}", url});
  return a;
}

LigneStatut lireLigneStatut(std::string_view ligne) {
  ligne = rogner(ligne);
  const auto espace = ligne.find_first_of(" \t");
  LigneStatut r;
  r.statut = lireStatut(ligne.substr(0, espace));
  if (espace != std::string_view::npos) r.redirection = std::string(rogner(ligne.substr(espace)));
  return r;
}

SortieManifeste lireSortieManifeste(std::string_view sortie) {
  SortieManifeste r;
  const auto saut = sortie.rfind('\n');
  if (saut == std::string_view::npos) {
    r.corps = std::string(sortie);
    return r;
  }
  r.corps = std::string(rogner(sortie.substr(0, saut)));
  const auto ligne = lireLigneStatut(sortie.substr(saut + 1));
  r.statut = ligne.statut;
  r.redirection = ligne.redirection;
  return r;
}

}  // namespace vestra::maj
