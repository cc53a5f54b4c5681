// Tells the news of arbitrary event slots and words arbitrary news texts
// on the game in progress (tools/fakegame's SAVE2.GAM): the first 9 bytes
// of the input are the slot of the kind in byte 9, byte 10 the entry group;
// the rest is the text, written as that group's news text. Any victim,
// target, parameter or substitution byte gives a text or an error, never a
// read outside the game's tables.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/files.h"
#include "fake_rules_game.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/report/news.h"
#include "lbx/archive.h"
#include "testkit/lbx_writer.h"

using namespace starmantle;
using namespace starmantle::game;

namespace {

Game& newsGame() {
  static std::unique_ptr<Game> g = fakeRulesGame("starmantle_news_fuzz", 1);
  return *g;
}

// A news archive whose every entry is one record holding the text.
Bytes newsArchive(const std::uint8_t* text, std::size_t n) {
  Bytes rec(text, text + n);
  rec.push_back(0);
  const Bytes entry = testkit::lbxTable(1, static_cast<std::uint16_t>(rec.size()), rec);
  return testkit::lbxArchive(std::vector<Bytes>(152, entry));
}

}  // namespace

// The game directory is written before the first input, outside its time.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  newsGame();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 11 || size > 4000) return 0;
  Game& g = newsGame();
  const int kind = data[9] % 40;  // kinds past 35 too
  if (kind < 36)
    std::copy(data, data + 9, g.state->EventData[static_cast<std::size_t>(kind)].begin());
  const newsItem n = eventNews(g, kind);
  if (!base::writeFileAtomic(g.dir / "GNNTEXT0.LBX", newsArchive(data + 11, size - 11)))
    std::abort();
  g.lbx.clear();  // read the archive afresh
  g.settings.Data[210] = 0;
  const int group = data[10] % 38;
  (void)eventMessage(g, group, std::max(n.variant, 0), n.p);
  return 0;
}
