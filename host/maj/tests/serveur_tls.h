#pragma once
// A small HTTPS server on 127.0.0.1 for the update tests: its own certificate
// authority and a certificate for the maker's host (both made here, in memory, and the
// authority written to a file for curl), answers chosen per path, and a record of what
// was asked. One connection at a time.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vestra::maj::test {

struct ReponseEssai {
  int statut = 200;
  std::string corps;
  std::vector<std::pair<std::string, std::string>> entetes;
  // Bytes of the body sent before the connection is dropped (the whole body when
  // larger than it): a transfer cut half-way.
  std::size_t coupureApres = static_cast<std::size_t>(-1);
};

class ServeurTls {
 public:
  // `noms`: the DNS names of the server certificate.
  ServeurTls(const std::filesystem::path& dossier, const std::vector<std::string>& noms);
  ~ServeurTls();
  ServeurTls(const ServeurTls&) = delete;
  ServeurTls& operator=(const ServeurTls&) = delete;

  std::uint16_t port() const { return port_; }
  const std::filesystem::path& autorite() const { return autorite_; }

  // The answer for one path (query included); unknown paths get 404.
  void definir(const std::string& cible, ReponseEssai reponse);
  // "Host header + request target" of each request received, in order.
  std::vector<std::string> requetes() const;

 private:
  void servir();
  void traiter(int client);

  struct Etat;
  Etat* etat_;
  int ecoute_ = -1;
  std::uint16_t port_ = 0;
  std::filesystem::path autorite_;
  std::atomic<bool> arret_{false};
  mutable std::mutex verrou_;
  std::map<std::string, ReponseEssai> reponses_;
  std::vector<std::string> requetes_;
  std::thread fil_;
};

}  // namespace vestra::maj::test
