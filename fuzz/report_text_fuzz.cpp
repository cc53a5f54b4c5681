// Words arbitrary espionage reports of the game in progress (tools/
// fakegame's SAVE2.GAM): the first 19 bytes of the input are the report;
// any bytes after them replace the start of the race names. A report of any
// kind, planet, building, application or empire number gives a text or an
// error, never a read outside the game's tables.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "fake_rules_game.h"
#include "game/core/game.h"
#include "game/core/saved_game.h"
#include "game/core/state.h"
#include "game/report/report_text.h"

using namespace starmantle;
using namespace starmantle::game;

namespace {

Game& reportGame() {
  static std::unique_ptr<Game> g = fakeRulesGame("starmantle_report_text_fuzz", 1);
  return *g;
}

}  // namespace

// Writing the fake game takes seconds under a sanitizer: done before the
// first unit so that it never counts against a unit's timeout.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)reportGame();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 19) return 0;
  Game& g = reportGame();
  std::array<std::uint8_t, 19> report{};
  std::copy(data, data + 19, report.begin());
  std::size_t at = 19;
  for (auto& p : g.state->Players)
    for (auto& c : p.RaceName)
      if (at < size) c = data[at++];
  (void)sprintfReport(g, report);
  return 0;
}
