// The automatic ship designer: ship classes, design plans, names and the
// space rules of miniaturisation.
#include "game/ai/aidesign.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "game/ai/aidesign_data.h"
#include "game/ai/services.h"
#include "game/core/log.h"
#include "game/core/text_tables.h"
#include "game/design/equipment.h"
#include "game/design/services.h"
#include "game/galaxy/shipstats.h"
#include "lbx/archive.h"

namespace starmantle::game {

// Turns an empire's technology into ship designs. A ship class comes from a random draw weighted
// by ship theme and known applications; the class picks an ordered plan whose steps each get a
// percentage of the hull's free space and hand what they leave to the next. Space rules for
// shields, weapons and devices shrink base sizes by miniaturisation level. Results drawn from
// technology are shared through an open DesignRun, and a per-thread store carries them from one
// single design to the next while its key and tables match. Draws come from the game's own random
// source, so their number and order affect everything drawn later.
std::uint32_t weaponAt(Game& g, int weapon) {
  if (weapon < 0 || weapon >= 46) {
    logOnce(g, fmt::format("ship designer: weapon {} out of range", weapon));
    weapon = 0;
  }
  return kWeaponTable + 28 * static_cast<std::uint32_t>(weapon);
}

// An index outside 0..39 is logged once and replaced by 0, so the address returned lies on a
// record; device 2 gives kSpecialTable + 94.
std::uint32_t deviceAt(Game& g, int device) {
  if (device < 0 || device >= 40) {
    logOnce(g, fmt::format("ship designer: special device {} out of range", device));
    device = 0;
  }
  return kSpecialTable + 47 * static_cast<std::uint32_t>(device);
}

// Status 3 counts as known. A missing player or an application out of range gives false, so
// callers may pass numbers read from tables unchecked.
bool designerKnows(Game& g, int player, int app) {
  const Player* p = g.state->playerAt(player);
  return p && app >= 0 && app < kTechApps && p->AppStatus[static_cast<std::size_t>(app)] == 3;
}

// The rank is byte 14 of the 23-byte record of the application's field. An application or field
// out of range ranks 0, which can't raise a maximum.
int appRank(Game& g, int app) {
  if (app < 0 || app >= kTechApps) return 0;
  const int field = techAppFieldOf(g, app);
  if (field < 0 || field >= kTechFields) return 0;
  return g.exe->u8(kTechFieldTable + 23 * static_cast<std::uint32_t>(field) + 14);
}

// The clamp keeps a bad empire count inside the array; with everyone eliminated the answer falls
// back to empire 0.
int competitionPlayer(Game& g) {
  const State& s = *g.state;
  for (int p = 0; p < std::clamp<int>(s.NumPlayers, 0, kMaxPlayers); ++p) {
    if (s.Players[static_cast<std::size_t>(p)].Eliminated == 0) return p;
  }
  return 0;
}

namespace {

constexpr std::uint32_t kShieldRecord = 59, kHullRecord = 36, kDriveRecord = 46;

// The per-mille rows of miniaturisation by level 0..5.
constexpr std::array<std::array<int, 6>, 3> kPerMille{{
    {1000, 800, 650, 500, 350, 250},
    {1000, 800, 700, 600, 500, 400},
    {1000, 1000, 1000, 1000, 1000, 1000},
}};

// The step kinds of a plan.
enum class Step { Theme, Competition, List, Fighters, Missiles, Beam };
// column picks the percentage in the plan table's row, and param is read according to kind, so the
// same number means different things in different steps.
struct PlanStep {
  int column;
  Step kind;
  int param;  // the list's class, the ammunition or the beam choice
  // Adds 50 before the division by 100, so the share rounds to nearest instead of down.
  bool rounded;
};

// Classes other than 0, 3 and 6 fall through to the class 5 list; the plans pass just 0, 3, 5 and
// 6.
constexpr SpecialList classList(int c) {
  return c == 0 ? kClass0List : c == 3 ? kClass3List : c == 6 ? kClass6List : kClass5List;
}

// The steps of classes 0..6 in order; class 7 runs class 0's.
const std::vector<PlanStep>& planSteps(int c) {
  using enum Step;
  // Order within a plan matters, since steps share the weapon slot counter and the carried space:
  // class 5 fills its list before the competition's, and class 6 takes beam column 9 before 8.
  // Column 11, the bombs, is absent here because designShipOfClass runs it after the plan.
  static const std::array<std::vector<PlanStep>, 7> kPlans{{
      {{0, Theme, 0, false},
       {3, Competition, 0, false},
       {1, List, 0, false},
       {7, Missiles, 2, false},
       {8, Beam, 2, false},
       {9, Beam, 1, true}},
      {{0, Theme, 0, false},
       {3, Competition, 0, false},
       {6, Fighters, 0, false},
       {8, Beam, 2, false},
       {9, Beam, 1, true}},
      {{0, Theme, 0, false},
       {3, Competition, 0, false},
       {7, Missiles, 5, false},
       {8, Beam, 2, false},
       {9, Beam, 1, true}},
      {{0, Theme, 0, false},
       {3, Competition, 0, false},
       {2, List, 3, false},
       {7, Missiles, 10, false},
       {9, Beam, 1, true},
       {10, Beam, 0, true}},
      {{0, Theme, 0, false},
       {3, Competition, 0, false},
       {6, Fighters, 0, false},
       {9, Beam, 1, true},
       {10, Beam, 0, true}},
      {{0, Theme, 0, false},
       {5, List, 5, false},
       {3, Competition, 0, false},
       {8, Beam, 2, false},
       {9, Beam, 1, true}},
      {{0, Theme, 0, false},
       {3, Competition, 0, false},
       {4, List, 6, false},
       {9, Beam, 1, true},
       {8, Beam, 2, false},
       {10, Beam, 0, true}},
  }};
  return kPlans[static_cast<std::size_t>(c == 7 ? 0 : c)];
}

// Rows of 24 bytes run by class, then hull size, with 16-bit columns. Class 2, size 3 is row 15 at
// offset 360, and column 8 lies 16 bytes further, at 376.
int planValue(Game& g, int c, int size, int column) {
  const int cls = c == 7 ? 0 : c;
  return g.exe->i16(kDesignPlanTable + 24 * static_cast<std::uint32_t>(6 * cls + size) +
                    2 * static_cast<std::uint32_t>(column));
}

// The text with its zero, at most 16 bytes of it: a name of 16 characters
// or more keeps no terminator.
void copyName(save::Design& d, const std::string& name) {
  // Bytes after the copied zero keep what they held, so a short name laid over a longer one leaves
  // the old tail behind the terminator.
  std::string z = name;
  z.push_back('\0');
  std::copy_n(z.begin(), std::min(z.size(), d.Name.size()), d.Name.begin());
}

// Device 11 sets bit 3 of byte 1. Nothing checks n, so it must lie within the Specials array.
void setSpecial(save::Design& d, int n) {
  d.Specials[static_cast<std::size_t>(n / 8)] |= static_cast<std::uint8_t>(1u << (n % 8));
}

// Returns the space the step used, which the caller takes off the allotment. The add functions
// take counter and allotment in differing orders, and both are integers, so a swap may not show up
// at compile time.
std::int16_t runStep(Game& g, const PlanStep& step, int player, save::Design& d, int& counter,
                     int allotment) {
  switch (step.kind) {
    case Step::Theme:
      return addThemeSpecialToDesign(g, player, d, allotment, counter);
    case Step::Competition: {
      // List A is taken when the best rank in category 26 is strictly below that in category 21; a
      // tie gives list B.
      const bool a = getCompetitionPlayerTechValues(g, 26) < getCompetitionPlayerTechValues(g, 21);
      return addSpecialsToDesign(g, a ? kCompetitionListA : kCompetitionListB, player, d, allotment,
                                 counter);
    }
    case Step::List:
      return addSpecialsToDesign(g, classList(step.param), player, d, allotment, counter);
    case Step::Fighters:
      return addFightersToDesign(g, player, d, counter, allotment);
    case Step::Missiles:
      return addMissileWeaponToDesign(g, player, d, counter, allotment, step.param);
    case Step::Beam:
      return addBeamWeaponToDesign(g, player, d, counter, allotment, step.param);
  }
  return 0;
}

}  // namespace

// Themes 3 and 100 share one list. A theme without a list gets zero entries, so a loop over the
// entries does nothing and address 0 isn't read.
SpecialList themeSpecialList(int theme) {
  switch (theme) {
    case 0:
      return {0x18115C, 4};
    case 1:
      return {0x18113C, 5};
    case 2:
      return {0x181128, 5};
    case 3:
    case 100:
      return {0x18116C, 8};
    case 4:
      return {0x181150, 3};
    case 5:
      return {0x18118C, 3};
    case 6:
      return {0x181198, 3};
    default:
      return {0, 0};
  }
}

// Entries are four bytes, number then flag, so index 3 starts at byte 12. The index isn't checked
// here; callers stay below the list's entry count.
SpecialListItem specialListEntry(Game& g, std::uint32_t list, int index) {
  const std::uint32_t at = list + 4 * static_cast<std::uint32_t>(index);
  return {g.exe->i16(at), g.exe->u16(at + 2) != 0};
}

// Row 0 shrinks furthest, to 250 per mille at level 5, row 1 to 400, and row 2 not at all.
// Applications of kind 3 are judged by their weapon and those of kind 9 by their device; the rest,
// and numbers out of range, take row 1.
int miniaturizationCategory(Game& g, int app) {
  if (app < 0 || app >= kTechApps) return 1;
  // Has to come before the raw reads below, so that they see the records as they stand after
  // set-up.
  initTechTables(g);
  // The application, weapon and device records read whole once.
  const auto apps = g.exe->table(kAppRecords, 13 * kTechApps);
  const int kind = apps[13 * static_cast<std::size_t>(app) + 2 + 6];
  if (kind == 3) {
    const auto weapons = g.exe->table(kWeaponsTable.address, 28 * kWeaponsTable.records);
    // The weapons' applications compared as stored, a load each: the
    // scan runs over most of the records for the late weapons.
    const std::array<std::uint8_t, 2> le{static_cast<std::uint8_t>(app),
                                         static_cast<std::uint8_t>(app >> 8)};
    // Both sides are loaded from little-endian bytes the same way, so the equality test holds
    // whatever the host's byte order.
    std::uint16_t stored = 0;
    std::memcpy(&stored, le.data(), 2);
    const auto hasApp = [&](int w) {
      std::uint16_t v = 0;
      std::memcpy(&v, weapons.data() + 28 * static_cast<std::size_t>(w) + 2, 2);
      return v == stored;
    };
    // These four weapons keep their full space at every level, and are tested before the kind is
    // looked at.
    for (int w : {31, 30, 28, 29}) {
      if (hasApp(w)) return 2;
    }
    // The lowest-numbered weapon with the application decides. If none of 0..39 has it, first
    // stays 0 and weapon 0's kind is used.
    int first = 0;
    for (int w = 0; w < 40; ++w) {
      if (hasApp(w)) {
        first = w;
        break;
      }
    }
    const int k = weapons[28 * static_cast<std::size_t>(first) + 2 + 2];
    return k == 0 || k == 1 || k == 3 ? 0 : 1;
  }
  if (kind == 9) {
    const auto devices = g.exe->table(kSpecialsTable.address, 47 * kSpecialsTable.records);
    // Five devices that don't shrink either; other devices fall through to row 1.
    for (std::size_t n :
         {std::size_t{2}, std::size_t{27}, std::size_t{11}, std::size_t{14}, std::size_t{36}}) {
      if (static_cast<std::int16_t>(base::loadU16(devices.data() + 47 * n + 2)) == app) return 2;
    }
  }
  return 1;
}

// Rounds to nearest: row 0, level 3, x 25 gives (12500 + 500) / 1000 = 13. At level 5, x 1 gives
// 750 / 1000 = 0 and is raised to 1, so a real item can't become free. Row and level are clamped,
// so levels above 5 count as 5.
int miniaturizedSpace(int row, int level, int x) {
  const int pm = kPerMille[static_cast<std::size_t>(std::clamp(row, 0, 2))]
                          [static_cast<std::size_t>(std::clamp(level, 0, 5))];
  const int v = (pm * x + 500) / 1000;
  return v == 0 && x > 0 ? 1 : v;
}

std::int16_t shieldSpaceGivenMLevel(Game& g, int shield, int size, int player) {
  if (shield < 0 || shield >= 6 || size < 0 || size >= 6) {
    logOnce(g, fmt::format("ship designer: shield {} or hull size {} out of range", shield, size));
    return 0;
  }
  const std::uint32_t rec = kShieldTable + kShieldRecord * static_cast<std::uint32_t>(shield);
  // The record opens with the shield's application, followed by one 16-bit space per hull size.
  int base = g.exe->u16(rec + 2 + 2 * static_cast<std::uint32_t>(size));
  // Shield 0 may take no space; any other takes at least 1, which miniaturizedSpace then
  // preserves.
  if (shield != 0 && base == 0) base = 1;
  return static_cast<std::int16_t>(
      miniaturizedSpace(0, designerTechLevel(g, player, g.exe->i16(rec)), base));
}

// Works out one mount first: base plus ammunition, special modifications as a percentage, arc and
// regular modifications added into one percentage, then miniaturisation; count multiplies last.
// With neutral modifications, a kind 1 weapon of base 20 with ammo 5 takes 40, shrinks at 650 per
// mille to 26, and three mounts take 78.
std::int32_t weaponSpace(Game& g, int player, int weapon, int count, int arc, int ammo,
                         std::uint16_t mods) {
  const weaponRecords weapons(g);
  if (weapon < 0 || weapon >= kWeaponsTable.records) {
    weaponAt(g, weapon);  // logged; the first record stands in
    weapon = 0;
  }
  int t = weapons.baseSpace(weapon);
  const int kind = weapons.kind(weapon);
  if (kind == 1) {
    // Ammunition adds a flat amount before the percentages, so modifications scale it too. Loads
    // not listed add nothing.
    switch (ammo) {
      case 2:
        t += 10;
        break;
      case 5:
        t += 20;
        break;
      case 10:
        t += 30;
        break;
      case 15:
        t += 35;
        break;
      case 20:
        t += 40;
        break;
      default:
        break;
    }
  }
  // Integer division truncates here and again below, so merging or reordering the two percentages
  // would change results.
  t = t * bonusForSpecialMods(g, mods).space / 100;
  int arcSurcharge = 0;
  // Kind 0 alone pays for its arc. Bits 0x06 are tested first, so an arc that also has 0x10 set
  // costs 25 percent, not 50.
  if (kind == 0) arcSurcharge = (arc & 0x06) ? 25 : (arc & 0x10) ? 50 : 0;
  t = static_cast<std::int16_t>((100 + arcSurcharge + bonusForRegularMods(g, mods).space) * t /
                                100);
  const int app = weapons.app(weapon);
  const std::int32_t r =
      miniaturizedSpace(designerRow(g, app), designerTechLevel(g, player, app), t) * count;
  // The floor applies to the total, so even a count of 0 reports 1.
  return r < 1 ? 1 : r;
}

namespace {

// Reads empire 0 directly rather than going through competitionPlayer, which is why the
// kept-knowledge key carries empire 0's applications separately.
int competitionValue(Game& g, int category) {
  const Player& p0 = g.state->Players[0];
  const auto apps = g.exe->table(kAppRecords, 13 * kTechApps);  // read whole once
  int best = 0;
  for (int a = 0; a < kTechApps; ++a) {
    if (apps[13 * static_cast<std::size_t>(a) + 2 + 3] != category) continue;
    if (p0.AppStatus[static_cast<std::size_t>(a)] != 3) continue;
    best = std::max(best, appRank(g, a));
  }
  return best;
}

}  // namespace

int getCompetitionPlayerTechValues(Game& g, int category) {
  DesignRun* run = DesignRun::of(g);
  if (run == nullptr || category < 0 || category >= 256) return competitionValue(g, category);
  // A negative entry means not yet worked out. Ranks come from an unsigned byte, so a result of 0
  // is a real answer and is kept.
  std::int16_t& kept = run->competition[static_cast<std::size_t>(category)];
  if (kept < 0) kept = static_cast<std::int16_t>(competitionValue(g, category));
  return kept;
}

bool specialDevicesAvailable(Game& g, int player) {
  for (int i = 0; i < kClass5List.entries; ++i) {
    const SpecialListItem e = specialListEntry(g, kClass5List.address, i);
    // The entry's flag tells whether its number indexes weapons or devices; reading it the wrong
    // way would test an unrelated application.
    const int app = e.weapon ? weaponApp(g, e.number) : deviceApp(g, e.number);
    if (designerKnows(g, player, app)) return true;
  }
  return false;
}

// The number of draws depends on the path: none when forced, without a player or for a theme
// outside 0, 1, 2, 3 and 100; two for theme 2; one otherwise.
int getShipClass(Game& g, int player, bool force) {
  if (force) return 7;
  const Player* p = g.state->playerAt(player);
  if (!p) return 0;
  auto knowsAny = [&](std::initializer_list<int> apps) {
    return std::ranges::any_of(apps, [&](int a) { return designerKnows(g, player, a); });
  };
  const bool fighters = knowsAny({66, 31, 83});
  const bool class6 = knowsAny({80, 60, 30, 174, 140});
  const int theme = p->ShipTheme;
  if (theme != 0 && theme != 1 && theme != 2 && theme != 3 && theme != 100) return 0;
  const bool devices = specialDevicesAvailable(g, player);
  // Fallback classes: B is 0 with application 100 and 3 without it; G is 1 with one of the fighter
  // applications and 2 without.
  const int B = designerKnows(g, player, 100) ? 0 : 3;
  const int G = fighters ? 1 : 2;
  random::Source& rnd = g.state->Random;
  // The result is dropped, but the draw advances the shared source; removing it would shift every
  // later draw.
  if (theme == 2) rnd.Random(20);
  const int r = static_cast<int>(rnd.Random(20));
  if (theme == 0 || theme == 100) {
    // The branches treat r as 1 to 20, so 13 of 20 draws give B here, and more when the technology
    // for 15, 16, 18, 19 or 20 is lacking.
    if (r <= 13) return B;
    switch (r) {
      case 14:
        return 3;
      case 15:
        return fighters ? 4 : B;
      case 16:
        return fighters ? 1 : B;
      case 17:
        return 2;
      case 18:
      case 19:
        return class6 ? 6 : B;
      default:
        return devices ? 5 : B;
    }
  }
  if (theme == 1) {
    if (r == 1) return B;
    if (r == 2) return 3;
    if (r <= 15) return fighters ? 4 : B;
    if (r <= 18) return G;
    if (r == 19) return class6 ? 6 : G;
    return devices ? 5 : G;
  }
  // Themes 2 and 3. With class6 set, draws 8 to 15 all give class 6; without it 8 to 11 give G and
  // 12 to 15 give class 2.
  if (r == 1) return B;
  if (r == 2) return 3;
  if (r == 3) return fighters ? 4 : B;
  if (r <= 5) return G;
  if (r <= 7) return 2;
  if (r <= 11) return class6 ? 6 : G;
  if (r <= 15) return class6 ? 6 : 2;
  if (r <= 17) return devices ? 5 : G;
  return devices ? 5 : 2;
}

void getShipDesignName(Game& g, int race, int size, int picture, save::Design& d) {
  auto name = [&]() -> Result<std::string> {
    auto arc = archive(g, "SHIPNAME.LBX");
    if (!arc) return fail(arc.error());
    auto table = (*arc)->Table(0);
    if (!table) return fail(table.error());
    // Each race has 48 records, 8 per hull size: race 2, size 3, picture 5 is record 125.
    const int rec = race * 48 + 8 * size + picture;
    if (race < 0 || size < 0 || picture < 0 || rec >= table->Count || table->Size <= 0)
      return failf("SHIPNAME.LBX has no name {}", rec);
    const auto bytes =
        table->Data.subspan(static_cast<std::size_t>(rec) * static_cast<std::size_t>(table->Size),
                            static_cast<std::size_t>(table->Size));
    std::string out;
    for (const std::uint8_t b : bytes) {
      // A record that fills its whole width has no zero, in which case every byte is taken.
      if (b == 0) break;
      out.push_back(static_cast<char>(b));
    }
    return out;
  }();
  if (!name) {
    Logf(g, "ship name: {}", name.error().text());
    return;
  }
  copyName(d, *name);
}

void copyDoomStarName(Game& g, save::Design& d) {
  auto name = hullName(g, 5, false);
  if (!name) {
    Logf(g, "design name: {}", name.error().text());
    return;
  }
  copyName(d, *name);
}

namespace {

// What designs made one by one, each its own run, work out of an empire's
// technology, kept from one to the next while all it rests on is as it
// was: the empire's applications, fields, hyper-advances, picks, objective
// and special theme; the competition's (the first empire not eliminated)
// applications and picks and empire 0's applications; the number of
// empires and the difficulty; and the classic tables of applications,
// fields and items (after the technology tables' set-up).
struct knowledgeKey {
  // Both pointers are compared as identities, so another game or executable image doesn't match
  // what was kept.
  const Game* game = nullptr;
  const exeImage* exe = nullptr;
  int players = 0, difficulty = 0, comp = 0;
  decltype(Player::AppStatus) apps{}, compApps{}, firstApps{};
  decltype(Player::FieldStatus) fields{};
  decltype(Player::HyperLevels) hyper{};
  decltype(Player::Picks) picks{}, compPicks{};
  std::uint8_t objective = 0, specialTheme = 0;
  // Compares every member, so a new input to the kept results needs a member here and a line in
  // keyOf; missing either would let stale results through.
  bool operator==(const knowledgeKey&) const = default;
};

struct tableSpan {
  std::uint32_t address;
  std::size_t size;
};
// As the rules read them.
constexpr std::array<tableSpan, 8> kKnowledgeTables{{
    {kTechFieldTable, 23 * 83},
    {kTechAppTable - 2, 13 * kTechApps},
    {kWeaponsTable.address, tableBytes(kWeaponsTable)},
    {kSpecialsTable.address, tableBytes(kSpecialsTable)},
    {kShieldsTable.address, tableBytes(kShieldsTable)},
    {kComputersTable.address, tableBytes(kComputersTable)},
    {kDrivesTable.address, tableBytes(kDrivesTable)},
    {kWeaponModTable, 15 * 15},
}};

// One entry per player, moved into a run by lend() and back by keep(). The key is taken in lend()
// and filed unchanged by keep(), so the technology must not change between the two calls.
class designKnowledge {
 public:
  // Puts into the fresh run what was kept for the player under the same
  // inputs; afterwards keep() takes what the run worked out.
  void lend(Game& g, int player, DesignRun& run) {
    // Cleared first, so that keep() after a refused lend() files nothing.
    player_ = -1;
    const State& s = *g.state;
    if (player < 0 || player >= kMaxPlayers || s.NumPlayers > kMaxPlayers) return;
    initTechTables(g);
    keyOf(g, player, key_);
    // The tables serve all players, so one changed byte drops every entry before the new snapshot
    // is taken.
    if (!tablesHold(g)) {
      for (entry& e : entries_) e.valid = false;
      takeTables(g);
    }
    // Set before the match is tested, so that keep() files the run's results even when there was
    // nothing to lend.
    player_ = player;
    entry& e = entries_[static_cast<std::size_t>(player)];
    if (!e.valid || !(e.key == key_)) return;
    const auto p = static_cast<std::size_t>(player);
    // Lent, not copied: keep() takes it back with what the run added, and
    // a design that never gets there leaves the entry to be worked out
    // afresh.
    e.valid = false;
    run.known[p] = std::move(e.known);
    run.level[p] = e.level;
    run.beams[p] = std::move(e.beams);
    run.row = e.row;
    run.competition = e.competition;
  }
  // Takes just this player's slots of known, level and beams, with the shared row and competition;
  // what the run worked out for other empires is not kept.
  void keep(DesignRun& run) {
    if (player_ < 0) return;
    const auto p = static_cast<std::size_t>(player_);
    entry& e = entries_[p];
    e.valid = true;
    e.key = key_;
    e.known = std::move(run.known[p]);
    e.level = run.level[p];
    e.beams = std::move(run.beams[p]);
    e.row = run.row;
    e.competition = run.competition;
    player_ = -1;
  }

 private:
  struct entry {
    bool valid = false;
    knowledgeKey key;
    std::array<std::optional<RankedWeapons>, 3> known;
    std::array<std::int16_t, DesignRun::kApps> level{};
    std::optional<DesignRun::BeamChoices> beams;
    std::array<std::int8_t, DesignRun::kApps> row{};
    std::array<std::int16_t, 256> competition{};
  };

  static void keyOf(Game& g, int player, knowledgeKey& k) {
    const State& s = *g.state;
    const Player& p = s.Players[static_cast<std::size_t>(player)];
    const int comp = competitionPlayer(g);
    const Player& c = s.Players[static_cast<std::size_t>(comp)];
    k.game = &g;
    k.exe = g.exe.get();
    k.players = s.NumPlayers;
    k.difficulty = g.settings.Data[212];
    k.comp = comp;
    k.apps = p.AppStatus;
    k.compApps = c.AppStatus;
    k.firstApps = s.Players[0].AppStatus;
    k.fields = p.FieldStatus;
    k.hyper = p.HyperLevels;
    k.picks = p.Picks;
    k.compPicks = c.Picks;
    k.objective = p.Objective;
    k.specialTheme = p.SpecialTheme;
  }
  bool tablesHold(Game& g) const {
    // No snapshot yet counts as changed, which makes the first lend() take one.
    if (tables_.empty()) return false;
    std::size_t at = 0;
    for (const tableSpan& t : kKnowledgeTables) {
      // The snapshot is one run of bytes in the order of kKnowledgeTables, so at must advance
      // exactly as takeTables appended.
      if (std::memcmp(g.exe->bytes(t.address, t.size).data(), tables_.data() + at, t.size) != 0)
        return false;
      at += t.size;
    }
    return true;
  }
  void takeTables(Game& g) {
    tables_.clear();
    for (const tableSpan& t : kKnowledgeTables) {
      const auto b = g.exe->bytes(t.address, t.size);
      tables_.insert(tables_.end(), b.begin(), b.end());
    }
  }

  std::array<entry, kMaxPlayers> entries_;
  std::vector<std::uint8_t> tables_;
  knowledgeKey key_;
  int player_ = -1;
};

// Each thread has its own store, so results kept on one thread are worked out again on another.
designKnowledge& keptKnowledge() {
  // On the heap: a thread-local object takes its room from the stack of
  // every thread.
  thread_local const auto kept = std::make_unique<designKnowledge>();
  return *kept;
}

}  // namespace

// The range check precedes getShipClass, so a refused call uses no random draws and leaves the
// design as it was.
void autoDesignShip(Game& g, int player, save::Design& d, int size, bool force) {
  Player* p = g.state->playerAt(player);
  if (!p || player >= kMaxPlayers || size < 0 || size > 5) {
    logOnce(g,
            fmt::format("Auto_Design_Ship_: player {} or hull size {} out of range", player, size));
    return;
  }
  designShipOfClass(g, player, d, size, getShipClass(g, player, force));
}

// Wipes and rebuilds d: class, picture and name, ship systems, free space, plan steps, bombs, and
// finally cost. Arguments out of range are logged and leave d untouched.
void designShipOfClass(Game& g, int player, save::Design& d, int size, int c) {
  Player* p = g.state->playerAt(player);
  if (!p || player >= kMaxPlayers || size < 0 || size > 5 || c < 0 || c > 7) {
    logOnce(g, fmt::format("Auto_Design_Ship_: player {}, hull size {} or class {} out of range",
                           player, size, c));
    return;
  }
  // A design changes no technology: its steps share what they work out of
  // it, or what the run of designs it is part of worked out.
  std::optional<DesignRun> run;
  // Inside an open run the results are already shared, so the kept store is used just when this
  // call opens its own.
  if (DesignRun::of(g) == nullptr) {
    run.emplace(g);
    keptKnowledge().lend(g, player, *run);
  }
  random::Source& rnd = g.state->Random;
  // The draw comes last in each condition, so it's made only when size and technology qualify. At
  // one to four evenly, each gives class 6 three times in four; a size 5 hull with both
  // applications ends there 15 times in 16, unless it was class 6 already.
  if (size == 5 && designerKnows(g, player, 174) && rnd.Random(4) <= 3) c = 6;
  if (designerKnows(g, player, 30) && size > 3 && rnd.Random(4) <= 3) c = 6;

  d = save::Design{};
  if (size == 5) {
    // 43 is 8 * 5 + 3, so size 5 has a fixed picture and skips the picture draw.
    d.Picture = 43;
    copyDoomStarName(g, d);
  } else {
    // The draw starts at 1, hence the -1: size 2 with a draw of 3 gives picture 18, and 18 % 8 = 2
    // then picks the matching name.
    d.Picture = static_cast<std::uint8_t>(8 * size + static_cast<int>(rnd.Random(8)) - 1);
    getShipDesignName(g, p->Race, size, d.Picture % 8, d);
  }
  // Overwrites the name chosen above, whose picture draw has still been made; if the text can't be
  // had, that earlier name stays.
  if (c == 7) {
    auto name = rulTextMax(g, 84, 80);
    if (name)
      copyName(d, *name);
    else
      Logf(g, "design name: {}", name.error().text());
  }
  d.Size = static_cast<std::uint8_t>(size);
  d.Type = 0;
  d.Shield = static_cast<std::uint8_t>(bestShipShield(g, player));
  d.Drive = static_cast<std::uint8_t>(bestWarpDrive(g, player));
  d.Computer = static_cast<std::uint8_t>(bestComputer(g, player));
  d.Armor = static_cast<std::uint8_t>(bestArmor(g, player));
  // Needs d.Drive, so it follows the choice of drive.
  d.FTLSpeed = static_cast<std::uint8_t>(ftlSpeed(g, player, d.Drive));

  const auto usize = static_cast<std::uint32_t>(size);
  int hull = g.exe->i16(kHullTable + kHullRecord * usize + 2);
  // Application 25 puts device 4 aboard and adds half the hull space, rounded down: 25 becomes 37.
  if (designerKnows(g, player, 25)) {
    setSpecial(d, 4);
    hull += hull / 2;
  }
  // The percentages below apply to this figure. Shield space comes off first; the drive, computer
  // and armour deduct nothing here.
  auto free = static_cast<std::int16_t>(hull - shieldSpaceGivenMLevel(g, d.Shield, size, player));
  // Class 7 takes device 11 outside the plan, so its shrunken space must leave free before the
  // shares are worked out.
  if (c == 7 && designerKnows(g, player, 63)) {
    setSpecial(d, 11);
    free = static_cast<std::int16_t>(free - miniaturizedSpace(miniaturizationCategory(g, 63),
                                                              miniaturizationLevel(g, player, 63),
                                                              deviceSpace(g, 11, 0)));
  }

  // counter is the next weapon slot, advanced across all steps; carry is the space earlier steps
  // left unspent.
  int counter = 0, carry = 0;
  for (const PlanStep& step : planSteps(c)) {
    const int v = planValue(g, c, size, step.column);
    // -1 marks a column this class and size doesn't use; the carry passes on untouched.
    if (v == -1) continue;
    // The share is of the whole free space, not of what remains. With free 45, v 30 and carry 2,
    // the allotment is 2 + 13 = 15, or 2 + 14 = 16 when rounded; if the step uses 12 of 15, 3
    // carry over.
    const int allotment = carry + (step.rounded ? (v * free + 50) / 100 : v * free / 100);
    carry = allotment - runStep(g, step, player, d, counter, allotment);
  }
  // Bombs come last and get the final carry as well as their own share; the space they leave isn't
  // passed to another step.
  if (const int v = planValue(g, c, size, 11); v != -1)
    addBombWeaponToDesign(g, player, d, counter, carry + v * free / 100);

  d.CombatSpeed = g.exe->u8(kDriveTable + kDriveRecord * d.Drive + 26 + usize);
  d.Builder = static_cast<std::uint8_t>(player);
  // Cost is computed from d itself, so it must follow the steps that set devices, weapons and
  // builder.
  d.Cost = static_cast<std::int16_t>(ownerCostOfDesign(g, player, d));
  d.BuildDate = static_cast<std::uint16_t>(g.state->Stardate);
  // Moves results out of the run, so it has to be the last use of it; a run opened by a caller is
  // left alone.
  if (run) keptKnowledge().keep(*run);
}

void initShipDesigns(Game& g, int player) {
  Player* p = g.state->playerAt(player);
  if (!p || player >= kMaxPlayers) {
    logOnce(g, fmt::format("Init_Ship_Designs_: player {} out of range", player));
    return;
  }
  auto& designs = p->Designs;
  // This setting sends all six slots to the strategic designer, with the slot number as its
  // argument, and skips everything below.
  if (g.settings.Data[216] == 1) {
    for (int i = 0; i < 6; ++i) {
      designs[static_cast<std::size_t>(i)] = save::Design{};
      autoStrategicDesignShip(g, player, i, designs[static_cast<std::size_t>(i)]);
    }
    return;
  }
  const bool computer = p->Objective != 100;
  // Shifts the sizes of slots 1 to 5: they get hulls 0 to 4 when first is 0, and 1 to 5 when it is
  // 1.
  const int first = g.settings.Data[217] == 2 || computer ? 1 : 0;
  // Slot 0 is a size 0 hull forced to class 7.
  autoDesignShip(g, player, designs[0], 0, true);
  for (int i = 1; i < 6; ++i)
    autoDesignShip(g, player, designs[static_cast<std::size_t>(i)], first + i - 1, false);
  // The loop has already filled slot 5 at size 5, as first is 1 here. This designs it afresh with
  // further draws, then replaces the hull's name with the race's own; picture 43 selects name 3 of
  // that size.
  if (computer) {
    autoDesignShip(g, player, designs[5], 5, false);
    getShipDesignName(g, p->Race, 5, designs[5].Picture % 8, designs[5]);
  }
}

}  // namespace starmantle::game
