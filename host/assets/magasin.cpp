/*
 * Serves the embedded page assets from a table sorted by path. A request is normalised into the
 * generator's path form, found by binary search, then Brotli-decoded into a new string. The table
 * is only viewed, so its storage must outlive the store.
 */
#include "assets/magasin.h"

#include <algorithm>
#include <cstring>

#include <brotli/decode.h>

namespace vestra::assets {

// Cuts at the first '?' or '#', adds a missing leading '/' and maps the bare root to the index.
// For example, "assets/a.js?v=2" gives "/assets/a.js", while "" and "?x" both give "/index.html".
std::string normaliserChemin(std::string_view chemin) {
  const auto fin = chemin.find_first_of("?#");
  if (fin != std::string_view::npos) chemin = chemin.substr(0, fin);
  std::string r;
  if (chemin.empty() || chemin.front() != '/') r.push_back('/');
  r.append(chemin);
  if (r == "/") r = "/index.html";
  return r;
}

Magasin::Magasin(std::span<const Asset> table) : table_(table) {}

const Asset* Magasin::trouver(std::string_view chemin) const {
  const std::string cle = normaliserChemin(chemin);
  auto it = std::lower_bound(table_.begin(), table_.end(), cle,
                             [](const Asset& a, const std::string& c) { return std::strcmp(a.chemin, c.c_str()) < 0; });
  // lower_bound gives the first entry not below the key, so equality must still be checked.
  if (it == table_.end() || cle != it->chemin) return nullptr;
  return &*it;
}

bool decompresser(const Asset& asset, std::string& sortie) {
  sortie.resize(asset.tailleOriginale);
  std::size_t taille = asset.tailleOriginale;
  // An empty original is accepted without decoding, provided it has compressed bytes.
  if (asset.tailleOriginale == 0) return asset.tailleBrotli > 0;
  const auto rc = BrotliDecoderDecompress(asset.tailleBrotli, asset.brotli, &taille,
                                          reinterpret_cast<std::uint8_t*>(sortie.data()));
  if (rc != BROTLI_DECODER_RESULT_SUCCESS || taille != asset.tailleOriginale) {
    sortie.clear();
    return false;
  }
  return true;
}

std::optional<std::string> Magasin::lire(std::string_view chemin) const {
  const Asset* a = trouver(chemin);
  if (a == nullptr) return std::nullopt;
  std::string s;
  if (!decompresser(*a, s)) return std::nullopt;
  return s;
}

}  // namespace vestra::assets
