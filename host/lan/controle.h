#pragma once
// The one check of a record that comes from a team device, before anything is stored:
// the same rule as the page's own check (app/donnees/controleEntrees.ts), with the
// limits and messages of regles/limites_entrees.json compiled in. What the server
// accepts, the page can store.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "lan/json_outils.h"

namespace vestra::lan {

// One of the five module tables.
bool estTableModule(std::string_view table);

// Checks one record for a module table: a plain object with a text `id`, at most so
// many fields, each holding a text, a finite number, a flag or nothing, no text past
// its limit, and a bounded size. nullopt when it passes, else the French reason.
std::optional<std::string> controlerFiche(std::string_view table, const Json& valeur);

// The refusal of a table that is not a module table.
std::string refusTable(std::string_view table);
// The refusal of a record identifier longer than the limit; nullopt when it is not.
std::optional<std::string> refusIdentifiantLong(std::string_view id);

// Characters as a person counts them (code points of valid UTF-8).
std::size_t caracteres(std::string_view texte);

// Bytes of the record's compact JSON in UTF-8 as the page writes it (the page's
// JavaScript numbers and escapes), whatever the order of its members.
std::size_t tailleJsonPage(const Json& valeur);

}  // namespace vestra::lan
