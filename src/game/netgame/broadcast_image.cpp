/*
 * Packs the shared part of a game's State and eight settings bytes into one flat run of bytes, and
 * reads such a run back into another State. The image has no tags or field lengths, so writer and
 * reader must name the same fields in the same order and repeat them by the same counts; a change
 * to one needs the same change in the other. Reading goes through a bounds-checked cursor, then
 * resets marks that do not travel, and ends with the count and index checks.
 */
#include "game/netgame/broadcast_image.h"

#include <algorithm>

#include "game/core/state.h"
#include "game/core/state_check.h"
#include "save/pack.h"

namespace starmantle::game {

namespace {

// The packed size, not sizeof: the writer fills and the reader skips exactly this many bytes for a
// star record past the table, and the fields behind it would shift if the two differed.
constexpr std::size_t kStarSize = save::packedSize<save::Star>();
constexpr std::uint8_t kBroadcastImageHuman = 100;

// The settings bytes that travel, in image order.
constexpr int kSettingBytes[] = {2, 212, 213, 214, 215, 216, 217, 211};

// Bounds the writer's loops only. The counts themselves are written as they stand, so an
// out-of-range count reaches the reader and is refused there.
int clampCount(int n, int max) { return std::clamp(n, 0, max); }

// A reader that refuses to run past the image.
class cursor {
 public:
  explicit cursor(ByteSpan b) : p_(b.data()), end_(b.data() + b.size()) {}
  // Checks the room for the whole packed value before unpacking, so a value cut short is not read
  // at all. The unpacking moves p_ on, which is why nothing is added to it here, unlike in skip.
  template <class T>
  bool get(T& v) {
    if (static_cast<std::size_t>(end_ - p_) < save::packedSize<T>()) return false;
    save::unpack(p_, v);
    return true;
  }
  bool skip(std::size_t n) {
    if (static_cast<std::size_t>(end_ - p_) < n) return false;
    p_ += n;
    return true;
  }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

}  // namespace

broadcastImage netBroadcastData(const State& s, const save::Settings& settings,
                                std::int16_t gameHostID) {
  base::ByteWriter w;
  broadcastImage out;
  save::pack(w, gameHostID);
  save::pack(w, s.Stardate);
  for (int i : kSettingBytes) w.u8(settings.Data[i]);
  save::pack(w, s.Random.Get());
  const int players = clampCount(s.NumPlayers, kMaxPlayers);
  save::pack(w, s.NumPlayers);
  for (int p = 0; p < players; ++p) save::pack(w, s.Players[p]);
  save::pack(w, s.NumStars);
  // The bound is inclusive, so one record more than NumStars is written. With 36 stars that is
  // entry 36 of the table; with a full table there is no such entry, and zeros go out with their
  // offset noted in stale.
  for (int i = 0; i <= clampCount(s.NumStars, kMaxStars); ++i) {
    if (i < kMaxStars) {
      save::pack(w, s.Stars[i]);
      continue;
    }
    // The record after the last star lies past the table.
    out.stale.push_back({"broadcast", static_cast<int>(w.size()), static_cast<int>(kStarSize)});
    for (std::size_t k = 0; k < kStarSize; ++k) w.u8(0);
  }
  save::pack(w, s.PlanetCount);
  for (int i = 0; i < clampCount(s.PlanetCount, kMaxPlanets); ++i) save::pack(w, s.Planets[i]);
  save::pack(w, s.NumColonies);
  save::pack(w, s.Colonies);
  save::pack(w, s.NumShips);
  save::pack(w, s.Ships);
  save::pack(w, s.Leaders);
  save::pack(w, s.NReports);
  save::pack(w, s.Reports);
  save::pack(w, s.EventData);
  for (const auto* a : {&s.FirstMsg, &s.MaxMsgs, &s.NMsgs})
    for (int p = 0; p < players; ++p) w.u8((*a)[p]);
  save::pack(w, s.Msgs);
  save::pack(w, s.CouncilFlag);
  save::pack(w, s.NextCouncilTurn);
  save::pack(w, s.Veydrans);
  save::pack(w, s.NumNebulas);
  for (int i = 0; i < clampCount(s.NumNebulas, kMaxNebulas); ++i) save::pack(w, s.Nebulas[i]);
  save::pack(w, s.LastEventYear);
  save::pack(w, s.EventDelayCount);
  save::pack(w, s.VoskSavegame);
  out.bytes = w.take();
  return out;
}

Result<loadedImage> loadBroadcastData(ByteSpan image, State& s, save::Settings& settings) {
  const auto bad = [] { return fail("state transfer: the image does not fit the state"); };
  cursor c(image);
  loadedImage out;
  std::uint32_t random = 0;
  if (!c.get(out.gameHostID) || !c.get(s.Stardate)) return bad();
  for (int i : kSettingBytes)
    if (!c.get(settings.Data[i])) return bad();
  // Read into a local first, since the generator's state can only be put back through Set.
  if (!c.get(random)) return bad();
  s.Random.Set(random);
  if (!c.get(s.NumPlayers) || s.NumPlayers < 0 || s.NumPlayers > kMaxPlayers) return bad();
  for (int p = 0; p < s.NumPlayers; ++p)
    if (!c.get(s.Players[p])) return bad();
  // An eliminated player is tested first and so is not counted as human, even if its Objective was
  // still 100 in the image.
  for (int p = s.NumPlayers - 1; p >= 0; --p) {
    auto& pl = s.Players[p];
    if (pl.Eliminated) {
      pl.NetID = -1;
      pl.Objective = 0;
    } else if (pl.Objective == kBroadcastImageHuman) {
      ++out.netPlayerCount;
    }
  }
  if (!c.get(s.NumStars) || s.NumStars < 0 || s.NumStars > kMaxStars) return bad();
  for (int i = 0; i <= s.NumStars; ++i)
    if (i < kMaxStars ? !c.get(s.Stars[i]) : !c.skip(kStarSize)) return bad();
  if (!c.get(s.PlanetCount) || s.PlanetCount < 0 || s.PlanetCount > kMaxPlanets) return bad();
  for (int i = 0; i < s.PlanetCount; ++i)
    if (!c.get(s.Planets[i])) return bad();
  // The colony and ship tables travel whole, so a wrong NumColonies or NumShips cannot shift the
  // later fields; checkCounts refuses it at the end.
  if (!c.get(s.NumColonies) || !c.get(s.Colonies) || !c.get(s.NumShips) || !c.get(s.Ships) ||
      !c.get(s.Leaders) || !c.get(s.NReports) || !c.get(s.Reports))
    return bad();
  // These marks are not in the image. They are cleared so that values from the receiver's previous
  // turn do not carry over.
  s.DoneColonizeCheck.fill(0);
  s.DonePlayerReports = 0;
  s.DisplayedMsgs = 0;
  s.DisplayedGNN = 0;
  if (!c.get(s.EventData)) return bad();
  for (auto* a : {&s.FirstMsg, &s.MaxMsgs, &s.NMsgs})
    for (int p = 0; p < s.NumPlayers; ++p)
      if (!c.get((*a)[p])) return bad();
  if (!c.get(s.Msgs) || !c.get(s.CouncilFlag) || !c.get(s.NextCouncilTurn) || !c.get(s.Veydrans) ||
      !c.get(s.NumNebulas) || s.NumNebulas > kMaxNebulas)
    return bad();
  for (int i = 0; i < s.NumNebulas; ++i)
    if (!c.get(s.Nebulas[i])) return bad();
  if (!c.get(s.LastEventYear) || !c.get(s.EventDelayCount) || !c.get(s.VoskSavegame)) return bad();
  // Counts come before indexes, because an index is judged against its count, as in planet 400 of
  // 360.
  if (auto r = s.checkCounts(); !r) return failWrap("state transfer", r.error());
  if (auto r = checkIndices(s); !r) return failWrap("state transfer", r.error());
  return out;
}

}  // namespace starmantle::game
