// Turn step All_AI_Tech_Select_: a computer empire whose field is done
// chooses its next application by a weighted draw over the applications
// open to it, each worth what its category, the empire's themes, objective
// and picks, and the competition's ranks make it, and weighted by how soon
// empire 0's research would finish its field. The six basic fields come
// first; with nothing left, a hyper-advanced field.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <vector>

#include "base/index.h"
#include "game/ai/aidesign_data.h"
#include "game/ai/analysis.h"
#include "game/ai/services.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/galaxy/evolution.h"
#include "game/turn/random_helpers.h"
#include "game/turn/tech.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kCategoryValues = 0x17D196;  // 42 x {worth, relative flag}
constexpr std::uint32_t kWorthByRank = 0x18360C;     // 23 x int32
constexpr int kCategories = 42;
// Entry k names the category whose best rival rank goes into g.bestCategory[k]. calcTechValue asks
// for these slots by number, slot 4 for category 12 and slot 6 for category 15, so reordering the
// list changes what its catchUp calls compare.
constexpr std::array<int, 12> kBestCategories = {25, 18, 10, 19, 12, 16, 15, 28, 24, 26, 21, 33};
constexpr std::array<int, 6> kBasicFields = {55, 23, 57, 29, 22, 28};

// Reads byte 3 of the application's 13-byte record. The result is below kCategories whatever the
// input, so callers may index arrays with it; a bad number or table byte counts as category 0,
// itself a valid category.
int appCategory(Game& g, int app) {
  if (app < 0 || app >= kTechApps) return 0;
  const int ch = g.exe->u8(kTechAppTable + 13 * static_cast<std::uint32_t>(app) + 3);
  if (ch >= kCategories) {
    logOnce(g, fmt::format("Calc_Tech_Value_: application {} has category {}", app, ch));
    return 0;
  }
  return ch;
}

std::uint32_t fieldCost(Game& g, int field) {
  if (field < 0 || field >= kTechFields) return 0;
  return g.exe->u32(kTechFieldTable + 23 * static_cast<std::uint32_t>(field) + 10);
}
std::int32_t worthByRank(Game& g, int rank) {
  return g.exe->i32(kWorthByRank + 4 * static_cast<std::uint32_t>(std::clamp(rank, 0, 22)));
}

bool isBasic(int field) { return std::ranges::find(kBasicFields, field) != kBasicFields.end(); }

// 32-bit arithmetic as the classic values wrap.
std::int32_t wrap(std::int64_t v) {
  // Callers multiply in 64 bits and keep the low 32 here, which avoids signed overflow: 2147483648
  // becomes -2147483648.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

}  // namespace

// A match replaces v outright, and a category the theme does not list keeps it. calcTechValue
// passes one theme at a time with 255 for the other, which matches no case.
int themeValue(int shipTheme, int specialTheme, int ch, int v) {
  auto in = [ch](std::initializer_list<int> l) { return std::ranges::find(l, ch) != l.end(); };
  switch (shipTheme) {
    case 0:
      if (in({25, 26, 27})) v = 100;
      break;
    case 1:
      if (in({19, 30})) v = 100;
      if (ch == 25) v = 20;
      if (ch == 26) v = 50;
      break;
    case 2:
      if (in({21, 24, 29})) v = 100;
      break;
    case 3:
      if (ch == 36) v = 50;
      if (ch == 38) v = 100;
      break;
    default:
      break;
  }
  switch (specialTheme) {
    case 0:
      if (in({18, 23})) v = 50;
      break;
    case 1:
      if (in({15, 16})) v = 20;
      if (ch == 32) v = 50;
      if (ch == 35) v = 100;
      break;
    case 2:
      if (ch == 18) v = 50;
      if (ch == 20) v = 100;
      break;
    case 3:
      if (ch == 26) v = 20;
      if (ch == 28) v = 100;
      break;
    case 4:
      if (ch == 37) v = 100;
      break;
    case 5:
      if (in({31, 32})) v = 100;
      break;
    case 6:
      if (in({33, 34})) v = 100;
      break;
    default:
      break;
  }
  return v;
}

int objectiveValue(int objective, int ch, int v) {
  auto in = [ch](std::initializer_list<int> l) { return std::ranges::find(l, ch) != l.end(); };
  switch (objective) {
    case 0:
      return in({3, 11, 12}) ? 100 : v;
    case 1:
      return in({17, 33}) ? 100 : v;
    case 2:
      return in({9, 10}) ? 100 : ch == 39 ? 50 : v;
    case 3:
      return ch == 2 ? 100 : v;
    case 4:
      return in({1, 4}) ? 100 : v;
    case 5:
      return in({0, 4}) ? 100 : v;
    default:
      return v;
  }
}

// Applied after the themes and the objective, so a pick matched here overrides both. Within a case
// the first test that holds wins: in category 0, picks 18 and 17 come before the sign of pick 2.
int pickValue(const save::Player& p, int ch, int v) {
  const auto P = [&](int n) { return static_cast<int>(p.Picks[u(n)]); };
  switch (ch) {
    case 0:
      if (P(18) != 0) return 1;
      if (P(17) != 0) return 20;
      return P(2) < 0 ? 100 : P(2) > 0 ? 10 : v;
    case 1:
      return P(3) < 0 ? 100 : v;
    case 2:
      return P(4) != 0 ? 100 : v;
    case 3:
      return P(5) < 0 ? 100 : P(5) > 0 ? 20 : v;
    case 4:
      if (P(23) != 0) return 1;
      return P(3) > 0 ? 100 : v;
    case 6:
      if (P(1) < 0) return 100;
      if (P(1) > 0) return 5;
      return P(13) != 0 ? 20 : v;
    case 12:
      return P(9) != 0 || P(0) / 2 == 2 ? 50 : v;
    case 16:
      return P(8) < 0 ? 20 : v;
    case 18:
      return P(6) < 0 ? 50 : v;
    case 25:
      return P(7) < 0 ? 100 : v;
    case 27:
      return P(7) > 0 ? 100 : v;
    case 28:
      return P(6) > 0 ? 100 : v;
    case 37:
      return P(28) != 0 ? 1 : v;
    case 40:
      return P(0) / 2 == 3 ? 1 : v;
    default:
      return v;
  }
}

int getCompetitionPlayerTechValue(Game& g, int player, int ch) {
  const save::Player& p = g.state->player(player);
  int best = 0;
  for (int j = 0; j < 75; ++j)
    if (appKnown(p, j) && appCategory(g, j) == ch) best = std::max(best, appRank(g, j));
  return best;
}

int getCompetitionTechValues(Game& g, int ch, int excluded) {
  int best = 0;
  for (int i = 0; i < nPlayers(*g.state); ++i)
    if (i != excluded) best = std::max(best, getCompetitionPlayerTechValue(g, i, ch));
  return best;
}

// Starts from the category's base, lets themes, objective and picks replace it in turn, multiplies
// by the rank's worth, then adjusts for known applications, rivals and the field's status. The
// rivals' part reads g.bestCategory as it stands, so chooseTechApplication refreshes that first.
std::int32_t calcTechValue(Game& g, int player, int j) {
  const State& s = *g.state;
  const save::Player& p = s.player(player);
  if (j < 0 || j >= kTechApps) return 0;
  if (!playerMayGetTechApp(g, player, j) || appKnown(p, j) || (!isHuman(p) && j == 52)) return 0;
  const int ch = appCategory(g, j);
  const int B = g.exe->u8(kCategoryValues + 2 * static_cast<std::uint32_t>(ch));
  const bool relative = g.exe->u8(kCategoryValues + 2 * static_cast<std::uint32_t>(ch) + 1) == 0;
  const int f = std::min(appRank(g, j), 22);
  const std::int32_t worth = worthByRank(g, f);
  int v = B;
  if (p.ShipTheme <= 3) v = themeValue(p.ShipTheme, 255, ch, v);
  if (p.SpecialTheme <= 6) v = themeValue(255, p.SpecialTheme, ch, v);
  v = objectiveValue(p.Objective, ch, v);
  std::int32_t m = pickValue(p, ch, v);
  if (j == 5 && p.Picks[25] != 0) m = 1;
  if (j == 131) {
    if (p.Picks[11] != 0)
      m = 1;
    else if (p.Picks[10] != 0)
      m = 50;
  }
  // For a human the weight built so far is thrown away: difficulty 1 gives 75, 2 gives 150 and 3
  // gives 275, and the six categories listed take four times that.
  if (isHuman(p)) {
    const int d = g.settings.Data[212];
    m = d * d * 25 + 50;
    if (ch == 21 || ch == 26 || ch == 27 || ch == 29 || ch == 30 || ch == 33) m *= 4;
  }
  m = wrap(static_cast<std::int64_t>(m) * worth);
  if (relative) {
    // t is the rank of the highest-numbered known application of the category, which need not be
    // the highest rank; it stays 0 when none is known.
    int t = 0;
    for (int k = 203; k >= 0; --k) {
      if (appKnown(p, k) && appCategory(g, k) == ch) {
        t = appRank(g, k);
        break;
      }
    }
    // With m = 900 and t = 4, rank 7 gives 3 * 900 / 3 = 900, rank 6 gives 2 * 900 / 1 = 1800 and
    // rank 4 gives 2 * 900 / 3 = 600. The last divisor is at least 1 because f is below t + 3
    // there. In the seven categories listed between, less than three ranks ahead means 0.
    if (f >= t + 3)
      m = wrap(static_cast<std::int64_t>(f - t) * m / 3);
    else if (ch == 14 || ch == 16 || ch == 18 || ch == 24 || ch == 25 || ch == 32 || ch == 39)
      m = 0;
    else
      m = wrap(2 * static_cast<std::int64_t>(m) / (t - f + 3));
  }
  const auto& best = g.bestCategory;
  const auto catchUp = [&](int k) {
    const std::int32_t T = best[u(k)];
    if (worth < T) m = wrap(static_cast<std::int64_t>(m) * (T - worth));
  };
  switch (ch) {
    case 8:
      // Both calls measure the empire itself, not a rival: own ranks 3 and 4 add up to 7, under
      // twice a benchmark of 4, and double m.
      if (getCompetitionPlayerTechValue(g, player, 15) +
              getCompetitionPlayerTechValue(g, player, 16) <
          2 * best[6])
        m = wrap(2 * static_cast<std::int64_t>(m));
      break;
    case 10:
      catchUp(3);
      break;
    case 12:
      catchUp(4);
      break;
    case 15:
      catchUp(6);
      break;
    case 18:
      catchUp(0);
      break;
    case 19:
      catchUp(2);
      break;
    case 25:
      catchUp(1);
      break;
    default:
      break;
  }
  if (p.ShipTheme == 2 && ch == 24) catchUp(7);
  if (p.ShipTheme == 0 && ch == 26) catchUp(11);
  if (p.ShipTheme == 1 && (ch == 26 || ch == 19)) catchUp(11);
  if (p.ShipTheme == 2 && ch == 21) catchUp(11);
  if (ch == 18 && s.Stardate < 35150) m = wrap(2 * static_cast<std::int64_t>(m));
  const int field = techAppFieldOf(g, j);
  if (field < 0 || field >= kTechFields) return m;  // no field status to read
  const int status = p.FieldStatus[u(field)];
  // 100 becomes 125. chooseTechApplication skips fields at status 3, so its own calls do not get
  // this bonus.
  if (status == 3) m = static_cast<std::int32_t>(static_cast<std::uint32_t>(m) * 5u / 4u);
  // A zero would leave the field's last unknown application without value, so that one falls back
  // to its rank's worth; while another is still unknown, the zero stands.
  if (m == 0 && status == 2) {
    for (int k = 0; k < 204; ++k)
      if (k != j && techAppFieldOf(g, k) == field && !appKnown(p, k)) return 0;
    return wrap(static_cast<std::int64_t>(worth) * 10);
  }
  return m;
}

// One draw decides, and the tests are cumulative, so their order matters: of the 20 results one
// gives 204, five 205, five 206, two 207, four 208, and one each 209, 210 and 211.
int chooseHyperAdvancedTech(Game& g) {
  const int r = static_cast<int>(g.state->Random.Random(20));
  if (r == 1) return 204;
  if (r <= 6) return 205;
  if (r <= 11) return 206;
  if (r <= 13) return 207;
  if (r <= 17) return 208;
  return 191 + r;  // 18..20: 209..211
}

// Values the open applications in V, turns V into weights W by research time, drops the weak ones
// and draws an index. Both arrays are indexed by application, so that index is the answer.
int chooseTechApplication(Game& g, int player) {
  const State& s = *g.state;
  const save::Player& p = s.player(player);
  // Stops at the first basic field not at status 3, so 6 means that all are researched and
  // anything less that one is still missing.
  int basic = 0;
  while (basic < 6 && p.FieldStatus[u(kBasicFields[u(basic)])] == 3) ++basic;
  // The others' best rank in each category, from one pass over each
  // empire's applications.
  std::array<int, kCategories> rivals{};
  for (int i = 0; i < nPlayers(s); ++i) {
    if (i == player) continue;
    const save::Player& other = s.Players[u(i)];
    for (int j = 0; j < 75; ++j) {
      if (!appKnown(other, j)) continue;
      int& best = rivals[u(appCategory(g, j))];
      best = std::max(best, appRank(g, j));
    }
  }
  for (std::size_t k = 0; k < kBestCategories.size(); ++k)
    g.bestCategory[k] = static_cast<std::int16_t>(rivals[u(kBestCategories[k])]);
  std::array<std::uint32_t, kTechApps> V{}, W{};
  const bool strategic = g.settings.Data[216] != 0;
  bool worthy = false;
  for (int j = 1; j < kTechApps; ++j) {
    if (p.AppStatus[u(j)] != 1) continue;
    if (strategic && !techAppStrategic(g, j)) continue;
    const int c = techAppFieldOf(g, j);
    if (c < 0 || c >= kFirstHyperField || p.FieldStatus[u(c)] != 2) continue;
    const auto e = static_cast<std::uint32_t>(calcTechValue(g, player, j));
    std::uint32_t v = 0;
    if (basic < 6) {
      // The extra 1 keeps an open basic application in the draw when calcTechValue gives 0; the
      // floor of 1 below does the same for the others.
      v = isBasic(c) ? e + 1 : 0;
    } else {
      v = e;
      if (c == 4) v *= 2;
      if (j == 114) v *= 2;
      if (j == 51) v *= 5;
      if (c == 73) v *= 2;
      if (v == 0) v = 1;
    }
    V[u(j)] = v;
    worthy = worthy || v > 0;
  }
  if (!worthy) return chooseHyperAdvancedTech(g);
  const std::int16_t produced = s.Players[0].ResearchProduced;
  const std::uint32_t R = produced == 0 ? 1u : static_cast<std::uint32_t>(produced);
  // The horizon runs 15, 22, 33, 49, 73 and so on until at least one field fits. The loop ends
  // because worthy guarantees a nonzero V, and 64 bits let H outgrow any 32-bit T.
  std::uint64_t H = 15;
  std::uint32_t M = 0;
  for (bool found = false; !found; H = H * 3 / 2) {
    for (int j = 0; j < kTechApps; ++j) {
      if (V[u(j)] == 0) continue;
      std::uint32_t T = fieldCost(g, techAppFieldOf(g, j)) / R;
      if (T == 0) T = 1;
      if (H < T) {
        W[u(j)] = 0;
      } else {
        // Quicker fields weigh more: with V = 100 and H = 15, 5 turns give 300 and 15 turns give
        // 100. As H is at least T, a weight comes out 0 only if the 32-bit product wraps.
        W[u(j)] = static_cast<std::uint32_t>(V[u(j)] * static_cast<std::uint32_t>(H)) / T;
        found = true;
      }
    }
    if (found) M = *std::ranges::max_element(W);
  }
  // With M = 100, objectives 0 and 5 drop weights below 50, 1 and 2 those below 17, and 3 and 4
  // those below 80.
  if (g.settings.Data[212] != 0 && M > 0) {
    for (auto& w : W) {
      switch (p.Objective) {
        case 0:
        case 5:
          if (w * 2 < M) w = 0;
          break;
        case 1:
        case 2:
          if (w * 6 < M) w = 0;
          break;
        case 3:
        case 4:
          if (w * 5 < M * 4) w = 0;
          break;
        default:
          break;
      }
    }
  }
  if (M == 0) return chooseHyperAdvancedTech(g);
  return getWeightedChoiceInt(g.state->Random, W);
}

void aiTechSelect(Game& g, int player) {
  save::Player& p = g.state->Players[u(player)];
  const int rf = p.ResearchField;
  const bool due = (rf < kTechFields && p.FieldStatus[u(rf)] == 3) || p.Unknown323 != 0;
  // Cleared only after due has read it, so a request counts once and is not lost.
  p.Unknown323 = 0;
  if (!due) return;
  const int a = chooseTechApplication(g, player);
  const int field = techAppFieldOf(g, a);
  p.ResearchApp = static_cast<std::uint8_t>(a);
  p.ResearchField = static_cast<std::uint8_t>(field);
  if (field > 74) p.Unknown59D = 1;
}

// The techInfo table's bytes are copied out before computeAITechInfo and put back after it, so the
// table reads as it did before; anything else that call sets stays.
void allAITechSelect(Game& g) {
  State& s = *g.state;
  aiArena& ai = arena(g);
  const auto at = aiArena::at(techInfo);
  const auto size = kAnalysisTables[techInfo].Size;
  std::vector<std::uint8_t> kept(size);
  for (std::uint32_t k = 0; k < size; ++k) kept[k] = ai.u8(at + k);
  computeAITechInfo(g);
  for (std::uint32_t k = 0; k < size; ++k) ai.setU8(at + k, kept[k]);
  // The empires draw from one shared random source, so this order decides which draw each one
  // gets.
  for (int p = nPlayers(s) - 1; p >= 0; --p) {
    const save::Player& pl = s.Players[u(p)];
    if (pl.Eliminated != 0 || isHuman(pl)) continue;
    aiTechSelect(g, p);
    if (appKnown(pl, 62) && pl.Evolved == 0) {
      if (auto r = setupEvolutionaryUpgrade(g, p); !r)
        Logf(g, "All_AI_Tech_Select_: evolution of empire {}: {}", p, r.error().text());
    }
  }
}

}  // namespace starmantle::game
