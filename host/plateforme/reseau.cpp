// The parts of the socket layer that do not depend on the operating system.
#include "plateforme/reseau.h"

namespace vestra::reseau {

std::optional<AdresseIPv4> AdresseIPv4::depuisTexte(std::string_view texte, std::uint16_t port) {
  std::uint32_t ip = 0;
  int parties = 0;
  std::size_t i = 0;
  while (parties < 4) {
    if (i >= texte.size() || texte[i] < '0' || texte[i] > '9') return std::nullopt;
    unsigned valeur = 0;
    std::size_t chiffres = 0;
    // Stops after four digits, so a run such as "1234" is refused by the check below rather than
    // growing the value.
    while (i < texte.size() && texte[i] >= '0' && texte[i] <= '9' && chiffres < 4) {
      valeur = valeur * 10 + static_cast<unsigned>(texte[i] - '0');
      ++i;
      ++chiffres;
    }
    if (valeur > 255 || chiffres > 3) return std::nullopt;
    ip = (ip << 8) | valeur;
    ++parties;
    if (parties < 4) {
      if (i >= texte.size() || texte[i] != '.') return std::nullopt;
      ++i;
    }
  }
  if (i != texte.size()) return std::nullopt;
  return AdresseIPv4{ip, port};
}

std::optional<AdresseIPv4> AdresseIPv4::depuisTexteAvecPort(std::string_view texte) {
  auto deuxPoints = texte.rfind(':');
  if (deuxPoints == std::string_view::npos) return std::nullopt;
  auto portTexte = texte.substr(deuxPoints + 1);
  if (portTexte.empty() || portTexte.size() > 5) return std::nullopt;
  unsigned port = 0;
  for (char c : portTexte) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + static_cast<unsigned>(c - '0');
  }
  if (port > 65535) return std::nullopt;
  return depuisTexte(texte.substr(0, deuxPoints), static_cast<std::uint16_t>(port));
}

// The most significant byte comes first.
std::string AdresseIPv4::texteIp() const {
  return std::to_string((ip >> 24) & 0xff) + "." + std::to_string((ip >> 16) & 0xff) + "." +
         std::to_string((ip >> 8) & 0xff) + "." + std::to_string(ip & 0xff);
}

// Closes this socket's own descriptor before taking the other one; the self-move check keeps it
// from closing itself.
Socket& Socket::operator=(Socket&& autre) noexcept {
  if (this != &autre) {
    fermer();
    d_ = autre.liberer();
  }
  return *this;
}

// After this call the caller owns the descriptor and must close it.
Descripteur Socket::liberer() {
  Descripteur d = d_;
  d_ = kDescripteurInvalide;
  return d;
}

}  // namespace vestra::reseau
