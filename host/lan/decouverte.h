#pragma once
// Finding the principal device on the local network: the UDP responder's answer on
// the principal, the discovery command on a collaborator's device, and the LAN
// address of this computer. Every address list is a parameter.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lan/etat.h"

namespace vestra::lan {

inline constexpr std::uint16_t kPortDecouverte = 47821;
inline constexpr std::uint16_t kPortServeur = 47820;

// First IPv4 address, other than 0.0.0.0, 127.0.0.0/8 and 169.254.0.0/16, that the
// system would use to reach one of `candidats` ("a.b.c.d:port"); "127.0.0.1" when none.
std::string calculerAdresseLan(const std::vector<std::string>& candidats);

// The responder's answer to one datagram, or nothing when it must stay silent.
// Takes the state lock; may update the stored LAN address.
std::optional<std::string> reponseDecouverte(EtatServeur& etat, std::string_view datagramme,
                                             const std::vector<std::string>& candidatsLan);

struct OptionsDecouverte {
  // Probe targets, in order; the subnet broadcast of the LAN address goes second.
  std::vector<std::string> ciblesUdp{"255.255.255.255", "192.168.43.1", "192.168.137.1", "172.20.10.1",
                                     "192.168.49.1",    "192.168.1.1",  "192.168.0.1",   "127.0.0.1"};
  std::uint16_t portUdp = kPortDecouverte;
  std::vector<std::string> sondesHttp{"192.168.43.1", "192.168.137.1", "172.20.10.1", "127.0.0.1"};
  std::uint16_t portHttp = kPortServeur;
  std::vector<std::string> candidatsLan;  // empty: no LAN address (no subnet broadcast)
  int attenteReponseMs = 700;
  int delaiSondeMs = 300;
};

OptionsDecouverte optionsDecouverteParDefaut();

// The probe's targets: `cibles` with the subnet broadcast of `adresseLan` in second
// place (192.168.1.34 gives 192.168.1.255), unless that address is the loopback.
std::vector<std::string> ciblesSondeUdp(std::vector<std::string> cibles, const std::string& adresseLan);

// The `decouvrir_maitre_wifi` command: JSON text {ok, url_base, ...} or {"ok":false}.
std::string decouvrirMaitre(std::string_view pkg, std::string_view code, const OptionsDecouverte& options);

}  // namespace vestra::lan
