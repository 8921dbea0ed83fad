#pragma once
// Thin socket layer for the LAN team server, discovery and the loopback transport.
// Every system call is behind these functions: reseau_posix.cpp (BSD sockets) and
// reseau_windows.cpp (Winsock 2), the portable parts in reseau.cpp.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vestra::reseau {

#ifdef _WIN32
using Descripteur = std::uintptr_t;
inline constexpr Descripteur kDescripteurInvalide = ~static_cast<std::uintptr_t>(0);
#else
using Descripteur = int;
inline constexpr Descripteur kDescripteurInvalide = -1;
#endif

// Error code of the last failed call on this thread, and its system description.
int derniereErreur();
std::string texteErreur(int code);

// IPv4 address and port, both kept in host byte order.
struct AdresseIPv4 {
  std::uint32_t ip = 0;
  std::uint16_t port = 0;

  // "a.b.c.d" (no port). Refuses anything else.
  static std::optional<AdresseIPv4> depuisTexte(std::string_view texte, std::uint16_t port);
  // "a.b.c.d:port".
  static std::optional<AdresseIPv4> depuisTexteAvecPort(std::string_view texte);
  std::string texteIp() const;
  bool operator==(const AdresseIPv4&) const = default;
};

// Owns one socket descriptor; closes it on destruction. Move-only.
class Socket {
 public:
  Socket() = default;
  explicit Socket(Descripteur d) : d_(d) {}
  ~Socket() { fermer(); }
  Socket(Socket&& autre) noexcept : d_(autre.liberer()) {}
  Socket& operator=(Socket&& autre) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  Descripteur fd() const { return d_; }
  bool valide() const { return d_ != kDescripteurInvalide; }
  void fermer();
  Descripteur liberer();

 private:
  Descripteur d_ = kDescripteurInvalide;
};

// ---- TCP ----

// Binds and listens. On failure returns an invalid socket and sets `erreur`.
Socket ecouterTcp(const AdresseIPv4& adresse, int fileAttente, int& erreur);
std::optional<AdresseIPv4> adresseLocale(const Socket& s, int& erreur);
// Address of the connected peer (IPv4 only).
std::optional<AdresseIPv4> adresseDistante(const Socket& s, int& erreur);
bool rendreNonBloquant(const Socket& s, bool nonBloquant, int& erreur);

enum class Attente { Pret, Delai, Erreur };
// Waits until `s` is readable (or has a pending connection), at most `delaiMs`.
Attente attendreLecture(const Socket& s, int delaiMs);

enum class Acceptation { Connexion, Aucune, Refusee, Erreur };

// Listening socket that keeps one spare descriptor: when the process runs out of
// descriptors, the spare is released to accept and close the excess connection
// at once, instead of leaving it in the backlog and spinning on it.
class Ecoute {
 public:
  Ecoute() = default;
  explicit Ecoute(Socket s);
  ~Ecoute();
  Ecoute(Ecoute&& autre) noexcept;
  Ecoute& operator=(Ecoute&& autre) noexcept;
  Ecoute(const Ecoute&) = delete;
  Ecoute& operator=(const Ecoute&) = delete;
  const Socket& socket() const { return socket_; }
  bool valide() const { return socket_.valide(); }
  Acceptation accepter(Socket& client, int& erreur);
  void fermer();

 private:
  Socket socket_;
  int reserve_ = -1;
  void ouvrirReserve();
  void fermerReserve();
};

bool definirDelais(const Socket& s, int lectureMs, int ecritureMs);
// >0: bytes read; 0: end of stream; <0: error or time-out.
long recevoir(const Socket& s, char* tampon, std::size_t taille);
// Sends everything (two pieces, gathered); false on error or time-out.
bool envoyerTout(const Socket& s, std::string_view a, std::string_view b = {});
// Sends every piece in order (gathered writes); false on error or time-out.
bool envoyerMorceaux(const Socket& s, std::vector<std::string_view> morceaux);
// Half-close: tells the peer nothing more will come.
void fermerEcriture(const Socket& s);
// True when the connected peer is this computer: 127.0.0.0/8 or ::1.
bool pairBoucleLocale(const Socket& s);
// Connects within `delaiMs`; the returned socket is blocking.
Socket connecterTcp(const AdresseIPv4& adresse, int delaiMs, int& erreur);
// The same from a chosen local address (port 0: any), e.g. 127.0.0.2 to test the
// checks of a peer's address.
Socket connecterTcpDepuis(const AdresseIPv4& source, const AdresseIPv4& adresse, int delaiMs, int& erreur);

// ---- UDP ----

Socket ouvrirUdp(const AdresseIPv4& liaison, int& erreur);
bool autoriserDiffusion(const Socket& s);
bool envoyerVers(const Socket& s, std::string_view donnees, const AdresseIPv4& cible);
long recevoirDe(const Socket& s, char* tampon, std::size_t taille, AdresseIPv4& source);
// UDP "connect": fixes the peer, sends nothing; used to learn the local route.
bool connecterUdp(const Socket& s, const AdresseIPv4& cible);

}  // namespace vestra::reseau
