/*
 * Draws the colony screen on the off page, from the background up to the captions and the cluster
 * at the pointer. A full draw paints the background, roads, planet pane, buildings and satellites
 * and copies them to the back page; the panels, texts and fields are then drawn on top in each
 * call. The functions share the colony named by g.colonyHandle, the plots and scanned items in
 * g.cscr and the fullDraw flag in g.col. The printer's font is shared too, so it is set again
 * before printing.
 */
#include "game/colony/colony_draw.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/engine.h"
#include "engine/field_draw.h"
#include "engine/fileanim.h"
#include "engine/glass.h"
#include "engine/remap.h"
#include "engine/text.h"
#include "game/colony/colony_bldg.h"
#include "game/colony/colony_helpers.h"
#include "game/colony/colony_pop.h"
#include "game/colony/colony_screen.h"
#include "game/colony/colony_screen_state.h"
#include "game/colony/services.h"
#include "game/core/box_draw.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/galaxy/poplimits.h"
#include "game/report/services.h"
#include "game/turn/rules_common.h"
#include "game/turn/turn_production.h"
#include "gfx/picture.h"
#include "host/system.h"

namespace starmantle::game {
namespace {

// Colour sets in the game data lie 8 bytes apart: the special sets are picked by blink phase, the
// banner sets by a player's colour.
constexpr std::uint32_t kHighlightColours = 0x182C26;
constexpr std::uint32_t kSpecialColours = 0x182C46;
constexpr std::uint32_t kBannerColours = 0x182C56;
constexpr std::uint32_t kUnitNames = 0x17FFA6;  // 12-byte records
constexpr std::uint32_t kColonyDrawCellOrder = 0xBA7CC;  // 36 (c, r) pairs, farthest first
constexpr std::uint32_t kColonyDrawMinSpace = 0x183684;

font::Colors colours(Game& g, std::uint32_t at) { return classicColourSet(g, at); }

CArg colonyDrawNum(std::int64_t v) { return CArg{v}; }

font::Printer& printer(Game& g) { return g.e->text->P; }

// The normal colony font with the special set as its colours (blinking
// texts pass the blink phase).
void normalFont(Game& g, int style) { setColonyFontTo(g, style); }

// These four plot values share one name, E-string 322.
bool colonyDrawIsHousing(int v) { return v == 3 || v == 14 || v == 40 || v == 41; }

// A -1 in either coordinate means that no plot is scanned.
bool scannedPlot(const colonyScreenState& cs) { return cs.scannedC != -1 && cs.scannedR != -1; }

// Plots are stored six to each c: (2, 3) is entry 15.
std::int32_t plotValue(const colonyScreenState& cs, int c, int r) {
  return cs.surf.bldgs[static_cast<std::size_t>(c * 6 + r)];
}

// The picture copied into a blank 120 x 120 bitmap at (x, y) with the
// glass colours cleared.
Result<std::shared_ptr<gfx::Picture>> intoBlank(gfx::Picture& pic, int x, int y) {
  auto bm = std::make_shared<gfx::Picture>(gfx::NewBlankBitmap(120, 120));
  if (auto r = bm->AddPicture(x, y, pic); !r) return fail(r.error());
  bm->MaskOutColors(240, 255);
  return bm;
}

Result<void> drawWholeScreenClip(Game& g, int x, int y, gfx::Picture& pic) {
  engine::Video& v = g.e->V;
  v.SetWindow(0, 0, 639, 479);
  v.ClipOn();
  auto r = engine::Draw(*g.e, x, y, pic);
  // Clipping is switched off before the result is returned, so a failed draw doesn't leave it on
  // for later drawing.
  v.ClipOff();
  return r;
}

Result<void> drawInfoBackground(Game& g) {
  darkenFill(*g.e, 0, 0, 640, 150);
  const Colony& c = g.state->colony(g.colonyHandle);
  bool lifted = false;
  // Bounded by the size of the colonist array as well as by PopCount. One colonist out of place is
  // enough to choose the other background.
  for (int i = 0; i < std::min<int>(c.PopCount, kMaxColonists); ++i)
    lifted = lifted || !c.Colonists[static_cast<std::size_t>(i)].InPlace();
  auto pic = cAnimsColony(g, lifted ? 4 : 3);
  if (!pic) return fail(pic.error());
  // A missing picture without an error means there is nothing to draw.
  if (!*pic) return {};
  return engine::Draw(*g.e, 0, 0, **pic);
}

Result<void> drawPane(Game& g) {
  const State& s = *g.state;
  const colonyScreenState& cs = *g.cscr;
  normalFont(g, 3);
  const Star& st = s.star(cs.sysStar);
  // One row of 24 pixels for each of the star's five planet slots. A negative entry is an empty
  // slot, which gets only the dot at the left.
  for (int i = 0; i < 5; ++i) {
    const int y = 24 + 24 * i;
    const int pl = st.Planets[static_cast<std::size_t>(i)];
    if (pl >= 0) {
      const Planet& p = s.planet(pl);
      // A colonised planet shows the climate stored with its colony, which may differ from the
      // planet's own.
      const int climate = p.Colony >= 0 ? s.colony(p.Colony).Climate : p.Climate;
      // Types 1 and 2 have one picture each. Otherwise there are five sizes per climate, starting
      // at entry 11: climate 2 with size 3 gives 24.
      const int entry = p.Type == 1 ? 63 : p.Type == 2 ? 62 : 5 * climate + p.Size + 11;
      auto pic = cached(g, "COLSYSDI.LBX", entry);
      if (!pic) return fail(pic.error());
      if (auto r = drawCentered(g, 22, y + 14, **pic); !r) return r;
      // Reset for each planet, because planetSummaryString with a style switches the shared font
      // to the owner's colours. That happens while the arguments are evaluated, so the text is
      // printed in those colours.
      normalFont(g, 1);
      if (auto r = g.e->text->PrintParagraph(35, 31 + 24 * i, 82, planetSummaryString(g, pl, 1),
                                             engine::JustifyLeft);
          !r)
        return r;
    }
    auto dot = cached(g, "COLSYSDI.LBX", 65);
    if (!dot) return fail(dot.error());
    if (auto r = drawCentered(g, 9, y + 12, **dot); !r) return r;
  }
  return {};
}

Result<void> drawPaneMarker(Game& g) {
  const State& s = *g.state;
  const int pl = s.colony(g.colonyHandle).Planet;
  if (pl < 0) return {};
  auto pic = cached(g, "COLSYSDI.LBX", 64);
  if (!pic) return fail(pic.error());
  gfx::Picture& p = **pic;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(g.sys->Elapsed()).count();
  // Counts through six steps of half a second and holds the last frame if the picture has fewer:
  // at 1700 ms the step is 3.
  p.CurrentFrame = std::min<int>(static_cast<int>(ms / 500 % 6), std::max(p.Frames - 1, 0));
  // Lands on the dot that drawPane puts at x 9 in the row of this orbit, 12 pixels below the row's
  // top.
  return drawCentered(g, 9, 36 + 24 * s.planet(pl).Orbit, p);
}

Result<std::shared_ptr<gfx::Picture>> troopPicture(Game& g, int colony, int kind) {
  const State& s = *g.state;
  const Colony& c = s.colony(colony);
  const Player& me = s.player(s.PlayerNum);
  int k = 0;
  if (kind == 0) {
    k = me.AppStatus[144] == 3 ? 8 : 7;
  } else {
    k = me.AppStatus[24] == 3 ? 10 : 9;
  }
  // Each race has a run of 13 entries: race 2 with picture 7 is entry 33.
  return cached(g, "RACEICON.LBX", 13 * s.player(c.Owner).Race + k);
}

Result<void> drawTroops(Game& g) {
  const Colony& c = g.state->colony(g.colonyHandle);
  for (const troopPlace& t : colonyTroopPlaces(c.Marines, c.Armor)) {
    auto pic = troopPicture(g, g.colonyHandle, t.kind);
    if (!pic) return fail(pic.error());
    gfx::Picture& p = **pic;
    // The pictures stand on the bottom edge of the screen, whatever their height.
    const int y = 479 - p.Height;
    // With a count there is one picture and a number beside it; otherwise one picture is drawn per
    // slot.
    if (t.count) {
      if (auto r = engine::Draw(*g.e, 30 * t.slot, y, p); !r) return r;
      normalFont(g, 3);
      const int n = t.kind == 0 ? c.Marines : c.Armor;
      if (auto r = g.e->text->Print(30 * t.slot + 30, y, fmtE(g, 124, {colonyDrawNum(n)})); !r)
        return r;
    } else {
      for (int i = 0; i < t.slots; ++i) {
        if (auto r = engine::Draw(*g.e, 30 * (t.slot + i), y, p); !r) return r;
      }
    }
  }
  return {};
}

Result<void> drawLeader(Game& g) {
  const State& s = *g.state;
  const int me = s.PlayerNum;
  // The number indexes the star's officers, so a player outside the array has no leader to show.
  if (me < 0 || me >= kMaxPlayers) return {};
  const int leader = s.star(g.cscr->starHandle).Officer[static_cast<std::size_t>(me)];
  if (leader < 0) return {};
  // A failure in preparing the remap colours is only logged, and the leader is drawn all the same.
  if (auto buf = cached(g, "BUFFER0.LBX", 0); !buf) {
    logOnce(g, buf.error().text());
  } else if (auto r = engine::CalculatePictureRemapColors(*g.e, **buf); !r) {
    logOnce(g, r.error().text());
  }
  // The order matters: the second picture lies over the first, 6 pixels further in both
  // directions.
  for (auto [code, x, y] : {std::array<int, 3>{33, 544, 351}, std::array<int, 3>{30, 550, 357}}) {
    auto pic = cAnimsColony(g, code);
    if (!pic) return fail(pic.error());
    if (!*pic) continue;
    if (auto r = engine::Draw(*g.e, x, y, **pic); !r) return r;
  }
  normalFont(g, 2);
  const Leader& l = s.leader(leader);
  // With no waiting time left the name is printed on a darkened strip; until then a text with the
  // remaining ETA stands in its place.
  if (l.ETA <= 0) {
    darkenFill(*g.e, 550, 433, 623, 442);
    return g.e->text->PrintCentered(586, 433, save::CString(l.Name));
  }
  return g.e->text->PrintCentered(586, 433, fmtE(g, 285, {colonyDrawNum(l.ETA)}));
}

Result<void> drawProductionRows(Game& g) {
  // Pairs of resource and y. Resource 3 is shown at the top, above 0, 1 and 2.
  static constexpr std::array<std::pair<int, int>, 4> kRows{{{3, 32}, {0, 64}, {1, 94}, {2, 124}}};
  for (auto [resource, y] : kRows) {
    if (auto r = drawColonyProdBoth(g, g.colonyHandle, resource, 128, y, 301, 20, false); !r)
      return r;
  }
  return {};
}

Result<void> drawJobRows(Game& g) {
  colonyScreenState& cs = *g.cscr;
  for (int job = 0; job < 3; ++job) {
    const auto j = static_cast<std::size_t>(job);
    // Points into the screen state, so each job works on its own 42 references and its own count,
    // coordinates and field.
    const popRowRef row{&cs.popRef[42 * j], &cs.popCount[j], &cs.popCoord[j], &cs.jobF[j]};
    if (auto r = doColonyInfoPopStuffForPop(g, g.colonyHandle, job, kPopDraw, 310, 62 + 30 * job,
                                            510, true, row);
        !r)
      return fail(r.error());
  }
  // Drawn after the three rows, so that the caption isn't covered by them.
  if (g.col->scannedPop != -1)
    return printScannedString(g, colonyPopString(g, g.colonyHandle, g.col->scannedPop));
  return {};
}

Result<void> drawTitleAndPopulation(Game& g) {
  const State& s = *g.state;
  const Colony& c = s.colony(g.colonyHandle);
  font::Printer& p = printer(g);
  const std::string name = planetName(g, c.Planet);
  const int blink = blinkPhase(g);
  // With Occupation set, the title holds the colony's type and name in the normal font; otherwise
  // it is the name alone, in alternating colours.
  if (c.Occupation != 0) {
    normalFont(g, 4);
    p.SetSpacing(2);
    if (auto r = g.e->text->PrintCentered(320, 0,
                                          fmtE(g, 97, {colonyTypeString(g, g.colonyHandle), name}));
        !r)
      return r;
  } else {
    setColonyFontToRed(g, 4, blink);
    p.SetSpacing(2);
    if (auto r = g.e->text->PrintCentered(320, 0, fmtE(g, 181, {name})); !r) return r;
  }
  const statusText st = colonyStatusText(g, g.colonyHandle);
  if (st.estring != 0) {
    if (st.blinks) {
      setColonyFontToRed(g, 4, blink);
    } else {
      normalFont(g, 4);
    }
    p.SetSpacing(2);
    if (auto r = g.e->text->Print(0, 0, eStr(g, st.estring)); !r) return r;
  }
  // The fractions are thousandths of a colonist summed over their entries. Five colonists and
  // fractions adding up to 1250 are printed as 6 and 250.
  int f = 0, growth = 0;
  for (std::size_t i = 0; i < c.PopFraction.size(); ++i) f += c.PopFraction[i];
  for (std::size_t i = 0; i < c.PopGrowth.size(); ++i) growth += c.PopGrowth[i];
  normalFont(g, 2);
  p.SetSpacing(2);
  const int people = sumColonists(g, g.colonyHandle, -1, -1, -1, -1);
  if (auto r = g.e->text->PrintRight(
          638, 3,
          fmtE(g, 424,
               {colonyDrawNum(people + f / 1000), colonyDrawNum(f % 1000), colonyDrawNum(growth)}));
      !r)
    return r;
  // Leaves the shared printer with style 3 and spacing 1, so the wider spacing used here doesn't
  // carry over.
  normalFont(g, 3);
  p.SetSpacing(1);
  return {};
}

Result<void> drawBuildBox(Game& g) {
  const State& s = *g.state;
  const Colony& c = s.colony(g.colonyHandle);
  const int code = c.Queue[0];
  const int race = s.player(c.Owner).Race;
  engine::Video& v = g.e->V;
  // Collects the result of whichever case runs, so that clipping can be switched off before an
  // error is returned.
  Result<void> drawn{};
  auto centred = [&](Result<std::shared_ptr<gfx::Picture>> pic, int x, int y) -> Result<void> {
    if (!pic) return fail(pic.error());
    if (!*pic) return {};
    return drawCentered(g, x, y, **pic);
  };
  using K = buildBoxArt::Kind;
  const buildBoxArt art = colonyBuildBoxArt(g, code);
  switch (art.kind) {
    case K::shipPicture:
      drawn = remapDrawShipSegNCentered(g, art.x, art.y, art.n);
      break;
    case K::raceIcon:
      drawn = centred(cached(g, "RACEICON.LBX", 13 * race + art.n), art.x, art.y);
      break;
    case K::android:
      drawn = centred(peopleAnim(g, 0, 4, race), art.x, art.y);
      break;
    case K::building:
      drawn = drawCurrentBuilding2(g, art.x, art.y, code);
      break;
    case K::shipRecord:
      // Keeps a large ship picture inside the build box.
      v.SetWindow(517, 17, 639, 158);
      v.ClipOn();
      drawn = remapDrawShipCentered(g, art.x, art.y, art.n);
      v.ClipOff();
      break;
    case K::none:
      break;
  }
  if (!drawn) return drawn;
  const std::int32_t cost = colonyProductCost(g, c, code);
  // While something is pending the bar is drawn full, whatever Production holds.
  if (auto r = drawColonyPCBar(g, 606, 43, cost, c.Pending != 0 ? cost : c.Production); !r)
    return r;
  normalFont(g, 1);
  auto minSpace = g.exe->bytes(kColonyDrawMinSpace, 6);
  if (auto r = g.e->text->SqueezePrintParagraph(522, 38, 112, 141, selectionName(g, code),
                                                engine::JustifyCentre, false, minSpace);
      !r)
    return r;
  if (c.AutoBuild != 0) {
    printer(g).SetStyleShadow(1, colours(g, kHighlightColours), 1);
    if (auto r = g.e->text->PrintCentered(578, 28, eStr(g, 189)); !r) return r;
  }
  normalFont(g, 0);
  if (auto r = g.e->text->Print(
          531, 103,
          fmtE(g, 32, {colonyDrawNum(calculateCurrentProductionTurnCount(g, g.colonyHandle))}));
      !r)
    return r;
  // The stored 16-bit values are read as unsigned, so -5536 shows as 60000. The sum is made in int
  // and doesn't wrap.
  const int paid = static_cast<std::uint16_t>(c.Production) + static_cast<std::uint16_t>(c.Pending);
  return g.e->text->PrintRight(
      625, 103, fmt::format("{} / {}", paid, static_cast<std::uint16_t>(cost & 0xFFFF)));
}

Result<void> drawScannedTexts(Game& g) {
  const colonyScreenState& cs = *g.cscr;
  const Colony& c = g.state->colony(g.colonyHandle);
  if (cs.scannedMilitary == 0 || cs.scannedMilitary == 1) {
    // Unit names are numbered one above the scanned kind: 0 reads Marines and name 1, 1 reads
    // Armor and name 2.
    const int n = cs.scannedMilitary == 0 ? c.Marines : c.Armor;
    if (auto r = printScannedString(
            g, fmtE(g, 14, {colonyDrawNum(n), unitName(g, cs.scannedMilitary + 1)}));
        !r)
      return r;
  }
  if (cs.scannedSat != -1) {
    auto name = techName(g, 295 + cs.scannedSat);
    if (!name) return fail(name.error());
    if (auto r = printScannedString(g, *name); !r) return r;
  }
  // These captions share one place on the screen, so a scanned plot, drawn last, covers the
  // others.
  if (scannedPlot(cs)) {
    auto name = crBuildingName(g, plotValue(cs, cs.scannedC, cs.scannedR));
    if (!name) return fail(name.error());
    return printScannedString(g, *name);
  }
  return {};
}

}  // namespace

void setColonyFontToRed(Game& g, int style, int n) {
  // Does nothing without an engine, so a text function that sets the font can still return its
  // text when there is no screen.
  if (!g.e || !g.e->text) return;
  font::Printer& p = printer(g);
  // The phase is held to 0 or 1, as only two sets are used; phase 1 reads the set 8 bytes further
  // on.
  const font::Colors special =
      colours(g, kSpecialColours + 8 * static_cast<std::uint32_t>(std::clamp(n, 0, 1)));
  p.SetOutlineColor(80, 80);
  p.SetStyleShadow(style, special, 1);
  p.Highlight = colours(g, kHighlightColours);
  p.Special = special;
}

void setColonyFontToPlayer(Game& g, int style, int player) {
  if (!g.e || !g.e->text) return;
  font::Printer& p = printer(g);
  const int colour = g.state->player(player).Color;
  p.SetOutlineColor(80, 80);
  // The owner's colour number selects the set: colour 3 is read 24 bytes after the first.
  p.SetStyleShadow(style, colours(g, kBannerColours + 8 * static_cast<std::uint32_t>(colour)), 1);
  p.Highlight = colours(g, kHighlightColours);
  p.Special = colours(g, kSpecialColours);
}

int blinkPhase(Game& g) {
  if (!g.sys) return 0;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(g.sys->Elapsed()).count();
  // Changes every 300 ms: 0 up to 299 ms, 1 up to 599, then 0 again. Callers that use it in the
  // same frame blink together. Without a host it stays at 0.
  return static_cast<int>(ms / 300 % 2);
}

std::string colonyTypeString(Game& g, int colony) {
  switch (g.state->colony(colony).Specialty) {
    case 0:
      return eStr(g, 600);
    case 1:
      return eStr(g, 601);
    case -1:
      return eStr(g, 12);
    default:
      return eStr(g, 602);
  }
}

std::string unitName(Game& g, int k) {
  // The first four bytes of a 12-byte record hold the address of the name, so unit 2 is looked up
  // 24 bytes into the table.
  const std::uint32_t at = g.exe->u32(kUnitNames + 12 * static_cast<std::uint32_t>(k));
  // The name is found through a pointer of the data: one that leads
  // outside the data gives no name rather than ending the run.
  if (g.exe->at(at).empty() && !(g.exe->orig && g.exe->orig->At(at))) {
    logOnce(g, fmt::format("ground unit {}: no name at {:#x}", k, at));
    return {};
  }
  return g.exe->cstring(at);
}

// Takes a plot value. The four values above and 8 have names among the E-strings; the rest are
// looked up as buildings.
Result<std::string> crBuildingName(Game& g, int id) {
  if (colonyDrawIsHousing(id)) return eStr(g, 322);
  if (id == 8) return eStr(g, 452);
  return techName(g, 295 + id);
}

// Also changes the shared font when the planet has a colony and style isn't -1. Callers that only
// want the text pass -1.
std::string planetSummaryString(Game& g, int planet, int style) {
  const State& s = *g.state;
  const Planet& p = s.planet(planet);
  auto name = [&g](std::initializer_list<int> table, int i) {
    // A value outside the table gives an empty text instead of reading past its end.
    if (i < 0 || i >= static_cast<int>(table.size())) return std::string();
    return eStr(g, *(table.begin() + i));
  };
  const std::string size = name({502, 604, 605, 606, 607}, p.Size);
  const std::string gravity = name({361, 12, 603}, p.Gravity);
  const std::string minerals = name({546, 423, 12, 450, 547}, p.Minerals);
  if (p.Type == 1) return fmtE(g, 70, {eStr(g, 186)});
  if (p.Type == 2) return fmtE(g, 70, {eStr(g, 306)});
  if (p.Type != 3) return {};
  if (p.Colony < 0) {
    const std::string climate = name({539, 719, 720, 721, 722, 399, 501, 184, 723, 303}, p.Climate);
    return fmtE(g, 44, {size, climate, gravity, minerals, eStr(g, 12)});
  }
  const Colony& c = s.colony(p.Colony);
  if (style != -1) setColonyFontToPlayer(g, style, c.Owner);
  return fmtE(g, 41,
              {save::CString(s.player(c.Owner).RaceName), gravity, minerals,
               fmtE(g, 8,
                    {colonyDrawNum(c.PopCount),
                     colonyDrawNum(planetMaxPopulationForPlayer(g, planet, c.Owner))})});
}

// Up to eight units get a slot each; from nine on, each kind present takes three slots and shows a
// number. Five marines and two armor fill slots 0 to 4 and 5 to 6; ten and one take 0 to 2 and 3
// to 5.
std::vector<troopPlace> colonyTroopPlaces(int marines, int armor) {
  std::vector<troopPlace> out;
  const bool squeezed = marines + armor >= 9;
  int slot = 0;
  for (int kind = 0; kind < 2; ++kind) {
    const int n = kind == 0 ? marines : armor;
    // An absent kind uses no slots, so armor alone starts at the left edge.
    if (n <= 0) continue;
    const int slots = squeezed ? 3 : n;
    out.push_back({kind, slot, slots, squeezed});
    slot += slots;
  }
  return out;
}

// Works out both frames and the height of the second picture. Cost 500 with progress 250 is scaled
// by 1000: frame35 is 12, frame34 is -12 + 50 = 38, and y34 is -7 + 16 - 32 + 10 = -13. Integer
// division cuts towards zero in each term, so regrouping them would shift the picture.
pcBar colonyPCBar(std::int32_t cost, std::int32_t progress, int last35, int last34) {
  // Overpaid production leaves the bar full instead of running past its end.
  progress = std::min(progress, cost);
  // Costs under 1000 are measured against 1000, so a finished product of 500 reaches only frame
  // 25. This also keeps a cost of 0 from dividing by zero.
  const std::int32_t m = std::max<std::int32_t>(cost, 1000);
  pcBar b;
  b.frame35 = std::min<std::int32_t>(progress * 50 / m, last35);
  b.frame34 = std::min<std::int32_t>((progress - cost) * 50 / m + 50, last34);
  b.y34 = (progress - m) * 10 / m + (cost - progress) * 64 / m - cost * 64 / m + 10;
  return b;
}

buildBoxArt colonyBuildBoxArt(Game& g, int code) {
  using K = buildBoxArt::Kind;
  switch (code) {
    case -15:
      return {K::shipPicture, 48, 578, 77};
    case -12:
      return {K::shipPicture, 45, 578, 57};
    case -11:
      return {K::shipPicture, 47, 578, 57};
    case -7:
      return {K::raceIcon, 11, 578, 77};
    case -6:
    case -5:
    case -4:
      return {K::android, 0, 578, 77};
    // These codes are known and have no picture, so they return before the log entry below.
    case 0:
    case -1:
    case -2:
    case -8:
      return {};
    default:
      break;
  }
  // For a building, n keeps the product code itself, including -3, which drawCurrentBuilding2
  // handles on its own.
  if (code == -3 || (code >= 1 && code <= 48)) return {K::building, code, 578, 148};
  // Ship records are coded from -100 downwards: -103 is record 3.
  if (code <= -100) return {K::shipRecord, -code - 100, 578, 77};
  logOnce(g, fmtE(g, 247, {colonyDrawNum(code)}));
  return {};
}

statusText colonyStatusText(Game& g, int colony) {
  const State& s = *g.state;
  const Colony& c = s.colony(colony);
  const int star = s.planet(c.Planet).Star;
  const int me = s.PlayerNum;
  // The star keeps one bit per player: player 2 is tested with mask 4. The range check comes first
  // so that the shift stays within those bits. A blockade takes precedence over both events.
  if (me >= 0 && me < 8 && (s.star(star).Blockaded & (1u << me)) != 0) return {202, true};
  if (eventAtStar(s, 16, colony)) return {415, true};
  if (eventAtStar(s, 17, colony)) return {426, false};
  return {};
}

Result<void> printScannedString(Game& g, const std::string& text) {
  normalFont(g, 3);
  auto w = g.e->text->ParagraphMaxWidth(640, text, engine::JustifyLeft);
  if (!w) return fail(w.error());
  // The strip reaches 10 pixels beyond the text on both sides of 319: a text 100 wide darkens 259
  // to 379.
  const int half = *w / 2;
  darkenFill(*g.e, 309 - half, 463, 329 + half, 478);
  return g.e->text->PrintCentered(319, 467, text);
}

Result<void> drawColonyBldg(Game& g, int c, int r) {
  colonyScreenState& cs = *g.cscr;
  const int id = plotValue(cs, c, r);
  auto pic = cacheLoadBldg(g, c, r, id);
  if (!pic) return fail(pic.error());
  if (!*pic) return {};
  gfx::Picture& p = **pic;
  if (g.col->fullDraw) {
    // Replayed from frame 0 so that delta frames build on their start.
    const int current = p.CurrentFrame;
    for (int i = 0; i < current; ++i) {
      p.CurrentFrame = i;
      if (auto d = engine::Draw(*g.e, 0, 0, p); !d) return d;
    }
    // The picture is kept in the cache, so its animation must go on from the frame it had before
    // the replay.
    p.CurrentFrame = current;
    return engine::Draw(*g.e, 0, 0, p);
  }
  // A scanned plot blinks by being drawn dark in every other phase.
  if (cs.scannedC == c && cs.scannedR == r && blinkPhase(g) == 1) return drawBldgCRDark(g, c, r);
  return engine::DrawNoGlass(*g.e, 0, 0, p);
}

Result<void> drawBldgCRDark(Game& g, int c, int r) {
  auto pic = cacheLoadBldg(g, c, r, plotValue(*g.cscr, c, r));
  if (!pic) return fail(pic.error());
  if (!*pic) return {};
  const int cx = crToXY(g, c, r, 0), cy = crToXY(g, c, r, 1);
  // Moves the plot's point (cx, cy) to (60, 120) of the small bitmap, and the final draw moves it
  // back. For a point at (300, 200) the offsets are -240 and -80, and the bitmap goes to (240,
  // 80). Tinting this copy leaves the cached picture as it was.
  auto bm = intoBlank(**pic, 60 - cx, 120 - cy);
  if (!bm) return fail(bm.error());
  engine::TintBitmap(*g.e, **bm, 2);
  return drawWholeScreenClip(g, cx - 60, cy - 120, **bm);
}

Result<void> drawColonyBldgs(Game& g) {
  const colonyScreenState& cs = *g.cscr;
  const bool scanned = scannedPlot(cs);
  // Without a full draw or a scanned plot, the buildings already copied to the back page are
  // enough. A scanned plot redraws the whole grid, so that nearer buildings still cover the
  // blinking one.
  if (!g.col->fullDraw && !scanned) return {};
  for (std::uint32_t k = 0; k < 36; ++k) {
    const int c = g.exe->u8(kColonyDrawCellOrder + 2 * k),
              r = g.exe->u8(kColonyDrawCellOrder + 2 * k + 1);
    // The pairs come from the game data; one outside the 6 x 6 grid would index past the plots.
    if (c > 5 || r > 5) continue;
    // Drawn for empty plots too, and before the building that stands on the same plot.
    if (auto d = drawVeggieCR(g, c, r, !scanned); !d) return d;
    if (plotValue(cs, c, r) == 0) continue;
    if (auto d = drawColonyBldg(g, c, r); !d) return d;
  }
  return {};
}

Result<void> drawColonySatellites(Game& g) {
  // No satellites are drawn while a box is open.
  if (boxOpen(g)) return {};
  const colonyScreenState& cs = *g.cscr;
  for (int i = 0; i < 10; ++i) {
    const int id = cs.surf.satellites[static_cast<std::size_t>(i)];
    if (id == -1) continue;
    // Even places go right of 295 and odd ones left, ever further out: 295, 245, 395, 145.
    const int x = i % 2 == 0 ? 295 + 50 * i : 295 - 50 * i;
    if (id == cs.scannedSat && blinkPhase(g) == 1) {
      if (auto r = drawSatelliteDark(g, x, 162, id); !r) return r;
      continue;
    }
    auto pic = satelliteAnims(g, satelliteKind(id));
    if (!pic) return fail(pic.error());
    if (auto r = engine::Draw(*g.e, x, 162, **pic); !r) return r;
  }
  return {};
}

Result<void> drawBuildingWithBottomCentered(Game& g, int x, int y, int id, int c, int r) {
  auto pic = cacheLoadBldg(g, c, r, id);
  if (!pic) return fail(pic.error());
  if (!*pic) return {};
  const int cx = crToXY(g, c, r, 0), cy = crToXY(g, c, r, 1);
  auto bm = intoBlank(**pic, 60 - cx, 120 - cy);
  if (!bm) return fail(bm.error());
  // The part of the bitmap that is really filled, since the building covers only some of the 120 x
  // 120 area.
  const gfx::Picture::Box box = (*bm)->ActualSize();
  if (box.Width <= 0 || box.Height <= 0) return {};
  // Subtracting the box's own offset puts the visible part, not the bitmap, on the point. With a
  // box at (40, 70) of size 30 x 50 and the point (579, 106), the draw starts at (524, -14), so
  // the building spans 564 to 594 and ends at 106.
  return engine::Draw(*g.e, x - box.Width / 2 - box.X, y - box.Y - box.Height, **bm);
}

Result<void> drawCurrentBuilding2(Game& g, int x, int y, int code) {
  // The code -3 is no building number, so it is ruled out before the kind is looked up.
  if (code != -3 && buildingKind(g, code) == 7) {
    auto pic = satelliteAnims(g, satelliteKind(code));
    if (!pic) return fail(pic.error());
    // The build box passes 148 as y, which centres a satellite at 78, close to the 77 used for
    // most other products.
    return drawCentered(g, x, y - 70, **pic);
  }
  engine::Video& v = g.e->V;
  v.SetWindow(517, 17, 639, 158);
  v.ClipOn();
  // Plot (5, 5) only selects the picture and its offset here. The code -3 is drawn as plot value
  // 14.
  auto r = drawBuildingWithBottomCentered(g, 579, 106, code == -3 ? 14 : code, 5, 5);
  v.ClipOff();
  return r;
}

Result<void> drawColonyPCBar(Game& g, int x, int y, std::int32_t cost, std::int32_t progress) {
  auto p35 = cAnimsColony(g, 35);
  if (!p35) return fail(p35.error());
  auto p34 = cAnimsColony(g, 34);
  if (!p34) return fail(p34.error());
  if (!*p35 || !*p34) return {};
  // The highest usable frames are passed in, and never below 0, so a picture without frames still
  // gives a valid limit.
  const pcBar b =
      colonyPCBar(cost, progress, std::max((*p35)->Frames - 1, 0), std::max((*p34)->Frames - 1, 0));
  engine::Video& v = g.e->V;
  v.SetWindow(0, 0, 639, 479);
  v.ClipOn();
  (*p35)->CurrentFrame = std::max(b.frame35, 0);
  auto r = engine::Draw(*g.e, x, y, **p35);
  if (r) {
    (*p34)->CurrentFrame = std::max(b.frame34, 0);
    // y34 is 0 or negative as the bar fills, which moves this picture up: a finished cost of 2000
    // gives -54.
    r = engine::Draw(*g.e, x, y + b.y34, **p34);
  }
  v.ClipOff();
  return r;
}

Result<void> drawSatelliteDark(Game& g, int x, int y, int id) {
  auto pic = satelliteAnims(g, satelliteKind(id));
  if (!pic) return fail(pic.error());
  // A copy is tinted, so the cached picture keeps its colours for the other blink phase.
  auto bm = intoBlank(**pic, 0, 0);
  if (!bm) return fail(bm.error());
  engine::TintBitmap(*g.e, **bm, 2);
  return drawWholeScreenClip(g, x, y, **bm);
}

Result<void> drawColonyScreen(Game& g) {
  engine::Engine& e = *g.e;
  colonyScreenState& cs = *g.cscr;
  colonyGlobals& cg = *g.col;
  e.V.SetPageOff();
  // Turns a request made elsewhere, such as by a cheat key, into the flag that the drawing
  // functions here read.
  if (g.fullDrawScreen) g.fullDrawScreen = false, cg.fullDraw = true;
  if (cg.fullDraw) {
    e.V.Fill(0, 0, 639, 479, 0);
    for (int code : {1, 0}) {
      auto pic = cAnimsColony(g, code);
      if (!pic) return fail(pic.error());
      if (!*pic) continue;
      if (auto r = engine::Draw(e, 0, 0, **pic); !r) return r;
    }
    if (auto r = drawRoadList(g); !r) return r;
    // Without a valid colony only the background, the roads and the planet pane are drawn.
    if (cs.valid) {
      if (auto r = drawInfoBackground(g); !r) return r;
    }
    if (auto r = drawPane(g); !r) return r;
    if (cs.valid) {
      if (auto r = drawColonyBldgs(g); !r) return r;
      if (auto r = drawColonySatellites(g); !r) return r;
    }
    // Copied before the panels are drawn, so the back page holds only the layers that stay the
    // same between frames.
    e.V.CopyOffToBack();
    e.V.SetRefreshStencil();
    // Cleared only now, because the building functions above read it. If one of the draws fails,
    // it stays set and the next call starts the full draw again.
    cg.fullDraw = false;
  } else if (cs.valid) {
    if (auto r = drawColonyBldgs(g); !r) return r;
    if (auto r = drawColonySatellites(g); !r) return r;
  }
  if (cs.valid) {
    // Panels are drawn in this order and stop at the first error; the scanned texts come last,
    // over the other panels.
    for (auto panel : {&drawTroops, &drawLeader, &drawProductionRows, &drawJobRows}) {
      if (auto r = panel(g); !r) return r;
    }
    if (auto r = drawInfoMoraleBoth(g, g.colonyHandle, 310, 33, 510, false); !r) return r;
    for (auto panel :
         {&drawTitleAndPopulation, &drawBuildBox, &drawPaneMarker, &drawScannedTexts}) {
      if (auto r = panel(g); !r) return r;
    }
  }
  if (auto r = engine::drawVisibleFieldsErr(e); !r) return r;
  // Drawn after the fields, so that the cluster at the pointer lies on top of them.
  if (cs.fieldMode == 1) {
    const engine::Point at = engine::Pointer(e);
    if (auto r = drawCluster(g, static_cast<int>(at.X), static_cast<int>(at.Y)); !r) return r;
  }
  engine::CyclePaletteColor(e, 255, 19, 16, 9, 32, 40, 21, 2);
  return {};
}

}  // namespace starmantle::game
