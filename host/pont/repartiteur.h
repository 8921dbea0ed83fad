#pragma once
// Command dispatcher of the native bridge. Independent of its transport: the window's
// script-message handler and the loopback HTTP transport both hand it a command name
// and a JSON object of arguments, and get back one value or one French error text.
//
// Other modules (LAN team server, updates) add their commands with enregistrer().
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vestra::pont {

using Json = nlohmann::json;

enum class TypeJson { Texte, Nombre, Booleen, Objet, Liste };

struct Argument {
  std::string nom;  // camelCase key, as the page sends it
  TypeJson type = TypeJson::Texte;
  std::optional<double> minimum;  // numbers only: inclusive bounds checked before the command runs
  std::optional<double> maximum;

  Argument(std::string n, TypeJson t, std::optional<double> mini = std::nullopt,
           std::optional<double> maxi = std::nullopt)
      : nom(std::move(n)), type(t), minimum(mini), maximum(maxi) {}
};

// What a command answers: a value (JSON text, a string, or null for "nothing") or an error.
struct Resultat {
  bool ok = true;
  Json valeur;         // null when the command answers nothing
  std::string erreur;  // French text, when !ok

  static Resultat succes(Json v = nullptr) { return {true, std::move(v), {}}; }
  static Resultat echec(std::string message) { return {false, nullptr, std::move(message)}; }
};

using Gestionnaire = std::function<Resultat(const Json& args)>;

struct Commande {
  std::string nom;
  std::vector<Argument> arguments;
  // Network commands run on a background worker so the bridge's thread stays free.
  bool reseau = false;
  // Prefix of the error answered when a background worker fails before answering,
  // e.g. "Tâche interrompue : " (the cause is appended).
  std::string prefixeInterruption = "Tâche interrompue : ";
  Gestionnaire executer;
};

// Bridge's own refusal texts (argument checks happen before any command runs).
std::string messageCommandeInconnue(std::string_view nom);
std::string messageArgumentsPasObjet();
std::string messageArgumentManquant(std::string_view nom);
std::string messageArgumentMauvaisType(std::string_view nom, TypeJson attendu);
std::string messageArgumentHorsBornes(std::string_view nom, double minimum, double maximum);
const char* nomType(TypeJson type);

class Repartiteur {
 public:
  using Rappel = std::function<void(Resultat)>;

  // Adds or replaces a command. Not thread-safe: register everything before serving.
  void enregistrer(Commande commande);
  bool connait(std::string_view nom) const;
  const Commande* trouver(std::string_view nom) const;
  std::vector<std::string> noms() const;

  // Checks the name and the arguments; empty when the call may run, else the refusal text.
  std::optional<std::string> verifier(std::string_view nom, const Json& args) const;

  // Runs a call. Refusals and ordinary commands answer on the calling thread (the
  // bridge's thread) before invoquer returns; network commands answer later, from
  // their worker thread: the transport moves the answer back where it needs it.
  void invoquer(std::string_view nom, const Json& args, Rappel rappel) const;

  // Convenience for tests and simple callers: waits for the answer.
  Resultat invoquerEtAttendre(std::string_view nom, const Json& args) const;

 private:
  std::map<std::string, Commande, std::less<>> commandes_;
};

}  // namespace vestra::pont
