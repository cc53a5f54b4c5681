// Screen 29, the leaders screen: the local player's colony leaders or ship
// captains (at most four), the small galaxy map with the stacks, and the
// system display of a star (colony view) or the grid of a stack's ships
// (ship view). Hiring, pooling, dismissal and posts are leader_actions,
// the drawing leaders_draw, the skill texts and help leader_skills.
#include "game/fleet/leaders.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/index.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/log.h"
#include "game/core/main_keys.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/design/services.h"
#include "game/fleet/fleet_icons.h"
#include "game/fleet/leader_actions.h"
#include "game/fleet/leader_popups.h"
#include "game/fleet/leader_skills.h"
#include "game/fleet/leaders_draw.h"
#include "game/fleet/leaders_state.h"
#include "game/fleet/services.h"
#include "game/galaxy/fleet_box.h"
#include "game/galaxy/fleetbox.h"
#include "game/galaxy/galaxymap.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/poplimits.h"
#include "game/galaxy/popup_frame.h"
#include "game/galaxy/services.h"
#include "game/galaxy/ships.h"
#include "game/galaxy/sysdisplay.h"
#include "game/galaxy/system_display.h"
#include "game/turn/empire_economy.h"
#include "game/turn/services.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

// Bound of every table walk below; leader indices run from 0 to 66, and -1 stands for no leader.
constexpr int kLeadersLeaders = 67;
constexpr int kColonyScreen = 1, kReportsScreen = 39;
constexpr std::uint32_t kLeadersLeaderChoicePointer = 0x18228C;
constexpr std::uint32_t kLeadersLeaderArchiveName = 0x182278;
constexpr int kLeadersMapX = 306, kLeadersMapY = 235, kLeadersMapW = 318, kLeadersMapH = 169;
// Marks a field that was not added. Right clicks arrive as the negated field id, so a slot holding
// this value must be skipped before it is negated: -kNone is 1000, which could equal a real id.
constexpr std::int64_t kNone = -1000;

// The view number matches the leaders' Type: 0 for ship captains, 1 for colony leaders. Any other
// value, including the -1 that officersScreen turns into 0, counts as colony view here.
bool leadersShipView(Game& g) { return g.ms->officerScrnType == 0; }

int homeStar(Game& g) {
  const State& s = *g.state;
  return s.planet(s.player(s.PlayerNum).HomePlanet).Star;
}

std::string leadersLeaderArchive(Game& g) {
  return g.exe->cstring(g.exe->u32(kLeadersLeaderArchiveName));
}

// A stack pointer names a stack of the local player: one built this turn
// whose first ship is his.
bool ownStack(Game& g, int stack) {
  // Both bounds are needed: count says how many stacks are valid, while start.size() guards the
  // lookup itself. A negative or stale pointer gives false before the array is touched.
  const shipStacks& st = *g.stacks;
  if (stack < 0 || stack >= st.count || stack >= static_cast<int>(st.start.size())) return false;
  return shipStackOwner(g, st.start[u(stack)]) == g.state->PlayerNum;
}

void leadersDefaultPointer(Game& g) { engine::SetMouseList(*g.e, engine::defaultPointerList()); }
void leadersLeaderChoicePointer(Game& g) {
  engine::SetMouseList(*g.e, exeMouseList(g, kLeadersLeaderChoicePointer, 1));
}

// Tag and flag are reset together, so the flag never says something is loaded while the tag is
// empty.
void clearSystemDisplayTag(Game& g) {
  g.sd->loaded.clear();
  g.sd->hasLoaded = false;
}

// The ship grid's scroll bar at its top for the stack's rows.
void setUpScrollBar(Game& g) {
  scrollBar& b = g.flt->bar;
  b.visible = 3;
  b.track = 121;
  b.saved = b.pos;
  b.h = static_cast<std::int16_t>(b.rows >= 3 ? 365 / b.rows : 121);
  b.last = -1;
  b.kind = 2;
  b.step = 1;
  b.pos = static_cast<std::int16_t>(b.track - b.h / 2);
}

// The down arrow is the fleet box's; the up arrow's top puts the thumb
// half its height above the track, as the classic screen does.
void scrollUp(Game& g) {
  scrollBar& b = g.flt->bar;
  // Leaves at once when everything fits, which also keeps the division by b.rows below away from
  // zero. With 5 rows, a step from row 2 to row 1 raises pos by 121 / 5 = 24, and a step to row 0
  // sets it to 36 + 121 = 157.
  if (b.rows <= b.visible) return;
  b.first = static_cast<std::int16_t>(b.first - b.step);
  if (b.first <= 0) {
    b.first = 0;
    b.pos = static_cast<std::int16_t>(b.h / 2 + b.track);
  } else {
    b.pos = static_cast<std::int16_t>(b.pos + b.step * (b.track / b.rows));
  }
  b.last = b.start = b.pos;
}

// Writes the slot only when the field was added; on failure the slot keeps its earlier value and
// the error goes up to the caller.
Result<void> setField(std::int64_t& slot, Result<std::int64_t> added) {
  if (!added) return fail(added.error());
  slot = *added;
  return {};
}

// The far corner is inclusive, hence the -1: a picture 60 wide at x 388 covers 388 to 447. Without
// a picture the field shrinks to a single pixel, so the call still yields a valid id.
Result<std::int64_t> hiddenOver(Game& g, std::int64_t x, std::int64_t y, const offPicture& pic,
                                std::string_view key) {
  const int w = pic ? pic->Width : 1, h = pic ? pic->Height : 1;
  return engine::AddHiddenField(*g.e, x, y, x + w - 1, y + h - 1, key, 41);
}

// A result of -1 means nothing was hit. A right click with skill -1 landed on the portrait, one
// with a skill number on a skill icon.
struct leaderHit {
  int result = -1;  // 0 a left click, 1 a right click, 4 under the mouse
  int leader = -1;
  int skill = -1;
};

// Turns raw field ids into a leader. Clicks are settled first and return at once; the hover is
// looked at only when no click matched, so one pass reports one or the other.
leaderHit scanOfficerFields(Game& g, std::int64_t hover, std::int64_t click) {
  offScreen& o = *g.off;
  const fltScreen& f = *g.flt;
  // Cleared on each pass, so a leader stops being marked as soon as the mouse leaves his fields.
  // It also stays cleared on a pass that returns a click.
  o.scanned = -1;
  const auto slotLeader = [&](int slot) { return static_cast<int>(f.officerIDs[u(slot)]); };
  for (int slot = 0; slot < kOfficerSlots; ++slot) {
    for (int k = 0; k < 5; ++k) {
      const std::int64_t field = o.skillHelp[u(slot * 5 + k)];
      if (field == kNone) continue;
      if (click == field) return {0, slotLeader(slot), -1};
      if (click == -field) return {1, slotLeader(slot), static_cast<int>(o.skillOf[u(slot * 5 + k)])};
    }
  }
  for (int slot = 0; slot < kOfficerSlots; ++slot) {
    const std::int64_t name = o.fields.names[u(slot)], pic = o.fields.pics[u(slot)];
    if (click != 0 && (click == name || click == pic)) return {0, slotLeader(slot), -1};
    // The portrait alone answers a right click here; a right click on the name area gives no hit.
    if (click != 0 && pic != kNone && click == -pic) return {1, slotLeader(slot), -1};
  }
  bool found = false;
  for (int slot = 0; slot < kOfficerSlots && hover != 0; ++slot) {
    bool over = hover == o.fields.names[u(slot)] || hover == o.fields.pics[u(slot)];
    for (int k = 0; k < 5 && !over && !found; ++k) over = hover == o.skillHelp[u(slot * 5 + k)];
    if (over) {
      o.scanned = static_cast<std::int8_t>(slotLeader(slot));
      found = true;
    }
  }
  return found ? leaderHit{4, o.scanned, -1} : leaderHit{};
}

// Carries out a click on a listed leader. Right clicks open information. A left click selects him,
// and then the button mode, the view, and any star or ship already chosen decide what happens to
// him.
Result<void> checkOfficerFields(Game& g, std::int64_t click, std::int64_t hover) {
  offScreen& o = *g.off;
  State& s = *g.state;
  const leaderHit hit = scanOfficerFields(g, hover, click);
  const int L = hit.leader;
  if (hit.result == 1 && L >= 0) {
    if (hit.skill == -1) return findSelectedLeader(g, L);
    return printOfficerSkillHelp(g, hit.skill, officerSkillBonus(g, L, hit.skill), L);
  }
  // Hover hits end here too; their effect is the scanned leader already stored by the scan.
  if (hit.result != 0) return {};
  // A second left click on the selected leader drops the selection before the mode is looked at,
  // so it never hires, pools or dismisses him.
  if (L == o.selected) {
    o.selected = -1;
    return {};
  }
  if (L < 0) return {};
  o.selected = static_cast<std::int8_t>(L);
  const save::Leader& l = s.leader(L);
  // Worked out before the actions below, which may change the status. Leaders with status 0, 1 or
  // 2 can be given a post by a click; any other status brings up a message in place of the
  // assignment.
  const bool unposted = l.Status == 0 || l.Status == 1 || l.Status == 2;
  const std::string plain = leaderName(g, L, false);
  // Status 4 is a leader on offer: in normal mode a click on him hires directly, without the hire
  // button. The mode is read again after the call, and the selection is dropped unless hire mode
  // is still on.
  if (o.buttonMode == kOfficerHire || (o.buttonMode == kOfficerNormal && l.Status == 4)) {
    if (auto r = doHireOfficer(g, L); !r) return fail(r.error());
    o.drawToBack = 1;
    if (o.buttonMode != kOfficerHire) o.selected = -1;
    return {};
  }
  if (o.buttonMode == kOfficerPool) {
    // For a leader with status 0 or 2 nothing is moved; the click just ends pool mode and restores
    // the pointer. Others are handed to moveOfficerToLimbo.
    if (l.Status == 0 || l.Status == 2) {
      o.buttonMode = kOfficerNormal;
      o.selected = -1;
      leadersDefaultPointer(g);
    } else if (auto r = moveOfficerToLimbo(g, L); !r) {
      return r;
    }
    o.drawToBack = 1;
    return {};
  }
  if (o.buttonMode == kOfficerDismiss) {
    // The normal pointer is restored for the question box. Any answer other than 1 leaves dismiss
    // mode on, so the choice pointer has to come back for the next pick.
    leadersDefaultPointer(g);
    auto yes =
        officerScreenUserBox(g, cSprintf(hMessage(g, 294), {leaderName(g, L, true)}), 1);
    if (!yes) return fail(yes.error());
    if (*yes == 1) {
      dismissOfficer(g, L);
      o.selected = -1;
    } else {
      leadersLeaderChoicePointer(g);
    }
    o.drawToBack = 1;
    return {};
  }
  if (!leadersShipView(g)) {
    // With no star chosen, or one without a colony of the player, the leader simply stays
    // selected. The star has to be picked first, because choosing a new star in the loop clears
    // the selected leader.
    if (o.starChosen < 0 || !playerHasColony(s, s.PlayerNum, o.starChosen)) return {};
    if (unposted) {
      // A leader whose Location is already the chosen star is not assigned again; he is only
      // deselected.
      if (l.Location != o.starChosen) {
        if (auto r = assignCaptain(g, L, o.starChosen); !r) return r;
        o.drawToBack = 1;
      }
    } else {
      auto r = officerScreenUserBox(
          g,
          cSprintf(hMessage(g, 296), {plain, save::CString(s.star(o.starChosen).Name)}), 0);
      if (!r) return fail(r.error());
    }
    o.selected = -1;
    return {};
  }
  // With no ship chosen yet the leader stays selected, and officerBigIcons completes the pair when
  // a ship is clicked. Leader and ship can thus be picked in either order.
  if (o.offpopSel < 0) return {};
  fltScreen& f = *g.flt;
  if (unposted) {
    if (auto r = assignCaptain(g, L, f.big[u(o.offpopSel)].ship); !r) return r;
    o.drawToBack = 1;
    // The ship's mark and the chosen index are cleared together, so the grid does not show a
    // choice the code no longer holds.
    f.big[u(o.offpopSel)].sel = 0;
    o.offpopSel = -1;
  } else {
    auto r = officerScreenUserBox(g, cSprintf(hMessage(g, 295), {plain}), 0);
    if (!r) return fail(r.error());
  }
  o.selected = -1;
  return {};
}

bigIconScan scanOffscrnBigIconFields(Game& g, std::int64_t hover, std::int64_t click) {
  const fltScreen& f = *g.flt;
  // Only the icons in the scrolled window are tested. With bar.first 1, 5 columns, 15 icons to a
  // page and 18 ships, indices 5 to 17 are scanned: first is 5 and end is min(18, 20).
  const int first = f.bar.first * f.cols;
  const int end = std::min<int>(f.nBig, first + f.maxIcons);
  bigIconScan out;
  for (int i = std::max(first, 0); i < end; ++i) {
    const fltBigIcon& b = f.big[u(i)];
    if (b.ship < 0 || b.field == kNoFltField) continue;
    if (click != 0 && click == b.field) return {0, i, i};
    if (click != 0 && click == -b.field) return {1, i, i};
  }
  // Hover gets its own pass after the clicks, so an icon under the mouse cannot hide a click on a
  // later icon.
  for (int i = std::max(first, 0); i < end; ++i) {
    const fltBigIcon& b = f.big[u(i)];
    if (b.ship >= 0 && b.field != kNoFltField && hover == b.field) return {4, i, -1};
  }
  return out;
}

// Ship side of the pairing started in checkOfficerFields: a click selects one ship, and if a
// leader is already selected the assignment is tried immediately.
Result<void> officerBigIcons(Game& g, std::int64_t hover, std::int64_t click) {
  offScreen& o = *g.off;
  fltScreen& f = *g.flt;
  State& s = *g.state;
  const bigIconScan scan = scanOffscrnBigIconFields(g, hover, click);
  f.scannedBig = static_cast<std::int16_t>(scan.kind == 4 ? scan.icon : -1);
  // One thing at a time is marked as under the mouse, so a hovered ship clears the scanned star
  // and small stack icon.
  if (f.scannedBig >= 0) {
    g.ms->galaxyMapScannedStar = -1;
    f.scannedSmall = -1;
  }
  if (scan.kind == 0) {
    const int i = scan.icon;
    o.drawToBack = 1;
    if (i == o.offpopSel) {
      o.offpopSel = -1;
      f.big[u(i)].sel = 0;
      return {};
    }
    const int ship = f.big[u(i)].ship;
    // Ships whose design type is not 0 cannot be chosen. The message leaves any earlier ship
    // choice as it was.
    if (s.ship(ship).Design.Type != 0) {
      auto r = officerScreenUserBox(g, hMessage(g, 300), 3);
      if (!r) return fail(r.error());
      return {};
    }
    o.offpopSel = static_cast<std::int16_t>(i);
    // All marks are wiped before the new one is set, which keeps at most one ship marked.
    for (fltBigIcon& b : f.big) b.sel = 0;
    f.big[u(i)].sel = 1;
    // On success both leader and ship are deselected. If the leader's status forbids it, the ship
    // is released but he stays selected, so another ship click tries him again.
    if (o.selected >= 0 && o.selected < kLeadersLeaders) {
      const int status = s.leader(o.selected).Status;
      if (status == 0 || status == 1 || status == 2) {
        if (auto r = assignCaptain(g, o.selected, ship); !r) return r;
        o.drawToBack = 1;
        f.big[u(i)].sel = 0;
        o.selected = -1;
      } else {
        auto r = officerScreenUserBox(
            g, cSprintf(hMessage(g, 301), {leaderName(g, o.selected, false)}), 0);
        if (!r) return fail(r.error());
        f.big[u(i)].sel = 0;
      }
      o.offpopSel = -1;
    }
    return {};
  }
  if (scan.kind == 1) {
    // The help list of this screen is switched off while the ship's detail view runs and set again
    // afterwards.
    g.e->f.DeactivateHelpList();
    if (auto r = detailedViewShipRec(g, f.big[u(scan.icon)].ship); !r) return r;
    setOfficerScreenHelp(g);
    o.drawToBack = 1;
  }
  return {};
}

// What was set at entry and must not outlive the screen, however it ends.
struct screenScope {
  Game& g;
  std::int16_t mapScale;
  // Runs on early error returns as well as the normal exit. curBar points into the fleet record's
  // bar and the auto function draws this screen, so neither may stay installed. The engine part is
  // skipped when there is no engine.
  ~screenScope() {
    g.prevLeaders.clear();
    g.fb->curBar = nullptr;
    g.state->CurMapScale = mapScale;
    if (g.e) {
      leadersDefaultPointer(g);
      g.e->f.DeactivateAutoFunction();
    }
  }
};

Result<void> loop(Game& g);

}  // namespace

void makeRecord(recordPtr<offScreen>& r) { r = newRecord<offScreen>(); }

bool leaderOffered(Game& g) {
  const State& s = *g.state;
  // Only offers matching the current view count, so a captain on offer does not bring up the hire
  // button in the colony view.
  const int type = leadersShipView(g) ? 0 : 1;
  for (const save::Leader& l : s.Leaders) {
    if (l.Status == 4 && l.Owner == s.PlayerNum && l.Type == type) return true;
  }
  return false;
}

int starIDForOfficersScreen(Game& g) {
  const State& s = *g.state;
  const int me = s.PlayerNum;
  const MoveableBox& box = s.MoveableBoxes[0];
  // The star in the first box wins if its content lies above that box's off value and the player
  // has a colony there.
  if (box.Content > g.ms->boxOffFlag[0] && playerHasColony(s, me, box.Content)) return box.Content;
  const int home = homeStar(g);
  const int n = std::max<int>(s.NumStars, 1);
  int star = home;
  // Walks the stars from the home star and wraps round: with 12 stars and home 10 the order is 10,
  // 11, 0, up to 9. If no star has a colony of the player, home is returned anyway. n is at least
  // 1, so the modulo is valid even with no stars.
  for (int k = 0; k < n; ++k) {
    if (star >= 0 && playerHasColony(s, me, star)) return star;
    star = (star + 1) % n;
  }
  return home;
}

// Fills the slots in table order with the player's leaders of the current view and stops at the
// slot limit. Offered leaders are listed too, since only negative statuses are skipped. Unused
// slots hold -1, which the field code relies on.
void buildCaptainIDList(Game& g) {
  offScreen& o = *g.off;
  fltScreen& f = *g.flt;
  const State& s = *g.state;
  const int type = leadersShipView(g) ? 0 : 1;
  o.nOfficers = 0;
  f.officerIDs.fill(-1);
  for (int i = 0; i < kLeadersLeaders && o.nOfficers < kOfficerSlots; ++i) {
    const save::Leader& l = s.Leaders[u(i)];
    if (l.Status < 0 || l.Owner != s.PlayerNum || l.Type != type) continue;
    f.officerIDs[u(o.nOfficers++)] = static_cast<std::int16_t>(i);
  }
}

Result<void> reloadOfficerScreenPictures(Game& g) {
  offScreen& o = *g.off;
  fltScreen& f = *g.flt;
  const State& s = *g.state;
  const int home = homeStar(g);
  // This wipes the bar, rows included, so a view change has to run setUpScrollBar again after the
  // fields are rebuilt.
  f.bar = scrollBar{};
  g.fb->curBar = &f.bar;
  o.ldrpict.fill(nullptr);
  // Snapshot of status, location and arrival time for the whole table, refreshed on every reload.
  g.prevLeaders.assign(kLeadersLeaders, prevLeader{});
  for (int i = 0; i < kLeadersLeaders; ++i) {
    const save::Leader& l = s.Leaders[u(i)];
    prevLeader& p = g.prevLeaders[u(i)];
    p.status = l.Status;
    p.location = l.Location;
    p.eta = l.ETA;
    // Colony leaders with status 0 or 4 are recorded at the home star, whatever their own Location
    // holds.
    if (l.Type == 1 && (l.Status == 0 || l.Status == 4)) p.location = static_cast<std::int16_t>(home);
  }
  buildCaptainIDList(g);
  const std::string name = leadersLeaderArchive(g);
  // From the game's cache, like the fleet screen's: a reload in the middle
  // of a visit hands back the very pictures the live button fields point
  // at, so a frame drawn before the fields are rebuilt draws no freed one.
  offPicture* own[] = {&o.background, &o.fleet,      &o.colony,   &o.colBtn,      &o.shBtn,
                       &o.upBtn,      &o.dnBtn,      &o.prevBtn,  &o.nextBtn,     &o.hireBtn,
                       &o.poolBtnPic, &o.dismissPic, &o.retBtn,   &o.cancelHire,  &f.selectedBox,
                       &f.scannedBox, &f.scrollThumb, &o.hireReplace, &o.dullHire, &o.dullPool,
                       &o.dullDismiss};
  // The position in the list above is the archive entry number, so its order must not change:
  // entry 0 is the background and entry 20 the dull dismiss button.
  for (int i = 0; i < 21; ++i) {
    auto p = cached(g, name, i);
    if (!p) return fail(p.error());
    *own[i] = *p;
  }
  for (auto [slot, entry] : {std::pair{&o.normalWindow, 141}, std::pair{&o.brightWin, 142}}) {
    auto p = cached(g, name, entry);
    if (!p) return fail(p.error());
    *slot = *p;
  }
  f.officerPics.clear();
  if (auto r = getOfficerPictures(g); !r) return r;
  if (auto r = loadOfficerSkillNameDescriptions(g); !r) return r;
  if (auto r = reloadOfficerSkillIcons(g); !r) return r;
  if (auto r = reloadSmallShipIcons(g, name.c_str(), 115); !r) return r;
  for (int i = 0; i < 11; ++i) {
    auto p = cached(g, name, 130 + i);
    if (!p) return fail(p.error());
    f.galaxyStars[u(i)] = *p;
    // The small map draws the fleet screens' star dots from here.
    g.ms->galaxyMap.fleetStarSeg[u(i)] = *p;
  }
  return {};
}

// Registers the fields for the present mode, view and leader list. The loop calls it after
// ClearFields on every pass, so ids are valid for a single round of input and no caller may keep
// them longer.
Result<void> addOfficerScreenFields(Game& g) {
  engine::Engine& e = *g.e;
  offScreen& o = *g.off;
  fltScreen& f = *g.flt;
  offFields& fl = o.fields;
  const bool hireMode = o.buttonMode == kOfficerHire;
  const bool offered = leaderOffered(g);
  // Everything that is added conditionally is first set to kNone; otherwise an id from an earlier
  // pass could match a click meant for another field.
  o.dismissBtn = o.poolBtn = kNone;
  fl.hire = fl.cancel = fl.up = fl.down = fl.scroll = kNone;
  // Dismiss and pool need at least one listed leader and disappear in hire mode, where the cancel
  // button is added instead if a leader is on offer.
  if (!hireMode && o.nOfficers > 0) {
    if (auto r = setField(o.dismissBtn, hiddenOver(g, 463, 441, o.dismissPic, "D")); !r) return r;
    if (auto r = setField(o.poolBtn, hiddenOver(g, 388, 441, o.poolBtnPic, "P")); !r) return r;
  }
  if (offered && !hireMode) {
    if (auto r = setField(fl.hire, engine::AddButtonField(e, 313, 441, "", o.hireBtn.get(), "H", 40));
        !r)
      return r;
  }
  if (hireMode && offered) {
    if (auto r =
            setField(fl.cancel, engine::AddButtonField(e, 460, 439, "", o.cancelHire.get(), "X", 40));
        !r)
      return r;
  }
  if (auto r = setField(fl.shipLdrs, hiddenOver(g, 156, 11, o.shBtn, "S")); !r) return r;
  if (auto r = setField(fl.colLdrs, hiddenOver(g, 9, 11, o.colBtn, "C")); !r) return r;
  if (auto r = setField(fl.ret, engine::AddButtonField(e, 538, 441, "", o.retBtn.get(), "\x1b", 40));
      !r)
    return r;
  for (int slot = 0; slot < kOfficerSlots; ++slot) {
    const int leader = f.officerIDs[u(slot)];
    if (leader >= 0) {
      if (auto r = addSkillDescriptionHelpFields(g, 94, 50 + 109 * slot, leader); !r) return r;
      // The ids and skills come back in a five-entry buffer shared by all slots, so they are
      // copied out before the next slot is handled. Empty slots get kNone, which the scan skips.
      for (int k = 0; k < 5; ++k) {
        o.skillHelp[u(slot * 5 + k)] = g.mp->helpFields[u(k)];
        o.skillOf[u(slot * 5 + k)] = g.mp->helpSkills[u(k)];
      }
    } else {
      for (int k = 0; k < 5; ++k) {
        o.skillHelp[u(slot * 5 + k)] = kNone;
        o.skillOf[u(slot * 5 + k)] = 0;
      }
    }
  }
  // Slots are 109 pixels apart. Slot 2 therefore has its name area from y 252 to 360 and its
  // portrait from 252 to 348.
  for (int slot = 0; slot < kOfficerSlots; ++slot) {
    fl.names[u(slot)] = fl.pics[u(slot)] = kNone;
    if (slot >= o.nOfficers) continue;
    if (auto r = setField(fl.names[u(slot)],
                          engine::AddHiddenField(e, 92, 34 + 109 * slot, 296, 142 + 109 * slot, "", 41));
        !r)
      return r;
    if (auto r = setField(fl.pics[u(slot)],
                          engine::AddHiddenField(e, 8, 34 + 109 * slot, 91, 130 + 109 * slot, "", 41));
        !r)
      return r;
  }
  if (!leadersShipView(g)) {
    // Without a shown star there is no display to give fields.
    if (o.starShown >= 0) {
      std::int16_t drag = 0, boxSlot = 0;
      // The flag marks the call as coming from this screen. It is lowered before the result is
      // checked, so a failure cannot leave it set for other users of the display.
      g.sd->offscreen = true;
      auto r = addSystemDisplayPopupFields(g, o.starShown, 306, 17, 0, 0, drag, nullptr, boxSlot);
      g.sd->offscreen = false;
      if (!r) return r;
    }
  } else {
    if (auto r = setField(fl.up, engine::AddButtonField(e, 613, 22, "", o.upBtn.get(), "-", 40)); !r)
      return r;
    if (auto r = setField(fl.down, engine::AddButtonField(e, 613, 170, "", o.dnBtn.get(), "+", 40));
        !r)
      return r;
    if (auto r = setField(fl.scroll, fleetScreenBigIconFields(g, 612, 45, 10, 121)); !r) return r;
    // setUpScrollBar and scrollUp divide by this count. It is copied in ship view only; the colony
    // view has no grid to scroll.
    f.bar.rows = f.nRows;
  }
  // In the colony view both are kNone, as the arrows were not added.
  f.bar.upField = fl.up;
  f.bar.downField = fl.down;
  if (auto r = setField(fl.next, engine::AddButtonField(e, 568, 205, "", o.nextBtn.get(), ".", 40));
      !r)
    return r;
  if (auto r = setField(fl.prev, engine::AddButtonField(e, 327, 205, "", o.prevBtn.get(), ",", 40));
      !r)
    return r;
  if (auto r = setField(g.ms->fields.debug, engine::AddHiddenField(e, 0, 470, 10, 479, "", 41)); !r)
    return r;
  if (auto r = addFltscrnSmallIconFields(g); !r) return r;
  if (auto r = addGalaxyMapFields2(g, kLeadersMapX, kLeadersMapY, kLeadersMapW, kLeadersMapH, 0, 0,
                                   true);
      !r)
    return r;
  auto whole = engine::AddHiddenField(e, 0, 0, 639, 479, "", 0);
  if (!whole) return fail(whole.error());
  return {};
}

// Runs after officerScrnType has been switched and prepares the new view's data, pictures and
// first frame. It leaves the fields to the loop, which rebuilds them at the end of the same pass.
Result<void> changeScreenType(Game& g, bool& changed) {
  offScreen& o = *g.off;
  fltScreen& f = *g.flt;
  mainScreenState& ms = *g.ms;
  f.smallPtr = -1;
  ms.systemIconScanned = -1;
  f.scannedSmall = f.scannedBig = -1;
  g.sd->starID = -1;
  clearSystemDisplayTag(g);
  if (!leadersShipView(g)) {
    // A star that was already shown is kept when coming back to the colony view. Otherwise the
    // colony screen's star is used, or one is searched for.
    if (o.starShown == -1) {
      o.selected = -1;
      o.starShown = static_cast<std::int16_t>(g.previousScreen == kColonyScreen
                                                  ? g.screenData[4]
                                                  : starIDForOfficersScreen(g));
    }
    if (o.starShown >= 0) {
      if (auto r = initSystemDisplay(g, o.starShown); !r) return r;
    }
    o.drawToBack = 1;
    o.starChosen = o.starShown;
    if (auto r = reloadOfficerScreenPictures(g); !r) return r;
  } else {
    setSmallShipStackPointer(g, false);
    // The pointer may name nothing or another player's stack; only a stack of the local player
    // gets its grid built.
    if (!ownStack(g, f.smallPtr)) f.smallPtr = -1;
    if (f.smallPtr < 0) {
      logOnce(g, "Build_Fltscrn_Big_Icon_Fields_(-1) reads before _ship_stack_start");
    } else {
      buildFltscrnBigIconFields(g, f.smallPtr);
    }
    if (auto r = reloadOfficerScreenPictures(g); !r) return r;
    o.drawToBack = 1;
    o.skipShips = 1;
    engine::Engine& e = *g.e;
    // The first frame is drawn off page with skipShips set and flipped into view, and the player's
    // ship palette is loaded after that.
    e.V.SetPageOff();
    if (auto r = drawOfficerScreen(g); !r) return r;
    if (auto r = engine::TogglePages(e); !r) return r;
    if (auto r = loadPlayerShipPalette(g, g.state->PlayerNum); !r) return r;
    o.selected = -1;
    f.oldSmallPtr = -1;
  }
  // Tells the loop to set the help again and, in ship view, to set up the bar that the picture
  // reload has just wiped. Both wait until the new fields exist.
  changed = true;
  o.drawToBack = 1;
  return {};
}

// Asks through the user box and then repaints, so callers get the answer with the leaders screen
// back in view. If a box callback is installed, it answers instead and nothing is redrawn. A
// failed repaint returns the error and loses the answer.
Result<std::int16_t> officerScreenUserBox(Game& g, const std::string& text, int kind) {
  offScreen& o = *g.off;
  if (o.box) return o.box(text, kind);
  bool redraw = false;
  auto answer = userBox(g, redraw, text, kind);
  if (!answer) return answer;
  engine::Engine& e = *g.e;
  e.V.SetPageOff();
  o.drawToBack = 1;
  if (auto r = drawOfficerScreen(g); !r) return fail(r.error());
  if (auto r = engine::TogglePages(e); !r) return fail(r.error());
  return answer;
}

// Runs one whole visit: resets the shared screen records, loads pictures and stacks, adds the
// fields, fades in, hands over to loop, and on a normal exit settles the leaders and the colony
// figures.
Result<void> officersScreen(Game& g) {
  engine::Engine& e = *g.e;
  State& s = *g.state;
  offScreen& o = *g.off;
  fltScreen& f = *g.flt;
  mainScreenState& ms = *g.ms;
  // Built before anything can fail, so the map scale it saves is the one at entry and every later
  // return restores it.
  screenScope scope{g, s.CurMapScale};
  e.V.ResetWindow();
  e.V.ClipOff();
  engine::ClearFields(e);
  ms.galaxyMap.colonyPalette = false;
  o.flashValue = 2;
  o.flashIncr = 0;
  o.flashDir = 1;
  o.skipShips = o.fullDraw = 0;
  f.shipToMove = -1;
  g.mp->offscreenAskForHirePopup = false;
  o.buttonMode = kOfficerNormal;
  f.nBig = f.nAdded = f.nSelected = 0;
  f.nRows = 0;
  f.smallPtr = f.oldSmallPtr = f.oldFirst = -1;
  ms.systemIconScanned = ms.galaxyMapScannedStar = -1;
  f.scannedSmall = f.scannedBig = -1;
  ms.galaxyMap.starAnimCount = 0;
  if (g.sd->hasLoaded) clearSystemDisplayTag(g);
  engine::ClearPaletteChanges(e, 0, 255);
  if (auto r = engine::FastFadeOut(e); !r) return r;
  if (g.previousScreen == kColonyScreen) {
    // Coming from the colony screen forces the colony view, whichever view was used last.
    ms.officerScrnType = 1;
    if (g.screenData[4] >= 0) f.smallPtr = g.screenData[4];
  }
  if (ms.officerScrnType == -1) ms.officerScrnType = 0;
  if (auto r = reloadOfficerScreenPictures(g); !r) return r;
  buildShipIcons(g);
  setFltscrnSmallShipIconXYs(g, kLeadersMapX, kLeadersMapY, kLeadersMapW, kLeadersMapH);
  if (!leadersShipView(g)) {
    o.starShown = o.starChosen = g.screenData[4];
    // With no star given, the home star is chosen for assignments but nothing is shown, as
    // starShown stays -1.
    if (o.starShown == -1) o.starChosen = static_cast<std::int16_t>(homeStar(g));
    // Without a star (the fleet screen's button with no system display)
    // nothing is loaded; the drawing says so once.
    if (o.starShown >= 0) {
      if (auto r = initSystemDisplay(g, o.starShown); !r) return r;
    }
  } else if (f.smallPtr < 0) {
    setSmallShipStackPointer(g, true);
  }
  o.drawToBack = 1;
  // From the colony screen the pointer holds a star number; one past the
  // stacks built this turn is no stack.
  if (f.smallPtr != -1 && !ownStack(g, f.smallPtr)) f.smallPtr = -1;
  e.f.AssignAutoFunction([&g] { return drawOfficerScreen(g); }, 1);
  f.xOff = 302;
  f.yOff = 19;
  // Five columns by three rows give the 15 icons of a page; the ship scan uses these values to
  // find the visible window.
  f.cols = 5;
  f.rows = 3;
  f.maxIcons = 15;
  // Must come before setUpScrollBar, which works from the row count stored here.
  if (auto r = addOfficerScreenFields(g); !r) return r;
  setUpScrollBar(g);
  o.selected = o.scanned = -1;
  o.offpopSel = -1;
  g.sd->starID = -1;
  clearSystemDisplayTag(g);
  // Records where each leader stood at entry, before any click can move him. The same Location
  // goes into both the star and the ship array.
  for (int i = 0; i < kLeadersLeaders; ++i)
    o.origStar[u(i)] = o.origShip[u(i)] = s.Leaders[u(i)].Location;
  o.drawToBack = 1;
  g.returnScreen = g.previousScreen;
  if (auto r = fadeIntoLeadersScreen(g); !r) return r;
  setOfficerScreenHelp(g);
  if (auto r = loop(g); !r) return r;

  engine::ClearFields(e);
  e.f.DeactivateAutoFunction();
  leadersDefaultPointer(g);
  engine::checkMouseShape(e);
  // Status 2 does not survive the visit: such leaders go to status 0 with no arrival time, whoever
  // owns them. A visit that ends in an error returns earlier and skips this.
  for (save::Leader& l : s.Leaders) {
    if (l.Status == 2) {
      l.Status = 0;
      l.ETA = 0;
    }
  }
  // The colony figures are brought up to date after the leaders' statuses are final.
  checkForColonyCalculationUpdate(g);
  doPlayerColonyCalculations(g, s.PlayerNum);
  ms.reloadedShipPalette = false;
  return {};
}

namespace {

// Each pass reads one click and one hover, lets the handlers act on the fields of the previous
// pass, rebuilds those fields and draws a frame. The order matters: handlers may change
// buttonMode, so it is tested again before each step.
Result<void> loop(Game& g) {
  engine::Engine& e = *g.e;
  State& s = *g.state;
  offScreen& o = *g.off;
  fltScreen& f = *g.flt;
  mainScreenState& ms = *g.ms;
  offFields& fl = o.fields;
  bool changed = false;
  for (;;) {
    engine::MarkTime(e);
    auto polled = engine::getInput(e);
    if (!polled) return fail(polled.error());
    auto under = engine::ScanInput(e);
    if (!under) return fail(under.error());
    const std::int64_t click = *polled, hover = *under;
    const bool ships = leadersShipView(g);
    // Zero means no input, so it must not match a slot that happens to hold 0.
    const auto is = [click](std::int64_t field) { return click != 0 && click == field; };
    if (is(fl.cancel)) {
      leadersDefaultPointer(g);
      o.buttonMode = kOfficerNormal;
      o.offpopSel = -1;
      o.selected = -1;
      o.drawToBack = 1;
    }
    if (is(fl.hire)) {
      // Without a selected leader the button enters hire mode and waits for a pick; with one it
      // tries to hire him straight away.
      if (o.selected < 0) {
        leadersLeaderChoicePointer(g);
        o.buttonMode = kOfficerHire;
        o.offpopSel = -1;
        o.selected = -1;
      } else if (auto r = doHireOfficer(g, o.selected); !r) {
        return fail(r.error());
      }
    }
    if (auto r = checkOfficerFields(g, click, hover); !r) return r;
    if (o.buttonMode == kOfficerNormal) {
      const smallIconScan scan = scanSmallShipIcons(g, hover, click);
      if (scan.kind == 0 && ships) {
        o.drawToBack = 1;
        if (auto r = reloadOfficerScreenPictures(g); !r) return r;
      } else if (scan.icon >= 0) {
        f.scannedSmall = static_cast<std::int16_t>(scan.icon);
        ms.galaxyMapScannedStar = -1;
        f.scannedBig = -1;
      }
    }
    if (o.buttonMode == kOfficerNormal && ships) {
      if (auto r = officerBigIcons(g, hover, click); !r) return r;
    }
    // Scanned after the ship icons, so when both report a hover in the same pass the star is the
    // one that stays marked.
    if (o.buttonMode == kOfficerNormal) {
      const galaxyMapInput in = scanGalaxyMapFields(g, hover, click);
      if (in.hovered >= 0) {
        ms.galaxyMapScannedStar = static_cast<std::int16_t>(in.hovered);
        f.scannedSmall = f.scannedBig = -1;
      }
      if (!ships && in.kind == 0 && in.clicked >= 0 &&
          playerHasColony(s, s.PlayerNum, in.clicked)) {
        // Clicking the chosen star again withdraws the choice, yet the star stays on display.
        // Choosing another one drops the selected leader, so a leader is assigned by a click made
        // after the star is set.
        if (in.clicked == o.starChosen) {
          o.starChosen = -1;
        } else {
          o.selected = -1;
          o.drawToBack = 1;
          o.starChosen = static_cast<std::int16_t>(in.clicked);
        }
        o.starShown = static_cast<std::int16_t>(in.clicked);
      }
    }
    // Without a shown star the display has no fields this pass.
    if (o.buttonMode == kOfficerNormal && !ships && o.starShown >= 0) {
      g.sd->offscreen = true;
      const systemDisplayScan scan = scanSystemDisplayFields(g, hover, click);
      g.sd->offscreen = false;
      g.sd->shipScanned = static_cast<std::int16_t>(scan.scannedNode);
      if (scan.icon >= 0) ms.systemIconScanned = static_cast<std::int16_t>(scan.icon);
      // Planets is read for slots 0 to 4 only. The message then needs an existing colony on that
      // planet and a visit whose return screen is 39; in other cases the click has no further
      // effect here.
      if (scan.kind == 0 && scan.chosenSlot >= 0 && o.starShown >= 0 && scan.chosenSlot < 5) {
        const int planet = s.star(o.starShown).Planets[u(scan.chosenSlot)];
        const int colony = planet >= 0 ? s.planet(planet).Colony : -1;
        if (colony >= 0 && colony < s.NumColonies && ms.officerScreenReturnScreen == kReportsScreen) {
          auto r = officerScreenUserBox(g, hMessage(g, 302), 0);
          if (!r) return fail(r.error());
        }
      }
    }
    if (o.buttonMode == kOfficerNormal && (is(fl.next) || is(fl.prev))) {
      const bool back = is(fl.prev);
      if (!ships) {
        const int star = cycleStarIcons(s, o.starShown, s.PlayerNum, back);
        o.starShown = o.starChosen = static_cast<std::int16_t>(star);
      } else {
        cycleShipIcons(g, f.smallPtr, back);
        // Another stack can have a different number of rows, so the scroll bar is set up anew once
        // the fields are rebuilt.
        changed = true;
        f.scannedBig = -1;
      }
    }
    if (is(o.dismissBtn)) {
      if (o.buttonMode == kOfficerDismiss) {
        o.buttonMode = kOfficerNormal;
        leadersDefaultPointer(g);
      } else {
        o.buttonMode = kOfficerDismiss;
        leadersLeaderChoicePointer(g);
      }
      engine::checkMouseShape(e);
    }
    if (is(o.poolBtn)) {
      if (o.buttonMode == kOfficerPool) {
        o.buttonMode = kOfficerNormal;
        // A second click on the pool button leaves pool mode. With a leader already selected the
        // button moves him at once and the mode is never entered.
        leadersDefaultPointer(g);
      } else if (o.selected < 0) {
        o.buttonMode = kOfficerPool;
        leadersLeaderChoicePointer(g);
      } else if (auto r = moveOfficerToLimbo(g, o.selected); !r) {
        return r;
      }
    }
    if (o.buttonMode == kOfficerNormal) {
      if (is(fl.down)) scrollBarDown(f.bar);
      if (is(fl.up)) scrollUp(g);
    }
    if (o.buttonMode == kOfficerNormal && (is(fl.colLdrs) || is(fl.shipLdrs))) {
      const int view = is(fl.colLdrs) ? 1 : 0;
      // Clicking the button of the view already shown does nothing, which avoids a needless
      // reload.
      if (ms.officerScrnType != view) {
        ms.officerScrnType = view;
        if (auto r = changeScreenType(g, changed); !r) return r;
      }
    }
    const bool leaving = is(fl.ret);
    if (leaving) g.currentScreen = g.returnScreen;
    // Done only after every handler has compared its ids with the click. It also happens on the
    // pass that leaves; officersScreen clears the fields again afterwards.
    engine::ClearFields(e);
    if (auto r = addOfficerScreenFields(g); !r) return r;
    if (changed) {
      changed = false;
      setOfficerScreenHelp(g);
      if (leadersShipView(g)) setUpScrollBar(g);
    }
    if (leaving) return {};
    e.V.SetPageOff();
    if (auto r = drawOfficerScreen(g); !r) return r;
    if (auto r = engine::TogglePages(e); !r) return r;
    // Together with MarkTime at the top of the pass this paces the loop.
    if (auto r = engine::ReleaseTime(e, 1); !r) return fail(r.error());
  }
}

}  // namespace

}  // namespace starmantle::game
