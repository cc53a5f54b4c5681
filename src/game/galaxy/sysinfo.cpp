// The system display's info boxes: a planet's figures, the ships of a
// stack by kind, and the owners of a gate. Each box is measured first and
// then printed into a darkened box of that size.
#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "engine/engine.h"
#include "engine/text.h"
#include "game/core/box_draw.h"
#include "game/core/cformat.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/galaxy/classic_table.h"
#include "game/galaxy/poplimits.h"
#include "game/galaxy/ships.h"
#include "game/galaxy/stars.h"
#include "game/galaxy/sysdisplay.h"
#include "game/galaxy/system_display.h"

namespace starmantle::game {
namespace {

// Where printSpecialBuildingData reads seven 16-bit building numbers, in the order they are listed
// in the box.
constexpr std::uint32_t kSpecialBuildings = 0xA1C66;
constexpr int kSysinfoLeadersScreen = 29;
// The first text colour for each player Color. The second is 5 higher in the ship box and 6 higher
// in the gate box, so Color 4 gives 62 with 67 or 68.
constexpr std::uint8_t kSysinfoBanner[8] = {73, 98, 110, 32, 62, 148, 45, 85};

// Message numbers for eStr, indexed by the planet's own fields. The size, climate, mineral and
// gravity indexes go through mod, so a value out of range still picks an entry of its table.
constexpr int kSizeText[5] = {683, 480, 371, 360, 323};
constexpr int kClimateText[10] = {539, 719, 720, 721, 722, 399, 501, 184, 723, 303};
constexpr int kMineralText[5] = {684, 423, 685, 450, 686};
constexpr int kGravityText[3] = {687, 688, 689};
// Indexed by Special & 15. The caller skips Special 0 and 11, which print no line.
constexpr int kSpecialText[16] = {697, 698, 699, 700, 701, 702, 703, 704,
                                  705, 706, 707, 708, 693, 694, 695, 696};

// The line printer of the planet and ship info boxes: prints, or only
// measures the widest line.
struct infoBox {
  Game& g;
  bool draw;
  // Grows only while measuring; a drawing pass leaves it at 0, so only the first pass yields a
  // usable width.
  int widest = 0;
  // Kept by the planet box's code, not by line(). The ship box works out its height from the
  // number of kinds instead.
  int height = 0;

  // The indent counts only towards the measured width. When drawing, x must already include it, so
  // a caller that passes x + 3 also passes indent 3.
  Result<void> line(int x, int y, const std::string& text, int indent) {
    if (draw) return g.e->text->display(x, y, text, 0);
    widest = std::max(widest, indent + g.e->text->P.Width(text));
    return {};
  }
};

// The distance from the display's corner to its interior. The box and its text must both be
// shifted by it, or they come apart.
std::pair<int, int> sysinfoInteriorOffset(const systemDisplay& sd) {
  return sd.offscreen ? std::pair{3, 3} : std::pair{13, 47};
}

// A remainder that is never negative for a positive n, so that it can index a table: mod(-1, 8) is
// 7, where % alone would give -1.
int mod(int v, int n) { return ((v % n) + n) % n; }

// Must run before anything is measured, since widths and line height are taken from the printer's
// current style.
void planetInfoFont(Game& g) {
  font::Printer& p = g.e->text->P;
  p.SetStyle(2, fontColors2(g, 2, 60, 67));
  p.SetSpacing(1);
}

// The colony's special buildings, one line each; how many were printed.
Result<int> printSpecialBuildingData(Game& g, const Colony& colony, int x, int& y, infoBox& box,
                                     int lh) {
  // The caller uses this count to decide whether the planet's special still needs a gap above it.
  int n = 0;
  for (int i = 0; i < 7; ++i) {
    const int b = recordI16(g, kSpecialBuildings, 2, 7, i, 0, "Print_Special_Building_Data_");
    // The range check comes first because b indexes Buildings; an entry outside 0..48 is passed
    // over.
    if (b < 0 || b >= 49 || colony.Buildings[static_cast<std::size_t>(b)] == 0) continue;
    // The gap goes above the first building found, so a colony with none of them takes up no extra
    // room.
    if (n == 0) {
      const int gap = g.e->text->P.Style + 3;
      y += gap;
      box.height += gap;
    }
    y += lh;
    if (!box.draw) box.height += lh;
    // Building names follow one another among the tech names from 295: building 10 is name 305.
    auto name = techName(g, 295 + b);
    if (!name) return fail(name.error());
    if (auto r = box.line(x, y, *name, 0); !r) return fail(r.error());
    ++n;
  }
  return n;
}

}  // namespace

// Run twice with the same planet, first to measure and then to print. Any change to the spacing
// must move ly when drawing and box.height when measuring by the same amount, or the text outgrows
// its box.
Result<std::pair<int, int>> doPrintPlanetInfo(Game& g, int x, int y, int planet, bool draw) {
  const State& s = *g.state;
  const systemDisplay& sd = *g.sd;
  const int me = s.PlayerNum;
  const Planet& p = s.planet(planet);
  // The 12 stands for the first line, so only the lines below it add to the height. With lh 10 and
  // four plain lines the result is 12 + 30 + 2 = 44.
  infoBox box{g, draw, 0, 12};
  // The special buildings are listed only if the player has a ship or colony at this star or sees
  // everything; the other lines do not depend on it.
  const bool details = sd.playerHasShip || playerHasColony(s, me, p.Star) || seesAll(s);
  planetInfoFont(g);
  const int f = g.e->text->P.Height();
  const int lx = x + 6;
  int ly = y + 7;
  // These have no size, climate or population lines. The fixed height 14 is the starting 12 plus
  // the closing 2.
  if (p.Type == kAsteroidBelt || p.Type == kGasGiant) {
    if (auto r = box.line(lx, ly, hMessage(g, p.Type == kAsteroidBelt ? 352 : 351), 0); !r)
      return fail(r.error());
    return std::pair{box.widest, 14};
  }
  // A negative Colony means the planet is unsettled. Every field read from colony below depends on
  // this flag.
  const bool colonised = p.Colony >= 0;
  const Colony& colony = s.colony(p.Colony);
  // A colony carries its own climate, which takes precedence over the planet's.
  const int climate = colonised ? colony.Climate : p.Climate;

  std::string name = planetNameNoPrime(g, planet) + " ";
  if (colonised) {
    name += "(" + save::CString(s.player(mod(colony.Owner, 8)).RaceName);
    // An outpost gets message 353 in place of the closing bracket.
    name += colony.IsOutpost ? hMessage(g, 353) : std::string(")");
  }
  if (auto r = box.line(lx, ly, name, 0); !r) return fail(r.error());
  if (draw) planetInfoFont(g);

  // One row more than the font height, kept within a byte: a height of 9 gives 10.
  const int lh = (f + 1) % 256;
  // While measuring, ly stands still, which does no harm because line() ignores y then.
  const auto advance = [&] {
    if (draw) {
      ly += lh;
    } else {
      box.height += lh;
    }
  };
  advance();
  const std::string sizeLine =
      eStr(g, kSizeText[mod(p.Size, 5)]) + ", " + eStr(g, kClimateText[mod(climate, 10)]);
  if (auto r = box.line(lx, ly, sizeLine, 0); !r) return fail(r.error());
  advance();
  // The limit is worked out for the viewing player, even when someone else owns the colony.
  const std::int16_t limit = planetMaxPopulationForPlayer(g, planet, me);
  const std::string pop = colonised ? cSprintf(hMessage(g, 385), {colony.PopCount, limit})
                                    : cSprintf(hMessage(g, 354), {limit});
  if (auto r = box.line(lx, ly, pop, 0); !r) return fail(r.error());
  ly += lh;
  box.height += lh;
  std::string minerals = eStr(g, kMineralText[mod(p.Minerals, 5)]);
  // Gravity 1 is left out of the line; 0 adds message 687 and 2 adds 689.
  if (p.Gravity != 1) minerals += ", " + eStr(g, kGravityText[mod(p.Gravity, 3)]);
  if (auto r = box.line(lx, ly, minerals, 0); !r) return fail(r.error());

  int n = 0;
  if (colonised && details) {
    auto printed = printSpecialBuildingData(g, colony, lx, ly, box, lh);
    if (!printed) return fail(printed.error());
    n = *printed;
  }
  if (p.Special != 0 && p.Special != 11) {
    // After listed buildings the special follows directly as one more line; otherwise it gets its
    // own gap of 4.
    if (n == 0) {
      ly += 4;
      box.height += 4;
    }
    ly += lh;
    box.height += lh;
    if (auto r = box.line(lx, ly, eStr(g, kSpecialText[p.Special & 15]), 0); !r)
      return fail(r.error());
  }
  return std::pair{box.widest, box.height + 2};
}

Result<void> drawPlanetInfoBox(Game& g, int x, int y, int planet) {
  const auto [ox, oy] = sysinfoInteriorOffset(*g.sd);
  // The size does not depend on the position, so measuring at 0, 0 will do.
  auto size = doPrintPlanetInfo(g, 0, 0, planet, false);
  if (!size) return fail(size.error());
  // The text starts 6 to the right of the box corner, so adding 9 leaves 3 beyond the widest line.
  drawDarkenedBox(*g.e, x + ox, y + oy, size->first + 9, size->second + 4, 63);
  auto printed = doPrintPlanetInfo(g, x + ox, y + oy, planet, true);
  if (!printed) return fail(printed.error());
  return {};
}

// A node of 0..499 is a stack, and 5000 + n names just the ship at node n. Anything else prints
// nothing and measures 0 by 0.
Result<std::pair<int, int>> doPrintSystemShipData(Game& g, int x, int y, int node, bool draw) {
  const State& s = *g.state;
  const shipStacks& k = *g.stacks;
  font::Printer& p = g.e->text->P;
  // These offsets already include the interior offset: 18 is 13 + 5 and 54 is 47 + 7, while 8 and
  // 10 are 3 + 5 and 3 + 7. Callers therefore pass the plain corner. The choice here follows the
  // screen number but the box follows sd.offscreen, so the two must agree.
  const int tx = g.currentScreen == kSysinfoLeadersScreen ? x + 8 : x + 18;
  int ty = g.currentScreen == kSysinfoLeadersScreen ? y + 10 : y + 54;
  infoBox box{g, draw};
  const auto nodeShip = [&](int n) -> const Ship& {
    const int ship = n >= 0 && n < static_cast<int>(k.node.size())
                         ? k.node[static_cast<std::size_t>(n)].ship
                         : -1;
    return s.ship(ship);
  };
  // Players are 0..7, so a higher owner has no race or banner colour to show and the design name
  // stands alone.
  const bool monster = node >= 0 && node < 500 && nodeShip(node).Owner > 7;
  if (monster || (node >= 5000 && node < 5500)) {
    const Ship& ship = nodeShip(monster ? node : node - 5000);
    p.SetStyle(2, fontColors2(g, 1, 110, 115));
    p.SetSpacing(1);
    const std::string name = save::CString(ship.Design.Name);
    if (draw) {
      if (auto r = box.line(tx, ty, name, 0); !r) return fail(r.error());
      return std::pair{0, 0};
    }
    return std::pair{p.Width(name), p.Height()};
  }
  if (node < 0 || node >= 500) return std::pair{0, 0};
  const Ship& ship = nodeShip(node);
  const int o = ship.Owner;
  const int b = kSysinfoBanner[s.player(mod(o, 8)).Color % 8];
  p.SetStyle(2, fontColors2(g, 1, static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(b + 5)));
  p.SetSpacing(1);
  const auto counts = nShipsByTypeAtLocation(s, ship.X, ship.Y, o);
  // Counts the kinds present, not the ships, since each kind takes one line. Entry 0 is left out;
  // 1..3 are the support kinds and 4..9 the hull sizes.
  const int c = static_cast<int>(
      std::count_if(counts.begin() + 1, counts.end(), [](std::int16_t v) { return v != 0; }));
  const std::string heading =
      cSprintf(hMessage(g, 355), {save::CString(s.player(mod(o, 8)).RaceName)});
  if (auto r = box.line(tx, ty, heading, 0); !r) return fail(r.error());
  const int lh = (p.Height() + 1) % 256;
  for (int size = 0; size < 6; ++size) {
    const int m = counts[static_cast<std::size_t>(4 + size)];
    if (m <= 0) continue;
    ty += lh;
    auto hull = hullName(g, size, m != 1);
    if (!hull) return fail(hull.error());
    if (auto r = box.line(tx + 3, ty, cSprintf("%2d %s", {m, *hull}), 3); !r)
      return fail(r.error());
  }
  static constexpr int kSupport[3][2] = {{356, 357}, {358, 359}, {360, 361}};
  for (int kind = 0; kind < 3; ++kind) {
    const int m = counts[static_cast<std::size_t>(1 + kind)];
    if (m <= 0) continue;
    ty += lh;
    const std::string text = m == 1 ? cSprintf(hMessage(g, kSupport[kind][0]), {1})
                                    : cSprintf(hMessage(g, kSupport[kind][1]), {m});
    if (auto r = box.line(tx + 3, ty, text, 3); !r) return fail(r.error());
  }
  // One line for the heading and one for each kind: two kinds with lh 10 give 30.
  return std::pair{box.widest, (c + 1) * lh};
}

Result<void> drawShipInfoBox(Game& g, int x, int y, int node) {
  const auto [ox, oy] = sysinfoInteriorOffset(*g.sd);
  auto size = doPrintSystemShipData(g, x, y, node, false);
  if (!size) return fail(size.error());
  drawDarkenedBox(*g.e, x + ox, y + oy, size->first + 9, size->second + 4, 63);
  auto printed = doPrintSystemShipData(g, x, y, node, true);
  if (!printed) return fail(printed.error());
  return {};
}

// The width returned is that of the heading alone, and the caller wraps the whole text to it, so a
// long list of names makes the box taller rather than wider.
Result<std::pair<std::string, int>> gateInfoText(Game& g, int star, int kind) {
  const State& s = *g.state;
  font::Printer& p = g.e->text->P;
  static constexpr int kHeading[4] = {380, 378, 377, 379};
  if (kind < 0 || kind > 3) return std::pair{std::string(), 0};
  std::string t = hMessage(g, kHeading[kind]);
  const int w = p.Width(t);
  if (kind == 1 || kind == 2) return std::pair{t, w};
  if (star >= 0 && star < kMaxStars) {
    const Star& st = s.star(star);
    const std::uint8_t mask = kind == 0 ? st.DimensionalPortal : st.ArtemisNet;
    const int players = kind == 0 ? s.NumPlayers : kMaxPlayers;
    // Bit i of the mask stands for player i: a mask of 5 lists players 0 and 2. The portal gives
    // emperor names, the net race names.
    for (int i = 0; i < players && i < 8; ++i) {
      if (((mask >> i) & 1) == 0) continue;
      const Player& pl = s.player(i);
      t += save::CString(kind == 0 ? std::span<const std::uint8_t>(pl.EmperorName)
                                   : std::span<const std::uint8_t>(pl.RaceName)) +
           ", ";
    }
  }
  // Takes off the ", " left after the last name before the bracket is closed.
  if (t.size() > 1) t.resize(t.size() - 2);
  t += ")";
  return std::pair{t, w};
}

Result<void> printGateInfo(Game& g, int star, int kind, int x, int y) {
  engine::Engine& e = *g.e;
  const State& s = *g.state;
  const auto [ox, oy] = sysinfoInteriorOffset(*g.sd);
  const int b = kSysinfoBanner[s.player(s.PlayerNum).Color % 8];
  // Set before gateInfoText, which measures the heading in the current style.
  e.text->P.SetStyle(
      1, fontColors2(g, 1, static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(b + 6)));
  auto text = gateInfoText(g, star, kind);
  if (!text) return fail(text.error());
  const auto& [t, w] = *text;
  // The same width serves for measuring and printing, so the lines break at the same places in
  // both.
  const int width = w + 2;
  auto n = e.text->FormattedMaxWidth(width, t, engine::JustifyLeft);
  if (!n) return fail(n.error());
  auto m = e.text->FormattedMaxHeight(width, t);
  if (!m) return fail(m.error());
  drawDarkenedBox(e, x + ox, y + oy, *n + 12, *m + 5, 63);
  return e.text->PrintParagraph(x + ox + 7, y + oy + 5, width, t, engine::JustifyLeft);
}

}  // namespace starmantle::game
