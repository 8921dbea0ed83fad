#pragma once
// Page assets compiled into the program, Brotli-compressed, looked up by their path from
// the page root ("/index.html", "/assets/…"). One store serves the window's scheme
// handler, the headless loopback server and the LAN team server.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vestra::assets {

struct Asset {
  const char* chemin;           // "/index.html"
  const char* typeContenu;      // "text/html; charset=utf-8"
  const unsigned char* brotli;  // compressed bytes
  std::size_t tailleBrotli;
  std::size_t tailleOriginale;
};

class Magasin {
 public:
  // The table must stay alive as long as the store (generated tables are static).
  explicit Magasin(std::span<const Asset> table);

  // Exact lookup after normalisation: "" and "/" mean "/index.html", a missing leading
  // "/" is added, query and fragment are ignored. nullptr when absent.
  const Asset* trouver(std::string_view chemin) const;

  // Decompressed content; nullopt when absent or corrupt.
  std::optional<std::string> lire(std::string_view chemin) const;

  std::span<const Asset> tous() const { return table_; }

 private:
  std::span<const Asset> table_;  // sorted by path by the generator
};

// Decompresses one asset; false when the compressed bytes are corrupt.
bool decompresser(const Asset& asset, std::string& sortie);

// Normalises a request path as trouver() does ("/" -> "/index.html", no query/fragment).
std::string normaliserChemin(std::string_view chemin);

// The page built into this program (the dist/ folder at build time).
const Magasin& magasinPage();

}  // namespace vestra::assets
