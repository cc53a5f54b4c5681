/*
 * Runs the production popup as one loop that turns input into edits of a working queue.
 * buildQueuePopup loads the colony's queue into the shared buildQueueState, makes the fields, then
 * draws, reads input and passes it to bqEvaluateInput until a key or a trip to the design screen
 * ends the loop. bqEvaluateInput tries the buttons and keys first, then the building, military and
 * queue rows, which compare the clicked field with their own. Between passes the state carries the
 * pointer mode, the picked slot and the product under the pointer. After a message box, bqRestore
 * makes the fields again and asks for a full redraw.
 */
#include "game/colony/buildq.h"

#include <algorithm>

#include "base/index.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/fields.h"
#include "engine/glass.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "engine/text.h"
#include "game/ai/services.h"
#include "game/colony/buildlist.h"
#include "game/colony/buildq_draw.h"
#include "game/colony/buildq_queue.h"
#include "game/colony/buildq_state.h"
#include "game/colony/colony_bldg.h"
#include "game/colony/colony_helpers.h"
#include "game/colony/colony_input.h"
#include "game/colony/colony_screen.h"
#include "game/colony/colony_screen_state.h"
#include "game/colony/colsum_buy.h"
#include "game/colony/services.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/design/services.h"
#include "game/fleet/services.h"
#include "game/galaxy/main_screen_state.h"
#include "game/turn/turn_buildings.h"
#include "game/turn/turn_production.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kHelpRegions = 0x1833BC;  // 13 records
constexpr std::uint32_t kDesignPointer = 0x1827A1;
constexpr std::uint32_t kRepeatPointer = 0x182795;
constexpr std::uint32_t kColoursA = 0x1827AD;
constexpr std::uint32_t kRepeatKey = 0x179D92;
constexpr int kColonyScreen = 1;
constexpr int kColonySummary = 20;
constexpr int kProductionPopup = 25;
constexpr int kLandingScreen = 33;
constexpr int kDesignScreen = 3;
constexpr int kColonyBase = 11;

buildQueueState& bq(Game& g) { return *g.bq; }
Colony& colony(Game& g) { return *g.state->colonyAt(g.colonyHandle); }

// Looks up message n and passes it to the show hook. With no hook set the text only goes to the
// log and the call succeeds, so callers carry on as if the box had been closed.
Result<void> show(Game& g, int n) {
  const std::string text = eStr(g, n);
  if (bq(g).hooks.show) return bq(g).hooks.show(g, n, text);
  Logf(g, "production popup: {}", text);
  return {};
}

void normalPointer(Game& g) {
  if (bq(g).hooks.normalPointer) bq(g).hooks.normalPointer(g);
}

void setMouseList(Game& g, std::uint32_t address, int n) {
  if (!g.e) return;
  engine::SetMouseList(*g.e, exeMouseList(g, address, n));
  engine::checkMouseShape(*g.e);
}

void setHelpRegions(Game& g) {
  if (g.e) g.e->f.SetHelpList(helpListAt(g, kHelpRegions, 13));
}

// Goes through the hook, which bindPopupHooks points at bqRestore while the popup runs. Without a
// hook it does nothing and reports success.
Result<void> refresh(Game& g) {
  if (bq(g).hooks.refresh) return bq(g).hooks.refresh(g);
  return {};
}

// Refuses a change to a first slot that is already bought (Pending is not 0). The picked slot is
// dropped before the message, so the next queue click starts a new pick.
Result<void> bqBoughtError(Game& g) {
  bq(g).active = -1;
  normalPointer(g);
  return show(g, 570);
}

// True when slot k holds the repeat marker -10. The range check lets callers ask about a neighbour
// such as s + 1 without testing for the end of the queue first.
bool isRepeat(const queueSlots& q, int k) { return k >= 0 && k < kQueueSlots && q[u(k)] == -10; }

// Writes the new field number to slot on success only, and hands the result on so that the caller
// can still test for the error.
Result<std::int64_t> keep(Result<std::int64_t> r, std::int64_t& slot) {
  if (r) slot = *r;
  return r;
}

// Returns just the first character, in upper case, which is what the hotkey fields take. An empty
// string comes back empty. The cast to unsigned char is needed because toupper is undefined for
// negative values.
std::string firstUpper(std::string s) {
  if (s.empty()) return s;
  return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(s[0]))));
}

}  // namespace

// Shares the space below y 19 among n rows and never lets a row grow beyond 19. With bottom 469
// and 30 rows, 450 / 30 = 15, so the squeeze is 4 and the height 15; with 20 rows the quotient is
// 22 and the full 19 stays. The inner max avoids a division by zero on an empty list, the outer
// one keeps the height at 1 or more.
bqRows bqListRows(int bottom, int n) {
  const int d = std::max((bottom - 19) / std::max(n, 1), 1);
  bqRows r;
  r.squeeze = d < 19 ? 19 - d : 0;
  r.height = 19 - r.squeeze;
  return r;
}

// Puts the popup back in charge after another box has used the screen: its draw function, its
// fields and a full background redraw. The old fields must be cleared first, since bqAddFields
// only adds. Without an engine there is nothing to restore.
Result<void> bqRestore(Game& g) {
  if (!g.e) return {};
  g.e->f.AssignAutoFunction([&g] { return drawBuildQueuePopup(g); }, 1);
  engine::ClearFields(*g.e);
  if (auto r = bqAddFields(g); !r) return r;
  g.col->fullDraw = true;
  return {};
}

// Makes the popup's fields and records their numbers in the state, where bqEvaluateInput and the
// row handlers compare them with the input. The building and military lists must be calculated
// before this call, because one hidden field is made for each of their rows.
Result<void> bqAddFields(Game& g) {
  engine::Engine& e = *g.e;
  buildQueueState& q = bq(g);
  const std::string none = eStr(g, 12);
  const bool strategic = g.settings.Data[216] != 0;
  // A picture that fails to load becomes null here and is passed on as such; the error itself is
  // not reported.
  auto pic = [&g](int n) -> gfx::Picture* {
    auto p = cached(g, "COLBLDG.LBX", n);
    return p ? p->get() : nullptr;
  };
  auto button = [&](std::int64_t& slot, int x, int y, int n, const std::string& key,
                    int sound) -> Result<void> {
    if (auto r = keep(engine::AddButtonField(e, x, y, none, pic(n), firstUpper(key), sound), slot);
        !r)
      return fail(r.error());
    return {};
  };
  if (auto r = button(q.fCancel, 493, 447, 1, none, 40); !r) return r;
  if (auto r = button(q.fOK, 560, 447, 3, none, 40); !r) return r;
  if (auto r = keep(engine::AddHotKey(e, firstUpper(eStr(g, 135))), q.fEsc); !r)
    return fail(r.error());
  if (auto r = keep(engine::AddHotKey(e, firstUpper(eStr(g, 139))), q.fPrev); !r)
    return fail(r.error());
  if (auto r = keep(engine::AddHotKey(e, firstUpper(eStr(g, 140))), q.fNext); !r)
    return fail(r.error());
  if (auto r = keep(engine::AddHotKey(e, firstUpper(eStr(g, 193))), q.fBuy); !r)
    return fail(r.error());
  {
    auto p = cached(g, "COLBLDG.LBX", 2);
    if (!p) return fail(p.error());
    // The field is given the address of q.auto_, the value that bqStepColony later writes to the
    // colony's AutoBuild.
    if (auto r = keep(engine::AddRadioButtonField(e, 490, 342, none, p->get(), &q.auto_, none, 41),
                      q.fAuto);
        !r)
      return fail(r.error());
  }
  // Both start as "no field" so that numbers from an earlier opening cannot match when Data[216]
  // is set and the buttons are left out.
  q.fRefit = q.fDesign = kNoColonyField;
  if (!strategic) {
    if (auto r = button(q.fRefit, 492, 379, 4, eStr(g, 436), 40); !r) return r;
    if (auto r = button(q.fDesign, 561, 379, 5, eStr(g, 251), 40); !r) return r;
  }
  if (auto r = button(q.fRepeat, 503, 411, 6, g.exe->cstring(kRepeatKey), 40); !r) return r;
  q.fCheat = kNoColonyField;
  if (auto r = addBuildListKeys(g, q.fList, q.fListShift); !r) return r;
  if (auto r = keep(engine::AddMultiHotKeyField(e, "AD"), q.fAutoDesign); !r)
    return fail(r.error());
  // Queue slots lie 20 apart: slot 2 takes y 369 to 390.
  for (int i = 0; i < kQueueSlots; ++i) {
    if (auto r = keep(engine::AddHiddenField(e, 207, 329 + 20 * i, 458, 350 + 20 * i, none, 41),
                      q.qF[u(i)]);
        !r)
      return fail(r.error());
  }
  auto rows = [&](const std::vector<std::int16_t>& list, std::vector<std::int64_t>& fields, int x1,
                  int x2, int bottom) -> Result<void> {
    // Marks the rows as having no field before any is made, so an early error return leaves no old
    // numbers behind.
    fields.assign(list.size(), kNoColonyField);
    const bqRows r = bqListRows(bottom, static_cast<int>(list.size()));
    g.col->stepSquish = static_cast<std::int16_t>(r.squeeze);
    for (std::size_t i = 0; i < list.size(); ++i) {
      // Rows touch without overlapping: at height 15, row 2 runs from y 50 to 64.
      const int y = 20 + static_cast<int>(i) * r.height;
      if (auto f =
              keep(engine::AddHiddenField(e, x1, y, x2, y + r.height - 1, none, 41), fields[i]);
          !f)
        return fail(f.error());
    }
    return {};
  };
  // The bottoms 469 and 308 must agree with drawList, which is given 450 and 289 and adds 19. If
  // they differ, the clickable rows drift away from the printed names.
  if (auto r = rows(q.bldg, q.bldgF, 13, 184, 469); !r) return r;
  return rows(q.mil, q.milF, 485, 623, 308);
}

// Writes the automatic flag and the working queue to the colony being left, before the screen
// moves on to another one. The order matters because colony(g) follows g.colonyHandle. With no
// other colony to go to, the queue is stored all the same and the screen stays on this one.
void bqStepColony(Game& g, bool forward) {
  buildQueueState& q = bq(g);
  const int c = g.colonyHandle;
  const int j = nextOwnColony(g, c, forward);
  q.mode = 0;
  normalPointer(g);
  colony(g).AutoBuild = static_cast<std::uint8_t>(q.auto_ & 0xFF);
  removeShips(g, true);
  colony(g).Queue = q.cur;
  if (j != c) setColonyScreenToNewColony(g, j);
  g.col->fullDraw = true;
}

// A click toggles a building: if it is already queued it is taken out, otherwise it is added, with
// message 392 when addToQueue declines. A bought building in slot 0 cannot be removed this way.
Result<bool> bqBuildingRow(Game& g, std::int64_t& f, std::int64_t under, int row) {
  buildQueueState& q = bq(g);
  const int c = q.bldg[u(row)];
  const std::int64_t field = q.bldgF[u(row)];
  if (under == field) q.scanned = static_cast<std::int16_t>(c);
  if (f != field) return false;
  const int s = firstProdQueueSlot(g, c);
  if (s >= 0) {
    if (colony(g).Pending != 0 && s == 0) {
      if (auto r = bqBoughtError(g); !r) return fail(r.error());
      return true;
    }
    if (auto r = deleteFromQueue(g, s); !r) return fail(r.error());
    // The picked slot has just been deleted, so the pick is dropped; active holds 49 plus the slot
    // number.
    if (q.active >= 49 && s == q.active - 49) q.active = -1;
    return false;
  }
  auto added = addToQueue(g, c);
  if (!added) return fail(added.error());
  if (!*added) {
    if (auto r = show(g, 392); !r) return fail(r.error());
  }
  return false;
}

// Adds the row's product to the queue, or in mode 1 chooses a ship design to edit. Rows with code
// -9 can be neither scanned nor clicked.
Result<bool> bqMilitaryRow(Game& g, std::int64_t& f, std::int64_t under, int row) {
  buildQueueState& q = bq(g);
  int c = q.mil[u(row)];
  if (under == q.milF[u(row)] && c != -9) q.scanned = static_cast<std::int16_t>(c);
  if (f != q.milF[u(row)] || c == -9) return false;
  if (c == kColonyBase) {
    // The list is worked out again before a colony base is added, so the row's code is read anew
    // and may have changed. The base is refused once the working queue holds as many as
    // colonyBaseTargets gives. The draw flag makes bqEvaluateInput refresh the popup at the end of
    // the pass.
    calculateMilitaryArray(g);
    g.fullDrawScreen = true;
    if (u(row) < q.mil.size()) c = q.mil[u(row)];
    if (c == kColonyBase && std::count(q.cur.begin(), q.cur.end(), kColonyBase) >=
                                colonyBaseTargets(g, g.colonyHandle)) {
      if (auto r = show(g, 562); !r) return fail(r.error());
      return false;
    }
  }
  if (q.mode != 1) {
    auto added = addToQueue(g, c);
    if (!added) return fail(added.error());
    if (!*added) {
      if (auto r = show(g, 392); !r) return fail(r.error());
    }
    return false;
  }
  // Codes -50 to -55 stand for design slots 0 to 5, so -53 gives slot 3. Setting fromDesign makes
  // the popup's loop end and go to the design screen; other codes are ignored in this mode.
  if (c <= -50 && c >= -55) {
    q.fromDesign = 1;
    g.screenData[4] = static_cast<std::int16_t>(-50 - c);
    normalPointer(g);
    return true;
  }
  return false;
}

// Works in two clicks. The first picks a slot, stored as 49 + k (slot 3 gives 52), and the second
// either deletes the picked entry or moves it to slot k.
Result<bool> bqQueueRow(Game& g, std::int64_t& f, std::int64_t under, int k) {
  buildQueueState& q = bq(g);
  if (under == q.qF[u(k)]) q.scanned = q.cur[u(k)];
  if (f != q.qF[u(k)]) return false;
  const bool pending = colony(g).Pending != 0;
  if (q.active == -1) {
    // With a bought product in slot 0, neither it nor a repeat marker right behind it can be
    // picked.
    if (pending && (k == 0 || (k == 1 && isRepeat(q.cur, 1)))) {
      if (auto r = show(g, 570); !r) return fail(r.error());
      return true;
    }
    q.active = static_cast<std::int16_t>(49 + k);
  } else {
    const int s = q.active - 49;
    if (pending && (k == 0 || s == 0)) {
      if (auto r = bqBoughtError(g); !r) return fail(r.error());
      return true;
    }
    // A product and the repeat marker after it count as one entry, so a second click on either
    // half deletes. With slot 2 picked and a marker in slot 3, clicking 2 or 3 deletes and
    // clicking 5 moves.
    if (k == s || (isRepeat(q.cur, s) && s != 0 && k == s - 1) ||
        (s < 6 && isRepeat(q.cur, s + 1) && k == s + 1)) {
      if (auto r = deleteFromQueue(g, k); !r) return fail(r.error());
      q.active = -1;
    } else {
      insertBeforeQueueSlot(g, s, k);
      defragmentQueue(g);
    }
    normalPointer(g);
  }
  // A queue click also ends a design or repeat mode. Clearing f uses up the click, so the loop in
  // buildQueuePopup sees no key.
  if (q.mode != 0) {
    q.mode = 0;
    normalPointer(g);
    q.active = -1;
    f = 0;
  }
  return false;
}

// Asks for a ship, then for what to do with it. Both FieldStatus 22 and 23 of the owner must be 3,
// otherwise message 580 is shown.
Result<void> bqRefit(Game& g) {
  buildQueueState& q = bq(g);
  const Player& owner = g.state->player(colony(g).Owner);
  if (owner.FieldStatus[22] != 3 || owner.FieldStatus[23] != 3) {
    if (auto r = show(g, 580); !r) return r;
    return refresh(g);
  }
  q.mode = 0;
  normalPointer(g);
  auto ship = colonyRefitPopup(g);
  if (!ship) return fail(ship.error());
  if (*ship >= 0) {
    if (auto r = refresh(g); !r) return r;
    auto how = colonyRefit2Popup(g, *ship);
    if (!how) return fail(how.error());
    // Answer -3 queues the ship without visiting the design screen: the nonzero screenData[4]
    // tells the next bqEvaluateInput pass that the refit was accepted.
    if (*how == -3) {
      q.fromRefit = 1, q.refitAdd = 1;
      g.screenData[4] = 1;
      q.refitShip = static_cast<std::int16_t>(*ship);
    } else if (*how == -2) {
      // Answer -2 opens the design screen on slot 5. The player's own design there is set aside in
      // g.spare and replaced by the ship's; bqEvaluateInput puts it back after the return.
      q.refitShip = static_cast<std::int16_t>(*ship);
      q.refitAdd = 1;
      Player* p = g.state->playerAt(colony(g).Owner);
      if (p != nullptr) {
        g.spare.design = p->Designs[5];
        g.spare.saved = true;
        p->Designs[5] = g.state->ship(*ship).Design;
      }
      q.fromDesign = 1;
      g.screenData[4] = 5;
    }
  }
  return bqRestore(g);
}

// Handles one pass of input, where f is the chosen field and under the field below the pointer.
// Handlers may set f to 0 to keep the popup open. scanned is cleared first because the rows set it
// again only while the pointer is over them.
Result<void> bqEvaluateInput(Game& g, std::int64_t& f, std::int64_t under) {
  buildQueueState& q = bq(g);
  q.scanned = -1;
  q.lastScan = under;
  // First pass after a design or refit choice. A 0 in screenData[4] means it was given up, so no
  // ship is queued. The ship is added before Designs[5] gets its saved contents back.
  if (q.fromDesign != 0 || q.fromRefit != 0) {
    q.fromDesign = q.fromRefit = 0;
    q.mode = 0;
    normalPointer(g);
    if (g.screenData[4] == 0) {
      q.refitAdd = 0;
    } else if (q.refitAdd != 0) {
      if (auto r = addRefitedShipToQueue(g); !r) return r;
      q.refitAdd = 0;
    }
    if (g.spare.saved) {
      if (Player* p = g.state->playerAt(colony(g).Owner); p != nullptr)
        p->Designs[5] = g.spare.design;
      g.spare.saved = false;
    }
  }
  // The first test keeps a button that was not made from matching.
  auto is = [&f](std::int64_t field) { return field != kNoColonyField && f == field; };
  if (is(q.fOK)) {
    if (auto r = bqStoreQueue(g); !r) return r;
  } else if (is(q.fCancel) || is(q.fEsc)) {
    auto done = bqDiscardQueue(g);
    if (!done) return fail(done.error());
    // The discard was declined, so the key is cleared; otherwise the loop would still close the
    // popup on it.
    if (!*done) f = 0;
  } else if (is(q.fDesign)) {
    setMouseList(g, kDesignPointer, 1);
    q.mode = 1;
  } else if (is(q.fRepeat)) {
    q.mode = 2;
    setMouseList(g, kRepeatPointer, 1);
  } else if (is(q.fRefit)) {
    if (auto r = bqRefit(g); !r) return r;
    g.col->fullDraw = true;
  } else if (is(q.fAutoDesign)) {
    autoDesignAll(g);
    calculateMilitaryArray(g);
    if (auto r = refresh(g); !r) return r;
  } else if (is(q.fBuy)) {
    removeShips(g, true);
    // The working queue has to be stored first, since the purchase is made for the colony and not
    // for the copy.
    colony(g).Queue = q.cur;
    if (auto r = testedColonyBuysOutright(g, g.colonyHandle); !r) return r;
    if (auto r = refresh(g); !r) return r;
    if (g.e) {
      clearMouseBuffer(g);
      engine::SetInputDelay(*g.e, 3);
    }
  } else if (is(q.fPrev) || is(q.fNext)) {
    bqStepColony(g, is(q.fPrev));
  } else if (f > 0 && !is(q.fAuto)) {
    for (int i = 0; i < 11; ++i) {
      if (f != q.fList[u(i)] && f != q.fListShift[u(i)]) continue;
      auto list = loadBuildList(g, i);
      if (!list) return fail(list.error());
      q.mode = 0;
      q.active = -1;
      normalPointer(g);
      applyBuildList(g, *list);
      if (auto r = refresh(g); !r) return r;
      break;
    }
  }
  if (q.mode != 1) {
    // Both sizes are tested on each turn because a handled click can rebuild the lists and their
    // fields while the loop runs.
    for (int j = 0; u(j) < q.bldgF.size() && u(j) < q.bldg.size(); ++j) {
      auto h = bqBuildingRow(g, f, under, j);
      if (!h) return fail(h.error());
      if (*h) return {};
    }
  }
  for (int j = 0; u(j) < q.milF.size() && u(j) < q.mil.size(); ++j) {
    auto h = bqMilitaryRow(g, f, under, j);
    if (!h) return fail(h.error());
    if (*h) return {};
  }
  for (int k = 0; k < kQueueSlots; ++k) {
    auto h = bqQueueRow(g, f, under, k);
    if (!h) return fail(h.error());
    if (*h) return {};
  }
  if (g.fullDrawScreen) {
    if (auto r = refresh(g); !r) return r;
    g.fullDrawScreen = false;
  }
  colonyCalculation(g, g.colonyHandle);
  return {};
}

namespace {

// Keeps the State's Random aside for the popup's run.
struct keptRandom {
  Game& g;
  std::uint32_t random;
  explicit keptRandom(Game& game) : g(game), random(game.state->Random.Get()) {}
  ~keptRandom() { g.state->Random.Set(random); }
};

void bindPopupHooks(Game& g) {
  bindColonyBoxes(g);
  buildQueueHooks& h = bq(g).hooks;
  h.refresh = [](Game& game) { return bqRestore(game); };
  auto show = h.show;
  // The earlier show hook is captured by value, so the wrapper calls that one and not itself. Each
  // message is then followed by a restore of the popup's fields and drawing.
  h.show = [show](Game& game, int n, const std::string& text) -> Result<void> {
    if (auto r = show(game, n, text); !r) return r;
    return bqRestore(game);
  };
}

}  // namespace

// Opens the popup for the star and orbit in screenData and leaves the next screen's number in
// g.currentScreen. The engine must exist. On the way out, including error returns, the destructors
// put back the hooks and the State's random value.
Result<void> buildQueuePopup(Game& g) {
  engine::Engine& e = *g.e;
  State& s = *g.state;
  buildQueueState& q = bq(g);
  colonyScreenState& cs = *g.cscr;
  keptRandom kept(g);
  s.Random.Set(static_cast<std::uint32_t>(g.colonyHandle));
  const auto savedHooks = q.hooks;
  bindPopupHooks(g);
  struct hooksBack {
    Game& g;
    buildQueueHooks h;
    ~hooksBack() { g.bq->hooks = h; }
  } back{g, savedHooks};

  cs.starHandle = g.screenData[0];
  cs.orbitN = g.screenData[1];
  cs.sysStar = cs.starHandle;
  // The orbit is held to 0 to 4 before it indexes Planets. A place with no planet or no colony
  // ends the call and goes to the return screen.
  cs.planet = s.star(cs.starHandle).Planets[u(std::clamp<int>(cs.orbitN, 0, 4))];
  const int colonyIndex = cs.planet >= 0 ? s.planet(cs.planet).Colony : -1;
  if (colonyIndex < 0) {
    g.currentScreen = g.returnScreen;
    return {};
  }
  g.colonyHandle = colonyIndex;
  cs.valid = true;
  if (g.ms) g.ms->galaxyMap.colonyPalette = true;
  if (g.settings.Data[216] != 0) {
    if (Player* p = s.playerAt(colony(g).Owner); p != nullptr)
      loadDoomStarShipDesign(g, colony(g).Owner, p->Designs[5]);
  }
  // Remembers where the popup was opened from. A visit to the design screen sets returnScreen to
  // the popup itself, so the way back would otherwise be lost.
  if (g.returnScreen != g.currentScreen && q.fromDesign == 0) q.savedScr = g.returnScreen;
  bqFont(g, 4, kColoursA);
  e.text->P.SetSpacing(1);
  if (auto r = loadColonyScreenSeg(g); !r) return r;
  setHelpRegions(g);
  // After the design screen the working queue, the picked slot and the automatic flag are kept;
  // loading them from the colony would throw away edits not yet stored.
  if (q.fromDesign == 0) {
    q.cur = colony(g).Queue;
    q.active = -1;
  }
  calculateBuildingArray(g);
  calculateMilitaryArray(g);
  if (q.fromDesign == 0) q.auto_ = colony(g).AutoBuild;
  if (auto r = makeBldgArrayForColony(g, g.colonyHandle, false); !r) return r;
  const bool quiet = g.previousScreen == kColonyScreen || g.previousScreen == kLandingScreen ||
                     g.previousScreen == kColonySummary;
  if (!quiet) {
    if (auto r = engine::FastFadeOut(e); !r) return r;
    if (auto r = updateColonyPalette(g); !r) return r;
  }
  engine::ClearFields(e);
  if (auto r = bqAddFields(g); !r) return r;
  g.col->fullDraw = true;
  e.f.AssignAutoFunction([&g] { return drawBuildQueuePopup(g); }, 1);
  setHelpRegions(g);
  engine::ClearPaletteChanges(e, 0, 255);
  e.V.SetPageOff();
  if (auto r = drawBuildQueuePopup(g); !r) return r;
  if (!quiet) {
    if (auto r = engine::FastFadeIn(e); !r) return r;
  }
  e.V.SetRefreshStencil();

  bool stepped = false;
  for (;;) {
    engine::MarkTime(e);
    e.V.SetPageOff();
    if (auto r = drawBuildQueuePopup(g); !r) return r;
    if (auto r = engine::TogglePages(e); !r) return r;
    auto in = engine::getInput(e);
    if (!in) return fail(in.error());
    std::int64_t f = *in;
    auto under = engine::ScanInput(e);
    if (!under) return fail(under.error());
    if (auto r = bqEvaluateInput(g, f, *under); !r) return r;
    // Tested after the handlers have run, because they may have cleared f. When stepping to
    // another colony, currentScreen is left alone so that the popup opens again.
    stepped = f != 0 && (f == q.fPrev || f == q.fNext);
    if ((f != 0 && (f == q.fOK || f == q.fCancel || f == q.fEsc)) || q.fromDesign != 0 || stepped)
      break;
    if (auto r = engine::ReleaseTime(e, 1); !r) return fail(r.error());
  }
  engine::ClearFields(e);
  if (q.active != -1) normalPointer(g);
  e.text->P.SetSpacing(3);
  e.f.DeactivateHelpList();
  e.f.DeactivateAutoFunction();
  e.V.CopyBackToOff();
  if (!stepped) {
    if (q.fromDesign != 0) {
      q.firstCall = 1;
      g.returnScreen = g.currentScreen;
      g.currentScreen = kDesignScreen;
    } else if (g.returnScreen == g.currentScreen) {
      g.currentScreen = g.returnScreen = q.savedScr;
    } else {
      g.currentScreen = g.returnScreen;
    }
  }
  if (g.ms && g.currentScreen != kProductionPopup && g.currentScreen != kColonyScreen)
    g.ms->galaxyMap.colonyPalette = false;
  return {};
}

// The order matters: the picture's colours go over palette 1, and the glass colours are worked out
// from the result. A picture that cannot be loaded, or has no palette, is passed over.
Result<void> updateColonyPalette(Game& g) {
  engine::Engine& e = *g.e;
  if (auto r = engine::LoadPalette(e, 1, 0, 255); !r) return r;
  if (auto surface = cAnimsColony(g, 0); surface && *surface && (*surface)->Palette)
    engine::setAnimationPalette(e, **surface);
  engine::UpdateGlassRemapColors(e);
  return {};
}

}  // namespace starmantle::game
