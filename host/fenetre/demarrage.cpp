/*
 * Reads the command line, runs the start sequence and turns every failure into exit status 101
 * with a message. lireOptions turns arguments into Options or an error text. demarrer first builds
 * the description with construireSurFil, then hands it to the shell. If the description fails, the
 * shell is never run.
 */
#include "fenetre/demarrage.h"

#include <charconv>
#include <ostream>

namespace vestra::fenetre {

std::string texteAide() {
  return "Utilisation : vestra-orvalis [--sans-fenetre [--port N]]\n"
         "  --sans-fenetre  sans fenêtre : sert la page et les commandes natives sur 127.0.0.1\n"
         "  --port N        port d'écoute du mode sans fenêtre (47819 par défaut, 0 : libre)\n";
}

// Stops at the first unknown or malformed argument. The order of options is free, but --port is
// checked against --sans-fenetre only after all arguments are read.
std::variant<Options, std::string> lireOptions(const std::vector<std::string>& arguments) {
  Options o;
  bool portDonne = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // Takes the following argument as this option's value and advances i past it, so the value is
    // not parsed again as an option.
    auto valeur = [&](std::string& sortie) -> bool {
      if (i + 1 >= arguments.size()) return false;
      sortie = arguments[++i];
      return true;
    };
    std::string v;
    if (a == "--sans-fenetre") {
      o.sansFenetre = true;
    } else if (a == "--port") {
      if (!valeur(v)) return "Option --port : numéro de port attendu";
      unsigned n = 0;
      // Unsigned parsing rejects "-1". The end-pointer test rejects "80x", and the range test
      // rejects "70000".
      auto [fin, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
      if (ec != std::errc() || fin != v.data() + v.size() || n > 65535) {
        return "Option --port : « " + v + " » n'est pas un port (0 à 65535)";
      }
      o.port = static_cast<std::uint16_t>(n);
      portDonne = true;
    } else if (a == "--essai-script") {
      if (!valeur(v)) return "Option --essai-script : fichier attendu";
      o.essai.script = v;
    } else if (a == "--essai-capture") {
      if (!valeur(v)) return "Option --essai-capture : fichier attendu";
      o.essai.capture = v;
    } else if (a == "--essai-quitter") {
      o.essai.quitter = true;
    } else if (a == "--aide" || a == "--help" || a == "-h") {
      o.aide = true;
    } else {
      return "Option inconnue : " + a;
    }
  }
  // portDonne records an explicit --port, so "--port 47819" alone is refused even though it equals
  // the default.
  if (portDonne && !o.sansFenetre) return "Option --port : seulement avec --sans-fenetre";
  return o;
}

// On failure, the French message goes to erreurs.
int demarrer(const std::function<DescriptionApplication()>& construire, Coquille& coquille,
             const pont::Repartiteur& repartiteur, std::ostream& erreurs, std::size_t pile) {
  auto description = construireSurFil(construire, pile);
  if (auto* erreur = std::get_if<std::string>(&description)) {
    erreurs << *erreur << std::endl;
    return kStatutEchecDemarrage;
  }
  std::optional<std::string> erreur;
  // An exception thrown by the shell is treated like a returned error, so both end as status 101
  // with kMessageEchecDemarrage.
  try {
    erreur = coquille.executer(std::get<DescriptionApplication>(description), repartiteur);
  } catch (const std::exception& e) {
    erreur = e.what();
  }
  if (erreur) {
    erreurs << kMessageEchecDemarrage << " : " << *erreur << std::endl;
    return kStatutEchecDemarrage;
  }
  return 0;
}

}  // namespace vestra::fenetre
