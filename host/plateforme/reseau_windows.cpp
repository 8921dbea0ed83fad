// The socket layer on Windows (Winsock 2).
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>
#include <mswsock.h>
#include <windows.h>
// clang-format on

#include <algorithm>

#include "plateforme/reseau.h"
#include "plateforme/texte_windows.h"

namespace vestra::reseau {

namespace {

// Winsock is started once for the whole process, before the first socket.
bool winsockPret() {
  // The lambda runs only on the first call, with thread-safe static initialization. A failed
  // WSAStartup is remembered, so every later socket creation fails at once with WSANOTINITIALISED
  // and nothing is retried.
  static const bool pret = [] {
    WSADATA donnees{};
    return WSAStartup(MAKEWORD(2, 2), &donnees) == 0;
  }();
  return pret;
}

// Socket keeps its handle as a Descripteur; each Winsock call here gets it back as a SOCKET
// through this cast.
SOCKET brut(const Socket& s) { return static_cast<SOCKET>(s.fd()); }

sockaddr_in versSockaddr(const AdresseIPv4& a) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(a.ip);
  sa.sin_port = htons(a.port);
  return sa;
}

// The inverse of versSockaddr: network byte order back to host order.
AdresseIPv4 depuisSockaddr(const sockaddr_in& sa) { return AdresseIPv4{ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)}; }

// A socket no child process inherits.
Socket nouveau(int type, int protocole, int& erreur) {
  // On any failure the code goes to erreur and a default, invalid Socket is returned; callers test
  // valide().
  if (!winsockPret()) {
    erreur = WSANOTINITIALISED;
    return {};
  }
  const SOCKET s = WSASocketW(AF_INET, type, protocole, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) {
    erreur = WSAGetLastError();
    return {};
  }
  return Socket(static_cast<Descripteur>(s));
}

// Shared by adresseLocale and adresseDistante, which pass getsockname or getpeername as lire. A
// family other than AF_INET is refused with WSAEAFNOSUPPORT, because AdresseIPv4 holds only IPv4.
std::optional<AdresseIPv4> adresseDuSocket(int (*lire)(SOCKET, sockaddr*, int*), const Socket& s, int& erreur) {
  sockaddr_in sa{};
  int longueur = sizeof sa;
  if (lire(brut(s), reinterpret_cast<sockaddr*>(&sa), &longueur) != 0) {
    erreur = WSAGetLastError();
    return std::nullopt;
  }
  if (sa.sin_family != AF_INET) {
    erreur = WSAEAFNOSUPPORT;
    return std::nullopt;
  }
  return depuisSockaddr(sa);
}

// These wrappers give the two Winsock calls the exact function type that adresseDuSocket takes.
int WSAAPI lireLocale(SOCKET s, sockaddr* a, int* l) { return ::getsockname(s, a, l); }
int WSAAPI lireDistante(SOCKET s, sockaddr* a, int* l) { return ::getpeername(s, a, l); }

// Sends the buffers in order until all are gone.
bool envoyerTampons(const Socket& s, std::vector<std::string_view> morceaux) {
  // premier indexes the first piece not yet fully sent. morceaux is taken by value so its views
  // can be shortened in place as bytes go out.
  std::size_t premier = 0;
  std::vector<WSABUF> tampons;
  while (premier < morceaux.size()) {
    // Empty pieces at the front are skipped before a batch is built, so WSASend never gets zero
    // buffers. When every piece is empty, nothing is sent and true is returned.
    if (morceaux[premier].empty()) {
      ++premier;
      continue;
    }
    tampons.clear();
    // At most 64 buffers go into one WSASend; later pieces wait for the next round.
    for (std::size_t i = premier; i < morceaux.size() && tampons.size() < 64; ++i) {
      if (morceaux[i].empty()) continue;
      // A piece over 1 GiB is offered 1 GiB at a time so its length fits a ULONG; the rest stays
      // in the view for the next round.
      const ULONG n = morceaux[i].size() > (1u << 30) ? (1u << 30) : static_cast<ULONG>(morceaux[i].size());
      tampons.push_back(WSABUF{n, const_cast<char*>(morceaux[i].data())});
    }
    DWORD envoyes = 0;
    // Any failure, a send time-out included, returns false; how many bytes already left is not
    // reported.
    if (WSASend(brut(s), tampons.data(), static_cast<DWORD>(tampons.size()), &envoyes, 0, nullptr, nullptr) != 0) {
      return false;
    }
    // WSASend may take fewer bytes than offered, so the count is walked over the pieces in order.
    // With pieces of 10 and 5 bytes and 12 sent, the first piece empties and premier advances, and
    // the second keeps 3 bytes.
    std::size_t reste = envoyes;
    while (reste > 0 && premier < morceaux.size()) {
      const std::size_t pris = std::min(reste, morceaux[premier].size());
      morceaux[premier].remove_prefix(pris);
      reste -= pris;
      if (morceaux[premier].empty()) ++premier;
    }
  }
  return true;
}

}  // namespace

// Winsock keeps its own per-thread last error, read by WSAGetLastError rather than errno.
int derniereErreur() { return WSAGetLastError(); }

std::string texteErreur(int code) { return plateforme::windows::messageSysteme(static_cast<unsigned long>(code)); }

// Resetting d_ makes a second call do nothing, so the handle is closed at most once.
void Socket::fermer() {
  if (d_ != kDescripteurInvalide) {
    ::closesocket(static_cast<SOCKET>(d_));
    d_ = kDescripteurInvalide;
  }
}

Socket ecouterTcp(const AdresseIPv4& adresse, int fileAttente, int& erreur) {
  Socket s = nouveau(SOCK_STREAM, IPPROTO_TCP, erreur);
  if (!s.valide()) return {};
  // No other program may take the same port while we hold it (on Windows SO_REUSEADDR
  // would let one steal it); TIME_WAIT does not block a restart here.
  BOOL oui = TRUE;
  ::setsockopt(brut(s), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&oui), sizeof oui);
  sockaddr_in sa = versSockaddr(adresse);
  // The || skips listen when bind fails; erreur then holds the code of whichever call failed.
  if (::bind(brut(s), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(brut(s), fileAttente) != 0) {
    erreur = WSAGetLastError();
    return {};
  }
  return s;
}

std::optional<AdresseIPv4> adresseLocale(const Socket& s, int& erreur) {
  return adresseDuSocket(lireLocale, s, erreur);
}

std::optional<AdresseIPv4> adresseDistante(const Socket& s, int& erreur) {
  return adresseDuSocket(lireDistante, s, erreur);
}

// FIONBIO with mode 1 makes calls return WSAEWOULDBLOCK instead of waiting; mode 0 restores
// blocking.
bool rendreNonBloquant(const Socket& s, bool nonBloquant, int& erreur) {
  u_long mode = nonBloquant ? 1 : 0;
  if (::ioctlsocket(brut(s), FIONBIO, &mode) != 0) {
    erreur = WSAGetLastError();
    return false;
  }
  return true;
}

// POLLRDNORM also reports a pending connection on a listener. A negative delaiMs waits without
// limit; r is 0 on time-out and negative on failure.
Attente attendreLecture(const Socket& s, int delaiMs) {
  WSAPOLLFD p{};
  p.fd = brut(s);
  p.events = POLLRDNORM;
  const int r = ::WSAPoll(&p, 1, delaiMs);
  if (r > 0) return Attente::Pret;
  if (r == 0) return Attente::Delai;
  return Attente::Erreur;
}

// Descriptors do not run out on Windows the way they do on POSIX systems: no spare.
Ecoute::Ecoute(Socket s) : socket_(std::move(s)) {}

Ecoute::~Ecoute() = default;

Ecoute::Ecoute(Ecoute&& autre) noexcept : socket_(std::move(autre.socket_)) {}

// The self-move guard keeps a listener from closing its own socket.
Ecoute& Ecoute::operator=(Ecoute&& autre) noexcept {
  if (this != &autre) socket_ = std::move(autre.socket_);
  return *this;
}

void Ecoute::ouvrirReserve() {}

void Ecoute::fermerReserve() {}

void Ecoute::fermer() { socket_.fermer(); }

Acceptation Ecoute::accepter(Socket& client, int& erreur) {
  const SOCKET d = ::accept(brut(socket_), nullptr, nullptr);
  if (d != INVALID_SOCKET) {
    // An accepted socket inherits the listener's non-blocking mode: the connection's
    // own reads rely on their time-outs instead.
    u_long bloquant = 0;
    ::ioctlsocket(d, FIONBIO, &bloquant);
    // The accepted handle gets the inherit flag cleared, so child processes do not receive the
    // connection, as with sockets made by nouveau.
    SetHandleInformation(reinterpret_cast<HANDLE>(d), HANDLE_FLAG_INHERIT, 0);
    client = Socket(static_cast<Descripteur>(d));
    return Acceptation::Connexion;
  }
  erreur = WSAGetLastError();
  // erreur is set on every failure. Aucune means nothing to take now (would block, interrupted, or
  // reset before accept), and the caller just waits again. Refusee means sockets or buffers ran
  // out; anything else is Erreur.
  if (erreur == WSAEWOULDBLOCK || erreur == WSAEINTR || erreur == WSAECONNRESET) return Acceptation::Aucune;
  if (erreur == WSAEMFILE || erreur == WSAENOBUFS) return Acceptation::Refusee;
  return Acceptation::Erreur;
}

bool definirDelais(const Socket& s, int lectureMs, int ecritureMs) {
  // Winsock takes the time-outs as a DWORD of milliseconds (0 would mean none).
  const DWORD l = static_cast<DWORD>(std::max(lectureMs, 1));
  // A 0 or negative value becomes 1 ms; for example, a read time-out of -5 is set as 1 ms.
  const DWORD e = static_cast<DWORD>(std::max(ecritureMs, 1));
  // The && means the send time-out is set only after the receive one succeeded; false if either
  // fails.
  return ::setsockopt(brut(s), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&l), sizeof l) == 0 &&
         ::setsockopt(brut(s), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&e), sizeof e) == 0;
}

long recevoir(const Socket& s, char* tampon, std::size_t taille) {
  // The length is capped at 1 GiB to fit recv's int. The result is the bytes read, 0 once the peer
  // has closed its sending side, or -1 with the cause in WSAGetLastError.
  const int n = ::recv(brut(s), tampon, static_cast<int>(std::min<std::size_t>(taille, 1u << 30)), 0);
  return n == SOCKET_ERROR ? -1 : static_cast<long>(n);
}

// a and b go out as one gather send, a first; either may be empty.
bool envoyerTout(const Socket& s, std::string_view a, std::string_view b) { return envoyerTampons(s, {a, b}); }

bool envoyerMorceaux(const Socket& s, std::vector<std::string_view> morceaux) {
  return envoyerTampons(s, std::move(morceaux));
}

// Only the sending side ends: the peer sees end of stream while this side can still read.
void fermerEcriture(const Socket& s) { ::shutdown(brut(s), SD_SEND); }

bool pairBoucleLocale(const Socket& s) {
  // sockaddr_storage lets an IPv6 peer fit as well.
  sockaddr_storage sa{};
  int longueur = sizeof sa;
  if (::getpeername(brut(s), reinterpret_cast<sockaddr*>(&sa), &longueur) != 0) return false;
  if (sa.ss_family == AF_INET) return (ntohl(reinterpret_cast<const sockaddr_in*>(&sa)->sin_addr.s_addr) >> 24) == 127;
  if (sa.ss_family == AF_INET6) {
    const auto& a = reinterpret_cast<const sockaddr_in6*>(&sa)->sin6_addr;
    // For IPv6, only ::1 counts as loopback.
    return IN6_IS_ADDR_LOOPBACK(&a);
  }
  return false;
}

Socket connecterTcp(const AdresseIPv4& adresse, int delaiMs, int& erreur) {
  return connecterTcpDepuis(AdresseIPv4{}, adresse, delaiMs, erreur);
}

Socket connecterTcpDepuis(const AdresseIPv4& source, const AdresseIPv4& adresse, int delaiMs, int& erreur) {
  Socket s = nouveau(SOCK_STREAM, IPPROTO_TCP, erreur);
  if (!s.valide()) return {};
  // Non-blocking during the connect, so the wait can be bounded by delaiMs.
  if (!rendreNonBloquant(s, true, erreur)) return {};
  // A local bind happens only when source has a nonzero ip or port.
  if (source.ip != 0 || source.port != 0) {
    sockaddr_in local = versSockaddr(source);
    if (::bind(brut(s), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      erreur = WSAGetLastError();
      return {};
    }
  }
  sockaddr_in sa = versSockaddr(adresse);
  if (::connect(brut(s), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    // WSAEWOULDBLOCK means the connection is under way; any other code fails at once.
    if (WSAGetLastError() != WSAEWOULDBLOCK) {
      erreur = WSAGetLastError();
      return {};
    }
    // select, not WSAPoll: older Windows never report a refused connection to WSAPoll.
    fd_set ecriture, echec;
    FD_ZERO(&ecriture);
    FD_ZERO(&echec);
    FD_SET(brut(s), &ecriture);
    FD_SET(brut(s), &echec);
    // delaiMs is split into seconds and microseconds; 2500 ms gives {2, 500000}.
    timeval tv{delaiMs / 1000, (delaiMs % 1000) * 1000};
    // Winsock ignores the first argument. The write set marks a finished connection and the
    // exception set a failed one; r is 0 on time-out.
    const int r = ::select(0, nullptr, &ecriture, &echec, &tv);
    if (r <= 0) {
      erreur = r == 0 ? WSAETIMEDOUT : WSAGetLastError();
      return {};
    }
    int so = 0;
    int l = sizeof so;
    ::getsockopt(brut(s), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&so), &l);
    if (so != 0 || FD_ISSET(brut(s), &echec)) {
      // SO_ERROR gives the failure's code; when it reads 0 but the exception set fired, erreur is
      // WSAECONNREFUSED.
      erreur = so != 0 ? so : WSAECONNREFUSED;
      return {};
    }
  }
  // The caller gets a blocking socket, like those handed out by accepter.
  if (!rendreNonBloquant(s, false, erreur)) return {};
  return s;
}

Socket ouvrirUdp(const AdresseIPv4& liaison, int& erreur) {
  Socket s = nouveau(SOCK_DGRAM, IPPROTO_UDP, erreur);
  if (!s.valide()) return {};
  // Without this, a datagram sent to a closed port makes the next receive fail with
  // a connection reset, which would end the discovery responder's loop.
  BOOL non = FALSE;
  DWORD rendu = 0;
  ::WSAIoctl(brut(s), SIO_UDP_CONNRESET, &non, sizeof non, nullptr, 0, &rendu, nullptr, nullptr);
  // A port of 0 lets the system choose one; adresseLocale then tells which.
  sockaddr_in sa = versSockaddr(liaison);
  if (::bind(brut(s), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    erreur = WSAGetLastError();
    return {};
  }
  return s;
}

bool autoriserDiffusion(const Socket& s) {
  BOOL oui = TRUE;
  return ::setsockopt(brut(s), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&oui), sizeof oui) == 0;
}

bool envoyerVers(const Socket& s, std::string_view donnees, const AdresseIPv4& cible) {
  sockaddr_in sa = versSockaddr(cible);
  // True only when sendto reports the whole datagram sent.
  return ::sendto(brut(s), donnees.data(), static_cast<int>(donnees.size()), 0, reinterpret_cast<sockaddr*>(&sa),
                  sizeof sa) == static_cast<int>(donnees.size());
}

long recevoirDe(const Socket& s, char* tampon, std::size_t taille, AdresseIPv4& source) {
  sockaddr_in sa{};
  int l = sizeof sa;
  const int n = ::recvfrom(brut(s), tampon, static_cast<int>(std::min<std::size_t>(taille, 1u << 30)), 0,
                           reinterpret_cast<sockaddr*>(&sa), &l);
  // On failure, source is left unchanged. A datagram longer than taille makes recvfrom fail with
  // WSAEMSGSIZE, so -1 is returned.
  if (n == SOCKET_ERROR) return -1;
  source = depuisSockaddr(sa);
  return static_cast<long>(n);
}

bool connecterUdp(const Socket& s, const AdresseIPv4& cible) {
  sockaddr_in sa = versSockaddr(cible);
  // On UDP, connect sets the default peer and drops incoming datagrams from any other address.
  return ::connect(brut(s), reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
}

}  // namespace vestra::reseau
