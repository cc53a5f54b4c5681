/*
 * Puts a save image through the game's own file loading and then runs end-of-turn calculations on
 * the result.
 */
#include "testkit/game/play_save.h"

#include <fmt/format.h>

#include "base/files.h"
#include "game/core/saved_game.h"
#include "game/turn/turn.h"

namespace starmantle::testkit {

void playHere(game::Game& g) {
  g.gameType = 0;
  g.state->GameType = 0;
}

bool loadAndPlay(RulesGame& rg, const Bytes& image, int slot, int turns, std::string* why) {
  game::Game& g = rg.game();
  const auto path = rg.dir() / fmt::format("SAVE{}.GAM", slot + 1);
  if (auto r = base::writeFileAtomic(path, image); !r) throw Fatal(r.error().text());
  auto loaded = game::loadGame(g, slot, why);
  if (!loaded) throw Fatal(loaded.error().text());
  if (!*loaded) return false;
  // Has to follow the load, since the save may be of a multiplayer type.
  playHere(g);
  for (int t = 0; t < turns; ++t) game::nextTurnCalc(g);
  return true;
}

}  // namespace starmantle::testkit
