#pragma once
// What a window shell must do: show the described page and carry the page's commands to
// the dispatcher until the user closes it. WebKitGTK here; a WebView2 shell for Windows
// implements the same interface.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "fenetre/description.h"
#include "pont/repartiteur.h"

namespace vestra::fenetre {

// Hooks used by the end-to-end tests and the benchmark: run a script in the page once
// it has loaded, print its JSON result on stdout, optionally save a picture of the
// window and quit.
struct OptionsEssai {
  std::optional<std::string> script;   // file holding the body of an async function
  std::optional<std::string> capture;  // PNG file
  bool quitter = false;
};

class Coquille {
 public:
  virtual ~Coquille() = default;
  // Runs until the window closes. Answers the error when the shell cannot start or
  // ends with an error.
  virtual std::optional<std::string> executer(const DescriptionApplication& description,
                                              const pont::Repartiteur& repartiteur) = 0;
};

std::unique_ptr<Coquille> creerCoquilleNative(OptionsEssai essai);

// Headless: the page and the dispatcher over HTTP on 127.0.0.1:port (0 picks one).
std::unique_ptr<Coquille> creerCoquilleSansFenetre(std::uint16_t port);

// The same, but once the page is served its address (with the bridge's secret) is
// handed to `ouvrir`, which shows it in the user's default browser: the way to work
// when no web view can be shown.
std::unique_ptr<Coquille> creerCoquilleNavigateur(std::uint16_t port, std::function<void(const std::string&)> ouvrir);

}  // namespace vestra::fenetre
