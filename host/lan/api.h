#pragma once
// Pieces every endpoint of the LAN team protocol answers with: JSON answers, the
// protocol's error object, the request body read as JSON, the device's label.
#include <cstdint>
#include <optional>
#include <string>

#include "http/requete.h"
#include "lan/json_outils.h"
#include "lan/reponse.h"

namespace vestra::lan {

inline constexpr const char* kTypeJson = "application/json; charset=utf-8";

Reponse reponseJson(int code, const Json& corps);
Reponse texte(int code, std::string corps);
// {"erreur": message, "ok": false} with the status.
Reponse erreur(int code, const std::string& message);
// 429 while a key has to wait; `attenteMs` is the longest wait among the keys asked.
std::optional<Reponse> refusTentatives(std::int64_t attenteMs);
// Bodies of the API: a change is one record (at most 64 fields of scalars) in a few
// members, so a deeper or larger text is not one a device sends.
inline constexpr BornesJson kBornesCorps{16, 1024};
// Parses running at once across the server (the others wait their turn).
inline constexpr std::size_t kAnalysesSimultanees = 4;

// The body as JSON; a body that is not JSON, or past kBornesCorps, counts as null.
Json corpsJson(const http::Requete& r);
// `device_label` of a body, at most 80 characters, the default label when empty.
std::string libelleAppareil(const Json& corps);

}  // namespace vestra::lan
