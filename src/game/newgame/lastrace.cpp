/*
 * Turns the bytes of the last custom race into a checked value and back, and moves them between
 * the game and its file. Reading runs from findFile through a read of at most 47 bytes to
 * parseLastRace, and a parse error becomes a log line and an empty result. Writing takes the
 * player's fields through lastRaceBytes to an atomic write. Both directions rely on the same order
 * of picks, race and name, so they must change together.
 */
#include "game/newgame/lastrace.h"

#include <fmt/format.h>
#include <algorithm>

#include "base/files.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/newgame/race_select.h"
#include "save/records.h"

namespace starmantle::game {

namespace {

constexpr std::uint32_t kWriteName = 0x178F29;
constexpr std::uint32_t kReadName = 0x178F4C;

bool abilityByteValid(std::size_t i, std::int8_t v) {
  return v == 0 || v == 1 || (i == 15 && v == -1);
}

}  // namespace

Result<lastRace> parseLastRace(ByteSpan bytes) {
  lastRace r;
  r.size = std::min(bytes.size(), kLastRaceSize);
  // Only bytes the file held are looked at. Bytes 1 to 9 pass with any value, while byte 0 and
  // bytes 10 to 30 are checked.
  for (std::size_t i = 0; i < r.pickBytes(); ++i) {
    const auto v = static_cast<std::int8_t>(bytes[i]);
    if (i == 0 && (v < 0 || v > 6 || v % 2 != 0))
      return failf("government byte {} is not 0, 2, 4 or 6", v);
    if (i >= 10 && !abilityByteValid(i, v)) return failf("ability byte {} is {}", i, v);
    r.picks[i] = v;
  }
  if (r.size > kLastRacePicks) {
    r.race = bytes[kLastRacePicks];
    if (r.race >= kRaceButtons - 1) return failf("race byte {} is not a race", r.race);
  }
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(kLastRacePicks + 1), r.nameBytes(),
              r.name.begin());
  return r;
}

Bytes lastRaceBytes(const save::Player& p) {
  Bytes b;
  b.reserve(kLastRaceSize);
  for (std::int8_t v : p.Picks) b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(p.Race);
  b.insert(b.end(), p.RaceName.begin(), p.RaceName.end());
  return b;
}

std::optional<lastRace> readLastRace(Game& g) {
  const std::string name = g.exe->cstring(kReadName);
  auto path = findFile(g, name);
  if (!path) return std::nullopt;
  auto bytes = base::readFileHead(*path, kLastRaceSize);
  if (!bytes) return std::nullopt;
  auto r = parseLastRace(*bytes);
  if (!r) {
    logOnce(g, fmt::format("{}: {}; no last race offered", name, r.error().message()));
    return std::nullopt;
  }
  return *r;
}

Result<void> writeLastRace(Game& g, const save::Player& p) {
  const std::string name = g.exe->cstring(kWriteName);
  // A failed path lookup and a failed write end up in one result, so both are logged at one place.
  auto written = [&]() -> Result<void> {
    auto path = findFile(g, name);
    if (!path) return fail(path.error());
    // The rename puts a plain file in the link's place.
    return base::writeFileAtomic(*path, lastRaceBytes(p), 0644);
  }();
  if (!written) Logf(g, "{}: {}", name, written.error().text());
  return written;
}

}  // namespace starmantle::game
