// The pre-battle popups on the galaxy map: the defence selection popup, the
// question before attacking a partner and the warning of an attack.
#include "game/combatview/prebattle.h"

#include <fmt/format.h>

#include <array>
#include <optional>

#include "base/index.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "game/colony/colony_screen_state.h"
#include "game/combat/services.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/galaxy/popup_frame.h"
#include "game/galaxy/services.h"
#include "game/galaxy/ships.h"
#include "game/galaxy/sysdisplay.h"
#include "game/galaxy/system_display.h"
#include "game/report/services.h"
#include "gfx/picture.h"
#include "save/file.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kConfirmLine = 0x17A034;  // a text and a line break
constexpr std::uint32_t kTreatyNames = 0x199150;  // E-string pointers by treaty status
constexpr std::uint32_t kPlainName = 0x179E2B;    // the attacker's name in language 4
constexpr std::uint32_t kAttackedLanguage4 = 0x179E2E;
constexpr std::uint32_t kAttackedHelp = 0x1834FC;
constexpr int kLanguage4 = 4;
// Fleet sides and colonies come back through the same int, so colonies are shifted past the sides:
// colony 3 is answered as 18. The highest side with a name of its own in playerAttackedText, 14,
// stays just below.
constexpr int kColonyAnswer = 15;

// The COMBFIND addresses in the order of report strings 60..69.
constexpr std::array<std::uint32_t, 10> kCombfind = {0x1AA3C4, 0x1AA3CC, 0x1AA3C8, 0x1AA3C0,
                                                     0x1AA3D4, 0x1AA3D0, 0x1AA3D8, 0x1AA3B8,
                                                     0x1AA3BC, 0x1AA3DC};
// The position in kCombfind is what picks the text: 0x1AA3D0 sits at index 5 and so stands for
// string 65. Reordering that table would change the wording of the confirmation.
constexpr int kFirstCombfind = 60;

// Callers test this before they use a side as a player index. Sides beyond the range, such as
// monsters, have no player record and get their names from E strings.
bool isEmpireSide(int side) { return side >= 0 && side < kMaxPlayers; }

std::string raceName(const State& s, int side) { return save::CString(s.player(side).RaceName); }

// The system display's field numbers, to be made anew by the popup.
void resetDisplayFields(Game& g) {
  g.cscr->sysPlanetF.fill(kNoColonyField);
  g.cscr->sysSummF.fill(kNoColonyField);
  g.sd->planetButtons.fill(kNoColonyField);
  g.sd->gateFields.fill(kNoColonyField);
}

// Puts the current fields on a stack and then marks the display's field numbers as unset.
// resetDefenseSelection pops the newest entry before it calls this again, so repeated rebuilds do
// not let the stack grow.
void saveAndClearFields(Game& g) {
  g.mp->fieldSaves.push_back(engine::SaveFieldStats(*g.e));
  resetDisplayFields(g);
}

// The colony, none for -1 (a planet without one, a battle without one).
const Colony* colonyOrNone(State& s, int colony) {
  return colony < 0 ? nullptr : s.colonyAt(colony);
}

// Whether the empire owns a colony on one of the star's planets.
bool ownsColonyAt(State& s, int empire, int star) {
  for (std::int16_t p : s.star(star).Planets) {
    if (p < 0) continue;
    const Colony* c = colonyOrNone(s, s.planet(p).Colony);
    if (c != nullptr && c->Owner == empire) return true;
  }
  return false;
}

// A refusal's text box over the popup, which is then rebuilt.
Result<void> prebattleRefuse(Game& g, int eString) {
  if (auto r = doTextBox(g, std::nullopt, eStr(g, eString), 0); !r) return r;
  return resetDefenseSelection(g);
}

// Shows the popup once before the loop, then each pass reads input, judges it, redraws and flips
// the pages. The pass that ends the popup is drawn too, before the cleanup. The result is -1 when
// the popup is closed without a choice.
Result<int> runDefenseSelection(Game& g, int star) {
  engine::Engine& e = *g.e;
  mainPopups& mp = *g.mp;
  auto pic = cached(g, "BUFFER0.LBX", 73);
  if (!pic) return fail(pic.error());
  if (auto r = doPopupSetup(g, star, **pic); !r) return fail(r.error());
  e.f.AssignAutoFunction([&g] { return drawDefenseSelectionPopup(g); }, 1);
  // This has to come before the popup adds its own fields, so that the save holds only what was
  // there earlier and a rebuild can start from it.
  saveAndClearFields(g);
  if (auto r = addDefenseSelectionFields(g); !r) return fail(r.error());
  mp.showing = "defense";
  if (auto r = drawDefenseSelectionPopup(g); !r) return fail(r.error());
  if (auto r = engine::TogglePages(e); !r) return fail(r.error());
  int answer = -1;
  for (bool done = false; !done;) {
    if (auto r = engine::ReleaseTime(e, 2); !r) return fail(r.error());
    engine::MarkTime(e);
    auto input = engine::getInput(e);
    if (!input) return fail(input.error());
    auto scanned = engine::ScanInput(e);
    if (!scanned) return fail(scanned.error());
    // The second test matters while no close field exists: an input equal to the unset marker
    // would otherwise count as a click on it.
    if (*input == mp.closeField && mp.closeField != kNoColonyField) {
      answer = -1;
      done = true;
    } else {
      auto r = checkDefenseSelection(g, *input, *scanned, done);
      if (!r) return r;
      answer = *r;
    }
    if (auto r = drawDefenseSelectionPopup(g); !r) return fail(r.error());
    if (auto r = engine::TogglePages(e); !r) return fail(r.error());
  }
  doPopupCleanup(g);
  return answer;
}

}  // namespace

// A planet slot takes precedence, and the fleet owner is looked at only without one. A result with
// neither answer nor refusal means the click is ignored.
defenseClick defenseChoice(Game& g, int star, int empire, int slot, int fleetOwner) {
  State& s = *g.state;
  if (slot >= 0 && slot < 5) {
    const int p = s.star(star).Planets[u(slot)];
    if (p < 0) return {};
    const Planet& planet = s.planet(p);
    const Colony* c = colonyOrNone(s, planet.Colony);
    // A colony record can exist with owner -1; such a planet counts as uncolonised and is refused
    // by its type.
    const bool colonised = c != nullptr && c->Owner >= 0;
    if (colonised && c->Owner != empire) return {kColonyAnswer + planet.Colony, 0};
    return {-1, colonised ? 594 : planet.Type == kRockyPlanet ? 592 : 591};
  }
  if (fleetOwner < 0) return {};
  if (fleetOwner == empire) return {-1, 595};
  // A fleet whose owner also has a colony at this star cannot be picked; the player must click the
  // colony. Monsters such as side 10 pass through and are returned as the side itself.
  if (ownsColonyAt(s, fleetOwner, star)) return {-1, 590};
  return {fleetOwner, 0};
}

// Finds the address by its place in kCombfind. An unknown address and a report list too short for
// the string end in the same error.
Result<std::string> combfindString(Game& g, std::uint32_t address) {
  for (std::size_t k = 0; k < kCombfind.size(); ++k) {
    if (kCombfind[k] != address) continue;
    auto list = rStrings(g);
    if (!list) return fail(list.error());
    const std::size_t n = u(kFirstCombfind) + k;
    if (n < (*list)->size()) return (**list)[n];
    break;
  }
  return failf("no COMBFIND string at {:#x}", address);
}

// Builds the question from the view of a, the attacker: a heading, one line for each agreement
// with b, then the closing question. With no agreements only the heading and the closing remain.
Result<std::string> attackConfirmationText(Game& g, int a, int b) {
  const State& s = *g.state;
  if (!isEmpireSide(a) || !isEmpireSide(b))
    return failf("attack confirmation: empires {} and {}", a, b);
  const std::string line = cFormat(g.exe->cstring(kConfirmLine));
  const Player& pa = s.player(a);
  std::string text;
  const auto addReport = [&](std::uint32_t address) -> Result<void> {
    auto t = combfindString(g, address);
    if (!t) return fail(t.error());
    text += cSprintf(line, {*t});
    return {};
  };
  if (auto r = addReport(0x1AA3CC); !r) return fail(r.error());
  // Only statuses 1 to 3 have a line here. Status 4, for example, adds nothing, though trade,
  // research and tribute are still listed.
  if (const int status = pa.TreatyStatus[u(b)]; status >= 1 && status <= 3) {
    auto t = eStringAt(g, kTreatyNames + 4 * static_cast<std::uint32_t>(status));
    if (!t) return fail(t.error());
    text += cSprintf(line, {*t});
  }
  if (pa.TradeTreaty[u(b)] != 0)
    if (auto r = addReport(0x1AA3C8); !r) return fail(r.error());
  if (pa.ResearchTreaty[u(b)] != 0)
    if (auto r = addReport(0x1AA3C0); !r) return fail(r.error());
  // Tribute is read the other way round from the treaties: this is what b pays to a, not what a
  // pays.
  if (s.player(b).Tribute[u(a)] != 0)
    if (auto r = addReport(0x1AA3D4); !r) return fail(r.error());
  // The closing text is appended as it is, without the line pattern, so the message does not end
  // in an extra line break.
  auto closing = combfindString(g, 0x1AA3D0);
  if (!closing) return fail(closing.error());
  return text + *closing;
}

std::string playerAttackedText(Game& g, int a, int d, int star, int colony) {
  State& s = *g.state;
  const bool language4 = g.settings.Data[210] == kLanguage4;
  std::string place;
  // A colony decides the place before the star does, giving its planet's name. If neither exists
  // the place stays empty.
  if (const Colony* c = colonyOrNone(s, colony)) {
    place = planetName(g, c->Planet);
  } else if (s.starAt(star) != nullptr) {
    place = save::CString(s.star(star).Name);
  }
  std::string attacker;
  if (isEmpireSide(a)) {
    attacker = language4 ? cSprintf(cFormat(g.exe->cstring(kPlainName)), {raceName(s, a)})
                         : fmtE(g, 58, {raceName(s, a)});
  } else {
    // Indexed by side minus 8: side 10 takes entry 2, string 159. Other sides that are not
    // empires, such as 15, fall back to string 164.
    static constexpr std::array<int, 7> kSideNames = {511, 514, 159, 160, 161, 162, 163};
    attacker = eStr(g, a >= 8 && a <= 14 ? kSideNames[u(a - 8)] : 164);
  }
  const std::string defender = isEmpireSide(d) ? fmtE(g, 70, {raceName(s, d)}) : eStr(g, 165);
  // The argument order differs: the language 4 template takes the place first, the E strings take
  // it last. String 49 is for a battle without a colony and speaks of the defender's fleet, 48 for
  // one at a colony.
  return language4
             ? cSprintf(cFormat(g.exe->cstring(kAttackedLanguage4)), {place, attacker, defender})
             : fmtE(g, colony < 0 ? 49 : 48, {attacker, defender, place});
}

// The box's result is held until the help list and the auto function are restored, so a failure
// leaves them restored as well. The old auto function comes back inactive, and the caller must
// activate it if it is to run.
Result<void> playerAttackedPopup(Game& g, int a, int d, int star, int colony) {
  engine::Engine& e = *g.e;
  const engine::AutoFunction kept = e.f.GetAutoFunction();
  const std::string text = playerAttackedText(g, a, d, star, colony);
  e.f.SetHelpList(helpListAt(g, kAttackedHelp, 1));
  auto shown = messageBoxExploding(g, text);
  e.f.SetHelpList({});
  e.f.DeactivateHelpList();
  e.f.PutAutoFunction(kept);
  e.f.DeactivateAutoFunction();
  return shown;
}

// A bad star or empire is logged and answered with -1, just like a popup closed without a choice,
// so callers see no error for it.
Result<int> defenseSelectionPopup(Game& g, int star, int empire) {
  State& s = *g.state;
  mainPopups& mp = *g.mp;
  if (s.starAt(star) == nullptr || !isEmpireSide(empire)) {
    logOnce(g, fmt::format("Defense_Selection_Popup_: star {} or empire {} is out of range", star,
                           empire));
    return -1;
  }
  // The star and empire must be set before the popup runs, because both the drawing and the click
  // check read them from here rather than from parameters.
  mp.lastScanned = -1;
  mp.playerN = empire;
  s.PlayerNum = static_cast<std::int16_t>(empire);
  mp.sysDispStar = star;
  static constexpr std::array<std::uint8_t, 8> kColours = {0x9F, 0xA0, 0xA1, 0xA2, 0, 0, 0, 0};
  g.e->text->P.SetStyleShadow(1, kColours, 1);
  // The answer is kept so that the showing mark is cleared on failure too.
  auto answer = runDefenseSelection(g, star);
  mp.showing.clear();
  return answer;
}

Result<void> addDefenseSelectionFields(Game& g) { return addPopupSystemDisplayFields(g, true); }

Result<void> drawDefenseSelectionPopup(Game& g) {
  engine::Engine& e = *g.e;
  mainPopups& mp = *g.mp;
  const State& s = *g.state;
  e.V.SetPageOff();
  // A full draw copies the off page to the back page before the popup is laid over it;
  // resetDefenseSelection later starts from that copy. The popup's own flag is cleared here, the
  // screen-wide one is not.
  if (mp.fullDraw || g.fullDrawScreen) {
    if (auto r = mainpupsTestedExecuteAutofunction(g); !r) return r;
    e.V.CopyOffToBack();
    mp.fullDraw = false;
  }
  const std::string title =
      fmtE(g, 69, {raceName(s, mp.playerN), save::CString(s.star(mp.sysDispStar).Name)});
  return drawSystemDisplayPopup(g, mp.sysDispStar, true, title, static_cast<int>(mp.x),
                                static_cast<int>(mp.y), 0, 0);
}

// Rebuilds the popup after a refusal box or a full screen redraw. The saved fields are restored
// first and then saved again, so the new save does not include the popup's old fields.
Result<void> resetDefenseSelection(Game& g) {
  engine::Engine& e = *g.e;
  mainPopups& mp = *g.mp;
  mp.fullDraw = true;
  if (!mp.fieldSaves.empty()) {
    engine::RestoreFieldStats(e, mp.fieldSaves.back());
    mp.fieldSaves.pop_back();
  }
  saveAndClearFields(g);
  if (auto r = addDefenseSelectionFields(g); !r) return r;
  e.V.CopyBackToOff();
  if (auto r = drawDefenseSelectionPopup(g); !r) return r;
  e.f.AssignAutoFunction([&g] { return drawDefenseSelectionPopup(g); }, 1);
  return {};
}

// The scan is taken before any rebuild, because the rebuild replaces the field numbers that input
// and scanned refer to. The choice is then judged from the scan alone.
Result<int> checkDefenseSelection(Game& g, std::int64_t input, std::int64_t scanned, bool& done) {
  mainPopups& mp = *g.mp;
  systemDisplay& sd = *g.sd;
  const systemDisplayScan scan = scanSystemDisplayFields(g, scanned, input);
  sd.shipScanned = static_cast<std::int16_t>(scan.scannedNode);
  // The last icon is kept while no ship is under the pointer; only shipScanned follows the scan
  // down to negative values.
  if (scan.scannedNode >= 0) sd.iconScanned = static_cast<std::int16_t>(scan.icon);
  if (g.fullDrawScreen)
    if (auto r = resetDefenseSelection(g); !r) return fail(r.error());
  if (scan.kind != 0) return -1;
  // The fleet is taken by the owner the popup showed: on the turn host of a
  // network game another machine's battle results rebuild the ship icons
  // while the popup waits, and the fleet's stack node may then stand for
  // another empire's ship.
  const int owner = scan.chosenSlot < 0 ? scan.chosenOwner : -1;
  const defenseClick click = defenseChoice(g, mp.sysDispStar, mp.playerN, scan.chosenSlot, owner);
  if (click.refusal != 0) {
    if (auto r = prebattleRefuse(g, click.refusal); !r) return fail(r.error());
    return -1;
  }
  // A click that means nothing, such as one on an empty planet slot, gives -1 and leaves the popup
  // open.
  done = click.answer != -1;
  return click.answer;
}

}  // namespace starmantle::game
