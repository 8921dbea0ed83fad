#pragma once
// Starting other programs: always with an argument vector, never through a shell, so
// that no path or address can change what runs.
#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vestra::plateforme {

// Starts argv[0] (looked up in PATH) with its arguments, detached: stdin, stdout and
// stderr go to the null device and the child is reaped in the background. Answers the
// operating system's description of the failure when the program cannot be started.
std::optional<std::string> lancerDetache(const std::vector<std::string>& argv);

// Opens a file or an address with the system's default application, without waiting:
// "xdg-open" started with an argument vector on POSIX systems, ShellExecuteExW on
// Windows (never "cmd /C start", which would read "&", "|" and "%NAME%" in the target
// as commands and variables). Answers the failure's cause when nothing could be
// started; the caller decides which targets are allowed.
std::optional<std::string> ouvrirAvecApplication(const std::string& cible);

// The vector of the POSIX opener: {"xdg-open", cible}.
std::vector<std::string> commandeOuvertureXdg(const std::string& cible);

// A program of the operating system itself, by full path where the system has a fixed
// folder for them (Windows: the System32 folder, so that no program of the same name
// in the current folder or the search path is taken); elsewhere the bare name, looked
// up in PATH.
std::string programmeSysteme(const std::string& nom);

// The command line Windows builds from an argument vector, each argument quoted so
// that the C run-time's parser (CommandLineToArgvW rules) gives it back unchanged.
std::string ligneCommandeWindows(const std::vector<std::string>& argv);

// What a program that ran to its end printed, and how it ended.
struct SortieProgramme {
  int code = 0;           // exit status; 128 + the signal's number when a signal ended it
  std::string sortie;     // standard output, at most the given limit
  std::string erreurs;    // standard error, at most the given limit
  bool tronquee = false;  // one of the streams went past the limit (the rest was read and dropped)
};

// Why no SortieProgramme could be given.
struct EchecProgramme {
  bool lancement = true;  // true: it could not be started; false: waiting for it failed (or took too long)
  std::string cause;      // the operating system's description
};

// Runs argv[0] (looked up in PATH) with its arguments, standard input from the null
// device, and waits for it while reading its output and error streams. Past `delaiMs`
// the program is killed and waiting fails. No window of any kind is opened for it.
std::variant<SortieProgramme, EchecProgramme> executerEtAttendre(const std::vector<std::string>& argv,
                                                                 std::size_t limiteOctets, int delaiMs);

}  // namespace vestra::plateforme
