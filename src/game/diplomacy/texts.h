#pragma once

// The ambassadors' statements and the audience's texts: a statement code
// turned into the ambassador's words (a variant drawn, the pair state
// filled in), the offer, treaty and application names inside them, and
// the headings and menu lines of the audience record.

#include <cstdint>
#include <string>

#include "base/error.h"
#include "game/diplomacy/services.h"

namespace starmantle::game {

struct Game;

inline constexpr const char* kZavtext = "zavtext.lbx";
inline constexpr const char* kZavtext2 = "zavtext2.lbx";

// The archive of the statements in the settings' language.
const char* statementArchive(Game& g);
// The entry a statement code reads and whether the framed text follows.
struct statementEntry {
  int entry = 0;
  bool framed = false;
};
statementEntry statementEntryOf(int code);

// Sets the audience's message to the statement (one draw of its variant
// when it has several) and its music to the good or the bad piece.
Result<void> getDiplomacyStatement(Game& g, int code, int listener, int ambassador);
// The ambassador's current offer to the listener, from its proposal
// fields toward the listener.
Result<std::string> statementOffer(Game& g, int listener, int ambassador);
// The name of treaty kind n: E-string 629 + n.
Result<std::string> treatyLabel(Game& g, int kind);
// The six texts of statements and headings, then the menu texts.
Result<void> loadDiplomacyTextMessages(Game& g);
Result<void> loadDiplomacyTexts(Game& g);

}  // namespace starmantle::game
