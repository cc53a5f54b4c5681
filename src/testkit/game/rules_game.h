#pragma once

// A Game for rule tests and soak runs: a fresh synthetic game directory
// (tools/fakegame) holding the given save, and a Game built on it without
// host, engine, pages or fonts, with that save loaded. Turn rules,
// generation and the computer players run on it as on a running game.

#include <memory>
#include <string>

#include "base/bytes.h"
#include "game/core/game.h"
#include "testkit/temp_dir.h"

namespace starmantle::testkit {

class RulesGame {
 public:
  // The fakegame directory's own SAVE1.GAM, loaded.
  RulesGame();
  // save written as SAVE<slot+1>.GAM (slot 0..9) and loaded.
  RulesGame(const Bytes& save, int slot);

  // Whether the Game was built; error() says why not.
  bool ok() const { return g_ != nullptr; }
  const std::string& error() const { return error_; }

  game::Game& game() { return *g_; }
  const std::filesystem::path& dir() const { return dir_.path(); }

 private:
  void build(const Bytes* save, int slot);

  TempDir dir_{"starmantle_rules"};
  std::unique_ptr<game::Game> g_;
  std::string error_;
};

}  // namespace starmantle::testkit
