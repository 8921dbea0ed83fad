// Build tool: compresses every file of a folder with Brotli into a C++ source that
// defines one asset table and the function returning its store.
// Usage: generer_assets <folder> <output.cpp> <function name>
// A missing folder gives an empty table (the page was not built yet).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <brotli/encode.h>

#include "http/types_contenu.h"

namespace fs = std::filesystem;

namespace {

std::string lireFichier(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream o;
  o << f.rdbuf();
  return o.str();
}

bool estTexte(const std::string& type) {
  return type.rfind("text/", 0) == 0 || type.find("json") != std::string::npos ||
         type.find("svg") != std::string::npos || type.find("xml") != std::string::npos;
}

std::string compresser(const std::string& donnees, bool texte) {
  std::vector<std::uint8_t> sortie(BrotliEncoderMaxCompressedSize(donnees.size()) + 16);
  std::size_t taille = sortie.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, texte ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC,
                             donnees.size(), reinterpret_cast<const std::uint8_t*>(donnees.data()), &taille,
                             sortie.data())) {
    throw std::runtime_error("compression Brotli impossible");
  }
  return std::string(reinterpret_cast<const char*>(sortie.data()), taille);
}

std::string litteralC(const std::string& s) {
  std::string r = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      r.push_back('\\');
      r.push_back(static_cast<char>(c));
    } else if (c < 0x20 || c >= 0x7F) {
      char b[8];
      std::snprintf(b, sizeof b, "\\%03o", c);
      r += b;
    } else {
      r.push_back(static_cast<char>(c));
    }
  }
  return r + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage : generer_assets <dossier> <sortie.cpp> <fonction>\n";
    return 2;
  }
  const fs::path racine = argv[1];
  const fs::path sortie = argv[2];
  const std::string fonction = argv[3];
  try {
    std::vector<std::string> chemins;
    if (fs::is_directory(racine)) {
      for (const auto& e : fs::recursive_directory_iterator(racine)) {
        if (!e.is_regular_file()) continue;
        chemins.push_back("/" + fs::relative(e.path(), racine).generic_string());
      }
    } else {
      std::cerr << "generer_assets : dossier absent (" << racine << "), table vide\n";
    }
    // The store looks paths up by binary search on this order (strcmp).
    std::sort(chemins.begin(), chemins.end());

    std::ostringstream o;
    o << "// Generated at build time by generer_assets from " << racine.filename().string()
      << "/: do not edit.\n#include \"assets/magasin.h\"\n\nnamespace {\n";
    std::ostringstream table;
    std::size_t total = 0, totalBrotli = 0;
    for (std::size_t i = 0; i < chemins.size(); ++i) {
      const std::string donnees = lireFichier(racine / chemins[i].substr(1));
      const std::string type = vestra::http::typeContenu(chemins[i]);
      const std::string br = compresser(donnees, estTexte(type));
      total += donnees.size();
      totalBrotli += br.size();
      o << "alignas(16) const unsigned char d" << i << "[" << std::max<std::size_t>(br.size(), 1) << "] = {";
      for (std::size_t k = 0; k < br.size(); ++k) {
        if (k % 24 == 0) o << "\n";
        o << static_cast<unsigned>(static_cast<unsigned char>(br[k])) << ',';
      }
      o << "};\n";
      table << "    {" << litteralC(chemins[i]) << ", " << litteralC(type) << ", d" << i << ", " << br.size() << "u, "
            << donnees.size() << "u},\n";
    }
    if (chemins.empty()) {
      o << "const vestra::assets::Asset* const table = nullptr;\n";
    } else {
      o << "const vestra::assets::Asset table[] = {\n" << table.str() << "};\n";
    }
    o << "}  // namespace\n\nnamespace vestra::assets {\nconst Magasin& " << fonction << "() {\n"
      << "  static const Magasin magasin(std::span<const Asset>(table, " << chemins.size() << "u));\n"
      << "  return magasin;\n}\n}  // namespace vestra::assets\n";

    // Rewrite only on change, so an unchanged page does not recompile the host.
    const std::string texte = o.str();
    if (!fs::exists(sortie) || lireFichier(sortie) != texte) {
      std::ofstream f(sortie, std::ios::binary | std::ios::trunc);
      f << texte;
      if (!f) throw std::runtime_error("écriture de " + sortie.string() + " impossible");
    }
    std::cout << "generer_assets : " << chemins.size() << " fichiers, " << total << " -> " << totalBrotli
              << " octets\n";
  } catch (const std::exception& e) {
    std::cerr << "generer_assets : " << e.what() << "\n";
    return 1;
  }
  return 0;
}
