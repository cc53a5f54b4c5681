// The best equipment an owner has, and a drive's travel speed: the
// queries that movement, ranges and designs share.
#include <array>

#include <fmt/format.h>

#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/design/services.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kDriveTable = 0x17FE76;  // 7 x 46 bytes
constexpr std::uint32_t kDriveSize = 46;
constexpr int kDrives = 7;
constexpr std::array<int, 7> kMonsterDrives{6, 4, 2, 4, 6, 6, 2};  // owners 8..14

// The highest item 1..last of a table whose application (the record's
// first 16-bit value) the player knows; 0 for none.
int bestKnown(Game& g, int owner, std::uint32_t table, std::uint32_t recordSize, int last) {
  const Player* p = g.state->playerAt(owner);
  if (!p) return 0;
  for (int i = last; i >= 1; --i) {
    const int app = g.exe->i16(table + static_cast<std::uint32_t>(i) * recordSize);
    if (app >= 0 && app < static_cast<int>(p->AppStatus.size()) &&
        p->AppStatus[static_cast<std::size_t>(app)] == 3)
      return i;
  }
  return 0;
}

}  // namespace

int bestWarpDrive(Game& g, int owner) {
  if (owner >= kMaxPlayers) {
    const int m = owner - kMaxPlayers;
    return m < static_cast<int>(kMonsterDrives.size()) ? kMonsterDrives[static_cast<std::size_t>(m)]
                                                       : 0;
  }
  return bestKnown(g, owner, kDriveTable, kDriveSize, kDrives - 1);
}

int bestShipShield(Game& g, int owner) {
  if (owner == kMaxPlayers) return 7;
  if (owner == kMaxPlayers + 1) return 3;
  if (owner > kMaxPlayers) return 0;
  return bestKnown(g, owner, 0x17F6A7, 59, 5);
}

int bestComputer(Game& g, int owner) {
  if (owner >= kMaxPlayers) return 5;
  return bestKnown(g, owner, 0x17FDF2, 22, 5);
}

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
