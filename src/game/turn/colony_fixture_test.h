#pragma once

// Colonies on a test's own map: planets, colonies with colonists and the
// turn messages they send, on the engine-less rules Game.

#include <gtest/gtest.h>

#include <vector>

#include "game/core/exe_image.h"
#include "game/core/msg_text.h"
#include "game/galaxy/rules_fixture_test.h"

namespace starmantle::game {

class ColonyTest : public RulesTest {
 protected:
  void SetUp() override {
    s = State{};  // tables run their cases one after another
    RulesTest::SetUp();
    s.NumPlayers = 3;
    for (auto& l : s.Leaders) l.Owner = -1, l.Location = -1;
    for (int p = 0; p < kMaxPlayers; ++p) {
      s.Players[static_cast<std::size_t>(p)].HomePlanet = -1;
      s.FirstMsg[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(10 * p);
      s.MaxMsgs[static_cast<std::size_t>(p)] = 10;
    }
    for (auto& c : s.Colonies) c.Owner = -1, c.Planet = -1;
    for (auto& e : s.EventData) e[1] = 3;
  }
  // Planet i of the type (3 a planet) in the star's next free slot.
  save::Planet& planet(int i, int st, int type = 3, int size = 2) {
    if (s.NumStars <= st) star(st, 10 * st, 0);
    s.PlanetCount = static_cast<std::int16_t>(std::max<int>(s.PlanetCount, i + 1));
    save::Planet& p = s.Planets[static_cast<std::size_t>(i)];
    p.Star = static_cast<std::uint8_t>(st), p.Type = static_cast<std::uint8_t>(type);
    p.Size = static_cast<std::uint8_t>(size), p.Colony = -1;
    for (auto& slot : s.Stars[static_cast<std::size_t>(st)].Planets) {
      if (slot == -1 || slot == i) {
        slot = static_cast<std::int16_t>(i);
        break;
      }
    }
    return p;
  }
  // Colony i of the owner on the planet, an empty queue.
  save::Colony& colony(int i, int owner, int pl) {
    s.NumColonies = static_cast<std::int16_t>(std::max<int>(s.NumColonies, i + 1));
    save::Colony& c = s.Colonies[static_cast<std::size_t>(i)];
    c = save::Colony{};
    c.Owner = static_cast<std::int8_t>(owner), c.Planet = static_cast<std::int16_t>(pl);
    c.Queue.fill(-1);
    s.Planets[static_cast<std::size_t>(pl)].Colony = static_cast<std::int16_t>(i);
    return c;
  }
  // n colonists of the race slot serving empire owner, the first conquered
  // ones conquered.
  void people(save::Colony& c, int slot, int n, int job = 1, int conquered = 0, int serves = -1) {
    for (int k = 0; k < n; ++k) {
      save::Colonist& w = c.Colonists[c.PopCount++];
      w.Word = 0;
      w.SetRaceSlot(slot), w.SetJob(job), w.SetInPlace(true), w.SetConquered(k < conquered);
      w.SetAllegiance(serves >= 0 ? serves : c.Owner);
    }
  }
  std::vector<MsgRecord> msgs(int player) const {
    const auto p = static_cast<std::size_t>(player);
    return {s.Msgs.begin() + s.FirstMsg[p], s.Msgs.begin() + s.FirstMsg[p] + s.NMsgs[p]};
  }
  // A colony message as the rules write it: the bytes given from byte 0.
  static MsgRecord record(std::initializer_list<int> bytes) {
    MsgRecord m{};
    std::size_t i = 0;
    for (int b : bytes) m[i++] = static_cast<std::uint8_t>(b);
    return m;
  }
  void put32(std::uint32_t at, std::int32_t v) {
    auto b = g.exe->bytes(at, 4);
    for (int k = 0; k < 4; ++k)
      b[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
  }
  void buildingCostIs(int b, std::int32_t cost) {
    put32(0x17EB43u + 19u * static_cast<std::uint32_t>(b) + 2, cost);
  }
  // Event kind running (status 2) at the target.
  void event(int kind, int target) {
    auto& e = s.EventData[static_cast<std::size_t>(kind)];
    e[0] = 0, e[1] = 2;
    e[3] = static_cast<std::uint8_t>(target), e[4] = static_cast<std::uint8_t>(target >> 8);
  }
  // The number of draws from seed to the random state now.
  int drawsFrom(std::uint32_t seed) const {
    random::Source r;
    r.Set(seed);
    for (int n = 0; n < 100000; ++n, r.step()) {
      if (r.Get() == s.Random.Get()) return n;
    }
    return -1;
  }
};

}  // namespace starmantle::game
