/*
 * Both constructors go through build(), which stops at the first failing step with error_ set and
 * g_ still null.
 */
#include "testkit/game/rules_game.h"

#include <fmt/format.h>

#include "base/files.h"
#include "fakegame/fakegame.h"

namespace starmantle::testkit {

RulesGame::RulesGame() { build(nullptr, 0); }

RulesGame::RulesGame(const Bytes& save, int slot) { build(&save, slot); }

void RulesGame::build(const Bytes* save, int slot) {
  if (auto r = fakegame::write(dir_.path()); !r) {
    error_ = "fakegame: " + r.error().text();
    return;
  }
  // Written after the fakegame files, so that for slot 0 the given save replaces their SAVE1.GAM.
  if (save) {
    const auto name = fmt::format("SAVE{}.GAM", slot + 1);
    if (auto r = base::writeFileAtomic(dir_ / name, *save); !r) {
      error_ = r.error().text();
      return;
    }
  }
  auto made = game::rulesGameFromSave(dir_.path(), slot);
  if (!made) {
    error_ = made.error().text();
    return;
  }
  g_ = std::move(*made);
}

}  // namespace starmantle::testkit
