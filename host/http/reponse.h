#pragma once
// HTTP/1.1 response writer of both servers: the status line and the header fields
// each server chooses, in its order, then the body.
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "plateforme/reseau.h"

namespace vestra::http {

struct ChampReponse {
  std::string_view nom;
  std::string_view valeur;
};

// Reason phrase of a status code ("Internal Server Error" for a code it does not know).
const char* raison(int code);

// "HTTP/1.1 <code> <reason>", one line per field, then the blank line.
std::string teteReponse(int code, std::span<const ChampReponse> champs);
inline std::string teteReponse(int code, std::initializer_list<ChampReponse> champs) {
  return teteReponse(code, std::span<const ChampReponse>(champs.begin(), champs.size()));
}

// Sends the head, the body and its further pieces in order (gathered writes; the
// pieces are shared with other answers, never copied). False on error or time-out.
bool envoyerReponse(const reseau::Socket& s, std::string_view tete, std::string_view corps,
                    std::span<const std::shared_ptr<const std::string>> suite = {});

}  // namespace vestra::http
