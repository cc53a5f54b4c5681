#pragma once

// The desync check: after each turn every machine hashes its state, keeps
// the hash and sends it to the others (frame 0xFE02); a machine holding its
// own and a peer's hash of one stardate compares them and, when they
// differ, logs, saves, reports to the lobby and tells its player once.

#include <cstdint>

#include "base/bytes.h"
#include "game/netgame/desync_hash.h"

namespace starmantle::game {

struct Game;

inline constexpr std::uint16_t kNetCheckFrame = 0xFE02;
// At most this many desync reports go to the lobby in a run.
inline constexpr int kMaxDesyncReports = 4;

// After the turn's state is in place.
void netCheckState(Game& g);
// The receiving side of frame 0xFE02.
void netCheckRecv(Game& g, std::uint16_t from, ByteSpan payload);
void netCheckCompare(Game& g, std::uint32_t stardate, std::uint16_t id, const stateHash& theirs);
// A game (re)started from a loaded image, as a resume does at the same
// stardate: the hashes kept so far, own and received, describe states that
// no longer exist and are forgotten.
void netCheckForget(Game& g);

}  // namespace starmantle::game
