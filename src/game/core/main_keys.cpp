#include "game/core/main_keys.h"

#include <algorithm>

namespace starmantle::game {

int cheatFlag(Cheat c) {
  switch (c) {
    case Cheat::SeeAll:
      return 1;
    case Cheat::AllTech:
      return 2;
    case Cheat::Money:
      return 3;
    case Cheat::Research:
      return 4;
    case Cheat::Score:
      return 0;
  }
  return 0;
}

int gameOptionByte(int option) {
  static constexpr std::array<int, 8> kBytes = {0, 1, 3, -1, 5, 6, 7, 8};
  if (option < 0 || option >= static_cast<int>(kBytes.size())) return -1;
  return kBytes[static_cast<std::size_t>(option)];
}

int cycleStarIcons(const State& s, int current, int player, bool backwards) {
  const int n = std::clamp<int>(s.NumStars, 0, kMaxStars);
  auto qualifies = [&](int i) {
    return player >= 0 && player < kMaxPlayers &&
           (s.Stars[static_cast<std::size_t>(i)].ColonyOwners >> player & 1) != 0;
  };
  if (!backwards) {
    for (int i = std::max(current + 1, 0); i < n; ++i) {
      if (qualifies(i)) return i;
    }
    for (int i = 0; i < n; ++i) {
      if (qualifies(i)) return i;
    }
    return -1;
  }
  for (int i = std::min(current - 1, n - 1); i >= 0; --i) {
    if (qualifies(i)) return i;
  }
  for (int i = n - 1; i >= std::max(current, 0); --i) {
    if (qualifies(i)) return i;
  }
  return -1;
}

void setAllColonyAutoSelectFlags(State& s) {
  const int p = s.PlayerNum;
  if (p < 0 || p >= kMaxPlayers) return;
  const int n = std::clamp<int>(s.NumStars, 0, kMaxStars);
  for (int i = 0; i < n; ++i) {
    Star& st = s.Stars[static_cast<std::size_t>(i)];
    std::int8_t& last = st.LastOrbit[static_cast<std::size_t>(p)];
    // The classic test compares the planet record's colony value with the
    // player number, as written.
    if (last >= 0 && s.planet(last).Colony == p) continue;
    for (int orbit = 0; orbit < 5; ++orbit) {
      const int planet = st.Planets[static_cast<std::size_t>(orbit)];
      if (planet < 0) continue;
      const int colony = s.planet(planet).Colony;
      if (colony < 0) continue;
      const Colony& c = s.colony(colony);
      if (c.IsOutpost != 0) continue;
      last = static_cast<std::int8_t>(c.Owner == p ? orbit : -1);
    }
  }
}

int shipOwner(const State& s, int i) {
  if (i < 0 || i >= kMaxShips) throw Fatal(fmt::format("Memory Corruption: ship {}", i));
  const int owner = s.Ships[static_cast<std::size_t>(i)].Owner;
  if (owner < 0 || owner > 15) throw Fatal(fmt::format("Memory Corruption: ship {}", i));
  return owner;
}

bool toggleSeeAll(State& s) {
  Player* p = s.playerAt(s.PlayerNum);
  if (!p) return false;
  const bool on = p->Picks[27] == 0;
  p->Picks[27] = on ? 1 : 0;
  if (on) {
    p->Cheated = 1;
    p->CheatFlag = static_cast<std::uint8_t>(cheatFlag(Cheat::SeeAll));
  }
  s.updateStarOwners();
  return on;
}

void cheatMoney(State& s) {
  if (Player* p = s.playerAt(s.PlayerNum)) {
    p->BC += 1000;
    p->Cheated = 1;
    p->CheatFlag = static_cast<std::uint8_t>(cheatFlag(Cheat::Money));
  }
}

void cheatResearch(State& s) {
  if (Player* p = s.playerAt(s.PlayerNum)) {
    p->ResearchPoints = 9999;
    p->Cheated = 1;
    p->CheatFlag = static_cast<std::uint8_t>(cheatFlag(Cheat::Research));
  }
}

int cycleStacks(const State& s, std::span<const std::int16_t> firstShips, int current, int player,
                bool backwards) {
  const int n = static_cast<int>(firstShips.size());
  if (n == 0 || current == -1) return -1;
  auto qualifies = [&](int k) {
    const int ship = firstShips[static_cast<std::size_t>(k)];
    return shipOwner(s, ship) == player && s.Ships[static_cast<std::size_t>(ship)].Status < 3;
  };
  if (!backwards) {
    for (int k = std::max(current + 1, 0); k < n; ++k) {
      if (qualifies(k)) return k;
    }
    for (int k = 0; k < n; ++k) {
      if (qualifies(k)) return k;
    }
    return -1;
  }
  for (int k = std::min(current - 1, n - 1); k >= 0; --k) {
    if (qualifies(k)) return k;
  }
  for (int k = n - 1; k >= std::max(current, 0); --k) {
    if (qualifies(k)) return k;
  }
  return -1;
}

}  // namespace starmantle::game
