// Loads arbitrary bytes as a saved game and writes it back. The input
// patches a small synthetic game: four bytes of offset, then the bytes to
// write there (wrapping at the end), so the fuzzer reaches the counts and
// indexes of a save that otherwise parses; an input of exactly a save's size
// is taken whole. A save that loads must write back its state blocks
// unchanged, and the written image must load again.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "game/core/saved_game.h"
#include "game/core/state_check.h"
#include "testkit/game_save_writer.h"

using namespace starmantle;
using namespace starmantle::game;

namespace {

bool sameStateBlocks(ByteSpan a, ByteSpan b) {
  std::size_t off = 0;
  for (const auto& blk : save::kBlocks) {
    const bool derived = blk.name == "settings" || blk.name == "padding";
    if (!derived && !std::equal(a.begin() + static_cast<std::ptrdiff_t>(off),
                                a.begin() + static_cast<std::ptrdiff_t>(off + blk.size()),
                                b.begin() + static_cast<std::ptrdiff_t>(off))) {
      return false;
    }
    off += blk.size();
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes image = testkit::patchedGameSave(data, size);
  auto f = save::File::Parse(image);
  if (!f) return 0;
  State plain;
  if (!decodeStateBlocks(plain, *f, 0)) return 0;
  plain.Random.Set(f->RandomSeed());
  const Bytes again = encodeSave(plain, 0, static_cast<std::uint8_t>(f->GameType()), f->Settings());
  if (!sameStateBlocks(image, again)) std::abort();

  auto s = stateFromSave(*f, 0);
  if (!s) return 0;  // its checks refused it
  (*s)->updateStarOwners();
  for (int i = 0; i < (*s)->NumStars; ++i) (void)(*s)->colonyOwners(i, false);
  auto back = save::File::Parse(encodeSave(**s, 0, 0, f->Settings()));
  if (!back || !stateFromSave(*back, 0)) std::abort();
  return 0;
}
