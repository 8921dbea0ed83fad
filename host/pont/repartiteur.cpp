/*
 * Holds the dispatcher's named commands and runs calls in two stages. verifier checks the name
 * and, for each declared argument, its presence, type and numeric bounds. invoquer then runs the
 * handler, either directly or, for network commands, on a detached thread. On every path through
 * invoquer the callback receives a Resultat: refusals, handler results and handler exceptions
 * alike.
 */
#include "pont/repartiteur.h"

#include <cmath>
#include <exception>
#include <future>
#include <system_error>
#include <thread>

namespace vestra::pont {

const char* nomType(TypeJson type) {
  switch (type) {
    case TypeJson::Texte: return "texte";
    case TypeJson::Nombre: return "nombre";
    case TypeJson::Booleen: return "booléen";
    case TypeJson::Objet: return "objet";
    case TypeJson::Liste: return "liste";
  }
  return "?";
}

std::string messageCommandeInconnue(std::string_view nom) { return "Commande native inconnue : " + std::string(nom); }
std::string messageArgumentsPasObjet() { return "Appel refusé : les arguments doivent former un objet JSON"; }
std::string messageArgumentManquant(std::string_view nom) {
  return "Appel refusé : argument « " + std::string(nom) + " » manquant";
}
std::string messageArgumentMauvaisType(std::string_view nom, TypeJson attendu) {
  return "Appel refusé : l'argument « " + std::string(nom) + " » doit être de type " + nomType(attendu);
}
std::string messageArgumentHorsBornes(std::string_view nom, double minimum, double maximum) {
  auto texte = [](double v) {
    // Whole bounds print without decimals, so 0 and 10 read as "0" and "10" rather than
    // "0.000000". Fractional and non-finite bounds go through std::to_string.
    if (std::isfinite(v) && v == std::floor(v)) return std::to_string(static_cast<long long>(v));
    return std::to_string(v);
  };
  return "Appel refusé : l'argument « " + std::string(nom) + " » doit être compris entre " + texte(minimum) + " et " +
         texte(maximum);
}

namespace {

bool aLeType(const Json& v, TypeJson type) {
  switch (type) {
    case TypeJson::Texte: return v.is_string();
    case TypeJson::Nombre: return v.is_number();
    case TypeJson::Booleen: return v.is_boolean();
    case TypeJson::Objet: return v.is_object();
    case TypeJson::Liste: return v.is_array();
  }
  return false;
}

// A command that throws must still answer exactly once, with a French text.
Resultat executerProtege(const Gestionnaire& g, const Json& args, const std::string& prefixe) {
  try {
    return g(args);
  } catch (const std::exception& e) {
    return Resultat::echec(prefixe + e.what());
  } catch (...) {
    return Resultat::echec(prefixe + "erreur inconnue");
  }
}

}  // namespace

void Repartiteur::enregistrer(Commande commande) {
  std::string nom = commande.nom;
  // With insert_or_assign, a later registration under the same name replaces the earlier one. The
  // name is copied first because commande is moved into the map.
  commandes_.insert_or_assign(std::move(nom), std::move(commande));
}

// The std::less<> comparator lets find take a string_view without building a std::string.
bool Repartiteur::connait(std::string_view nom) const { return commandes_.find(nom) != commandes_.end(); }

const Commande* Repartiteur::trouver(std::string_view nom) const {
  auto it = commandes_.find(nom);
  return it == commandes_.end() ? nullptr : &it->second;
}

std::vector<std::string> Repartiteur::noms() const {
  std::vector<std::string> r;
  // Names come out in the map's sorted order.
  for (const auto& [nom, _] : commandes_) r.push_back(nom);
  return r;
}

std::optional<std::string> Repartiteur::verifier(std::string_view nom, const Json& args) const {
  const Commande* c = trouver(nom);
  if (c == nullptr) return messageCommandeInconnue(nom);
  // A command without arguments may be called with nothing at all.
  if (args.is_null() && c->arguments.empty()) return std::nullopt;
  if (!args.is_object()) return messageArgumentsPasObjet();
  for (const Argument& a : c->arguments) {
    auto it = args.find(a.nom);
    // A key that is present but holds null counts as missing.
    if (it == args.end() || it->is_null()) return messageArgumentManquant(a.nom);
    if (!aLeType(*it, a.type)) return messageArgumentMauvaisType(a.nom, a.type);
    // Bounds are checked only for numbers, and only when at least one bound is set; a missing side
    // becomes an infinity.
    if (a.type == TypeJson::Nombre && (a.minimum || a.maximum)) {
      const double v = it->get<double>();
      const double mini = a.minimum.value_or(-INFINITY);
      const double maxi = a.maximum.value_or(INFINITY);
      // Written as a negated conjunction so that a NaN, which fails every comparison, is refused
      // as well.
      if (!(v >= mini && v <= maxi)) return messageArgumentHorsBornes(a.nom, mini, maxi);
    }
  }
  return std::nullopt;
}

void Repartiteur::invoquer(std::string_view nom, const Json& args, Rappel rappel) const {
  if (auto refus = verifier(nom, args)) {
    rappel(Resultat::echec(*refus));
    return;
  }
  // verifier has just returned empty, so trouver cannot yield null here.
  const Commande& c = *trouver(nom);
  // A null argument set reaches the handler as an empty object, so handlers can always index their
  // arguments.
  const Json argsObjet = args.is_null() ? Json::object() : args;
  if (!c.reseau) {
    rappel(executerProtege(c.executer, argsObjet, "Commande interrompue : "));
    return;
  }
  try {
    // The worker captures its own copies of the handler, the arguments, the prefix and the
    // callback, so it does not depend on this call's frame once detached.
    std::thread([g = c.executer, argsObjet, prefixe = c.prefixeInterruption, rappel]() mutable {
      rappel(executerProtege(g, argsObjet, prefixe));
    }).detach();
  } catch (const std::system_error& e) {
    // When no thread can be started, the callback is still answered, on the calling thread.
    rappel(Resultat::echec(c.prefixeInterruption + e.code().message()));
  }
}

Resultat Repartiteur::invoquerEtAttendre(std::string_view nom, const Json& args) const {
  auto promesse = std::make_shared<std::promise<Resultat>>();
  auto futur = promesse->get_future();
  invoquer(nom, args, [promesse](Resultat r) { promesse->set_value(std::move(r)); });
  // Blocks until the callback fires. For ordinary commands this has already happened inside
  // invoquer; for network commands it waits for the worker. The shared promise stays alive for
  // whichever thread sets it.
  return futur.get();
}

}  // namespace vestra::pont
