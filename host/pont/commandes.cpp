/*
 * Implements the bridge's file and link commands and the text helpers they rely on.
 * enregistrerCommandesFichiers registers two handlers that share one context, holding the
 * environment reader and the opener. The save handler cleans the names, decodes the base64
 * content, writes the file atomically under Documents, and answers the path made displayable. The
 * link handler checks the address before handing it to the opener.
 */
#include "pont/commandes.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "plateforme/fichiers.h"
#include "plateforme/processus.h"

namespace fs = std::filesystem;

namespace vestra::pont {

bool decoderBase64(std::string_view texte, std::string& octets) {
  // Built on the first call. Each byte maps to its 6-bit value, or to -1 when it is outside the
  // alphabet.
  static const std::array<signed char, 256> table = [] {
    std::array<signed char, 256> t{};
    t.fill(-1);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    return t;
  }();
  octets.clear();
  // Four base64 characters give three bytes; the extra three cover a final partial group.
  octets.reserve(texte.size() / 4 * 3 + 3);
  std::uint32_t tampon = 0;
  int bits = 0;
  for (char c : texte) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') continue;
    if (c == '=') break;
    const int v = table[static_cast<unsigned char>(c)];
    if (v < 0) return false;
    // Bits accumulate in tampon, and each time at least 8 are pending the top 8 are emitted.
    // Example: "TWE" gives 18 bits, emits 'M' then 'a', and the 2 bits left over are dropped.
    tampon = (tampon << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      octets.push_back(static_cast<char>((tampon >> bits) & 0xFF));
    }
  }
  return true;
}

bool estLienWhatsApp(std::string_view url) {
  // substr clamps to the string's length, so a URL shorter than the prefix simply compares
  // unequal.
  if (url.substr(0, kPrefixeWhatsApp.size()) != kPrefixeWhatsApp) return false;
  for (char c : url) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

std::string texteAffichable(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    // The lead byte gives the sequence length. Bytes 0x80 to 0xC1 and 0xF5 to 0xFF leave n at 0,
    // which is always invalid: these are lone continuation bytes, overlong 2-byte leads, and leads
    // beyond the Unicode range.
    if (c < 0x80) n = 1;
    else if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) n = 3;
    else if (c >= 0xF0 && c <= 0xF4) n = 4;
    bool valide = n > 0 && i + n <= s.size();
    for (std::size_t k = 1; valide && k < n; ++k) valide = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    // Overlong and surrogate forms of 3- and 4-byte sequences.
    if (valide && n == 3) {
      const auto c1 = static_cast<unsigned char>(s[i + 1]);
      valide = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);
    }
    if (valide && n == 4) {
      const auto c1 = static_cast<unsigned char>(s[i + 1]);
      // F4 followed by a second byte of 0x90 or more would encode a value past U+10FFFF.
      valide = !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
    }
    if (valide) {
      r.append(s.substr(i, n));
      i += n;
    } else {
      r.append("\xEF\xBF\xBD");
      // Only the lead byte is skipped, so each following byte is judged on its own: C3 41 gives
      // U+FFFD and then 'A'.
      i += 1;
    }
  }
  return r;
}

void enregistrerCommandesFichiers(Repartiteur& repartiteur, ContexteCommandes contexte) {
  // An empty opener is filled in before the context is shared, so the handlers can call
  // ctx->ouvrir without checking it.
  if (!contexte.ouvrir) contexte.ouvrir = plateforme::ouvrirAvecApplication;
  auto ctx = std::make_shared<ContexteCommandes>(std::move(contexte));

  repartiteur.enregistrer(Commande{
      "enregistrer_fichier_local",
      {{"dossierApp", TypeJson::Texte},
       {"nomFichier", TypeJson::Texte},
       {"contenuBase64", TypeJson::Texte},
       {"ouvrirApres", TypeJson::Booleen}},
      false,
      {},
      [ctx](const Json& a) -> Resultat {
        // The dispatcher has already checked that each declared argument is present with its
        // declared type, so get_ref cannot meet a wrong type here.
        const std::string dossier = plateforme::nettoyerNom(a["dossierApp"].get_ref<const std::string&>(), "VESTRA");
        const std::string nom =
            plateforme::nettoyerNom(a["nomFichier"].get_ref<const std::string&>(), "document-vestra.pdf");
        std::string octets;
        if (!decoderBase64(a["contenuBase64"].get_ref<const std::string&>(), octets)) {
          return Resultat::echec(kErreurBase64);
        }
        const fs::path cibleDossier = plateforme::dossierDocuments(ctx->env) / dossier;
        std::error_code ec;
        fs::create_directories(cibleDossier, ec);
        if (ec) return Resultat::echec("Création dossier impossible : " + ec.message());
        const fs::path cible = cibleDossier / nom;
        // Through a temporary file: a failure half-way never leaves a truncated
        // document in place of the previous one.
        if (auto erreur = plateforme::ecrireFichierAtomique(cible, octets, plateforme::Acces::Usuel)) {
          return Resultat::echec("Écriture fichier impossible : " + *erreur);
        }
        if (a["ouvrirApres"].get<bool>()) {
          ctx->ouvrir(cible.string());  // outcome not reported
        }
        // The answer is the full path, with invalid UTF-8 replaced so that it fits in JSON text.
        return Resultat::succes(texteAffichable(cible.string()));
      }});

  repartiteur.enregistrer(
      Commande{"ouvrir_url_externe", {{"url", TypeJson::Texte}}, false, {}, [ctx](const Json& a) -> Resultat {
                 const auto& url = a["url"].get_ref<const std::string&>();
                 if (!estLienWhatsApp(url)) return Resultat::echec(kRefusLien);
                 if (auto erreur = ctx->ouvrir(url)) {
                   return Resultat::echec("Ouverture externe impossible : " + *erreur);
                 }
                 return Resultat::succes();
               }});
}

}  // namespace vestra::pont
