/*
 * Maps a path to a content type from the extension of its last segment. The extension is
 * lowercased and compared exactly against a fixed table, and anything without a dot or absent from
 * the table is "application/octet-stream".
 */
#include "http/types_contenu.h"

#include <algorithm>
#include <cctype>

namespace vestra::http {

std::string typeContenu(std::string_view chemin) {
  // Only the part after the last "/" is searched, so a dot in a folder name, as in
  // "/dossier.v2/fichier", gives no extension.
  const auto barre = chemin.find_last_of('/');
  const auto nom = barre == std::string_view::npos ? chemin : chemin.substr(barre + 1);
  const auto point = nom.find_last_of('.');
  if (point == std::string_view::npos) return "application/octet-stream";
  std::string ext(nom.substr(point + 1));
  // The cast to unsigned char keeps std::tolower defined for bytes above 0x7F.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  struct Type {
    const char* ext;
    const char* type;
  };
  static constexpr Type types[] = {
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"webmanifest", "application/manifest+json"},
      {"txt", "text/plain; charset=utf-8"},
      {"xml", "application/xml"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"avif", "image/avif"},
      {"ico", "image/x-icon"},
      {"woff2", "font/woff2"},
      {"woff", "font/woff"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"wasm", "application/wasm"},
      {"pdf", "application/pdf"},
  };
  // A linear scan over the table; the first exact match is returned.
  for (const auto& t : types) {
    if (ext == t.ext) return t.type;
  }
  return "application/octet-stream";
}

}  // namespace vestra::http
