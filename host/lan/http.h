#pragma once
// HTTP/1.1 request reader and response writer: one request per connection,
// fixed limits, answers closed with "Connection: close". The reader is fed bytes
// (so that it can be driven without a socket) and has its limits as parameters.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plateforme/reseau.h"

namespace vestra::http {

struct Limites {
  std::size_t tailleLecture = 4096;  // bytes asked for per read
  std::size_t enteteMax = 65535;     // header bytes received without "\r\n\r\n"
  std::size_t corpsMax = 4194304;    // content length cap
  int delaiLectureMs = 5000;
  int delaiEcritureMs = 5000;
};

struct Requete {
  std::string methode;
  std::string cible;
  std::string chemin;         // target before its first "?", as received
  std::string chaineRequete;  // target after its first "?"
  std::string jeton;          // bearer token, empty when none
  std::size_t longueurContenu = 0;
  std::string corps;
};

class LecteurRequete {
 public:
  enum class Etat { Entete, Corps, Complet, Rejet };

  explicit LecteurRequete(Limites limites = {});
  // Feeds received bytes; answers the new state.
  Etat ajouter(std::string_view octets);
  // The peer stopped sending (end of stream, read error or time-out).
  Etat finFlux();
  Etat etat() const { return etat_; }
  const Requete& requete() const { return requete_; }
  Requete& requete() { return requete_; }

 private:
  Limites limites_;
  Etat etat_ = Etat::Entete;
  std::string tampon_;
  Requete requete_;
  bool analyserEntete(std::string_view bloc);
};

// Reads one request from a connected socket (sets its time-outs).
// False when the request is malformed or the peer left before the end of headers.
bool lireRequete(const reseau::Socket& s, const Limites& limites, Requete& requete);

struct Reponse {
  int code = 200;
  std::string type;
  std::string corps;
  // Further body pieces sent after `corps`, shared with other answers (large texts
  // kept by the server are sent without being copied for each connection).
  std::vector<std::shared_ptr<const std::string>> suite;

  std::size_t tailleCorps() const;
  std::string corpsComplet() const;
};

const char* raison(int code);
// Status line and headers, ending with the blank line.
std::string entete(int code, std::string_view type, std::size_t longueur);
bool ecrireReponse(const reseau::Socket& s, const Reponse& r);

// Text helpers shared by the router.
std::string utf8Remplace(std::string_view octets);  // invalid sequences -> U+FFFD
std::string_view rogner(std::string_view t);        // ASCII white space both ends
std::string minuscules(std::string_view t);         // ASCII letters only
// Query string: decoded as a whole, then split; the first pair named `nom` wins.
std::string valeurParametre(std::string_view chaineRequete, std::string_view nom);

}  // namespace vestra::http
