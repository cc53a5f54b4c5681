/*
 * Turns the accepted settings into a playable game. initNewGame drives it: it empties the ship and
 * colony records, sets up leaders and players, lays out galaxies until the home worlds fit, thins
 * the planets, adds monsters, wormholes and heroes, and then gives the starting colonies their
 * jobs and, at an advanced start, the empires their ships. The steps work on g.state and share one
 * random generator, so moving, adding or dropping a draw changes what follows. The seed the galaxy
 * starts from is kept in the settings, and newGamePatchEnd puts it back into the generator as the
 * last step.
 */
#include "game/newgame/newgame_sequence.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/bytes.h"
#include "engine/engine.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/saved_game.h"
#include "game/core/settings.h"
#include "game/core/state.h"
#include "game/galaxy/hittest.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/moveorders.h"
#include "game/galaxy/services.h"
#include "game/newgame/empires.h"
#include "game/newgame/generation.h"
#include "game/newgame/newgame_screen.h"
#include "game/report/services.h"
#include "game/turn/colony_yields.h"
#include "game/turn/empire_economy.h"
#include "game/turn/services.h"
#include "game/turn/tech.h"
#include "game/turn/turn.h"
#include "game/turn/turn_production.h"
#include "game/turn/turn_ships.h"
#include "lbx/archive.h"
#include "save/pack.h"

namespace starmantle::game {
namespace {

constexpr std::size_t kNewgameSequenceSeedByte = 218;
constexpr std::uint32_t kGrantAllFlag = 0x1787AD;
constexpr std::uint32_t kGrantAllApps = 0x1787C2;
constexpr std::uint32_t kPostWarpTacticalApps = 0x178802;
constexpr std::uint32_t kPostWarpApps = 0x17880C;
constexpr int kNewgameSequencePatchPostWarp = 1;
constexpr int kNewgameSequencePatchCluster = 2;
constexpr int kAdvancedStart = 2;
constexpr int kDeadShip = 5;
// Leader::Status and Ship::Status are separate codes that share the value 5, so this constant and
// kDeadShip must not stand in for each other.
constexpr int kMarooned = 5;
constexpr int kPlanetLimit = 250;
constexpr int kGasGiant = 2;
constexpr int kBlackHole = 6;
// Tries in a row without a removal after which the planet limit gives up.
constexpr int kPlanetLimitTries = 100000;
// Galaxies laid out before the home worlds' failure is given up.
constexpr int kLayouts = 100;

// Writes the generator's value lowest byte first into settings bytes 218 to 221, so 0x11223344
// becomes 44 33 22 11. newGamePatchEnd loads the same four bytes again.
void keepSeed(Game& g) {
  const std::uint32_t v = g.state->Random.Get();
  for (std::size_t i = 0; i < 4; ++i)
    g.settings.Data[kNewgameSequenceSeedByte + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

int techLevel(const Game& g) { return g.settings.Data[217]; }

void setJob(Colony& c, int i, int job) {
  if (i >= 0 && i < static_cast<int>(c.Colonists.size()))
    c.Colonists[static_cast<std::size_t>(i)].SetJob(job);
}

// Every player in turn gets the n applications listed at the address.
void grantApps(Game& g, std::uint32_t address, int n) {
  State& s = *g.state;
  for (int p = 0; p < s.NumPlayers; ++p) {
    // The list is a run of signed 16-bit words, so the third application of a list at 0x1787C2 is
    // read at 0x1787C6.
    for (int k = 0; k < n; ++k) playerGetsTechApp(g, p, g.exe->i16(address + 2 * k));
  }
}

}  // namespace

Result<void> initNewGameWrapper(Game& g) {
  std::int16_t size = static_cast<std::int8_t>(g.settings.Data[214]);
  // Cluster is stored as size 2 with option 2 set, so initNewGame gets 3 for it.
  if (patchByte(g, kNewgameSequencePatchCluster) & 1) size = static_cast<std::int8_t>(size + 1);
  return initNewGame(g, g.settings.Data[212], size, g.settings.Data[215], g.settings.Data[213]);
}

void genSeed(Game& g) {
  if (g.cmdLineSeed != 0) {
    g.state->Random.Set(g.cmdLineSeed);
  } else {
    g.state->Random.Randomize();
  }
}

void initShipsArray(Game& g) {
  State& s = *g.state;
  for (Ship& ship : s.Ships) {
    ship = Ship{};
    ship.Status = kDeadShip;
    ship.Location = -1;
    ship.Officer = -1;
  }
  s.NumShips = 0;
  allocateNewShipSlots(g);
}

void initColoniesArray(Game& g) {
  State& s = *g.state;
  for (Colony& c : s.Colonies) {
    c = Colony{};
    // enforcePlanetMax goes through all colony records when it renumbers, so an unused one must
    // hold no real planet number; 0 would be taken for planet 0.
    c.Planet = -1;
    c.Owner = -1;
    c.Unknown004 = -1;
  }
  s.NumColonies = 0;
}

std::int16_t starSlotWord(Game& g, int star, int planet) {
  // A packed star takes 113 bytes, so star 1 with planet 3 gives 119 and the word at bytes 193 and
  // 194. The whole table is packed anew on each call, which makes this a slow lookup.
  const int o = 113 * star + 2 * planet;
  const Bytes packed = save::encodePacked(g.state->Stars);
  if (o < 0 || o + 76 > static_cast<int>(packed.size())) {
    logOnce(g, "Enforce_Planet_Max_ reads past the star array; taken as -1");
    return -1;
  }
  return static_cast<std::int16_t>(base::loadU16(packed.data() + o + 74));
}

void enforcePlanetMax(Game& g, std::int16_t max) {
  State& s = *g.state;
  auto gasGiants = [&s] {
    int n = 0;
    for (int i = 0; i < s.NumStars && i < kMaxStars; ++i) {
      for (std::int16_t p : s.Stars[static_cast<std::size_t>(i)].Planets) {
        if (p >= 0 && s.planet(p).Type == kGasGiant) ++n;
      }
    }
    return n;
  };
  const int count = gasGiants();
  // Gas giants do not count toward the limit: 262 planets with 10 gas giants and a max of 250
  // leave 252, so three must go before 249 is below it.
  if (s.PlanetCount - count < max) return;

  std::array<bool, kMaxStars> home{};
  for (int p = 0; p < s.NumPlayers && p < kMaxPlayers; ++p) {
    const int star = s.planet(s.Players[static_cast<std::size_t>(p)].HomePlanet).Star;
    if (star < kMaxStars) home[static_cast<std::size_t>(star)] = true;
  }
  const auto copy = s.Planets;
  std::array<bool, kMaxPlanets> removed{};
  const int start = std::min<int>(s.PlanetCount, kMaxPlanets);
  int idle = 0;
  while (s.PlanetCount - count >= max) {
    if (idle >= kPlanetLimitTries) {
      logOnce(g, fmt::format("Enforce_Planet_Max_: no planet removed in {} tries; {} planets kept",
                             kPlanetLimitTries, s.PlanetCount));
      break;
    }
    ++idle;
    // Each try uses up a draw even if the planet is then kept, so a changed test below would alter
    // the random numbers of the later steps.
    const int d = genDraw(g, s.PlanetCount) - 1;
    if (d < 0 || d >= kMaxPlanets) continue;
    const Planet& pd = copy[static_cast<std::size_t>(d)];
    if (removed[static_cast<std::size_t>(d)] || (pd.Star < kMaxStars && home[pd.Star])) continue;
    const int w = starSlotWord(g, pd.Star, d);
    if (w < 0) continue;
    if (w >= kMaxPlanets) {
      logOnce(g, "Enforce_Planet_Max_ reads past the planet copy; skipped");
      continue;
    }
    if (copy[static_cast<std::size_t>(w)].Type == kGasGiant) continue;
    --s.PlanetCount;
    removed[static_cast<std::size_t>(d)] = true;
    idle = 0;
  }

  // The star slots are emptied and filled again from each kept planet's own star and orbit, which
  // leaves the slots of removed planets at -1.
  for (Star& st : s.Stars) st.Planets.fill(-1);
  int j = 0;
  // Goes up through the old numbers, and j never exceeds k, so an index already renumbered is not
  // met a second time. With planet 1 of 0 to 4 removed, planets 2, 3 and 4 become 1, 2 and 3.
  for (int k = 0; k < start; ++k) {
    if (removed[static_cast<std::size_t>(k)]) continue;
    for (int p = 0; p < s.NumPlayers && p < kMaxPlayers; ++p) {
      Player& pl = s.Players[static_cast<std::size_t>(p)];
      if (pl.HomePlanet == k) {
        pl.HomePlanet = static_cast<std::int16_t>(j);
        break;
      }
    }
    for (Colony& c : s.Colonies) {
      if (c.Planet == k) c.Planet = static_cast<std::int16_t>(j);
    }
    const Planet& rec = copy[static_cast<std::size_t>(k)];
    s.Planets[static_cast<std::size_t>(j)] = rec;
    if (rec.Star < kMaxStars && rec.Orbit < 5)
      s.Stars[rec.Star].Planets[rec.Orbit] = static_cast<std::int16_t>(j);
    ++j;
  }
}

void dorvinInit(Game& g) {
  State& s = *g.state;
  mainScreenState& ms = *g.ms;
  ms.boxOffFlag = {-1, 0, -1, 0, 0};
  for (std::size_t i = 0; i < s.MoveableBoxes.size(); ++i) {
    MoveableBox& b = s.MoveableBoxes[i];
    b = MoveableBox{};
    b.ID = static_cast<std::int16_t>(i);
    s.MoveableBoxOrder[i] = static_cast<std::int16_t>(i);
    b.X = b.Y = -1;
    b.Content = ms.boxOffFlag[i];
  }
  MoveableBox& fleet = s.MoveableBoxes[2];
  fleet.Height = 272;
  fleet.Width = 200;
  fleet.X = fleet.Y = 22;
  fleet.ClosedWidth = 200;
  fleet.ClosedHeight = 39;
  MoveableBox& system = s.MoveableBoxes[0];
  auto size = [&g]() -> Result<std::pair<std::int16_t, std::int16_t>> {
    auto a = archive(g, "BUFFER0.LBX");
    if (!a) return fail(a.error());
    auto entry = (*a)->Entry(0);
    if (!entry) return fail(entry.error());
    if (entry->size() < 4) return failf("entry 0 of BUFFER0.LBX is {} bytes", entry->size());
    return std::pair{static_cast<std::int16_t>(base::loadU16(entry->data())),
                     static_cast<std::int16_t>(base::loadU16(entry->data() + 2))};
  }();
  if (size) {
    system.Width = size->first;
    system.Height = size->second;
  } else {
    // A size that cannot be read is only logged; the new game goes on with the box's default size.
    Logf(g, "Init_System_Display_Box_: {}", size.error().text());
  }
  if (system.X < 0) system.X = 22;
  if (system.Y < 0) system.Y = 22;
  ms.renamedHomeStar.fill(false);
}

void setInitialColonyAutoSelects(Game& g) {
  State& s = *g.state;
  for (int star = 0; star < s.NumStars && star < kMaxStars; ++star) {
    s.Stars[static_cast<std::size_t>(star)].LastOrbit.fill(-1);
    setColonyAutoSelectForStar(g, star, s.PlayerNum);
  }
}

// The first slot is (m - 2) / 2, held between 0 and 3, or 4 once m reaches 10 and the application
// is known. That slot repeats while it can be paid for, then smaller ones use up the rest, so
// exactly m is spent: 10 gives 3, 3, 1 without the application (4 + 4 + 2) and 4, 4 with it.
std::vector<int> startingShipSlots(int m, bool knowsApp186) {
  int h = (m - 2) / 2;
  if (h < 0) h = 0;
  if (h > 3) h = knowsApp186 ? 4 : 3;
  std::vector<int> slots;
  // A command total of 0 or less buys nothing (a negative slot names no
  // design).
  for (int r = m; r > 0; r -= h + 1) {
    h = std::min(h, r - 1);
    slots.push_back(h);
  }
  return slots;
}

// Shares out the first jobs of a starting colony and settles its star's special. All colonists
// begin as scientists, and i counts those moved to other work from the front of the list: workers
// until Output[1] covers its upkeep, then farmers for Output[0], then more workers until Output[1]
// catches up with Output[2]. Each change of job is followed by preImportComputing and
// passOutImports, in that order, because the next test reads the new output.
void twiddleInitialHomeworld(Game& g, int colony) {
  State& s = *g.state;
  Colony* c = s.colonyAt(colony);
  if (c == nullptr) return;
  const int n = std::min<int>(c->PopCount, static_cast<int>(c->Colonists.size()));
  const int o = c->Owner;
  for (int i = 0; i < n; ++i) setJob(*c, i, save::Colonist::Scientist);
  const int star = s.planet(c->Planet).Star;
  Star* st = s.starAt(star);
  if (st != nullptr) st->ColonizePromptOff |= static_cast<std::uint8_t>(1u << (o & 7));

  auto recompute = [&] {
    preImportComputing(g, colony);
    passOutImports(g, o, colony);
  };
  preImportComputing(g, colony);
  int i = 0;
  for (;;) {
    passOutImports(g, o, colony);
    if (i >= n || c->Output[1] >= c->Upkeep[1]) break;
    setJob(*c, i, save::Colonist::Worker);
    preImportComputing(g, colony);
    ++i;
  }
  // Where farmers yield nothing, adding more cannot close the food gap, and the loop would use up
  // the remaining scientists.
  if (c->FoodPerFarmer != 0) {
    while (i < n && c->Output[0] < c->Upkeep[0]) {
      setJob(*c, i, save::Colonist::Farmer);
      recompute();
      ++i;
    }
  }
  while (i < n && c->Output[2] > c->Output[1]) {
    setJob(*c, i, save::Colonist::Worker);
    recompute();
    ++i;
  }
  // Once Output[1] has caught up with Output[2], the last colonist moved goes back to science.
  if (c->Output[1] >= c->Output[2]) {
    if (i > 0) setJob(*c, i - 1, save::Colonist::Scientist);
    recompute();
  }

  if (st == nullptr) return;
  switch (st->Special) {
    case 2:
    case 3:
      st->Special = 0;
      break;
    case 6:
    case 7:
      st->Special = 0;
      for (std::int16_t p : st->Planets) {
        if (Planet* pl = s.planetAt(p); pl != nullptr && p >= 0) pl->Special = 0;
      }
      break;
    case 8:
      for (int l = kMaxLeaders - 1; l >= 0; --l) {
        const Leader& lead = s.Leaders[static_cast<std::size_t>(l)];
        if (lead.Status == kMarooned && lead.Location == star) deassignOfficer(g, l);
      }
      st->Special = 0;
      break;
    case 10:
      st->ArtifactsHome = 1;
      break;
    default:
      break;
  }
}

void twiddleInitialHomeworlds(Game& g) {
  State& s = *g.state;
  computeContacts(g);
  for (int c = s.NumColonies - 1; c >= 0; --c) twiddleInitialHomeworld(g, c);
  updateAllShipRanges(g);
  doColonyCalculations(g);
  int m = 30000;
  for (int p = s.NumPlayers - 1; p >= 0; --p) {
    Player& pl = s.Players[static_cast<std::size_t>(p)];
    if (Star* st = s.starAt(s.planet(pl.HomePlanet).Star))
      st->ColonizePlayer = static_cast<std::int8_t>(p);
    // m ends as the smallest command total of all the empires, so each of them buys its starting
    // ships from the same budget.
    m = std::min<int>(m, pl.CommandTotal);
  }
  if (techLevel(g) != kAdvancedStart) return;

  for (int p = s.NumPlayers - 1; p >= 0; --p) {
    Player& pl = s.Players[static_cast<std::size_t>(p)];
    if (Star* st = s.starAt(s.planet(pl.HomePlanet).Star))
      st->ColonizePlayer = static_cast<std::int8_t>(p);
    // Picks[5] of 0 gives 200 and of 1 gives 300.
    pl.BC = (pl.Picks[5] * 400 + 800) / 4;
    for (int star = s.NumStars - 1; star >= 0; --star) {
      Star& st = s.Stars[static_cast<std::size_t>(star)];
      if (st.Special == 7 || st.Special == 8) continue;
      if (!starInRangeOfPlayer(s, star, p, pl.FuelRange)) continue;
      st.Visited |= static_cast<std::uint8_t>(1u << p);
      if (st.Special == 2 || st.Special == 3) {
        // Ships owned by 8 or above belong to no empire, and one at the star keeps the special in
        // place. The monsters must therefore be ships already, which initNewGame sees to before
        // this runs.
        bool guarded = false;
        for (int k = 0; k < s.NumShips && k < kMaxShips; ++k) {
          const Ship& ship = s.Ships[static_cast<std::size_t>(k)];
          if (ship.Owner >= 8 && ship.Location == star) guarded = true;
        }
        if (!guarded) st.Special = 0;
      }
    }
    const int freeShort = pl.FreightersFree < 0 ? -pl.FreightersFree : 0;
    const int foodShort = pl.FoodSurplus < 0 ? -pl.FoodSurplus : 0;
    // Adding 4 before the division rounds up to a multiple of 5: no shortage gives 14 / 5 * 5 =
    // 10, and shortages of 3 and 2 give 19 / 5 * 5 = 15.
    pl.FreightersTotal = static_cast<std::int16_t>((10 + freeShort + foodShort + 4) / 5 * 5);
    int colony = -1;
    for (int c = 0; c < s.NumColonies && c < kMaxColonies; ++c) {
      if (s.Colonies[static_cast<std::size_t>(c)].Owner == p) {
        colony = c;
        break;
      }
    }
    if (colony < 0) {
      logOnce(g, fmt::format("new game: empire {} has no colony for its starting ships", p));
      continue;
    }
    for (int slot : startingShipSlots(m, pl.AppStatus[186] == 3)) {
      // NumShips is also the index written just below, so a full ship table has to end the loop
      // first.
      if (s.NumShips >= kMaxShips) {
        logOnce(g, "new game: every ship record is taken; no further starting ships");
        break;
      }
      s.Ships[static_cast<std::size_t>(s.NumShips)].Owner = static_cast<std::int8_t>(p);
      updatePlayerShipDesigns(g, p);
      createShip(g, p, slot, colony);
    }
  }
  doColonyCalculations(g);
}

void newGamePatchEnd(Game& g) {
  State& s = *g.state;
  if (g.exe->u8(kGrantAllFlag) == 0xFF) grantApps(g, kGrantAllApps, 3);
  if (patchByte(g, kNewgameSequencePatchPostWarp) == 1) {
    // This reads the screen's working value, where 1 means tactical combat is on, the reverse of
    // settings byte 216.
    if (newGameRecord(g).combat == 1) grantApps(g, kPostWarpTacticalApps, 5);
    grantApps(g, kPostWarpApps, 23);
    for (int p = 0; p < s.NumPlayers && p < kMaxPlayers; ++p) {
      auto& f = s.Players[static_cast<std::size_t>(p)].FieldStatus;
      f[3] = 3;
      f[4] = 3;
      f[20] = 2;
      f[21] = 3;
    }
  }
  s.Random.Set(base::loadU32(g.settings.Data.data() + kNewgameSequenceSeedByte));
}

Result<void> initNewGame(Game& g, std::int16_t difficulty, std::int16_t galaxySize,
                         std::int16_t galaxyAge, std::int16_t players) {
  State& s = *g.state;
  keepSeed(g);
  genSeed(g);
  s.Stardate = 35000;
  s.NumPlayers = players;
  initShipsArray(g);
  initColoniesArray(g);
  s.Veydrans.fill(0);
  if (!linkedGameType(g.gameType)) s.PlayerNum = 0;
  if (auto r = initLeaders(g); !r) return r;
  if (auto r = initPlayers(g); !r) return r;
  allocateMsgSlots(g);
  // Seeding again lets a command-line seed start the galaxy from the same random numbers however
  // many the leaders and players took. The seed kept next replaces the one kept at the start and
  // is the one newGamePatchEnd restores.
  genSeed(g);
  keepSeed(g);

  // A failed layout goes on with the running random sequence; seeding again from a fixed seed
  // would lay out the same galaxy each time.
  for (int layout = 1;; ++layout) {
    if (auto r = generateUniverse(g, galaxySize, galaxyAge, difficulty); !r) return r;
    if (generateHomeWorlds(g)) break;
    if (layout >= kLayouts) return failf("new game: no home worlds fit in {} galaxies", kLayouts);
  }
  if (g.e) {
    g.e->V.SetPageOff();
    g.e->V.Fill(0, 0, 639, 479, 0);
    if (auto r = engine::TogglePages(*g.e); !r) return r;
  }
  // Has to follow the home worlds, whose stars it spares, and to come before the later steps that
  // use planet numbers, since it renumbers them.
  enforcePlanetMax(g, kPlanetLimit);
  for (int i = 0; i < s.NumStars && i < kMaxStars; ++i) {
    Star& st = s.Stars[static_cast<std::size_t>(i)];
    if (st.SpectralClass == kBlackHole) st.Visited = 255;
  }
  if (techLevel(g) == kAdvancedStart) advancedCivilizationColonies(g);
  makeSystemMonsters(g);
  makeSystemMonstersIntoShips(g);
  generateWormholeLinks(g);
  if (techLevel(g) == kAdvancedStart) allocateAdvCivGameOfficers(g);
  assignMaroonedHeroes(g);

  initializeBlackHoleBlocks(g, 45);
  initializeStarInNebulaInfo(g);
  setDefaults(g);
  dorvinInit(g);
  initEvents(g);
  s.VoskSavegame = {2, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0};
  s.updateStarOwners();
  allocateNewColonySlots(g);
  twiddleInitialHomeworlds(g);
  allocateNewShipSlots(g);
  for (int star = s.NumStars - 1; star >= 0; --star) computeStarColonyStuff(s, star);
  processTradeAndResearchAgreements(g);
  if (g.settings.Data[7] != 0) setInitialColonyAutoSelects(g);
  s.SomethingHappened.fill(0);
  s.NReports = 0;
  s.DoneColonizeCheck.fill(0);
  s.DonePlayerReports = 0;
  s.DisplayedMsgs = 0;
  s.DisplayedGNN = 0;
  s.Veydrans.back() = 0;
  for (int star = 0; star < s.NumStars && star < kMaxStars; ++star) {
    auto& to = s.Stars[static_cast<std::size_t>(star)].SurrenderTo;
    for (int p = 0; p < s.NumPlayers && p < kMaxPlayers; ++p) to[static_cast<std::size_t>(p)] = -1;
  }
  for (Player& p : s.Players) p.SurrenderTo = -1;
  // ErrNotSaved alone does not stop the new game, and the hook below runs in that case too; other
  // errors end it here.
  if (auto r = saveGame(g, 9); !r && !r.error().is(ErrNotSaved)) return r;
  if (g.newGameSavedHook) g.newGameSavedHook(g);
  if (auto r = saveGameSettings(g); !r) return r;
  if (auto r = loadNebulaPictures(g, s); !r) return r;
  setDefaults(g);
  // Comes last because it sets the generator back to the kept seed; a draw after it would move the
  // first turn off that seed.
  newGamePatchEnd(g);
  return {};
}

}  // namespace starmantle::game
