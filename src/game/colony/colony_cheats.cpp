/*
 * Takes one key from the host and applies it to the shown colony or the current player. Keys are
 * matched against E-strings, so the letters come from the game's texts. The matches are tried in
 * order, and some of them end the call before the recalculation at the bottom.
 */
#include "game/colony/colony_cheats.h"

#include <cctype>
#include <chrono>

#include "engine/engine.h"
#include "engine/text_input.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/turn/turn_buildings.h"
#include "host/system.h"

namespace starmantle::game {
namespace {

// The key as a one-letter text equals E-string n, letter case aside; a
// longer E-string never matches.
bool keyIs(Game& g, std::uint8_t key, int n) {
  const std::string s = eStr(g, n);
  return s.size() == 1 && std::tolower(static_cast<unsigned char>(s[0])) == std::tolower(key);
}

}  // namespace

Result<std::uint8_t> getch(Game& g) {
  host::System& sys = *g.sys;
  for (;;) {
    // Waiting keys are taken before a closed window is noticed; the short sleep keeps the loop
    // from spinning.
    if (auto k = sys.PopKey()) return engine::KeyASCII(*k);
    if (auto r = sys.Sleep(std::chrono::milliseconds(5)); !r) return fail(r.error());
    if (sys.Closed()) return fail(host::ErrWindowClosed);
  }
}

Result<void> doColonyCheats(Game& g) {
  auto key = getch(g);
  if (!key) return fail(key.error());
  applyColonyCheatKey(g, *key);
  return {};
}

void applyColonyCheatKey(Game& g, std::uint8_t key) {
  State& s = *g.state;
  Colony* c = s.colonyAt(g.colonyHandle);
  Player* p = s.playerAt(s.PlayerNum);
  if (c == nullptr || p == nullptr) return;
  if (keyIs(g, key, 407)) {
    c->Production = static_cast<std::int16_t>(c->Production + 100);
    g.fullDrawScreen = true;
  }
  if (keyIs(g, key, 434)) {
    c->Production = static_cast<std::int16_t>(c->Production + 10000);
    g.fullDrawScreen = true;
    return;
  }
  if (keyIs(g, key, 214)) return;
  if (keyIs(g, key, 288)) {
    p->FreightersTotal = static_cast<std::int16_t>(p->FreightersTotal + 5);
  } else if (keyIs(g, key, 192)) {
    p->BC += 100;
  } else {
    // Reached by a key that matches none of 434, 214, 288 and 192, so also after the 100
    // production of E-string 407.
    colonyCalculation(g, g.colonyHandle);
  }
}

}  // namespace starmantle::game
