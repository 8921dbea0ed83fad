// The socket layer on POSIX systems.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <type_traits>

#include "plateforme/reseau.h"

namespace vestra::reseau {

namespace {

// Converts the address and port from host byte order to network byte order.
sockaddr_in versSockaddr(const AdresseIPv4& a) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(a.ip);
  sa.sin_port = htons(a.port);
  return sa;
}

AdresseIPv4 depuisSockaddr(const sockaddr_in& sa) { return AdresseIPv4{ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)}; }

// The result of setsockopt is ignored.
void regler(Descripteur d, int niveau, int option, int valeur) {
  ::setsockopt(d, niveau, option, &valeur, sizeof valeur);
}

// For example, 1500 ms gives 1 s and 500000 µs.
timeval versTimeval(int ms) {
  timeval tv{};
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  return tv;
}

// getsockname and getpeername answer the same way: one IPv4 address or an error.
std::optional<AdresseIPv4> adresseDuSocket(int (*lire)(int, sockaddr*, socklen_t*), const Socket& s, int& erreur) {
  sockaddr_in sa{};
  socklen_t longueur = sizeof sa;
  // errno is copied at once, before any other call can change it.
  if (lire(s.fd(), reinterpret_cast<sockaddr*>(&sa), &longueur) != 0) {
    erreur = errno;
    return std::nullopt;
  }
  // An IPv6 address is answered as EAFNOSUPPORT.
  if (sa.sin_family != AF_INET) {
    erreur = EAFNOSUPPORT;
    return std::nullopt;
  }
  return depuisSockaddr(sa);
}

}  // namespace

int derniereErreur() { return errno; }

std::string texteErreur(int code) {
  char tampon[256];
  // GNU strerror_r may return a static string instead of filling the buffer.
  auto r = ::strerror_r(code, tampon, sizeof tampon);
  // if constexpr picks by return type: the GNU form answers a char*, while the XSI form answers an
  // int that is 0 on success.
  if constexpr (std::is_same_v<decltype(r), char*>) {
    return std::string(r);
  } else {
    return r == 0 ? std::string(tampon) : "erreur " + std::to_string(code);
  }
}

// Calling it again does nothing, because the descriptor is already invalid.
void Socket::fermer() {
  if (d_ != kDescripteurInvalide) {
    ::close(d_);
    d_ = kDescripteurInvalide;
  }
}

Socket ecouterTcp(const AdresseIPv4& adresse, int fileAttente, int& erreur) {
  // SOCK_CLOEXEC keeps started programs from inheriting the listener.
  Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!s.valide()) {
    erreur = errno;
    return {};
  }
  // Lets a restarted server take its port back while old connections sit in
  // TIME_WAIT. (On Windows this option means something else: use exclusive use.)
  regler(s.fd(), SOL_SOCKET, SO_REUSEADDR, 1);
  sockaddr_in sa = versSockaddr(adresse);
  // On any failure an empty Socket is returned, and the destructor of s closes the new descriptor.
  if (::bind(s.fd(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(s.fd(), fileAttente) != 0) {
    erreur = errno;
    return {};
  }
  return s;
}

std::optional<AdresseIPv4> adresseLocale(const Socket& s, int& erreur) {
  return adresseDuSocket(::getsockname, s, erreur);
}

std::optional<AdresseIPv4> adresseDistante(const Socket& s, int& erreur) {
  return adresseDuSocket(::getpeername, s, erreur);
}

bool rendreNonBloquant(const Socket& s, bool nonBloquant, int& erreur) {
  int drapeaux = ::fcntl(s.fd(), F_GETFL, 0);
  if (drapeaux < 0) {
    erreur = errno;
    return false;
  }
  drapeaux = nonBloquant ? (drapeaux | O_NONBLOCK) : (drapeaux & ~O_NONBLOCK);
  if (::fcntl(s.fd(), F_SETFL, drapeaux) != 0) {
    erreur = errno;
    return false;
  }
  return true;
}

// EINTR counts as Delai, so callers simply wait again; a negative delaiMs waits without limit, as
// poll does.
Attente attendreLecture(const Socket& s, int delaiMs) {
  pollfd p{};
  p.fd = s.fd();
  p.events = POLLIN;
  int r = ::poll(&p, 1, delaiMs);
  if (r > 0) return Attente::Pret;
  if (r == 0 || errno == EINTR) return Attente::Delai;
  return Attente::Erreur;
}

// The spare descriptor is taken as soon as the listener is owned.
Ecoute::Ecoute(Socket s) : socket_(std::move(s)) { ouvrirReserve(); }

Ecoute::~Ecoute() { fermerReserve(); }

// Setting the other's spare to -1 keeps both destructors from closing the same descriptor.
Ecoute::Ecoute(Ecoute&& autre) noexcept : socket_(std::move(autre.socket_)), reserve_(autre.reserve_) {
  autre.reserve_ = -1;
}

Ecoute& Ecoute::operator=(Ecoute&& autre) noexcept {
  if (this != &autre) {
    fermerReserve();
    // Socket's move assignment closes the socket this object held before.
    socket_ = std::move(autre.socket_);
    reserve_ = autre.reserve_;
    autre.reserve_ = -1;
  }
  return *this;
}

void Ecoute::ouvrirReserve() {
  // Opens a spare only when none is held; if open fails, reserve_ stays -1 and accepter cannot
  // refuse the excess connection.
  if (reserve_ < 0) reserve_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

void Ecoute::fermerReserve() {
  if (reserve_ >= 0) {
    ::close(reserve_);
    reserve_ = -1;
  }
}

void Ecoute::fermer() {
  socket_.fermer();
  fermerReserve();
}

Acceptation Ecoute::accepter(Socket& client, int& erreur) {
  // The peer's address is not collected here; adresseDistante gives it later.
  int d = ::accept4(socket_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
  if (d >= 0) {
    client = Socket(d);
    return Acceptation::Connexion;
  }
  erreur = errno;
  // A non-blocking listener with an empty backlog, or an interrupted call, answers Aucune.
  if (erreur == EAGAIN || erreur == EWOULDBLOCK || erreur == EINTR) return Acceptation::Aucune;
  // Releasing the spare frees one descriptor slot so that accept4 can take the pending connection,
  // which is closed at once; the spare is then opened again.
  if ((erreur == EMFILE || erreur == ENFILE) && reserve_ >= 0) {
    fermerReserve();
    int excedent = ::accept4(socket_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
    if (excedent >= 0) ::close(excedent);
    ouvrirReserve();
    return Acceptation::Refusee;
  }
  return Acceptation::Erreur;
}

// Both delays must be set for the call to succeed; a value of 0 means no time limit.
bool definirDelais(const Socket& s, int lectureMs, int ecritureMs) {
  timeval l = versTimeval(lectureMs);
  timeval e = versTimeval(ecritureMs);
  return ::setsockopt(s.fd(), SOL_SOCKET, SO_RCVTIMEO, &l, sizeof l) == 0 &&
         ::setsockopt(s.fd(), SOL_SOCKET, SO_SNDTIMEO, &e, sizeof e) == 0;
}

// Only EINTR is retried; a time-out set by definirDelais gives -1.
long recevoir(const Socket& s, char* tampon, std::size_t taille) {
  for (;;) {
    ssize_t n = ::recv(s.fd(), tampon, taille, 0);
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

bool envoyerTout(const Socket& s, std::string_view a, std::string_view b) {
  while (!a.empty() || !b.empty()) {
    iovec morceaux[2];
    int nombre = 0;
    if (!a.empty()) morceaux[nombre++] = iovec{const_cast<char*>(a.data()), a.size()};
    if (!b.empty()) morceaux[nombre++] = iovec{const_cast<char*>(b.data()), b.size()};
    msghdr m{};
    m.msg_iov = morceaux;
    m.msg_iovlen = static_cast<decltype(m.msg_iovlen)>(nombre);
    // MSG_NOSIGNAL makes a closed peer give an error rather than SIGPIPE.
    ssize_t n = ::sendmsg(s.fd(), &m, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Partial sends trim the two pieces in order: with a of 10 bytes, b of 20 and n = 15, a
    // becomes empty and b loses its first 5 bytes.
    auto envoye = static_cast<std::size_t>(n);
    std::size_t pris = std::min(envoye, a.size());
    a.remove_prefix(pris);
    envoye -= pris;
    b.remove_prefix(std::min(envoye, b.size()));
  }
  return true;
}

// The vector is taken by value so that its views can be trimmed as they are sent.
bool envoyerMorceaux(const Socket& s, std::vector<std::string_view> morceaux) {
  std::size_t premier = 0;
  std::vector<iovec> vecteurs;
  while (premier < morceaux.size()) {
    if (morceaux[premier].empty()) {
      ++premier;
      continue;
    }
    vecteurs.clear();
    // At most 64 non-empty pieces go in one call; the rest follow in later rounds.
    for (std::size_t i = premier; i < morceaux.size() && vecteurs.size() < 64; ++i)
      if (!morceaux[i].empty()) vecteurs.push_back(iovec{const_cast<char*>(morceaux[i].data()), morceaux[i].size()});
    msghdr m{};
    m.msg_iov = vecteurs.data();
    m.msg_iovlen = static_cast<decltype(m.msg_iovlen)>(vecteurs.size());
    ssize_t n = ::sendmsg(s.fd(), &m, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    auto envoye = static_cast<std::size_t>(n);
    // Advances through the pieces by the count sent: pieces of 3 and 4 bytes with n = 5 leave the
    // second piece with 2 bytes.
    while (envoye > 0 && premier < morceaux.size()) {
      std::size_t pris = std::min(envoye, morceaux[premier].size());
      morceaux[premier].remove_prefix(pris);
      envoye -= pris;
      if (morceaux[premier].empty()) ++premier;
    }
  }
  return true;
}

void fermerEcriture(const Socket& s) { ::shutdown(s.fd(), SHUT_WR); }

// Any failure, or a family other than IPv4 or IPv6, answers false.
bool pairBoucleLocale(const Socket& s) {
  sockaddr_storage sa{};
  socklen_t longueur = sizeof sa;
  if (::getpeername(s.fd(), reinterpret_cast<sockaddr*>(&sa), &longueur) != 0) return false;
  if (sa.ss_family == AF_INET) return (ntohl(reinterpret_cast<const sockaddr_in*>(&sa)->sin_addr.s_addr) >> 24) == 127;
  if (sa.ss_family == AF_INET6) {
    const auto& a = reinterpret_cast<const sockaddr_in6*>(&sa)->sin6_addr;
    return IN6_IS_ADDR_LOOPBACK(&a);
  }
  return false;
}

Socket connecterTcp(const AdresseIPv4& adresse, int delaiMs, int& erreur) {
  // An all-zero source means no bind: the system picks the local address and port.
  return connecterTcpDepuis(AdresseIPv4{}, adresse, delaiMs, erreur);
}

Socket connecterTcpDepuis(const AdresseIPv4& source, const AdresseIPv4& adresse, int delaiMs, int& erreur) {
  Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!s.valide()) {
    erreur = errno;
    return {};
  }
  // The socket is made non-blocking so that the connection can be bounded by poll.
  if (!rendreNonBloquant(s, true, erreur)) return {};
  if (source.ip != 0 || source.port != 0) {
    sockaddr_in local = versSockaddr(source);
    if (::bind(s.fd(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      erreur = errno;
      return {};
    }
  }
  sockaddr_in sa = versSockaddr(adresse);
  // If connect succeeds at once, the wait below is skipped.
  if (::connect(s.fd(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    if (errno != EINPROGRESS) {
      erreur = errno;
      return {};
    }
    pollfd p{};
    p.fd = s.fd();
    p.events = POLLOUT;
    // POLLOUT means the attempt has ended; SO_ERROR then tells whether it succeeded.
    int r = ::poll(&p, 1, delaiMs);
    if (r <= 0) {
      erreur = r == 0 ? ETIMEDOUT : errno;
      return {};
    }
    int so = 0;
    socklen_t l = sizeof so;
    ::getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &so, &l);
    if (so != 0) {
      erreur = so;
      return {};
    }
  }
  // The socket goes back to blocking mode, as the declaration promises.
  if (!rendreNonBloquant(s, false, erreur)) return {};
  return s;
}

Socket ouvrirUdp(const AdresseIPv4& liaison, int& erreur) {
  Socket s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!s.valide()) {
    erreur = errno;
    return {};
  }
  sockaddr_in sa = versSockaddr(liaison);
  if (::bind(s.fd(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    erreur = errno;
    return {};
  }
  return s;
}

bool autoriserDiffusion(const Socket& s) {
  int un = 1;
  return ::setsockopt(s.fd(), SOL_SOCKET, SO_BROADCAST, &un, sizeof un) == 0;
}

bool envoyerVers(const Socket& s, std::string_view donnees, const AdresseIPv4& cible) {
  sockaddr_in sa = versSockaddr(cible);
  // A datagram sent only in part counts as a failure.
  return ::sendto(s.fd(), donnees.data(), donnees.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sa), sizeof sa) ==
         static_cast<ssize_t>(donnees.size());
}

long recevoirDe(const Socket& s, char* tampon, std::size_t taille, AdresseIPv4& source) {
  sockaddr_in sa{};
  socklen_t l = sizeof sa;
  for (;;) {
    ssize_t n = ::recvfrom(s.fd(), tampon, taille, 0, reinterpret_cast<sockaddr*>(&sa), &l);
    if (n < 0 && errno == EINTR) continue;
    // source is set only when a datagram was read.
    if (n >= 0) source = depuisSockaddr(sa);
    return static_cast<long>(n);
  }
}

// Connecting a UDP socket sends nothing; it only fixes the peer and, with it, the local route.
bool connecterUdp(const Socket& s, const AdresseIPv4& cible) {
  sockaddr_in sa = versSockaddr(cible);
  return ::connect(s.fd(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
}

}  // namespace vestra::reseau
