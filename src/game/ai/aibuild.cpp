// A colony's next product when nothing useful is queued: a weighted draw
// over the buildings it may build, housing and trade goods, each building
// scored by how much the colony and its empire need it now. Computer
// colonies choose here every turn, and any colony on automatic build when
// its queue runs dry.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>

#include "base/index.h"
#include "game/ai/analysis.h"
#include "game/ai/economy.h"
#include "game/ai/services.h"
#include "game/core/game.h"
#include "game/turn/random_helpers.h"
#include "game/turn/rules_common.h"
#include "game/turn/turn_buildings.h"

namespace starmantle::game {
namespace {

// What the scores read of a colony and its empire.
struct scoreInputs {
  int P = 0, M = 0, U = 0;
  int c = 0, d = 0, e = 0, f = 0;  // neighbours: treaty, none, war, extended reach
  int thr = 0, eats = 0, dirty = 0, L = 0, G = 0;
  int o1 = 0, o3 = 0, o4 = 0, o5 = 0;
  bool urgent = false, blocked = false, warColonist = false, finished = false;
  int shortage = 0;
  // What the scores read of the colony, its planet and its owner, copied
  // so that the choice's writes need not read them again.
  int owner = 0, star = 0, pollution = 0, fpf = 0, surplus = 0, industry = 0;
  int climate = 0, gravity = 0;
  bool home = false, barracks = false, transporters = false, picks1Negative = false;
  bool lowG = false, highG = false, pick12 = false;
};

// N bytes of the analysis from pos, each as aiArena::u8 reads it.
template <std::size_t N>
std::array<std::uint8_t, N> choiceBytes(const aiArena& ai, std::int64_t pos) {
  std::array<std::uint8_t, N> b{};
  if (ai.inside(pos, static_cast<int>(N)))
    std::memcpy(b.data(), ai.mem.data() + pos, N);
  else
    for (std::size_t i = 0; i < N; ++i) b[i] = ai.u8(pos + static_cast<std::int64_t>(i));
  return b;
}

// With war false the colony's war colonists are not looked for: only the
// barracks' scores read them, under the first two government pairs.
scoreInputs inputsOf(Game& g, int colony, bool war = true) {
  const State& s = *g.state;
  const aiArena& ai = arena(g);
  const save::Colony& col = s.colony(colony);
  const int a = col.Owner;
  const save::Player& p = s.player(a);
  const save::Planet& planet = s.planet(col.Planet);
  scoreInputs in;
  in.P = col.PopCount;
  in.M = p.BC < 1500 ? 0 : isqrt(p.NetIncome / 64);
  in.U = std::min(in.M, 10);
  const auto star = aiArena::at(starInfo) + planet.Star * 49 + 1 + 6 * a;
  const auto near = choiceBytes<4>(ai, star);
  in.c = near[0], in.d = near[1], in.e = near[2], in.f = near[3];
  const auto info = choiceBytes<6>(ai, aiArena::at(colonyInfo) + colony * 7);
  in.thr = info[5] != 0 ? 1 : 0;
  in.eats = info[2] != 0 ? 1 : 0;
  in.dirty = info[4] != 0 ? 1 : 0;
  in.L = info[1];
  in.G = p.Picks[0] / 2;
  in.o1 = p.Objective == 1, in.o3 = p.Objective == 3, in.o4 = p.Objective == 4;
  in.o5 = p.Objective == 5;
  const bool needFactory = !has(col, 7) && knows(p, 22) && planet.Minerals <= 2;
  const bool needBarracks = (in.G == 0 || in.G == 1) &&
                            ((!has(col, 22) && knows(p, 103)) || (!has(col, 2) && knows(p, 14)));
  in.urgent = needFactory || needBarracks;
  in.blocked = in.urgent && in.thr == 0;
  in.shortage = p.CommandUsed >= p.CommandTotal ? p.CommandUsed - p.CommandTotal + 1 : 0;
  in.warColonist = war && (in.G == 0 || in.G == 1) && holdsWarColonist(s, col, a);
  in.finished = p.Unknown59D != 0;
  in.owner = a;
  in.star = planet.Star;
  in.pollution = col.Pollution;
  in.fpf = col.FoodPerFarmer;
  in.surplus = p.FoodSurplus;
  in.industry = col.Output[1];
  in.climate = planet.Climate;
  in.gravity = planet.Gravity;
  in.home = col.Planet == p.HomePlanet;
  in.barracks = has(col, 2);
  in.transporters = has(col, 22);
  in.picks1Negative = p.Picks[1] < 0;
  in.lowG = p.Picks[10] != 0;
  in.highG = p.Picks[11] != 0;
  in.pick12 = p.Picks[12] != 0;
  return in;
}

// A defence sum: one more when it is not 0 and the empire's objective is 1.
int plus(const scoreInputs& in, int v) { return v != 0 && in.o1 != 0 ? v + 1 : v; }

int pollutionRule(const scoreInputs& in, int pollution) {
  if (in.dirty == 0 || pollution <= 5) return 0;
  if (pollution <= 10) return in.o5;
  return isqrt(pollution) + in.o5;
}

}  // namespace

unsigned empiresAtWarWith(const State& s, int player) {
  unsigned war = 0;
  for (int r = 0; r < kMaxPlayers; ++r) {
    const save::Player& o = s.Players[u(r)];
    const int t = o.TreatyStatus[u(player)];
    if (r != player && o.Eliminated == 0 && t >= 4 && t <= 6) war |= 1u << r;
  }
  return war;
}

bool holdsColonistOf(const save::Colony& c, unsigned empires) {
  if (empires == 0) return false;
  const int n = colonistCount(c);
  if (n == 0) return false;
  // Most colonies hold one race: the race bits in which any colonist
  // differs from the first tell them at once.
  const std::uint32_t first = c.Colonists[0].Word;
  std::uint32_t differ = 0;
  for (int i = 1; i < n; ++i) differ |= c.Colonists[u(i)].Word ^ first;
  if (save::Colonist{differ}.RaceSlot() == 0) {
    const int r = save::Colonist{first}.RaceSlot();
    return r < kMaxPlayers && (empires >> r & 1) != 0;
  }
  for (int i = 0; i < n; ++i) {
    const int r = c.Colonists[u(i)].RaceSlot();
    if (r < kMaxPlayers && (empires >> r & 1) != 0) return true;
  }
  return false;
}

bool holdsWarColonist(const State& s, const save::Colony& c, int player) {
  // The empires at war with the player first: most often none.
  if (player >= 0 && player < kMaxPlayers) return holdsColonistOf(c, empiresAtWarWith(s, player));
  for (int i = 0; i < colonistCount(c); ++i) {
    const int r = c.Colonists[u(i)].RaceSlot();
    if (r >= kMaxPlayers || r == player) continue;
    const save::Player& o = s.Players[u(r)];
    const int t = o.TreatyStatus[u(player)];
    if (o.Eliminated == 0 && t >= 4 && t <= 6) return true;
  }
  return false;
}

namespace {

// The score of one building from the colony's inputs, which hold for all
// the buildings of one choice.
[[gnu::always_inline]] inline int buildingScore(const State& s, const scoreInputs& in,
                                                int building) {
  const int P = in.P, U = in.U, thr = in.thr, c = in.c, d = in.d, e = in.e, f = in.f;
  const int fpf = in.fpf;
  const int surplus = in.surplus;
  const auto food = [&](int b0, int b1, int b2, int more) {
    return fpf == 0 ? b0 : fpf == 1 ? b1 : fpf == 2 ? b2 : more;
  };
  const auto interdicted = [&] { return ((s.star(in.star).WarpInterdictor >> in.owner) & 1) != 0; };
  int v = 0;
  switch (building) {
    case 2:
      if (!in.transporters && (in.G == 0 || in.G == 1)) {
        const int S = P >= 3 || in.M != 0 ? plus(in, c + 2 * thr + d + 3 * e + f) : 0;
        v = U / 2 + S + 6 + (in.warColonist ? 1 : 0);
      }
      break;
    case 3:
      if (in.blocked)
        v = 0;
      else if (interdicted())
        v = U / 2;
      else
        v = U / 2 + plus(in, 10 * thr + c + d + 3 * e + f);
      break;
    case 4:
      v = 5;
      break;
    case 5:
    case 32:
      v = pollutionRule(in, in.pollution);
      break;
    case 6:
      v = in.urgent || in.finished ? 0 : in.o3 ? 15 : 11;
      break;
    case 7:
      v = P + 13 + 2 * in.o4;
      break;
    case 8:
    case 41:
      v = in.blocked ? 0 : U + plus(in, in.shortage + 10 * thr + 3 * c + 6 * d + 12 * e + 3 * f);
      break;
    case 9:
      v = in.G != 3 && in.home ? 100 : 0;
      break;
    case 10:
      v = in.urgent ? 0 : U / 2 + (in.picks1Negative ? in.o5 : 0);
      break;
    case 12:
      v = P + 12 + 4 * in.o4;
      break;
    case 13:
      v = in.urgent ? 0 : pollutionRule(in, in.pollution);
      break;
    case 15:
      v = in.urgent ? 0 : 18 + in.o5;
      break;
    case 16:
      v = in.eats == 0 ? 0 : (surplus < 0 ? 8 : 4) + in.o5;
      break;
    case 17:
      v = U + in.o5;
      break;
    case 19:
      v = in.urgent || in.finished ? 0 : 11;
      break;
    case 20:
    case 31:
      if (in.G != 3 && (P >= 3 || (in.M != 0 && P >= 2))) v = building == 20 ? 10 : 16;
      break;
    case 21:
      if (in.eats != 0) v = food(12, 11, 10, 6) + (surplus < 0 ? -surplus : 0) + 4 * in.o5;
      break;
    case 22:
      if (!in.barracks && (in.G == 0 || in.G == 1)) {
        const int S = P >= 2 || in.M != 0 ? plus(in, c + 5 * thr + 3 * d + 6 * e + 2 * f) : 0;
        v = U + S + 12 + (in.warColonist ? 3 : 0);
      }
      break;
    case 23:
    case 24:
      if (!in.blocked)
        v = U + plus(in, 10 * thr + 12 * e + c + 4 * d + 2 * f) + (in.climate == 1 ? 2 * in.o5 : 0);
      break;
    case 25: {
      const int gr = in.gravity;
      if (in.highG)
        v = gr == 0 ? 3 + in.o5 : 0;
      else if (in.lowG)
        v = gr == 1 ? 3 + in.o5 : gr == 2 ? 6 + in.o5 : 0;
      else
        v = gr == 0 ? 3 + in.o5 : gr == 2 ? 6 + in.o5 : 0;
      break;
    }
    case 26:
    case 27:
    case 42:
    case 47:
      if (!in.blocked) v = U + plus(in, 10 * thr + 4 * c + 8 * d + 16 * e + 4 * f);
      break;
    case 28:
      if (!in.blocked)
        v = U + plus(in, 10 * thr + 12 * e + 4 * c + 8 * d + 4 * f) +
            (in.climate == 1 ? 2 * in.o5 : 0);
      break;
    case 29:
      v = in.urgent || P < 5 ? 0 : (in.L + P + in.o4) / 3;
      break;
    case 30:
      v = in.urgent || in.finished ? 0 : in.o3 ? 11 : 8;
      break;
    case 33:
      v = (in.L + 2 * P) / 3 + 2 * (in.dirty + in.o5 + in.o4);
      break;
    case 34:
      v = 12 + 2 * in.o4;
      break;
    case 35:
      v = in.urgent || in.finished ? 0 : in.o3 ? 7 : 5;
      break;
    case 36:
      v = P + 5 + 2 * in.o4;
      break;
    case 37:
      if (!in.urgent && in.eats != 0 && fpf != 0) v = (surplus < 0 ? 5 : 3) + 2 * in.o5;
      break;
    case 38:
      if (in.urgent || (in.industry < 17 && P < 5 && in.M == 0))
        v = 0;
      else
        v = isqrt(in.industry - 15);
      break;
    case 39:
      v = in.urgent || P < 3 ? 0 : (in.L + P + in.o4) / 3;
      break;
    case 40:
      if (!in.blocked) v = U + plus(in, in.shortage + 10 * thr + 4 * c + 8 * d + 16 * e + 3 * f);
      break;
    case 43:
      if (in.eats != 0 && !in.urgent)
        v = food(13, 12, 10, 7) + (surplus < 0 ? -surplus : 0) + 3 * in.o5;
      break;
    case 44:
      if (!in.urgent) {
        v = U;
        const bool pick12 = in.pick12;
        int add = -1;
        switch (in.climate) {
          case 2:
            add = 2;
            break;
          case 3:
          case 7:
            add = 1;
            break;
          case 4:
            add = pick12 ? 1 : 0;
            break;
          case 5:
            add = pick12 ? 0 : 4;
            break;
          case 6:
            add = pick12 ? 0 : 6;
            break;
          default:
            break;
        }
        if (add >= 0) v += add + 3 * in.o5;
      }
      break;
    case 45:
      if (in.blocked)
        v = 0;
      else if (interdicted())
        v = U / 2;
      else
        v = U / 2 + plus(in, 5 * thr + 2 * c + 3 * d + 4 * e + f);
      break;
    case 46:
      if (!in.urgent && in.eats != 0 && fpf != 0) v = (surplus < 0 ? 10 : 5) + 2 * in.o5;
      break;
    default:  // 1, 11, 14, 18, 48 and anything else
      v = 0;
      break;
  }
  return std::clamp(v, 0, 1000);
}

}  // namespace

int colonyBuildingScore(Game& g, int colony, int building) {
  return buildingScore(*g.state, inputsOf(g, colony), building);
}

void assignColonyNewBuilding(Game& g, int colony) {
  State& s = *g.state;
  save::Colony* c = s.colonyAt(colony);
  if (c == nullptr) return;
  std::array<std::uint8_t, 49> can;
  const std::uint64_t may = colonyCanBuildBuildings(g, colony, can);
  // The weights of the buildings it can build, each scored, then of
  // housing and trade goods, in product order: the products left out weigh
  // 0, which no draw picks.
  std::array<std::uint16_t, 51> w;
  std::array<std::uint8_t, 51> product;
  std::size_t n = 0;
  int best = 0;
  const scoreInputs in = inputsOf(g, colony, can[2] == 1 || can[22] == 1);
  for (std::uint64_t left = may; left != 0; left &= left - 1) {
    const int id = std::countr_zero(left);
    const int score = buildingScore(s, in, id);
    w[n] = static_cast<std::uint16_t>(score);
    product[n++] = static_cast<std::uint8_t>(id);
    best = std::max(best, score);
  }
  const std::size_t housing = n++;
  w[housing] = 0;
  product[housing] = 49;
  w[n] = 1;
  product[n++] = 50;
  // Those far below the best are dropped, trade goods with them; housing
  // is weighed after.
  const save::Player& owner = s.player(c->Owner);
  const int k = isHuman(owner) ? 2 : 6 - g.settings.Data[212];
  for (std::size_t j = 0; j < n; ++j) {
    std::uint16_t& v = w[j];
    if (k * v < std::max(best, 1)) v = 0;
  }
  const int L = in.L;
  if (L >= 3 * c->PopCount) w[housing] = static_cast<std::uint16_t>(isqrt(3 * (L - c->PopCount)));
  const int drawn = getWeightedChoiceShort(s.Random, std::span<const std::uint16_t>(w.data(), n));
  const int pick = drawn >= 0 ? product[static_cast<std::size_t>(drawn)] : -1;
  if (pick >= 0 && pick <= 48) {
    deleteProdFromColonyQueue(g, colony, pick);
    c->Queue[0] = static_cast<std::int16_t>(pick);
  } else if (pick == 49) {
    c->Queue[0] = kProdHousing;
  } else if (pick == 50) {
    c->Queue[0] = kProdTradeGoods;
  }
}

void playerColonyAutobuild(Game& g, int colony) {
  colonyCalculation(g, colony);
  assignColonyNewBuilding(g, colony);
}

}  // namespace starmantle::game
