/*
 * Lets conquered colonists rise against a colony's owner, fights the battle and hands the colony
 * over when rebels are left at the end. Bonus records are filled from technology, race picks,
 * difficulty and a leader, then turned into strengths and hit points for two groundForce records,
 * which rounds of combat wear down until one has no class left. The unit counts and both bonus
 * records must be complete before that conversion, as it picks the starting class and gives rebels
 * their enemy's equipment. Choices and rolls draw from State::Random, so reordering calls changes
 * the results.
 */
#include "game/turn/turn_rebellion.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/bytes.h"
#include "base/index.h"
#include "game/ai/services.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/galaxy/moveorders.h"
#include "game/turn/random_helpers.h"
#include "game/turn/rules_common.h"
#include "game/turn/tech.h"
#include "game/turn/tech_designs.h"
#include "game/turn/turn_buildings.h"
#include "game/turn/turn_colony.h"
#include "game/turn/turn_msgs.h"
#include "game/turn/turn_owner.h"

namespace starmantle::game {
namespace {

constexpr int kArmourRecord = 15;
constexpr int kTurnRebellionArmours = 6;
constexpr std::uint32_t kGroundTable1 = 0x14A88;  // 3-byte records
constexpr std::uint32_t kGroundTable2 = 0x14A9A;
constexpr int kGroundRecord = 3;
constexpr int kGroundItems1 = 5;
constexpr int kGroundItems2 = 1;

constexpr int kTurnRebellionTaken = 4;  // Occupation: taken this turn
constexpr int kUnrest = 0;              // Occupation: rebels rise twice as readily
constexpr int kRebelMark = -41;         // LastBuilt after a successful rebellion
constexpr int kMsgRebellion = 9;        // colony message sub-type
constexpr int kMaxRebelMarines = 4;

std::uint8_t byte(int v) { return static_cast<std::uint8_t>(v); }

// Fills two neighbouring bytes from record k: its first byte, then the one at offset bonusAt.
// Record 3 of kGroundTable1 starts at 0x14A88 + 9 = 0x14A91, so its bonus is read from 0x14A93.
void putItem(groundBonus& bonus, int at, Game& g, std::uint32_t address, int size, int k,
             int bonusAt) {
  const std::uint32_t rec = address + static_cast<std::uint32_t>(size * k);
  bonus.b[u(at)] = g.exe->u8(rec);  // the application's low byte
  bonus.b[u(at + 1)] = g.exe->u8(rec + static_cast<std::uint32_t>(bonusAt));
}

// The clamp keeps the span that checkRebellion takes over its kMaxPlayers counters within the
// array.
int turnRebellionNumPlayers(const State& s) {
  return std::clamp<int>(s.NumPlayers, 0, kMaxPlayers);
}

// A unit of the side's current class takes a hit.
void takeHit(groundForce& f) {
  const int k = f.cls;
  // kNoClass is 4, one past the end of hits, so this test must come before the lookup below.
  if (k >= kNoClass) return;  // nothing left to hit
  ++f.damage;
  // A wrapped hit-point count of 0 still loses the unit, so rounds end.
  if (f.damage >= f.hits[u(k)]) {
    --f.count[u(k)];
    f.lost = static_cast<std::int8_t>(k);
    f.damage = 0;
    if (f.count[u(k)] <= 0) {
      // Searching upward is enough because the fight starts at the lowest class with units. With
      // counts 0, 1, 0, 4, losing the one marine moves cls from 1 to 3; with nothing further on it
      // ends at kNoClass.
      int next = k + 1;
      while (next < kNoClass && f.count[u(next)] <= 0) ++next;
      f.cls = static_cast<std::uint8_t>(next);
    }
  } else {
    f.hurt = static_cast<std::int8_t>(k);
  }
}

int roll(State& s, const groundForce& f) {
  // Drawn even for a side with no class left, so a round uses two draws whatever the state of the
  // sides.
  const int draw = static_cast<int>(s.Random.Random(100));
  return (f.cls < kNoClass ? f.strength[f.cls] : 0) + draw;
}

}  // namespace

Bytes groundForce::bytes() const {
  Bytes out(kFormSize, 0);
  std::uint8_t* p = out.data();
  store16(p, player);
  for (std::size_t k = 0; k < 4; ++k) store16(p + 2 + 2 * k, strength[k]);
  for (std::size_t k = 0; k < 4; ++k) store16(p + 10 + 2 * k, count[k]);
  for (std::size_t k = 0; k < 4; ++k) p[18 + k] = hits[k];
  p[22] = cls;
  p[23] = damage;
  p[24] = static_cast<std::uint8_t>(hurt);
  p[25] = static_cast<std::uint8_t>(lost);
  store16(p + 26, colony);
  store16(p + 32, static_cast<int>(ships.size()));
  store16(p + 34, enemy);
  // 36 + 19 bytes end exactly at kFormSize; a longer bonus record needs a larger form.
  std::ranges::copy(bonus.b, p + 36);
  return out;
}

Result<void> parseGroundForce(std::span<const std::uint8_t> form, groundForce& f) {
  if (form.size() != groundForce::kFormSize)
    return failf("ground force: {} bytes, want {}", form.size(), groundForce::kFormSize);
  const std::uint8_t* p = form.data();
  // The cast to a signed word restores negative values: bytes F9 FF load as 65529 and become -7.
  const auto i16 = [&](std::size_t at) { return static_cast<std::int16_t>(base::loadU16(p + at)); };
  // Comes after the length check, so a refused form leaves f as it was.
  f = groundForce{};
  f.player = i16(0);
  for (std::size_t k = 0; k < 4; ++k) f.strength[k] = i16(2 + 2 * k);
  for (std::size_t k = 0; k < 4; ++k) f.count[k] = i16(10 + 2 * k);
  for (std::size_t k = 0; k < 4; ++k) f.hits[k] = p[18 + k];
  f.cls = p[22];
  f.damage = p[23];
  f.hurt = static_cast<std::int8_t>(p[24]);
  f.lost = static_cast<std::int8_t>(p[25]);
  f.colony = i16(26);
  f.enemy = i16(34);
  std::copy_n(p + 36, f.bonus.b.size(), f.bonus.b.begin());
  return {};
}

void computePlayerGroundCombatBonuses(Game& g, int owner, groundBonus& bonus, bool defending) {
  // Clears the leader's bytes 16 to 18 too, so computeColonyOfficerBonus has to run after this
  // method.
  bonus = groundBonus{};
  auto& b = bonus.b;
  const int difficulty = g.settings.Data[212];
  if (owner > 7) {
    b[0] = 10, b[1] = 10, b[2] = 1, b[3] = 10, b[4] = 1;
    putItem(bonus, 5, g, kArmourTable, kArmourRecord, kTurnRebellionArmours, 3);
    putItem(bonus, 7, g, kGroundTable2, kGroundRecord, 1, 2);
    putItem(bonus, 9, g, kGroundTable1, kGroundRecord, 5, 2);
    // Negative results survive the byte: difficulty 0 stores 252, which s8 reads back as -4.
    b[15] = byte(2 * difficulty - 4);
    return;
  }
  if (owner < 0) {
    logOnce(g, fmt::format("Compute_Player_Ground_Combat_Bonuses_: owner {}", owner));
    return;
  }
  const Player& p = g.state->Players[u(owner)];
  if (knows(p, 9)) b[0] = 10;
  if (knows(p, 24)) b[1] = 10, b[2] = 1;
  if (knows(p, 144)) b[3] = 10, b[4] = 1;
  putItem(bonus, 5, g, kArmourTable, kArmourRecord,
          playerBestFromTable(g, owner, kTurnRebellionArmours, kArmourTable, kArmourRecord), 3);
  putItem(bonus, 9, g, kGroundTable1, kGroundRecord,
          playerBestFromTable(g, owner, kGroundItems1, kGroundTable1, kGroundRecord), 2);
  putItem(bonus, 7, g, kGroundTable2, kGroundRecord,
          playerBestFromTable(g, owner, kGroundItems2, kGroundTable2, kGroundRecord), 2);
  b[11] = byte(p.Picks[8]);
  if (p.Picks[11] != 0) b[12] = 1;
  // Pick 11 cancels this malus as well as giving the extra hit point above.
  if (p.Picks[10] != 0 && p.Picks[11] == 0) b[13] = byte(-10);
  if (p.Picks[13] != 0 && defending) b[14] = 10;
  if (p.Objective != 100) b[15] = byte(difficulty - 2);
}

void computeColonyOfficerBonus(Game& g, int colony, groundBonus& bonus) {
  State& s = *g.state;
  const Colony& c = s.colony(colony);
  if (c.Owner < 0 || c.Owner >= kMaxPlayers) return;
  const int leader = s.star(s.planet(c.Planet).Star).Officer[u(c.Owner)];
  if (leader < 0 || s.leader(leader).ETA != 0) return;
  const std::uint32_t skills = s.leader(leader).CommonSkills;
  const int level = ownedOfficerLevel(s, leader) + 1;
  // The two skills do not add up: bit 3 wins when both are set. With level at 3 after the
  // increment, it gives 9 and bit 2 gives 6.
  const int value = (skills & 8u) != 0 ? level * 3 : (skills & 4u) != 0 ? level * 2 : 0;
  // Split low byte first, the order in which leaderBonus joins the two again.
  bonus.b[16] = byte(value);
  bonus.b[17] = byte(value >> 8);
  if (value > 0) bonus.b[18] = byte(c.Unknown004);
}

void computeGroundCombatInfo(groundForce& f, const groundBonus& own, const groundBonus* enemy) {
  const groundBonus& B = own;
  // Bytes 5, 7 and 9 identify the items and are left out; only the bonuses beside them count.
  const int base = B.u8(0) + B.u8(6) + B.u8(8) + B.u8(10);
  const int mod = B.s8(11) + B.s8(13) + B.s8(15) + B.u8(14) + B.leaderBonus();
  const int enemyBase = enemy ? enemy->u8(0) + enemy->u8(6) + enemy->u8(8) + enemy->u8(10) : 0;
  const int extraHit = B.u8(12) + 1;
  f.strength[kArmour] = static_cast<std::int16_t>(base + mod + 10 + B.u8(1));
  f.hits[kArmour] = byte(extraHit + 1 + B.u8(2));
  f.strength[kMarines] = static_cast<std::int16_t>(base + mod + B.u8(3));
  f.hits[kMarines] = byte(extraHit + B.u8(4));
  f.strength[kMilitia] = static_cast<std::int16_t>(base + mod - 10);
  f.hits[kMilitia] = byte(extraHit);
  // Only the equipment is the enemy's; the modifiers stay the rebels' own. An enemy base of 25 and
  // an own mod of 5 give 25 + 5 - 20 = 10.
  f.strength[kRebels] = static_cast<std::int16_t>(enemyBase + mod - 20);
  f.hits[kRebels] = byte(extraHit);
  // Counts must already be set here. A side without units gets kNoClass and has lost before any
  // round.
  int k = 0;
  while (k < kNoClass && f.count[u(k)] <= 0) ++k;
  f.cls = byte(k);
  f.damage = 0;
  f.hurt = -1;
  f.lost = -1;
}

void groundCombatRound(Game& g, groundForce& a, groundForce& b) {
  State& s = *g.state;
  // Both rolls are made before either hit lands, so a unit lost this round still strikes. One roll
  // is always at least the other, so each round hits at least one side and a battle comes to an
  // end.
  const int rollA = roll(s, a);
  const int rollB = roll(s, b);
  a.hurt = a.lost = -1;
  if (rollB >= rollA) takeHit(a);
  b.hurt = b.lost = -1;
  if (rollA >= rollB) takeHit(b);
}

void getRebellionInfo(Game& g, int rebel, int rebels, int colony, groundForce& r, groundForce& d) {
  State& s = *g.state;
  const Colony& c = s.colony(colony);
  r = groundForce{};
  d = groundForce{};
  r.player = static_cast<std::int16_t>(rebel);
  r.enemy = c.Owner;
  r.colony = static_cast<std::int16_t>(colony);
  r.count[kRebels] = static_cast<std::int16_t>(rebels);
  d.player = c.Owner;
  d.enemy = static_cast<std::int16_t>(rebel);
  d.colony = static_cast<std::int16_t>(colony);
  d.count[kArmour] = c.Armor;
  d.count[kMarines] = c.Marines;
  int militia = 0;
  for (int i = 0; i < colonistCount(c); ++i) {
    const save::Colonist& w = c.Colonists[u(i)];
    if (w.RaceSlot() < save::Colonist::Android && !w.Conquered()) ++militia;
  }
  // Five free colonists below the android slot make one militia unit, rounded down: 14 give 2, and
  // 4 give none.
  d.count[kMilitia] = static_cast<std::int16_t>(militia / 5);
  // The rebels count as attackers, so only the owner can get the defence bonus.
  computePlayerGroundCombatBonuses(g, rebel, r.bonus, false);
  computePlayerGroundCombatBonuses(g, c.Owner, d.bonus, true);
  computeColonyOfficerBonus(g, colony, d.bonus);
  computeGroundCombatInfo(r, r.bonus, &d.bonus);
  computeGroundCombatInfo(d, d.bonus, &r.bonus);
}

void resolveRebellionTroops(Game& g, const groundForce& r) {
  State& s = *g.state;
  Colony* c = s.colonyAt(r.colony);
  if (c == nullptr) return;
  const std::int32_t limit = colonyInfantryLimit(g, *c);
  // Survivors replace the marine count rather than add to it: 7 survivors under a limit of 3 leave
  // 3 marines.
  c->Marines = static_cast<std::int16_t>(
      std::min<std::int32_t>({r.count[kRebels], kMaxRebelMarines, limit}));
  computeStarColonyStuff(s, s.planet(c->Planet).Star);
}

void checkRebellion(Game& g, int colony) {
  State& s = *g.state;
  Colony* cp = s.colonyAt(colony);
  if (cp == nullptr || cp->Occupation == kTurnRebellionTaken) return;
  Colony& c = *cp;
  const int owner = c.Owner;
  if (owner < 0 || owner >= kMaxPlayers) {
    logOnce(g, fmt::format("Check_Rebellion_: colony {} of owner {}", colony, owner));
    return;
  }
  // Most colonies hold no conquered colonist: one pass over the words
  // tells them.
  const int n = colonistCount(c);
  std::uint32_t words = 0;
  // A conquered mark on any one colonist survives the OR.
  for (int i = 0; i < n; ++i) words |= c.Colonists[u(i)].Word;
  if (!save::Colonist{words}.Conquered()) return;
  // Conquered marks on androids or the special class are not counted:
  // conquest never sets them there.
  std::array<std::uint8_t, kMaxPlayers> rising{};
  int j = 0;
  for (int i = 0; i < n; ++i) {
    const save::Colonist& w = c.Colonists[u(i)];
    const int race = w.RaceSlot();
    // The race test also keeps the index within Players and rising.
    if (!w.Conquered() || race >= kMaxPlayers || s.Players[u(race)].Eliminated != 0) continue;
    ++rising[u(race)];
    ++j;
  }
  // Leaves before the first draw, so a colony without rebels does not disturb the random sequence.
  if (j == 0) return;
  const int rebel = getWeightedChoiceChar(
      s.Random, std::span<const std::uint8_t>(rising.data(), u(turnRebellionNumPlayers(s))));
  if (rebel < 0) {
    logOnce(g, fmt::format("Check_Rebellion_: colony {} has rebels of no empire in play", colony));
    return;
  }
  // The chance is in thousandths. Three rebels give 30, an Alien Control Center makes it 15, and
  // unrest brings it back to 30.
  int chance = 10 * j;
  if (s.Players[u(owner)].Objective == 100 && s.Players[u(rebel)].Objective != 100)
    chance += 4 * g.settings.Data[212] - 8;
  if (has(c, bld::kAlienControlCenter)) chance /= 2;
  if (c.Occupation == kUnrest) chance *= 2;
  if (chance < static_cast<int>(s.Random.Random(1000))) return;
  // The draw runs from 1 to j, so at least one rebel rises; j is above 0 here.
  const int rebels = static_cast<int>(s.Random.Random(static_cast<std::uint32_t>(j)));

  groundForce r, d;
  getRebellionInfo(g, rebel, rebels, colony, r, d);
  MsgRecord m = colonyMsg(c.Planet, kMsgRebellion);
  m[4] = byte(rebel);
  m[5] = byte(rebels);
  while (r.cls < kNoClass && d.cls < kNoClass) groundCombatRound(g, r, d);
  // Rebels lost, known only after the battle: 3 risen with 1 left gives 2.
  m[6] = byte(rebels - r.count[kRebels]);
  addMsg(g, owner, m);
  addMsg(g, rebel, m);
  // Also taken when the last round wipes out both sides, so the owner keeps the colony on a tie.
  if (r.cls >= kNoClass) return;
  changeColonyOwnership(g, colony, rebel, nullptr);
  // Follows the change of owner, so the survivors garrison the colony for the rising empire.
  resolveRebellionTroops(g, r);
  c.LastBuilt = kRebelMark;
}

void checkAllRebellions(Game& g) {
  State& s = *g.state;
  for (int i = 0; i < s.NumColonies; ++i) {
    const Colony& c = s.Colonies[u(i)];
    // Skipping owner -1 here keeps unowned slots from being logged as errors in checkRebellion.
    if (c.Owner != -1 && c.IsOutpost == 0) checkRebellion(g, i);
  }
}

}  // namespace starmantle::game
