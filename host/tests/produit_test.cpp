#include <gtest/gtest.h>

#include <string>

#include "produit.h"

// The host's product constants must be the ones the page reads from produit.json.
TEST(Produit, ConstantesLuesDuFichierProduit) {
  EXPECT_EQ(std::string(produit::kNom), "VESTRA Orvalis");
  EXPECT_EQ(std::string(produit::kIdentifiantPaquet), "com.vestra.orvalis");
  EXPECT_EQ(std::string(produit::kPrefixe), "ORV");
}
