#pragma once

// What the ship design screen shows of the template: the panels, the
// weapon and special lists, the picture, cost and space, and the values
// behind them; helpers the replacement boxes share.

#include <cstdint>
#include <optional>
#include <string>

#include "base/error.h"
#include "font/font.h"
#include "lbx/archive.h"
#include "save/records.h"

namespace starmantle::game {

struct Game;

Result<void> printCurrentDesign(Game& g);
Result<void> printDesignWeapons(Game& g, const font::Colors& plain, const font::Colors& bright);
Result<void> printDesignSpecials(Game& g, const font::Colors& plain, const font::Colors& bright);
// The cost shown: the template's, or during a refit the refit cost from
// the slot's design.
std::int16_t printedDesignCost(Game& g);
std::int16_t refitCostDesigns(Game& g, int player, const save::Design& from,
                              const save::Design& to);
// Structure of a hull size with the player's best armour (tripled with
// special 27).
int getStructure(Game& g, int hullSize, bool tripled, int player);
int currentDesignArmorAbsorption(Game& g);
int shieldStrength(Game& g);
// The names of the set modification bits, ", " between them.
std::string weaponModString(Game& g, std::uint16_t mods);
// With row and chosen -1: the damage text of template slot a; else of
// weapon a in row row of the weapons box, whose chosen row takes the box's
// modifications.
std::string designWeaponDamageString(Game& g, int a, int row, int chosen);
// The weapon (kind 3) or special (kind 9) given by an application; -1 none.
std::int16_t techAppToTechID(Game& g, int application, int kind);
std::int16_t oneWeaponSpace(Game& g, int weapon);
bool spaceForWeaponReplacement(Game& g);
bool spaceForSystemReplacement(Game& g);
// The help archive of the language setting, entry 0 as its table of
// records.
Result<lbx::Table> languageHelpTable(Game& g);
// A help record from byte `from` up to its first zero; none for a record
// the table lacks.
std::optional<std::string> helpRecordText(const lbx::Table& t, int record, std::size_t from);
// The help text of an application in the text box, titled by techName n.
Result<void> applicationTextBox(Game& g, int application, int nameNumber);

// The flashing colours of the line under the mouse (design.cpp).
void setFlashingColors(Game& g, int style, int spacing);

}  // namespace starmantle::game
