#include "lan/api.h"

#include "lan/etat.h"

namespace vestra::lan {

Reponse reponseJson(int code, const Json& corps) { return {code, kTypeJson, compact(corps)}; }

Reponse texte(int code, std::string corps) { return {code, "text/plain", std::move(corps)}; }

Reponse erreur(int code, const std::string& message) {
  Json e = Json::object();
  e["erreur"] = message;
  e["ok"] = false;
  return reponseJson(code, e);
}

// 429 while a key has to wait; `attenteMs` is the longest wait among the keys asked.
std::optional<Reponse> refusTentatives(std::int64_t attenteMs) {
  if (attenteMs <= 0) return std::nullopt;
  const std::int64_t secondes = (attenteMs + 999) / 1000;
  return erreur(429, "Trop de tentatives : réessayez dans " + std::to_string(secondes) + " s.");
}

Json corpsJson(const http::Requete& r) {
  Json v;
  if (!analyser(r.corps, v)) v = nullptr;  // not JSON: counts as null
  return v;
}

std::string libelleAppareil(const Json& corps) {
  std::string l = texteOu(corps, "device_label");
  if (l.empty()) l = kLibelleAppareilDefaut;
  return premiersCaracteres(l, 80);
}

}  // namespace vestra::lan
