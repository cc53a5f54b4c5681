// Arbitrary act bodies at the remote control on the main screen of a loaded
// game (the fakegame's SAVE1.GAM with fleets in flight). Every body gets an
// answer of a known kind; a refused act and the view leave the state as it
// was; the view and the orders' answer are JSON objects of their shape; the
// state that follows can be written as JSON.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fake_rules_game.h"
#include "fakegame/fakegame.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/remote/services.h"

using namespace starmantle;
using namespace starmantle::game;

namespace {

struct Fixture {
  std::unique_ptr<Game> g;
  std::unique_ptr<State> loaded;
};

Fixture& fixture() {
  static Fixture f = [] {
    Fixture out;
    out.g = fakeRulesGame("starmantle_remote_fuzz", 0, fakegame::firstSaveWithFleetsInFlight());
    out.loaded = std::make_unique<State>(*out.g->state);
    return out;
  }();
  return f;
}

}  // namespace

// Writing the fake game takes seconds under a sanitizer: done before the
// first unit so that it never counts against a unit's timeout.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fixture();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fixture& f = fixture();
  Game& g = *f.g;
  *g.state = *f.loaded;
  g.currentScreen = kScreenMain;
  const std::string body(reinterpret_cast<const char*>(data), size);
  const std::string answer = agentAct(g, body);
  const int status = agentActStatus(answer);
  const bool json = answer.starts_with("{");
  const bool known = answer.starts_with("ok: ") || json || status != 200;
  if (!known) std::abort();
  bool unchanged = status != 200;
  if (json) {
    const auto doc = nlohmann::json::parse(answer, nullptr, false);
    if (!doc.is_object()) std::abort();
    if (doc.contains("setup")) {
      if (doc.size() != 8 || !doc["stars"].is_array() || !doc["me"]["research_options"].is_array())
        std::abort();
      unchanged = true;
    } else if (doc.size() != 2 || doc["ok"] != true || !doc["refused"].is_array()) {
      std::abort();
    }
  }
  if (unchanged) {
    const Bytes now = encodeSave(*g.state, 0, 0, g.settings);
    if (now != encodeSave(*f.loaded, 0, 0, g.settings)) std::abort();
  }
  (void)agentState(g).dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
  return 0;
}
