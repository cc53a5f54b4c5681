// The saved games of the synthetic game directory: SAVE1.GAM, a small game
// of two invented empires; SAVE2.GAM, four empires in the middle of a game
// for the turn rules; and the leaders' title archive that a load reads.
#include "base/files.h"
#include "fakegame/fakegame.h"
#include "testkit/game_in_progress.h"
#include "testkit/game_save_writer.h"

namespace starmantle::fakegame {

Result<void> writeSaves(const std::filesystem::path& dir) {
  if (auto r = base::writeFileAtomic(dir / "SAVE1.GAM", testkit::gameSave()); !r) return r;
  if (auto r = base::writeFileAtomic(dir / "SAVE2.GAM", testkit::gameInProgress()); !r) return r;
  return base::writeFileAtomic(dir / "HERODATA.LBX", testkit::leaderTitleArchive());
}

}  // namespace starmantle::fakegame
