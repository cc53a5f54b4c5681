/*
 * Asks the player where a colony ship, outpost ship or colony base should settle and carries out
 * the answer. colonizeShow obtains a planet, either the ship's stored target or a pick from the
 * selection popup, then founds the settlement and uses up the ship or base; a negative planet
 * means the player declined. The popup runs its own loop of input, evaluation and drawing. Its
 * state lives in g.mp, so mode and star must be set before the loop starts, and after another box
 * has opened on top its fields and draw function have to be rebuilt.
 */
#include "game/colony/colonize_popups.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "base/index.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "game/ai/services.h"
#include "game/colony/colony_pop.h"
#include "game/colony/colony_screen_state.h"
#include "game/colony/services.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/log.h"
#include "game/core/msg_text.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/fleet/services.h"
#include "game/galaxy/poplimits.h"
#include "game/galaxy/popup_frame.h"
#include "game/galaxy/services.h"
#include "game/galaxy/sysdisplay.h"
#include "game/galaxy/system_display.h"
#include "game/report/report_text.h"
#include "game/report/services.h"
#include "game/turn/turn_buildings.h"
#include "game/turn/turn_colonize.h"
#include "game/turn/turn_move.h"
#include "game/turn/turn_ships.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

constexpr int kColonizePopupsColonyBase = 11;
constexpr std::uint32_t kColonyBasePrice = 0x17EC16;  // building 11's cost word and the next
constexpr std::uint32_t kColours = 0x1831B7;
constexpr std::uint32_t kSelectionHelp = 0x18352E;
constexpr std::uint32_t kConfirmationHelp = 0x183506;
constexpr std::uint32_t kMarkup0 = 0x179E6E, kMarkup1 = 0x179E6B;
constexpr std::uint32_t kSpecialNamePointers = 0x18F9B8;
// Added to k in reportString: k = 5, 6 and 7 give the report strings 174, 175 and 176.
constexpr int kFirstReportString = 169;
constexpr int kColonizePopupsLandingScreen = 33;
constexpr int kReportsScreen = 39;
constexpr std::int8_t kMaroonedHero = 8;

CArg colonizePopupsNum(std::int64_t v) { return CArg{v}; }

// The star count is clamped before the comparison, so an accepted index lies below kMaxStars
// whatever count the state holds.
bool validStar(const State& s, int star) {
  return star >= 0 && star < std::clamp<int>(s.NumStars, 0, kMaxStars);
}

void setBit(std::uint8_t& b, int bit) { b = static_cast<std::uint8_t>(b | (1u << bit)); }

// Eight stars share a byte: star 10 is bit 2 of byte 1. The mark belongs to the star and is not
// kept per player.
void markStarDone(State& s, int star) { setBit(s.DoneColonizeCheck[u(star / 8)], star % 8); }

// The next colony of the player at the star with a colony base, looking at
// the planet slots from the last down; -1 none.
int nextBaseColony(const State& s, int player, int star) {
  const Star& st = s.star(star);
  // No position is remembered between calls: the same colony is returned until its base is gone,
  // which is why sellBackBases clears the building on each sale.
  for (int k = 4; k >= 0; --k) {
    const int p = st.Planets[u(k)];
    if (p < 0) continue;
    const int c = s.planet(p).Colony;
    if (c >= 0 && s.colony(c).Owner == player &&
        s.colony(c).Buildings[u(kColonizePopupsColonyBase)] != 0)
      return c;
  }
  return -1;
}

// Every colony base of the player at the star sold back, b first.
void sellBackBases(Game& g, int player, int star, int b) {
  State& s = *g.state;
  const int refund = colonyBaseRefund(g);
  Player* owner = s.playerAt(player);
  // The building goes even if there is no player record to credit. Clearing it is also what brings
  // the loop below to an end.
  auto sell = [&](int c) {
    if (owner != nullptr) owner->BC += refund;
    s.colonyAt(c)->Buildings[u(kColonizePopupsColonyBase)] = 0;
  };
  // Selling b first cannot pay for it twice, because the search below no longer finds its base.
  // With a cost of 400, two bases bring in 2 x 200.
  if (b >= 0 && s.colony(b).Buildings[u(kColonizePopupsColonyBase)] != 0) sell(b);
  for (int c = nextBaseColony(s, player, star); c >= 0; c = nextBaseColony(s, player, star))
    sell(c);
}

// Outposts count too, since a planet's colony index is all that is looked at.
bool starHasColony(const State& s, int star) {
  for (std::int16_t p : s.star(star).Planets) {
    if (p >= 0 && s.planet(p).Colony >= 0) return true;
  }
  return false;
}

// The report text table's string k (169 + k of the report strings), read
// where the message texts read them until the reports keep them.
Result<std::string> reportString(Game& g, int k) {
  auto sources = msgTextSources(g);
  if (!sources) return fail(sources.error());
  const auto& list = sources->report;
  // Requires 177 strings, enough for k from 0 to 7; a caller must stay within that range.
  if (list.size() < u(kFirstReportString + 8)) return failf("rstring: {} strings", list.size());
  return list[u(kFirstReportString + k)];
}

// The planet choice: the hooks of a test, else the popups.
Result<int> choosePlanet(Game& g, int star, bool outpost, bool usingShip) {
  // The hook comes before any popup, so the rules in colonizeShow can run without an engine.
  if (g.col->hooks.choosePlanet) return g.col->hooks.choosePlanet(g, star, outpost, usingShip);
  return outpost ? newOutpostSelectionPopup(g, star)
                 : newColonySelectionPopup(g, star, usingShip ? 1 : 0);
}

// ---- The selection popup.

std::array<std::uint8_t, 8> popupColours() { return {0x9F, 0xA0, 0xA1, 0xA2, 0, 0, 0, 0}; }

}  // namespace

void setGSpecialValue(Game& g, int star) {
  State& s = *g.state;
  mainPopups& mp = *g.mp;
  // Cleared before the checks, so an early return leaves no special from an earlier star on show.
  mp.special = 0;
  const int me = s.PlayerNum;
  Star* st = s.starAt(star);
  if (!st || me < 0 || me >= kMaxPlayers || ((st->SpecialPopup >> me) & 1) == 0) return;
  // The kind is worked out while the star still holds its special and the player's mark; both may
  // be gone after the next two lines.
  mp.special = drawSpecial(g, star, me);
  st->SpecialPopup = static_cast<std::uint8_t>(st->SpecialPopup & ~(1u << me));
  // A found special leaves the star even if drawSpecial returned 0 for this player; numbers below
  // 50 stay.
  if (st->Special >= 50) st->Special = 0;
}

namespace {

void setPlanetSelectionPopupHelpList(Game& g) {
  g.e->f.DeactivateHelpList();
  g.e->f.SetHelpList(helpListAt(g, kSelectionHelp, 1));
}

// Field numbers from an earlier screen must not match the new input, so the arrays are emptied
// before addSelectionFields fills them.
void resetDisplayFields(Game& g) {
  colonyScreenState& cs = *g.cscr;
  cs.sysPlanetF.fill(kNoColonyField);
  cs.sysSummF.fill(kNoColonyField);
  g.sd->planetButtons.fill(kNoColonyField);
  g.sd->gateFields.fill(kNoColonyField);
}

Result<void> addSelectionFields(Game& g) {
  if (auto r = addPopupSystemDisplayFields(g, true); !r) return r;
  return addOfficerGainsLevelFields(g);
}

Result<void> drawSelectionPopup(Game& g) {
  engine::Engine& e = *g.e;
  mainPopups& mp = *g.mp;
  const State& s = *g.state;
  auto colours = g.exe->bytes(kColours, 8);
  std::array<std::uint8_t, 8> set{};
  // At most eight bytes are copied; if the image yields fewer, the remaining colours stay 0.
  std::copy_n(colours.begin(), std::min<std::size_t>(8, colours.size()), set.begin());
  e.text->P.SetStyleShadow(4, set, 0);
  e.V.SetPageOff();
  // Just a full draw repaints the screen beneath and stores it as the background. Code that
  // covered the popup with another box sets fullDraw to request it.
  if (mp.fullDraw || g.fullDrawScreen) {
    if (auto r = mainpupsTestedExecuteAutofunction(g); !r) return r;
    e.V.CopyOffToBack();
    mp.fullDraw = false;
  }
  // The mode decides first; the ship flag merely tells a colony ship's title (462) from a colony
  // base's (461).
  const int title = mp.selectionState == 1   ? 459
                    : mp.selectionState == 2 ? 463
                    : mp.usingColonyShip     ? 462
                                             : 461;
  const std::string text = fmtE(g, title, {save::CString(s.star(mp.starN).Name)});
  const int x = static_cast<int>(mp.x), y = static_cast<int>(mp.y);
  if (auto r = drawSystemDisplayPopup(g, mp.sysDispStar, true, text, x, y, 0, 0); !r) return r;
  e.text->P.SetStyleShadow(1, set, 0);
  // The marooned hero gets no info box here, because evaluateSelectionInput opens the leader popup
  // for him.
  if (mp.special == 0 || mp.special == kMaroonedHero) return {};
  auto anim = systemSpecialAnim(g, mp.starN, mp.special);
  if (!anim) return fail(anim.error());
  // The name table holds four-byte pointers indexed by the special, so special 2 is read 8 bytes
  // in.
  auto name = eStringAt(g, kSpecialNamePointers + 4 * static_cast<std::uint32_t>(mp.special));
  if (!name) return fail(name.error());
  auto desc = systemSpecialDesc(g, mp.special);
  if (!desc) return fail(desc.error());
  return drawSpecialInfoPopup(g, x, y + 50, **anim, *name, *desc);
}

Result<void> resetSelectionPopup(Game& g) {
  engine::Engine& e = *g.e;
  mainPopups& mp = *g.mp;
  // The old snapshot is restored and dropped before a new one is pushed. Without this, each reset
  // would leave another entry on the stack and pile new fields on the old ones.
  if (!mp.fieldSaves.empty()) {
    engine::RestoreFieldStats(e, mp.fieldSaves.back());
    mp.fieldSaves.pop_back();
  }
  mp.fieldSaves.push_back(engine::SaveFieldStats(e));
  resetDisplayFields(g);
  if (auto r = addSelectionFields(g); !r) return r;
  setPlanetSelectionPopupHelpList(g);
  e.V.CopyBackToOff();
  if (auto r = drawSelectionPopup(g); !r) return r;
  // A box shown in between may have installed its own draw function, so the popup's is assigned
  // again.
  e.f.AssignAutoFunction([&g] { return drawSelectionPopup(g); }, 1);
  return {};
}

// -1 while the popup goes on, else the chosen planet.
Result<int> checkSystemDisplayFieldsSelection(Game& g, std::int64_t c, std::int64_t h, bool& done) {
  const State& s = *g.state;
  mainPopups& mp = *g.mp;
  systemDisplay& sd = *g.sd;
  const systemDisplayScan scan = scanSystemDisplayFields(g, h, c);
  sd.shipScanned = static_cast<std::int16_t>(scan.scannedNode);
  if (scan.scannedNode >= 0) sd.iconScanned = static_cast<std::int16_t>(scan.icon);
  // Slots run from 0 to 4; any other kind of hit, or none, keeps the popup open.
  if (scan.kind != 0 || scan.chosenSlot < 0 || scan.chosenSlot > 4) return -1;
  const int t = s.star(mp.sysDispStar).Planets[u(scan.chosenSlot)];
  if (t < 0) return -1;
  // A refused planet shows its message, then the popup is rebuilt and goes on. The full draw
  // removes what the message box left on screen.
  if (const int refusal = selectionRefusal(g, t); refusal != 0) {
    if (auto r = doTextBox(g, std::nullopt, eStr(g, refusal), 0); !r) return fail(r.error());
    mp.fullDraw = true;
    if (auto r = resetSelectionPopup(g); !r) return fail(r.error());
    return -1;
  }
  // Only mode 0, founding a colony, asks for confirmation with the planet's figures; the other
  // modes take the planet at once.
  if (mp.selectionState == 0) {
    auto yes = newColonyConfirmationBox(g, t);
    if (!yes) return fail(yes.error());
    if (!*yes) {
      if (auto r = resetSelectionPopup(g); !r) return fail(r.error());
      return -1;
    }
  }
  done = true;
  return t;
}

Result<int> evaluateSelectionInput(Game& g, std::int64_t c, std::int64_t h, bool& done) {
  mainPopups& mp = *g.mp;
  // The result counts only once done is set; until then the loop overwrites it on the next pass.
  int result = 0;
  if (mp.special == kMaroonedHero) {
    // The leader popup shares g.mp with this one, so the position is kept aside and put back
    // before the rebuild.
    const std::int64_t x = mp.x, y = mp.y;
    // Cleared before the leader popup opens, so the hero is offered once and later passes go on to
    // the planets.
    mp.special = 0;
    int leader = -1;
    mp.levelState = maroonedHeroAtStarCanJoin(g, mp.starN, leader, g.state->PlayerNum) ? 1 : 2;
    if (auto r = officerGainsLevelPopup(g, mp.starN, leader); !r) return fail(r.error());
    mp.levelState = 0;
    mp.fullDraw = true;
    mp.x = x, mp.y = y;
    if (auto r = resetSelectionPopup(g); !r) return fail(r.error());
  } else if (mp.special != 0) {
    // While a special's box is up, any chosen field closes it and is used up by that; neither a
    // planet nor the close field acts on the same click.
    if (c != 0) {
      mp.special = 0;
      mp.fullDraw = true;
    }
  } else if (c == mp.closeField) {
    done = true;
    result = -1;
  } else {
    auto r = checkSystemDisplayFieldsSelection(g, c, h, done);
    if (!r) return r;
    result = *r;
  }
  if (g.fullDrawScreen) mp.fullDraw = true;
  return result;
}

Result<int> runSelectionPopup(Game& g, int star) {
  engine::Engine& e = *g.e;
  mainPopups& mp = *g.mp;
  e.text->P.SetStyleShadow(1, popupColours(), 1);
  // Must run before the first draw, which reads mp.special to decide on the info box. The cached
  // frame, animation and text of an earlier special are dropped right after.
  setGSpecialValue(g, star);
  mp.specialFrame.reset();
  mp.specialAnim.reset();
  mp.specialDesc.clear();
  auto pic = cached(g, "BUFFER0.LBX", 73);
  if (!pic) return fail(pic.error());
  if (auto r = doPopupSetup(g, star, **pic); !r) return fail(r.error());
  e.f.DeactivateHelpList();
  e.f.AssignAutoFunction([&g] { return drawSelectionPopup(g); }, 1);
  // Snapshot of the fields from before the popup adds its own; resetSelectionPopup goes back to
  // it.
  mp.fieldSaves.push_back(engine::SaveFieldStats(e));
  resetDisplayFields(g);
  if (auto r = addSelectionFields(g); !r) return fail(r.error());
  setPlanetSelectionPopupHelpList(g);
  if (auto r = drawSelectionPopup(g); !r) return fail(r.error());
  if (auto r = engine::TogglePages(e); !r) return fail(r.error());
  mp.showing = "selection";
  int result = -1;
  for (bool done = false; !done;) {
    if (auto r = engine::ReleaseTime(e, 2); !r) return fail(r.error());
    engine::MarkTime(e);
    auto c = engine::getInput(e);
    if (!c) return fail(c.error());
    auto h = engine::ScanInput(e);
    if (!h) return fail(h.error());
    auto r = evaluateSelectionInput(g, *c, *h, done);
    if (!r) return fail(r.error());
    result = *r;
    if (auto d = drawSelectionPopup(g); !d) return fail(d.error());
    if (auto t = engine::TogglePages(e); !t) return fail(t.error());
  }
  // Checked before the colony is founded, so a star without any colony means this is its first
  // settlement. The name box is skipped when nothing was chosen or when setting 6 is not 0.
  if (!starHasColony(*g.state, star) && g.settings.Data[6] == 0 && result != -1) {
    if (auto r = changeStarNamePopup(g, 177, 125, star, false); !r) return fail(r.error());
  }
  doPopupCleanup(g);
  return result;
}

}  // namespace

int colonyShipAutoColonization(const State& s, int ship) {
  const save::Design& d = s.ship(ship).Design;
  // A ship's order is kept in its weapon slots: slot 1 holding 1 says there is a target, slot 0
  // holds the planet.
  return d.Weapons[1].Weapon == 1 ? d.Weapons[0].Weapon : -1;
}

void clearAutoColonizationFlag(State& s, int ship) {
  Ship* sh = s.shipAt(ship);
  if (sh == nullptr) return;
  sh->Design.Weapons[0].Weapon = -1;
  sh->Design.Weapons[1].Weapon = 0;
}

// Integer halves: a price of 400 refunds 200, and an odd price loses its last unit.
int colonyBaseRefund(Game& g) { return g.exe->i32(kColonyBasePrice) / 2; }

int selectionRefusal(Game& g, int planet) {
  const State& s = *g.state;
  const mainPopups& mp = *g.mp;
  const Planet& t = s.planet(planet);
  const int k = t.Colony;
  // An outpost does not count as settled, so colony mode accepts a planet that carries one.
  const bool settled = k >= 0 && s.colony(k).IsOutpost == 0;
  switch (mp.selectionState) {
    case 1:
      // An outpost needs a planet without any colony record, but the planet's type does not
      // matter.
      return k >= 0 ? 566 : 0;
    case 2:
      return settled && s.colony(k).Owner == s.PlayerNum ? 0 : 571;
    default:
      // A colony needs a planet of type 3; a gas giant of type 2 is refused here though outpost
      // mode takes it.
      return t.Type != 3 || settled ? 566 : 0;
  }
}

std::string newColonyConfirmationText(Game& g, int planet) {
  const State& s = *g.state;
  const auto f = computePotentialColonyInfo(g, s.PlayerNum, planet);
  const std::string c0 = g.exe->cstring(kMarkup0), c1 = g.exe->cstring(kMarkup1);
  std::string t = fmtE(g, 209, {planetName(g, planet)});
  // f[4] counts halves: 5 picks string 100 with 2 and a remainder of 1, 4 picks string 101 with
  // just 2.
  if (f[4] % 2 != 0) {
    t += fmtE(g, 100, {c0, c1, colonizePopupsNum(f[4] / 2), colonizePopupsNum(f[4] % 2)});
  } else {
    t += fmtE(g, 101, {c0, c1, colonizePopupsNum(f[4] / 2)});
  }
  t += fmtE(g, 107, {c0, c1, colonizePopupsNum(f[5])});
  t += fmtE(g, 115, {c0, c1, colonizePopupsNum(f[6])});
  t += fmtE(g, 108, {c0, c1, colonizePopupsNum(f[1])});
  t += fmtE(g, 120, {c0, c1, colonizePopupsNum(f[3])});
  t += fmtE(g, 110,
            {c0, c1, colonizePopupsNum(planetMaxPopulationForPlayer(g, planet, s.PlayerNum))});
  return t;
}

Result<bool> newColonyConfirmationBox(Game& g, int planet) {
  const std::string text = newColonyConfirmationText(g, planet);
  // Without an engine there are no help lists to switch, so the question is asked directly.
  if (!g.e) return colonyAsk(g, text);
  g.e->f.DeactivateHelpList();
  g.e->f.SetHelpList(helpListAt(g, kConfirmationHelp, 1));
  auto yes = colonyAsk(g, text);
  g.e->f.DeactivateHelpList();
  return yes;
}

Result<int> preselectedPlanet(Game& g, int star, int planet, int k) {
  auto format = reportString(g, k);
  if (!format) return fail(format.error());
  auto yes = colonyAsk(g, cSprintf(cFormat(*format), {planetName(g, planet)}));
  if (!yes) return fail(yes.error());
  if (!*yes) return -1;
  if (g.e && !starHasColony(*g.state, star) && g.settings.Data[6] == 0) {
    if (auto r = changeStarNamePopup(g, 177, 125, star, false); !r) return fail(r.error());
  }
  return planet;
}

Result<int> newColonySelectionPopup(Game& g, int star, int mode) {
  mainPopups& mp = *g.mp;
  // An invalid star is logged and answered with -1, which callers read as a declined choice.
  if (!validStar(*g.state, star)) {
    logOnce(g, fmt::format("New_Colony_Selection_Popup_: star {} is out of range", star));
    return -1;
  }
  mp.agentSelecting = true;
  mp.lastScanned = -1;
  mp.usingColonyShip = mode != 0;
  mp.sysDispStar = star;
  auto r = runSelectionPopup(g, star);
  // Reset before the result is looked at, so a failed popup does not leave the flag set either.
  mp.agentSelecting = false;
  mp.showing.clear();
  return r;
}

Result<int> newOutpostSelectionPopup(Game& g, int star) {
  mainPopups& mp = *g.mp;
  // The mode has to be 1 before the popup opens and returns to 0 afterwards, on an error as well;
  // left at 1, the next colony choice would follow outpost rules.
  mp.selectionState = 1;
  auto r = newColonySelectionPopup(g, star, 0);
  mp.selectionState = 0;
  return r;
}

Result<int> colonizeShow(Game& g, int player, int star, int b, int colonyShip, int outpostShip) {
  State& s = *g.state;
  if (!validStar(s, star) || player < 0 || player >= kMaxPlayers) {
    logOnce(g, "Colonize_Show_: a star or player out of range");
    return 1;
  }
  // With no base given, an outpost ship goes ahead of a colony ship when both are passed.
  const bool outpost = b == -1 && outpostShip != -1;
  const bool withShip = b == -1;
  auto choose = [&]() -> Result<int> {
    if (outpost) {
      const int t = colonyShipAutoColonization(s, outpostShip);
      // The stored target is offered only while its planet is still free; otherwise the player
      // chooses from the popup.
      if (t >= 0 && s.planet(t).Colony == -1) return preselectedPlanet(g, star, t, 7);
      return choosePlanet(g, star, true, false);
    }
    if (withShip) {
      const int t = colonyShipAutoColonization(s, colonyShip);
      if (t >= 0 && s.planet(t).Colony == -1) return preselectedPlanet(g, star, t, 6);
      return choosePlanet(g, star, false, true);
    }
    auto r = choosePlanet(g, star, false, false);
    // Closing the popup for a base leads to the sale question. A no opens the popup again, so the
    // loop ends with a planet or with the sale.
    while (r && *r < 0) {
      const int refund = colonyBaseRefund(g);
      auto format = reportString(g, 5);
      if (!format) return fail(format.error());
      auto yes = colonyAsk(g, cSprintf(cFormat(*format), {colonizePopupsNum(refund)}));
      if (!yes) return fail(yes.error());
      if (*yes) {
        sellBackBases(g, player, star, b);
        // The planet stays negative after a sale, so the code below treats it as declined and
        // marks the star done.
        break;
      }
      r = choosePlanet(g, star, false, false);
    }
    return r;
  };
  auto chosen = choose();
  if (!chosen) return fail(chosen.error());
  const int r = *chosen;
  for (int ship : {colonyShip, outpostShip}) {
    if (ship < 0 || ship >= kMaxShips) continue;
    const int type = s.ship(ship).Design.Type;
    // The order is dropped whatever the player answered. The type check matters because in other
    // ships these weapon slots are not an order.
    if (type == 1 || type == 4) clearAutoColonizationFlag(s, ship);
  }
  if (r < 0) {
    markStarDone(s, star);
    // Besides the shared mark for the star, the player's own prompt bit is set.
    setBit(s.starAt(star)->ColonizePromptOff, player);
    return 1;
  }
  if (outpost) {
    makeNewColonyOrOutpost(g, r, player, true);
    killShip(g, outpostShip);
    updateShipIconsInBetweenTurns(g);
    return 1;
  }
  makeNewColonyOrOutpost(g, r, player, false);
  int base = b;
  if (withShip) {
    killShip(g, colonyShip);
    updateShipIconsInBetweenTurns(g);
  } else {
    // The base that founded the colony goes without a refund. It must be removed before the search
    // for another, which would otherwise find it again and pay for it.
    removeBuilding(g, b, kColonizePopupsColonyBase);
    base = nextBaseColony(s, player, star);
  }
  // Counted after founding, so the new colony's planet is already taken. Remaining bases then have
  // nowhere to settle and are sold without a question, also when a ship did the founding and base
  // is -1.
  if (starNColonizablePlanets(s, star, player) == 0) {
    markStarDone(s, star);
    sellBackBases(g, player, star, base);
  }
  // With setting 6 at 0 the landing screen is skipped. Otherwise it receives star and orbit,
  // returns to the reports, and 3 tells the caller that it follows.
  if (g.settings.Data[6] == 0) return 1;
  const Planet& p = s.planet(r);
  g.screenData[0] = p.Star;
  g.screenData[1] = p.Orbit;
  g.currentScreen = kColonizePopupsLandingScreen;
  g.returnScreen = kReportsScreen;
  g.globalEsc = true;
  return 3;
}

}  // namespace starmantle::game
