#pragma once
// The rules game a fuzz target runs on: a game directory of the target's own
// holding the fake game, written once, and the saved game of one slot loaded
// from it (replaced first by `save` when one is given). Logs are dropped. A
// failure aborts: a target without its game would find nothing.
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/files.h"
#include "base/log.h"
#include "fakegame/fakegame.h"
#include "game/core/game.h"
#include "testkit/temp_dir.h"

namespace starmantle {

inline std::unique_ptr<game::Game> fakeRulesGame(const std::string& dirName, int slot,
                                                 const std::optional<base::Bytes>& save = {}) {
  // One game per target run, so the directory lives as long as the run.
  static testkit::TempDir dir{dirName};
  base::setLogWriter([](std::string_view) {});
  if (!fakegame::write(dir.path())) std::abort();
  const auto saveFile = dir.path() / ("SAVE" + std::to_string(slot + 1) + ".GAM");
  if (save && !base::writeFileAtomic(saveFile, *save)) std::abort();
  auto made = game::rulesGameFromSave(dir.path(), slot);
  if (!made) std::abort();
  return std::move(*made);
}

}  // namespace starmantle
