// Readable invented names for TECHNAME.LBX: the research fields, then the
// applications and the parts that the screens name by number (buildings,
// ship specials, armour, shields, weapons, computers, drives, weapon
// modifications and hull sizes). Every name is made of invented words and
// plain nouns, and none is longer than 16 letters.
#include <fmt/format.h>

#include <array>
#include <string>
#include <vector>

#include "fakegame/fakegame.h"

namespace starmantle::fakegame {
namespace {

// Where each kind of name starts among the texts.
constexpr int kApplications = 83;    // application a is text 83 + a
constexpr int kBuildings = 295;      // building b is text 295 + b
constexpr int kSpecials = 344;       // ship special s
constexpr int kArmour = 384;         // armour class
constexpr int kShields = 391;        // shield class
constexpr int kWeapons = 397;        // weapon w, one of it
constexpr int kComputers = 443;      // computer class
constexpr int kDrives = 449;         // drive class
constexpr int kModifications = 481;  // weapon modification bit
constexpr int kWeaponsPlural = 496;  // weapon w, several
constexpr int kHulls = 542;          // hull size, one of it
constexpr int kHullsPlural = 551;    // hull size, several
constexpr int kTechnameTexts = 683;          // 83 fields and 600 applications

// Invented words that open a part's name.
constexpr std::array<const char*, 20> kStems = {
    "Vessic", "Orrun",  "Tamber", "Quillon", "Drossa", "Morrel", "Ketha",
    "Ulvane", "Briskel", "Sollen", "Fennic",  "Carrow", "Ymbral", "Zorric",
    "Halden", "Pellix", "Grath",  "Nuvo",    "Istra",  "Wendel"};

// The stem and noun of the n-th name of a kind: n below stems x nouns
// gives names that differ, neighbours in both words.
std::string stemmed(int n, const std::vector<const char*>& nouns) {
  const int stems = static_cast<int>(kStems.size());
  const int count = static_cast<int>(nouns.size());
  return fmt::format("{} {}", kStems[static_cast<std::size_t>(n % stems)],
                     nouns[static_cast<std::size_t>((n / stems + n % stems) % count)]);
}

const std::vector<const char*> kThings = {"Lens",  "Coil", "Ward",   "Loom",  "Relay", "Seed",
                                          "Forge", "Gate", "Beacon", "Spire", "Veil",  "Core",
                                          "Drill", "Cell", "Prism",  "Anchor", "Lattice",
                                          "Mirror", "Vane", "Engine"};

// The eight chains of fields and the ten steps along each.
constexpr std::array<const char*, 8> kChains = {"Aurel", "Bexx",  "Calder", "Dunmir",
                                                "Eskar", "Frell", "Gorsa",  "Hyle"};
constexpr std::array<const char*, 10> kSteps = {"Basics",   "Theory",    "Lattices", "Mechanics",
                                                "Arrays",   "Synthesis", "Dynamics", "Resonance",
                                                "Mastery",  "Unity"};

constexpr std::array<const char*, 15> kModificationNames = {
    "Heavy",  "Swift",  "Piercing", "Twin",   "Ranged", "Sealed", "Sure",  "Wide",
    "Spread", "Bright", "Charged",  "Nimble", "Silent", "Rapid",  "Steady"};

constexpr std::array<const char*, 9> kHullNames = {"Skiff",   "Picket",   "Warden",
                                                   "Rampart", "Bulwark",  "Colossus",
                                                   "Hub",     "Keep",     "Citadel"};
constexpr std::array<const char*, 9> kHullPlurals = {"Skiffs",   "Pickets",  "Wardens",
                                                     "Ramparts", "Bulwarks", "Colossi",
                                                     "Hubs",     "Keeps",    "Citadels"};

std::vector<std::string> names() {
  std::vector<std::string> t(kTechnameTexts);
  // The fields: 0 before any, 1..73 along the chains (field f is step
  // (f - 1) / 8 of chain (f - 1) % 8), 74 unused, 75..82 the hyper fields.
  t[0] = "Founding Lore";
  for (int f = 1; f <= 73; ++f)
    t[static_cast<std::size_t>(f)] =
        fmt::format("{} {}", kChains[static_cast<std::size_t>((f - 1) % 8)],
                    kSteps[static_cast<std::size_t>((f - 1) / 8)]);
  t[74] = "Lost Lore";
  for (int c = 0; c < 8; ++c)
    t[static_cast<std::size_t>(75 + c)] = fmt::format("Deep {}", kChains[static_cast<std::size_t>(c)]);

  auto run = [&](int first, int count, const std::vector<const char*>& nouns, int from = 0) {
    for (int i = 0; i < count; ++i) t[static_cast<std::size_t>(first + i)] = stemmed(from + i, nouns);
  };
  run(kBuildings, kSpecials - kBuildings,
      {"Vault", "Works", "Hall", "Yard", "Tower", "Garden", "Dome", "Well", "Keep", "Foundry",
       "Market", "Bastion"});
  t[kBuildings] = "Open Ground";
  run(kSpecials, kArmour - kSpecials, {"Mantle", "Snare", "Lure", "Pod", "Bay", "Cradle", "Eye"});
  t[kSpecials] = "No Device";
  run(kArmour, kShields - kArmour, {"Plate"});
  run(kShields, kWeapons - kShields, {"Screen"}, 7);
  t[kShields] = "No Screen";
  run(kWeapons, kComputers - kWeapons, {"Beam", "Lance", "Dart", "Bolt", "Ray", "Spike", "Flare"});
  run(kComputers, kDrives - kComputers, {"Mind"}, 3);
  t[kComputers] = "No Mind";
  run(kDrives, 7, {"Drive"}, 9);
  for (int i = 0; i < 15; ++i)
    t[static_cast<std::size_t>(kModifications + i)] = kModificationNames[static_cast<std::size_t>(i)];
  for (int w = 0; w < kHulls - kWeaponsPlural; ++w)
    t[static_cast<std::size_t>(kWeaponsPlural + w)] = t[static_cast<std::size_t>(kWeapons + w)] + "s";
  for (int s = 0; s < 9; ++s) {
    t[static_cast<std::size_t>(kHulls + s)] = kHullNames[static_cast<std::size_t>(s)];
    t[static_cast<std::size_t>(kHullsPlural + s)] = kHullPlurals[static_cast<std::size_t>(s)];
  }

  // The applications and the other texts: things of their own stems, but
  // for those the starting empires know and the buildings' applications
  // (101..148), named as their buildings.
  int next = 0;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i].empty()) t[i] = stemmed(next++, kThings);
  const std::pair<int, const char*> known[] = {
      {3, "Spark Beam"}, {4, "Ember Drive"}, {5, "Range Cells"}, {40, "Outpost Pod"},
      {41, "Settler Ark"}};
  for (const auto& [a, name] : known) t[static_cast<std::size_t>(kApplications + a)] = name;
  for (int b = 1; b <= 48; ++b)
    t[static_cast<std::size_t>(kApplications + 100 + b)] = t[static_cast<std::size_t>(kBuildings + b)];
  return t;
}

}  // namespace

const std::vector<std::string>& techNames() {
  static const std::vector<std::string> t = names();
  return t;
}

std::string applicationName(int a) {
  const auto& t = techNames();
  return a >= 0 && kApplications + a < kTechnameTexts ? t[static_cast<std::size_t>(kApplications + a)]
                                              : std::string();
}

}  // namespace starmantle::fakegame
