#include "game/turn/turn_contacts.h"

#include <algorithm>
#include <array>

#include "game/core/game.h"
#include "game/core/state.h"
#include "game/galaxy/moveorders.h"
#include "game/turn/services.h"

namespace starmantle::game {
namespace {

std::size_t u(int i) { return static_cast<std::size_t>(i); }
int numPlayers(const State& s) { return std::clamp<int>(s.NumPlayers, 0, kMaxPlayers); }

// The colony's owner and star when it is an empire's colony on a planet.
bool colonyPlace(const State& s, int colony, int& owner, int& star) {
  const Colony& c = s.Colonies[u(colony)];
  if (c.Planet < 0 || c.Owner < 0 || c.Owner >= kMaxPlayers) return false;
  owner = c.Owner;
  star = s.planet(c.Planet).Star;
  return true;
}

// Whether the star lies in the empire's extended range; with it, the
// normal range test marks the other empire as within normal range.
bool reaches(State& s, rangeMemo& memo, int empire, int star, int other) {
  Player& p = s.Players[u(empire)];
  const int extended = static_cast<std::int16_t>(p.FuelRange * 3 / 2);
  if (!memo.inRange(s, star, empire, extended)) return false;
  if (memo.inRange(s, star, empire, p.FuelRange)) p.InNormalRange[u(other)] = 1;
  return true;
}

}  // namespace

void bringHomeSpiesVs(State& s, int player, int other) {
  Player* p = s.playerAt(player);
  if (p == nullptr || other < 0 || other >= kMaxPlayers) return;
  std::uint8_t& placed = p->Spies[u(other)];
  const int n = placed & 0x3F;
  if (n == 0) return;
  std::uint8_t& home = p->Spies[u(player)];
  const int back = std::min(63, (home & 0x3F) + n);
  home = static_cast<std::uint8_t>((home & 0xC0) | back);
  placed = static_cast<std::uint8_t>(placed & 0xC0);
}

void computeContacts(Game& g) {
  State& s = *g.state;
  const int n = numPlayers(s);
  std::array<std::array<std::uint8_t, 8>, kMaxPlayers> before{};
  for (int i = n - 1; i >= 0; --i) {
    Player& p = s.Players[u(i)];
    before[u(i)] = p.Contact;
    p.Contact.fill(0);
    p.InNormalRange.fill(0);
    p.Contact[u(i)] = 1;
    p.InNormalRange[u(i)] = 1;
    p.LostContactMask = 0;
  }
  const int colonies = std::clamp<int>(s.NumColonies, 0, kMaxColonies);
  // The range tests read colony owners, treaties, wormholes and visits, none
  // of which change here.
  rangeMemo memo;
  for (int a = colonies - 1; a >= 0; --a) {
    int ownerA = 0, starA = 0;
    if (!colonyPlace(s, a, ownerA, starA)) continue;
    for (int b = a - 1; b >= 0; --b) {
      int ownerB = 0, starB = 0;
      if (!colonyPlace(s, b, ownerB, starB)) continue;
      const bool aReaches = reaches(s, memo, ownerA, starB, ownerB);
      const bool bReaches = reaches(s, memo, ownerB, starA, ownerA);
      if (aReaches || bReaches) {
        s.Players[u(ownerA)].Contact[u(ownerB)] = 1;
        s.Players[u(ownerB)].Contact[u(ownerA)] = 1;
      }
    }
  }
  // Only the highest-numbered change of each empire is recorded.
  for (int i = n - 1; i >= 0; --i) {
    Player& p = s.Players[u(i)];
    for (int j = n - 1; j >= 0; --j) {
      if (p.Contact[u(j)] == before[u(i)][u(j)]) continue;
      if (before[u(i)][u(j)] == 0) {
        p.LostContactMask = static_cast<std::uint8_t>(p.LostContactMask | (1u << j));
        ++p.LostContactCount[u(j)];
      }
      s.SomethingHappened[u(i)] = 1;
      break;
    }
  }
  for (int a = n - 1; a >= 0; --a) {
    for (int b = n - 1; b >= 0; --b) {
      Player& p = s.Players[u(a)];
      if (p.Contact[u(b)] != 0) continue;
      p.TradeTreaty[u(b)] = 0;
      p.ResearchTreaty[u(b)] = 0;
      bringHomeSpiesVs(s, a, b);
      bringHomeSpiesVs(s, b, a);
    }
  }
}

}  // namespace starmantle::game
