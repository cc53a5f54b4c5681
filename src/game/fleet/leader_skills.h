#pragma once

// The leaders screen's skill texts in the chosen language, the number of
// skill lines each listed leader shows, the screen's right-click help list
// and the help box of one skill (printOfficerSkillHelp, in services.h).

#include <array>
#include <string>
#include <vector>

#include "base/error.h"
#include "engine/fields.h"

namespace starmantle::game {

struct Game;

// The skill text archive of the language.
std::string skillDescriptionLBXName(Game& g);
// Fills the skill names and description formats; a table of fewer than 27
// records is an error.
Result<void> loadOfficerSkillNameDescriptions(Game& g);
// The skill lines of each listed leader (0 for an empty slot).
std::array<int, 4> nSkillsPerOfficerDisplayed(Game& g);
// The right-click help list of the current view, and its installation.
std::vector<engine::HelpEntry> officerScreenHelpList(Game& g);
void setOfficerScreenHelp(Game& g);
// The title and text of a skill's help box for a leader.
struct skillHelpText {
  std::string title, text;
};
Result<skillHelpText> officerSkillHelpText(Game& g, int skill, int bonus, int leader);

}  // namespace starmantle::game
