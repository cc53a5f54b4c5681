// The saved game of the synthetic game directory: SAVE1.GAM, a small game of
// two invented empires, and the leaders' title archive that a load reads.
#include "base/files.h"
#include "fakegame/fakegame.h"
#include "testkit/game_save_writer.h"

namespace starmantle::fakegame {

Result<void> writeSaves(const std::filesystem::path& dir) {
  if (auto r = base::writeFileAtomic(dir / "SAVE1.GAM", testkit::gameSave()); !r) return r;
  return base::writeFileAtomic(dir / "HERODATA.LBX", testkit::leaderTitleArchive());
}

}  // namespace starmantle::fakegame
