// Boarding on the combat screen: the checks of a human's boarding order,
// the popup that chooses the marines and the kind of boarding, and the raid
// and capture reports.
#include "game/combatview/board_popup.h"

#include <fmt/format.h>

#include <array>
#include <optional>

#include "base/index.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/field_draw.h"
#include "engine/fileanim.h"
#include "engine/input_scan.h"
#include "engine/line.h"
#include "engine/palette.h"
#include "game/combat/boarding.h"
#include "game/combat/geometry.h"
#include "game/combat/move.h"
#include "game/combat/ship_stats.h"
#include "game/combat/tactical.h"
#include "game/combatview/anim.h"
#include "game/combatview/draw.h"
#include "game/combatview/input.h"
#include "game/combatview/panels.h"
#include "game/combatview/services.h"
#include "game/combatview/volley.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/main_menu.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/design/services.h"
#include "game/netgame/services.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kCombatArchive = 0x178CCA;
constexpr std::uint32_t kEscapeKey = 0x178CD5;
constexpr std::uint32_t kTwoBreaks = 0x178CE3, kSpace = 0x178CE6, kBreak = 0x178CE8;
// captureReportText puts each of these before the message of the same index, so this array and its
// list of messages must keep the same length and order.
constexpr std::array<std::uint32_t, 5> kCaptureMarkup = {0x178CEA, 0x178CED, 0x178CF7, 0x178D26,
                                                         0x178D3B};
constexpr std::uint32_t kCombatGreen = 0x17D879;
constexpr int kRemoteBoarding = 35;  // boards from up to 4 ranges away
constexpr int kHardenedHull = 7;     // a third of the distant boarders arrive
constexpr int kShieldBlocker = 13;   // no boarding from afar
constexpr int kReportSound = 67;
constexpr int kReportTicks = 54;
constexpr int kSliderColour = 193;

// For functions that return no Result. The helpers here read the value right after such a check,
// so they rely on raiseRunError not returning.
void must(const Result<void>& r) {
  if (!r) raiseRunError(r.error());
}

std::string message(Game& g, int n) {
  auto t = rulTextMax(g, n, 80);
  if (!t) raiseRunError(t.error());
  return *t;
}

std::string recordName(Game& g, int rec) {
  const auto b = tsp(g, rec).bytes().subspan(tsName, 30);
  std::string s(b.begin(), b.end());
  // A name that fills all 30 bytes has no zero; find then returns npos and the whole field is
  // kept.
  return s.substr(0, s.find('\0'));
}

// Whether a side is an empire that a human plays.
bool combatHuman(Game& g, int side) {
  // The range test comes first, so a side that is no empire is never looked up among the players.
  return side >= 0 && side < kMaxPlayers && g.state->player(side).Objective == 100;
}

// A refusal in the exploding warning box.
void refuse(Game& g, int n) {
  const std::string text = message(g, n);
  engine::RefreshPalette(*g.e);
  engine::ClearPaletteChanges(*g.e, 0, 255);
  g.ub->warningBox = true;
  must(messageBoxExploding(g, text));
}

// The boarder's cloak ends as its marines go across.
void decloak(Game& g, int rec) {
  tship t = tsp(g, rec);
  const int state = t.u8(tsDeviceState);
  // State 1 goes to 2 and state 4 to 6; any other state is left alone. The new state is stored
  // even when nothing is drawn, so a battle off the screen or run at full speed follows the same
  // rules.
  if (state != 1 && state != 4) return;
  const tactical& tc = tacticalOf(g);
  if (tc.onScreen == 1 && tc.superFast == 0) drawCloak(g, rec, state == 1 ? 2 : 5);
  t.set8(tsDeviceState, state == 1 ? 2 : 6);
}

// The report box with its sound.
void reportWithSound(Game& g, const std::string& title, const std::string& text, bool wait) {
  // The sound starts before the box and is faded only after the box has returned, so it can play
  // while the report is up.
  const int voice = zelPlaySound(g, kReportSound);
  combatReportBox(g, title, text, !wait);
  fadeoutSound(g, voice, 10);
}

}  // namespace

// Finds the k-th special fitted, counting from 0 in bit order: with bits 3, 7 and 12 set, k = 1
// gives 7. Returns -1 when the ship has fewer.
std::int16_t combatShipSpecialID(Game& g, int rec, int k) {
  const tship t = tsp(g, rec);
  int seen = 0;
  for (int s = 0; s < 40; ++s) {
    if (!t.testBit(tsSpecials, s)) continue;
    if (seen++ == k) return static_cast<std::int16_t>(s);
  }
  return -1;
}

void combatReportBox(Game& g, const std::string& title, const std::string& text, bool timed) {
  must(doTextBox(g, title, text, timed ? kReportTicks : 0));
}

// Gives the message numbers that forbid the order, or an empty list when it may go ahead. The
// checks down to the marines exclude one another and return a single number; the two for boarding
// from afar can both apply. Nothing is drawn or changed, so it can be called just to ask.
std::vector<int> boardingRefusals(Game& g, int boarder, int target) {
  const tship B = tsp(g, boarder), T = tsp(g, target);
  const bool far = combatShipHasSpecial(g, boarder, kRemoteBoarding);
  const int range = rangeToShip(g, boarder, target);
  if (T.u8(tsOwner) > 8) return {62};
  if (target == 0) return {63};
  if (T.u8(tsOwner) == B.u8(tsOwner)) return {T.u8(tsCaptured) != 0 ? 65 : 64};
  if (range > (far ? 4 : 1)) return {66};
  // Without the remote special the target has to stand still as well as be adjacent.
  if (!far && calcCurrentSpeed(g, target) > 0) return {67};
  if (B.u8(tsMarines) == 0) return {68};
  std::vector<int> out;
  // A remote boarder beside a target that is not moving boards in the ordinary way, so shields and
  // the blocker count only when the distance or the target's speed calls for the special.
  if (far && (range > 1 || T.i16(tsSpeed) > 0)) {
    // The bearing is taken from the target toward the boarder, to find the shield the marines
    // would have to cross. Shield values are 16 bits wide, so arc 3 is read 6 bytes in.
    const int arc = facingShield(relativeBearing(g, target, boarder));
    if (T.i16(tsShields + 2 * arc) > 0) out.push_back(69);
    if (combatShipHasSpecial(g, target, kShieldBlocker)) out.push_back(70);
  }
  return out;
}

void initiateBoardingAction(Game& g, int boarder, int target) {
  tactical& tc = tacticalOf(g);
  if (const std::vector<int> refusals = boardingRefusals(g, boarder, target); !refusals.empty()) {
    // Message 69 redraws the screen at once; the last refusal shown does
    // unless that was 69.
    for (int n : refusals) {
      refuse(g, n);
      if (n == 69) must(refreshCombatScreenFull(g));
    }
    if (refusals.back() != 69) must(refreshCombatScreenFull(g));
    return;
  }
  const bool far = combatShipHasSpecial(g, boarder, kRemoteBoarding);
  const int range = rangeToShip(g, boarder, target);
  std::int16_t sent = 0;
  const std::int16_t choice = initBoardingAction(g, boarder, sent);
  if (choice == 0) return;
  tship B = tsp(g, boarder);
  const tship T = tsp(g, target);
  // The full number leaves the ship before the hull takes its share, so marines lost on the way
  // are gone for good. Of 10 marines, 5 may be sent; 5 stay aboard and 5 / 3 = 1 arrives. Fewer
  // than 3 sent leave none.
  B.set8(tsMarines, B.u8(tsMarines) - sent);
  if (far && (range != 1 || T.i16(tsSpeed) > 0) && combatShipHasSpecial(g, target, kHardenedHull))
    sent = static_cast<std::int16_t>(sent / 3);
  if (choice != kBoardRaid && choice != kBoardCapture) return;
  if (tc.netFlag != 0) {
    const int owner = B.u8(tsOwner);
    const int other = owner == tc.att ? tc.def : tc.att;
    // The order goes out only when the opposing side is not the player at this machine. It carries
    // the number after the division by 3, so the receiving end must not divide again.
    if (other != g.state->PlayerNum) {
      if (tacSendWatch) tacSendWatch(kTacBoard, target, sent, choice);
      tacSend(g, kTacBoard, target, sent, choice);
    }
  }
  decloak(g, boarder);
  B.set8(tsTurnFlags, B.u8(tsTurnFlags) | kSentMarines);
  if (choice == kBoardRaid) {
    // resolveRaid works on this copy, and what it leaves there goes back aboard. A capture returns
    // nobody to the boarder here.
    std::int16_t raiders = sent;
    resolveRaid(g, boarder, target, raiders);
    B.set8(tsMarines, B.u8(tsMarines) + raiders);
  } else {
    resolveCapture(g, boarder, target, sent, 20 * T.u8(tsGridX), 20 * T.u8(tsGridY));
  }
  tc.board = 0;
  if (tc.netFlag != 0) waitUntilNetOpponentFinished(g, 1);
}

std::int16_t initBoardingAction(Game& g, int rec, std::int16_t& sent) {
  // At most half the marines, rounded up, may go: 1 of 1, 3 of 5, 5 of 10. A ship without marines
  // has already been refused.
  const std::int16_t most = static_cast<std::int16_t>((tsp(g, rec).u8(tsMarines) + 1) / 2);
  return boardPopup(g, 0, most, message(g, 41), sent);
}

// Runs the popup until the player decides, and returns the kind of boarding. The number chosen
// goes into result even on a cancel, so callers have to look at the return value first.
std::int16_t boardPopup(Game& g, std::int16_t min, std::int16_t max, const std::string& msg,
                        std::int16_t& result) {
  engine::Engine& e = *g.e;
  combatScreen& cs = *combatScreenOf(g);
  // The screen and this function share the state: drawBoardPopup finds it through cs.board, while
  // the fields below keep plain pointers to cur and to the pictures. It must therefore outlive
  // those fields.
  auto bp = std::make_shared<boardPopupState>();
  bp->msg = msg;
  bp->min = min;
  bp->cur = bp->max = max;
  cs.board = bp;
  auto archive = cmbtLBX(g, kCombatArchive);
  if (!archive) raiseRunError(archive.error());
  const auto load = [&](int n) {
    auto p = picture(g, *archive, n);
    if (!p) raiseRunError(p.error());
    return *p;
  };
  bp->minus = load(6), bp->plus = load(40), bp->raid = load(39), bp->capt = load(41);

  // Builds the combat screen once on the back page, without the popup. Every frame below starts by
  // copying that page, which wipes the previous popup. The visible fields have to be drawn before
  // ClearFields removes them.
  e.V.SetPageBack();
  must(fullDrawCombatScreen(g));
  must(drawMainCombatScreen(g));
  must(engine::DrawVisibleFieldsBack(e));
  e.V.CopyBackToOff();
  e.V.SetPageOff();
  must(engine::TogglePages(e));

  // Takes the place of the combat screen's own auto function, which is put back once the popup has
  // closed.
  e.f.AssignAutoFunction([&g] { return drawBoardPopup(g); }, 1);
  engine::ClearFields(e);
  const auto add = [](Result<std::int64_t> r) {
    if (!r) raiseRunError(r.error());
    return *r;
  };
  // The slider is given the address of cur, so dragging it needs no case in the input loop; the
  // next redraw picks up the new value.
  bp->sliderF =
      add(engine::AddScrollField(e, 187, 249, bp->min, static_cast<std::int16_t>(bp->max + 1),
                                 bp->min, bp->max, 207, 13, &bp->cur, "", -1));
  bp->minusF = add(engine::AddButtonField(e, 164, 253, "", bp->minus.get(), "", -1));
  bp->plusF = add(engine::AddButtonField(e, 406, 253, "", bp->plus.get(), "", -1));
  bp->raidF = add(engine::AddButtonField(e, 163, 273, "", bp->raid.get(), "", -1));
  bp->captF = add(engine::AddButtonField(e, 345, 273, "", bp->capt.get(), "", -1));
  const std::int64_t escape = add(engine::AddHotKey(e, g.exe->cstring(kEscapeKey)));
  e.V.CopyBackToOff();
  must(drawBoardPopup(g));
  must(engine::TogglePages(e));
  setViewPointer(g);

  // -1 means undecided. The cancel value is not negative, so it ends the loop like the other two
  // choices.
  std::int16_t choice = -1;
  while (choice < 0) {
    auto in = engine::getInput(e);
    if (!in) raiseRunError(in.error());
    if (auto scan = engine::ScanInput(e); !scan) raiseRunError(scan.error());
    if (*in == bp->plusF) {
      if (bp->cur < bp->max) ++bp->cur;
    } else if (*in == bp->minusF) {
      if (bp->cur > 0) --bp->cur;
    } else if (*in == bp->raidF) {
      choice = kBoardRaid;
    } else if (*in == bp->captF) {
      choice = kBoardCapture;
    } else if (*in == escape) {
      choice = kBoardNone;
    }
    // Leaves before the redraw, as the popup is about to be taken down.
    if (choice >= 0) break;
    e.V.CopyBackToOff();
    must(drawBoardPopup(g));
    must(engine::TogglePages(e));
  }

  // The fields go first because they point into the popup's state. The normal drawing function is
  // back before the full refresh, and the state is released only after the count has been read
  // from it.
  engine::ClearFields(e);
  e.f.AssignAutoFunction([&g] { return drawMainCombatScreen(g); }, 1);
  must(refreshCombatScreenFull(g));
  assignCombatGrids(g, tacticalOf(g).cur);
  result = bp->cur;
  cs.board.reset();
  return choice;
}

Result<void> drawBoardPopup(Game& g) {
  engine::Engine& e = *g.e;
  const combatScreen* cs = combatScreenOf(g);
  // With no popup open this draws nothing and reports success, so a call outside boardPopup is no
  // error.
  if (cs == nullptr || !cs->board) return {};
  const boardPopupState& bp = *cs->board;
  // Starts as zeros and takes at most 8 bytes, so a shorter piece of data still gives a complete
  // array.
  std::array<std::uint8_t, 8> green{};
  const auto b = g.exe->bytes(kCombatGreen, 8);
  std::copy_n(b.begin(), std::min<std::size_t>(8, b.size()), green.begin());
  e.text->P.SetStyleShadow(2, green, 0);
  if (auto r = drawCached(g, 150, 100, 36); !r) return r;
  if (auto r = e.text->paragraphVosk(165, 153, 261, bp.msg, 2, {}); !r) return r;
  for (const auto& [x, v] : {std::pair{182, bp.min}, {296, bp.cur}, {408, bp.max}})
    if (auto r = e.text->PrintCentered(x, 231, std::to_string(v)); !r) return r;
  const int span = static_cast<std::int16_t>(bp.max - bp.min);
  // The bar is 216 pixels long at full value. With 3 chosen out of 0..5, w is 3 * 216 / 5 = 129:
  // the fill covers 186..314 and the marker stands at 315. A span of 0 would divide by zero, so it
  // counts as an empty bar.
  const int w = span == 0 ? 0 : static_cast<std::int16_t>(bp.cur - bp.min) * 216 / span;
  if (w > 0) e.V.Fill(186, 253, 185 + w, 263, kSliderColour);
  engine::Line(e.V, static_cast<std::int16_t>(186 + w), 253, static_cast<std::int16_t>(186 + w),
               263, 0);
  return {};
}

std::pair<std::string, std::string> raidReportText(Game& g, const raidOutcome& r) {
  const tship T = tsp(g, r.target);
  const std::string space = g.exe->cstring(kSpace), lineBreak = g.exe->cstring(kBreak);
  const std::string title = message(g, 42) + recordName(g, r.target);
  std::string text = message(g, 92) + std::to_string(r.attackStrength) + message(g, 93) +
                     std::to_string(r.defendStrength) + g.exe->cstring(kTwoBreaks);
  // Message 45 if the system has hits left after the raid, 46 if it has none.
  const auto state = [&](int hits) { return message(g, hits > 0 ? 45 : 46); };
  if (r.wrecked > 0) {
    if (r.tally[0] > 0) text += message(g, 43);
    if (r.tally[1] > 0) text += message(g, 44) + state(T.i16(systemHits(sysShield)));
    if (r.tally[2] > 0) text += message(g, 21) + space + state(T.i16(systemHits(sysComputer)));
    for (int k = 0; k < 8; ++k) {
      const int n = r.tally[u(3 + k)];
      if (n <= 0) continue;
      auto name = weaponName(g, T.i16(tw(k) + mountWeapon), n >= 2);
      if (!name) raiseRunError(name.error());
      text += std::to_string(n) + space + *name + space + message(g, 46);
    }
    for (int k = 0; k < 8; ++k) {
      const int n = r.tally[u(11 + k)];
      if (n <= 0) continue;
      // k is a position among the fitted specials, not an id, so it is translated first. A special
      // whose bit had been cleared would shift the names of those after it.
      auto name = techName(g, 344 + combatShipSpecialID(g, r.target, k));
      if (!name) raiseRunError(name.error());
      text += std::to_string(n) + space + *name + space + message(g, 46);
    }
  } else {
    text += message(g, 47);
  }
  if (r.raidersLost > 0)
    text += lineBreak + std::to_string(r.raidersLost) + space +
            message(g, r.raidersLost == 1 ? 94 : 95);
  if (r.defendersKilled > 0)
    text += lineBreak + std::to_string(r.defendersKilled) + space +
            message(g, r.defendersKilled == 1 ? 96 : 97);
  return {title, text};
}

void raidReport(Game& g, const raidOutcome& r) {
  const tactical& tc = tacticalOf(g);
  const tship T = tsp(g, r.target);
  const auto [title, text] = raidReportText(g, r);
  const int raider = tsp(g, r.boarder).u8(tsOwner);
  const std::int16_t targetAuto = raider == tc.att ? tc.autoDef : tc.autoAtt;
  // The box waits for the player if either side has a human who is not on automatic; otherwise it
  // closes by its timer. The target is judged by its own side's flag, the raider by the general
  // one.
  const bool wait = (targetAuto == 0 && combatHuman(g, T.u8(tsOwner))) ||
                    (tc.autoCombat == 0 && combatHuman(g, raider));
  reportWithSound(g, title, text, wait);
  must(refreshCombatScreenFull(g));
}

// The order is fixed: index i becomes paragraph variable i in showCaptureReport. With 10 sent and
// 4 left, the first three figures are 10, 6 and 4; the defenders follow in the same pattern, then
// both strengths.
std::array<std::int16_t, 8> captureFigures(const captureOutcome& c) {
  return {c.sent,
          static_cast<std::int16_t>(c.sent - c.attackersLeft),
          c.attackersLeft,
          c.defenders,
          static_cast<std::int16_t>(c.defenders - c.defendersLeft),
          c.defendersLeft,
          c.attackStrength,
          c.defendStrength};
}

std::pair<std::string, std::string> captureReportText(Game& g, const captureOutcome& c) {
  std::string text;
  const std::array<int, 5> messages = {92, 93, 100, 100, c.text};
  for (std::size_t k = 0; k < kCaptureMarkup.size(); ++k)
    text += g.exe->cstring(kCaptureMarkup[k]) + message(g, messages[k]);
  return {message(g, 48) + recordName(g, c.target), text};
}

void showCaptureReport(Game& g, const captureOutcome& c) {
  engine::Engine& e = *g.e;
  const tactical& tc = tacticalOf(g);
  std::array<std::int16_t, 8> v = captureFigures(c);
  // The paragraph code is given addresses inside v, so v has to stay alive and unmoved until the
  // variables are reset after the box.
  for (int i = 0; i < 8; ++i) e.para.SetVarSint(i, &v[u(i)]);
  const auto [title, text] = captureReportText(g, c);
  // The target's side is the one it had before a capture took it over.
  const int boarder = tsp(g, c.boarder).u8(tsOwner);
  // If the boarder is the attacker, the target belonged to the defender, and the other way round.
  // The target's own record could already name the boarder as its owner.
  const int target = boarder == tc.att ? tc.def : tc.att;
  const std::int16_t boarderAuto = boarder == tc.att ? tc.autoAtt : tc.autoDef;
  const bool wait = (boarderAuto == 0 && combatHuman(g, boarder)) ||
                    (tc.autoCombat == 0 && combatHuman(g, target));
  reportWithSound(g, title, text, wait);
  // Comes after the box has returned, since the text may need the figures until then, and before v
  // goes out of scope.
  for (int i = 0; i < 8; ++i) e.para.ResetVariable(i);
  must(refreshCombatScreenFull(g));
}

}  // namespace starmantle::game
