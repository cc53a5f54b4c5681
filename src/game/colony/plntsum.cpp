/*
 * Runs a screen listing explored planets the viewing player has not colonised, cut down by five
 * filters and ordered largest key first, with buttons for sending colony and outpost ships. The
 * screen function makes a fresh planetSummaryState, loads pictures, adds input fields, filters
 * planets into a byte table, then loops over input, drawing and page flips. Rows, icons and star
 * lookups read that table, whose length is bar.rows, so filtering must precede the bar's set-up,
 * and pictures must precede the fields. Sort key and filters live in separate statics that outlast
 * the screen.
 */
#include "game/colony/plntsum.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "base/bytes.h"
#include "base/index.h"
#include "clib/qsort.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "engine/remap.h"
#include "game/colony/plntsum_draw.h"
#include "game/colony/plntsum_ships.h"
#include "game/colony/plntsum_state.h"
#include "game/colony/services.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/main_keys.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/galaxy/fleetbox.h"
#include "game/galaxy/galaxymap.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/moveorders.h"
#include "game/galaxy/poplimits.h"
#include "game/galaxy/services.h"
#include "game/galaxy/ships.h"
#include "game/galaxy/stars.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kArchiveNamePointer = 0x1822FA;  // -> "PLNTSUM.LBX"
constexpr std::uint32_t kPlntsumSortAtStart = 0x182306;
// In filter-index order, which is not address order: filter 0 starts from 0x18230E, between
// filters 3 and 4.
constexpr std::array<std::uint32_t, 5> kFiltersAtStart{0x18230E, 0x182308, 0x18230A, 0x18230C,
                                                       0x182310};
constexpr std::uint32_t kRowTops = 0x1822B8;  // nine int16
constexpr std::uint32_t kPlntsumHelpList = 0x181862;
constexpr int kPlntsumHelpRecords = 15;
constexpr std::uint32_t kFilterKeys = 0x179B79;  // "1".."5", two bytes apart
constexpr std::uint32_t kColonyKey = 0x179B83, kOutpostKey = 0x179B85;
constexpr std::uint32_t kUpKey = 0x179B87, kDownKey = 0x179B89, kReturnKey = 0x179B8B;
constexpr std::uint32_t kProductionTable = 0xDD4B5;  // by Minerals, five bytes
constexpr int kMainScreen = 0;
constexpr int kBlackHole = 6;

Result<void> set(std::int64_t& slot, Result<std::int64_t> r) {
  if (!r) return fail(r.error());
  slot = *r;
  return {};
}

// bar.rows is the list's length; the clamp keeps a negative or oversized count from walking
// outside the table.
int listed(const planetSummaryState& ps) { return std::clamp<int>(ps.bar.rows, 0, kPsRecords); }

bool isOwnColony(const State& s, int planet) {
  const Planet& p = s.planet(planet);
  return p.Colony >= 0 && s.colony(p.Colony).Owner == s.PlayerNum;
}

// The owner is not tested, so anybody's outpost counts.
bool isOutpost(const State& s, int planet) {
  const Planet& p = s.planet(planet);
  return p.Colony >= 0 && s.colony(p.Colony).IsOutpost != 0;
}

// One bit per planet, low bit first: planet 13 is bit 5 of byte 1. An index outside the array
// reads as unexplored.
bool explored(const planetSummaryState& ps, int planet) {
  return planet >= 0 && planet < 8 * static_cast<int>(ps.explored.size()) &&
         ((ps.explored[u(planet / 8)] >> (planet % 8)) & 1) != 0;
}

// The classic 16-bit key of a record for the sort order.
int sortOffset(int choice) {
  switch (choice) {
    case 0:
      return kPsClimate;
    case 1:
      return kPsProd;
    case 2:
      return kPsMaxPop;
    default:
      return -1;
  }
}

}  // namespace

// Record 0 of the table is a header, so row r sits at record r + 1 and row -1 would address the
// header. Reads past the end give -1, the same value as two untouched 255 bytes, so callers need
// no separate test for a missing row.
std::int16_t planetSummaryState::rec16(int row, int offset) const {
  const std::size_t at = u(kPsRecordSize * (row + 1) + offset);
  if (at + 2 > sum.size()) return -1;
  return static_cast<std::int16_t>(base::loadU16(sum.data() + at));
}

// Stored low byte first whatever the host's byte order: 300 becomes 44, 1. Writes past the end are
// dropped.
void planetSummaryState::setRec16(int row, int offset, std::int16_t v) {
  const std::size_t at = u(kPsRecordSize * (row + 1) + offset);
  if (at + 2 > sum.size()) return;
  sum[at] = static_cast<std::uint8_t>(v);
  sum[at + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8);
}

std::uint8_t planetSummaryState::rec8(int row, int offset) const {
  const std::size_t at = u(kPsRecordSize * (row + 1) + offset);
  return at < sum.size() ? sum[at] : 255;
}

void planetSummaryState::setRec8(int row, int offset, std::uint8_t v) {
  const std::size_t at = u(kPsRecordSize * (row + 1) + offset);
  if (at < sum.size()) sum[at] = v;
}

// The ship table has no header record, so entry 0 starts at byte 0 and negative entries are
// refused outright.
std::int16_t planetSummaryState::ship16(int entry, int offset) const {
  const std::size_t at = u(kPsShipSize * entry + offset);
  if (entry < 0 || at + 2 > ships.size()) return -1;
  return static_cast<std::int16_t>(base::loadU16(ships.data() + at));
}

void planetSummaryState::setShip16(int entry, int offset, std::int16_t v) {
  const std::size_t at = u(kPsShipSize * entry + offset);
  if (entry < 0 || at + 2 > ships.size()) return;
  ships[at] = static_cast<std::uint8_t>(v);
  ships[at + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8);
}

std::uint8_t planetSummaryState::ship8(int entry, int offset) const {
  const std::size_t at = u(kPsShipSize * entry + offset);
  return entry >= 0 && at < ships.size() ? ships[at] : 255;
}

void planetSummaryState::setShip8(int entry, int offset, std::uint8_t v) {
  const std::size_t at = u(kPsShipSize * entry + offset);
  if (entry >= 0 && at < ships.size()) ships[at] = v;
}

// Made once, with the starting sort key and filters read from the executable's image. Opening the
// screen again resets g.ps but not this record, so the player's choices carry over.
planetSummaryStatics& plntsumStatics(Game& g) {
  if (!g.psStat) {
    g.psStat = newRecord<planetSummaryStatics>();
    g.psStat->sortChoice = g.exe->i16(kPlntsumSortAtStart);
    for (std::size_t j = 0; j < kFiltersAtStart.size(); ++j)
      g.psStat->filters[j] = g.exe->i16(kFiltersAtStart[j]);
  }
  return *g.psStat;
}

// Both tables start filled with 255, so a read before any planet or ship is stored yields -1 or
// 255.
planetSummaryState& plntsumState(Game& g) {
  if (!g.ps) {
    g.ps = newRecord<planetSummaryState>();
    g.ps->sum.assign(u(kPsTableSize), 255);
    g.ps->ships.assign(u(kPsShipSize * kPsShips), 255);
  }
  return *g.ps;
}

void allocateSpaceForSummaryScreen(Game& g) {
  planetSummaryState& ps = plntsumState(g);
  ps.sum.assign(u(kPsTableSize), 255);
  // The header record is zeroed, unlike the rows, whose 255 bytes mean "nothing here".
  std::fill_n(ps.sum.begin(), kPsRecordSize, 0);
  const std::uint32_t area = kPsRecordSize * kPsRecords;
  // The size of the row area in bytes goes into header bytes 20 to 23, lowest byte first.
  for (int k = 0; k < 4; ++k) ps.sum[u(20 + k)] = static_cast<std::uint8_t>(area >> (8 * k));
  ps.ships.assign(u(kPsShipSize * kPsShips), 255);
}

// A star counts as seen when the viewer's bit is set in Visited or when seesAll holds. The range
// tests come first because both the shift and the star lookup depend on them.
bool planetSummaryStarSeen(Game& g, int star) {
  const State& s = *g.state;
  const int me = s.PlayerNum;
  if (me < 0 || me >= kMaxPlayers || star < 0 || star >= kMaxStars) return false;
  return ((s.star(star).Visited >> me) & 1) != 0 || seesAll(s);
}

// Rebuilds the bitmap from nothing, so it must run before filterExploredPlanets, which drops
// planets whose bit is clear. Planets at black holes stay unset even when the star was visited.
void setPlanetExploredFlags(Game& g) {
  const State& s = *g.state;
  planetSummaryState& ps = plntsumState(g);
  ps.explored.fill(0);
  const int n = std::clamp<int>(s.PlanetCount, 0, 8 * static_cast<int>(ps.explored.size()));
  for (int i = 0; i < n; ++i) {
    const int star = s.planet(i).Star;
    if (star >= kMaxStars || s.star(star).SpectralClass == kBlackHole) continue;
    if (planetSummaryStarSeen(g, star))
      ps.explored[u(i / 8)] |= static_cast<std::uint8_t>(1 << (i % 8));
  }
}

// Percentage lost through gravity for this player's race picks. With neither pick, gravity 0, 1
// and 2 give 25, 0 and 50; the low pick turns that into 0, 25 and 50, the high pick into 50, 0 and
// 0. The filter merely asks whether the result is zero.
int productivityPenalty(Game& g, int player, int planet) {
  const Player& p = g.state->player(player);
  const bool low = p.Picks[10] != 0, high = p.Picks[11] != 0;
  switch (g.state->planet(planet).Gravity) {
    case 0:
      return low ? (high ? 50 : 0) : high ? 50 : 25;
    case 1:
      return low ? 25 : 0;
    case 2:
      return low ? 50 : high ? 0 : 50;
    default:
      return 0;
  }
}

// Judges the whole star, not just the planet: another owner's colony on a sister planet is enough,
// and so is another owner's ship at the star. Ships are found by following each stack's linked
// nodes until the next index leaves the node array.
bool planetIsEnemyControlled(Game& g, int planet) {
  const State& s = *g.state;
  const int star = s.planet(planet).Star;
  if (star >= kMaxStars) return false;
  for (std::int16_t p : s.star(star).Planets) {
    if (p < 0) continue;
    const int c = s.planet(p).Colony;
    if (c >= 0 && s.colony(c).Owner != s.PlayerNum) return true;
  }
  const shipStacks& k = *g.stacks;
  for (int st = 0; st < std::clamp<int>(k.count, 0, static_cast<int>(k.start.size())); ++st) {
    for (int n = k.start[u(st)]; n >= 0 && n < static_cast<int>(k.node.size());
         n = k.node[u(n)].next) {
      const int ship = k.node[u(n)].ship;
      if (ship < 0 || ship >= kMaxShips) break;
      if (s.ship(ship).Location == star && shipOwner(s, ship) != s.PlayerNum) return true;
    }
  }
  return false;
}

// Builds the list in a scratch buffer in planet-index order, stopping at kPsRecords, so surplus
// planets are cut by index before the sort sees them. Other players' full colonies stay in unless
// filter 0 removes them.
void filterExploredPlanets(Game& g, std::int16_t& count) {
  State& s = *g.state;
  planetSummaryState& ps = plntsumState(g);
  const planetSummaryStatics& st = plntsumStatics(g);
  const int me = s.PlayerNum;
  const std::int16_t old = count;
  count = 0;
  Bytes work(u(kPsRecordSize * kPsRecords), 255);
  // Filter 4 allows half as much again as the fuel range, rounded down: range 5 gives 7.
  const int range = s.player(me).FuelRange * 3 / 2;
  const int planets = std::clamp<int>(s.PlanetCount, 0, kMaxPlanets);
  for (int i = 0; i < planets && count < kPsRecords; ++i) {
    const Planet& p = s.planet(i);
    if (p.Type != 3 || isOwnColony(s, i) || isOutpost(s, i)) continue;
    if (p.Star >= kMaxStars || !planetSummaryStarSeen(g, p.Star) || !explored(ps, i)) continue;
    if (st.filters[4] != 0 && !starInRangeOfPlayer(s, p.Star, me, range)) continue;
    if (st.filters[1] != 0 && productivityPenalty(g, me, i) != 0) continue;
    if (st.filters[0] != 0 && planetIsEnemyControlled(g, i)) continue;
    if (st.filters[2] != 0 && p.FoodPerFarmer == 0) continue;
    if (st.filters[3] != 0 && p.Minerals <= 1) continue;
    // Six 16-bit values at byte offsets 0, 2, 4 and so on up to 10. Their order must stay in step
    // with the kPs offsets used by the sort and the row lookups. Minerals index a five-byte table,
    // so values from 5 up are given production 0 rather than read past it.
    const std::array<std::int16_t, 6> fields{
        planetMaxPopulationForPlayer(g, i, me),
        static_cast<std::int16_t>(p.FoodPerFarmer),
        static_cast<std::int16_t>(p.Minerals < 5 ? g.exe->u8(kProductionTable + p.Minerals) : 0),
        static_cast<std::int16_t>(p.Minerals),
        static_cast<std::int16_t>(p.Climate),
        static_cast<std::int16_t>(i)};
    for (std::size_t k = 0; k < fields.size(); ++k) {
      const std::size_t at = u(kPsRecordSize * count) + 2 * k;
      work[at] = static_cast<std::uint8_t>(fields[k]);
      work[at + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(fields[k]) >> 8);
    }
    ++count;
  }
  if (count == old) return;
  // The whole scratch buffer is copied, not just the filled part, so its 255 padding wipes rows
  // left over from a longer list. The copy starts behind the header record. It also clears the
  // ship turns kept in the rows.
  std::copy(work.begin(), work.end(), ps.sum.begin() + kPsRecordSize);
  // The sort takes its length from bar.rows, which the screen passes in as count, so the new count
  // has to be in place by now.
  sortPlanetSummary(g);
  if (g.ms) g.ms->scannedField = -1;
}

// Orders whole records by one 16-bit key, largest first. An unknown sort choice has offset -1 and
// leaves the rows as they are.
void sortPlanetSummary(Game& g) {
  planetSummaryState& ps = plntsumState(g);
  const int offset = sortOffset(plntsumStatics(g).sortChoice);
  const int rows = listed(ps);
  if (offset < 0 || rows <= 0) return;
  using Record = std::array<std::uint8_t, kPsRecordSize>;
  std::vector<Record> list(u(rows));
  for (int r = 0; r < rows; ++r)
    std::copy_n(ps.sum.begin() + kPsRecordSize * (r + 1), kPsRecordSize, list[u(r)].begin());
  auto key = [offset](const Record& r) {
    return static_cast<std::int16_t>(base::loadU16(r.data() + offset));
  };
  // The keys are 16-bit and subtracted as int, so the difference cannot overflow.
  clib::Qsort(list, kPsRecordSize,
              [&key](const Record& a, const Record& b) { return key(b) - key(a); });
  for (int r = 0; r < rows; ++r)
    std::copy(list[u(r)].begin(), list[u(r)].end(), ps.sum.begin() + kPsRecordSize * (r + 1));
}

// Turns a list row into a planet index, or -1 for a row outside the list; planetSummaryID goes the
// other way. Rows move with every sort or filter, so a planet index is the thing to keep across
// one.
int summaryPlanetIndex(Game& g, int row) {
  const planetSummaryState& ps = plntsumState(g);
  if (row < 0 || row >= listed(ps)) return -1;
  return ps.rec16(row, kPsPlanet);
}

int planetSummaryID(Game& g, int planet) {
  const planetSummaryState& ps = plntsumState(g);
  for (int r = 0; r < listed(ps); ++r) {
    if (ps.rec16(r, kPsPlanet) == planet) return r;
  }
  return -1;
}

int summaryRowStar(Game& g, int row) {
  const int p = summaryPlanetIndex(g, row);
  return p >= 0 && p < kMaxPlanets ? g.state->planet(p).Star : -1;
}

// The topmost row wins when a star has several listed planets, so the answer depends on the
// current sort.
int firstPlanetInSummaryList(Game& g, int star) {
  for (int r = 0; r < listed(plntsumState(g)); ++r) {
    if (summaryRowStar(g, r) == star) return r;
  }
  return -1;
}

// Needs the filtered count in bar.rows. A list above seven rows gets height 3263 / rows, so 20
// rows give 163 and pos ends 81 below kPsTrack; shorter lists take the full track, which also
// avoids dividing by zero.
void planetSummaryBarAtStart(Game& g) {
  scrollBar& bar = plntsumState(g).bar;
  bar.pos = bar.track = bar.saved = kPsTrack;
  bar.visible = kPsVisibleRows;
  bar.h = bar.rows > 7 ? static_cast<std::int16_t>(3263 / bar.rows) : kPsTrack;
  bar.last = -1;
  bar.pos = static_cast<std::int16_t>(kPsTrack - bar.h / 2);
  bar.step = 1;
}

void planetSummaryFilterPressed(Game& g) {
  planetSummaryState& ps = plntsumState(g);
  scrollBar& bar = ps.bar;
  filterExploredPlanets(g, bar.rows);
  // The row under the pointer may now hold another planet, so the remembered one is dropped.
  ps.scannedRow = -1;
  if (bar.rows < kPsVisibleRows) {
    bar.first = 0;
  } else if (bar.rows < bar.first + kPsVisibleRows) {
    bar.first = static_cast<std::int16_t>(bar.rows - kPsVisibleRows);
    const auto q = static_cast<std::int16_t>((bar.rows - kPsVisibleRows) * 1000 / bar.rows);
    bar.pos = static_cast<std::int16_t>(kPsTrack - q * kPsTrack / 1000);
  }
  // Filtering rewrote the rows without ship data, so the ship summary is built again when there
  // are ships to send.
  if (ps.foundColony != 0 || ps.foundOutpost != 0) buildShipSummary(g);
}

// Puts the star's first listed planet at the top of the window, even near the list's end, where
// the remaining rows stay empty. False means the star has no planet in the list; the caller then
// shows a message. A found row implies bar.rows is above 0, so the division holds.
bool planetSummaryStarChosen(Game& g, int star) {
  scrollBar& bar = plntsumState(g).bar;
  const int j = firstPlanetInSummaryList(g, star);
  if (j < 0) return false;
  bar.first = static_cast<std::int16_t>(j);
  bar.pos = static_cast<std::int16_t>(kPsTrack - (kPsTrack / bar.rows + 1) * j);
  return true;
}

namespace {

Result<void> fadeToBlack(Game& g) {
  engine::Engine& e = *g.e;
  if (auto r = engine::FastFadeOut(e); !r) return r;
  // The hidden page is blanked and flipped in after the fade, so a palette loaded next has no old
  // picture to recolour.
  e.V.SetPageOff();
  e.V.Fill(0, 0, 639, 479, 0);
  return engine::TogglePages(e);
}

void setPlntSumScreenHelpList(Game& g) {
  g.e->f.DeactivateHelpList();
  g.e->f.SetHelpList(helpListAt(g, kPlntsumHelpList, kPlntsumHelpRecords));
}

Result<void> loadPlanetSummaryPictures(Game& g) {
  planetSummaryState& ps = plntsumState(g);
  const State& s = *g.state;
  const std::string name = g.exe->cstring(g.exe->u32(kArchiveNamePointer));
  auto load = [&](int entry) -> Result<picturePtr> {
    auto pic = picture(g, name, entry);
    if (!pic) return fail(pic.error());
    return *pic;
  };
  // Entries 0..14 in the order of their slots: buttons, then the arrows,
  // the return button and the bar's frame.
  static constexpr std::array<int, 15> kSlot{0, 1, 2, 3, 4, 5, 6, 7, 8, -1, -2, 9, 10, 12, 11};
  for (int i = 0; i < 15; ++i) {
    auto pic = load(i);
    if (!pic) return fail(pic.error());
    const int slot = kSlot[u(i)];
    if (slot >= 0) {
      ps.pics[u(slot)] = *pic;
    } else {
      ps.sendPics[u(-1 - slot)] = *pic;
    }
  }
  for (int i = 15; i <= 25; ++i) {
    auto pic = load(i);
    if (!pic) return fail(pic.error());
    if (g.ms) g.ms->galaxyMap.summaryStarSeg[u(i - 15)] = *pic;
  }
  // The ship icon follows the viewer's colour: colour 3 loads entry 79. Its size later sets the
  // click area of the row icons.
  auto icon = load(76 + s.player(s.PlayerNum).Color);
  if (!icon) return fail(icon.error());
  ps.pics[13] = *icon;
  engine::SetPaletteChanges(*g.e, 0, 255);
  engine::ClearReducedPaletteGroups(*g.e);
  return {};
}

Result<void> loadRotatingPlanets(Game& g) {
  planetSummaryState& ps = plntsumState(g);
  const std::string name = g.exe->cstring(g.exe->u32(kArchiveNamePointer));
  for (int i = 0; i < 50; ++i) {
    auto pic = picture(g, name, 26 + i);
    if (!pic) return fail(pic.error());
    ps.rotating[u(i)] = *pic;
  }
  return {};
}

}  // namespace

// The clamp holds k to the table's nine entries.
int planetSummaryRowTop(Game& g, int k) {
  return g.exe->i16(kRowTops + 2 * static_cast<std::uint32_t>(std::clamp(k, 0, 8)));
}

// Registers the click areas from the current state: send buttons when such ships were found, icons
// for rows with ship turns. It must run again, after ClearFields, when either changes. Optional
// fields are first set to kNoColonyField, so numbers from an earlier layout cannot match a new
// press.
Result<void> addPlntsumFields(Game& g) {
  engine::Engine& e = *g.e;
  const State& s = *g.state;
  planetSummaryState& ps = plntsumState(g);
  planetSummaryStatics& st = plntsumStatics(g);
  const std::string none = eStr(g, 12);
  ps.sendColonyField = ps.sendOutpost = kNoColonyField;
  ps.colonyIcon.fill(kNoColonyField);
  ps.outpostIcon.fill(kNoColonyField);
  ps.starField.fill(kNoColonyField);
  static constexpr std::array<int, 3> kSortX{441, 501, 567};
  for (int i = 0; i < 3; ++i) {
    if (auto r = set(ps.sortBtn[u(i)], engine::AddMultiButtonField(
                                           e, kSortX[u(i)], 200, none, ps.pics[u(1 + i)].get(),
                                           &st.sortChoice, static_cast<std::int16_t>(i), 41, none));
        !r)
      return r;
  }
  for (int j = 0; j < 5; ++j) {
    // Key strings are one character and a terminator, hence the step of 2: filter 3 reads its key
    // at kFilterKeys + 6.
    const std::string key = g.exe->cstring(kFilterKeys + 2 * static_cast<std::uint32_t>(j));
    if (auto r = set(ps.filterBtn[u(j)], engine::AddRadioButtonField(e, 441, 266 + 23 * j, none,
                                                                     ps.pics[u(4 + j)].get(),
                                                                     &st.filters[u(j)], key, 41));
        !r)
      return r;
  }
  if (ps.foundColony != 0) {
    if (auto r = set(ps.sendColonyField,
                     engine::AddHiddenField(e, 454, 386, 609, 408, g.exe->cstring(kColonyKey), 41));
        !r)
      return r;
  }
  if (ps.foundOutpost != 0) {
    if (auto r = set(ps.sendOutpost, engine::AddHiddenField(e, 454, 413, 610, 437,
                                                            g.exe->cstring(kOutpostKey), 41));
        !r)
      return r;
  }
  // A missing icon picture gives a size of zero instead of a null access.
  const int w = ps.pics[13] ? ps.pics[13]->Width : 0, h = ps.pics[13] ? ps.pics[13]->Height : 0;
  for (int j = 0; j < kPsVisibleRows; ++j) {
    const int row = ps.bar.first + j;
    // Unset turns read as 255, so rows without a ship on offer, and window rows past the list's
    // end, fail the below-128 test and get no icon field.
    if (ps.rec8(row, kPsColonyTurns) < 128) {
      if (auto r = set(ps.colonyIcon[u(j)], engine::AddHiddenField(e, 100 - w, 55 * j - h + 82, 100,
                                                                   55 * j + 82, none, 0));
          !r)
        return r;
    }
    if (ps.rec8(row, kPsOutpostTurns) < 128) {
      if (auto r = set(ps.outpostIcon[u(j)], engine::AddHiddenField(e, 102, 55 * j - h + 84,
                                                                    102 + w, 55 * j + 84, none, 0));
          !r)
        return r;
    }
  }
  for (int k = 0; k < kPsVisibleRows; ++k) {
    const int y = planetSummaryRowTop(g, k);
    if (auto r =
            set(ps.rowField[u(k)], engine::AddHiddenField(e, 18, y + 36, 414, y + 86, none, 41));
        !r)
      return r;
  }
  if (auto r = set(ps.upBtn, engine::AddButtonField(e, 422, 16, none, ps.pics[9].get(),
                                                    g.exe->cstring(kUpKey), 40));
      !r)
    return r;
  if (auto r = set(ps.downBtn, engine::AddButtonField(e, 421, 448, none, ps.pics[10].get(),
                                                      g.exe->cstring(kDownKey), 40));
      !r)
    return r;
  for (int i = 0; i < std::clamp<int>(s.NumStars, 0, kMaxStars); ++i) {
    const auto [x, y] = galaxyMapStarXY(g, i, 443, 17, 180, 116, 0, 0, false);
    if (auto r = set(ps.starField[u(i)], engine::AddHiddenField(e, x, y, x + 5, y + 5, none, 41));
        !r)
      return r;
  }
  // The field works directly on ps.bar.pos, so the state record must stay alive as long as the
  // field does.
  if (auto r = set(ps.barField, engine::AddScrollField(e, 418, 37, 0, kPsTrack, 0, kPsTrack, 15,
                                                       kPsTrack, &ps.bar.pos, "", 0));
      !r)
    return r;
  return set(ps.returnBtn, engine::AddButtonField(e, 454, 440, none, ps.pics[11].get(),
                                                  g.exe->cstring(kReturnKey), 40));
}

namespace {

bool moveableBoxSelected(Game& g, int box) {
  const State& s = *g.state;
  return g.ms && s.MoveableBoxes[u(box)].Content > g.ms->boxOffFlag[u(box)];
}

// One pass of the screen's input; false once the return button was chosen.
Result<bool> planetSummaryInput(Game& g, std::int64_t input, std::int64_t under) {
  planetSummaryState& ps = plntsumState(g);
  planetSummaryStatics& st = plntsumStatics(g);
  const State& s = *g.state;
  scrollBar& bar = ps.bar;
  const std::int16_t sortBefore = st.sortChoice;
  bool go = true;
  if (input == ps.returnBtn) {
    g.currentScreen = kMainScreen;
    go = false;
  }
  if (std::find(ps.sortBtn.begin(), ps.sortBtn.end(), input) != ps.sortBtn.end() &&
      st.sortChoice != sortBefore) {
    sortPlanetSummary(g);
    if (g.ms) g.ms->scannedField = -1;
  }
  if (std::find(ps.filterBtn.begin(), ps.filterBtn.end(), input) != ps.filterBtn.end())
    planetSummaryFilterPressed(g);
  if (input == ps.upBtn && bar.rows > kPsVisibleRows) {
    scrollBarUp(bar);
    ps.scannedRow = -1;
  }
  if (input == ps.downBtn && bar.rows > kPsVisibleRows) {
    scrollBarDown(bar);
    ps.scannedRow = -1;
  }
  if (input == ps.barField) ps.scannedRow = -1;
  for (int i = 0; i < std::clamp<int>(s.NumStars, 0, kMaxStars); ++i) {
    const std::int64_t f = ps.starField[u(i)];
    // Jumping to a star matters when the list is longer than the window; otherwise a click on the
    // map falls through to the hover test.
    if (f == input && bar.rows > kPsVisibleRows) {
      if (!planetSummaryStarChosen(g, i)) {
        g.ub->warningBox = true;
        const std::string text =
            cSprintf(cFormat(hMessage(g, 335)), {save::CString(s.star(i).Name)});
        if (auto r = messageBoxExploding(g, text); !r) return fail(r.error());
      }
      break;
    }
    if (f == under) {
      // Stars are stored as i + 1000 in scannedField, so star 7 becomes 1007.
      if (g.ms) g.ms->scannedField = static_cast<std::int16_t>(i + 1000);
      break;
    }
  }
  if (auto r = scanSummaryBoxFields(g, under, input, ps.scannedRow); !r) return fail(r.error());
  if (input == ps.sendColonyField && ps.colonyBtn != 0) {
    if (auto r = psSendButton(g, ps.colonyBtn, ps.outpostBtn, 0); !r) return fail(r.error());
  }
  if (input == ps.sendOutpost && ps.outpostBtn != 0) {
    if (auto r = psSendButton(g, ps.outpostBtn, ps.colonyBtn, 1); !r) return fail(r.error());
  }
  // Rebuilding waits until the end because new fields get new numbers, and input and under still
  // refer to the old ones.
  if (ps.refields) {
    engine::ClearFields(*g.e);
    if (auto r = addPlntsumFields(g); !r) return fail(r.error());
    ps.refields = false;
  }
  return go;
}

}  // namespace

// Starts from a cleared state record, and the found ships are looked up before the fields, which
// depend on them. Set-up and loop run inside one lambda so that every failure in them reaches the
// same clean-up. A normal exit runs the fuller leave sequence and then redraws the main screen.
Result<void> planetSummaryScreen(Game& g) {
  engine::Engine& e = *g.e;
  g.ps.reset();
  planetSummaryState& ps = plntsumState(g);
  plntsumStatics(g);
  ps.fadeFlag = 1;
  e.f.SetFieldOutlineColor(215);
  setPlntSumScreenHelpList(g);
  if (g.ms) {
    g.ms->galaxyMap.colonyPalette = false;
    g.ms->scannedField = -1;
    g.ms->galaxyMap.starAnimCount = 0;
    g.ms->multiColoredLineStart = 0;
  }
  ps.sendChoice = -1;
  ps.scannedRow = -1;
  ps.lastShipMoved = -1;
  ps.canReachScanned = 0;
  ps.colonyBtn = ps.outpostBtn = 0;
  ps.nShips = 0;
  e.V.SetRefreshFull();
  checkForColonyAndOutpostShips(g);
  if (ps.foundColony != 0) ps.colonyBtn = 1;
  if (ps.foundOutpost != 0) ps.outpostBtn = 1;
  e.f.AssignAutoFunction([&g] { return drawPlanetSummaryScreen(g); }, 1);
  engine::ClearFields(e);
  // The fade's result is held back until the end, so a failed fade still re-enables field drawing,
  // clears curBar and removes the auto function.
  auto leave = [&]() -> Result<void> {
    engine::ClearFields(e);
    e.f.DisableDrawAllFields();
    e.V.SetRefreshStencil();
    engine::SetMouseList(e, engine::defaultPointerList());
    engine::checkMouseShape(e);
    auto r = fadeToBlack(g);
    e.f.EnableDrawAllFields();
    if (g.fb) g.fb->curBar = nullptr;
    e.f.DeactivateHelpList();
    e.f.DeactivateAutoFunction();
    return r;
  };
  auto run = [&]() -> Result<void> {
    if (auto r = fadeToBlack(g); !r) return r;
    if (auto r = engine::LoadPalette(e, 6, 0, 254); !r) return r;
    allocateSpaceForSummaryScreen(g);
    ps.bar = scrollBar{};
    // The shared pointer aims into this screen's own record, so both exits clear it before a later
    // visit replaces that record.
    if (g.fb) g.fb->curBar = &ps.bar;
    if (auto r = loadPlanetSummaryPictures(g); !r) return r;
    if (auto r = addPlntsumFields(g); !r) return r;
    ps.setRec16(0, kPsPulse, 0);
    ps.setRec8(0, kPsPulseStep, 1);
    // Flags, filter and bar go in this order: the filter reads the flags, and the bar's height
    // needs the filtered count.
    setPlanetExploredFlags(g);
    filterExploredPlanets(g, ps.bar.rows);
    planetSummaryBarAtStart(g);
    if (auto r = loadRotatingPlanets(g); !r) return r;
    determineButtonStatus(g);
    for (;;) {
      engine::MarkTime(e);
      auto input = engine::getInput(e);
      if (!input) return fail(input.error());
      auto under = engine::ScanInput(e);
      if (!under) return fail(under.error());
      auto go = planetSummaryInput(g, *input, *under);
      if (!go) return fail(go.error());
      if (!*go) return {};
      e.V.SetPageOff();
      if (auto r = drawPlanetSummaryScreen(g); !r) return r;
      // The first frame is drawn while the palette is still black, copied to the back page and
      // then faded in; later frames just flip pages.
      if (ps.fadeFlag != 0) {
        e.V.CopyOffToBack();
        if (auto r = engine::TogglePages(e); !r) return r;
        if (auto r = engine::FastFadeIn(e); !r) return r;
        ps.fadeFlag = 0;
      } else if (auto r = engine::TogglePages(e); !r) {
        return r;
      }
      if (auto r = engine::ReleaseTime(e, 1); !r) return fail(r.error());
    }
  };
  auto r = run();
  // A failure skips the fade and redraw but still detaches the bar pointer and the auto function,
  // which would otherwise go on drawing this screen.
  if (!r) {
    if (g.fb) g.fb->curBar = nullptr;
    e.f.DeactivateAutoFunction();
    return r;
  }
  if (auto l = leave(); !l) return l;
  // When a ship was moved from here with box 2 open, the stored stack node is dropped, as the
  // stacks may have changed.
  if (moveableBoxSelected(g, 2) && ps.lastShipMoved != -1 && g.ms) g.ms->firstNodePtrInStack = -1;
  if (auto d = drawMiniMainScreen(g); !d) return d;
  e.f.SetFieldOutlineColor(10);
  return {};
}

}  // namespace starmantle::game
