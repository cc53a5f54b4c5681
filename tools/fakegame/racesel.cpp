// The race selection, the emperor-name and banner popups and the custom-race
// screen in the synthetic game directory: their archive and file names,
// keys and texts in the classic data. Invented shapes, colours and texts.
#include <string>
#include <vector>

#include "fakegame/classic.h"
#include "fakegame/fakegame.h"

namespace starmantle::fakegame {

std::vector<ClassicValue> raceSelValues() {
  // clang-format off
  return {
      {0x178EFC, text("racestuf.lbx"), "the custom-race screen's texts and costs"},
      {0x178F09, text("raceopt.lbx"),  "the custom-race screen's pictures"},
      {0x178F15, text("patch13.lbx"),  "the custom-race screen's name plate"},
      {0x178F24, text("%"),            "the custom-race screen's percent sign"},
      {0x178F29, text("lastrace.rac"), "the last custom race, written"},
      {0x178F36, text("\x1b"),         "the custom-race screen's Escape"},
      {0x178F38, text("a"),            "the custom-race screen's accept key"},
      {0x178F3A, text("c"),            "the custom-race screen's default key"},
      {0x178F3C, text("racestuf.lbx"), "the race records (entry 7)"},
      {0x178F4C, text("lastrace.rac"), "the last custom race, read"},
      {0x178F59, text("racesel.lbx"),  "the race selection's pictures"},
      {0x178F65, text("patch13.lbx"),  "the last-race button"},
      {0x178F71, text("1/2"),          "a half in the race specials"},
      {0x178F75, text("1"),            "one"},
      {0x178F77, text("+"),            "a gain in the race specials"},
      {0x178F79, text(", "),           "the race specials' separator"},
      {0x178F88, text("\x1b"),         "the race selection's Escape"},
      {0x178F97, text("racename.lbx"), "the emperors' names"},
      {0x182A87, text("raceopt.lbx"),  "the race selection's background"},
      {0x17CF82, le16s({1, 0, 0, 0, 639, 479}), "the pointer region after a banner is chosen"},
  };
  // clang-format on
}

}  // namespace starmantle::fakegame
