#pragma once
// The bridge's own commands: saving a file into the Documents folder and opening a
// WhatsApp click-to-chat link.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plateforme/dossiers.h"
#include "pont/repartiteur.h"

namespace vestra::pont {

// Prefix of WhatsApp's click-to-chat links: the only external addresses the page may open.
inline constexpr std::string_view kPrefixeWhatsApp = "https://wa.me/";

struct ContexteCommandes {
  plateforme::LecteurEnv env = plateforme::environnementProcessus();
  // Opens a file or an address with its default application; answers the failure's
  // cause, if any.
  std::function<std::optional<std::string>(const std::string&)> ouvrir;
};

// Fills `ouvrir` with the system's own opener when it is empty.
void enregistrerCommandesFichiers(Repartiteur& repartiteur, ContexteCommandes contexte = {});

// Base64 with ASCII white space ignored, decoding stopped at the first "=", trailing
// bits dropped. False on any other character.
bool decoderBase64(std::string_view texte, std::string& octets);

// The exact prefix check (case included), and no control characters in the address.
bool estLienWhatsApp(std::string_view url);

// Invalid UTF-8 sequences replaced by U+FFFD, so any path can travel as JSON text.
std::string texteAffichable(std::string_view octets);

inline constexpr const char* kErreurBase64 = "Caractère base64 invalide";
inline constexpr const char* kRefusLien =
    "Seule l'ouverture volontaire d'un lien WhatsApp (https://wa.me/…) est autorisée";

}  // namespace vestra::pont
