#pragma once

// The design template (t of Game.des): built from a player's design slot,
// its costs and spaces recalculated after every change, cleared, and
// written back into the slot on Build. Player numbers are PlayerNum at
// every caller.

#include <cstdint>
#include <span>

#include "save/records.h"

namespace starmantle::game {

struct Game;
struct designState;

// The space of a hull size for PlayerNum (a quarter more with
// application 89).
std::int32_t hullSpaceFor(Game& g, int size);
void buildInitialDesignTemplate(Game& g, int player, int slot);
// The combat speed of the template without and with special 2's +5 (the
// latter only while the screen runs).
std::uint8_t currentDesignBaseCombatSpeed(Game& g, const designState& s);
std::uint8_t currentDesignCombatSpeed(Game& g, const designState& s);
void updateCalculatedDesignData(Game& g, int player);
void designTemplateCosts(Game& g, int player);
void designTemplateSpaceRequirements(Game& g, int player);
void updateNSpecSystemsInDesign(Game& g);
std::int16_t shieldSpace(Game& g, int shield, int size);
std::int32_t totalDesignCost(Game& g);
std::int32_t totalSpaceUsed(Game& g);
void clearDesign(Game& g);
void clearWeaponSlot(Game& g, int slot);
void clearSpecialSystemSlot(Game& g, int slot);
// Strips leading and trailing blanks of the zero-terminated name in place.
void trimName(std::span<char> name);
void updatePlayerDesign(Game& g, int player, int slot);
// A Design record of the template; the player's slots are untouched.
save::Design buildDesignTemplate(Game& g);

// The design screen's help areas (defined with the screen).
void setDesignScreenHelpList(Game& g, int weapons, int specials);

}  // namespace starmantle::game
