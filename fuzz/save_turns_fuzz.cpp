// Loads arbitrary bytes as a saved game, as the load screen does, and plays
// two turns from it headless. The input patches one of the synthetic saves
// of tools/fakegame (byte 3 picks SAVE1, 2, 3, 7 or 8.GAM; the first three
// give the offset and the bytes from the fifth on are written there, as the
// game_save target does); an input of a save's size is taken whole. A save
// is either refused at load or plays its turns; nothing else may end the
// run.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/files.h"
#include "base/log.h"
#include "game/core/saved_game.h"
#include "save/file.h"
#include "testkit/game/play_save.h"
#include "testkit/game/rules_game.h"
#include "testkit/game_save_writer.h"

using namespace starmantle;

namespace {

constexpr std::array<int, 5> kBaseSlots = {0, 1, 2, 6, 7};
constexpr int kSlot = 8;  // SAVE9.GAM, which no synthetic save uses

struct Fixture {
  testkit::RulesGame rules;
  std::array<Bytes, kBaseSlots.size()> bases;
  Fixture() {
    base::setLogWriter([](std::string_view) {});
    if (!rules.ok()) std::abort();
    for (std::size_t i = 0; i < bases.size(); ++i) {
      auto b = base::readFile(rules.dir() / game::saveFileName(kBaseSlots[i]));
      if (!b) std::abort();
      bases[i] = std::move(*b);
    }
  }
};

Fixture& fixture() {
  static Fixture f;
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
  const Bytes& base = f.bases[size >= 4 ? data[3] % f.bases.size() : 0];
  const Bytes image = testkit::patchedSave(base, data, size);
  std::string why;
  testkit::loadAndPlay(f.rules, image, kSlot, 2, &why);
  return 0;
}
