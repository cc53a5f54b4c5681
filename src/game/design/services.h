#pragma once

// What the other areas call of ship design and research: the ship view,
// the rule texts and the best equipment an empire knows.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "engine/fields.h"
#include "save/records.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

// After a load: the players' spare design slots repaired.
void fixSpareDesigns(Game& g);
// Rule text n of RULTEXT.LBX (n below 80) or RULTEXT1.LBX (n - 80) in the
// current language, cut at 100 bytes; a text of maximum - 1 bytes or more,
// or of 99 or more, is an error.
Result<std::string> rulTextMax(Game& g, int n, int maximum);
// The name of technology field f: its technology name below the
// hyper-advanced fields, E-string 644 from them on.
Result<std::string> technologyFieldsName(Game& g, int field);

// Prints a text aligned in a box of the given width (0 left, 1 right, 2
// centred); nothing for a box or position off the screen.
Result<void> printStringVosk(Game& g, std::int64_t x, std::int64_t y, std::int64_t width,
                             std::string_view text, std::int64_t mode);
// Prints a one-line text fitted into width with the engine's printer:
// narrower spaces, then tighter letters, then smaller styles; the printer
// is put back afterwards.
Result<void> squeezePrintTyp(Game& g, std::int64_t x, std::int64_t y, std::string_view text,
                             std::int64_t width, std::int64_t mode);

// The ship view of one ship, opened by a right click on its icon.
Result<void> detailedViewShipRec(Game& g, int ship);

// The arc text of a weapon mount: the classic prefix and the first six
// bytes of the rule text of its first arc (none for a mount firing every
// way, which has its own text).
Result<std::string> weaponArcString(Game& g, int arc);
// The crew-quality line of crew level 0..4 (empty above).
Result<std::string> crewQualityString(Game& g, int level);

// The best drive an owner has: for an empire the highest drive 1..6 whose
// application it knows, else 0; fixed drives for the monster owners 8..14.
int bestWarpDrive(Game& g, int owner);
// The best shield class 1..5 an empire knows (0 none; fixed for monsters).
int bestShipShield(Game& g, int owner);
// Among specials 0..38 of one of the kinds that the empire knows, the one
// with the greatest rating; 0 for none.
int bestSpecial(Game& g, int player, std::span<const int> kinds);
// The fuel range record 0..5 of the longest range an empire knows (the
// earlier on ties); 5 for monsters.
int bestShipFuel(Game& g, int player);
// The beam mounts of a strategic design of a hull size: the hull's count,
// half as many again for an empire that knows application 89.
std::int16_t stratBeamWeaponCount(Game& g, int player, int size);
// Whether special n (0..39) is set in the design's Specials.
bool designHasSpecial(const save::Design& d, int n);
// Among weapons 0..39 of one of the kinds whose application the player
// knows, the one with the greatest damage (the lower on ties), else the
// default.
int bestWeapon(Game& g, int player, int fallback, std::span<const int> kinds);
// A 16-bit or 8-bit value of a weapon's 28-byte record, the offset counted
// from 10 bytes before the record (10 the application, 12 the kind, 22 the
// greatest damage, 26 the allowed modifications).
std::int16_t wpnI16(Game& g, int weapon, int offset);
std::uint8_t wpnU8(Game& g, int weapon, int offset);

// A design's or a ship's defence, evasion and attack bonuses.
struct combatBonuses {
  std::int16_t defense = 0;
  std::int16_t evasion = 0;
  std::int16_t attack = 0;
};
combatBonuses designCombatBonuses(Game& g, const save::Design& d);
// A leader's bonus from byte 0 (defence) or 1 (attack) of its special
// skills, by its level.
std::int16_t officerBonus(Game& g, int leader, int skillByte);
// getShipCombatBonuses: game/design/ship_bonuses.h, inline.
// With strategic combat on, brings a ship of an empire to its owner's best
// equipment.
void updateStrategicShip(Game& g, int ship);

// The strongest special weapon an empire knows for strategic combat on a
// hull size; 0 for none.
int bestStratSpecialWeapon(Game& g, int empire, int size);
// A blank pointer; while the colony screen holds lifted colonists the
// fields are not drawn.
void clearMousePicture(Game& g);
// A black screen that keeps the stored palette.
void turnOffPalettes(Game& g);
// The science room for the first n applications captured with a colony
// on the planet.
Result<void> showOffCapturedTech(Game& g, std::span<const std::int16_t> apps, int n, int planet);

// The best battle computer 1..5 an empire knows (0 none; monsters 5).
int bestComputer(Game& g, int owner);
// The travel speed a drive gives an owner (monsters: 1 with a drive, else
// 0).
int ftlSpeed(Game& g, int owner, int drive);

// One application the research selection offers: its group's name, its own
// name and its field.
struct researchChoiceEntry {
  std::string group, application;
  std::int64_t field = 0;
};
// While the research selection shows: its applications; none otherwise.
std::optional<std::vector<researchChoiceEntry>> researchChoiceShowing(Game& g);
// Whether the science room shows.
bool scienceRoomShowing(Game& g);

// The weapons and specials of a strategic-combat design for empire 0..7
// and a hull size.
void updateStrategicDesignWeaponsSpecials(Game& g, save::Design& d, int player, int size);

// Screen 36: the research selection over the screen as it was.
Result<void> techChange(Game& g);

// Screen 3: the ship design screen, entered from the production popup.
Result<void> designScreen(Game& g);
// The production popup's automatic redesign of the human's six designs.
void autoDesignAll(Game& g);

// A pointer list of n regions read from the classic data at address: 12
// bytes each, image, hot spot, x1, y1, x2, y2 as signed 16-bit values.
std::vector<engine::MouseRegion> exeMouseList(Game& g, std::uint32_t address, int n);
// The picture's current frame as the mouse pointer (cursor image 1, its
// top-left 24 x 24 pixels) over the whole screen.
Result<void> voskPictureToMouse(Game& g, gfx::Picture& pic);
// The right-click help list of count records at address, switched on.
void setHelpListAt(Game& g, std::uint32_t address, int count);
// Fills x1..x2, y1..y2 (inclusive, cut to the clip window) with colour a
// on the first row and every second row after it, b on the others.
void interlacedFill(Game& g, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                    std::uint8_t a, std::uint8_t b);
// n nested one-pixel frames inward from the rectangle x, y, w x h.
void box(Game& g, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, int n,
         std::uint8_t colour);

}  // namespace starmantle::game
