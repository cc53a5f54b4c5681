/*
 * Creates a game directory, builds a Game on it, sets the new-game choices and generates the
 * galaxy, then advances it one turn at a time. The constructor reports failure through error_ and
 * leaves g_ null, so ok() must be checked before the other calls, which dereference g_. Both
 * turn() and autosaveDigest() write the autosave, but only turn() moves the game on.
 */
#include "testkit/game/autopilot_game.h"

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "game/core/state.h"
#include "game/newgame/empires.h"
#include "game/newgame/newgame_sequence.h"
#include "game/remote/services.h"
#include "game/report/services.h"
#include "game/turn/turn.h"
#include "update/update.h"

namespace starmantle::testkit {
namespace {

// The settings bytes of the new-game screen's choices.
constexpr std::size_t kAutosave = 11, kDifficulty = 212, kPlayers = 213, kGalaxySize = 214,
                      kStrategicCombat = 216;
constexpr std::uint8_t kHuman = 100;

// Zero empires left ends the game as well as one.
bool over(const game::State& s) {
  if (s.CouncilWinner != -1) return true;
  int left = 0;
  for (int p = 0; p < s.NumPlayers && p < game::kMaxPlayers; ++p)
    left += s.Players[static_cast<std::size_t>(p)].Eliminated == 0 ? 1 : 0;
  return left <= 1;
}

// Empire 0 as the race selection leaves a human of the classic race: its
// picks in value form.
bool makeHuman(game::Game& g, int race, std::string& error) {
  auto record = game::raceSpecialsRecord(g, race);
  if (!record) {
    error = record.error().text();
    return false;
  }
  game::Player& p = g.state->Players[0];
  for (std::size_t k = 0; k < p.Picks.size(); ++k)
    p.Picks[k] = static_cast<std::int8_t>((*record)[k]);
  // Picks 1 to 9 come from the record as levels and are replaced by the values they stand for; 0
  // is left alone.
  for (int k = 1; k <= 9; ++k) {
    std::int8_t& v = p.Picks[static_cast<std::size_t>(k)];
    if (v != 0) v = game::raceLevelValue(g, k, v);
  }
  p.Race = static_cast<std::uint8_t>(race);
  p.Objective = kHuman;
  return true;
}

}  // namespace

AutopilotGame::AutopilotGame(std::uint32_t seed, std::optional<int> humanRace)
    : handOver_(humanRace.has_value()) {
  if (auto r = fakegame::write(dir_.path()); !r) {
    error_ = "fakegame: " + r.error().text();
    return;
  }
  auto made = game::newRulesGame(dir_.path());
  if (!made) {
    error_ = made.error().text();
    return;
  }
  game::Game& g = **made;
  g.autopilot = true;
  g.cmdLineSeed = seed;
  g.settings.Data[kAutosave] = 1;
  g.settings.Data[kDifficulty] = 2;
  g.settings.Data[kPlayers] = 8;
  g.settings.Data[kGalaxySize] = 3;
  g.settings.Data[kStrategicCombat] = 0;
  game::State& s = *g.state;
  // Generation starts from empty records, whatever newRulesGame left in them. This has to precede
  // makeHuman, which fills in Players[0].
  s.Stars = {};
  s.Planets = {};
  s.Colonies = {};
  s.Ships = {};
  s.Players = {};
  s.Leaders = {};
  if (humanRace && !makeHuman(g, *humanRace, error_)) return;
  if (auto r = game::initNewGameWrapper(g); !r) {
    error_ = r.error().text();
    return;
  }
  // Set only after every step has succeeded, so an early return leaves ok() false.
  g_ = std::move(*made);
}

bool AutopilotGame::turn() {
  game::Game& g = *g_;
  if (over(*g.state)) return false;
  // Comes before the autosave, so that what it changes is in the saved file.
  if (handOver_) game::autopilotOnMainScreen(g);
  // A failed save returns before the end of turn, so neither the game nor the turn count advances.
  if (auto r = game::doAutosave(g); !r) {
    error_ = r.error().text();
    return false;
  }
  game::nextTurnCalc(g);
  ++turns_;
  return true;
}

// Replaces the last autosave with the current state. On failure the digest is empty and error()
// says why.
std::string AutopilotGame::autosaveDigest() {
  game::Game& g = *g_;
  if (auto r = game::doAutosave(g); !r) {
    error_ = r.error().text();
    return {};
  }
  auto file = base::readFile(dir_.path() / "SAVE10.GAM");
  if (!file) {
    error_ = file.error().text();
    return {};
  }
  return update::sha256Hex(*file);
}

}  // namespace starmantle::testkit
