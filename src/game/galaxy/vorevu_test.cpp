// The rescue of Vorevu on the loaded fakegame save: who captains the
// Avenger, what it is, and which technologies come with it.
#include "game/galaxy/vorevu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/log.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/turn/tech.h"
#include "testkit/game/rules_game.h"

namespace starmantle::game {
namespace {

// Holds a loaded game whose leaders belong to nobody and collects the log lines, so a test sets up
// just the captains, ships and applications it needs and reads the popup's text from the log.
class Vorevu : public ::testing::Test {
 protected:
  void SetUp() override {
    base::setLogWriter([this](std::string_view l) {
      // One newline and the 12 characters of the prefix are cut, so tests can compare bare
      // messages.
      if (l.ends_with('\n')) l.remove_suffix(1);
      if (l.starts_with("starmantle: ")) l.remove_prefix(12);
      if (!l.starts_with("exe data: ")) lines.emplace_back(l);
    });
    ASSERT_TRUE(rg->ok()) << rg->error();
    // Leaders from the save would otherwise add to the captain count and change who joins.
    for (Leader& l : s().Leaders) {
      l.Owner = -1;
      l.Status = -1;
    }
  }
  // A fresh game for the next case of a table.
  void reset() {
    rg.reset();  // its Game stops keeping log lines when it goes
    rg = std::make_unique<testkit::RulesGame>();
    // Prepares the new game like the first one; the lines collected so far are kept.
    SetUp();
  }
  Game& g() { return rg->game(); }
  State& s() { return *g().state; }
  // The applications become the Veydran field's.
  void veydranApps(const std::vector<int>& apps) {
    for (int a : apps) {
      // A table record is 13 bytes long and starts with the field number, low byte first, so 74
      // and 0 move the application into the Veydran field. Application 150 starts at offset 1950.
      auto b = g().exe->bytes(kTechAppTable + 13u * static_cast<std::uint32_t>(a), 2);
      b[0] = kVeydranField;
      b[1] = 0;
      s().Players[0].AppStatus[static_cast<std::size_t>(a)] = 0;  // not known yet
    }
  }
  // A ship of the guardian's side as slot i, with stale fields.
  Ship& guardianShip(int i) {
    Ship& sh = s().Ships[static_cast<std::size_t>(i)];
    sh.Owner = kGuardianOwner;
    sh.Status = 3;
    sh.Experience = 77;
    sh.StructureDamage = 12;
    sh.Location = 4;
    // The count only grows: slot 6 followed by slot 5 leaves it at 7 or more.
    s().NumShips = std::max<std::int16_t>(s().NumShips, static_cast<std::int16_t>(i + 1));
    return sh;
  }
  void captains(int player, const std::vector<std::pair<int, int>>& typeAndStatus) {
    int i = 0;
    // Leaders are filled from index 0, so a list must stay short of index 65, which is Vorevu's.
    for (auto [type, status] : typeAndStatus) {
      Leader& l = s().Leaders[static_cast<std::size_t>(i++)];
      l.Owner = static_cast<std::int8_t>(player);
      l.Type = static_cast<std::uint8_t>(type);
      l.Status = static_cast<std::int8_t>(status);
    }
  }
  // The lines logged, without the prefix and the fake executable's notes.
  std::vector<std::string> logged() const { return lines; }

  // The writer points into this fixture and must go before the fields do: lines is destroyed
  // before rg, and a message from the dying game would land in a dead vector.
  void TearDown() override { base::setLogWriter(nullptr); }

  std::unique_ptr<testkit::RulesGame> rg = std::make_unique<testkit::RulesGame>();
  std::vector<std::string> lines;
};

TEST_F(Vorevu, TheAvengerReplacesTheGuardiansFirstShip) {
  // Slot 6 is set up before slot 5 to show that the lowest index wins, not the order of creation.
  guardianShip(6);
  guardianShip(5);
  const int ship = assignVorevuShipToPlayer(g(), 1);
  ASSERT_EQ(ship, 5) << "the first ship of owner 9";
  const Ship& sh = s().Ships[5];
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sh.Design.Name.data())), "Avenger");
  EXPECT_EQ(sh.Design.Size, 3);
  EXPECT_EQ(sh.Design.Drive, 6);
  EXPECT_EQ(sh.Design.FTLSpeed, 8);
  EXPECT_EQ(sh.Design.Computer, 5);
  EXPECT_EQ(sh.Design.Armor, 6);
  // Specials 7, 24 and 33 as bits: the top bit of byte 0, the lowest of byte 3 and the second of
  // byte 4.
  EXPECT_EQ(sh.Design.Specials, (std::array<std::uint8_t, 5>{0x80, 0, 0, 0x01, 0x02}));
  EXPECT_EQ(sh.Design.Weapons[3].Weapon, 13);
  EXPECT_EQ(sh.Design.Weapons[3].Arc, 15);
  EXPECT_EQ(sh.Design.Weapons[5].Count, 15);
  EXPECT_EQ(sh.Design.Weapons[5].Working, 15);
  EXPECT_EQ(sh.Design.Weapons[5].Ammo, 10);
  EXPECT_EQ(sh.Design.Weapons[4].Mods, 4);
  // The design fills slots 0 to 5, so slot 6 is the first that must still be blank.
  EXPECT_EQ(sh.Design.Weapons[6], save::WeaponSlot{});
  EXPECT_EQ(sh.Design.Picture, 44);
  EXPECT_EQ(sh.Design.Builder, 1) << "built by the player, not the design's 8";
  EXPECT_EQ(sh.Design.Cost, 500);
  EXPECT_EQ(sh.Design.CombatSpeed, g().exe->u8(0x17FE90 + 46 * 6 + 3) + 2);
  EXPECT_EQ(sh.Owner, 1);
  EXPECT_EQ(sh.Status, 0);
  EXPECT_EQ(sh.Location, 0);
  EXPECT_EQ(sh.X, s().Stars[0].X);
  EXPECT_EQ(sh.Y, s().Stars[0].Y);
  EXPECT_EQ(sh.Officer, kVorevu);
  // The helper had set 77 and 12 here; zeros show that the record was replaced and not patched.
  EXPECT_EQ(sh.Experience, 0);
  EXPECT_EQ(sh.StructureDamage, 0);
  EXPECT_EQ(s().Ships[6].Owner, kGuardianOwner) << "one ship only";
}

// Vorevu captains the ship of an empire with at most three captains; only
// captains at a post, travelling, or idle count.
TEST_F(Vorevu, HeJoinsAnEmpireWithRoomForACaptain) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> leaders;  // type, status
    bool joins;
  };
  // The limit is tested from both sides: three counting captains leave room and a fourth does not,
  // while leaders of type 1 or with status 2 or 5 take no place.
  const Case cases[] = {
      {"none", {}, true},
      {"three captains", {{0, 0}, {0, 1}, {0, 3}}, true},
      {"four captains", {{0, 0}, {0, 1}, {0, 3}, {0, 4}}, false},
      {"a colony leader does not count", {{0, 0}, {0, 1}, {0, 3}, {1, 0}}, true},
      {"a dead or marooned one does not count", {{0, 0}, {0, 1}, {0, 3}, {0, 2}, {0, 5}}, true},
  };
  for (const Case& c : cases) {
    // A Vorevu who joined in the case before would count as one of player 0's captains, so the
    // leaders are cleared again.
    for (Leader& l : s().Leaders) l.Owner = l.Status = -1;
    captains(0, c.leaders);
    // The previous case gave slot 4 to player 0, so it has to go back to the guardian's side for
    // the search to find it.
    guardianShip(4);
    giveVorevuSpecial(g(), 0);
    const Leader& v = s().Leaders[kVorevu];
    if (c.joins) {
      EXPECT_EQ(v.Status, 1) << c.name;
      EXPECT_EQ(v.Owner, 0) << c.name;
      EXPECT_EQ(v.Location, 4) << c.name;
      EXPECT_EQ(s().Ships[4].Officer, kVorevu) << c.name;
    } else {
      EXPECT_EQ(v.Status, 6) << c.name;
      EXPECT_EQ(v.Owner, -1) << c.name;
      EXPECT_EQ(v.Location, -1) << c.name;
      EXPECT_EQ(s().Ships[4].Officer, -1) << c.name;
    }
    EXPECT_EQ(s().Ships[4].Owner, 0) << c.name;
  }
}

TEST_F(Vorevu, WithoutTheGuardiansShipNoShipIsWrittenAndTheTechnologyStillComes) {
  // Compared as a whole afterwards, so a write to the wrong slot would show as well.
  const auto ships = s().Ships;
  giveVorevuSpecial(g(), 0);
  giveVorevuSpecial(g(), 0);
  EXPECT_EQ(s().Ships, ships);
  EXPECT_EQ(s().Leaders[kVorevu].Status, 6);
  EXPECT_EQ(s().Leaders[kVorevu].Owner, -1);
  // This counter hides the fixture's field of the same name; logged() still returns the field.
  int lines = 0;
  for (const auto& l : logged())
    lines += l == "Give_Player_Vorevu_Special_ writes ship -1's officer; skipped" ? 1 : 0;
  EXPECT_EQ(lines, 1) << "logged once";
  // Status 3 is what a granted application holds; the technology does not depend on finding the
  // ship.
  EXPECT_EQ(s().Players[0].AppStatus[kVorevuTechApp], 3);
  EXPECT_TRUE(g().vorevuTechs.empty()) << "the second rescue finds 47 known";
}

// One draw per Veydran application granted, at most three, each granted
// once; application 47 first when the player may get it.
TEST_F(Vorevu, VeydranTechnologiesDrawAtMostThree) {
  struct Case {
    std::vector<int> veydran;
    bool knows47;
    int draws;
  };
  // Two candidates allow only two draws although three are asked for; five allow three. When 47 is
  // known already, the list holds the drawn ones alone.
  const Case cases[] = {
      {{}, false, 0},
      {{150, 151}, false, 2},
      {{150, 151, 152, 153, 154}, true, 3},
  };
  for (const Case& c : cases) {
    // Granted applications stay known and the generator stays advanced, so each case needs its own
    // game.
    reset();
    veydranApps(c.veydran);
    if (c.knows47) s().Players[0].AppStatus[kVorevuTechApp] = 3;
    guardianShip(4);
    // A copy of the generator is stepped once per expected draw, which matches because the state
    // after a draw does not depend on the range asked for.
    random::Source expected = s().Random;
    for (int i = 0; i < c.draws; ++i) expected.step();
    giveVorevuSpecial(g(), 0);
    EXPECT_EQ(s().Random.Get(), expected.Get()) << c.veydran.size() << " candidates";
    std::vector<int> listed(g().vorevuTechs.begin(), g().vorevuTechs.end());
    ASSERT_EQ(listed.size(), static_cast<std::size_t>(c.draws + (c.knows47 ? 0 : 1)));
    if (!c.knows47) EXPECT_EQ(listed.front(), kVorevuTechApp);
    // Application 47 heads the list when it was granted, so it is skipped before the Veydran ones
    // are looked at.
    std::vector<int> veydran(listed.begin() + (c.knows47 ? 0 : 1), listed.end());
    // Sorting puts equal numbers side by side, where the next check can find them.
    std::ranges::sort(veydran);
    EXPECT_EQ(std::ranges::adjacent_find(veydran), veydran.end()) << "each granted once";
    for (int a : veydran) {
      EXPECT_NE(std::ranges::find(c.veydran, a), c.veydran.end()) << a;
      EXPECT_EQ(s().Players[0].AppStatus[static_cast<std::size_t>(a)], 3) << a;
    }
    // With no more candidates than draws, both must come out, whatever the order.
    if (c.veydran.size() == 2) EXPECT_EQ(veydran, c.veydran);
  }
}

TEST_F(Vorevu, ThePopupHeadsWithWhetherHeJoined) {
  g().vorevuTechs.clear();
  const std::size_t before = logged().size();
  ASSERT_TRUE(rescuedVorevuPopup(g()));
  EXPECT_EQ(logged().size(), before) << "an empty list shows nothing";

  auto name = [&](int app) {
    auto n = techAppName(g(), app);
    EXPECT_TRUE(n) << n.error().text();
    return n ? *n : std::string();
  };
  // Status 6 selects heading 37 and another status selects 38.
  for (int status : {6, 1}) {
    s().Leaders[kVorevu].Status = static_cast<std::int8_t>(status);
    g().vorevuTechs = {47, 150};
    ASSERT_TRUE(rescuedVorevuPopup(g()));
    const std::string heading = status == 6 ? "Fake text 37" : "Fake text 38";
    ASSERT_FALSE(logged().empty());
    // The newline at the end belongs to the popup's last line; the fixture has removed just the
    // one that logging adds.
    EXPECT_EQ(logged().back(), heading + "  - " + name(47) + "\n  - " + name(150) + "\n")
        << "status " << status;
  }
}

}  // namespace
}  // namespace starmantle::game
