/*
 * Tests the checks a world must pass on loading, from both sides. One test damages a good state in
 * one place at a time and compares the exact error text; the other plays saved and new games turn
 * by turn and expects no error. Both use loadVerdict, which encodes a state to a save image and
 * takes it back through parsing, the state checks and the message check.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/log.h"
#include "game/core/game.h"
#include "game/core/saved_game.h"
#include "game/core/state.h"
#include "game/core/state_check.h"
#include "game/newgame/newgame_sequence.h"
#include "game/turn/turn.h"
#include "testkit/game/play_save.h"
#include "testkit/game/rules_game.h"

namespace starmantle::game {
namespace {

// What a load of s's image says: "" when it passes every check.
std::string loadVerdict(Game& g, const State& s) {
  // The game type and settings come from the running game g; only the world is taken from s.
  auto f = save::File::Parse(encodeSave(s, 0, g.state->GameType, g.settings));
  if (!f) return f.error().text();
  auto loaded = stateFromSave(*f, 0);
  if (!loaded) return loaded.error().text();
  // Run last and separately, because it needs the texts of g and a state whose counts have already
  // passed.
  if (auto r = checkMessages(g, **loaded); !r) return r.error().text();
  return "";
}

// Each kind of index outside its table is named with its record; the marks
// the game writes for none pass.
TEST(StateCheck, NamesTheFirstIndexOutsideItsTable) {
  // An empty writer keeps log lines out of the test output; the nullptr at the end takes it away
  // again.
  base::setLogWriter([](std::string_view) {});
  testkit::RulesGame rg;
  ASSERT_TRUE(rg.ok()) << rg.error();
  const State& saved = *rg.game().state;  // SAVE1.GAM: two empires
  // The cases damage colony 0 and ship 0, which checkIndices visits only if they lie below their
  // counts.
  ASSERT_GT(saved.NumColonies, 0);
  ASSERT_GT(saved.NumShips, 0);
  struct Case {
    std::function<void(State&)> damage;
    std::string want;  // "" when the state passes
  };
  // Many cases use the first value past a table, such as race 13 of 13, to pin the exact bound.
  // The passing ones pin what is skipped: a colony without owner, a player past NumPlayers, a free
  // ship, the design of a ship whose owner is 8 or above. With Status 1 a ship's Location is a
  // star plus 500, so 499 is reported as star -1.
  const std::vector<Case> cases = {
      {[](State& s) { s.Colonies[0].Planet = 400; },
       fmt::format("colony 0 names planet 400 of {}", saved.PlanetCount)},
      {[](State& s) { s.Colonies[0].Owner = 5; }, "colony 0 names owner 5 of 2"},
      {[](State& s) { s.Colonies[0].Owner = -1, s.Colonies[0].Planet = 400; }, ""},
      {[](State& s) { s.Colonies[0].PopCount = 43; }, "colony 0 holds 43 colonists of 42"},
      {[](State& s) { s.Colonies[0].Colonists[0].SetRaceSlot(12); },
       "colony 0 names colonist race 12 of 10"},
      {[](State& s) { s.Players[1].Race = 13; }, "player 1 names race 13 of 13"},
      {[](State& s) { s.Players[0].Color = 8; }, "player 0 names colour 8 of 8"},
      {[](State& s) { s.Players[0].HomePlanet = -1; }, ""},
      {[](State& s) { s.Players[0].Designs[2].Picture = 50; },
       "player 0 names ship picture 50 of 50"},
      {[](State& s) { s.Players[7].Race = 200; }, ""},  // past NumPlayers: unused
      {[](State& s) { s.Stars[1].Picture = 3; }, "star 1 names picture 3 of 3"},
      {[](State& s) { s.Stars[1].Size = 3; }, "star 1 names size 3 of 3"},
      {[](State& s) { s.Stars[1].SpectralClass = 7; }, "star 1 names class 7 of 7"},
      {[](State& s) { s.Stars[0].Planets[4] = 360; },
       fmt::format("star 0 names planet 360 of {}", saved.PlanetCount)},
      {[](State& s) { s.Stars[0].WormholeTo = -1, s.Stars[0].Officer[3] = -1; }, ""},
      {[](State& s) { s.Planets[0].Star = 72; },
       fmt::format("planet 0 names star 72 of {}", saved.NumStars)},
      {[](State& s) { s.Planets[0].Colony = 250; },
       fmt::format("planet 0 names colony 250 of {}", saved.NumColonies)},
      {[](State& s) { s.Ships[0].Owner = 3; }, "ship 0 names owner 3 of 2 players"},
      {[](State& s) { s.Ships[0].Status = 0, s.Ships[0].Location = 72; },
       fmt::format("ship 0 names star 72 of {}", saved.NumStars)},
      {[](State& s) { s.Ships[0].Status = 1, s.Ships[0].Location = 499; },
       "ship 0 names star -1 of " + std::to_string(saved.NumStars)},
      {[](State& s) { s.Ships[0].Status = 5, s.Ships[0].Location = 9999; }, ""},      // free
      {[](State& s) { s.Ships[0].Owner = 9, s.Ships[0].Design.Picture = 200; }, ""},  // a monster
      {[](State& s) { s.Ships[0].Design.Size = 6; }, "ship 0 names hull size 6 of 6"},
      {[](State& s) { s.Leaders[4].Type = 0, s.Leaders[4].Location = 500; },
       "leader 4 names ship 500 of 500"},
      {[](State& s) { s.Leaders[4].Type = 1, s.Leaders[4].Location = 0, s.Leaders[4].Owner = 2; },
       "leader 4 names owner 2 of 2"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, since only the first fault is reported and damage left from an
    // earlier case would hide the next.
    State s = saved;
    c.damage(s);
    auto r = checkIndices(s);
    EXPECT_EQ(r ? "" : r.error().text(), c.want);
  }

  // The player of this machine past the players: the game would play the
  // human's turns.
  State s = saved;
  // 7 is a valid slot of the eight, so only the comparison with NumPlayers can refuse it.
  s.PlayerNum = 7;
  EXPECT_EQ(loadVerdict(rg.game(), s), "save: PLAYER_NUM is 7 of 2 players");
  // A message naming a planet past the table.
  s = saved;
  // With one message, player 0's loop covers exactly the slot damaged on the next line.
  s.NMsgs[0] = 1;
  // The last two bytes, low byte first, make 0x7FFF, the planet 32767 of the expected text; the
  // rest of the slot is zero. checkIndices does not look at messages, so the error has to come
  // from checkMessages.
  s.Msgs[s.FirstMsg[0]] = {7, 0, 0xFF, 0x7F};
  EXPECT_EQ(loadVerdict(rg.game(), s), fmt::format("message {}: planet 32767", s.FirstMsg[0]));
  base::setLogWriter(nullptr);
}

// The saves of the synthetic game and a new game, each played for some
// turns: no state the game itself makes is refused.
TEST(StateCheck, EveryStateTheGameMakesLoads) {
  base::setLogWriter([](std::string_view) {});
  constexpr int kTurns = 12;
  const auto play = [](Game& g, const std::string& name) {
    // Turn 0 checks the state as loaded or created, before any turn is calculated, so each game
    // gets 13 verdicts. EXPECT lets play go on after a refusal and report later turns too.
    for (int t = 0; t <= kTurns; ++t) {
      if (t > 0) nextTurnCalc(g);
      EXPECT_EQ(loadVerdict(g, *g.state), "") << name << " after " << t << " turns";
    }
  };
  testkit::RulesGame saves;
  ASSERT_TRUE(saves.ok()) << saves.error();
  // One game object serves all the slots, each load replacing the world that the previous slot was
  // played to.
  for (int slot : {0, 1, 2, 6, 7}) {
    std::string why;
    auto loaded = loadGame(saves.game(), slot, &why);
    // Two tests: the load itself must not fail, and the value it yields must be true as well.
    ASSERT_TRUE(loaded && *loaded) << why;
    testkit::playHere(saves.game());
    play(saves.game(), saveFileName(slot));
  }
  // Eight fills the player table, so the upper bounds on players and owners are met by real play.
  for (int players : {2, 8}) {
    testkit::RulesGame rg;
    ASSERT_TRUE(rg.ok()) << rg.error();
    Game& g = rg.game();
    // A fixed seed for each size, 42 and 48, so that a failure can be repeated.
    g.cmdLineSeed = 40 + players;
    auto& d = g.settings.Data;
    // Set before initNewGameWrapper runs; byte 213 carries the number of empires.
    d[212] = 2, d[213] = static_cast<std::uint8_t>(players), d[214] = 3, d[215] = 1, d[217] = 1;
    ASSERT_TRUE(initNewGameWrapper(g));
    play(g, fmt::format("a new game of {} empires", players));
  }
  base::setLogWriter(nullptr);
}

}  // namespace
}  // namespace starmantle::game
