/*
 * Carries out end-of-turn work on the ship and leader tables of the shared State, mostly one full
 * pass over a table per step. The whole-table steps lean on the single-record operations:
 * scrapping goes through killShip, the leader passes through giveOfficerXP and deassignOfficer,
 * and crew training through trainShip. Records are never moved; a ship with status 5 is free, and
 * allocateNewShipSlots later hands such records out by writing their Owner. A leader's Location is
 * a star for type 1 and a ship for type 0, so Type must be tested before Location is used.
 */
#include "game/turn/turn_ships.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "base/bytes.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/main_keys.h"
#include "game/core/state.h"
#include "game/design/services.h"
#include "game/galaxy/moveorders.h"
#include "game/turn/colony_yields.h"
#include "game/turn/empire_economy.h"
#include "game/turn/rules_common.h"
#include "game/turn/services.h"
#include "game/turn/tech_designs.h"

namespace starmantle::game {
namespace {

// Crew levels 0..4: 8-byte records, +0 the experience of that level.
constexpr std::uint32_t kTurnShipsCrewLevels = 0x17D16E;
constexpr int kAcademy = 38;
constexpr int kInstructor = 22;
// bestInstructorBonus looks at this skill when the leader lacks kInstructor, so the two never add
// up.
constexpr int kBetterInstructor = 23;
// A leader's experience at which each level 0..4 ends; the classic data
// keeps it in code.
constexpr std::array<int, 5> kLeaderLevels = {60, 150, 300, 500, 1000};
// Stays under the 16-bit limit of 32767, so a sum capped in int can be narrowed to Experience
// without wrapping.
constexpr int kMostLeaderXP = 30000;

// The test to make before an owner indexes Players, a star's Officer posts or the per-empire
// arrays here, since -1 and owners beyond the empires also occur in records.
bool turnShipsIsEmpire(int owner) { return owner >= 0 && owner < kMaxPlayers; }

// The experience at which each crew level 0..4 starts, read once for a
// pass over the ships.
std::array<int, 5> crewThresholds(Game& g) {
  // 40 bytes are five records of 8; the first two bytes of each are read, as a signed 16-bit
  // number.
  const auto t = g.exe->table(kTurnShipsCrewLevels, 40);
  std::array<int, 5> out{};
  for (std::size_t k = 0; k < out.size(); ++k)
    out[k] = static_cast<std::int16_t>(base::loadU16(t.data() + 8 * k));
  return out;
}

// Counts how many of thresholds 1 to 4 the experience has reached, which relies on their rising
// order. Threshold 0 is not consulted, so level 0 is the floor. Race pick 30 adds one, which is
// how level 5 arises.
int shipCrewLevel(const State& s, const Ship& sh, const std::array<int, 5>& threshold) {
  int level = 0;
  for (std::size_t k = 1; k <= 4; ++k) level += sh.Experience >= threshold[k] ? 1 : 0;
  if (turnShipsIsEmpire(sh.Owner) && s.Players[static_cast<std::size_t>(sh.Owner)].Picks[30] != 0)
    ++level;
  return std::min(level, 5);
}

// The academies of an owner's colonies at a star.
int academiesAt(State& s, int star, int owner) {
  const Star* st = s.starAt(star);
  if (!st) return 0;
  int n = 0;
  for (const std::int16_t planet : st->Planets) {
    // A negative entry is an empty slot and is not looked up. An academy of another empire at the
    // same star does not count.
    Planet* pl = planet >= 0 ? s.planetAt(planet) : nullptr;
    if (!pl || pl->Colony < 0) continue;
    Colony* c = s.colonyAt(pl->Colony);
    if (c && c->Owner == owner && has(*c, kAcademy)) ++n;
  }
  return n;
}

// A ship's training: academy points, then the day's points up to the
// third crew level's start, then its level.
void trainShip(const State& s, Ship& sh, int academies, int bonus,
               const std::array<int, 5>& threshold) {
  // Academy points go in before the cap, so they fall under it too. With a cap of 500, a crew at
  // 497 with two academies reaches 499, and the day's one point makes 500. The level comes last
  // because it is read from the new experience.
  sh.Experience = static_cast<std::int16_t>(sh.Experience + academies);
  sh.Experience = static_cast<std::int16_t>(std::min(threshold[3], sh.Experience + bonus + 1));
  sh.CrewLevel = static_cast<std::uint8_t>(shipCrewLevel(s, sh, threshold));
}

// On null the callers return without changing anything; the log line carries the routine's name.
Leader* leaderOrLog(Game& g, int leader, std::string_view routine) {
  Leader* l = g.state->leaderAt(leader);
  if (!l) logOnce(g, fmt::format("{}: no leader {}", routine, leader));
  return l;
}

// A colony leader's post at its star for the employer: 255 (none).
void clearStarPost(State& s, const Leader& l, int leader, bool onlyIfNamed) {
  // Needs the leader's Location and Owner as they were in service, so it must run before either is
  // reset. With onlyIfNamed, a post that names another leader is left alone.
  Star* st = s.starAt(l.Location);
  if (!st || !turnShipsIsEmpire(l.Owner)) return;
  auto& post = st->Officer[static_cast<std::size_t>(l.Owner)];
  if (!onlyIfNamed || post == static_cast<std::int8_t>(leader)) post = -1;
}

}  // namespace

void makeScrapShipsDead(Game& g) {
  State& s = *g.state;
  for (int i = s.NumShips - 1; i >= 0; --i) {
    const int status = s.Ships[static_cast<std::size_t>(i)].Status;
    if (status == 7 || status == 8) killShip(g, i);
  }
}

void killShip(Game& g, int ship) {
  State& s = *g.state;
  // Called for its check alone: index 500 or owner 16 stops here with base::Fatal, before the
  // record is touched.
  shipOwner(s, ship);
  for (int i = 0; i < kMaxLeaders; ++i) {
    const Leader& l = s.Leaders[static_cast<std::size_t>(i)];
    // Type 0 matters because a colony leader's Location may be the same number and mean a star.
    // ETA above 0 picks a captain still travelling; one already aboard is left to the caller. The
    // search ends at the first match.
    if (l.Type == 0 && l.Location == ship && l.ETA > 0) {
      moveOfficerToPool(g, i);
      break;
    }
  }
  Ship& sh = s.Ships[static_cast<std::size_t>(ship)];
  sh.Location = -1;
  sh.Status = 5;
}

void deassignOfficer(Game& g, int leader) {
  Leader* l = leaderOrLog(g, leader, "Deassign_Officer_");
  if (!l) return;
  State& s = *g.state;
  const int employer = l->Owner;
  // Must come before Owner is cleared, because the level rule reads the employer's race pick 30.
  increaseOfficerLevelByOne(g, leader);
  if (l->Location != -1) {
    if (l->Type == 1) {
      if (l->Status == 5) {
        if (Star* st = s.starAt(l->Location)) st->Special = 0;
      }
      clearStarPost(s, *l, leader, true);
    } else if (employer != -1 && shipOwner(s, l->Location) == employer) {
      // Reached when the ship record still belongs to the employer; a record now under another
      // owner keeps its Officer, as does a ship that names a different leader.
      Ship& sh = s.Ships[static_cast<std::size_t>(l->Location)];
      if (sh.Officer == leader) sh.Officer = -1;
    }
  }
  // The link is cut last, since the steps above find the star or ship through Location and Owner.
  l->ETA = 0;
  l->Status = -1;  // 255: free for hire
  l->Location = -1;
  l->Owner = -1;
}

int officerLevel(const State& s, int leader) { return leaderLevel(s, leader); }

void increaseOfficerLevelByOne(Game& g, int leader) {
  Leader* l = leaderOrLog(g, leader, "Increase_Officer_Level_By_One_");
  if (!l) return;
  const int xp = l->Experience;
  // Level 4 stands unless a lower threshold is still ahead. Experience 70 is past 60 but under
  // 150, so level is 1 and the leader is set to 150, the start of level 2.
  int level = 4;
  for (int i = 0; i < 4; ++i) {
    if (xp < kLeaderLevels[static_cast<std::size_t>(i)]) {
      level = i;
      break;
    }
  }
  if (level == 4 && xp >= 1000 && turnShipsIsEmpire(l->Owner) &&
      g.state->Players[static_cast<std::size_t>(l->Owner)].Picks[30] != 0)
    return;  // level 5: nothing higher
  l->Experience = static_cast<std::int16_t>(kLeaderLevels[static_cast<std::size_t>(level)]);
}

void giveOfficerXP(Game& g, int player, int leader, int amount) {
  Leader* l = leaderOrLog(g, leader, "Give_Officer_XP_");
  if (!l) return;
  // The level is taken before and after the gain, and everything below runs on a change alone.
  // Going from 59 to 60 is such a change, from 10 to 11 is not.
  const int before = officerLevel(*g.state, leader);
  l->Experience = static_cast<std::int16_t>(std::min(kMostLeaderXP, l->Experience + amount));
  if (officerLevel(*g.state, leader) == before) return;
  if (l->Type == 1 && l->Location != -1) starColonyCalculation(g, l->Location, player);
  l->LevelUp = 1;
}

void starColonyCalculation(Game& g, int star, int player) {
  State& s = *g.state;
  const Star* st = s.starAt(star);
  if (!st || !turnShipsIsEmpire(player)) {
    logOnce(g, fmt::format("Star_Colony_Calculation_: no star {} or empire {}", star, player));
    return;
  }
  // Each colony is computed before its imports are passed out, and the empire's totals follow once
  // after the loop, even when no colony matched.
  for (int k = 4; k >= 0; --k) {
    const int planet = st->Planets[static_cast<std::size_t>(k)];
    const Planet* pl = planet >= 0 ? s.planetAt(planet) : nullptr;
    if (!pl || pl->Colony < 0) continue;
    const Colony* c = s.colonyAt(pl->Colony);
    if (!c || c->Owner != player || c->IsOutpost != 0) continue;
    preImportComputing(g, pl->Colony);
    passOutImports(g, player, pl->Colony);
  }
  updatePlayerStats(g, player);
}

void bestInstructorBonus(Game& g, std::array<std::int32_t, 8>& bonus) {
  bonus.fill(0);
  const State& s = *g.state;
  for (int i = 0; i < kMaxLeaders; ++i) {
    const Leader& l = s.Leaders[static_cast<std::size_t>(i)];
    // Counts colony leaders who have an employer and have arrived (ETA 0). Where they are posted
    // is not looked at, so one instructor serves the crews of the whole empire.
    if (l.Type != 1 || l.Status < 0 || l.ETA != 0 || !turnShipsIsEmpire(l.Owner)) continue;
    std::int32_t b = 0;
    if (leaderHasSpecialSkill(g, i, kInstructor))
      b = officerSkillBonus(g, i, kInstructor);
    else if (leaderHasSpecialSkill(g, i, kBetterInstructor))
      b = officerSkillBonus(g, i, kBetterInstructor);
    auto& best = bonus[static_cast<std::size_t>(l.Owner)];
    // The maximum, not the sum: a second instructor adds nothing unless better than the first. An
    // empire without one keeps 0.
    best = std::max(best, b);
  }
}

void doAcademyAtLocationCheck(Game& g, int ship) {
  State& s = *g.state;
  Ship& sh = s.Ships[static_cast<std::size_t>(ship)];
  // A ship with another status gains nothing. Unlike trainShip this applies no cap and leaves
  // CrewLevel as it was; calcShipLevel brings that up to date.
  if (sh.Status != 0) return;
  sh.Experience = static_cast<std::int16_t>(sh.Experience + academiesAt(s, sh.Location, sh.Owner));
}

void calcShipLevel(Game& g, int ship) {
  State& s = *g.state;
  Ship& sh = s.Ships[static_cast<std::size_t>(ship)];
  sh.CrewLevel = static_cast<std::uint8_t>(shipCrewLevel(s, sh, crewThresholds(g)));
}

// Gives one ship the same training as doAllShipsXPCheck, with the instructor bonus supplied by the
// caller. The two must stay in step.
void doXPForShip(Game& g, int ship, int bonus) {
  State& s = *g.state;
  Ship& sh = s.Ships[static_cast<std::size_t>(ship)];
  // Training reaches the third crew level at most; a crew above it drops.
  trainShip(s, sh, sh.Status == 0 ? academiesAt(s, sh.Location, sh.Owner) : 0, bonus,
            crewThresholds(g));
}

void doAllShipsXPCheck(Game& g) {
  std::array<std::int32_t, 8> bonus{};
  bestInstructorBonus(g, bonus);
  State& s = *g.state;
  // Training changes no colony: each star's academies are counted once for
  // each owner, at the first ship of that owner there.
  std::array<std::array<std::int8_t, kMaxPlayers>, kMaxStars> academies;
  // -1 means not counted yet, so that a count of 0 is remembered as well.
  for (auto& row : academies) row.fill(-1);
  std::optional<std::array<int, 5>> threshold;
  for (int i = 0; i < kMaxShips; ++i) {
    Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (sh.Status >= 5) continue;
    const int owner = sh.Owner;
    if (owner < 0 || owner > 15) shipOwner(s, i);  // the stop on a damaged record
    if (!turnShipsIsEmpire(owner)) continue;
    // The table is read at the first empire ship, so a pass that meets none does not touch it.
    if (!threshold) threshold = crewThresholds(g);
    int n = 0;
    if (sh.Status == 0) {
      if (sh.Location >= 0 && sh.Location < kMaxStars) {
        auto& kept =
            academies[static_cast<std::size_t>(sh.Location)][static_cast<std::size_t>(owner)];
        if (kept < 0) kept = static_cast<std::int8_t>(academiesAt(s, sh.Location, owner));
        n = kept;
      } else {
        n = academiesAt(s, sh.Location, owner);
      }
    }
    trainShip(s, sh, n, bonus[static_cast<std::size_t>(owner)], *threshold);
  }
}

void allocateNewShipSlots(Game& g) {
  State& s = *g.state;
  int veydranSum = 0;
  for (int k = 0; k < 9; ++k)
    veydranSum +=
        static_cast<std::int16_t>(base::loadU16(&s.Veydrans[24 + 2 * static_cast<std::size_t>(k)]));
  // The reserve is not monotonic: a sum of 18 gives 20, 20 gives 22, but 21 gives 20 again.
  const int reserve = veydranSum <= 20 ? veydranSum + 2 : 20;

  std::array<int, kMaxPlayers> need{};
  for (int c = 0; c < s.NumColonies; ++c) {
    const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    if (!turnShipsIsEmpire(col.Owner) || col.IsOutpost != 0) continue;
    for (const std::int16_t code : col.Queue)
      need[static_cast<std::size_t>(col.Owner)] += code > -100;
  }
  const int players = std::clamp<int>(s.NumPlayers, 0, kMaxPlayers);
  const bool humanFirst = g.gameType == 0 && turnShipsIsEmpire(s.PlayerNum);
  // Outside game type 0 the share is 0, and the human's need is met in the rounds below like the
  // others'.
  const int humanShare = humanFirst ? std::min(need[static_cast<std::size_t>(s.PlayerNum)], 20) : 0;

  std::array<int, kMaxPlayers> have{};
  std::vector<int> rest;
  int veydrans = 0;
  for (int i = 0; i < kMaxShips; ++i) {
    Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    // Records from NumShips on are free whatever their status says. Free records are dealt in
    // index order: the reserve for owner 8 first, then the human's share, then the rest.
    if (i < s.NumShips && sh.Status != 5) continue;
    if (veydrans < reserve) {
      sh.Owner = 8;
      ++veydrans;
    } else if (have[static_cast<std::size_t>(std::max<int>(s.PlayerNum, 0))] < humanShare) {
      sh.Owner = static_cast<std::int8_t>(s.PlayerNum);
      ++have[static_cast<std::size_t>(s.PlayerNum)];
    } else {
      rest.push_back(i);
    }
  }
  // Also keeps the modulo below from dividing by zero.
  if (players == 0) return;
  std::size_t next = 0;
  int turn = static_cast<int>(s.Stardate % static_cast<std::uint32_t>(players));
  // Does not check that a record is left; both loops test next against rest.size() before calling
  // it.
  const auto give = [&](int p) {
    s.Ships[static_cast<std::size_t>(rest[next++])].Owner = static_cast<std::int8_t>(p);
    ++have[static_cast<std::size_t>(p)];
  };
  // Round after round, each empire short of its need gets a record, in
  // turn from the stardate's, until a whole round gives none; the turn
  // then lies one past the last empire given one. An empire once
  // satisfied stays so: the rounds walk only those still short.
  std::array<int, kMaxPlayers> shortOf{};
  int shorts = 0;
  for (int k = 0; k < players; ++k) {
    const int p = (turn + k) % players;
    if (have[static_cast<std::size_t>(p)] < need[static_cast<std::size_t>(p)])
      shortOf[static_cast<std::size_t>(shorts++)] = p;
  }
  // With 18 records, needs of 7, 5 and 7 and a start at empire 1, the order is 1, 2, 0. Empire 1
  // drops out after its fifth, and the last records go to 2, 0, 2, which leaves 6, 5 and 7.
  for (int at = 0; shorts > 0 && next < rest.size();) {
    const int p = shortOf[static_cast<std::size_t>(at)];
    give(p);
    turn = (p + 1) % players;
    if (have[static_cast<std::size_t>(p)] < need[static_cast<std::size_t>(p)]) {
      ++at;
    } else {
      // Closing the gap moves the next empire to position at, so at does not advance here;
      // otherwise that empire would lose its turn.
      std::copy(shortOf.begin() + at + 1, shortOf.begin() + shorts, shortOf.begin() + at);
      --shorts;
    }
    if (at >= shorts) at = 0;
  }
  // The leftovers go round the empires still playing. The classic loop
  // never ends when none is; the game is over then anyway.
  const bool anyPlaying = std::any_of(s.Players.begin(), s.Players.begin() + players,
                                      [](const Player& p) { return p.Eliminated == 0; });
  // The loop below gives records to playing empires alone, so with none it would never advance
  // next.
  if (!anyPlaying && next < rest.size()) {
    logOnce(g, "Allocate_New_Ship_Slots_: records left over and no empire plays");
    return;
  }
  while (next < rest.size()) {
    if (s.Players[static_cast<std::size_t>(turn)].Eliminated == 0) give(turn);
    // The turn passes over an eliminated empire without using up a record.
    turn = (turn + 1) % players;
  }
}

void checkForOfficerLevel(Game& g) {
  const State& s = *g.state;
  for (int i = 0; i < kMaxLeaders; ++i) {
    const Leader& l = s.Leaders[static_cast<std::size_t>(i)];
    // Status 4, the waiting leaders of decrementOfficerETA, earns nothing here.
    if ((l.Status == 0 || l.Status == 1) && l.Owner != -1) giveOfficerXP(g, l.Owner, i, 1);
  }
}

void decrementOfficerETA(Game& g) {
  State& s = *g.state;
  for (int i = 0; i < kMaxLeaders; ++i) {
    Leader& l = s.Leaders[static_cast<std::size_t>(i)];
    if (l.Status == 1 && l.ETA > 0) {
      --l.ETA;
      if (l.ETA == 0 && l.Type == 1) starColonyCalculation(g, l.Location, l.Owner);
    } else if (l.Status == 4) {
      // For status 4 the counter runs upwards: 28 becomes 29 and the leader stays, and the next
      // turn's 30 releases it.
      l.ETA = static_cast<std::int8_t>(l.ETA + 1);
      if (l.ETA >= 30) deassignOfficer(g, i);
    }
  }
}

void repairShipsAtColonies(Game& g) {
  State& s = *g.state;
  std::array<int, kMaxPlayers> best{};
  for (int p = 0; p < kMaxPlayers; ++p) best[static_cast<std::size_t>(p)] = bestWarpDrive(g, p);
  for (int i = 0; i < s.NumShips; ++i) {
    Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    // Owners from 9 up are repaired wherever they are, even in flight; owner 8 matches neither
    // this nor the empire branch.
    bool repair = sh.Owner >= 9;
    if (turnShipsIsEmpire(sh.Owner) && sh.Status == 0) {
      const int drive = best[static_cast<std::size_t>(sh.Owner)];
      // Any difference triggers the refit, and for every empire ship with status 0, whether or not
      // it has a colony at that star. Repair is decided separately below.
      if (sh.Design.Drive != drive) {
        // The refit here changes the combat speed only; the travel speed
        // stays with the design.
        const std::uint8_t ftl = sh.Design.FTLSpeed;
        refitDrive(g, sh.Owner, sh.Design, drive);
        sh.Design.FTLSpeed = ftl;
      }
      const Star* st = sh.Location >= 0 && sh.Location < kMaxStars
                           ? &s.Stars[static_cast<std::size_t>(sh.Location)]
                           : nullptr;
      // The shift binds tighter than the &, so this tests the owner's bit in ColonyOwners. Design
      // type 0 is required too.
      repair = sh.Design.Type == 0 && st && (st->ColonyOwners >> sh.Owner & 1) != 0;
    }
    if (!repair) continue;
    sh.ShieldDamage = sh.DriveDamage = sh.ComputerDamage = 0;
    sh.ArmorDamage = sh.StructureDamage = 0;
    for (auto& w : sh.Design.Weapons) w.Working = w.Count;
    sh.DamagedSpecials.fill(0);
  }
}

void resetNeedlessIgnoreCombatShipsFlags(Game& g) {
  State& s = *g.state;
  // Without a flag there is nothing to drop, and nothing to look up.
  const auto flagged = s.Stars.begin() + std::clamp<int>(s.NumStars, 0, kMaxStars);
  if (std::none_of(s.Stars.begin(), flagged, [](const Star& st) { return st.IgnoreCombat != 0; }))
    return;
  // One bit per owner 0 to 15 at each star. Owners beyond the empires are included, so a monster
  // also counts as another side.
  std::array<std::uint16_t, kMaxStars> present{};
  const auto mark = [&](int star, int owner) {
    if (star >= 0 && star < kMaxStars && owner >= 0 && owner < 16)
      present[static_cast<std::size_t>(star)] |= static_cast<std::uint16_t>(1u << owner);
  };
  for (int i = 0; i < s.NumShips; ++i) {
    const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    // A ship in flight is not present at its Location and does not keep a flag alive.
    if (sh.Owner != -1 && sh.Status == 0) mark(sh.Location, sh.Owner);
  }
  for (int c = 0; c < s.NumColonies; ++c) {
    const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    if (col.Owner != -1) mark(s.planet(col.Planet).Star, col.Owner);
  }
  for (int star = s.NumStars - 1; star >= 0; --star) {
    Star& st = s.Stars[static_cast<std::size_t>(star)];
    if (st.IgnoreCombat == 0) continue;
    for (int p = std::min<int>(s.NumPlayers, kMaxPlayers) - 1; p >= 0; --p) {
      const unsigned bit = 1u << p;
      // An empire's flag falls when nobody but itself is present. With flags 0b11 and empire 0
      // alone at the star, empire 1's bit stays because empire 0 is there, and empire 0's bit
      // goes, leaving 0b10. At an empty star all empires' flags go.
      if ((st.IgnoreCombat & bit) != 0 && (present[static_cast<std::size_t>(star)] & ~bit) == 0)
        st.IgnoreCombat = static_cast<std::uint8_t>(st.IgnoreCombat & ~bit);
    }
  }
}

void checkReleaseVersion(Game&) {}
void assertMaroonedLeaders(Game&) {}

}  // namespace starmantle::game
