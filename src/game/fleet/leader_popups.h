#pragma once

// The leaders' texts and pieces that the popups, the fleet screen and the
// leaders screen share (name with rank and title, portraits, skill icons,
// experience, the data block with its skills, the arrival band, the
// currency and the technologies a leader brings), the capital of an
// empire, and the two popups over the main screen: a leader who gained a
// level (or a marooned hero) and a leader offered for hire.

#include <cstdint>
#include <memory>
#include <string>

#include "base/error.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

// Rank and name, with the leader's title when asked.
std::string leaderName(Game& g, int leader, bool withTitle);
// The portrait in size 0, 1 or 2.
Result<std::shared_ptr<gfx::Picture>> loadOfficerPicture(Game& g, int leader, int size);
// The 27 skill icons into the popups' record.
Result<void> reloadOfficerSkillIcons(Game& g);
// Experience and the next level's threshold.
std::string officerExperience(Game& g, int leader);
// The data block of a leader: the list header on the leaders screen, then
// the skill lines; list index -1 outside a list.
Result<void> printOfficerData(Game& g, int listIndex, int leader, std::int64_t x, std::int64_t y,
                              std::int64_t px, std::int64_t py, std::int64_t pw, std::int64_t ph,
                              std::int64_t width);
// The popups' data block at x, y.
Result<void> colonyOfficerPopupData(Game& g, std::int64_t x, std::int64_t y, int leader);
// The arrival band over a portrait at x, y of width w.
Result<void> printETAOnOfficerPicture(Game& g, int leader, std::int64_t x, std::int64_t y,
                                      std::int64_t w);
// The hiring cost and upkeep the local player would pay.
struct officerPrice {
  int cost = 0;
  int upkeep = 0;
};
officerPrice officerCosts(Game& g, int leader);
// The currency word of the language.
std::string monetaryUnit(Game& g);
// The technologies a leader brings to an empire.
Result<std::string> leaderTechnologyString(Game& g, int player, int leader);
// The empire's capital, else a random colony of it (one draw per colony),
// -1 when it has none.
int playerCapitolWorld(Game& g, int player);
int pickRandomPlayerColony(Game& g, int player);

// The right-click regions over the skill lines of a data block at x, y.
Result<void> addSkillDescriptionHelpFields(Game& g, std::int64_t x, std::int64_t y, int leader);
// A right click (input -field) on a skill line shows its help.
Result<void> officerPopupHelpFields(Game& g, std::int64_t input, int leader);

}  // namespace starmantle::game
