/*
 * Runs two modal popups over the colony screen: a scrolling list of the player's colonies with
 * their colonists, which returns the colony clicked, and a summary of one colony's ground troops,
 * which closes on the first input. Both keep the screen's own redraw as a backdrop and install
 * theirs in its place until they end. g.col->fullDraw tells a redraw to paint backdrop and frame
 * again. In the list popup drawing must come before adding fields, because the row fields are made
 * from the colonies the last draw recorded. The troop figures are computed into a groundForce, and
 * two summary functions pass its bonuses to a print callback.
 */
#include "game/colony/colony_popups.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/fields.h"
#include "engine/glass.h"
#include "engine/input_scan.h"
#include "engine/text.h"
#include "game/colony/colony_draw.h"
#include "game/colony/colony_helpers.h"
#include "game/colony/colony_pop.h"
#include "game/colony/colony_screen.h"
#include "game/colony/colony_screen_state.h"
#include "game/colony/colsum.h"
#include "game/colony/colsum_state.h"
#include "game/combatview/colony_popup.h"
#include "game/core/box_draw.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/report/services.h"
#include "game/turn/rules_common.h"
#include "game/turn/turn_rebellion.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kPopupColours = 0x182C2E;
constexpr std::uint32_t kTransportHelp = 0x18343E;
constexpr std::uint32_t kColonyPopupsMinSpace = 0x183684;
// These two strings from the executable image go on either side of the name in a troop popup line.
constexpr std::uint32_t kLeftMarkup = 0x179F43;
constexpr std::uint32_t kRightMarkup = 0x179F40;
// Rows shown at once, 38 pixels apart. The per-row arrays of xportState must hold at least this
// many, and popRef 42 entries for each.
constexpr int kRows = 6;

xportState& xp(Game& g) { return g.cscr->xp; }

CArg colonyPopupsNum(std::int64_t v) { return CArg{v}; }

void popupFont(Game& g) { g.e->text->P.SetStyleShadow(1, classicColourSet(g, kPopupColours), 1); }

void setTransportPopupHelpList(Game& g) {
  g.e->f.SetHelpList(helpListAt(g, kTransportHelp, 7));
  g.e->f.SetHelpActive(true);
}

// Stores the field number on success alone and hands the result on, so the caller can still test
// it for an error.
Result<std::int64_t> field(Result<std::int64_t> r, int& slot) {
  if (r) slot = static_cast<int>(*r);
  return r;
}

// A modal popup's way of taking over the screen's redraw: the kept one is
// its backdrop and comes back, with fields and help cleared, when it ends.
struct keptRedraw {
  Game& g;
  engine::AutoFunction fn;
  bool active;
  // Must be built before the popup assigns its own redraw: it captures whatever is installed at
  // that moment, and a popup kept as its own backdrop would call itself without end.
  explicit keptRedraw(Game& game)
      : g(game), fn(game.e->f.GetAutoFunction()), active(game.e->f.autoActive) {}
  // With no redraw kept there is nothing to paint, and that counts as success.
  Result<void> backdrop() const { return fn ? fn.Run() : Result<void>{}; }
  // Also runs on the early error returns. The installed redraw refers to this object, so it has to
  // be replaced before the object is gone.
  ~keptRedraw() {
    engine::ClearFields(*g.e);
    g.e->f.DeactivateHelpList();
    g.e->f.SetHelpActive(false);
    g.e->f.PutAutoFunction(fn);
    g.e->f.autoActive = active;
  }
};

// Draws a colony's name and colonists in one row and records the colony in listCol, from which
// xportAddFields later makes the clickable row.
Result<void> drawXportColony(Game& g, int colony, int row) {
  xportState& x = xp(g);
  x.listCol[static_cast<std::size_t>(row)] = static_cast<std::int16_t>(colony);
  const State& s = *g.state;
  const Colony& c = s.colony(colony);
  const int star = s.planet(c.Planet).Star;
  const int me = s.PlayerNum;
  // Blockaded has one bit per player: player 2 tests bit value 4. The range check keeps the shift
  // valid when PlayerNum is no player.
  const bool red = (me >= 0 && me < 8 && (s.star(star).Blockaded & (1u << me)) != 0) ||
                   eventAtStar(s, 16, colony);
  if (red) {
    setColonyFontToRed(g, 4, 0);
  } else {
    setColonyFontTo(g, 4);
  }
  const int y = 54 + 38 * row;
  auto minSpace = g.exe->bytes(kColonyPopupsMinSpace, 6);
  if (auto r = g.e->text->SqueezePrintParagraph(15, y, 130, 28, planetName(g, c.Planet),
                                                engine::JustifyLeft, false, minSpace);
      !r)
    return r;
  const auto k = static_cast<std::size_t>(row);
  // Each row owns 42 consecutive entries of popRef, so row 2 starts at 84. Job -1 puts all three
  // jobs into the one row.
  const popRowRef ref{&x.popRef[42 * k], &x.popCount[k], &x.coord[k], &x.popF[k]};
  auto d = doColonyInfoPopStuffForPop(g, colony, -1, kPopDraw, 148, y, 441, false, ref);
  if (!d) return fail(d.error());
  return {};
}

// Serves both as the automatic redraw and as the direct draw in xportPopup's loop, so it must not
// depend on who calls it.
Result<void> drawXportPopup(Game& g, const keptRedraw& kept) {
  engine::Engine& e = *g.e;
  xportState& x = xp(g);
  setColonyFontTo(g, 3);
  if (g.col->fullDraw) {
    // The backdrop would otherwise paint the lifted cluster into the page that is kept; it is
    // drawn at the pointer at the end of this function instead. The flag is cleared before the
    // error check, so a failed backdrop cannot leave it set.
    g.col->dontDrawCluster = true;
    auto b = kept.backdrop();
    g.col->dontDrawCluster = false;
    if (!b) return b;
    auto pic = cached(g, "COLPUPS.LBX", 16);
    if (!pic) return fail(pic.error());
    x.popup = *pic;
    e.V.SetPageOff();
    if (auto r = engine::Draw(e, 0, 0, **pic); !r) return r;
    // Backdrop and frame now stand in the back page, so later calls can skip this block until
    // fullDraw is set again.
    e.V.CopyOffToBack();
    g.col->fullDraw = false;
  }
  // Rows that get no colony below must stay at -1, or they would keep a clickable field from an
  // earlier scroll position.
  x.listCol.fill(-1);
  updateFirst(g, kRows);
  for (int row = 0; row < kRows; ++row) {
    const int i = colsumStatics(g).first + row;
    if (i < 0 || i >= static_cast<int>(x.list.size()) || x.list[static_cast<std::size_t>(i)] < 0)
      continue;
    if (auto r = drawXportColony(g, x.list[static_cast<std::size_t>(i)], row); !r) return r;
  }
  const xportThumb t = xportBarIndicator(g);
  if (t.track) {
    e.V.Fill(449, 75, 457, 239, 80);
  } else {
    e.V.Fill(449, t.y1, 457, t.y2, 229);
    e.V.Fill(449, t.y1, 457, t.y1, 230);
    e.V.Fill(449, t.y1, 449, t.y2, 230);
    e.V.Fill(457, t.y1, 457, t.y2, 228);
    e.V.Fill(449, t.y2, 457, t.y2, 228);
    // The corners of the track are painted last because a thumb at either end would cover them.
    for (auto [px, py] :
         {std::pair{449, 75}, std::pair{457, 75}, std::pair{449, 239}, std::pair{457, 239}})
      e.V.Fill(px, py, px, py, 80);
  }
  const engine::Point at = engine::Pointer(e);
  return drawCluster(g, static_cast<int>(at.X), static_cast<int>(at.Y));
}

// Expects the old fields to be cleared and the rows to be drawn already. Fields that are not made
// keep kNoColonyField.
Result<void> xportAddFields(Game& g) {
  engine::Engine& e = *g.e;
  xportState& x = xp(g);
  colonyScreenState& cs = *g.cscr;
  const std::string none = eStr(g, 12);
  const int n = xportListLength(g);
  x.scroll = kNoColonyField;
  // Needs at least six colonies. The highest value is n - 6: with 10 colonies it is 4, which shows
  // entries 4 to 9. The field works on the slider value in colsumStatics.
  if (n > 5) {
    if (auto r = field(engine::AddScrollField(e, 449, 75, 0, static_cast<std::int16_t>(n), 0,
                                              static_cast<std::int16_t>(n - 6), 14, 164,
                                              &colsumStatics(g).slider, none, -1),
                       x.scroll);
        !r)
      return fail(r.error());
  }
  // The last number of each entry picks the picture in xportAnims, not the order on the screen.
  const std::array<std::tuple<int*, int, int, int>, 3> buttons{
      {{&x.up, 448, 52, 1}, {&x.down, 447, 243, 2}, {&x.cancel, 352, 285, 0}}};
  for (auto [slot, bx, by, pic] : buttons) {
    if (auto r = field(
            engine::AddButtonField(e, bx, by, none,
                                   cs.xportAnims[static_cast<std::size_t>(pic)].get(), none, 40),
            *slot);
        !r)
      return fail(r.error());
  }
  x.rowF.fill(kNoColonyField);
  for (int k = 0; k < kRows; ++k) {
    if (x.listCol[static_cast<std::size_t>(k)] < 0) continue;
    if (auto r = field(engine::AddHiddenField(e, 15, 52 + 38 * k, 441, 83 + 38 * k, none, -1),
                       x.rowF[static_cast<std::size_t>(k)]);
        !r)
      return fail(r.error());
  }
  return {};
}

}  // namespace

// Counts the player's colonies that are not outposts. The test must stay the same as the one that
// fills the list in xportPopup, or the scroll range and the rows would disagree.
int xportListLength(Game& g) {
  const State& s = *g.state;
  int n = 0;
  for (int i = 0; i < s.NumColonies; ++i) {
    const Colony& c = s.colony(i);
    if (c.Owner == s.PlayerNum && c.IsOutpost == 0) ++n;
  }
  return n;
}

// Gives the thumb's top and bottom within the track from 75 to 239, or track alone below six
// colonies, which also rules out a division by zero. 984 is six rows times the track's 164: with
// 12 colonies and first 3 the thumb runs from 492 / 12 + 75 = 116 to 1476 / 12 + 75 = 198. At
// first = n - 6 it ends exactly at 239.
xportThumb xportBarIndicator(Game& g) {
  updateFirst(g, kRows);
  const int n = xportListLength(g);
  if (n < kRows) return {true, 0, 0};
  const int first = colsumStatics(g).first;
  return {false, first * 164 / n + 75, (first * 164 + 984) / n + 75};
}

// Returns the index of the colony whose row was clicked, or -1 on cancel.
Result<int> xportPopup(Game& g) {
  engine::Engine& e = *g.e;
  State& s = *g.state;
  xportState& x = xp(g);
  g.col->fullDraw = true;
  // The entries left at -1 mark the end of the list for the drawing and for the down button.
  // Colonies beyond the list's size are left out.
  x.list.fill(-1);
  std::size_t k = 0;
  for (int i = 0; i < s.NumColonies && k < x.list.size(); ++i) {
    const Colony& c = s.colony(i);
    if (c.Owner == s.PlayerNum && c.IsOutpost == 0) x.list[k++] = static_cast<std::int16_t>(i);
  }
  popupFont(g);
  keptRedraw kept(g);
  e.f.AssignAutoFunction([&g, &kept] { return drawXportPopup(g, kept); }, 1);
  setTransportPopupHelpList(g);
  e.V.SetPageOff();
  // This order is repeated on every pass: draw, which fills listCol, then clear and add the fields
  // from it, then show the page.
  if (auto r = drawXportPopup(g, kept); !r) return fail(r.error());
  engine::ClearFields(e);
  if (auto r = xportAddFields(g); !r) return fail(r.error());
  if (auto r = engine::TogglePages(e); !r) return fail(r.error());
  int result = -1;
  for (;;) {
    result = -1;
    auto in = engine::getInput(e);
    if (!in) return fail(in.error());
    const std::int64_t input = *in;
    if (input == x.up) {
      incrementFirst(g, kRows);
    } else if (input == x.down) {
      // Moves on just while a colony lies below the last row: with first 2 it looks at entry 8.
      const int next = colsumStatics(g).first + kRows;
      if (next < static_cast<int>(x.list.size()) && x.list[static_cast<std::size_t>(next)] >= 0)
        decrementFirst(g, kRows);
    } else {
      for (int row = 0; row < kRows; ++row) {
        // Empty rows hold kNoColonyField, so an input of that value must not count as a click on
        // one of them.
        if (input != kNoColonyField && input == x.rowF[static_cast<std::size_t>(row)])
          result = x.listCol[static_cast<std::size_t>(row)];
      }
    }
    // A request to redraw the whole screen is taken over as a full redraw of this popup, and its
    // help entries are put back.
    if (g.fullDrawScreen) {
      g.col->fullDraw = true;
      g.fullDrawScreen = false;
      setTransportPopupHelpList(g);
    }
    if (input == x.cancel || result >= 0) break;
    e.V.SetPageOff();
    if (auto r = drawXportPopup(g, kept); !r) return fail(r.error());
    engine::ClearFields(e);
    if (auto r = xportAddFields(g); !r) return fail(r.error());
    if (auto r = engine::TogglePages(e); !r) return fail(r.error());
  }
  return result;
}

// Fills f from nothing for a colony defending itself with no enemy named. Owner and officer
// bonuses both go into f.bonus, and computeGroundCombatInfo must come last because it works from
// the counts and the finished bonuses.
void computeColonyGroundCombatInfo(Game& g, int colony, groundForce& f) {
  f = groundForce{};
  const State& s = *g.state;
  const Colony& c = s.colony(colony);
  f.player = c.Owner;
  f.colony = static_cast<std::int16_t>(colony);
  f.enemy = -1;
  f.count[kArmour] = c.Armor;
  f.count[kMarines] = c.Marines;
  int people = 0;
  // The bound of 42 keeps a larger PopCount from reading past the colonist array.
  for (int i = 0; i < std::min<int>(c.PopCount, kMaxColonists); ++i) {
    const save::Colonist& w = c.Colonists[static_cast<std::size_t>(i)];
    // Androids, the special class and conquered colonists raise no militia. Every five of the
    // others give one unit: 14 people make 2, and 4 make none.
    if (w.RaceSlot() <= 7 && !w.Conquered()) ++people;
  }
  f.count[kMilitia] = static_cast<std::int16_t>(people / 5);
  computePlayerGroundCombatBonuses(g, c.Owner, f.bonus, true);
  computeColonyOfficerBonus(g, colony, f.bonus);
  computeGroundCombatInfo(f, f.bonus, nullptr);
}

namespace {

// A failed lookup is logged once and gives an empty name, so the popup still draws.
std::string appName(Game& g, int app) {
  auto n = techAppName(g, app);
  if (n) return *n;
  logOnce(g, n.error().text());
  return {};
}

}  // namespace

// Passes the technology bonuses to print, one call a line, and stops at the first error print
// returns.
Result<void> bestSummary(Game& g, const groundForce& f, const summaryPrint& print) {
  const groundBonus& b = f.bonus;
  if (b.u8(0) != 0) {
    if (auto r = print(appName(g, 9), static_cast<std::int16_t>(b.u8(0))); !r) return r;
  }
  // Each pair holds an application number and, in the next byte, its bonus; number 0 means the
  // pair is empty.
  for (int at : {5, 7, 9}) {
    if (b.u8(at) == 0) continue;
    if (auto r = print(appName(g, b.u8(at)), static_cast<std::int16_t>(b.u8(at + 1))); !r) return r;
  }
  return {};
}

Result<void> raceSummary(Game& g, const groundForce& f, const summaryPrint& print) {
  const groundBonus& b = f.bonus;
  auto line = [&](bool when, int estring, int value) -> Result<void> {
    if (!when) return {};
    return print(eStr(g, estring), static_cast<std::int16_t>(value));
  };
  // Bytes 11 and 13 are signed, so a penalty prints as a negative number; byte 15 gets a line just
  // when it is positive.
  if (auto r = line(b.u8(11) != 0, 437, b.s8(11)); !r) return r;
  if (auto r = line(b.u8(13) != 0, 364, b.s8(13)); !r) return r;
  if (auto r = line(b.u8(14) != 0, 497, b.u8(14)); !r) return r;
  if (auto r = line(b.s8(15) > 0, 123, b.u8(15)); !r) return r;
  // Byte 18 is the leader's index; values below 1 print no leader line.
  if (b.s8(18) >= 1) {
    // The leader's name without its rank title until the leaders' names
    // are here.
    const std::string name = save::CString(g.state->leader(b.s8(18)).Name);
    if (auto r = print(name, static_cast<std::int16_t>(b.leaderBonus())); !r) return r;
  }
  return {};
}

namespace {

// Nothing in this popup moves, so it draws when fullDraw is set and otherwise returns at once.
Result<void> drawTroopPopup(Game& g, const keptRedraw& kept) {
  if (!g.col->fullDraw) return {};
  engine::Engine& e = *g.e;
  setColonyFontTo(g, 3);
  if (auto r = kept.backdrop(); !r) return r;
  e.V.SetPageOff();
  auto pic = cached(g, "COLGCBT.LBX", 21);
  if (!pic) return fail(pic.error());
  const int w = (*pic)->Width;
  darkenFill(e, 3, 330, w + 1, 473);
  if (auto r = engine::Draw(e, 2, 329, **pic); !r) return r;
  const State& s = *g.state;
  const colonyScreenState& cs = *g.cscr;
  // The colony comes from the star and orbit the colony screen has open. The orbit is clamped to
  // the five planet entries, and an entry may be negative for no planet.
  const int planet =
      s.star(cs.starHandle).Planets[static_cast<std::size_t>(std::clamp(cs.orbitN, 0, 4))];
  const int colony = planet >= 0 ? s.planet(planet).Colony : -1;
  if (colony < 0) return {};
  groundForce f;
  computeColonyGroundCombatInfo(g, colony, f);
  int line = 0;
  const std::string left = g.exe->cstring(kLeftMarkup), right = g.exe->cstring(kRightMarkup);
  // The line counter is shared by both summaries, so the race lines follow the technology lines
  // without a gap: the fourth line prints at y = 339 + 33 = 372.
  const summaryPrint printData = [&](const std::string& name, std::int16_t n) -> Result<void> {
    setColonyFontTo(g, 2);
    const std::string text = fmtE(g, 75, {left, name, right, colonyPopupsNum(n)});
    auto r = e.text->PrintFormatted(11, 339 + 11 * line, w - 18, text, engine::JustifyLeft);
    ++line;
    return r;
  };
  if (auto r = bestSummary(g, f, printData); !r) return r;
  if (auto r = raceSummary(g, f, printData); !r) return r;
  const int race = s.player(f.player).Race;
  for (int i = 0; i < 3; ++i) {
    // The three troop kinds stand at one, two and three quarters of the width: a picture 200 wide
    // puts them at 52, 102 and 152.
    const int x = 2 + (w / 4) * (i + 1);
    auto troop = playerTroopAnim(g, f.player, i, race);
    if (!troop) return fail(troop.error());
    setColonyFontToPlayer(g, 1, f.player);
    const auto k = static_cast<std::size_t>(i);
    // The strength is shown less signed byte 15 of the bonuses, which raceSummary lists on a line
    // of its own when positive.
    if (auto r = e.text->PrintCentered(
            x, 465, fmtE(g, 13, {colonyPopupsNum(f.strength[k] - f.bonus.s8(15))}));
        !r)
      return r;
    if (auto r = e.text->PrintCentered(
            x, 456, fmtE(g, f.hits[k] <= 1 ? 22 : 23, {colonyPopupsNum(f.hits[k])}));
        !r)
      return r;
    if (auto r = e.text->PrintCentered(
            x, 447, fmtE(g, 14, {colonyPopupsNum(f.count[k]), playerTroopName(g, f.player, i)}));
        !r)
      return r;
    if (*troop) {
      if (auto r = drawBottomCentered(g, x, 446, **troop); !r) return r;
    }
  }
  // The finished popup is kept in the back page, and clearing fullDraw turns later redraws into
  // no-ops.
  e.V.CopyOffToBack();
  g.col->fullDraw = false;
  return {};
}

}  // namespace

Result<void> troopPopup(Game& g) {
  engine::Engine& e = *g.e;
  popupFont(g);
  g.col->fullDraw = true;
  keptRedraw kept(g);
  e.f.AssignAutoFunction([&g, &kept] { return drawTroopPopup(g, kept); }, 1);
  setTransportPopupHelpList(g);
  if (auto r = drawTroopPopup(g, kept); !r) return r;
  engine::ClearFields(e);
  // The hidden field covers the whole 640 by 480 screen, so a click anywhere closes the popup;
  // which field it was does not matter.
  auto whole = engine::AddHiddenField(e, 0, 0, 639, 479, eStr(g, 12), -1);
  if (!whole) return fail(whole.error());
  if (auto r = engine::TogglePages(e); !r) return r;
  for (;;) {
    auto in = engine::getInput(e);
    if (!in) return fail(in.error());
    // Zero means no input yet. The page is then shown again with its field added anew, since
    // ClearFields removed it.
    if (*in != 0) break;
    e.V.SetPageOff();
    if (auto r = drawTroopPopup(g, kept); !r) return r;
    engine::ClearFields(e);
    whole = engine::AddHiddenField(e, 0, 0, 639, 479, eStr(g, 12), -1);
    if (!whole) return fail(whole.error());
    if (auto r = engine::TogglePages(e); !r) return r;
  }
  return {};
}

}  // namespace starmantle::game
