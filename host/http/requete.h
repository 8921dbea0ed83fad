#pragma once
// HTTP/1.1 request reader of both servers of the host, the LAN team server and the
// bridge's loopback transport: one request per connection, limits as parameters.
// The reader is fed bytes, so that tests and the fuzzer drive it without a socket.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plateforme/reseau.h"

namespace vestra::http {

// How the header block is read. Each server keeps the syntax its clients have met.
enum class Syntaxe {
  // LAN team server: invalid UTF-8 replaced first; the first two words of the first
  // line are the method and the target; lines end with LF (a CR before it dropped) and
  // a line without ":" is skipped; a malformed Content-Length counts as 0 and a larger
  // one as `corpsMax`; bytes past the body are ignored; a body cut short ends the
  // request as it is.
  Tolerante,
  // Bridge transport, where the page's secret travels: "METHOD SP target SP HTTP/..."
  // with a target starting with "/"; lines end with CRLF and each needs a name before
  // ":"; Transfer-Encoding, a second Content-Length, Host, Authorization or Origin, a
  // malformed Content-Length or a byte past the body make the request invalid; a
  // Content-Length above `corpsMax`, or an end of headers past `enteteMax`, too large;
  // a body cut short interrupts it.
  Stricte,
};

struct Limites {
  std::size_t tailleLecture = 4096;  // bytes asked for per read
  std::size_t enteteMax = 65535;     // header bytes received without "\r\n\r\n"
  std::size_t corpsMax = 4194304;    // content length cap
  int delaiLectureMs = 5000;
  int delaiEcritureMs = 5000;
  // Whole-request deadlines (0: none): a client that sends one byte now and then
  // must not hold its connection for longer than these.
  int delaiEnteteMs = 10000;  // from the first read to the end of the header block
  int delaiCorpsMs = 15000;   // from the end of the header block to the end of the body
  Syntaxe syntaxe = Syntaxe::Tolerante;
};

struct Champ {
  std::string nom;  // lower case
  std::string valeur;
};

struct Requete {
  std::string methode;
  std::string chemin;          // target before its first "?" ("?" or "#" in the strict syntax), as received
  std::vector<Champ> entetes;  // in the order received, values trimmed
  std::string corps;
  std::string cible;          // the whole target
  std::string chaineRequete;  // target after its first "?"
  std::string jeton;          // "Bearer " or "bearer " token of the last Authorization, empty when none
  std::size_t longueurContenu = 0;
  std::string adressePair;  // "a.b.c.d" of the connected peer when the server sets it, else empty

  // Value of the last header named `nom` (lower case); nullptr when absent.
  const std::string* entete(std::string_view nom) const;
};

// What reading one request came to.
enum class Lecture { Complete, Invalide, TropGrande, Interrompue };

class LecteurRequete {
 public:
  enum class Etat { Entete, Corps, Complet, Rejet };

  explicit LecteurRequete(Limites limites = {});
  // Feeds received bytes; answers the new state.
  Etat ajouter(std::string_view octets);
  // The peer stopped sending (end of stream, read error or time-out).
  Etat finFlux();
  Etat etat() const { return etat_; }
  // Why the request was refused; Complete while it is not.
  Lecture issue() const { return issue_; }
  // Body bytes still expected (0 outside the body).
  std::size_t corpsRestant() const;
  // Lowers the body's cap once the target is known: false when the announced length
  // is larger (the body is then not read).
  bool plafonnerCorps(std::size_t maximum);
  // The body is not wanted (an endpoint without one): what came is dropped and
  // nothing more is read.
  void ignorerCorps();
  const Limites& limites() const { return limites_; }
  // The request as far as it was read (its method is known as soon as its first line is).
  const Requete& requete() const { return requete_; }
  Requete& requete() { return requete_; }

 private:
  Limites limites_;
  Etat etat_ = Etat::Entete;
  Lecture issue_ = Lecture::Complete;
  std::string tampon_;
  Requete requete_;

  Etat rejeter(Lecture issue);
  Lecture analyserTolerante(std::string_view bloc);
  Lecture analyserStricte(std::string_view bloc);
};

// Reads one request from a connected socket, after setting its time-outs. `requete`
// receives what was read even when the request is refused.
Lecture lireRequete(const reseau::Socket& s, const Limites& limites, Requete& requete);
// The same in two steps, for a server that looks at the head before it takes the body:
// the header block (with whatever body bytes came with it) within the head deadline,
// then the rest of the body within the body deadline.
Lecture lireEntete(const reseau::Socket& s, LecteurRequete& lecteur);
Lecture lireCorps(const reseau::Socket& s, LecteurRequete& lecteur);

}  // namespace vestra::http
