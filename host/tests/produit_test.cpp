/*
 * Checks that each product constant compiled into the host equals the same key in the product JSON
 * file, so the host and the page cannot disagree.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "produit.h"

// The host's product constants must be the ones the page reads from produit.json.
TEST(Produit, ConstantesLuesDuFichierProduit) {
  std::ifstream fichier(VESTRA_PRODUIT_JSON);
  ASSERT_TRUE(fichier) << VESTRA_PRODUIT_JSON;
  const auto produitJson = nlohmann::json::parse(fichier);
  const std::pair<const char*, const char*> constantes[] = {
      {"nom", produit::kNom},         {"identifiantPaquet", produit::kIdentifiantPaquet},
      {"version", produit::kVersion}, {"prefixe", produit::kPrefixe},
      {"famille", produit::kFamille}, {"whatsappSupport", produit::kWhatsappSupport},
      {"hoteMaj", produit::kHoteMaj},
  };
  for (const auto& [cle, valeur] : constantes) {
    // Checked first because at() throws on a missing key, which would hide which key was absent.
    ASSERT_TRUE(produitJson.contains(cle)) << cle;
    EXPECT_EQ(produitJson.at(cle).get<std::string>(), valeur) << cle;
  }
}
