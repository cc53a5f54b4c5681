// The battle popups' data: the texts of the pre-battle popups and of the
// boarding refusals and reports, the end-of-combat message's column markup
// and side names, the boarding popup's pictures of COMBAT.LBX and its
// classic strings. Invented texts; the markup uses the text printer's own
// codes (7 "X n." moves to a column, 24 "B n" prints variable n, 26 "n"
// aligns).
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fakegame/buttons.h"
#include "fakegame/classic.h"
#include "fakegame/fakegame.h"
#include "fakegame/typeface.h"
#include "testkit/picture_writer.h"

namespace starmantle::fakegame {
namespace {

// Packs the texts back to back, each closed by one zero byte, with no count or offsets, so a
// text's place depends on the lengths before it: after "Veydran" (7 letters and its zero)
// "Guardian" starts at offset 8. An empty text still adds its zero.
Bytes block(std::initializer_list<std::string_view> texts) {
  Bytes b;
  for (std::string_view t : texts) {
    // A string_view's range stops before the literal's own terminator, so the zero has to be added
    // by hand.
    b.insert(b.end(), t.begin(), t.end());
    b.push_back(0);
  }
  return b;
}

}  // namespace

// Replaces entries 6, 36 and 39..41 in place and leaves the others alone. combatScreenPictures
// reassigns the whole vector and carries over just entries 5 and 11, so on a shared vector this
// has to run after it, or these pictures are lost.
void boardPopupPictures(const Typeface& face, std::vector<Bytes>& e) {
  // Grows a short vector so that index 41, the highest written below, exists; a longer one keeps
  // its tail. Entries added here and not set below stay empty.
  if (e.size() < 42) e.resize(42);
  // In the combat screen's own colours (buttons.h).
  auto button = [&](int w, int h, std::string_view label) {
    return buttonPicture(face, w, h, label, kCombatResting, kCombatPressed);
  };
  e[6] = button(20, 14, "-");
  // The popup's plate, a single frame without a label. The size is given twice, to the grid and to
  // the picture, and both must agree because the grid holds 340 x 200 pixels.
  e[36] = testkit::spritePicture(340, 200, {plateGrid(face, 340, 200, "", kCombatResting)});
  e[39] = button(120, 22, "Raid");
  e[40] = button(20, 14, "+");
  e[41] = button(120, 22, "Capture");
}

// Overwrites the listed entries of the E string table by number and keeps the rest. The %s marks
// are stored as they stand; nothing is filled in here.
void combatPopupsEStrings(std::vector<std::string>& e) {
  const std::pair<int, const char*> texts[] = {
      {48, "%s attack %s at %s!"},
      {49, "%s attack the fleet of %s at %s!"},
      {58, "The %s"},
      {69, "%s: choose a target at %s"},
      {159, "The space amoeba"},
      {160, "The crystal"},
      {161, "The kraken"},
      {162, "The eel"},
      {163, "The hydra"},
      {164, "An unknown force"},
      {165, "the local defences"},
      {511, "The Veydrans"},
      {514, "The guardian"},
      {590, "That empire has a colony here: attack it through its colony."},
      {591, "There is nothing there to attack."},
      {592, "Nobody lives on that planet."},
      {594, "That is your own colony."},
      {595, "That is your own fleet."},
  };
  // Numbers past the end are skipped and the table never grows: with 512 strings entry 511 is set,
  // while 514 and 590..595 are dropped.
  for (const auto& [n, t] : texts)
    if (static_cast<std::size_t>(n) < e.size()) e[static_cast<std::size_t>(n)] = t;
}

// The rule text of number n, or nullopt for a number without one here, such as 52..61 and 71..91,
// so a caller can tell "no text" from an empty text.
std::optional<std::string> combatPopupRuleText(int n) {
  switch (n) {
    case 41:
      return "How many marines go across?";
    case 42:
      // Several texts are fragments, so their outer spaces and line breaks count: 44 ends in a
      // space and 45 or 46 completes its sentence and line.
      return "Raid on ";
    case 43:
      return "The drive was wrecked.\n";
    case 44:
      return "The shield generator was ";
    case 45:
      return "damaged.\n";
    case 46:
      return "destroyed.\n";
    case 47:
      return "The raiders wrecked nothing.";
    case 48:
      return "Boarding of ";
    case 49:
      return "The ship was taken, but it destroyed itself.";
    case 50:
      return "The ship was captured.";
    case 51:
      return "The boarding failed.";
    case 62:
      return "Monsters cannot be boarded.";
    case 63:
      return "A planet cannot be boarded.";
    case 64:
      return "You cannot board your own ship.";
    case 65:
      return "That ship is already yours.";
    case 66:
      return "The target is out of boarding range.";
    case 67:
      return "The target can still move.";
    case 68:
      return "The ship has no marines.";
    case 69:
      return "The target's shield faces the ship.";
    case 70:
      return "The target cannot be boarded from afar.";
    case 92:
      return "Raid strength ";
    case 93:
      // The two leading spaces set this label apart from whatever precedes it on the line.
      return "  Defence strength ";
    case 94:
      // 94 and 95, like 96 and 97, are the singular and plural of one report, without the number
      // itself.
      return "raider was lost.";
    case 95:
      return "raiders were lost.";
    case 96:
      return "defender was killed.";
    case 97:
      return "defenders were killed.";
    case 98:
      return "Battle at ";
    case 99:
      return "Ships";
    case 100:
      return "Lost";
    case 101:
      return "The attacker won.";
    case 102:
      return "The defender won.";
    case 103:
      return "Neither side won.";
    default:
      return std::nullopt;
  }
}

// Neighbouring records are packed tightly: "\x07X35." has five bytes and the next address lies six
// further, which leaves room for one closing zero. The seven side names fill 49 bytes, exactly up
// to 0x178DC1. A longer text would therefore run into its neighbour. Literals such as "\x1a" "2"
// and "\x18" "B6" are split because a hex escape swallows every hex digit after it; X is none, so
// "\x07X" needs no split.
std::vector<ClassicValue> combatPopupsValues() {
  // clang-format off
  return {
      {0x17A034, text("%s\n"), "attack confirmation: one line"},
      {0x179E2B, text("%s"), "attacked warning: the attacker's name in language 4"},
      {0x179E2E, text("%s: %s attack %s!"), "attacked warning in language 4: place, attacker, defender"},
      {0x1834FC, le16s({460, 150, 150, 490, 330}), "attacked warning's help: record and rectangle"},
      {0x178D90, block({"Veydran", "Guardian", "Amoeba", "Kraken", "Hydra", "Eel", "Crystal"}),
       "end message: the names of sides 8, 9, 10, 12, 14, 13, 11"},
      {0x178DC1, text("Veydres"), "end message: the Veydran home"},
      {0x178DC9, text("\x07X35."), "end message: column 35"},
      {0x178DCF, text("\x07X255."), "end message: column 255"},
      {0x178DD6, text("\n"), "end message: line break"},
      {0x178DD8, text("\x07X+25."), "end message: 25 to the right"},
      {0x178DDF, text("\x07X227."), "end message: column 227"},
      {0x178DE6, text("\x07X+21."), "end message: 21 to the right"},
      {0x178DED, text("\x07X18."), "end message: column 18"},
      {0x178DF3, text("-"), "end message: a count of 0"},
      {0x178DF5, text("\x07X80."), "end message: column 80"},
      {0x178DFB, text("\x07X120."), "end message: column 120"},
      {0x178E02, text("\x07X250."), "end message: column 250"},
      {0x178E09, text("\x07X312."), "end message: column 312"},
      {0x178E10, text("1"), "end message: one"},
      {0x178E12, text("\n\n"), "end message: two line breaks"},
      {0x178E15, text("\x1a" "2"), "end message: centred outcome"},
      {0x178CCA, text("combat.lbx"), "boarding popup: the combat archive"},
      {0x178CD5, text("\x1b"), "boarding popup: Escape"},
      {0x178CE3, text("\n\n"), "raid report: two line breaks"},
      {0x178CE6, text(" "), "raid report: a space"},
      {0x178CE8, text("\n"), "raid report: a line break"},
      {0x178CEA, text("\x1a" "2"), "capture report: centred"},
      {0x178CED, text("\x18" "B6" "\x07" "X175."), "capture report: boarders' strength, column 175"},
      {0x178CF7, text("\x18" "B7\n\x1a" "0\x07" "X60.\x18" "B0\x07" "X235.\x18" "B3\n\x07" "X60.\x18" "B1\x07" "X82. "),
       "capture report: sent, defenders, boarders lost"},
      {0x178D26, text("\x07" "X235.\x18" "B4\x07" "X257. "), "capture report: defenders lost"},
      {0x178D3B, text("\n\x07" "X48.-------\x07" "X223.-------\n\x07" "X60.\x18" "B2\x07" "X235.\x18" "B5\n\n\x1a" "2"),
       "capture report: those left, the outcome centred"},
  };
  // clang-format on
}

}  // namespace starmantle::fakegame
