#include "game/combatview/prebattle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/combat/services.h"
#include "game/combatview/screen_fixture_test.h"
#include "game/core/box_fixture_test.h"
#include "game/core/state.h"
#include "game/core/user_box.h"
#include "game/galaxy/popup_frame.h"
#include "game/galaxy/ships.h"
#include "game/galaxy/system_display.h"
#include "game/report/services.h"

namespace starmantle::game {
namespace {

using testing::BoxTest;
using testing::ran;

template <std::size_t N>
void putName(std::array<std::uint8_t, N>& field, const char* text) {
  field.fill(0);
  std::memcpy(field.data(), text, std::strlen(text));
}

// Two empires (0 the human "Velari", 1 "Ormish") and empire 2, star 0
// "Aldera" with: slot 0 empire 1's colony 3, slot 1 the human's colony 0,
// slot 2 an empty rocky planet, slot 3 an empty gas giant, slot 4 none.
class PreBattle : public BoxTest {
 protected:
  static void setUp(Game& g) {
    State& s = *g.state;
    s.NumPlayers = 3;
    s.NumStars = 1;
    s.PlayerNum = 0;
    putName(s.Players[0].RaceName, "Velari");
    putName(s.Players[1].RaceName, "Ormish");
    putName(s.Players[2].RaceName, "Kessi");
    Star& st = s.Stars[0];
    putName(st.Name, "Aldera");
    st.Planets = {0, 1, 2, 3, -1};
    s.PlanetCount = 4;
    s.NumColonies = 4;
    for (auto& c : s.Colonies) c.Owner = -1;
    for (int p = 0; p < 4; ++p) {
      Planet& pl = s.Planets[static_cast<std::size_t>(p)];
      pl.Star = 0;
      pl.Colony = -1;
      pl.Type = p == 3 ? 2 : 3;
    }
    s.Planets[0].Colony = 3;
    s.Colonies[3].Owner = 1;
    s.Colonies[3].Planet = 0;
    s.Planets[1].Colony = 0;
    s.Colonies[0].Owner = 0;
    s.Colonies[0].Planet = 1;
  }
};

TEST_F(PreBattle, TheTenCombfindAddressesGiveReportStrings60To69) {
  ASSERT_TRUE(ran(play({}, [](Game& g) -> Result<void> {
    auto list = rStrings(g);
    if (!list) return fail(list.error());
    const std::uint32_t addresses[] = {0x1AA3C4, 0x1AA3CC, 0x1AA3C8, 0x1AA3C0, 0x1AA3D4,
                                       0x1AA3D0, 0x1AA3D8, 0x1AA3B8, 0x1AA3BC, 0x1AA3DC};
    for (std::size_t k = 0; k < std::size(addresses); ++k) {
      auto t = combfindString(g, addresses[k]);
      EXPECT_TRUE(t) << k;
      if (t) EXPECT_EQ(*t, (**list)[60 + k]) << k;
    }
    auto none = combfindString(g, 0x1AA3B0);
    EXPECT_FALSE(none);
    if (!none) EXPECT_EQ(none.error().text(), "no COMBFIND string at 0x1aa3b0");
    return {};
  })));
}

TEST_F(PreBattle, TheConfirmationListsOnlyTheAgreementsThatExistInOrder) {
  ASSERT_TRUE(ran(play({}, [](Game& g) -> Result<void> {
    setUp(g);
    State& s = *g.state;
    const std::string first = "You have agreements with them:\n", last = "Attack them all the same?";
    struct agreements {
      int status;
      bool trade, research, tribute;
      std::string want;
    };
    const agreements cases[] = {
        {0, false, false, false, first + last},
        {2, true, true, true,
         first + "Alliance\n- a trade treaty\n- a research treaty\n- they pay you tribute\n" +
             last},
        {4, false, true, false, first + "- a research treaty\n" + last},
        {1, false, false, true, first + "Nonaggression Pact\n- they pay you tribute\n" + last},
        {3, true, false, false, first + "Peace Treaty\n- a trade treaty\n" + last},
    };
    for (const agreements& c : cases) {
      s.Players[0].TreatyStatus[1] = static_cast<std::uint8_t>(c.status);
      s.Players[0].TradeTreaty[1] = c.trade ? 1 : 0;
      s.Players[0].ResearchTreaty[1] = c.research ? 1 : 0;
      s.Players[1].Tribute[0] = c.tribute ? 50 : 0;
      auto text = attackConfirmationText(g, 0, 1);
      if (!text) return fail(text.error());
      EXPECT_EQ(*text, c.want) << c.status;
    }
    return {};
  })));
}

TEST_F(PreBattle, TheAttackedWarningNamesNonPlayerSidesByTheirFixedTexts) {
  ASSERT_TRUE(ran(play({}, [](Game& g) -> Result<void> {
    setUp(g);
    const std::string home = planetName(g, 1);
    // The defender's name as the warning formats it (E string 70).
    std::string velari = playerAttackedText(g, 1, 0, 0, 0);
    velari = velari.substr(std::strlen("The Ormish attack "));
    velari = velari.substr(0, velari.size() - (" at " + home + "!").size());
    struct warning {
      int attacker, defender, colony;
      std::string want;
    };
    const warning cases[] = {
        {1, 0, 0, "The Ormish attack " + velari + " at " + home + "!"},
        {10, 0, -1, "The space amoeba attack the fleet of " + velari + " at Aldera!"},
        {8, 0, -1, "The Veydrans attack the fleet of " + velari + " at Aldera!"},
        {9, 0, -1, "The guardian attack the fleet of " + velari + " at Aldera!"},
        {14, 0, -1, "The hydra attack the fleet of " + velari + " at Aldera!"},
        {15, 0, -1, "An unknown force attack the fleet of " + velari + " at Aldera!"},
        {1, 12, -1, "The Ormish attack the fleet of the local defences at Aldera!"},
    };
    for (const warning& c : cases)
      EXPECT_EQ(playerAttackedText(g, c.attacker, c.defender, 0, c.colony), c.want) << c.attacker;
    // Language 4 has its own template: the place, the plain race name, the
    // defender.
    g.settings.Data[210] = 4;
    EXPECT_EQ(playerAttackedText(g, 1, 0, 0, 0), home + ": Ormish attack " + velari + "!");
    EXPECT_EQ(playerAttackedText(g, 11, 0, 0, -1), "Aldera: The crystal attack " + velari + "!");
    return {};
  })));
}

TEST_F(PreBattle, ADefenceClickChoosesAnotherEmpiresColonyOrAFleetWithoutOne) {
  ASSERT_TRUE(ran(play({}, [](Game& g) -> Result<void> {
    setUp(g);
    struct click {
      int slot, fleetOwner;
      defenseClick want;
    };
    const click cases[] = {
        {0, -1, {15 + 3, 0}},  // empire 1's colony
        {1, -1, {-1, 594}},    // the human's own colony
        {2, -1, {-1, 592}},    // an empty rocky planet
        {3, -1, {-1, 591}},    // an empty gas giant
        {4, -1, {-1, 0}},      // no planet in the slot
        {-1, 1, {-1, 590}},    // empire 1's fleet: it has a colony here
        {-1, 2, {2, 0}},       // empire 2's fleet, no colony here
        {-1, 10, {10, 0}},     // a monster
        {-1, 0, {-1, 595}},    // the human's own fleet
        {-1, -1, {-1, 0}},     // nothing clicked
    };
    for (const click& c : cases)
      EXPECT_EQ(defenseChoice(g, 0, 0, c.slot, c.fleetOwner), c.want)
          << c.slot << " " << c.fleetOwner;
    return {};
  })));
  for (const std::string& line : logged)
    EXPECT_EQ(line.find("outside the table"), std::string::npos) << "no colony is no fault: " << line;
}

// On the turn host of a network game another machine's battle results
// rebuild the ship icons while the popup waits: a click on empire 2's
// fleet still chooses empire 2, though its stack node now stands for a
// ship of empire 1 (which has a colony here and would be refused).
TEST_F(PreBattle, AClickedFleetIsTheOwnerThePopupShowed) {
  int answer = -1;
  bool done = false;
  ASSERT_TRUE(ran(play({}, [&](Game& g) -> Result<void> {
    setUp(g);
    State& s = *g.state;
    g.mp->sysDispStar = 0;
    g.mp->playerN = 0;
    g.fullDrawScreen = false;
    systemDisplay& sd = *g.sd;
    sd.ships.fill(sysDisplayShip{});
    sysDisplayShip& shown = sd.ships[2];
    shown.field = 7;
    shown.node = 5;
    shown.pict = std::make_shared<gfx::Picture>();
    s.NumShips = 10;
    s.Ships[9].Owner = 1;
    s.Ships[9].Location = 0;
    g.stacks->node[5].ship = 9;
    auto chosen = checkDefenseSelection(g, 7, -1000, done);
    if (!chosen) return fail(chosen.error());
    answer = *chosen;
    return {};
  })));
  EXPECT_EQ(answer, 2);
  EXPECT_TRUE(done);
}

// The warning is shown in the exploding box and waits for a click; the
// screen's redraw function is back afterwards, inactive.
TEST_F(PreBattle, TheAttackedWarningIsShownInTheWarningBox) {
  testing::Script script{.frames = 400};
  for (int f = 60; f < 400; f += 40) script.clicks.push_back(testing::clickAt(320, 240, f));
  std::vector<nlohmann::ordered_json> seen;
  ASSERT_TRUE(ran(play(script, [&](Game& g) -> Result<void> {
    setUp(g);
    watchBox(g, seen);
    bool redrawn = false;
    g.e->f.AssignAutoFunction([&redrawn]() -> Result<void> {
      redrawn = true;
      return {};
    }, 1);
    if (auto r = playerAttackedPopup(g, 10, 0, 0, -1); !r) return r;
    EXPECT_FALSE(g.e->f.autoActive);
    EXPECT_TRUE(g.e->f.GetAutoFunction());
    return {};
  })));
  ASSERT_FALSE(seen.empty());
  EXPECT_NE(seen.front().value("box", "").find("The space amoeba attack the fleet of"),
            std::string::npos)
      << seen.front().dump();
}

}  // namespace
}  // namespace starmantle::game
