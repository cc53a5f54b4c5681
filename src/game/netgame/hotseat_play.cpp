// Hot-seat play: each human's own view of the map, saved when he ends his
// turn and restored at his next; screen 17, where the next human who has
// not played this turn steps up; and the banner helpers that the network
// screens share.
#include <algorithm>

#include "base/index.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/text.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/log.h"
#include "game/core/screens.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/galaxy/fleet_box.h"
#include "game/galaxy/fleetbox.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/mapview.h"
#include "game/galaxy/services.h"
#include "game/galaxy/ships.h"
#include "game/netgame/hotseat.h"
#include "game/netgame/net_setup.h"
#include "game/netgame/services.h"
#include "game/report/reports.h"
#include "game/report/score.h"
#include "game/report/services.h"
#include "game/turn/services.h"
#include "gfx/picture.h"
#include "save/records.h"

namespace starmantle::game {
namespace {

// The Objective value of a human player; rows and turns are given to players with this value.
constexpr std::uint8_t kHotseatPlayHuman = 100;
// Where the exe image holds the eight colour offsets that hotseatGetColors adds to a banner
// colour's base.
constexpr std::uint32_t kTextOffsets = 0xEFA52;
constexpr int kRowText = 252;
constexpr int kSystemBox = 0;
constexpr int kFleetBox = 2;

int hotseatPlayPlayers(const State& s) { return std::clamp<int>(s.NumPlayers, 0, kMaxPlayers); }
mpScreen& scr(Game& g) { return *g.hs->mp; }

// Not a plain minimum: whatever is at or below the limit becomes 22. With limit 113, both 60 and
// 113 give 22, while 114 stays.
std::int16_t atLeast22(std::int16_t v, int limit) { return v <= limit ? 22 : v; }

// A box counts as open when its Content is above its own off value, so Content must be set before
// this is asked.
bool fleetBoxOpen(Game& g) {
  return g.state->MoveableBoxes[kFleetBox].Content > g.ms->boxOffFlag[kFleetBox];
}

// The ship of the fleet movement box's first icon, -1 when none.
int fleetBoxFirstShip(Game& g) {
  // The checks cover a box or stacks not yet made, an empty box, and a node index outside the node
  // table.
  if (!g.fb || !g.stacks || g.fb->n <= 0) return -1;
  const int node = g.fb->icon[0].node;
  if (node < 0 || node >= static_cast<int>(g.stacks->node.size())) return -1;
  return g.stacks->node[u(node)].ship;
}

}  // namespace

int hotseatZoomCount(int scale) {
  switch (scale) {
    case 10:
      return 0;
    case 15:
      return 1;
    case 20:
      return 2;
    default:
      return 3;
  }
}

// Files the view under the current PlayerNum, so it has to run before that passes to the next
// human. The mask keeps the index within the eight slots.
void saveHotseatMapInfo(Game& g) {
  State& s = *g.state;
  hotSeatState& hs = *g.hs;
  const auto p = u(s.PlayerNum & 7);
  const MoveableBox& sys = s.MoveableBoxes[kSystemBox];
  hs.systemBox[p] = {sys.X, sys.Y, sys.Content, 0};
  const MoveableBox& fleet = s.MoveableBoxes[kFleetBox];
  // The ship stands for the stack shown, as stack numbers may differ by the player's next turn;
  // setHotseatFleetBoxToLastStack finds the stack again from it.
  const int ship = fleetBoxOpen(g) ? fleetBoxFirstShip(g) : -1;
  hs.fleetBox[p] = {fleet.X, fleet.Y, fleet.Content, static_cast<std::int16_t>(ship)};
  hs.mapScale[p] = s.CurMapScale;
}

// The counterpart of saveHotseatMapInfo: it takes the slot from PlayerNum, which must already be
// the player whose view is wanted.
void restoreHotseatMapInfo(Game& g) {
  State& s = *g.state;
  hotSeatState& hs = *g.hs;
  const int p = s.PlayerNum & 7;
  const auto& sys = hs.systemBox[u(p)];
  MoveableBox& box0 = s.MoveableBoxes[kSystemBox];
  box0.X = atLeast22(sys.x, 21);
  box0.Y = atLeast22(sys.y, 21);
  box0.Content = sys.content;
  const auto& fleet = hs.fleetBox[u(p)];
  MoveableBox& box2 = s.MoveableBoxes[kFleetBox];
  box2.X = atLeast22(fleet.x, 21);
  box2.Y = atLeast22(fleet.y, 113);
  box2.Content = fleet.content;
  // Asked after Content is restored, so the answer is about the saved box and not the one the last
  // player left.
  if (fleetBoxOpen(g)) setHotseatFleetBoxToLastStack(g, p);
  // A saved scale of 0 means that nothing was saved yet, and the largest scale is used. The zoom
  // count follows the scale but is capped: scale 15 gives 1, or 0 when MaxZoomCount is 0.
  s.CurMapScale = hs.mapScale[u(p)] != 0 ? hs.mapScale[u(p)] : s.MaxMapScale;
  g.ms->zoomCount =
      static_cast<std::int16_t>(std::min<int>(s.MaxZoomCount, hotseatZoomCount(s.CurMapScale)));
}

// Points the fleet box at the stack that now holds the remembered ship, or closes the box when the
// ship is gone, has another owner or has a status above 2.
void setHotseatFleetBoxToLastStack(Game& g, int p) {
  State& s = *g.state;
  const int ship = g.hs->fleetBox[u(p & 7)].ship;
  updateShipIconsInBetweenTurns(g);
  int stack = -1;
  if (ship >= 0 && ship < kMaxShips && s.Ships[u(ship)].Owner == p &&
      s.Ships[u(ship)].Status <= 2) {
    // Here 0 also means not found yet: the search goes on while it is 0, and a ship that is in no
    // stack leaves the box on stack 0.
    stack = 0;
    const shipStacks& st = *g.stacks;
    for (int i = 0; i < st.count && stack == 0; ++i) {
      // Follows the stack's linked nodes; a negative index ends the list, and so does one of 500
      // or more.
      for (int node = st.start[u(i)]; node >= 0 && node < 500; node = st.node[u(node)].next) {
        if (st.node[u(node)].ship == ship) {
          stack = i;
          break;
        }
      }
    }
  }
  g.fb->stack = static_cast<std::int16_t>(stack);
  // The saved copy of the box is marked closed along with the box itself, so the two agree.
  if (stack == -1) {
    vanishFleetMovementBox(g);
    g.ms->savedBoxWasOpen[kFleetBox] = false;
    g.ms->savedBoxes[kFleetBox] = g.ms->boxOffFlag[kFleetBox];
  }
}

// Fills the status of each slot and counts the humans still in play. Computer and eliminated
// players get 0, so they have no row and don't hold up the turn.
void hotseatSetNextPlayerStatus(Game& g, mpScreen& m) {
  const State& s = *g.state;
  m.nHumans = 0;
  m.lastHuman = 0;
  if (s.NumPlayers <= 0) {
    m.allDone = m.nHumans == 0;
    return;
  }
  int done = 0;
  for (int i = 0; i < kMaxPlayers; ++i) {
    const Player& p = s.Players[u(i)];
    if (p.Objective != kHotseatPlayHuman || p.Eliminated) {
      m.status[u(i)] = 0;
      continue;
    }
    m.status[u(i)] = p.TurnDone ? 1 : 2;
    done += p.TurnDone ? 1 : 0;
    ++m.nHumans;
    m.lastHuman = i;
  }
  // Also true when no human is in play, as 0 equals 0. With two humans of whom one has played, it
  // is 1 against 2 and false.
  m.allDone = done == m.nHumans;
}

// Each banner colour has a base six palette entries after the last: colour 2 starts at 124. A
// shade is three below its colour but not under base + 1, so an offset of 3 gives colour 127 and
// shade 125, not 124.
void hotseatGetColors(Game& g, mpScreen& m) {
  const State& s = *g.state;
  // Bytes that the image doesn't have count as offset 0 below.
  const auto t = g.exe->bytes(kTextOffsets, 8);
  for (int i = 0; i < hotseatPlayPlayers(s); ++i) {
    const int c = s.Players[u(i)].Color;
    const int b = c * 6 + 112;
    for (std::size_t j = 0; j < 8; ++j) {
      m.colors[u(i)][j] = static_cast<std::uint8_t>(b + (j < t.size() ? t[j] : 0));
      m.shades[u(i)][j] = j == 0
                              ? static_cast<std::uint8_t>(b)
                              : static_cast<std::uint8_t>(std::max(b + 1, m.colors[u(i)][j] - 3));
    }
  }
}

// The three sets differ in their upper colour alone: for colour 2 the base is 124 and the upper
// ends are 128, 126 and 129. Without a banner record, font mode 4 is used.
std::array<std::array<std::uint8_t, 8>, 3> getPlayerColors(Game& g, int c) {
  const int mode = g.hs->mp ? scr(g).fontMode : 4;
  const auto b = static_cast<std::uint8_t>(c * 6 + 112);
  const auto k = static_cast<std::int16_t>(mode);
  return {fontColors2(g, k, b, static_cast<std::uint8_t>(b + 4)),
          fontColors2(g, k, b, static_cast<std::uint8_t>(b + 2)),
          fontColors2(g, k, b, static_cast<std::uint8_t>(b + 5))};
}

// Loads the banner picture for its size, so the field covers just what drawMultiPlayerBanner draws
// in one column. The field's number is kept by player, to be compared with the input later.
Result<void> addBannerField(Game& g, int p, int r) {
  mpScreen& m = scr(g);
  const Player& pl = g.state->Players[u(p & 7)];
  auto pic = cached(g, kNetArchive, pl.Race * 8 + pl.Color + 46);
  if (!pic) return fail(pic.error());
  const int x = m.x + 40, y = m.y + 65 + 36 * r;
  auto f = engine::AddHiddenField(*g.e, x, y, x + (*pic)->Width, y + (*pic)->Height, "", 41);
  if (!f) return fail(f.error());
  m.bannerField[u(p & 7)] = *f;
  return {};
}

// In two columns the place comes from the player number and r is ignored: player 5 goes to the
// right column, third row, at x + 334 and y + 137. In one column r alone sets the height.
Result<void> drawMultiPlayerBanner(Game& g, int p, int r, bool twoColumns) {
  mpScreen& m = scr(g);
  const Player& pl = g.state->Players[u(p & 7)];
  auto pic = cached(g, kNetArchive, pl.Race * 8 + pl.Color + (twoColumns ? 150 : 46));
  if (!pic) return fail(pic.error());
  m.banner[u(p & 7)] = *pic;
  const int x = m.x + 40 + (twoColumns && p % 2 == 1 ? 294 : 0);
  const int y = m.y + 65 + 36 * (twoColumns ? p / 2 : r);
  return engine::Draw(*g.e, x, y, **pic);
}

// Starts a new record, so the fields and statuses of an earlier visit are gone. The steps build on
// each other: the pictures give the sizes, and the statuses give the number of rows for the
// height.
Result<void> hotseatLoadNextPlayer(Game& g) {
  g.hs->mp = std::make_shared<mpScreen>();
  mpScreen& m = scr(g);
  for (auto [entry, pic] : {std::pair{0, &m.back}, {19, &m.top}, {20, &m.mid}, {21, &m.bottom}}) {
    auto got = cached(g, kNetArchive, entry);
    if (!got) return fail(got.error());
    *pic = *got;
  }
  m.x = (640 - m.top->Width) / 2;
  hotseatSetNextPlayerStatus(g, m);
  m.nValid = static_cast<int>(std::count_if(m.status.begin(), m.status.end(),
                                            [](std::uint8_t v) { return v == 1 || v == 2; }));
  // Kept from going negative when the pieces are together taller than the screen's 480 lines.
  m.y = std::max(0, (480 - m.bottom->Height - m.top->Height - m.mid->Height * m.nValid) / 2);
  hotseatGetColors(g, m);
  return {};
}

// Humans who have played get fields too; hotseatSelectPlayer ignores clicks on them by status.
Result<void> hotseatAddNextPlayerFields(Game& g) {
  mpScreen& m = scr(g);
  const State& s = *g.state;
  int r = 0;
  for (int i = 0; i < hotseatPlayPlayers(s); ++i) {
    const Player& p = s.Players[u(i)];
    if (p.Objective != kHotseatPlayHuman) continue;
    // Takes no row, so that the fields stay level with the rows of hotseatDrawNextPlayer, which
    // skips status 0.
    if (p.Eliminated) {
      m.nameField[u(i)] = m.bannerField[u(i)] = kNoBannerField;
      continue;
    }
    if (m.status[u(i)] == 1 || m.status[u(i)] == 2) {
      auto name = engine::AddHiddenField(*g.e, m.x + 106, m.y + 64 + 36 * r, m.x + 435,
                                         m.y + 93 + 36 * r, "", 41);
      if (!name) return fail(name.error());
      m.nameField[u(i)] = *name;
      if (auto a = addBannerField(g, i, r); !a) return a;
    }
    ++r;
  }
  return {};
}

// One call is one step of the pulse, so its pace follows the redrawing. Entries 1 to 7 are shifted
// by cyclePos and held within the colour's range, 125 to 129 for colour 2; entry 0 is left as it
// is.
void hotseatCycleColors(Game& g, int c) {
  mpScreen& m = scr(g);
  m.cycle = fontColors2(g, 4, static_cast<std::uint8_t>(c * 6 + 112),
                        static_cast<std::uint8_t>(c * 6 + 115));
  for (std::size_t i = 1; i < 8; ++i)
    m.cycle[i] =
        static_cast<std::uint8_t>(std::clamp(m.cycle[i] + m.cyclePos, c * 6 + 113, c * 6 + 117));
  m.cyclePos += m.cycleDir;
  // The offset swings between -2 and 2 and turns at the ends: 0, 1, 2, 1, 0, -1, -2, -1, 0.
  if (m.cyclePos > 1 && m.cycleDir > 0) {
    m.cyclePos = 2;
    m.cycleDir = -1;
  } else if (m.cyclePos < -1 && m.cycleDir < 0) {
    m.cyclePos = -2;
    m.cycleDir = 1;
  }
}

Result<void> hotseatPrintPlayerData(Game& g, int p, int r) {
  mpScreen& m = scr(g);
  const Player& pl = g.state->Players[u(p & 7)];
  auto score = doCalculateHiScore(g, p);
  if (!score) return fail(score.error());
  const std::string text =
      cSprintf(cFormat(hMessage(g, kRowText)),
               {save::CString(pl.EmperorName), save::CString(pl.RaceName), commaString(*score)});
  return g.e->text->Print(m.x + 116, m.y + 72 + 36 * r, text);
}

// Paints the whole screen from the record, both as the automatic function and from the selection
// loop. Rows are numbered over the players with a status, so gaps in the player numbers leave no
// empty rows.
Result<void> hotseatDrawNextPlayer(Game& g) {
  engine::Engine& e = *g.e;
  mpScreen& m = scr(g);
  const State& s = *g.state;
  e.V.SetPageOff();
  if (auto r = engine::Draw(e, 0, 0, *m.back); !r) return r;
  if (auto r = engine::Draw(e, m.x, m.y, *m.top); !r) return r;
  int y = m.y + m.top->Height;
  for (int i = 0; i < m.nValid - 1; ++i, y += m.mid->Height) {
    if (auto r = engine::Draw(e, m.x, y, *m.mid); !r) return r;
  }
  if (auto r = engine::Draw(e, m.x, y, *m.bottom); !r) return r;
  const int was = m.fontMode;
  // getPlayerColors reads the font mode from the record, so it is set before the colours are asked
  // for.
  m.fontMode = 4;
  font::Printer& p = e.text->P;
  int row = 0;
  for (int k = 0; k < kMaxPlayers; ++k) {
    const std::uint8_t st = m.status[u(k)];
    if (st == 0) continue;
    const int c = s.Players[u(k)].Color;
    auto colours = getPlayerColors(g, c);
    // A human who has played gets dim text and no banner.
    if (st == 1) {
      p.SetStyleShadow(4, colours[1], 0);
    } else {
      if (auto r = drawMultiPlayerBanner(g, k, row, false); !r) return r;
      // An input of 0 is no field at all. A match on either the name or the banner makes the row
      // pulse.
      if (m.input != 0 && (m.input == m.nameField[u(k)] || m.input == m.bannerField[u(k)])) {
        hotseatCycleColors(g, c);
        p.SetStyleShadow(4, m.cycle, 0);
      } else {
        p.SetStyleShadow(4, colours[0], 0);
      }
    }
    p.SetSpacing(1);
    auto printed = hotseatPrintPlayerData(g, k, row);
    // Put back before the result is looked at, so a failed print doesn't leave the spacing
    // changed.
    p.SetSpacing(0);
    if (!printed) {
      m.fontMode = was;
      return printed;
    }
    ++row;
  }
  m.fontMode = was;
  return {};
}

// Picks who plays next and sets the screen to follow. A sole human is taken without asking,
// several choose by clicking a row, and when all have played the turn goes on instead.
Result<void> hotseatSelectPlayer(Game& g) {
  engine::Engine& e = *g.e;
  State& s = *g.state;
  if (auto r = fadeIntoScreen(
          g,
          [&e]() -> Result<void> {
            e.V.Fill(0, 0, 639, 479, 0);
            return {};
          },
          0);
      !r)
    return r;
  e.f.AssignAutoFunction([&g] { return hotseatDrawNextPlayer(g); }, 2);
  engine::ClearFields(e);
  engine::SetInputDelay(e, 3);
  if (auto r = hotseatLoadNextPlayer(g); !r) return r;
  e.f.SetFieldOutlineColor(240);
  mpScreen& m = scr(g);
  m.cyclePos = 0;
  m.cycleDir = 1;
  int chosen = -1;
  // With one human left there is nobody to hand the machine to, so the game's type is set to 0 in
  // both places that hold it.
  if (m.nHumans == 1) {
    g.gameType = 0;
    s.GameType = 0;
    chosen = m.lastHuman;
  } else if (!m.allDone) {
    if (auto r = hotseatAddNextPlayerFields(g); !r) return r;
    if (auto r = fadeIntoScreen(
            g, [&g] { return hotseatDrawNextPlayer(g); }, 11);
        !r)
      return r;
    std::int64_t under = 0;
    while (chosen == -1) {
      auto in = engine::getInput(e);
      if (!in) return fail(in.error());
      auto scanned = engine::ScanInput(e);
      if (!scanned) return fail(scanned.error());
      m.input = *scanned;
      for (int i = 0; i < hotseatPlayPlayers(s); ++i) {
        // A row with status 1 can't be chosen or restart the pulse.
        if (m.status[u(i)] != 2) continue;
        if (*in != 0 && (*in == m.nameField[u(i)] || *in == m.bannerField[u(i)])) {
          chosen = i;
          g.ms->forceFade = true;
          break;
        }
        // Restarts the pulse when the mouse comes to a new row; while it rests on the same one,
        // under equals the input and the pulse runs on.
        if (m.input != 0 && (m.input == m.nameField[u(i)] || m.input == m.bannerField[u(i)]) &&
            m.input != under) {
          m.cyclePos = 0;
          m.cycleDir = 1;
        }
      }
      under = m.input;
      if (chosen == -1) {
        e.V.SetPageOff();
        if (auto r = hotseatDrawNextPlayer(g); !r) return r;
        if (auto r = engine::TogglePages(e); !r) return r;
      }
    }
  }
  engine::ClearFields(e);
  engine::SetInputDelay(e, 3);
  // Must come before the record is dropped, as the automatic function draws from it.
  e.f.DeactivateAutoFunction();
  // Copied out because m refers into the record that the next line frees.
  const bool allDone = m.allDone;
  g.hs->mp.reset();
  // Takes precedence over a sole human picked above: if he has played, the turn is processed and
  // this screen is set as the one to return to.
  if (allDone) {
    g.currentScreen = kScreenNextTurn;
    g.returnScreen = kScreenHotseatPlayer;
    return {};
  }
  restoreHotseatMapInfo(g);
  s.PlayerNum = static_cast<std::int16_t>(chosen);
  g.currentScreen = kScreenReports;
  g.returnScreen = kScreenHotseatPlayer;
  // Runs once PlayerNum is the chosen player, since the slot is taken from it.
  restoreHotseatMapInfo(g);
  const Player& pl = s.Players[u(chosen)];
  // A player without a valid home planet keeps the map where it is.
  if (pl.HomePlanet >= 0 && pl.HomePlanet < kMaxPlanets) {
    const Star& home = s.star(s.Planets[u(pl.HomePlanet)].Star);
    centerMap(g, home.X, home.Y);
  }
  auto due = mustDisplayReports(g, s.PlayerNum);
  if (!due) return fail(due.error());
  // With nothing due, the main screen isn't faded in here and stardateAtBegOfTurn keeps its old
  // value.
  if (*due != 0) {
    updateShipIconsInBetweenTurns(g);
    g.ms->stardateAtBegOfTurn = s.Stardate;
    if (auto r = fadeIntoMainScreen(g); !r) return r;
  }
  Logf(g, "hot seat: player {} plays at stardate {}", chosen, s.Stardate);
  return {};
}

}  // namespace starmantle::game
