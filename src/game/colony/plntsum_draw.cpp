/*
 * Paints one frame of the planet summary from the screen's shared state and the scanned field
 * number. drawPlanetSummaryScreen runs the parts in order, from background to send buttons, and
 * the first failure ends the frame with its error. A scanned number below 1000 names a star
 * directly, one from 1000 up is a star number plus 1000, and -1 means nothing is scanned. Markers,
 * ship line and status text read the ship entries and planet records, so those must be built
 * before a frame. Drawing also changes state: the marker pulse and the line's colour phase advance
 * here.
 */
#include "game/colony/plntsum_draw.h"

#include <algorithm>
#include <cstdlib>

#include "base/index.h"
#include "engine/engine.h"
#include "engine/line.h"
#include "game/colony/colony_helpers.h"
#include "game/colony/plntsum.h"
#include "game/colony/plntsum_ships.h"
#include "game/colony/plntsum_state.h"
#include "game/core/box_text.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/fleet/services.h"
#include "game/galaxy/fleet_box.h"
#include "game/galaxy/fleetbox.h"
#include "game/galaxy/galaxymap.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/poplimits.h"
#include "game/galaxy/ships.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

// Places in the executable image of the name tables that printRow reads through psEString, indexed
// by special, climate, gravity, mineral and size numbers.
constexpr std::uint32_t kPlntsumDrawSpecialNames = 0x18F9B8, kPlntsumDrawClimateNames = 0x18F990;
constexpr std::uint32_t kPlntsumDrawGravityNames = 0x192C74, kPlntsumDrawMineralNames = 0x192BF4;
constexpr std::uint32_t kPlntsumDrawSizeNames = 0x192BE0;
constexpr std::uint32_t kOwnerFormat = 0x179B94;   // "(%s)"
constexpr std::uint32_t kStatusFormat = 0x179B99;  // "%s%s"
constexpr std::uint32_t kColonyMark = 0x179B92, kOutpostMark = 0x179B90;
// One colour set for each status kind 0, 1 and 2; summaryScreenPrintScanned clamps the kind before
// indexing.
constexpr std::array<std::uint32_t, 3> kStatusColours{0x1822A0, 0x1822A8, 0x1822B0};
// Eight bytes are read at kMarkerColours but four at kLineColours, where they fill the second half
// of the ship line's pattern.
constexpr std::uint32_t kMarkerColours = 0x99502, kLineColours = 0x99512;
// The map pane's rectangle. Its middle, 443 + 180 / 2 = 533, appears as a plain number in the
// status line, and colonyOutpostMarkerXY has fixed offsets of its own, so moving the pane means
// changing those too.
constexpr int kMapX = 443, kMapY = 17, kMapW = 180, kMapH = 116;

CArg plntsumDrawNum(std::int64_t v) { return CArg{v}; }

std::string text(Game& g, int n, std::initializer_list<CArg> args) {
  return cSprintf(cFormat(hMessage(g, n)), args);
}

// Copies at most eight bytes; colours the image does not supply stay 0.
std::array<std::uint8_t, 8> classicColours(Game& g, std::uint32_t at) {
  std::array<std::uint8_t, 8> c{};
  auto b = g.exe->bytes(at, 8);
  std::copy_n(b.begin(), std::min<std::size_t>(8, b.size()), c.begin());
  return c;
}

// The row count is clamped to the record table's size, so loops bounded by it stay inside the
// table whatever the bar holds.
int listed(Game& g) { return std::clamp<int>(plntsumState(g).bar.rows, 0, kPsRecords); }

// sendChoice 0 stands for a colony ship and 1 for an outpost ship; psSendButton stores -1 when
// neither is chosen.
bool chosenKind(const planetSummaryState& ps) { return ps.sendChoice == 0 || ps.sendChoice == 1; }

std::pair<int, int> starXY(Game& g, int star, bool large) {
  return galaxyMapStarXY(g, star, kMapX, kMapY, kMapW, kMapH, 0, 0, large);
}

Result<void> drawRotatingPlanets(Game& g) {
  const State& s = *g.state;
  planetSummaryState& ps = plntsumState(g);
  for (int i = 0; i < kPsVisibleRows && ps.bar.first + i < listed(g); ++i) {
    // Unused records are filled with bytes of 255 and read as -1 here, so the range check skips
    // them before the planet is looked up.
    const int planet = ps.rec16(ps.bar.first + i, kPsPlanet);
    if (planet < 0 || planet >= kMaxPlanets) continue;
    const Planet& p = s.planet(planet);
    // The pictures are stored five sizes to a climate: climate 3 with size 2 gives 5 * 3 + 2 = 17.
    // A slot without a loaded picture leaves the row without a planet image.
    const int k = 5 * p.Climate + p.Size;
    if (k < 0 || k >= static_cast<int>(ps.rotating.size()) || !ps.rotating[u(k)]) continue;
    gfx::Picture& pic = *ps.rotating[u(k)];
    const int y = planetSummaryRowTop(g, i);
    // Centres the picture in a cell 86 wide and 25 high at x 18. A width of 40 gives (86 - 40) / 2
    // + 18 = 41; a picture larger than the cell gets a negative offset and spreads evenly past
    // both sides.
    if (auto r = engine::Draw(*g.e, (86 - pic.Width) / 2 + 18, (25 - pic.Height) / 2 + y + 45, pic);
        !r)
      return r;
  }
  return {};
}

// Runs as the callback of drawGenericVerticalScrollBar and paints the thumb as ten vertical lines
// side by side, shaded from colour 150 down to 145.
Result<void> fillSummaryScreenScrollBar(Game& g) {
  engine::Video& v = g.e->V;
  planetSummaryState& ps = plntsumState(g);
  const scrollBar& bar = ps.bar;
  v.SetWindow(421, 37, 431, 444);
  v.ClipOn();
  // A larger pos moves the thumb up. With track 400, h 100 and pos 50, t is 300 and the lines run
  // from y 338 to 437, which is exactly h pixels.
  const int t = bar.track - bar.h / 2 - bar.pos;
  for (int i = 0; i < 10; ++i) {
    engine::Line(v, static_cast<std::int16_t>(423 + i), static_cast<std::int16_t>(t + 38),
                 static_cast<std::int16_t>(423 + i), static_cast<std::int16_t>(t + bar.h + 37),
                 static_cast<std::uint8_t>(150 - (i + 1) / 2));
  }
  v.ClipOff();
  v.ResetWindow();
  // This picture goes on after the thumb and outside the clip window, so what it paints covers the
  // thumb; without it the bare thumb stays.
  if (!ps.pics[12]) return {};
  return engine::Draw(*g.e, 421, 37, *ps.pics[12]);
}

Result<void> printColonyOutpostMarker(Game& g, int x, int y, bool colony) {
  engine::Engine& e = *g.e;
  const planetSummaryState& ps = plntsumState(g);
  const std::string mark = g.exe->cstring(colony ? kColonyMark : kOutpostMark);
  const std::array<std::uint8_t, 8> base = classicColours(g, kMarkerColours);
  const int scanned = g.ms ? g.ms->scannedField : -1;
  font::Printer& p = e.text->P;
  if (scanned >= 0 && scanned <= 999) {
    // The pulse lives in record 0 and is shared by the markers of the frame. It shifts each colour
    // along the base set, held within 1 to 7: with pulse 2, entry 1 takes base colour 3 and entry
    // 6 takes 7 instead of running off the end. Entry 0 stays 0.
    const int pulse = ps.rec16(0, kPsPulse);
    std::array<std::uint8_t, 8> pulsed{};
    for (int i = 1; i < 8; ++i) pulsed[u(i)] = base[u(std::clamp(i + pulse, 1, 7))];
    p.SetStyle(0, pulsed);
    // The box behind the mark is sized from the style just set, so SetStyle has to come before
    // Width and Height.
    e.V.Fill(x + 6, y - 1, x + 6 + p.Width(mark), y + p.Height() - 1, 1);
  } else {
    p.SetStyle(0, base);
  }
  return e.text->Print(x + 6, y - 1, mark);
}

// Draws the pane back to front: ship line, box round the scanned star, ship markers, then the map
// itself, and last moves the pulse on for the next frame.
Result<void> wrapperForPlanetSummaryGalaxyMap(Game& g) {
  engine::Engine& e = *g.e;
  const State& s = *g.state;
  planetSummaryState& ps = plntsumState(g);
  e.V.SetWindow(kMapX, kMapY, kMapX + kMapW, kMapY + kMapH);
  e.V.ClipOn();
  const int scanned = g.ms ? g.ms->scannedField : -1;
  if (scanned != -1) {
    if (scanned < s.NumStars + 1000) {
      // Both forms of the scanned number are brought back to a plain star number, so 1012 and 12
      // ask for the same line.
      if (auto l = nearestShipDirectionalLine(g, scanned < 1000 ? scanned : scanned - 1000)) {
        std::array<std::uint8_t, 8> pattern{226, 227, 228, 229};
        auto tail = g.exe->bytes(kLineColours, 4);
        std::copy_n(tail.begin(), std::min<std::size_t>(4, tail.size()), pattern.begin() + 4);
        engine::DirectionalMultiColoredLine(
            e.V, static_cast<std::int16_t>(l->x0), static_cast<std::int16_t>(l->y0),
            static_cast<std::int16_t>(l->x1), static_cast<std::int16_t>(l->y1),
            g.ms->multiColoredLineStart, pattern);
        // The start steps through the eight pattern colours, which makes the line appear to run.
        // It moves just when a line was drawn, so the phase holds while there is none.
        g.ms->multiColoredLineStart =
            static_cast<std::int16_t>((g.ms->multiColoredLineStart + 1) % 8);
      }
    }
    const int star = scanned >= 1000 ? scanned - 1000 : scanned;
    if (star >= 0 && star < kMaxStars) {
      const auto [x, y] = starXY(g, star, true);
      const int owner = s.star(star).Owner;
      // The sum is cut to a byte on purpose of the palette: player colour 0 gives -44, which wraps
      // to 212. A star without an owner gets 226.
      const auto colour =
          static_cast<std::uint8_t>(owner < 0 ? 226 : 6 * s.player(owner).Color - 44);
      engine::Box(e.V, x - 1, y - 1, 9, 9, 1, colour);
    }
  }
  for (int i = 0; i < ps.nShips; ++i) {
    // Both tests are needed. Entries are cleared to 255, so the usable byte of an empty column is
    // nonzero and the ship number -1 is what rules it out; a ship already on its way to settle has
    // a number but a usable byte of 0.
    const bool colony =
        ps.ship16(i, kPsEntryColony) != -1 && ps.ship8(i, kPsEntryColonyUsable) != 0;
    const bool outpost =
        ps.ship16(i, kPsEntryOutpost) != -1 && ps.ship8(i, kPsEntryOutpostUsable) != 0;
    if (!colony && !outpost) continue;
    const auto at = colonyOutpostMarkerXY(g, i);
    if (!at) continue;
    if (auto r = printColonyOutpostMarker(g, at->first, at->second, colony); !r) return r;
  }
  e.V.ClipOff();
  e.V.ResetWindow();
  // Clipping is off again and the map comes after the markers, so anything it paints lands over
  // them.
  if (auto r = drawGalaxyMapBox(g, nullptr, kMapX, kMapY, kMapW, kMapH, 0, 0, 0, 0, 2, -1); !r)
    return r;
  // The step is kept in a single byte, and the signed cast turns 255 back into -1 so the pulse can
  // fall as well as rise.
  const auto [value, step] =
      nextMarkerPulse(ps.rec16(0, kPsPulse), static_cast<std::int8_t>(ps.rec8(0, kPsPulseStep)));
  ps.setRec16(0, kPsPulse, static_cast<std::int16_t>(value));
  ps.setRec8(0, kPsPulseStep, static_cast<std::uint8_t>(step));
  return {};
}

// Prints text centred at x in a style fitted to the width.
int fitted(Game& g, const std::string& t, int width, const std::array<std::uint8_t, 8>& c) {
  // The fitted style stays set for the caller's next print, and the returned height is that of the
  // fitted style, not of the one in use before.
  setFittedFontStyle(g, t, 2, 2, 0, width, 1, c);
  return g.e->text->P.Height();
}

// Prints one row: the name column inside its own clip window, then climate, gravity, minerals and
// size as a name above a figure, then the icons of ships under orders. A row without a valid
// planet prints nothing and is no error.
Result<void> printRow(Game& g, int i) {
  engine::Engine& e = *g.e;
  const State& s = *g.state;
  planetSummaryState& ps = plntsumState(g);
  font::Printer& p = e.text->P;
  const int row = ps.bar.first + i;
  const int planet = ps.rec16(row, kPsPlanet);
  if (planet < 0 || planet >= kMaxPlanets) return {};
  const Planet& pl = s.planet(planet);
  const int d = planetSummaryRowTop(g, i);
  const int owner = pl.Colony >= 0 ? s.colony(pl.Colony).Owner : -1;
  const std::array<std::uint8_t, 8> c = playerColors(g, owner, planetSummaryRowKind(g, i));
  e.V.SetWindow(18, std::max(d + 39, 0), 104,
                std::min(d + planetSummaryRowTop(g, i + 1) + 39, 479));
  e.V.ClipOn();
  p.SetStyle(1, c);
  int special = s.star(pl.Star).Special;
  if (special < 1 || special == 11) special = 0;
  // Just these star specials belong to a single planet. The name prints on the planet whose own
  // Special has the same value, so its neighbours at the star stay plain.
  const bool planetSpecial =
      special == 4 || special == 5 || special == 6 || special == 7 || special == 10;
  if (planetSpecial && special == pl.Special) {
    if (auto r = e.text->PrintCentered(61, d + 39, psEString(g, kPlntsumDrawSpecialNames, special));
        !r)
      return r;
  }
  p.SetStyle(2, c);
  // This height of style 2 is kept because the columns further down are placed by it after other
  // styles have been set.
  const int h2 = p.Height();
  const std::string name = planetNameNoPrime(g, planet);
  const int h = fitted(g, name, 86, c);
  // The name moves up by twice its fitted height: a height of 10 puts it at d + 69 and a height of
  // 12 at d + 65, leaving room for the owner line below.
  if (auto r = e.text->PrintCentered(61, d - 2 * h + 89, name); !r) return r;
  std::string race;
  if (owner >= 0) {
    race = save::CString(s.player(owner).RaceName);
  } else if (int guard = -1; starGuardedByMonster(g, pl.Star, guard)) {
    race = raceName(g, guard);
  }
  if (owner >= 0 || !race.empty()) {
    p.SetStyle(1, c);
    const std::string line = cSprintf(cFormat(g.exe->cstring(kOwnerFormat)), {race});
    if (auto r = e.text->PrintCentered(61, d - p.Height() + 87, line); !r) return r;
  }
  e.V.ClipOff();
  e.V.ResetWindow();

  const int y = d + 60 - h2;
  const std::string climate = psEString(g, kPlntsumDrawClimateNames, pl.Climate);
  const int hc = fitted(g, climate, 65, c);
  if (auto r = e.text->PrintCentered(140, y, climate); !r) return r;
  p.SetStyle(1, c);
  // When the climate name keeps the full height h2, the food figure lands at d + 64 like the other
  // columns; a smaller fitted name pulls it up by the difference.
  if (auto r = e.text->PrintCentered(140, d + 64 - h2 + hc,
                                     text(g, 321, {plntsumDrawNum(ps.rec16(row, kPsFood))}));
      !r)
    return r;
  p.SetStyle(2, c);
  const std::string gravity = psEString(g, kPlntsumDrawGravityNames, pl.Gravity);
  // The penalty is worked out for the viewing player, not for the planet's owner. Without one
  // there is no second line, so the gravity name drops by half its height to sit in the middle.
  const int penalty = productivityPenalty(g, s.PlayerNum, planet);
  if (penalty > 0) {
    if (auto r = e.text->PrintCentered(217, y, gravity); !r) return r;
    p.SetStyle(1, c);
    if (auto r = e.text->PrintCentered(217, d + 64, text(g, 322, {plntsumDrawNum(penalty)})); !r)
      return r;
  } else if (auto r = e.text->PrintCentered(217, y + h2 / 2, gravity); !r) {
    return r;
  }
  // Each entry holds the column's x, its name table, the index into it, the message number of the
  // figure and the record column that supplies the number.
  const std::array<std::tuple<int, std::uint32_t, int, int, int>, 2> columns{
      std::tuple{311, kPlntsumDrawMineralNames, static_cast<int>(pl.Minerals), 338, kPsProd},
      std::tuple{386, kPlntsumDrawSizeNames, static_cast<int>(pl.Size), 323, kPsMaxPop}};
  for (const auto& [x, table, index, figure, offset] : columns) {
    p.SetStyle(2, c);
    if (auto r = e.text->PrintCentered(x, y, psEString(g, table, index)); !r) return r;
    p.SetStyle(1, c);
    if (auto r = e.text->PrintCentered(x, d + 64,
                                       text(g, figure, {plntsumDrawNum(ps.rec16(row, offset))}));
        !r)
      return r;
  }
  if (ps.pics[13]) {
    gfx::Picture& icon = *ps.pics[13];
    // updateShipEtas writes 255 where no ship is under way, so a value below 128 is a real turn
    // count. The colony icon ends at x 102 and the outpost icon starts at 18, both resting on d +
    // 84.
    if (ps.rec8(row, kPsColonyTurns) < 128) {
      if (auto r = engine::Draw(e, 102 - icon.Width, d - icon.Height + 84, icon); !r) return r;
    }
    if (ps.rec8(row, kPsOutpostTurns) < 128) {
      if (auto r = engine::Draw(e, 18, d - icon.Height + 84, icon); !r) return r;
    }
  }
  return {};
}

Result<void> summaryScreenPrintData(Game& g) {
  for (int i = 0; i < kPsVisibleRows && plntsumState(g).bar.first + i < listed(g); ++i) {
    if (auto r = printRow(g, i); !r) return r;
  }
  return {};
}

Result<void> summaryScreenPrintScanned(Game& g) {
  const auto line = planetSummaryStatusLine(g);
  if (!line) return {};
  engine::Engine& e = *g.e;
  font::Printer& p = e.text->P;
  // The blocked form uses style 1, and its height alone sets the line's place; the usual form uses
  // style 2 with two more pixels in the sum.
  if (line->blocked) {
    p.SetStyle(1, classicColours(g, kStatusColours[1]));
    return e.text->PrintCentered(533, p.Height() / 2 + 143, line->text);
  }
  p.SetStyle(2, classicColours(g, kStatusColours[u(std::clamp(line->kind, 0, 2))]));
  return e.text->PrintCentered(533, (p.Height() + 2) / 2 + 143, line->text);
}

Result<void> drawSendButtons(Game& g) {
  planetSummaryState& ps = plntsumState(g);
  const std::array<std::pair<int, std::uint8_t>, 2> buttons{std::pair{386, ps.colonyBtn},
                                                            std::pair{413, ps.outpostBtn}};
  for (std::size_t k = 0; k < buttons.size(); ++k) {
    if (!ps.sendPics[k]) continue;
    gfx::Picture& pic = *ps.sendPics[k];
    // The button state doubles as the frame number, 0 for unavailable, 1 for offered and 2 for
    // chosen, held to the last frame the picture has. With two frames, state 2 shows frame 1.
    pic.CurrentFrame = std::min<int>(buttons[k].second, std::max(pic.Frames - 1, 0));
    if (auto r = engine::Draw(*g.e, 454, buttons[k].first, pic); !r) return r;
  }
  return {};
}

}  // namespace

// Moves the value by two and turns round once it has passed 2 on the way up or reached 0 on the
// way down. From 0 with step 1 the values run 2, 4, 2, 0 and then rise again.
std::pair<int, int> nextMarkerPulse(int value, int step) {
  value += 2 * step;
  if ((step > 0 && value > 2) || (step < 0 && value <= 0)) step = -step;
  return {value, step};
}

// Kind 0 is a row not under the pointer, 1 a scanned row, and 2 a scanned row that no ship of the
// chosen kind can reach. boxScanned is 255 when no row is scanned and so matches no screen row.
int planetSummaryRowKind(Game& g, int i) {
  const planetSummaryState& ps = plntsumState(g);
  if (i != ps.boxScanned) return 0;
  if (!chosenKind(ps)) return 1;
  return ps.canReachScanned != 0 ? 1 : 2;
}

// Builds the set from three palette numbers relative to the owner's colour block of six. For
// colour 2 and kind 0 they are 12 - 47, 12 - 49 and 12 - 45, which wrap to 221, 219 and 223. An
// owner outside the player range takes the fixed neutral row. The call also leaves its offset in
// g.zelFontColorsOffset.
std::array<std::uint8_t, 8> playerColors(Game& g, int owner, int kind) {
  auto b = [](int v) { return static_cast<std::uint8_t>(v); };
  int offset = 0, first = 0, last = 0;
  if (owner >= 0 && owner < kMaxPlayers) {
    const int c = 6 * g.state->player(owner).Color;
    static constexpr std::array<std::array<int, 3>, 3> kPlayer{
        {{-47, -49, -45}, {-46, -49, -44}, {-48, -49, -46}}};
    const auto& k = kPlayer[u(std::clamp(kind, 0, 2))];
    offset = c + k[0], first = c + k[1], last = c + k[2];
  } else {
    static constexpr std::array<std::array<int, 3>, 3> kNone{
        {{67, 64, 65}, {66, 64, 255}, {64, 0, 138}}};
    const auto& k = kNone[u(std::clamp(kind, 0, 2))];
    offset = k[0], first = k[1], last = k[2];
  }
  g.zelFontColorsOffset = b(offset);
  return fontColors2(g, 4, b(first), b(last));
}

// Chooses the text by the form of the scanned number. From 1000 up it relies on the reach flags
// and getETAToStar; below 1000 it reports g.fb->moveInfo, so scanSummaryBoxFields or another
// caller must have stored the trial for that star first.
std::optional<planetSummaryStatus> planetSummaryStatusLine(Game& g) {
  const State& s = *g.state;
  const planetSummaryState& ps = plntsumState(g);
  const int scanned = g.ms ? g.ms->scannedField : -1;
  if (scanned < 0) return std::nullopt;
  const int first = firstPlanetInSummaryList(g, scanned);
  if (ps.rec8(first, kPsBlocked) == 1 && first >= 0)
    return planetSummaryStatus{text(g, 324, {save::CString(s.star(scanned).Name)}), 1, true};
  const std::string format = g.exe->cstring(kStatusFormat);
  auto line = [&](const std::string& prefix, const std::string& name) {
    return cSprintf(cFormat(format), {prefix, name});
  };
  if (scanned >= 1000) {
    const int f = scanned - 1000;
    if (f >= s.NumStars || f >= kMaxStars) return std::nullopt;
    const std::string name = save::CString(s.star(f).Name);
    const bool seen = planetSummaryStarSeen(g, f);
    // Spectral class 6 is answered before reach is considered, so such a star gets its fixed
    // message even when a ship could go there.
    if (s.star(f).SpectralClass == 6) return planetSummaryStatus{hMessage(g, 325), 1};
    if (seen && !chosenKind(ps)) return planetSummaryStatus{line("", name), 0};
    if (seen && ps.reachStar[u(f)] != 0) {
      const int eta = getETAToStar(g, f);
      // An estimate of 0 or -1 means no usable figure, and the name then stands without a prefix.
      const std::string prefix = eta <= 0   ? std::string()
                                 : eta == 1 ? text(g, 336, {plntsumDrawNum(eta)})
                                            : text(g, 337, {plntsumDrawNum(eta)});
      return planetSummaryStatus{line(prefix, name), 2};
    }
    if (seen) return planetSummaryStatus{line(hMessage(g, 326), name), 1};
    // From here on the star has not been seen, so the texts give turns or a fixed message but not
    // its name.
    if (!chosenKind(ps)) return planetSummaryStatus{hMessage(g, 148), 0};
    if (ps.reachStar[u(f)] != 0) {
      const int eta = getETAToStar(g, f);
      const std::string t = eta <= 0   ? std::string()
                            : eta == 1 ? text(g, 331, {plntsumDrawNum(eta)})
                                       : text(g, 332, {plntsumDrawNum(eta)});
      return planetSummaryStatus{t, 2};
    }
    return planetSummaryStatus{hMessage(g, 327), 1};
  }
  if (!chosenKind(ps) || scanned >= kMaxStars) return std::nullopt;
  const std::string name = save::CString(s.star(scanned).Name);
  const shipMoveInfo& m = g.fb->moveInfo;
  if (m.canMove == 0) return planetSummaryStatus{hMessage(g, 328), 1};
  if (!planetSummaryStarSeen(g, scanned))
    return planetSummaryStatus{text(g, 332, {plntsumDrawNum(m.turns)}), 2};
  return planetSummaryStatus{text(g, m.turns == 1 ? 105 : 106, {plntsumDrawNum(m.turns), name}), 2};
}

std::optional<std::pair<int, int>> colonyOutpostMarkerXY(Game& g, int entry) {
  const State& s = *g.state;
  const planetSummaryState& ps = plntsumState(g);
  // An empty column holds -1, so the larger of the two is the entry's ship, and -1 remains when it
  // has neither kind.
  const int ship = std::max(ps.ship16(entry, kPsEntryColony), ps.ship16(entry, kPsEntryOutpost));
  if (ship < 0 || ship >= kMaxShips) return std::nullopt;
  const int at = s.ship(ship).Location;
  if (at >= 500 && at <= 999) {
    const shipStacks& k = *g.stacks;
    const int icon = ps.ship16(entry, kPsEntryIcon);
    if (icon < 0 || icon >= static_cast<int>(k.icon.size())) return std::nullopt;
    const shipIcon& i = k.icon[u(icon)];
    // Scales the ship's main map icon to the pane, with 21 as the origin on both axes (356 * 21 =
    // 7476, 291 * 21 = 6111). An icon at (221, 121) gives 71 + 445 = 516 and 29 + 17 = 46.
    return std::pair{(i.x * 356 - 7476) / 1000 + 445, (i.y * 291 - 6111) / 1000 + 17};
  }
  int star = at;
  // For these locations the star is found from the ship's exact coordinates, not from the location
  // number.
  if (at >= 1000 && at <= 1499) star = xyToStarID(g, s.ship(ship).X, s.ship(ship).Y);
  // A departing ship away from every star has no place on the pane.
  if (star < 0 || star >= kMaxStars) return std::nullopt;
  const auto [x, y] = starXY(g, star, true);
  return std::pair{x + 2, y};
}

std::optional<nearestShipLine> nearestShipDirectionalLine(Game& g, int t) {
  const State& s = *g.state;
  const planetSummaryState& ps = plntsumState(g);
  const int f = firstPlanetInSummaryList(g, t);
  if (f < 0 || (ps.foundColony == 0 && ps.foundOutpost == 0)) return std::nullopt;
  const bool colony = ps.colonyBtn == 1 ? true : ps.outpostBtn == 1 ? false : ps.foundColony != 0;
  const int ship = ps.rec16(f, colony ? kPsColonyShip : kPsOutpostShip);
  if (ship < 0 || ship >= kMaxShips) return std::nullopt;
  // kPsLowered holds the ship entry that last lowered the planet's cost, which is where the line
  // starts.
  const auto from = colonyOutpostMarkerXY(g, ps.rec16(f, kPsLowered));
  if (!from || ps.reachStar[u(t)] == 0 || s.ship(ship).Status == 1) return std::nullopt;
  const auto [x, y] = starXY(g, t, false);
  const int dx = std::abs(x - from->first + 4), dy = std::abs(y - from->second + 3);
  // A cheap distance without a square root: the longer side plus half the shorter. Sides of 8 and
  // 6 give 11 and a line is drawn; 6 and 6 give 9, too short to show beside the marker.
  const int distance = std::max(dx, dy) + std::min(dx, dy) / 2;
  if (distance <= 10) return std::nullopt;
  return nearestShipLine{from->first + (colony ? 7 : 8), from->second + 2, x + 2, y + 2};
}

Result<void> drawPlanetSummaryScreen(Game& g) {
  engine::Engine& e = *g.e;
  planetSummaryState& ps = plntsumState(g);
  // On request the background also goes to the back page and is copied on. The flag is then
  // cleared, so this happens once, and the page is set to off before the normal frame is drawn.
  if (g.fullDrawScreen) {
    e.V.SetPageBack();
    e.V.Fill(0, 0, 639, 479, 0);
    if (ps.pics[0]) {
      if (auto r = engine::Draw(e, 0, 0, *ps.pics[0]); !r) return r;
    }
    e.V.CopyBackToOff();
    g.fullDrawScreen = false;
    e.V.SetPageOff();
  }
  e.V.Fill(0, 0, 639, 479, 0);
  if (ps.pics[0]) {
    if (auto r = engine::Draw(e, 0, 0, *ps.pics[0]); !r) return r;
  }
  // Clears any window or clipping left over, so the parts below start from the whole screen.
  e.V.ResetWindow();
  e.V.ClipOff();
  if (auto r = drawRotatingPlanets(g); !r) return r;
  if (auto r = wrapperForPlanetSummaryGalaxyMap(g); !r) return r;
  auto bar =
      drawGenericVerticalScrollBar(g, ps.bar, [&g] { return fillSummaryScreenScrollBar(g); });
  if (!bar) return fail(bar.error());
  if (auto r = summaryScreenPrintData(g); !r) return r;
  if (g.ms && g.ms->scannedField >= 0) {
    if (auto r = summaryScreenPrintScanned(g); !r) return r;
  }
  return drawSendButtons(g);
}

}  // namespace starmantle::game
