#pragma once
// Start-up: command line, description, shell, exit status.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <variant>
#include <vector>

#include "fenetre/coquille.h"

namespace vestra::fenetre {

inline constexpr int kStatutEchecDemarrage = 101;
inline constexpr std::uint16_t kPortSansFenetre = 47819;
inline constexpr const char* kMessageEchecDemarrage = "Erreur au démarrage de l'application VESTRA";

struct Options {
  bool sansFenetre = false;
  std::uint16_t port = kPortSansFenetre;
  OptionsEssai essai;
  bool aide = false;
};

// Parses the arguments (without the program name). Error text on a bad command line.
std::variant<Options, std::string> lireOptions(const std::vector<std::string>& arguments);
std::string texteAide();

// The start sequence: build the description on its own thread, then run the shell.
// 0 when the window was closed normally; 101 with a message on `erreurs` otherwise.
int demarrer(const std::function<DescriptionApplication()>& construire, Coquille& coquille,
             const pont::Repartiteur& repartiteur, std::ostream& erreurs, std::size_t pile = kPileDescription);

}  // namespace vestra::fenetre
