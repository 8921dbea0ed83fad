#pragma once
// Loopback HTTP transport of the bridge (headless mode): serves the embedded page and
// POST /__pont__ on 127.0.0.1 only, behind a per-run secret.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "assets/magasin.h"
#include "http/requete.h"
#include "plateforme/reseau.h"
#include "pont/repartiteur.h"

namespace vestra::pont {

inline constexpr const char* kCheminPont = "/__pont__";
inline constexpr std::size_t kCorpsPontMax = 64u * 1024u * 1024u;  // large backups travel as base64

struct ReponseHttp {
  int code = 200;
  std::map<std::string, std::string> entetes;
  std::string corps;
};

// How the bridge reads a request: the strict syntax, headers up to 64 KiB, a body up to
// kCorpsPontMax given by its Content-Length.
http::Limites limitesPont();
// Status line, header fields in name order, Content-Length, and the body unless left out.
std::string texteReponse(const ReponseHttp& r, bool avecCorps = true);

class ServeurPont {
 public:
  ServeurPont(const assets::Magasin& magasin, std::string politique, const Repartiteur& repartiteur);
  ~ServeurPont();

  // Binds 127.0.0.1:port (0: a free port) and starts accepting; error text on failure.
  std::optional<std::string> demarrer(std::uint16_t port);
  std::uint16_t port() const { return port_; }
  const std::string& secret() const { return secret_; }
  std::string adressePage() const;  // http://127.0.0.1:N/#pont=<secret>

  // Runs the bridge's thread (the calling one) until arreter().
  void executer();
  void arreter();

  // Answers one request (used by the connection threads; public for tests).
  ReponseHttp traiter(const http::Requete& requete, bool pairLocal);

 private:
  const assets::Magasin& magasin_;
  std::string politique_;
  const Repartiteur& repartiteur_;
  std::string secret_;
  std::uint16_t port_ = 0;
  reseau::Ecoute ecoute_;
  std::thread ecouteur_;
  std::atomic<bool> arret_{false};
  std::atomic<int> connexions_{0};

  std::mutex verrou_;
  std::condition_variable signal_;
  std::deque<std::function<void()>> taches_;  // run on the bridge's thread

  void boucleEcoute();
  void servirConnexion(reseau::Socket client);
  ReponseHttp servirAsset(const http::Requete& requete) const;
  ReponseHttp appelPont(const http::Requete& requete);
  bool origineAdmise(const std::string& origine) const;
  bool hoteAdmis(const std::string& hote) const;
};

}  // namespace vestra::pont
