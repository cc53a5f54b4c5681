// How many turns a player's ships need from star to star, directly or with
// a stop-over to refuel; the stop-over answers are kept in the arena for
// the rest of the turn.
#include "game/ai/analysis.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/galaxy/moveorders.h"

namespace starmantle::game {
namespace {

const save::Star& starOr0(const State& s, int i) {
  static const save::Star none{};
  return i >= 0 && i < kMaxStars ? s.Stars[static_cast<std::size_t>(i)] : none;
}

bool knows(const Player& p, int app) { return p.AppStatus[static_cast<std::size_t>(app)] == 3; }

}  // namespace

int playerNTurnsFromStarToStar(Game& g, int p, int a, int b, TravelMemo* memo) {
  if (a == b) return 0;
  const State& s = *g.state;
  const save::Star& sa = starOr0(s, a);
  const save::Star& sb = starOr0(s, b);
  const unsigned bit = p >= 0 && p < 8 ? 1u << p : 0u;
  if (((sa.Stargate & bit) != 0 && (sb.Stargate & bit) != 0) ||
      (a < kMaxStars && sa.WormholeTo == b))
    return 1;
  int v = s.player(p).FTLSpeed;
  if ((sa.Jumpgate & bit) != 0 && (sb.Jumpgate & bit) != 0) {
    v += 3;
  } else if (blackHoleBit(sa, b)) {
    return 255;
  }
  if (v == 0) return 255;
  // The flight depends on the player only through the speed and whether
  // another empire's interdictor guards the target, so empires alike share it.
  const bool guarded = (sb.WarpInterdictor & ~bit & 0xFFu) != 0;
  const std::uint32_t key = static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b) << 8 |
                            static_cast<std::uint32_t>(v & 0xFFFF) << 16 |
                            (guarded ? 1u << 31 : 0u);
  if (memo != nullptr) {
    if (auto it = memo->turns.find(key); it != memo->turns.end()) return it->second;
  }
  int turns = 1;
  std::int16_t x = sa.X;
  std::int16_t y = sa.Y;
  for (; turns < 255; ++turns) {
    bool nebula = false;
    bool interdicted = false;
    movePlayer1TurnToStar(g, p, x, y, b, v, x, y, &nebula, interdicted);
    if (x == sb.X && y == sb.Y) break;
  }
  if (turns == 255) {
    logOnce(g, "Player_N_Turns_From_Star_To_Star_: no arrival in 255 turns, unreachable");
  }
  if (memo != nullptr) memo->turns.emplace(key, static_cast<std::uint8_t>(turns));
  return turns;
}

int playerNTurnsFromStarToStarWithIntermediate(Game& g, int p, int a, int b, int* first, bool any) {
  aiArena& ai = arena(g);
  const State& s = *g.state;
  const std::int64_t e = aiArena::at(viaTurns) + a * 2304 + b * 32 + p * 4;
  if (ai.u8(e + 1) == 255) {
    const Player& pl = s.player(p);
    const auto turns6 = [&](int from, int to) {
      return ai.u8(aiArena::at(starTurns) + from * 576 + to * 8 + p);
    };
    if (pl.FTLSpeed != 0 && !knows(pl, 99) && !knows(pl, 170) && starOr0(s, a).WormholeTo == -1 &&
        starOr0(s, b).WormholeTo == -1) {
      const int o = turns6(a, b);
      if (o < 255) {
        const int t = (parsecsBetweenStars(g, a, b) + pl.FTLSpeed - 1) / pl.FTLSpeed;
        if (t >= o) {
          if (ai.inRange(b, p)) {
            ai.setU8(e, static_cast<std::uint32_t>(t));
            ai.setU8(e + 1, static_cast<std::uint32_t>(b));
          } else {
            ai.setU8(e + 1, 72);
          }
          ai.setU8(e + 2, static_cast<std::uint32_t>(t));
          ai.setU8(e + 3, static_cast<std::uint32_t>(b));
        }
      }
    }
    if (ai.u8(e + 1) == 255) {
      for (int i = std::min<int>(s.NumStars, kMaxStars) - 1; i >= 0 && ai.u8(e) >= 2; --i) {
        if (!ai.inExtendedRange(i, p)) continue;
        if (i != b) {
          const save::Star& si = s.Stars[static_cast<std::size_t>(i)];
          if (si.SpectralClass == 6 || si.Special == 9) continue;
          const unsigned others = si.ColonyOwners & ~(p >= 0 && p < 8 ? 1u << p : 0u);
          const bool own = p >= 0 && p < 8 && (si.ColonyOwners >> p & 1) != 0;
          if (!own && others != 0) continue;
        }
        const int u = turns6(a, i);
        const int w = turns6(i, b);
        const int via = i == a ? b : i;
        if (ai.inRange(i, p) && u + w < ai.u8(e)) {
          ai.setU8(e, static_cast<std::uint32_t>(u + w));
          ai.setU8(e + 1, static_cast<std::uint32_t>(via));
        }
        if (u + w < ai.u8(e + 2)) {
          ai.setU8(e + 2, static_cast<std::uint32_t>(u + w));
          ai.setU8(e + 3, static_cast<std::uint32_t>(via));
        }
      }
    }
    if (ai.u8(e + 1) == 255) ai.setU8(e + 1, 72);
    if (ai.u8(e + 3) == 255) ai.setU8(e + 3, 72);
  }
  if (first != nullptr) {
    const int f = ai.u8(e + (any ? 3 : 1));
    *first = f > 71 ? -1 : f;
  }
  return ai.u8(e + (any ? 2 : 0));
}

}  // namespace starmantle::game
