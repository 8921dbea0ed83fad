#pragma once
// Who may talk to the LAN team server from a browser. A web page of another site can
// make a phone's or a neighbour's browser send requests here: by naming this server's
// address directly (its Origin then gives it away), or through a name of its own that
// it points at this address afterwards (DNS rebinding: its Host gives it away).
#include <string>
#include <string_view>

#include "http/requete.h"

namespace vestra::lan {

// The desktop program's window (a secondary device on another computer) calls the API
// from this origin; no web page can have it.
inline constexpr std::string_view kOrigineProgramme = "vestra://app";

// A Host that names this server: an IP address literal, "localhost", a name without a
// dot (the computer's own name on the network), or a name under a suffix that public
// DNS never serves (.local, .localhost, .test, .home.arpa, .internal). A page of
// another site cannot get a browser to send any of these for its own address.
bool hoteAdmis(std::string_view hote);

// The origin the request may read answers from: its Origin when it is the server's own
// (the "http://" of its admitted Host) or the program's window; empty otherwise.
std::string origineAdmise(const http::Requete& requete);

// The request comes from a page that must not reach the API: a Host that is not this
// server's, or an Origin that is neither the server's own nor the program's.
bool requeteEtrangere(const http::Requete& requete);

}  // namespace vestra::lan
