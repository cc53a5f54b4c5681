#pragma once

// The popups a human sees on the galaxy map before a battle: the defence
// selection popup in which a human attacker picks its target at a star,
// the question asked before attacking an empire one has agreements with,
// and the warning that tells a human defender who attacks whom where.
// defenseSelectionPopup, attackConfirmationText and playerAttackedPopup are
// declared with the battles that call them (combat/services.h).

#include <cstdint>
#include <string>

#include "base/error.h"

namespace starmantle::game {

struct Game;

// The report string that one of the ten COMBFIND addresses of the classic
// data stands for (report strings 60..69).
Result<std::string> combfindString(Game& g, std::uint32_t address);

// The warning's text that playerAttackedPopup shows.
std::string playerAttackedText(Game& g, int attacker, int defender, int star, int colony);

// What a click in the defence selection popup means: the answer (a fleet
// side, 15 + a colony, -1 none) or the E string of a refusal. slot is the
// clicked planet slot, else -1 with fleetOwner the owner of the clicked
// fleet.
struct defenseClick {
  int answer = -1;
  int refusal = 0;
  bool operator==(const defenseClick&) const = default;
};
defenseClick defenseChoice(Game& g, int star, int empire, int slot, int fleetOwner);

// The defence selection popup's parts.
Result<void> addDefenseSelectionFields(Game& g);
Result<void> drawDefenseSelectionPopup(Game& g);
Result<void> resetDefenseSelection(Game& g);
// One input of the popup: the answer (a fleet side below 15, 15 + a colony)
// with done set, or -1 while it stays open.
Result<int> checkDefenseSelection(Game& g, std::int64_t input, std::int64_t scanned, bool& done);

}  // namespace starmantle::game
