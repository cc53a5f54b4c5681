// The drive queries that movement, ranges and designs share.
#include <array>

#include <fmt/format.h>

#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/design/services.h"

namespace starmantle::game {
namespace {

// Points at the application word of record 0, so within a record offset 0 is the application and
// offset 38 the travel speed.
constexpr std::uint32_t kDriveTable = 0x17FE76;  // 7 x 46 bytes
constexpr std::uint32_t kDriveSize = 46;
constexpr int kDrives = 7;
constexpr std::array<int, 7> kMonsterDrives{6, 4, 2, 4, 6, 6, 2};  // owners 8..14

}  // namespace

// Owners from kMaxPlayers up take their drive from the monster list, or 0 past its end. For a
// player the scan runs from drive 6 down, so the first one with application status 3 is the best;
// 0 means none.
int bestWarpDrive(Game& g, int owner) {
  if (owner >= kMaxPlayers) {
    const int m = owner - kMaxPlayers;
    return m < static_cast<int>(kMonsterDrives.size()) ? kMonsterDrives[static_cast<std::size_t>(m)]
                                                       : 0;
  }
  const Player* p = g.state->playerAt(owner);
  if (!p) return 0;
  for (int d = kDrives - 1; d >= 1; --d) {
    const int app = g.exe->i16(kDriveTable + static_cast<std::uint32_t>(d) * kDriveSize);
    if (app >= 0 && app < static_cast<int>(p->AppStatus.size()) &&
        p->AppStatus[static_cast<std::size_t>(app)] == 3)
      return d;
  }
  return 0;
}

// Owners who are not players get 1 whatever the drive; a player's drive outside 0..6 is logged and
// gives 0.
int ftlSpeed(Game& g, int owner, int drive) {
  if (owner < 0 || owner >= kMaxPlayers) return 1;
  if (drive < 0 || drive >= kDrives) {
    logOnce(g, fmt::format("Ftl_Speed_: drive {} out of range", drive));
    return 0;
  }
  int speed = g.exe->i16(kDriveTable + static_cast<std::uint32_t>(drive) * kDriveSize + 38);
  if (g.state->player(owner).Picks[29] != 0) speed += 2;
  return speed;
}

}  // namespace starmantle::game
