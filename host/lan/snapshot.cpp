#include "lan/snapshot.h"

#include "http/negociation.h"
#include "lan/api.h"
#include "lan/compression.h"

namespace vestra::lan {

namespace {

// 64-bit FNV-1a, in hexadecimal: a digest of the session's own part of the body.
std::string empreinte(std::string_view texte) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : texte) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string r(16, '0');
  for (int i = 15; i >= 0; --i, h >>= 4) r[static_cast<std::size_t>(i)] = kHex[h & 0xF];
  return r;
}

// Entity tag of a snapshot answer, from what its body is made of: the revision and the
// generation of the shared part (every pushed snapshot and accepted change moves
// them), this run of the server (both counters start again with the program), and a
// digest of the session's public account (another account, or an account changed
// without any revision, as at a first sign-in). The gzip body is another
// representation, so it has another tag.
std::string etiquetteSnapshot(const EtatServeur::PartageSnapshot& p, const std::string& instance,
                              std::string_view compte, bool gzip) {
  return "\"r" + std::to_string(p.revision) + "-" + std::to_string(p.generation) + "-" + instance + "-" +
         empreinte(compte) + (gzip ? "-gz\"" : "\"");
}

}  // namespace

Reponse info(EtatServeur& e) {
  std::lock_guard verrou(e.verrou);
  Json r = Json::object();
  r["app_nom"] = e.appNom;
  r["app_version"] = e.appVersion;
  r["mode_principal"] = true;
  r["ok"] = true;
  r["revision"] = e.revision;
  r["structure_nom"] = e.nomStructure();
  return reponseJson(200, r);
}

Reponse snapshot(EtatServeur& e, const http::Requete& req) {
  std::string compte;
  std::shared_ptr<const EtatServeur::PartageSnapshot> partage;
  std::string instance;
  {
    std::lock_guard verrou(e.verrou);
    auto v = e.verifierSession(req.jeton);
    if (!v.ok()) return erreur(v.code, v.message);
    // Members in ascending order: compte, ok, revision, structure, tables, tombstones.
    compte = "{\"compte\":" + compact(comptePublic(e.comptes[v.compte]));
    partage = e.partageSnapshot();
    instance = e.instance();
  }
  // From here on only immutable pieces are read: compressing them does not hold the
  // state lock.
  const bool gzip = http::accepteGzip(req);
  Reponse r{200, kTypeJson, {}};
  r.etiquette = etiquetteSnapshot(*partage, instance, compte, gzip);
  if (http::etiquetteConnue(req, r.etiquette)) {
    r.code = 304;
    r.type.clear();
    return r;
  }
  const std::shared_ptr<const MorceauPartage> morceaux[] = {partage->milieu, partage->tables, partage->fin};
  if (!gzip) {
    r.corps = std::move(compte);
    for (const auto& m : morceaux) r.suite.push_back(texteDe(m));
    return r;
  }
  // One gzip member: this session's account compressed now, the shared pieces
  // compressed once for every session, then the end of the stream.
  const Deflate tete = deflater(compte);
  std::uint32_t crc = tete.crc;
  std::uint64_t longueur = tete.longueur;
  r.corps.reserve(enteteGzip().size() + tete.octets.size());
  r.corps.append(enteteGzip()).append(tete.octets);
  for (const auto& m : morceaux) {
    const Deflate& d = m->deflate();
    crc = combinerCrc(crc, d.crc, d.longueur);
    longueur += d.longueur;
    r.suite.push_back(deflateDe(m));
  }
  r.suite.push_back(std::make_shared<const std::string>(finGzip(crc, longueur)));
  r.gzip = true;
  return r;
}

}  // namespace vestra::lan
