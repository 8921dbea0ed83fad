#pragma once
// Starting other programs: always with an argument vector, never through a shell, so
// that no path or address can change what runs.
#include <optional>
#include <string>
#include <vector>

namespace vestra::plateforme {

// Starts argv[0] (looked up in PATH) with its arguments, detached: stdin, stdout and
// stderr go to the null device and the child is reaped in the background. Answers the
// operating system's description of the failure when the program cannot be started.
std::optional<std::string> lancerDetache(const std::vector<std::string>& argv);

// The vector that opens a file or an address with the system's default application:
// {"xdg-open", cible} here; {"cmd", "/C", "start", "", cible} on Windows.
std::vector<std::string> commandeOuverture(const std::string& cible);
std::vector<std::string> commandeOuvertureWindows(const std::string& cible);
std::vector<std::string> commandeOuvertureXdg(const std::string& cible);

}  // namespace vestra::plateforme
