/*
 * Drives whole audiences between the human, empire 0, and computer empire 1 through
 * npcDiplomacyScreen, with scripted pauses and keys in place of a player. The audience() helper
 * builds the galaxy, stores the statement code in empire 1's MessageFlags, plays the script and
 * then checks the resulting state. For a proposal the first key dismisses the greeting and the
 * next one answers it, 1 to accept and 2 to refuse, while a plain statement takes a single key.
 * The note() steps copy the statement and list lines while they are on screen, so they stand after
 * a pause and before the key that moves on.
 */
#include "game/diplomacy/audience.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/fileanim.h"
#include "game/core/popup_fixture_test.h"
#include "game/diplomacy/audience_record.h"
#include "game/diplomacy/relations.h"
#include "game/diplomacy/services.h"

namespace starmantle::game {
namespace {

using testing::key;
using testing::pause;
using testing::PopupTest;
using testing::Step;

constexpr int kHumanSlot = 0, kOtherSlot = 1;

// The human (empire 0) and two computer empires that know each other,
// with list rows answering the keys 1, 2, ... and the animations off.
void galaxy(Game& g) {
  State& s = *g.state;
  s.NumPlayers = 3;
  s.PlayerNum = kHumanSlot;
  s.Stardate = 35050;
  for (int p = 0; p < 3; ++p) {
    save::Player& pl = s.Players[static_cast<std::size_t>(p)];
    // An Objective of 100 marks the human; the council's vote scoring tests for the same value.
    pl.Objective = p == kHumanSlot ? 100 : 2;
    pl.Eliminated = 0;
    pl.Race = static_cast<std::uint8_t>(p + 1);
    pl.Personality = 2;
    pl.SurrenderTo = -1;
    // With -1 there is no target star, which the threat tests depend on: one keeps this value, the
    // other sets star 7.
    pl.SneakStar.fill(-1);
    pl.Diplo7B7.fill(-1);
    pl.AIWarTarget = -1;
    for (int q = 0; q < 3; ++q) {
      pl.Contact[static_cast<std::size_t>(q)] = p != q ? 1 : 0;
      pl.Relations[static_cast<std::size_t>(q)] = 0;
      pl.TreatyStatus[static_cast<std::size_t>(q)] = 0;
      pl.MessageFlags[static_cast<std::size_t>(q)] = 0;
    }
    std::string name = "Emperor" + std::to_string(p);
    std::memcpy(pl.EmperorName.data(), name.data(), name.size());
  }
  // Without this diplomacyListAt binds no row keys, and the scripted 1 and 2 wouldn't reach the
  // answer lines.
  g.listKey = true;
  // Keeps the ambassador still; the animation test sets this to 1 again for its second pass.
  g.settings.Data[6] = 0;
}

class Audience : public PopupTest {
 protected:
  // Runs the audience kOtherSlot asks for with statement code, after set-up; the
  // steps may peek at the game.
  void audience(int code, const std::vector<Step>& script,
                const std::function<void(Game&)>& setup = nullptr,
                const std::function<void(Game&)>& check = nullptr) {
    // Passes run() the script, the set-up, the call under test and the final check. The game
    // pointer is stored in the set-up, before the script plays, because the steps read the
    // audience through it.
    auto r = run(
        script,
        [&](Game& g) {
          game = &g;
          galaxy(g);
          g.state->Players[kOtherSlot].MessageFlags[kHumanSlot] = static_cast<std::uint8_t>(code);
          // Comes after galaxy(), so a test can override the common values.
          if (setup) setup(g);
        },
        [&](Game& g) { return npcDiplomacyScreen(g, kOtherSlot, 0); },
        [&](Game& g) {
          // Holds also where no audience record was made, as when the audience is refused at the
          // start.
          EXPECT_TRUE(!g.dip || !g.dip->showing);
          if (check) check(g);
        });
    EXPECT_TRUE(r) << r.error().text();
  }
  // kOtherSlot step that notes the statement on screen.
  Step note() {
    // The audience clears its list lines when a list ends, so they have to be copied here while it
    // is open.
    return [this](host::System&) {
      seen.push_back(game->dip->message);
      lists.push_back(game->dip->listLines);
    };
  }
  Game* game = nullptr;
  // Both vectors keep growing over several audiences in one test; a test that loops has to clear
  // them itself.
  std::vector<std::string> seen;
  std::vector<std::vector<std::string>> lists;
};

// Key 1 closes the greeting and the second key 1 picks Accept. The bias starts at 0 and ends at 1
// on both sides.
TEST_F(Audience, AnAcceptedPactStartsItAndRaisesTheBias) {
  audience(97, {pause(), note(), key("1"), pause(), note(), key("1")}, nullptr, [](Game& g) {
    State& s = *g.state;
    EXPECT_EQ(s.Players[kHumanSlot].TreatyStatus[kOtherSlot], 1);
    EXPECT_EQ(s.Players[kOtherSlot].TreatyStatus[kHumanSlot], 1);
    EXPECT_EQ(s.Players[kOtherSlot].HumanBias[kHumanSlot], 1);
    EXPECT_EQ(s.Players[kHumanSlot].HumanBias[kOtherSlot], 1);
  });
  ASSERT_EQ(seen.size(), 2u);
  // The greeting, then the proposal over its two answer lines.
  EXPECT_NE(seen[0].find("Emperor0"), std::string::npos) << seen[0];
  EXPECT_NE(seen[1].find("pact"), std::string::npos) << seen[1];
  EXPECT_EQ(lists[1], (std::vector<std::string>{"Accept", "Refuse"}));
}

// Pins the boundary of the friendly greetings: a relation of -12 still gets one, -13 doesn't. The
// proposal itself is refused with key 2 to end the audience.
TEST_F(Audience, GreetingsFollowTheHumansRelation) {
  for (int relation : {-12, -13}) {
    seen.clear();
    audience(97, {pause(), note(), key("1"), pause(), key("2")},
             [relation](Game& g) { setRelation(*g.state, kHumanSlot, kOtherSlot, relation); });
    ASSERT_FALSE(seen.empty());
    const bool friendly = seen[0].find("Greetings") != std::string::npos ||
                          seen[0].find("Welcome") != std::string::npos ||
                          seen[0].find("greets") != std::string::npos;
    EXPECT_EQ(friendly, relation == -12) << seen[0];
  }
}

// The third key dismisses the answer to the refusal, the one statement noted. All agreements start
// in force, so the zeros checked at the end come from the refusal.
TEST_F(Audience, ARefusedDemandBreaksEverythingAndAnswers37) {
  audience(
      31, {pause(), key("1"), pause(), key("2"), pause(), note(), key("1")},
      [](Game& g) {
        State& s = *g.state;
        for (auto [x, y] : {std::pair{kHumanSlot, kOtherSlot}, {kOtherSlot, kHumanSlot}}) {
          s.Players[x].TreatyStatus[y] = 1;
          s.Players[x].TradeTreaty[y] = 1;
          s.Players[x].ResearchTreaty[y] = 1;
        }
        s.Players[kHumanSlot].Tribute[kOtherSlot] = 1;
      },
      [](Game& g) {
        const save::Player& h = g.state->Players[kHumanSlot];
        EXPECT_EQ(h.TreatyStatus[kOtherSlot], 0);
        EXPECT_EQ(h.TradeTreaty[kOtherSlot], 0);
        EXPECT_EQ(h.ResearchTreaty[kOtherSlot], 0);
        EXPECT_EQ(h.Tribute[kOtherSlot], 0);
      });
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "Then you leave us no choice, Emperor0.");
}

TEST_F(Audience, PlainStatementsActAfterTheClick) {
  // 57: war with the human held responsible.
  audience(57, {pause(), key("1")}, nullptr, [](Game& g) {
    // Status 4 and above is war, the same limit voteCheck uses.
    EXPECT_GE(g.state->Players[kHumanSlot].TreatyStatus[kOtherSlot], 4);
    EXPECT_EQ(g.state->Players[kHumanSlot].WarDeclared[kOtherSlot] != 0 || g.state->Players[kOtherSlot].WarDeclared[kHumanSlot] != 0,
              true);
  });
  // 96: the computer's gift of 300 BC from its 200.
  audience(
      96, {pause(), key("1")},
      [](Game& g) {
        g.state->Players[kOtherSlot].Demand[kHumanSlot] = 300;
        g.state->Players[kOtherSlot].BC = 200;
        g.state->Players[kHumanSlot].BC = 10;
      },
      [](Game& g) {
        // The human's 10 BC plus the full 300 make 310, while the giver's 200 stop at 0 instead of
        // going to -100.
        EXPECT_EQ(g.state->Players[kHumanSlot].BC, 310);
        EXPECT_EQ(g.state->Players[kOtherSlot].BC, 0);
      });
}

// SneakStar keeps the -1 from galaxy(), so the refusal leads straight to war and to one more
// statement, which the last key dismisses.
TEST_F(Audience, ARefusedThreatWithoutATargetIsWar) {
  audience(106, {pause(), key("1"), pause(), key("2"), pause(), note(), key("1")}, nullptr,
           [](Game& g) { EXPECT_GE(g.state->Players[kOtherSlot].TreatyStatus[kHumanSlot], 4); });
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "Then it is war, Emperor0!");
}

// The stored star 7 becomes the war target and the 44 moves along into Diplo7C9. The treaty status
// stays 0, so war isn't declared yet, and the script ends at the refusal because no further
// statement follows.
TEST_F(Audience, ARefusedThreatWithATargetReadiesTheAttack) {
  audience(
      106, {pause(), key("1"), pause(), key("2")},
      [](Game& g) {
        g.state->Players[kOtherSlot].SneakStar[kHumanSlot] = 7;
        g.state->Players[kOtherSlot].Diplo887[kHumanSlot] = 44;
      },
      [](Game& g) {
        EXPECT_EQ(g.state->Players[kOtherSlot].AIWarTarget, 7);
        EXPECT_EQ(g.state->Players[kOtherSlot].Diplo7C9[0], 44);
        EXPECT_EQ(g.state->Players[kOtherSlot].TreatyStatus[kHumanSlot], 0);
      });
}

// The script is empty because no screen may open that would wait for a key.
TEST_F(Audience, AnEliminatedEmpireHoldsNoAudience) {
  audience(
      97, {}, [](Game& g) { g.state->Players[kOtherSlot].Eliminated = 1; },
      [](Game& g) { EXPECT_EQ(g.state->Players[kHumanSlot].TreatyStatus[kOtherSlot], 0); });
}

TEST_F(Audience, TheAmbassadorStandsStillWithoutAnimations) {
  // Off: frame 0 throughout. On: a key during the fade-in shows frame 0,
  // and the frames then play on from 1.
  for (int on : {0, 1}) {
    std::vector<std::int64_t> frames;
    Step frame = [&](host::System&) { frames.push_back(engine::FileAnimationFrame(*game->e)); };
    // The animated pass needs one more key at the front, which cuts the fade-in short; both passes
    // then take two frames with a pause between them.
    const std::vector<Step> script =
        on == 0 ? std::vector<Step>{pause(), frame, pause(), frame, key("1")}
                : std::vector<Step>{key("1"), pause(), frame, pause(), frame, key("1")};
    audience(57, script, [on](Game& g) { g.settings.Data[6] = static_cast<std::uint8_t>(on); });
    ASSERT_EQ(frames.size(), 2u);
    // The still ambassador is drawn once; the animated one moves on.
    EXPECT_EQ(frames[0] == frames[1], on == 0) << frames[0] << " " << frames[1];
  }
}

// The second key 1 picks the first application in the list, not Accept. The human gains
// application 30 and the computer gains 60, the one it asked for. The two leading spaces in the
// noted row come from the row format.
TEST_F(Audience, AnExchangeProposalGivesBothApplications) {
  audience(
      101, {pause(), key("1"), pause(), note(), key("1")},
      [](Game& g) {
        State& s = *g.state;
        s.Players[kOtherSlot].TechExchangeValue[kHumanSlot] = 2000000000;
        s.Players[kOtherSlot].TechExchangeApp[kHumanSlot] = 60;
        s.Players[kOtherSlot].AppStatus[30] = 3;
      },
      [](Game& g) {
        EXPECT_EQ(g.state->Players[kHumanSlot].AppStatus[30], 3);
        EXPECT_EQ(g.state->Players[kOtherSlot].AppStatus[60], 3);
      });
  ASSERT_EQ(lists.size(), 1u);
  ASSERT_FALSE(lists[0].empty());
  EXPECT_EQ(lists[0][0], "  Fennic Core");
}

}  // namespace
}  // namespace starmantle::game
