/*
 * Turns a colony's buildings and population into a 6 x 6 grid of plots with satellites, roads and
 * vegetation, all held in g.cscr->surf, and draws roads and vegetation from there.
 * makeBldgArrayForColony seeds the generator, then layOut places, sorts and shuffles the plots
 * before it derives the roads, and the vegetation from those roads. The steps share one random
 * sequence, so adding, dropping or reordering a draw changes what follows. loadRoadListAnims has
 * to run before a layout, because the layout switches segments on without clearing old ones.
 */
#include "game/colony/colony_bldg.h"

#include <algorithm>
#include <utility>

#include "engine/engine.h"
#include "game/colony/colony_screen_state.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kColonyBldgBuildingTable = 0x17EB43;  // 49 records of 19 bytes
constexpr std::uint32_t kHousingKinds = 0xBA77C;    // 4 int16
constexpr std::uint32_t kCellOrder = 0xBA7CC;       // 36 (c, r) pairs, farthest first
constexpr std::uint32_t kRoadOrder = 0xB4D5B;       // 49 (c, r) pairs, farthest first
constexpr std::uint32_t kRoadNeighbours = 0xB4DE9;  // 4 (dc, dr, kind) triples
constexpr std::uint32_t kCorners = 0x182C9C;        // 7 x 7 (x, y) int32, column-major
constexpr std::uint32_t kCentres = 0x182E24;        // the same, for plot centres
constexpr std::uint32_t kRoadArchive = 0x182A09;
constexpr std::uint32_t kVeggieArchive = 0x18299C;
constexpr int kBuildings = 49;
constexpr int kOrbitalKind = 7;

colonySurface& surf(Game& g) { return g.cscr->surf; }
std::int32_t& plot(Game& g, int c, int r) {
  return surf(g).bldgs[static_cast<std::size_t>(c * 6 + r)];
}

// These four building ids stand for dwellings on the grid. That relies on the building table
// giving them the orbital kind, or a placed building with such an id would count as housing.
bool isHousing(std::int32_t v) { return v == 3 || v == 14 || v == 40 || v == 41; }

int draw(Game& g, int n) {
  return static_cast<int>(g.state->Random.Random(static_cast<std::uint32_t>(n)));
}

int clamp5(int v) { return std::clamp(v, 0, 5); }

// Corner (c, r) of a corner table, both coordinates.
std::int32_t corner(Game& g, std::uint32_t table, int c, int r, int which) {
  // Seven corners of 8 bytes make a column of 56, so the y of corner (2, 1) lies 112 + 8 + 4 = 124
  // bytes into the table. Indices off the 7 x 7 grid give 0.
  if (c < 0 || c > 6 || r < 0 || r > 6) return 0;
  return g.exe->i32(table + static_cast<std::uint32_t>(56 * c + 8 * r + 4 * which));
}

}  // namespace

int buildingKind(Game& g, int b) {
  if (b < 0 || b >= kBuildings) return 0;
  return g.exe->u8(kColonyBldgBuildingTable + static_cast<std::uint32_t>(19 * b + 8));
}

std::int32_t buildingTableCost(Game& g, int b) {
  if (b < 0 || b >= kBuildings) return 0;
  return g.exe->i32(kColonyBldgBuildingTable + static_cast<std::uint32_t>(19 * b + 2));
}

// Scans the whole grid for the lowest cost, counting a dwelling as 0. The first of equally cheap
// buildings wins, but a later dwelling replaces an earlier one. If nothing costs under 1000, the
// answer stays (0, 0).
plotCR findReplacementSlotForBuilding(Game& g, int code, int c, int r) {
  if (code < 0) return {c, r, false};
  plotCR best{0, 0, true};
  std::int32_t bestCost = 1000;
  for (int cc = 0; cc < 6; ++cc) {
    for (int rr = 0; rr < 6; ++rr) {
      const std::int32_t v = plot(g, cc, rr);
      if (isHousing(v)) {
        best = {cc, rr, true};
        bestCost = 0;
      } else if (const std::int32_t cost = buildingTableCost(g, v); cost < bestCost) {
        best = {cc, rr, true};
        bestCost = cost;
      }
    }
  }
  return best;
}

void insertBldgIntoArray(Game& g, int colony, int code, int k, bool groundCombat) {
  int housing = 0;
  for (const std::int32_t v : surf(g).bldgs) housing += isHousing(v) ? 1 : 0;
  plotCR at;
  // Insertions past the 36th have no plot of their own. A building overwrites another, while a
  // housing code comes back as not found and is dropped below.
  if (k >= 36) {
    at = findReplacementSlotForBuilding(g, code, -1, -1);
  } else if (groundCombat) {
    const auto a = kCellOrder + static_cast<std::uint32_t>(2 * k);
    at = {g.exe->u8(a), g.exe->u8(a + 1), true};
  } else {
    int empty = 0;
    for (int c = 0; c < 6; ++c) {
      for (int r = 0; r < 6; ++r) {
        if (plot(g, c, r) != 0) continue;
        // Picks evenly among the empty plots in one scan: the n-th one replaces the choice with
        // chance 1 in n. With three empty plots the first survives with 1 x 1/2 x 2/3 = 1/3.
        if (draw(g, ++empty) == 1) at = {c, r, true};
      }
    }
    if (empty == 0) at = findReplacementSlotForBuilding(g, code, -1, -1);
  }
  if (!at.found || at.c < 0 || at.c > 5 || at.r < 0 || at.r > 5) return;
  if (code != kHousingCode) {
    plot(g, at.c, at.r) = code;
    return;
  }
  static constexpr std::array<std::int32_t, 4> kLooks{14, 40, 41, 3};
  // The colony sets where the cycle of looks starts: colony 1 with no dwellings yet gets 40, then
  // 41, 3 and 14.
  plot(g, at.c, at.r) = kLooks[static_cast<std::size_t>((housing + colony) & 3)];
}

// Bubbles lower table kinds towards (0, 0) and leaves empty plots where they are. A dwelling is
// compared by the kind of the id it borrows. After six passes it stops, even if some pairs are
// still out of order.
void sortBldgArrayColumns(Game& g) {
  auto maybeSwap = [&g](std::int32_t& a, std::int32_t& b) {
    if (a == 0 || b == 0 || buildingKind(g, b) >= buildingKind(g, a)) return false;
    std::swap(a, b);
    return true;
  };
  for (int pass = 0; pass < 6; ++pass) {
    bool swapped = false;
    for (int c = 0; c < 5; ++c) {
      for (int r = 0; r < 5; ++r) {
        swapped |= maybeSwap(plot(g, c, r), plot(g, c + 1, r + 1));
        swapped |= maybeSwap(plot(g, c, r), plot(g, c + 1, r));
        swapped |= maybeSwap(plot(g, c, r), plot(g, c, r + 1));
      }
    }
    if (!swapped) return;
  }
}

plotCR getBldgCR(Game& g, int value) {
  int empty = 0;
  for (int c = 0; c < 6; ++c) {
    for (int r = 0; r < 6; ++r) {
      const std::int32_t v = plot(g, c, r);
      // The result is dropped, but the draw moves the sequence on, so later choices depend on how
      // many empty plots came before the match.
      if (v == 0) draw(g, ++empty);
      if (v == value) return {c, r, true};
    }
  }
  return {};
}

namespace {

// Swaps a housing look with a neighbour now and then, so that dwellings
// gather.
void housingClusterPass(Game& g) {
  for (int l = 0; l < 8; ++l) {
    const int value = g.exe->i16(kHousingKinds + static_cast<std::uint32_t>(2 * (l % 4)));
    const plotCR at = getBldgCR(g, value);
    if (!at.found) continue;
    bool swapped = false;
    for (int dc = 1; dc >= -1 && !swapped; --dc) {
      for (int dr = 1; dr >= -1 && !swapped; --dr) {
        // At an edge the clamp can turn a neighbour into the plot itself. A swap chosen there
        // changes nothing but still ends the search.
        const int tc = clamp5(at.c - dc), tr = clamp5(at.r - dr);
        if (plot(g, tc, tr) != 0) {
          // An occupied neighbour gets a second try, so it is taken with chance 1/3 + 2/3 x 1/3 =
          // 5/9, against 1/3 for an empty one.
          swapped = draw(g, 3) == 1 || draw(g, 3) == 1;
        } else {
          swapped = draw(g, 3) == 1;
        }
        if (swapped) std::swap(plot(g, at.c, at.r), plot(g, tc, tr));
      }
    }
  }
}

void building9Move(Game& g) {
  const plotCR at = getBldgCR(g, 9);
  if (at.found && plot(g, 1, 1) != 0) std::swap(plot(g, at.c, at.r), plot(g, 1, 1));
}

Result<void> layOut(Game& g, int colony, bool groundCombat) {
  colonySurface& s = surf(g);
  s.bldgs.fill(0);
  s.satellites.fill(-1);
  const Colony& col = g.state->colony(colony);
  int k = 0;
  std::size_t sat = 0;
  auto has = [&col](int b) { return col.Buildings[static_cast<std::size_t>(b)] != 0; };
  for (int i = 0; i < kBuildings; ++i) {
    // In ground combat the scan ends after the 18th placed building, so orbital ids beyond that
    // point are left out too.
    if (groundCombat && k >= 18) break;
    if (!has(i)) continue;
    if (buildingKind(g, i) == kOrbitalKind) {
      // Of 8, 40 and 41 at most one is shown: 41 hides the other two, and 8 hides 40.
      if (i == 8 && has(41)) continue;
      if (i == 40 && (has(8) || has(41))) continue;
      if (sat < s.satellites.size()) s.satellites[sat++] = static_cast<std::int16_t>(i);
    } else {
      insertBldgIntoArray(g, colony, i, k++, groundCombat);
    }
  }
  // One dwelling for every full three units of population, plus one, while plots remain: a
  // population of 7 asks for 2 + 1 = 3.
  for (int n = col.PopCount / 3 + 1; n > 0 && k < 36 && !(groundCombat && k >= 18); --n) {
    insertBldgIntoArray(g, colony, kHousingCode, k++, groundCombat);
  }
  sortBldgArrayColumns(g);
  if (!groundCombat) {
    housingClusterPass(g);
    building9Move(g);
  }
  // Roads must follow the last plot swap and precede the vegetation, which counts the roads around
  // each empty plot.
  buildRoadListBasedOnBldgList(g);
  if (!groundCombat) return buildVeggieListBasedOnBldgList(g, colony);
  for (veggieCell& v : s.veggies) v.on.fill(0);
  return {};
}

}  // namespace

Result<void> makeBldgArrayForColony(Game& g, int colony, bool groundCombat) {
  const std::uint32_t saved = g.state->Random.Get();
  g.state->Random.Set(
      static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(colony))));
  // The result is held rather than returned at once, so that the saved random state is put back
  // after a failure too.
  auto r = layOut(g, colony, groundCombat);
  g.state->Random.Set(saved);
  return r;
}

// Each corner owns up to two segments: kind 0 leads to (c, r + 1) and kind 1 to (c + 1, r). Where
// that neighbour is off the grid the number is -1. Kind 0 uses 0..41 and kind 1 uses 42..83.
void loadRoadListAnims(Game& g) {
  auto& roads = surf(g).roads;
  for (int c = 0; c < 7; ++c) {
    for (int r = 0; r < 7; ++r) {
      roadNode& n = roads[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
      n.on.fill(0);
      n.pic[0] = static_cast<std::int16_t>(r == 6 ? -1 : c * 6 + r);
      n.pic[1] = static_cast<std::int16_t>(c == 6 ? -1 : 42 + c * 7 + r);
    }
  }
}

void buildRoadListBasedOnBldgList(Game& g) {
  auto& roads = surf(g).roads;
  auto on = [&roads](int c, int r, int kind) {
    roads[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)]
        .on[static_cast<std::size_t>(kind)] = 1;
  };
  for (int c = 0; c < 6; ++c) {
    for (int r = 0; r < 6; ++r) {
      if (plot(g, c, r) == 0) continue;
      // An occupied plot gets one of its two near edges for certain, then each far edge with an
      // even chance. Those far edges need the seventh row and column.
      on(c, r, draw(g, 2) == 1 ? 0 : 1);
      if (draw(g, 2) == 2) on(c + 1, r, 0);
      if (draw(g, 2) == 2) on(c, r + 1, 1);
    }
  }
}

int nRoadsAroundCR(Game& g, int c, int r) {
  int n = 0;
  for (std::uint32_t i = 0; i < 4; ++i) {
    const std::uint32_t a = kRoadNeighbours + 3 * i;
    const int nc = c + g.exe->i8(a), nr = r + g.exe->i8(a + 1), kind = g.exe->u8(a + 2) & 1;
    if (nc < 0 || nc > 6 || nr < 0 || nr > 6) continue;
    n += surf(g)
             .roads[static_cast<std::size_t>(nc)][static_cast<std::size_t>(nr)]
             .on[static_cast<std::size_t>(kind)] != 0;
  }
  return n;
}

int veggieTypeForColony(Game& g, int colony) {
  const Colony& col = g.state->colony(colony);
  switch (g.state->planet(col.Planet).Climate) {
    case 0:
      return draw(g, 2) == 1 ? 5 : 9;
    case 1:
    case 2:
      return draw(g, 2) == 1 ? 6 : 4;
    case 3:
      return 8;
    case 5: {
      static constexpr std::array<int, 4> kTypes{7, 9, 11, 4};
      return kTypes[static_cast<std::size_t>(draw(g, 4) - 1)];
    }
    case 6:
      return 10;
    case 7:
      return 1;
    case 8:
    case 9: {
      static constexpr std::array<int, 4> kTypes{12, 3, 0, 2};
      return kTypes[static_cast<std::size_t>(draw(g, 4) - 1)];
    }
    default:
      return 4;
  }
}

Result<int> pickRandomVeggieAnimEntryForColonyCR(Game& g, int colony, int c, int r) {
  const int r8 = draw(g, 8);
  const int type = veggieTypeForColony(g, colony);
  // Each type has eight entries, and a larger c + r leans towards the lowest. At (5, 5) a draw of
  // 8 gives 7 - 5 = 2, while draws up to 6 give 0.
  return 8 * type + std::max(0, (r8 - 1) - (c + r) / 2);
}

Result<void> buildVeggieListBasedOnBldgList(Game& g, int colony) {
  colonySurface& s = surf(g);
  for (veggieCell& v : s.veggies) v.on.fill(0);
  const Colony& col = g.state->colony(colony);
  int owned = 0;
  for (int b = 1; b < kBuildings; ++b) owned += col.Buildings[static_cast<std::size_t>(b)] != 0;
  const std::string archiveName = g.exe->cstring(kVeggieArchive);
  for (int c = 0; c < 6; ++c) {
    for (int r = 0; r < 6; ++r) {
      if (plot(g, c, r) != 0) continue;
      const int roads = nRoadsAroundCR(g, c, r);
      // A plot with roads passes with chance (roads + 1) / 7, so 2/7 for one road and 5/7 for
      // four. A plot without roads goes on either way, at most spending one extra draw whose
      // result is unused.
      if (draw(g, 7) > roads + 1) {
        if (roads > 0) continue;
        draw(g, owned + 2);
      }
      veggieCell& v = s.veggies[static_cast<std::size_t>(c * 6 + r)];
      for (std::size_t slot = 0; slot < 2; ++slot) {
        if (draw(g, 3) != 1) continue;
        auto entry = pickRandomVeggieAnimEntryForColonyCR(g, colony, c, r);
        if (!entry) return fail(entry.error());
        auto pic = cached(g, archiveName, *entry);
        if (!pic) return fail(pic.error());
        const int w = (*pic)->Width, h = (*pic)->Height;
        v.on[slot] = 1;
        v.pic[slot] = static_cast<std::int16_t>(*entry);
        // The stored point is the middle of the picture's foot, as drawVeggieCR subtracts half the
        // width and the full height. For a 20 x 20 picture it lies -9..10 across and -4..15 down
        // from the plot centre.
        v.x[slot] = static_cast<std::int16_t>(bldgCoordsToCenteredScreenCoord(g, c, r, 0) +
                                              draw(g, w) - w / 2);
        v.y[slot] = static_cast<std::int16_t>(bldgCoordsToCenteredScreenCoord(g, c, r, 1) +
                                              draw(g, h) - h / 4);
      }
    }
  }
  return {};
}

std::int16_t crToXY(Game& g, int c, int r, int which) {
  return static_cast<std::int16_t>(corner(g, kCorners, c, r, which));
}

int bldgCoordsToCenteredScreenCoord(Game& g, int c, int r, int which) {
  return (corner(g, kCentres, c, r, which) + corner(g, kCentres, c + 1, r + 1, which)) / 2;
}

Result<std::shared_ptr<gfx::Picture>> cacheLoadBldg(Game& g, int c, int r, int id) {
  const std::string name = cSprintf(cFormat(eStr(g, 201)), {std::int64_t{(id - 1) / 10}});
  // Even rows number their plots by rising c, odd rows by falling c. Each building takes 36
  // entries, ten buildings to an archive: id 12 on plot (4, 2) uses archive number 1, entry 36 +
  // 12 + 4 = 52.
  const int serpentine = (r % 2 == 0) ? 6 * r + c : 6 * r + 5 - c;
  return cached(g, name, 36 * ((id - 1) % 10) + serpentine);
}

Result<void> drawRoadList(Game& g) {
  const std::string name = g.exe->cstring(kRoadArchive);
  for (std::uint32_t i = 0; i < 49; ++i) {
    // The table lists far segments first, so nearer ones are painted over them.
    const int c = g.exe->u8(kRoadOrder + 2 * i), r = g.exe->u8(kRoadOrder + 2 * i + 1);
    if (c > 6 || r > 6) continue;
    const roadNode& n = surf(g).roads[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
    for (std::size_t kind = 0; kind < 2; ++kind) {
      if (n.on[kind] == 0 || n.pic[kind] < 0) continue;
      auto pic = cached(g, name, n.pic[kind]);
      if (!pic) return fail(pic.error());
      if (auto d = engine::Draw(*g.e, 0, 0, **pic); !d) return d;
    }
  }
  return {};
}

Result<void> drawVeggieCR(Game& g, int c, int r, bool twoPasses) {
  if (c < 0 || c > 5 || r < 0 || r > 5) return {};
  const veggieCell& v = surf(g).veggies[static_cast<std::size_t>(c * 6 + r)];
  const std::string name = g.exe->cstring(kVeggieArchive);
  engine::Video& video = g.e->V;
  for (std::size_t slot = 0; slot < 2; ++slot) {
    if (v.on[slot] == 0) continue;
    auto pic = cached(g, name, v.pic[slot]);
    if (!pic) return fail(pic.error());
    gfx::Picture& p = **pic;
    video.SetWindow(0, 0, 639, 479);
    video.ClipOn();
    const int x = v.x[slot] - p.Width / 2, y = v.y[slot] - p.Height;
    Result<void> d{};
    if (twoPasses) d = engine::draw(*g.e, x, y, p, false);
    // If the optional first pass fails, this one is skipped, and clipping is still turned off
    // before the error is returned.
    if (d) d = engine::draw(*g.e, x, y, p, true);
    video.ClipOff();
    if (!d) return d;
  }
  return {};
}

}  // namespace starmantle::game
