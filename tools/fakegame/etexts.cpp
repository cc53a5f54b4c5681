// Readable invented E strings for the texts the screens show: the colony
// screens, the build list, the planet descriptions, the leaders' offers,
// the battles' titles and the race names. Each keeps the conversions its
// callers fill (%s for a name or a style code, %d for a number) in their
// order. Keys, file names and formats that other parts of the directory
// set keep their own values; every other E string stays "E<n>".
#include <fmt/format.h>

#include <string>
#include <utility>
#include <vector>

#include "fakegame/etexts.h"

namespace starmantle::fakegame {

namespace {

// clang-format off
constexpr std::pair<int, const char*> kTexts[] = {
    // The new-game settings' values.
    {148, "2 empires"}, {150, "3 empires"}, {152, "4 empires"}, {154, "5 empires"},
    {156, "6 empires"}, {157, "7 empires"}, {158, "8 empires"},
    {480, "Compact"}, {371, "Modest"}, {360, "Broad"}, {323, "Vast"},
    // The planets' sizes, climates, minerals and gravities, which the
    // classic string tables point to (classic.cpp).
    {502, "Tiny"}, {604, "Small"}, {605, "Medium"}, {606, "Large"}, {607, "Huge"},
    {539, "Toxic"}, {719, "Irradiated"}, {720, "Barren"}, {721, "Dune"}, {722, "Frozen"},
    {399, "Oceanic"}, {501, "Marsh"}, {184, "Dry"}, {723, "Temperate"}, {303, "Verdant"},
    {546, "Scant"}, {423, "Lean"}, {760, "Moderate"}, {450, "Plentiful"}, {547, "Abundant"},
    {361, "Low"}, {761, "Standard"}, {603, "High"},
    {377, "Young"}, {402, "Old"}, {429, "Pre-warp"}, {169, "Advanced"},
    {503, "Tactical"}, {496, "Strategic"},
    // The build list's products (trade goods, androids, spy, repeat,
    // transport, colony ship, freighters, outpost ship and two more).
    {541, "Trade goods"}, {176, "Android farmer"}, {178, "Android worker"},
    {177, "Android scientist"}, {492, "Spy"}, {136, "Repeat build"}, {542, "Transport"},
    {230, "Colony ship"}, {250, "Product 13"}, {301, "Freighter fleet"}, {271, "Product 16"},
    {405, "Outpost ship"},
    // The leaders' offers: name, price, upkeep and what the leader knows.
    {2,   "%s offers to serve for %d BC, then %d BC a turn.%s"},
    {4,   "%s (%d BC) cannot be hired now."},
    {5,   "%s asks %d BC, more than the treasury holds."},
    {6,   "%s asks %d BC to join your empire."},
    {7,   "%s"},
    {207, "%s"},
    {208, " Knows: "},
    // Colony and planet lines.
    {8,   "%d of %d"},
    {13,  "Strength %d"},
    {14,  "%d %s"},
    {19,  "%d buildings"},
    {20,  "%d people"},
    {31,  "Room for %d colonists"},
    {32,  "%d turns"},
    {39,  "%s, %d turns"},
    {41,  "%s colony, %s gravity, %s minerals, %s"},
    {44,  "%s %s planet, %s gravity, %s minerals%s"},
    {45,  "%s %s planet"},
    {47,  "Ground battle on %s: the %s land"},
    {57,  "%s has finished %s."},
    {58,  "The %s"},
    {59,  "%s is in the way. Remove %s from the list?"},
    {64,  "%s has been freed by its rebels."},
    {65,  "%s has gone over to the rebels."},
    {66,  "The rebels of %s have risen."},
    {69,  "%s fleet at %s"},
    {70,  "%s"},
    {71,  "%s%c%s"},
    {74,  "%s%s %s planet, %s gravity, %s minerals"},
    {75,  "%s%s%s %d"},
    {76,  "%s%s %s%s"},
    {78,  "%s%s, led by %s, %s crew. "},
    {79,  "%s%s, %s crew.%s "},
    {81,  "%s%s%s"},
    {82,  "%s%s. "},
    {84,  "%s %s"},
    {85,  "%s: %s%s"},
    {90,  "%s%s "},
    {91,  "%s%sArmour: %s "},
    {92,  "%sAuto%s %s, %d turns"},
    {93,  "%sAuto%s %s"},
    {97,  "%s colony %s"},
    {98,  "%s%sComputer: %s "},
    {99,  "%s%sCost: %d BC "},
    {102, "%sFood surplus:%s %d"},
    {103, "%sFree freighters:%s %d"},
    {104, "%s%sDrive: %s "},
    {106, "%sIncome:%s %s%d BC"},
    {107, "%sIndustry:%s %d. "},
    {108, "%sResearch:%s %d. "},
    {109, "%sMost people:%s %d. "},
    {110, "%sMost people:%s %d. "},
    {114, "%sPopulation:%s %d"},
    {115, "%sIndustry:%s %d. "},
    {116, "%sIndustry:%s %d. "},
    {117, "%sResearch:%s %d"},
    {118, "%sTreasury:%s %d BC"},
    {119, "%s%sShield: %s "},
    {120, "%sResearch:%s %d. "},
    {121, "%sResearch:%s %d. "},
    {124, "%d"},
    {125, "Refit"},
    {128, "%d colonists move."},
    {129, "%sSpecials: "},
    {131, " Jobs were changed."},
    {132, " The colony is blockaded."},
    {134, " (blockaded)"},
    {165, "the colony"},
    {179, "Natives"},
    {181, "Colony of %s"},
    {186, "Asteroids"},
    {189, "Auto build"},
    {209, "Found a colony on %s? "},
    {210, "Build list of %s"},
    {211, "%d turns from scrap"},
    {228, "No colonists can move now."},
    {229, "Landing on %s"},
    {242, "Cost %d"},
    {243, "Repeat"},
    {252, "Arrives in %d turns; no room there."},
    {253, "No room there."},
    {254, "Arrives in %d turns."},
    {257, "> %s"},
    {269, "Buy it for %d BC? %d BC would remain."},
    {285, "%d turns"},
    {291, "farmer"},
    {306, "Gas giant"},
    {314, "Needs %s gravity"},
    {322, "Housing"},
    {367, "Upkeep %d"},
    {372, "Militia"},
    {374, "%s minerals"},
    {382, "Pick a colony to move colonists to."},
    {424, "%d.%03d people (%+d)"},
    {444, "Rebels"},
    {445, "Refit ship:"},
    {452, "Spaceport"},
    {455, "scientist"},
    {456, "The %s system"},
    {458, "Invasion of %s"},
    {464, "The dragon thanks %s."},
    {476, "Cancel the refit of this ship?"},
    {490, "the list"},
    {498, "Bombing"},
    {515, "%d colonists move, %d stay."},
    {516, "%d colonists move, %d stay; %d turns."},
    {517, "Nobody moves."},
    {518, "Colonists arrive in %d turns."},
    {520, "The planet is full. Build it anyway?"},
    {531, "The ship is being refitted. Stop the refit?"},
    {544, "%d turns"},
    {555, "Pay %d BC to the dragon, %s, for %s?"},
    {557, "worker"},
    {564, "%d BC more are needed."},
    {568, "This cannot be bought."},
    {569, "A blockaded colony cannot buy."},
    {576, "The dragon leaves."},
    {579, "Nothing to sell."},
    {583, "The dragon asks %d BC of %s for %s."},
    {597, "Androids"},
    {598, "Conquered "},
    {600, "Farming"},
    {601, "Industrial"},
    {602, "Research"},
    {644, "Hyper field"},
    {687, "low"},
    {688, "normal"},
    {689, "high"},
    // A colony that cannot farm, in its farmers' row.
    {387, "Nothing grows here"},
    // The colonize popup's titles: an outpost, a colony from a base, from
    // a ship, and a landing of troops.
    {459, "Outpost at %s"},
    {461, "Settle %s from a base"},
    {462, "Settle %s"},
    {463, "Land troops on %s"},
    // The leader popups: a level gained, a marooned hero who joins and one
    // who cannot.
    {1,   "%s has gained a level."},
    {584, "%s, marooned here, joins your service."},
    {585, "%s, marooned here, cannot join: there is no room."},
    // The ranks by level: captains from 776, colony leaders from 782.
    {776, "Cadet"}, {777, "Pilot"}, {778, "Skipper"}, {779, "Captain"}, {780, "Commodore"},
    {781, "Star Admiral"},
    {782, "Steward"}, {783, "Reeve"}, {784, "Provost"}, {785, "Prefect"}, {786, "Viceroy"},
    {787, "Sovereign"},
    // A blockaded colony's status line.
    {202, "Blockaded"},
    // The reference's categories 1 to 16 (the classic table points to them).
    {660, "Colonies"}, {661, "Council"}, {662, "Combat"}, {663, "Diplomacy"},
    {664, "Espionage"}, {665, "Fleets"}, {666, "Leaders"}, {667, "Planets"},
    {668, "Races"}, {669, "Research"}, {670, "Ship design"}, {671, "Stars"},
    {672, "Trade"}, {673, "Events"}, {674, "Playing the game"}, {675, "Controls"},
    // The landing screen's title of a settled planet, and the planets'
    // specials 0..11 (697..708), then 12..15 (693..696).
    {40,  "%s, a world of the %s"},
    {697, "Nothing special"}, {698, "Glowing caverns"}, {699, "Crystal fields"},
    {700, "Shrines of old"}, {701, "Ore veins"}, {702, "Gem beds"}, {703, "Hidden vaults"},
    {704, "Spore forests"}, {705, "Deep wells"}, {706, "Old wreckage"}, {707, "Frozen relics"},
    {708, "Quiet skies"},
    {693, "Singing winds"}, {694, "Twin moons"}, {695, "A ring of ice"}, {696, "A sunken city"},
    // The landing screen's minerals and smallest planet size.
    {683, "Minute"}, {684, "Meagre"}, {685, "Fair"}, {686, "Rich"},
    {800, "Refit to a new design"},
    {801, "Refit %s"},
    {802, "The ship gets the new design's parts."},
    {804, "%s becomes a %s."},
    {805, "Refit"},
};
// clang-format on

// The races' names, then the names of sides 8 to 14.
constexpr const char* kRaceNames[kRaceNameCount] = {
    "Ashkari", "Brovni", "Celdrin", "Dorvan", "Eluthi", "Fennox", "Gravik",
    "Hollun",  "Ixari",  "Jorrath", "Kelpai", "Lumeni", "Morvath", "Side 8",
    "Side 9",  "Side 10", "Side 11", "Side 12", "Side 13", "Side 14",
};

// HESTRNGS texts of the screens that no other part names: the stars'
// descriptions by spectral class (15..21), the fleet screen's bonus lines
// and the new game's progress lines.
constexpr std::pair<int, const char*> kHTexts[] = {
    {15, "A blue star, fierce and bright."},
    {16, "A white star, hot and steady."},
    {17, "A yellow star, mild and long-lived."},
    {18, "An orange star, warm and calm."},
    {19, "A red star, dim and old."},
    {20, "A brown star, barely alight."},
    {21, "A black hole: nothing escapes it."},
    {153, "Attack bonus"},
    {154, "Defence bonus"},
    {161, "Placing the home worlds"},
    {242, "Shaping the galaxy"},
};

}  // namespace

void readableHStrings(std::vector<std::string>& h) {
  for (const auto& [n, t] : kHTexts) {
    if (static_cast<std::size_t>(n) < h.size()) h[static_cast<std::size_t>(n)] = t;
  }
}

std::string raceName(int race) {
  return race >= 0 && race < kRaceNameCount ? kRaceNames[race] : std::string();
}

std::string readableEString(int n) {
  for (const auto& [k, t] : kTexts) {
    if (k == n) return t;
  }
  if (n >= kFirstRaceName && n < kFirstRaceName + kRaceNameCount) return kRaceNames[n - kFirstRaceName];
  return fmt::format("E{}", n);
}

void readableEStrings(std::vector<std::string>& e) {
  for (const auto& [n, t] : kTexts) {
    if (static_cast<std::size_t>(n) < e.size()) e[static_cast<std::size_t>(n)] = t;
  }
  for (int r = 0; r < kRaceNameCount; ++r) {
    if (static_cast<std::size_t>(kFirstRaceName + r) < e.size())
      e[static_cast<std::size_t>(kFirstRaceName + r)] = kRaceNames[r];
  }
}

}  // namespace starmantle::fakegame
