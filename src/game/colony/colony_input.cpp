/*
 * Turns one pass of colony screen input into changes to the colony, popups, or a move to another
 * colony or screen. colonyEvaluateInputAt asks the orbit pane first, then the main slots, then job
 * rows, troops, satellites and plots; input travels by reference, so one group can clear or
 * replace it before the next looks. A false result means another colony or screen was chosen.
 * g.cscr holds the field numbers and the surface layout, g.col the redraw flag and the held
 * cluster, and g.colonyHandle the colony being shown.
 */
#include "game/colony/colony_input.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/fields.h"
#include "game/colony/buildq_state.h"
#include "game/colony/colony_bldg.h"
#include "game/colony/colony_breakdown.h"
#include "game/colony/colony_cheats.h"
#include "game/colony/colony_draw.h"
#include "game/colony/colony_helpers.h"
#include "game/colony/colony_pop.h"
#include "game/colony/colony_popups.h"
#include "game/colony/colony_screen.h"
#include "game/colony/colony_screen_state.h"
#include "game/colony/colsum_buy.h"
#include "game/colony/services.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/help_box.h"
#include "game/core/log.h"
#include "game/core/main_menu.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/report/services.h"
#include "game/turn/turn_buildings.h"
#include "game/turn/turn_production.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kOccupationColours = 0xCD8E1;
constexpr std::uint32_t kOccupationHelp = 0x183484;
constexpr int kColonyCheatKind = 6;

Result<void> tell(Game& g, const std::string& title, const std::string& text) {
  return colonyMessage(g, title, text);
}

Result<bool> ask(Game& g, const std::string& text) { return colonyAsk(g, text); }

// Asks for a full redraw after a box has covered the screen. Without an engine there is no control
// to restore, so setting the two flags is enough and the handlers can run with no display.
void restore(Game& g) {
  if (g.e) {
    restoreColonyControl(g);
  } else {
    g.fullDrawScreen = false;
    g.col->fullDraw = true;
  }
}

// g.colonyHandle must name an existing colony, because the pointer is used without a test.
Colony& current(Game& g) { return *g.state->colonyAt(g.colonyHandle); }

// Plot values that can be neither sold nor described; checkBldgFieldsAt swallows a press on them.
bool colonyInputIsHousing(int v) { return v == 3 || v == 14 || v == 40 || v == 41; }

void markCheater(Game& g) {
  Player* p = g.state->playerAt(g.state->PlayerNum);
  if (p == nullptr) return;
  p->Cheated = 1;
  p->CheatFlag = kColonyCheatKind;
}

// Leaves the current colony's queue tidy, an empty head becoming trade
// goods.
void tidyQueue(Game& g, int colony) {
  // The queue is put right first, so the test of the head sees the queue as it will remain.
  fixColonyQueue(*g.state, colony);
  if (Colony* c = g.state->colonyAt(colony); c != nullptr && c->Queue[0] == -1) c->Queue[0] = -2;
}

void leaveForColony(Game& g) {
  // A failure here is logged and not returned, so the change of colony still goes through.
  if (auto r = resetFieldMode(g); !r) logOnce(g, r.error().text());
  if (g.e) {
    // The old colony's fields are dropped so that their numbers cannot be pressed once another
    // colony is shown.
    engine::ClearFields(*g.e);
    g.e->f.DeactivateAutoFunction();
  }
  g.col->fullDraw = true;
}

}  // namespace

void bindColonyBoxes(Game& g) {
  if (!g.e) return;
  buildQueueHooks& h = g.bq->hooks;
  // Hooks already bound are kept, so a test's own answers survive and a second call changes
  // nothing.
  if (!h.show) {
    h.show = [](Game& game, int, const std::string& text) -> Result<void> {
      return doTextBox(game, std::nullopt, text, 0);
    };
  }
  if (!h.ask) {
    h.ask = [](Game& game, int, const std::string& text) { return confirmationBox(game, text); };
  }
  if (!h.normalPointer) {
    h.normalPointer = [](Game& game) {
      engine::SetMouseList(*game.e, engine::defaultPointerList());
      game.e->f.EnableDrawAllFields();
    };
  }
}

// Walks the colony numbers as a ring and stops at the first match or back at the start. With four
// colonies, forward from 3 gives (3 + 1) % 4 = 0, and backward from 0 passes -1 and becomes 3. The
// start must lie within 0 to n - 1, since meeting it again is what ends the loop.
int nextOwnColony(Game& g, int colony, bool forward) {
  const State& s = *g.state;
  const int n = s.NumColonies;
  if (n <= 0) return colony;
  const int owner = s.colony(colony).Owner;
  int b = colony;
  for (;;) {
    if (forward) {
      b = (b + 1) % n;
    } else if (--b < 0) {
      b = n - 1;
    }
    if (b == colony) return colony;
    const Colony& c = s.colony(b);
    if (c.Owner == owner && c.IsOutpost == 0) return b;
  }
}

Result<int> stepColony(Game& g, bool backward) {
  const int b = nextOwnColony(g, g.colonyHandle, !backward);
  if (b == g.colonyHandle) return 1;
  setColonyScreenToNewColony(g, b);
  return 0;
}

// Hands the choice over through screenData as star, orbit and colony number; g.colonyHandle is not
// assigned here, so the rest of the pass still works on the old colony. The old colony's queue is
// tidied before leaving it.
void setColonyScreenToNewColony(Game& g, int colony) {
  State& s = *g.state;
  tidyQueue(g, g.colonyHandle);
  const Colony& c = s.colony(colony);
  const Planet& p = s.planet(c.Planet);
  g.screenData[0] = p.Star;
  g.screenData[1] = p.Orbit;
  g.screenData[2] = static_cast<std::int16_t>(colony);
  leaveForColony(g);
  const int me = s.PlayerNum;
  // The star remembers the orbit last viewed by each player. Outposts are not remembered, and the
  // player number is checked because it serves as an index.
  if (c.IsOutpost == 0 && me >= 0 && me < kMaxPlayers) {
    if (Star* st = s.starAt(p.Star); st != nullptr)
      st->LastOrbit[static_cast<std::size_t>(me)] = static_cast<std::int8_t>(p.Orbit);
  }
}

// Sells one building for half its cost after a question, at most once per colony and stardate. A
// surface building leaves a marker on its plot, while a satellite makes the surface be laid out
// again. The colony is recalculated after the removal in both cases.
Result<void> sellBuilding(Game& g, int id, const std::string& name, bool surface) {
  State& s = *g.state;
  Colony& c = current(g);
  // SoldStardate is an unsigned 16-bit value, so the stardate is narrowed the same way before
  // comparing; otherwise a larger date could not match.
  if (c.SoldStardate == static_cast<std::uint16_t>(s.Stardate)) {
    if (auto r = tell(g, {}, eStr(g, 579)); !r) return r;
    g.fullDrawScreen = false;
    return {};
  }
  // Integer division drops the half: a cost of 25 refunds 12.
  const auto refund = static_cast<std::int16_t>(buildingTableCost(g, id) / 2);
  auto yes = ask(g, fmtE(g, 263, {name, CArg{std::int64_t{refund}}}));
  if (!yes) return fail(yes.error());
  // A refusal returns before anything is written, so the colony can still sell on this stardate.
  if (!*yes) return {};
  c.SoldStardate = static_cast<std::uint16_t>(s.Stardate);
  if (surface) {
    // The plot is looked up before the building is removed. Cells are stored column by column, so
    // plot (2, 3) is index 2 * 6 + 3 = 15, and value 8 is the marker of a sold building.
    const plotCR at = getBldgCR(g, id);
    if (at.found) g.cscr->surf.bldgs[static_cast<std::size_t>(at.c * 6 + at.r)] = 8;
    g.col->fullDraw = true;
    removeBuilding(g, g.colonyHandle, id);
  } else {
    // The building must go first, because removeSatelliteFromArray lays the surface out again for
    // the colony as it then stands.
    removeBuilding(g, g.colonyHandle, id);
    removeSatelliteFromArray(g, id);
  }
  colonyCalculation(g, g.colonyHandle);
  if (Player* p = s.playerAt(s.PlayerNum); p != nullptr) p->BC += refund;
  return {};
}

// Clears each satellite slot holding id to -1 and then rebuilds the surface layout. A failed
// rebuild is logged, so the sale that led here still completes.
void removeSatelliteFromArray(Game& g, int id) {
  for (auto& sat : g.cscr->surf.satellites) {
    if (sat == id) sat = -1;
  }
  if (auto r = makeBldgArrayForColony(g, g.colonyHandle, false); !r) logOnce(g, r.error().text());
  g.col->fullDraw = true;
}

Result<std::string> appDescriptionString(Game& g, int n) {
  auto rec = helpRecordAt(g, n);
  if (!rec) return fail(rec.error());
  const std::string& t = rec->text;
  // The text ends at its first NUL. Without one, find returns npos and substr keeps the whole
  // text.
  return t.substr(0, t.find('\0'));
}

// Shows a building's help text under its name. The surface name comes from the plot value;
// otherwise the title is the technology text at 295 + id, so id 9 reads entry 304.
Result<void> buildingDescriptionBox(Game& g, int id, bool surfaceName) {
  auto title = surfaceName ? crBuildingName(g, id) : techName(g, 295 + id);
  if (!title) return fail(title.error());
  // Table records are 19 bytes long and begin with the 16-bit number of the help record, so id 5
  // is read at offset 95.
  const int app = g.exe->i16(kBuildingTable + 19 * static_cast<std::uint32_t>(id));
  auto text = appDescriptionString(g, app);
  if (!text) return fail(text.error());
  return tell(g, *title, *text);
}

// Tests the point against the four projected corners of plot (c, r), which need not form a
// rectangle on the screen. The point is inside when, for each edge, it lies on the same side as a
// corner off that edge.
bool xyInBldgPoly(Game& g, int x, int y, int c, int r) {
  std::array<std::int32_t, 4> X{}, Y{};
  const std::array<std::pair<int, int>, 4> k{{{c, r}, {c + 1, r}, {c + 1, r + 1}, {c, r + 1}}};
  for (std::size_t i = 0; i < 4; ++i) {
    X[i] = crToXY(g, k[i].first, k[i].second, 0);
    Y[i] = crToXY(g, k[i].first, k[i].second, 1);
  }
  const std::int32_t px = static_cast<std::int16_t>(x), py = static_cast<std::int16_t>(y);
  for (std::size_t e = 0; e < 4; ++e) {
    const std::size_t a = (e + 1) % 4, b = (e + 2) % 4;
    const std::int32_t dx = X[b] - X[a], dy = Y[b] - Y[a];
    // These cross products give the side by their sign. For the square (0,0), (10,0), (10,10),
    // (0,10) and e = 0, the edge is x = 10: point (5,5) gives 50 and the corner 100, so both
    // agree. Point (10,5) gives 0 and counts as outside, so neighbouring plots cannot both claim a
    // shared edge.
    const std::int32_t side = (py - Y[a]) * dx - (px - X[a]) * dy;
    const std::int32_t corner = (Y[e] - Y[a]) * dx - (X[e] - X[a]) * dy;
    if (side == 0 || corner == 0 || (side > 0) != (corner > 0)) return false;
  }
  return true;
}

// Handles the five orbits of the system pane. False is returned when another colony has been put
// into screenData; presses that lead nowhere return true.
Result<bool> checkSystemDisplayFields(Game& g, std::int64_t& input) {
  State& s = *g.state;
  colonyScreenState& cs = *g.cscr;
  // A description asked for in an earlier pass is shown here, before the fields are looked at, and
  // the pane then returns to its normal display.
  if (cs.display == 2) {
    if (auto r = tell(g, {}, planetDescription(g, cs.planetDisp)); !r) return fail(r.error());
    cs.display = 0;
    cs.planetDisp = -1;
    restore(g);
    return true;
  }
  if (cs.display != 0) return true;
  const Star& st = s.star(cs.sysStar);
  for (int i = 0; i < 5; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const int b = st.Planets[k];
    // fieldMode 1 means a cluster of colonists is held, so a press on a planet sends them there
    // instead of opening it. An empty orbit or a planet without a colony passes -1 as the target.
    if (input == cs.sysPlanetF[k] && cs.fieldMode == 1) {
      const int target = b >= 0 ? s.planet(b).Colony : -1;
      if (auto r = sendCluster(g, target, -1); !r) return fail(r.error());
      restore(g);
      continue;
    }
    if (input == cs.sysPlanetF[k]) {
      const int other = b >= 0 ? s.planet(b).Colony : -1;
      if (other < 0) return true;
      const Colony& oc = s.colony(other);
      // Outposts, the colony already shown and other players' colonies cannot be opened, so the
      // press changes nothing.
      if (oc.IsOutpost != 0 || other == g.colonyHandle || oc.Owner != s.PlayerNum) return true;
      g.screenData[0] = static_cast<std::int16_t>(cs.sysStar);
      g.screenData[1] = static_cast<std::int16_t>(i);
      g.screenData[2] = static_cast<std::int16_t>(other);
      // The queue is tidied while g.colonyHandle still names the colony being left.
      tidyQueue(g, g.colonyHandle);
      leaveForColony(g);
      const Planet& p = s.planet(b);
      if (Star* ps = s.starAt(p.Star); ps != nullptr && s.PlayerNum >= 0 && s.PlayerNum < 8)
        ps->LastOrbit[static_cast<std::size_t>(s.PlayerNum)] = static_cast<std::int8_t>(p.Orbit);
      return false;
    }
    // The box itself waits for the next pass: display 2 makes colonyEvaluateInputAt return at
    // once, and the first test above then shows it.
    if (input == cs.sysSummF[k] && b >= 0 && s.planet(b).Type == 3) {
      cs.display = 2;
      cs.planetDisp = static_cast<std::int16_t>(b);
      return true;
    }
  }
  return true;
}

void toggleColonyCheats(Game& g) {
  colonyScreenState& cs = *g.cscr;
  cs.cheats = cs.cheats != 0 ? 0 : 1;
  markCheater(g);
  zelPlaySound(g, 51);
}

// Matches input against the main slots; the first match wins and at most one branch runs. The
// result is false when a branch has set another screen or another colony.
Result<bool> evaluateScreenInput(Game& g, std::int64_t& input) {
  colonyScreenState& cs = *g.cscr;
  State& s = *g.state;
  const auto& f = cs.fields;
  const int colony = g.colonyHandle;
  auto is = [&](int slot) { return input == f[static_cast<std::size_t>(slot)]; };
  if (is(kCfOccupation)) {
    if (auto r = occupationPolicyPopup(g); !r) return fail(r.error());
    restore(g);
    colonyCalculation(g, colony);
  } else if (is(kCfLeader)) {
    g.screenData[3] = 1;
    g.screenData[4] = static_cast<std::int16_t>(cs.starHandle);
    // The present screen is saved before currentScreen is overwritten, so the next screen knows
    // where to return.
    g.returnScreen = g.currentScreen;
    g.currentScreen = 29;
    return false;
  } else if (is(kCfTransport)) {
    auto to = xportPopup(g);
    if (!to) return fail(to.error());
    restore(g);
    // -1 means no destination was chosen, and nobody is sent.
    if (*to != -1) {
      if (auto r = sendCluster(g, *to, -1); !r) return fail(r.error());
    }
    restore(g);
    colonyCalculation(g, colony);
  } else if (is(kCfAutoBuild)) {
    current(g).AutoBuild = current(g).AutoBuild != 0 ? 0 : 1;
    restore(g);
  } else if (is(kCfBuy)) {
    if (auto r = testedColonyBuysOutright(g, colony); !r) return fail(r.error());
    if (g.e) {
      // The fields are registered anew after a purchase. input is then zeroed, because a number
      // from the old set could match a different field in the new one.
      engine::ClearFields(*g.e);
      if (auto r = colonyAddFields(g); !r) return fail(r.error());
    }
    restore(g);
    input = 0;
    if (g.e) {
      clearMouseBuffer(g);
      engine::SetInputDelay(*g.e, 3);
    }
  } else if (is(kCfCheatsOrRecalc)) {
    // One slot with two uses: the cheat box in cheat mode, otherwise a plain recalculation.
    if (cs.cheats != 0) {
      if (auto r = doColonyCheats(g); !r) return fail(r.error());
      restore(g);
    } else {
      colonyCalculation(g, colony);
    }
  } else if (is(kCfMorale) || is(kCfBC) || is(kCfFood) || is(kCfIndustry) || is(kCfResearch)) {
    using show = Result<void> (*)(Game&, int);
    static constexpr std::array<std::pair<int, show>, 5> kBoxes{
        {{kCfMorale, &showMorale},
         {kCfBC, &showBCProduction},
         {kCfFood, &showFoodProduction},
         {kCfIndustry, &showIndustryProduction},
         {kCfResearch, &showResearchProduction}}};
    for (auto [slot, box] : kBoxes) {
      if (!is(slot)) continue;
      if (auto r = box(g, colony); !r) return fail(r.error());
      restore(g);
      break;
    }
  } else if (is(kCfProduction)) {
    g.returnScreen = g.currentScreen;
    g.currentScreen = 25;
    return false;
  } else if (is(kCfNextColony)) {
    auto r = stepColony(g, false);
    if (!r) return fail(r.error());
    // stepColony gives 1 when the colony stays, which becomes true here, and 0 for a new colony,
    // which becomes false.
    return *r != 0;
  } else if (is(kCfCheatMode)) {
    toggleColonyCheats(g);
  } else if (is(kCfComplete)) {
    Colony& c = current(g);
    // Progress is set to the full cost of the queue's head, and the player is marked as after any
    // other cheat.
    c.Production = static_cast<std::int16_t>(colonyProductCost(g, c, c.Queue[0]));
    markCheater(g);
  } else if (is(kCfPreviousColony)) {
    auto r = stepColony(g, true);
    if (!r) return fail(r.error());
    return *r != 0;
  } else if (is(kCfReturnKey)) {
    // The key is rewritten as a press of the Return slot's field, so the later groups and the
    // caller see that number.
    input = f[kCfReturn];
  } else if (g.fullDrawScreen) {
    restore(g);
  }
  (void)s;
  return true;
}

// Lets the player pick colonists up from a job row and put them down on one. In fieldMode 0 a
// press picks up and the pointer marks the colonist beneath it; otherwise a press on a row drops
// the held cluster into that job.
Result<void> checkJobFields(Game& g, std::int64_t& input, std::int64_t under) {
  colonyScreenState& cs = *g.cscr;
  setColonyFontTo(g, 3);
  g.col->scannedPop = -1;
  const int colony = g.colonyHandle;
  for (int job = 0; job < 3; ++job) {
    const auto j = static_cast<std::size_t>(job);
    // Each job owns 42 consecutive entries of popRef, so job 2 starts at entry 84.
    const popRowRef row{&cs.popRef[42 * j], &cs.popCount[j], &cs.popCoord[j], &cs.jobF[j]};
    if (cs.fieldMode == 0) {
      if (input == cs.jobF[j]) {
        auto p = doColonyInfoPopStuffForPop(g, colony, job, kPopAtField, 310, 62 + 30 * job, 510,
                                            true, row);
        if (!p) return fail(p.error());
        if (*p >= 0) {
          cs.fieldMode = 1;
          if (auto r = getCluster(g, colony, *p); !r) return r;
          g.col->fullDraw = true;
          colonyCalculation(g, colony);
          // Zeroing the input keeps the press that picked up from also reaching troops, satellites
          // or plots in this pass.
          input = 0;
        }
      }
      if (under == cs.jobF[j] && cs.fieldMode == 0) {
        auto p = doColonyInfoPopStuffForPop(g, colony, job, kPopAtMouse, 310, 62 + 30 * job, 510,
                                            true, row);
        if (!p) return fail(p.error());
        g.col->colonyN = static_cast<std::int16_t>(colony);
        g.col->scannedPop = static_cast<std::int16_t>(*p);
      }
    } else if (input == cs.jobF[j]) {
      if (auto r = sendCluster(g, colony, job); !r) return r;
      // clusterN is -1 once nobody is held. If colonists remain, fieldMode is kept and the next
      // press tries again.
      if (g.col->clusterN == -1) cs.fieldMode = 0;
      restore(g);
      input = 0;
    }
  }
  return {};
}

Result<void> checkMilitaryFields(Game& g, std::int64_t& input, std::int64_t under) {
  colonyScreenState& cs = *g.cscr;
  cs.scannedMilitary = -1;
  for (int kind = 0; kind < 2; ++kind) {
    const int f = cs.militaryF[static_cast<std::size_t>(kind)];
    // Missing fields are skipped before comparing, since under may itself be kNoColonyField and
    // would then match.
    if (f == kNoColonyField) continue;
    if (input == f) {
      if (auto r = troopPopup(g); !r) return r;
      restore(g);
      input = 0;
    }
    if (under == f) cs.scannedMilitary = static_cast<std::int16_t>(kind);
  }
  return {};
}

// A press on a satellite's field offers it for sale, and the negated number, a right-click,
// describes it. Slots holding -1 have nothing to sell.
Result<void> checkSatelliteFields(Game& g, std::int64_t& input, std::int64_t under) {
  colonyScreenState& cs = *g.cscr;
  cs.scannedSat = -1;
  for (int i = 0; i < 10; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const int f = cs.satelliteF[k];
    if (f == kNoColonyField) continue;
    const int id = cs.surf.satellites[k];
    if (id != -1 && input == f) {
      auto name = techName(g, 295 + id);
      if (!name) return fail(name.error());
      if (auto r = sellBuilding(g, id, *name, false); !r) return r;
      restore(g);
    } else if (id != -1 && input == -f) {
      if (auto r = buildingDescriptionBox(g, id, false); !r) return r;
    }
    // The slot is read again instead of using id, because a sale just above may have emptied it.
    if (under == f) cs.scannedSat = cs.surf.satellites[k];
  }
  return {};
}

// Finds the plot that was pressed or lies under the pointer. A plot answers to its own field or,
// when the press fell on the whole-screen field z, to its polygon. The first match in column order
// ends the search, so one press acts on one plot.
Result<void> checkBldgFieldsAt(Game& g, std::int64_t& input, std::int64_t under, int mx, int my) {
  colonyScreenState& cs = *g.cscr;
  cs.scannedC = cs.scannedR = -1;
  const std::int64_t z = cs.fields[kCfWholeScreen];
  for (int c = 0; c < 6; ++c) {
    for (int r = 0; r < 6; ++r) {
      const auto k = static_cast<std::size_t>(6 * c + r);
      const std::int64_t f = cs.bldgF[k];
      const int v = cs.surf.bldgs[k];
      // Value 0 is an empty plot and is excluded before the polygon test.
      const bool in = v != 0 && xyInBldgPoly(g, mx, my, c, r);
      const bool hasField = f != kNoColonyField;
      if ((hasField && input == f) || (input == z && in)) {
        // Value 8 marks a sold building and 9 is not for sale, though 9 can still be described
        // below.
        if (!colonyInputIsHousing(v) && v != 8 && v != 9) {
          auto name = crBuildingName(g, v);
          if (!name) return fail(name.error());
          if (auto d = sellBuilding(g, v, *name, true); !d) return d;
          restore(g);
        }
        return {};
      }
      if ((hasField && input == -f) || (input == -z && in)) {
        if (!colonyInputIsHousing(v) && v != 8) {
          if (auto d = buildingDescriptionBox(g, v, true); !d) return d;
          restore(g);
        }
        return {};
      }
      if ((hasField && under == f) || in) {
        cs.scannedC = static_cast<std::int16_t>(c);
        cs.scannedR = static_cast<std::int16_t>(r);
        return {};
      }
    }
  }
  return {};
}

Result<void> checkBldgFields(Game& g, std::int64_t& input, std::int64_t under) {
  // The pointer is read from the engine, so this form needs g.e; checkBldgFieldsAt takes the
  // position instead.
  const engine::Point at = engine::Pointer(*g.e);
  return checkBldgFieldsAt(g, input, under, static_cast<int>(at.X), static_cast<int>(at.Y));
}

// Runs the groups in order for one pass. Errors stop it at once; a change of colony in the pane or
// a newly requested description also ends it before the main slots.
Result<bool> colonyEvaluateInputAt(Game& g, std::int64_t& input, std::int64_t under, int mx,
                                   int my) {
  auto pane = checkSystemDisplayFields(g, input);
  if (!pane || !*pane) return pane;
  if (g.cscr->display == 2) return true;
  auto go = evaluateScreenInput(g, input);
  if (!go) return go;
  // An invalid screen has its main slots answered but none of the groups below.
  if (!g.cscr->valid) return *go;
  // These groups run even when the main slots answered false; that answer is kept in go and
  // returned at the end.
  if (auto r = checkJobFields(g, input, under); !r) return fail(r.error());
  if (auto r = checkMilitaryFields(g, input, under); !r) return fail(r.error());
  if (auto r = checkSatelliteFields(g, input, under); !r) return fail(r.error());
  if (auto r = checkBldgFieldsAt(g, input, under, mx, my); !r) return fail(r.error());
  return *go;
}

Result<bool> colonyEvaluateInput(Game& g, std::int64_t& input, std::int64_t under) {
  const engine::Point at = engine::Pointer(*g.e);
  return colonyEvaluateInputAt(g, input, under, static_cast<int>(at.X), static_cast<int>(at.Y));
}

// Sets the occupation policy of the colony found through screenData's star and orbit, not through
// g.colonyHandle. An orbit without a colony leaves everything as it was.
Result<void> occupationPolicyPopup(Game& g) {
  State& s = *g.state;
  const Star& st = s.star(g.screenData[0]);
  const int planet = st.Planets[static_cast<std::size_t>(std::clamp<int>(g.screenData[1], 0, 4))];
  Colony* c = planet >= 0 ? s.colonyAt(s.planet(planet).Colony) : nullptr;
  if (c == nullptr) return {};
  if (g.e) {
    font::Printer& p = g.e->text->P;
    p.SetStyleShadow(1, classicColourSet(g, kOccupationColours), 1);
    // The picture is saved before the question and copied back afterwards, so the box leaves no
    // trace.
    g.e->V.CopyOffToBack();
    g.e->f.SetHelpList(helpListAt(g, kOccupationHelp, 1));
    g.e->f.DeactivateAutoFunction();
  }
  const int government = s.player(c->Owner).Picks[0];
  // Governments 4 and 5 get policy 3 without a question. Others choose: yes gives 0 and no gives
  // 3.
  if (government == 4 || government == 5) {
    c->Occupation = 3;
  } else {
    auto yes = ask(g, eStr(g, 180));
    if (!yes) return fail(yes.error());
    c->Occupation = *yes ? 0 : 3;
  }
  if (g.e) {
    g.e->f.DeactivateHelpList();
    g.e->V.CopyBackToOff();
  }
  return {};
}

Result<void> doInformationalAndDecisionPopups(Game& g) {
  State& s = *g.state;
  Colony& c = current(g);
  // Policy 4 is the state before a choice. The popup replaces it with 0 or 3, so the question does
  // not come up again by itself.
  if (c.Occupation == 4) {
    bool show = sumColonists(g, g.colonyHandle, -1, -1, -1, 1) > 0;
    // The scan runs only if the sum found nobody, and stops at the first colonist in race slot 8.
    for (int i = 0; !show && i < std::min<int>(c.PopCount, kMaxColonists); ++i)
      show = c.Colonists[static_cast<std::size_t>(i)].RaceSlot() == 8;
    if (show) {
      if (auto r = occupationPolicyPopup(g); !r) return r;
      colonyCalculation(g, g.colonyHandle);
      restore(g);
    }
  }
  // -1 means nothing to report. Three codes have a text of their own that takes just the planet's
  // name; the rest also name what was built.
  if (c.LastBuilt != -1) {
    const std::string name = planetName(g, c.Planet);
    std::string text;
    switch (c.LastBuilt) {
      case -41:
        text = fmtE(g, 66, {name});
        break;
      case -40:
        text = fmtE(g, 65, {name});
        break;
      case -39:
        text = fmtE(g, 64, {name});
        break;
      default:
        text = fmtE(g, 57, {name, selectionName(g, c.LastBuilt)});
    }
    if (auto r = tell(g, {}, text); !r) return r;
    restore(g);
    // Cleared after the box has been shown, so the news appears once, and a failed box leaves it
    // for another try.
    c.LastBuilt = -1;
  }
  (void)s;
  return {};
}

}  // namespace starmantle::game
