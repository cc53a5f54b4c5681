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

// The defence selection popup's parts.
Result<void> addDefenseSelectionFields(Game& g);
Result<void> drawDefenseSelectionPopup(Game& g);
Result<void> resetDefenseSelection(Game& g);
// One input of the popup: the answer (a fleet side below 15, 15 + a colony)
// with done set, or -1 while it stays open.
Result<int> checkDefenseSelection(Game& g, std::int64_t input, std::int64_t scanned, bool& done);

}  // namespace starmantle::game
