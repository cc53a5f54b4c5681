/*
 * Decides once per turn, for each empire, whether a leader is offered for hire, and which one.
 * randomOfficerCheck rolls against chanceToHireHero and, on success, lets generateRandomOfficer
 * pick through selectLeaderForHire and record the offer. An offered leader gets an owner but keeps
 * the for-hire status, so it is not drawn again and does not count as held.
 */
#include "game/turn/turn_officers.h"

#include <algorithm>

#include "game/core/game.h"
#include "game/core/state.h"
#include "game/galaxy/moveorders.h"
#include "game/turn/empire_economy.h"

namespace starmantle::game {
namespace {

constexpr std::int8_t kForHire = -1;  // status 255
constexpr int kMostHeld = 4;          // of each type

struct Held {
  int ship = 0;
  int colony = 0;
};

// Leaders that serve, travel to or wait for a post of the player.
Held heldLeaders(const State& s, int player) {
  Held h;
  for (const Leader& l : s.Leaders) {
    if (l.Owner != player) continue;
    if (l.Status != 0 && l.Status != 1 && l.Status != 3 && l.Status != 4) continue;
    if (l.Type == 0) ++h.ship;
    if (l.Type == 1) ++h.colony;
  }
  return h;
}

bool hasPick(const save::Player& p, int pick) {
  return p.Picks[static_cast<std::size_t>(pick)] != 0;
}

}  // namespace

std::int16_t chanceToHireHero(Game& g, int player) {
  const State& s = *g.state;
  const save::Player& p = s.player(player);
  const auto turns = static_cast<std::int16_t>(s.Stardate - 35000);
  if (turns < 5) return 0;
  // Counts turns since the last offer, or since stardate 35000 when the date is 0. At 35010 with
  // no offer and neither pick this gives 10, plus 1 below, for 11 percent.
  auto base = static_cast<std::int16_t>(s.Stardate -
                                        (p.OfficerOfferDate != 0 ? p.OfficerOfferDate : 35000u));
  base = static_cast<std::int16_t>(base + (hasPick(p, 20) ? 6 : 1));
  if (hasPick(p, 19)) base = static_cast<std::int16_t>(base - 10);
  for (int i = 0; i < kMaxLeaders; ++i) {
    const Leader& l = s.Leaders[static_cast<std::size_t>(i)];
    // Statuses 3 and 4 add no skill bonus here, yet they still raise the divisor at the end.
    if (l.Owner != player || (l.Status != 0 && l.Status != 1)) continue;
    const int level = ownedOfficerLevel(s, i) + 1;
    if (leaderHasSkill(g, i, 10)) {
      base = static_cast<std::int16_t>(base + level);
    } else if (leaderHasSkill(g, i, 11)) {
      // A leader with both skills gets the skill 10 bonus alone. The integer division drops
      // fractions: level 3 adds 45 / 10 = 4.
      base = static_cast<std::int16_t>(base + level * 15 / 10);
    }
  }
  const Held h = heldLeaders(s, player);
  // The extra 1 keeps the divisor above zero for an empire without leaders.
  return static_cast<std::int16_t>(base / (h.ship + h.colony + 1));
}

int selectLeaderForHire(Game& g, int player) {
  State& s = *g.state;
  const save::Player& p = s.player(player);
  const Held h = heldLeaders(s, player);
  // The range widens with time: at stardate 35100 with two players and neither pick, 20 + 2 + 10 =
  // 32, so leaders 0 to 31 can be drawn.
  int d = static_cast<std::int16_t>(s.Stardate - 35000) / 5 + s.NumPlayers;
  if (hasPick(p, 20)) {
    d += 20;
  } else {
    d += 10;
    if (hasPick(p, 19)) d /= 2;
  }
  d = std::clamp(d, 0, kMaxLeaders);
  for (int tries = 0; tries < 101; ++tries) {
    // Random counts from 1, hence the subtraction. A refused draw still uses up a random number.
    const int r = static_cast<int>(s.Random.Random(static_cast<std::uint32_t>(d))) - 1;
    const Leader& l = s.Leaders[static_cast<std::size_t>(r)];
    const bool room = (l.Type == 0 && h.ship < kMostHeld) || (l.Type == 1 && h.colony < kMostHeld);
    // Leaders 65 and 66 are never offered.
    if (room && l.Owner == -1 && l.Status == kForHire && r != 65 && r != 66) return r;
  }
  return -1;
}

int generateRandomOfficer(Game& g, int player) {
  State& s = *g.state;
  const int leader = selectLeaderForHire(g, player);
  save::Player* p = s.playerAt(player);
  if (p == nullptr) return leader;
  p->OfficerForHire = static_cast<std::int8_t>(leader);
  // Without a leader the offer date stays as it was, so the chance keeps growing next turn.
  if (leader >= 0) {
    p->OfficerOfferDate = static_cast<std::uint16_t>(s.Stardate);
    s.Leaders[static_cast<std::size_t>(leader)].Owner = static_cast<std::int8_t>(player);
  }
  return leader;
}

void randomOfficerCheck(Game& g) {
  State& s = *g.state;
  for (int player = 0; player < std::min<int>(s.NumPlayers, kMaxPlayers); ++player) {
    const std::int16_t chance = chanceToHireHero(g, player);
    const Held h = heldLeaders(s, player);
    // These cases skip the roll entirely and leave the random sequence untouched.
    if (h.ship + h.colony >= 8 || chance <= 0) continue;
    if (static_cast<int>(s.Random.Random(100)) <= chance) generateRandomOfficer(g, player);
  }
}

}  // namespace starmantle::game
