#include "game/turn/turn_contacts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "game/core/game.h"
#include "game/galaxy/moveorders.h"
#include "game/turn/services.h"
#include "game/turn/turn_fixture_test.h"
#include "testkit/game/busy_galaxy.h"

namespace starmantle::game {
namespace {

// Empire 0's colony at star 0 and empire 1's at star 1, ten parsecs apart;
// empire 2's at star 2, ten parsecs beyond star 0 on the other side.
class Contacts : public TurnTest {
 protected:
  void SetUp() override {
    TurnTest::SetUp();
    s.NumPlayers = 3;
    star(0, 400, 100);
    star(1, 700, 100);
    star(2, 100, 100);
    colonyAt(0, 0, 0, 0);
    colonyAt(1, 1, 1, 0);
    colonyAt(2, 2, 2, 0);
    for (auto& p : s.Players) p.FuelRange = 2;
  }
  Player& p(int i) { return s.Players[static_cast<std::size_t>(i)]; }
};

// Extended range is FuelRange * 3 / 2; either side's reach puts both in
// contact, and only a normal-range reach marks InNormalRange.
TEST_F(Contacts, ReachByExtendedAndNormalRange) {
  struct Case {
    const char* name;
    int range0, range1;
    bool contact;
    int normal0, normal1;  // InNormalRange of 0 for 1, of 1 for 0
  } const cases[] = {
      {"both out of reach", 6, 6, false, 0, 0},     {"one-sided extended reach", 7, 2, true, 0, 0},
      {"the other side's reach", 2, 7, true, 0, 0}, {"normal range", 10, 2, true, 1, 0},
      {"both in normal range", 10, 10, true, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p(0).FuelRange = static_cast<std::int16_t>(c.range0);
    p(1).FuelRange = static_cast<std::int16_t>(c.range1);
    computeContacts(g);
    EXPECT_EQ(p(0).Contact[1], c.contact ? 1 : 0);
    EXPECT_EQ(p(1).Contact[0], c.contact ? 1 : 0);
    EXPECT_EQ(p(0).InNormalRange[1], c.normal0);
    EXPECT_EQ(p(1).InNormalRange[0], c.normal1);
    EXPECT_EQ(p(0).Contact[0], 1);
    EXPECT_EQ(p(0).InNormalRange[0], 1);
  }
}

// Empire 0 meets 1 and 2 in one turn: only the higher one is recorded.
TEST_F(Contacts, OnlyTheHighestChangeIsRecorded) {
  p(0).FuelRange = 7;
  p(0).LostContactCount = {0, 0, 4};
  computeContacts(g);
  EXPECT_EQ(p(0).Contact[1], 1);
  EXPECT_EQ(p(0).Contact[2], 1);
  EXPECT_EQ(p(0).LostContactMask, 1 << 2);
  EXPECT_EQ(p(0).LostContactCount[1], 0);
  EXPECT_EQ(p(0).LostContactCount[2], 5);
  EXPECT_EQ(s.SomethingHappened[0], 1);
  // Next turn nothing changes: the mask clears, the counts stay.
  s.SomethingHappened = {};
  computeContacts(g);
  EXPECT_EQ(p(0).LostContactMask, 0);
  EXPECT_EQ(p(0).LostContactCount[2], 5);
  EXPECT_EQ(s.SomethingHappened[0], 0);
}

// Contact lost: both agreements end, both sides' spies come home (at most
// 63 at home), the flag bits stay.
TEST_F(Contacts, LostContactEndsAgreementsAndCallsSpiesHome) {
  p(0).Contact[1] = p(1).Contact[0] = 1;
  p(0).TradeTreaty[1] = p(0).ResearchTreaty[1] = 1;
  p(1).TradeTreaty[0] = p(1).ResearchTreaty[0] = 1;
  p(0).Spies[0] = 0x40 | 40;
  p(0).Spies[1] = 0x80 | 30;
  p(1).Spies[0] = 5;
  p(1).Spies[1] = 2;
  computeContacts(g);
  EXPECT_EQ(p(0).Contact[1], 0);
  EXPECT_EQ(p(0).TradeTreaty[1] + p(0).ResearchTreaty[1], 0);
  EXPECT_EQ(p(1).TradeTreaty[0] + p(1).ResearchTreaty[0], 0);
  EXPECT_EQ(p(0).Spies[0], 0x40 | 63);
  EXPECT_EQ(p(0).Spies[1], 0x80);
  EXPECT_EQ(p(1).Spies[1], 7);
  EXPECT_EQ(p(1).Spies[0], 0);
  EXPECT_EQ(p(0).LostContactMask, 0);
  EXPECT_EQ(s.SomethingHappened[0], 1);
}

// The contacts asked pair by pair through the range memo, every test
// leaving its residue as it comes.
void plainContacts(State& s) {
  const auto u = [](int i) { return static_cast<std::size_t>(i); };
  const int n = std::clamp<int>(s.NumPlayers, 0, kMaxPlayers);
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
  rangeMemo memo;
  const auto place = [&](int c, int& owner, int& star) {
    const Colony& col = s.Colonies[u(c)];
    if (col.Planet < 0 || col.Owner < 0 || col.Owner >= kMaxPlayers) return false;
    owner = col.Owner, star = s.planet(col.Planet).Star;
    return true;
  };
  const auto reaches = [&](int empire, int star, int other) {
    Player& p = s.Players[u(empire)];
    if (!memo.inRange(s, star, empire, static_cast<std::int16_t>(p.FuelRange * 3 / 2)))
      return false;
    if (memo.inRange(s, star, empire, p.FuelRange)) p.InNormalRange[u(other)] = 1;
    return true;
  };
  for (int a = std::clamp<int>(s.NumColonies, 0, kMaxColonies) - 1; a >= 0; --a) {
    int oa = 0, sa = 0;
    if (!place(a, oa, sa)) continue;
    for (int b = a - 1; b >= 0; --b) {
      int ob = 0, sb = 0;
      if (!place(b, ob, sb)) continue;
      const bool ra = reaches(oa, sb, ob);
      const bool rb = reaches(ob, sa, oa);
      if (ra || rb) s.Players[u(oa)].Contact[u(ob)] = s.Players[u(ob)].Contact[u(oa)] = 1;
    }
  }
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
      p.TradeTreaty[u(b)] = p.ResearchTreaty[u(b)] = 0;
      bringHomeSpiesVs(s, a, b);
      bringHomeSpiesVs(s, b, a);
    }
  }
}

// On busy galaxies, as made and with the last pair of colonies sharing a
// star (its tests end before the colony search, so the residue's later
// fields are an earlier test's), the kept answers give the same game and
// the same residue as the tests asked pair by pair.
TEST(ContactsFast, MatchThePairByPairTests) {
  for (const std::uint32_t variant : {0u, 1u, 2u, 3u}) {
    for (const bool shared : {false, true}) {
      SCOPED_TRACE(testing::Message() << "galaxy " << variant << (shared ? ", shared star" : ""));
      auto a = testkit::busyGalaxy(variant);
      ASSERT_TRUE(a->ok()) << a->error();
      State& s = *a->game().state;
      if (shared) {
        s.Colonies[1].Owner = s.Colonies[0].Owner;
        s.Colonies[1].Planet = s.Colonies[0].Planet;
      }
      s.rangeResidue = {7, 7, 7, 7};
      State plain = s;
      computeContacts(a->game());
      plainContacts(plain);
      EXPECT_EQ(encodeSave(s, 1, 0, a->game().settings),
                encodeSave(plain, 1, 0, a->game().settings));
      EXPECT_EQ(std::memcmp(&s.rangeResidue, &plain.rangeResidue, sizeof(RangeResidue)), 0);
      EXPECT_NE(s.rangeResidue.aux1Ret, 7u);
    }
  }
}

}  // namespace
}  // namespace starmantle::game
