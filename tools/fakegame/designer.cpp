// The automatic ship designer's data with invented values: the rule texts
// of RULTEXT.LBX and RULTEXT1.LBX, the design names of SHIPNAME.LBX, and
// the design plans, special lists and missile minimums of the executable.
#include <fmt/format.h>

#include <array>
#include <string>

#include "fakegame/classic.h"
#include "fakegame/fakegame.h"
#include "testkit/lbx_writer.h"

namespace starmantle::fakegame {
namespace {

// Makes the designer's data as bytes and returns them; nothing is written to disk here. ruleTexts
// and shipNames wrap fixed-size text records in archives, while designerValues pairs addresses
// with the tables from specialLists and designPlans. Numbers in those tables are 16 bits wide, low
// byte first, and this helper stores one of them at offset at, which needs at + 1 to lie within b.
// A negative v keeps its two's complement form, so -1 becomes FF FF.
void designerPut16(Bytes& b, std::size_t at, int v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Message n: the design name of the doom star, else a numbered text.
std::string ruleText(int n) {
  // The combat popup's texts go first: a number answered here never reaches a case below, even if
  // one exists for it.
  if (auto t = combatPopupRuleText(n)) return *t;
  // The order of the cases has no effect. A leading or trailing space belongs to the text, which
  // is written as a piece of a longer line, and each %d is a place that the printing code must
  // fill.
  switch (n) {
    case 0:
      return "Pop ";
    case 1:
      return "Arm ";
    case 2:
      return "Mar ";
    case 36:
      return "Systems";
    case 37:
      return "No drive";
    case 38:
      return "No shield";
    case 39:
      return "Shield";
    case 40:
      return "Speed";
    case 52:
      return "At ";
    // Singular and plural are separate messages: 53 goes with 107, and " shot" at 54 with 108.
    case 53:
      return " missile";
    case 54:
      return " shot";
    case 55:
      return "Waiting for the other player...";
    case 56:
      return "A planet cannot destroy itself.";
    case 57:
      return "Destroy this ship?";
    case 58:
      return "An enemy device holds the fleet here.";
    case 59:
      return "A station cannot retreat.";
    case 60:
      return "Marines already went across this turn.";
    case 61:
      return "Release the stasis hold?";
    case 71:
      return "Adrift";
    case 79:
      return "A ship without speed cannot retreat.";
    case 80:
      return "The target is cloaked.";
    case 85:
      return " turns";
    case 86:
      return "Officer";
    case 90:
      return "Moves";
    case 107:
      return " missiles";
    case 108:
      return " shots";
    case 3:
      return "Front";
    case 4:
      return "Left side";
    case 5:
      return "Back";
    case 6:
      return "Right side";
    case 8:
      return "Ship";
    case 9:
      return "Attack";
    case 10:
      return "Defense";
    case 11:
      return "Evasion";
    case 12:
      return "Marines";
    case 13:
      return "CAPTURED";
    case 14:
      return "Drive";
    case 15:
      return " parsecs";
    case 16:
      return "armor";
    case 17:
      return " speed";
    case 20:
      return "Base armor";
    case 21:
      return "Computer";
    case 22:
      return "+%d attack";
    case 23:
      return "Destroyed";
    case 24:
      return "%d absorbed";
    case 25:
      return "Weapon";
    case 26:
      return "Ammo";
    case 27:
      return "Mods";
    case 28:
      return "Empty";
    case 29:
      return "None";
    case 30:
      return "Special systems";
    case 87:
      return "Body";
    case 88:
      return "Hide";
    // Takes two numbers, as message 91 does; the crew texts 31 to 35 take one.
    case 89:
      return "%d/%d structure";
    case 91:
      return "%d/%d armor";
    case 31:
      return "Green crew (%d)";
    case 32:
      return "Regular crew (%d)";
    case 33:
      return "Veteran crew (%d)";
    case 34:
      return "Elite crew (%d)";
    case 35:
      return "Ultra elite crew (%d)";
    case 72:
      return "Another empire has taken this race.";
    case 73:
      return "A race that eats nothing has no farming level.";
    case 74:
      return "Drawbacks may give no more than 10 picks.";
    case 75:
      return "This race costs more picks than it has.";
    case 84:
      return "Doomfire";
    case 104:
      return " and ";
    case 105:
      return "Another empire has taken this banner.";
    case 106:
      return "Name your emperor";
    // A number without a text of its own still gets one, so ruleTexts can cover a range with gaps:
    // 70 gives "Rule text 70" unless the combat popup has a text for it.
    default:
      return fmt::format("Rule text {}", n);
  }
}

// The plan columns each class runs (theme, the lists, fighters, missiles,
// beams 2, 1, 0, bombs) with the share of the free space each gets;
// -1 switches a column off.
Bytes designPlans() {
  //                                theme A  B3 comp B6  B5  bays miss bm2 bm1 bm0 bomb
  constexpr std::array<std::array<int, 12>, 7> kClass{{
      {10, 10, -1, 5, -1, -1, -1, 20, 20, 25, -1, 10},
      {10, -1, -1, 5, -1, -1, 40, -1, 15, 20, -1, 10},
      {10, -1, -1, 5, -1, -1, -1, 40, 15, 20, -1, 10},
      {10, -1, 10, 5, -1, -1, -1, 20, -1, 25, 20, 10},
      {10, -1, -1, 5, -1, -1, 40, -1, -1, 20, 15, 10},
      {10, -1, -1, 5, -1, 30, -1, -1, 20, 25, -1, 10},
      {10, -1, -1, 5, 20, -1, -1, -1, 15, 25, 15, 10},
  }};
  // Seven classes, six hull sizes and 12 columns of two bytes make 1008 bytes. In each class row
  // the shares other than -1 add up to 100, for class 3 as 10 + 10 + 5 + 20 + 25 + 20 + 10; a
  // change to one share needs another to balance it.
  Bytes b(7 * 6 * 24);
  for (std::size_t c = 0; c < 7; ++c) {
    // The six sizes of a class get the same row, apart from the two changes made to size 0.
    for (std::size_t s = 0; s < 6; ++s) {
      for (std::size_t k = 0; k < 12; ++k) {
        int v = kClass[c][k];
        if (s == 0 && k == 0) v = -1;  // no theme devices on the smallest hull
        // A 0 leaves the column switched on with no share, where -1 would switch it off. With both
        // changes the smallest hull's shares come to 80 instead of 100.
        if (s == 0 && k == 11) v = 0;  // nor room for bombs
        // Class is the outer index, then size, then column: class 3, size 2, column 9 lands at 24
        // * (18 + 2) + 18 = 498 and holds 25.
        designerPut16(b, 24 * (6 * c + s) + 2 * k, v);
      }
    }
  }
  return b;
}

// The special lists from 0x181128 to 0x1812A3, in address order: devices
// (flag 0) and weapons (flag 1), weapon 33 the special weapon.
Bytes specialLists() {
  // The flag decides how number is read: {33, 1} is weapon 33, {3, 0} is device 3.
  struct Entry {
    int number, weapon;
  };
  // The lists are packed with no count and no end mark, so a reader has to know where each begins.
  // The 95 entries of 4 bytes make 380, which fills 0x181128 to 0x1812A3 exactly. One entry more
  // or less moves the start of the lists behind it, and a longer total would run into the table at
  // 0x1812A4.
  const std::array<std::vector<Entry>, 13> lists{{
      {{3, 0}, {7, 0}, {33, 1}, {12, 0}, {16, 0}},                          // theme 2
      {{5, 0}, {9, 0}, {13, 0}, {33, 1}, {18, 0}},                          // theme 1
      {{6, 0}, {10, 0}, {14, 0}},                                           // theme 4
      {{1, 0}, {8, 0}, {12, 0}, {20, 0}},                                   // theme 0
      {{2, 0}, {3, 0}, {5, 0}, {7, 0}, {9, 0}, {15, 0}, {33, 1}, {30, 0}},  // themes 3, 100
      {{17, 0}, {19, 0}, {21, 0}},                                          // theme 5
      {{22, 0}, {23, 0}, {24, 0}},                                          // theme 6
      {{1, 0}, {3, 0}, {33, 1}, {8, 0}, {32, 1}, {13, 0}, {26, 0}},         // class 0
      {{6, 0}, {34, 1}},                                                    // class 3
      {{9, 0}, {11, 0}, {20, 0}, {25, 0}, {28, 0}},                         // class 6
      {{1, 0},
       {2, 0},
       {3, 0},
       {5, 0},
       {7, 0},
       {8, 0},
       {9, 0},
       {12, 0},
       {15, 0},
       {33, 1},
       {31, 0},
       {35, 0}},  // class 5
      {{1, 0},
       {2, 0},
       {3, 0},
       {5, 0},
       {6, 0},
       {7, 0},
       {8, 0},
       {9, 0},
       {10, 0},
       {12, 0},
       {13, 0},
       {15, 0},
       {16, 0},
       {18, 0},
       {20, 0},
       {21, 0},
       {24, 0},
       {27, 0},
       {31, 0}},
      {{1, 0},
       {2, 0},
       {3, 0},
       {5, 0},
       {6, 0},
       {7, 0},
       {8, 0},
       {9, 0},
       {10, 0},
       {12, 0},
       {13, 0},
       {15, 0},
       {16, 0},
       {18, 0},
       {20, 0},
       {21, 0},
       {24, 0},
       {27, 0},
       {31, 0}},
  }};
  Bytes b;
  for (const auto& list : lists) {
    for (const Entry& e : list) {
      // Both fields are 16 bits with the high byte fixed at zero, so a number must stay below 256.
      // {33, 1} becomes 21 00 01 00 in hex.
      b.push_back(static_cast<std::uint8_t>(e.number)), b.push_back(0);
      b.push_back(static_cast<std::uint8_t>(e.weapon)), b.push_back(0);
    }
  }
  return b;
}

// A design name of up to 15 letters: the race's tag, the hull's word and
// the picture's number.
std::string shipName(int race, int size, int k) {
  // race must be 0 to 13 and size 0 to 5, as neither is checked. k counts from 0 but prints from
  // 1: race 2, size 2, k 5 gives "Que Warden 6". The longest names, those with "Colossus", have 14
  // characters.
  constexpr std::array<const char*, 14> kTag = {"Vel", "Orm", "Que", "Tol", "Ash", "Bri", "Cor",
                                                "Dun", "Eyr", "Fal", "Gan", "Hol", "Ist", "Jur"};
  constexpr std::array<const char*, 6> kHull = {"Skiff",   "Lancer",   "Warden",
                                                "Bastion", "Colossus", "Ender"};
  return fmt::format("{} {} {}", kTag[static_cast<std::size_t>(race)],
                     kHull[static_cast<std::size_t>(size)], k + 1);
}

}  // namespace

// Entries run by message, then by language: message n in language l is entry 6 * (n - first) + l,
// so ruleTexts(50, 10) holds message 52 in entries 12 to 17. A count of 0 gives an archive without
// entries.
Bytes ruleTexts(int first, int count) {
  std::vector<Bytes> entries;
  for (int n = first; n < first + count; ++n) {
    const std::string text = ruleText(n);
    // The copy is not bounded, so each text must fit 100 bytes, those from combatPopupRuleText
    // included. A shorter text is followed by zeros.
    Bytes rec(100);
    std::copy(text.begin(), text.end(), rec.begin());
    // One record serves all six languages.
    for (int language = 0; language < 6; ++language)
      entries.push_back(testkit::lbxTable(1, 100, rec));
  }
  return testkit::lbxArchive(entries);
}

// Puts all names in one table of 14 * 48 = 672 records, where record 48 * race + n belongs to
// picture n of a race. "Que Warden 6" is record 48 * 2 + 21 = 117.
Bytes shipNames() {
  constexpr std::size_t kSize = 20;
  Bytes recs;
  for (int race = 0; race < 14; ++race) {
    for (int n = 0; n < 48; ++n) {
      // Eight pictures go to each hull size: n = 21 gives size 2 and k 5. The limit of 48 keeps n
      // / 8 within the six hull words.
      const std::string name = shipName(race, n / 8, n % 8);
      Bytes rec(kSize);
      std::copy(name.begin(), name.end(), rec.begin());
      recs.insert(recs.end(), rec.begin(), rec.end());
    }
  }
  return testkit::lbxArchive({testkit::lbxTable(14 * 48, kSize, recs)});
}

// The three tables touch one another: the six 16-bit minimums (1, 2, 3, 5, 7, 10) take 12 bytes
// from 0x1812A4, and the plans begin at 0x1812B0. Neither of the first two can grow without
// overlapping the next.
std::vector<ClassicValue> designerValues() {
  // clang-format off
  return {
      {0x181128, specialLists(), "the designer's special lists: themes, classes 0, 3, 6, 5, competition"},
      {0x1812A4, Bytes{1, 0, 2, 0, 3, 0, 5, 0, 7, 0, 10, 0}, "the least missiles a hull size carries"},
      {0x1812B0, designPlans(), "design plans: shares of the free space by class, hull size and step"},
  };
  // clang-format on
}

}  // namespace starmantle::fakegame
