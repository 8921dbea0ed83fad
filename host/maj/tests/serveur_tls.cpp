/*
 * A test HTTPS server on loopback. The constructor builds a throw-away authority and a server
 * certificate in memory, writes the authority as PEM for the client, prepares the TLS context,
 * binds a free port and then starts the serving thread. That thread accepts one connection at a
 * time in `servir` and answers it in `traiter`. `traiter` shares `reponses_` and `requetes_` with
 * `definir` and `requetes` under `verrou_`. The destructor stops the thread through `arret_`
 * before freeing anything it uses.
 */
#include "serveur_tls.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace vestra::maj::test {

namespace {

// Every setup step goes through this, so any failure ends construction with an exception carrying
// the step's name.
void exiger(bool ok, const char* quoi) {
  if (!ok) throw std::runtime_error(std::string("serveur d'essai : ") + quoi);
}

// Setting both issuer and subject in the context lets the "hash" and "keyid" values be computed.
// The subject key identifier comes from this certificate's key, and the authority key identifier
// comes from the issuer's.
void ajouterExtension(X509* cert, X509* emetteur, int nid, const char* valeur) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, emetteur, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valeur);
  exiger(ext != nullptr, "extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

X509* certificat(EVP_PKEY* cle, const char* nomCommun, X509* emetteur, long serie) {
  X509* c = X509_new();
  X509_set_version(c, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(c), serie);
  X509_gmtime_adj(X509_getm_notBefore(c), -3600);
  X509_gmtime_adj(X509_getm_notAfter(c), 2 * 86400);
  X509_set_pubkey(c, cle);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(c), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(nomCommun), -1, -1, 0);
  // With no issuer the certificate names itself as issuer, which makes the authority self-issued.
  X509_set_issuer_name(c, X509_get_subject_name(emetteur != nullptr ? emetteur : c));
  return c;
}

}  // namespace

// Owns every OpenSSL object of the server; the destructor frees the context first, then the
// certificates and keys.
struct ServeurTls::Etat {
  EVP_PKEY* cleAutorite = nullptr;
  X509* autorite = nullptr;
  EVP_PKEY* cle = nullptr;
  X509* cert = nullptr;
  SSL_CTX* ctx = nullptr;
  ~Etat() {
    SSL_CTX_free(ctx);
    X509_free(cert);
    EVP_PKEY_free(cle);
    X509_free(autorite);
    EVP_PKEY_free(cleAutorite);
  }
};

ServeurTls::ServeurTls(const std::filesystem::path& dossier, const std::vector<std::string>& noms) : etat_(new Etat) {
  // A client that gives up mid-answer must not end the test process.
  signal(SIGPIPE, SIG_IGN);
  Etat& e = *etat_;
  e.cleAutorite = EVP_EC_gen("P-256");
  e.cle = EVP_EC_gen("P-256");
  exiger(e.cleAutorite != nullptr && e.cle != nullptr, "clés");

  e.autorite = certificat(e.cleAutorite, "Autorite d'essai VESTRA", nullptr, 1);
  ajouterExtension(e.autorite, e.autorite, NID_basic_constraints, "critical,CA:TRUE");
  ajouterExtension(e.autorite, e.autorite, NID_key_usage, "critical,keyCertSign,cRLSign");
  ajouterExtension(e.autorite, e.autorite, NID_subject_key_identifier, "hash");
  exiger(X509_sign(e.autorite, e.cleAutorite, EVP_sha256()) > 0, "signature de l'autorité");

  // The CN is the first name, and the alternative names list all of them. For example,
  // {"a.test","b.test"} gives "DNS:a.test,DNS:b.test". The certificate is signed by the
  // authority's key.
  e.cert = certificat(e.cle, noms.front().c_str(), e.autorite, 2);
  std::string san;
  for (const auto& n : noms) san += (san.empty() ? "DNS:" : ",DNS:") + n;
  ajouterExtension(e.cert, e.autorite, NID_basic_constraints, "CA:FALSE");
  ajouterExtension(e.cert, e.autorite, NID_subject_alt_name, san.c_str());
  ajouterExtension(e.cert, e.autorite, NID_ext_key_usage, "serverAuth");
  ajouterExtension(e.cert, e.autorite, NID_authority_key_identifier, "keyid");
  exiger(X509_sign(e.cert, e.cleAutorite, EVP_sha256()) > 0, "signature du certificat");

  // A client must trust this file for the handshake to succeed; `autorite()` returns its path.
  autorite_ = dossier / "autorite-essai.pem";
  BIO* f = BIO_new_file(autorite_.c_str(), "w");
  exiger(f != nullptr && PEM_write_bio_X509(f, e.autorite) == 1, "écriture de l'autorité");
  BIO_free(f);

  e.ctx = SSL_CTX_new(TLS_server_method());
  exiger(e.ctx != nullptr && SSL_CTX_use_certificate(e.ctx, e.cert) == 1 && SSL_CTX_use_PrivateKey(e.ctx, e.cle) == 1,
         "contexte TLS");

  ecoute_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  exiger(ecoute_ >= 0, "socket");
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  exiger(::bind(ecoute_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(ecoute_, 16) == 0, "écoute");
  socklen_t l = sizeof a;
  ::getsockname(ecoute_, reinterpret_cast<sockaddr*>(&a), &l);
  port_ = ntohs(a.sin_port);
  // The thread starts last, once everything `servir` and `traiter` read is in place.
  fil_ = std::thread([this] { servir(); });
}

// The thread is joined before the socket is closed and `etat_` deleted, since it uses both. The
// join waits at most one 50 ms poll while idle, or for the connection in progress.
ServeurTls::~ServeurTls() {
  arret_ = true;
  if (fil_.joinable()) fil_.join();
  if (ecoute_ >= 0) ::close(ecoute_);
  delete etat_;
}

// A later answer for the same target replaces the earlier one.
void ServeurTls::definir(const std::string& cible, ReponseEssai reponse) {
  std::lock_guard<std::mutex> v(verrou_);
  reponses_[cible] = std::move(reponse);
}

// Returns a copy, so the caller can read it while the thread keeps appending.
std::vector<std::string> ServeurTls::requetes() const {
  std::lock_guard<std::mutex> v(verrou_);
  return requetes_;
}

// The 50 ms poll timeout makes the loop check `arret_` regularly. The 5 s socket timeouts bound
// how long one stalled client can hold the single thread.
void ServeurTls::servir() {
  while (!arret_) {
    pollfd p{ecoute_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const int client = ::accept4(ecoute_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    timeval delai{5, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &delai, sizeof delai);
    ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &delai, sizeof delai);
    traiter(client);
    ::close(client);
  }
}

// The error queue is cleared so a failed handshake leaves nothing for later OpenSSL calls to find.
void ServeurTls::traiter(int client) {
  SSL* ssl = SSL_new(etat_->ctx);
  SSL_set_fd(ssl, client);
  if (SSL_accept(ssl) != 1) {
    SSL_free(ssl);
    ERR_clear_error();
    return;
  }
  std::string tete;
  char tampon[4096];
  // Reads only until the blank line ending the headers, or up to 64 KiB, or until a read fails; a
  // request body is never read.
  while (tete.find("\r\n\r\n") == std::string::npos && tete.size() < 65536) {
    const int n = SSL_read(ssl, tampon, sizeof tampon);
    if (n <= 0) break;
    tete.append(tampon, static_cast<std::size_t>(n));
  }
  // "GET /cible HTTP/1.1" then the Host header.
  std::string cible;
  // The target lies between the first two spaces: "GET /x?y=1 HTTP/1.1" gives "/x?y=1". Without
  // two spaces it stays empty.
  const auto e1 = tete.find(' ');
  const auto e2 = tete.find(' ', e1 + 1);
  if (e1 != std::string::npos && e2 != std::string::npos) cible = tete.substr(e1 + 1, e2 - e1 - 1);
  std::string hote;
  const auto h = tete.find("\r\nHost: ");
  // The offset 8 is the length of "\r\nHost: ". A header "Host: maj.test:443" gives
  // "maj.test:443".
  if (h != std::string::npos) hote = tete.substr(h + 8, tete.find("\r\n", h + 8) - h - 8);

  // The answer is copied under the lock, so sending happens without holding `verrou_`.
  ReponseEssai r;
  {
    std::lock_guard<std::mutex> v(verrou_);
    // The request is recorded before the lookup, so requests answered 404 are listed too.
    requetes_.push_back(hote + cible);
    auto it = reponses_.find(cible);
    if (it != reponses_.end()) r = it->second;
    else r = ReponseEssai{404, "introuvable", {{"Content-Type", "text/plain"}}, static_cast<std::size_t>(-1)};
  }
  std::string reponse = "HTTP/1.1 " + std::to_string(r.statut) + " Essai\r\n";
  for (const auto& [nom, valeur] : r.entetes) reponse += nom + ": " + valeur + "\r\n";
  reponse += "Content-Length: " + std::to_string(r.corps.size()) + "\r\nConnection: close\r\n\r\n";
  // Content-Length always states the full body. With a body of 1000 bytes and `coupureApres` 300,
  // only 300 are sent. The default, the largest size_t, never cuts.
  const bool coupe = r.coupureApres < r.corps.size();
  reponse += coupe ? r.corps.substr(0, r.coupureApres) : r.corps;
  std::size_t envoye = 0;
  // Writes in pieces of at most 16384 bytes, the largest TLS record, and stops on an error such as
  // a client that left.
  while (envoye < reponse.size()) {
    const int n = SSL_write(ssl, reponse.data() + envoye,
                            static_cast<int>(std::min<std::size_t>(reponse.size() - envoye, 16384)));
    if (n <= 0) break;
    envoye += static_cast<std::size_t>(n);
  }
  // A cut transfer ends without TLS's closing message, as a dropped connection does.
  if (!coupe) SSL_shutdown(ssl);
  // The client socket itself is closed by `servir`.
  SSL_free(ssl);
  ERR_clear_error();
}

}  // namespace vestra::maj::test
