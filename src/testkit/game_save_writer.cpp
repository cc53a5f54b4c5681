/*
 * Builds complete save images for tests out of a small synthetic two-empire game, and a matching
 * table of leader records. One function fills the records section by section into a SaveBuilder,
 * with options switching extra situations on; records refer to one another by index, so both ends
 * of each link are set by hand and must agree. The patching functions start from such an image and
 * overlay caller bytes on a copy, or take the caller's bytes whole when they have the exact save
 * size. The leader table goes through the same record type but is packed into an LBX table
 * instead.
 */
#include "testkit/game_save_writer.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "save/file.h"
#include "save/pack.h"
#include "save/records.h"
#include "testkit/lbx_writer.h"
#include "testkit/save_records.h"
#include "testkit/save_writer.h"

namespace starmantle::testkit {
namespace {

// Shared by the save and the leader table, so leader i carries the same title in both.
std::string leaderTitle(int i) { return "Title " + std::to_string(i); }

constexpr std::array<std::string_view, 8> kStarNames = {"Aldera", "Brellis", "Cantor", "Dovak",
                                                        "Evrin",  "Fallow",  "Gesh",   "Hollin"};

}  // namespace

Bytes gameSave(const GameSaveOptions& o) {
  // At least two stars are needed because stars 0 and 1 are the homes. The leadersScreen option
  // needs four, as its extra colony sits at star 3.
  const int stars = std::clamp(o.stars, 2, 72);
  SaveBuilder b;
  b.description("Fakegame");
  b.u32("stardate", o.stardate);
  b.u8("game_type", o.gameType);
  b.u32("random_seed", o.seed);

  save::Settings settings;
  settings.Data[212] = 2;  // difficulty
  settings.Data[213] = 2;  // players
  settings.Data[226] = static_cast<std::uint8_t>(save::Settings::kVersion);
  b.settings(settings);

  // Two planets per star; the first of star 0 and star 1 are the homes.
  const int planets = 2 * stars;
  // The extra body takes the index after all the regular planets, so star s keeps planets 2s and
  // 2s + 1. With 8 stars it is record 16 and the count becomes 17.
  const int belt = o.homeSystem ? planets : -1;
  b.u16("planet_count", static_cast<std::uint16_t>(o.homeSystem ? planets + 1 : planets));
  b.u16("NUM_STARS", static_cast<std::uint16_t>(stars));
  const int colonies = o.leadersScreen ? 3 : 2;
  b.u16("NUM_COLONIES", static_cast<std::uint16_t>(colonies));
  b.u16("NUM_PLAYERS", 2);
  b.u16("PLAYER_NUM", 0);
  for (int p = 0; p < planets; ++p) {
    save::Planet pl;
    // Planets 0, 2 and 6 point to colonies 0, 1 and 2. This is the reverse of the Planet field set
    // in the colony loop, so change both together.
    pl.Colony = p == 0 ? 0 : p == 2 ? 1 : o.leadersScreen && p == 6 ? 2 : -1;
    pl.Star = static_cast<std::uint8_t>(p / 2);
    pl.Orbit = static_cast<std::uint8_t>(p % 2);
    // With bodyTypes on, colonised planets get type 3 and the rest cycle through 1 to 3 by index:
    // planet 3 gets 1, planet 4 gets 2, planet 5 gets 3.
    pl.Type = static_cast<std::uint8_t>(!o.bodyTypes ? 5 : pl.Colony >= 0 ? 3 : 1 + p % 3);
    if (o.freeHomePlanet && p == 1) pl.Type = 3;
    pl.Size = 2;
    pl.Minerals = 2;
    b.record("planet", static_cast<std::size_t>(p), pl);
  }
  if (belt >= 0) {
    save::Planet pl;
    pl.Colony = -1;
    pl.Star = 0;
    pl.Orbit = 2;
    pl.Type = 1;
    pl.Minerals = 3;
    b.record("planet", static_cast<std::size_t>(belt), pl);
  }
  for (int s = 0; s < stars; ++s) {
    save::Star st;
    const std::string name = s < static_cast<int>(kStarNames.size())
                                 ? std::string(kStarNames[static_cast<std::size_t>(s)])
                                 : "Star " + std::to_string(s);
    setText(st.Name, name);
    // Stars stand on a grid six wide. Star 7 is at 110, 100; the last possible one, star 71, is at
    // 390, 700, still inside the map size written at the end.
    st.X = static_cast<std::int16_t>(40 + 70 * (s % 6));
    st.Y = static_cast<std::int16_t>(40 + 60 * (s / 6));
    st.Size = 2;
    st.Owner = static_cast<std::int8_t>(s < 2 ? s : -1);
    st.SpectralClass = static_cast<std::uint8_t>(s % 6);
    st.LastOrbit.fill(-1);
    st.WormholeTo = -1;
    st.ColonizePlayer = static_cast<std::int8_t>(o.freeHomePlanet && s == 0 ? 0 : -1);
    // A mask with one bit per empire, unlike Owner, which is an index: star 0 gets 1 for empire 0
    // and star 1 gets 2 for empire 1.
    st.ColonyOwners = static_cast<std::uint8_t>(s == 0 ? 1 : s == 1 ? 2 : 0);
    st.Visited = st.ColonyOwners;  // each empire knows its home
    if (o.visitedNeighbour && s == 2) st.Visited |= 1;
    if (std::find(o.visitedStars.begin(), o.visitedStars.end(), s) != o.visitedStars.end())
      st.Visited |= 1;
    if (o.leadersScreen && s == 3) {
      st.Owner = 0;
      st.ColonyOwners = st.Visited = 1;
    }
    // Zero is a valid index in these lists, so unused slots have to be filled with -1 before the
    // real entries go in.
    st.Officer.fill(-1);
    // The other half of this link is leader 51's record, which names star 0 as its location.
    if (o.leadersScreen && s == 0) st.Officer[0] = 51;
    st.Planets.fill(-1);
    st.Planets[0] = static_cast<std::int16_t>(2 * s);
    st.Planets[1] = static_cast<std::int16_t>(2 * s + 1);
    if (s == 0 && belt >= 0) st.Planets[2] = static_cast<std::int16_t>(belt);
    st.Relocation.fill(-1);
    st.SurrenderTo.fill(-1);
    b.record("star", static_cast<std::size_t>(s), st);
  }
  for (int c = 0; c < colonies; ++c) {
    // Colony 2 is the first empire's second colony, at star 3.
    const int owner = c == 2 ? 0 : c;
    save::Colony col;
    col.Owner = static_cast<std::int8_t>(owner);
    col.ReservedFor = -1;
    col.Planet = static_cast<std::int16_t>(c == 2 ? 6 : 2 * c);
    col.PopCount = 8;
    col.Morale = 0;
    col.Queue.fill(-1);
    col.LastBuilt = -1;
    col.Marines = 8;
    for (int k = 0; k < 8; ++k) {
      save::Colonist& w = col.Colonists[static_cast<std::size_t>(k)];
      // Jobs go round in turn, so the eight colonists split into three of job 0, three of job 1
      // and two of job 2. The loop count has to match PopCount.
      w.SetJob(k % 3);
      if (o.colonistsInPlace) {
        w.SetRaceSlot(owner);
        w.SetAllegiance(owner);
        w.SetInPlace(true);
      }
    }
    if (c == 0 && o.queuedBuilding > 0) col.Queue[0] = static_cast<std::int16_t>(o.queuedBuilding);
    // Inside this loop b is a building number and hides the builder of the same name. Numbers
    // outside 1 to 48 are skipped.
    for (int b : c == 0 ? o.homeBuildings : std::vector<int>{}) {
      if (b > 0 && b < 49) col.Buildings[static_cast<std::size_t>(b)] = 1;
    }
    b.record("colony", static_cast<std::size_t>(c), col);
  }
  constexpr std::array<std::string_view, 2> kRaces = {"Velari", "Ormish"};
  constexpr std::array<std::string_view, 2> kEmperors = {"Anna", "Boris"};
  for (int p = 0; p < 2; ++p) {
    save::Player pl;
    setText(pl.EmperorName, kEmperors[static_cast<std::size_t>(p)]);
    setText(pl.RaceName, kRaces[static_cast<std::size_t>(p)]);
    pl.Race = static_cast<std::uint8_t>(p);
    pl.Color = static_cast<std::uint8_t>(p);
    pl.HomePlanet = static_cast<std::int16_t>(2 * p);
    pl.Objective = p == 0 ? 100 : 0;  // the human at this machine, then a computer empire
    if (p == 0) pl.Ignoring = o.humanIgnoring;
    // Only the low six bits are kept, so a count above 63 wraps: 70 is stored as 6.
    if (p == 0) pl.Spies[0] = static_cast<std::uint8_t>(o.humanAgents & 0x3F);
    if (p == 1) pl.MessageFlags[0] = o.statementForHuman;
    pl.TaxRate = 2;
    pl.BC = 100 + 50 * p;
    pl.ResearchPoints = 30;
    pl.InfoButtons = 0x40;  // what a load at low difficulty sets
    pl.Contact[static_cast<std::size_t>(1 - p)] = 1;
    pl.StagingStar = -1;
    pl.AIWarTarget = -1;  // no sneak attack planned
    pl.OfficerForHire = -1;
    pl.SurrenderTo = -1;
    pl.CouncilVote = -1;
    // The pair state as a new game leaves it: no joint war asked, no breach
    // known, no order, no opportunity found.
    pl.Diplo7E4.fill(255);
    pl.Diplo7F6.fill(255);
    pl.DelayedOrder.fill(-1);
    pl.Diplo7C9[2] = 255;
    pl.SneakStar.fill(-1);
    // A negative number means no application; the upper bound keeps the index inside the range
    // accepted here, 0 to 211.
    if (p == 0 && o.queuedBuildingApp >= 0 && o.queuedBuildingApp < 212)
      pl.AppStatus[static_cast<std::size_t>(o.queuedBuildingApp)] = 3;
    if (o.homeFleet && p == 0) {
      pl.FuelRange = 10;
      pl.FTLSpeed = 3;
      // A small warship design the home can build (slot 4).
      setText(pl.Designs[4].Name, "Lancer");
      pl.Designs[4].Cost = 40;
    }
    setText(pl.Designs[0].Name, "Scout");
    pl.Designs[0].Cost = 10;
    if (o.designKit && p == 0) {
      for (std::size_t app : {4, 11, 12, 3, 7, 151, 152}) pl.AppStatus[app] = 3;
      pl.Designs[0].Weapons[0].Weapon = 1;
      pl.Designs[0].Weapons[0].Count = pl.Designs[0].Weapons[0].Working = 2;
      pl.Designs[0].Weapons[0].Arc = 1;
    }
    if (o.researchFronts && p == 0) {
      // Must come after the steps that set applications to 3, since only those still at 0 are
      // raised to 1.
      for (std::size_t f = 1; f <= 8; ++f) pl.FieldStatus[f] = 2;
      for (std::size_t a = 1; a <= 203; ++a) {
        // The numbering repeats every 73, and the first 16 of each run qualify: 1 to 16, 74 to 89
        // and 147 to 162. Application 75 gives 2 and is taken, 90 gives 17 and is not.
        if (1 + (a - 1) % 73 <= 16 && pl.AppStatus[a] == 0) pl.AppStatus[a] = 1;
      }
    }
    b.record("player", static_cast<std::size_t>(p), pl);
  }
  constexpr int kShips = 4;
  constexpr int kCaptain = 55;
  const int homeFleet = o.homeFleet ? 10 : 0;
  const int inFlight = o.fleetsInFlight ? 3 : 0;
  // Ship records follow one another without gaps: the four basic ships, then the home fleet, then
  // the ships in flight. With both options on the count is 17, the home fleet is 4 to 13 and the
  // flight starts at 14.
  b.u16("NUM_SHIPS", static_cast<std::uint16_t>(kShips + homeFleet + inFlight));
  for (int i = 0; i < kShips; ++i) {
    save::Ship sh;
    setText(sh.Design.Name, i % 2 ? "Frigate" : "Scout");
    sh.Design.Size = static_cast<std::uint8_t>(i % 2);
    sh.Design.Cost = static_cast<std::int16_t>(10 + 20 * (i % 2));
    sh.Owner = static_cast<std::int8_t>(i / 2);
    sh.Location = static_cast<std::int16_t>(i / 2);
    // Repeats the star grid's formula, so each pair of ships lies exactly on its owner's home
    // star.
    sh.X = static_cast<std::int16_t>(40 + 70 * (i / 2));
    sh.Y = 40;
    sh.Officer = -1;
    b.record("ship", static_cast<std::size_t>(i), sh);
  }
  for (int i = 0; i < homeFleet; ++i) {
    save::Ship sh;
    // A colony ship, a transport, then warships of growing hulls.
    const int type = i == 0 ? 1 : i == 1 ? 2 : 0;
    setText(sh.Design.Name, type == 1   ? "Colony Ship"
                            : type == 2 ? "Transport"
                                        : "Warship " + std::to_string(i - 1));
    sh.Design.Type = static_cast<std::uint8_t>(type);
    // Warships start at i = 2, so their sizes run 0, 1, 2, 3, 4 and then 0, 1, 2 again.
    sh.Design.Size = static_cast<std::uint8_t>(type == 0 ? (i - 2) % 5 : 1);
    sh.Design.Picture = static_cast<std::uint8_t>(i % 8);
    sh.Design.Cost = static_cast<std::int16_t>(20 + 10 * i);
    sh.Owner = 0;
    sh.Location = 0;
    sh.X = 40;
    sh.Y = 40;
    sh.Officer = -1;
    if (i == 3) sh.StructureDamage = 4;
    // This is ship record 8 (kShips + 4), the number the captain's own record gives as his
    // location.
    if (o.shieldedCaptain && i == 4) {
      sh.Design.Drive = sh.Design.Shield = 1;
      sh.Design.CombatSpeed = 3;
      sh.Officer = kCaptain;
    }
    if (o.capturedWarship && i == 5) {
      // The owner stays empire 0 while the builder is empire 1, which is what makes the ship a
      // captured one.
      sh.Design.Builder = 1;
      sh.Design.Drive = sh.Design.Computer = 1;
      sh.Design.Weapons[0].Weapon = 4;
      sh.Design.Weapons[0].Count = sh.Design.Weapons[0].Working = 1;
    }
    b.record("ship", static_cast<std::size_t>(kShips + i), sh);
  }
  for (int i = 0; i < inFlight; ++i) {
    save::Ship sh;
    setText(sh.Design.Name, i == 0 ? "Outpost Ship" : "Courier " + std::to_string(i));
    sh.Design.Type = static_cast<std::uint8_t>(i == 0 ? 4 : 0);
    sh.Design.Size = 1;
    sh.Design.Cost = 30;
    sh.Owner = 0;
    sh.Officer = -1;
    sh.X = static_cast<std::int16_t>(40 + 30 * i);
    sh.Y = 40;
    // The outpost ship keeps its default status and stands at star 0's position. The couriers get
    // location 1002 with ETA 1 and 1003 with ETA 2.
    if (i > 0) {
      sh.Status = 2;  // left a star
      sh.Location = static_cast<std::int16_t>(1000 + 1 + i);
      sh.ETA = static_cast<std::uint8_t>(i);
    }
    b.record("ship", static_cast<std::size_t>(kShips + homeFleet + i), sh);
  }
  for (int i = 0; i < 67; ++i) {
    save::Leader l;
    setText(l.Name, "Leader " + std::to_string(i));
    setText(l.Title, leaderTitle(i));
    l.Location = -1;
    l.Owner = -1;
    // The home fleet is required too, because without it the ship he is assigned to is not
    // written.
    if (o.shieldedCaptain && o.homeFleet && i == kCaptain) {
      l.Type = 0;
      l.Owner = 0;
      l.Status = 1;
      l.Location = static_cast<std::int16_t>(kShips + 4);
      l.Experience = 100;
      l.Picture = 5;
      l.CommonSkills = 1u << 1;
      l.SpecialSkills = 1u << 20;
    }
    // Picks leaders 50 to 53 and 56. The captain's number is left out so that his record is not
    // overwritten when both options are on.
    if (o.leadersScreen && i >= 50 && i <= 56 && i != 54 && i != kCaptain) {
      l.Type = static_cast<std::uint8_t>(i == 56 ? 0 : 1);
      l.Owner = 0;
      l.Status = static_cast<std::int8_t>(i == 50 ? 4 : i == 51 ? 1 : 0);
      l.Location = static_cast<std::int16_t>(i == 51 ? 0 : -1);
      l.Picture = static_cast<std::uint8_t>(i - 40);
      l.SkillValue = 10;  // a cost of 100 at the first level
      l.Experience = 0;
    }
    b.record("leaders", static_cast<std::size_t>(i), l);
  }
  b.u16("MAP_MAX_X", 1012);
  b.u16("MAP_MAX_Y", 800);
  b.u16("max_map_scale", 20);
  b.u16("max_zoom_count", 2);
  b.u16("cur_map_scale", 20);
  b.u16("next_council_meeting_turn", 25);
  b.u8("done_player_reports", o.donePlayerReports);
  return b.bytes();
}

// The default image is built once, on the first call, and reused; patching works on a copy, so
// calls do not affect each other.
Bytes patchedGameSave(const std::uint8_t* data, std::size_t size) {
  static const Bytes base = gameSave();
  return patchedSave(base, data, size);
}

// Input of exactly the save size replaces the image. Otherwise the first three bytes give a
// little-endian offset, taken modulo the image size, the fourth is ignored and the rest overwrite
// from there. Bytes 10 0 0 0 7 8 (decimal) put 7 at offset 10 and 8 at 11. Input of four bytes or
// fewer returns the base unchanged. The base must not be empty when a patch is applied.
Bytes patchedSave(const Bytes& base, const std::uint8_t* data, std::size_t size) {
  if (size == save::kSaveSize) return Bytes(data, data + size);
  Bytes image = base;
  if (size >= 4) {
    std::size_t at =
        (std::size_t{data[0]} | std::size_t{data[1]} << 8 | std::size_t{data[2]} << 16) %
        image.size();
    // The position wraps to the start at the end of the image, so a long patch never changes the
    // image's size.
    for (std::size_t i = 4; i < size; ++i, at = (at + 1) % image.size()) image[at] = data[i];
  }
  return image;
}

Bytes leaderTitleTable() {
  // Whole records as a new game loads them: captains and every third a
  // colony leader, a common and a special skill each, a few technologies,
  // none in play yet.
  Bytes records;
  // The count 67 is repeated in the lbxTable call below, and the two must stay equal.
  for (int i = 0; i < 67; ++i) {
    save::Leader l;
    setText(l.Name, "Leader " + std::to_string(i));
    setText(l.Title, leaderTitle(i));
    l.Type = i % 3 == 2 ? 1 : 0;
    l.Experience = static_cast<std::int16_t>(10 * (i % 7));
    l.CommonSkills = 1u << (i % 20);
    // Captains use bits 20 to 31 and colony leaders bits 8 to 25, so the shift stays within 32
    // bits. Leader 11 is a colony leader with common bit 11 and special bit 19.
    l.SpecialSkills = l.Type == 0 ? 1u << (20 + i % 12) : 1u << (8 + i % 18);
    if (i % 9 == 4) l.Techs[0] = static_cast<std::uint8_t>(100 + i);
    l.Picture = static_cast<std::uint8_t>(i % 30);
    l.Location = -1;
    l.Status = -1;
    l.Owner = -1;
    const Bytes b = save::encodePacked(l);
    records.insert(records.end(), b.begin(), b.end());
  }
  return lbxTable(67, 59, records);
}

// The table is the archive's only entry, so a reader finds it first.
Bytes leaderTitleArchive() { return lbxArchive({leaderTitleTable()}); }

}  // namespace starmantle::testkit
