// The leaders screen's actions on the local player's leaders: hiring,
// dismissal, the pool, posts to stars and ships, and the right click that
// shows where a leader serves. The changes go through the leader operations
// that the computer empires use too.
#include "game/fleet/leader_actions.h"

#include <string>

#include "base/index.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "game/ai/services.h"
#include "game/core/cformat.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/main_keys.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/design/services.h"
#include "game/fleet/fleet_icons.h"
#include "game/fleet/leader_popups.h"
#include "game/fleet/leader_skills.h"
#include "game/fleet/leaders.h"
#include "game/fleet/leaders_draw.h"
#include "game/fleet/leaders_state.h"
#include "game/fleet/services.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/popup_frame.h"
#include "game/galaxy/ships.h"
#include "game/netgame/record.h"
#include "game/turn/empire_economy.h"
#include "game/turn/turn_ships.h"

namespace starmantle::game {
namespace {

constexpr int kLeaders = 67;
constexpr std::uint32_t kLeaderChoicePointer = 0x18228C;
// Box kinds for `officerScreenUserBox`. A question counts as accepted only when the answer is 1.
constexpr int kAskBox = 1, kLeaderActionsWarningBox = 3, kShortBox = 5, kTextBox = 0;

// Also serves as the test for an empty post, since an officer slot holds -1 when nobody fills it.
bool isLeader(int l) { return l >= 0 && l < kLeaders; }
// Does no range check of its own; callers test `isLeader` first.
save::Leader& leaderRec(Game& g, int l) { return g.state->Leaders[u(l)]; }

// Decides what a target number means in `assignCaptain`: a ship in this view, a star in the other.
bool shipView(Game& g) { return g.ms->officerScrnType == 0; }

// Does nothing without an engine, so the actions can also run with no screen behind them.
void defaultPointer(Game& g) {
  if (g.e) engine::SetMouseList(*g.e, engine::defaultPointerList());
}
void leaderChoicePointer(Game& g) {
  if (g.e) engine::SetMouseList(*g.e, exeMouseList(g, kLeaderChoicePointer, 1));
}

std::string leaderActionsStarName(Game& g, int star) {
  return save::CString(g.state->star(star).Name);
}
std::string shipName(Game& g, int ship) { return save::CString(g.state->ship(ship).Design.Name); }

// The star inside a location code: in flight (500..999), departing
// (1000..1071) or at the star.
int decodedStar(int location) {
  // For example 507 gives star 7, 1003 gives star 3, and 12 is returned as it is.
  if (location - 500 >= 0 && location - 500 < 500) return location - 500;
  if (location - 1000 >= 0 && location - 1000 < 72) return location - 1000;
  return location;
}

// The first stack, in stack order, whose chain holds the ship; stack 0
// when none does.
int stackHoldingShip(Game& g, int ship) {
  const shipStacks& st = *g.stacks;
  // The count is capped by the array's size so that a count too large cannot lead past the last
  // start node.
  const int count = std::min<int>(st.count, static_cast<int>(st.start.size()));
  for (int k = 0; k < count; ++k) {
    int node = st.start[u(k)];
    // A chain never holds more nodes than there are; a longer walk is a loop.
    for (std::size_t steps = 0; node >= 0 && node < static_cast<int>(st.node.size()) &&
                                steps < st.node.size();
         ++steps) {
      if (st.node[u(node)].ship == ship) return k;
      node = st.node[u(node)].next;
    }
  }
  return 0;
}

Result<std::int16_t> leaderActionsBox(Game& g, const std::string& text, int kind) {
  return officerScreenUserBox(g, text, kind);
}

}  // namespace

// Returns true only when the leader was taken on in the popup. Status 4 marks a leader who can be
// hired; any other gets a message and loses the selection, as does one the player cannot pay. A
// treasury exactly equal to the cost is enough.
Result<bool> doHireOfficer(Game& g, int leader) {
  offScreen& o = *g.off;
  State& s = *g.state;
  if (!isLeader(leader)) return false;
  const int me = s.PlayerNum;
  const int cost = officerCost(g, me, leader);
  defaultPointer(g);
  const save::Leader& l = leaderRec(g, leader);
  if (l.Status != 4) {
    if (auto r = leaderActionsBox(g, cSprintf(hMessage(g, 290), {leaderName(g, leader, true)}),
                                  kTextBox);
        !r)
      return fail(r.error());
    o.selected = -1;
    return false;
  }
  const std::int32_t bc = s.player(me).BC;
  if (bc >= cost) return askForHire(g, leader);
  if (auto r = leaderActionsBox(
          g, cSprintf(hMessage(g, 291), {bc, leaderName(g, leader, true), cost}), kTextBox);
      !r)
    return fail(r.error());
  o.selected = -1;
  return false;
}

// Puts the offer to the player and carries out the hiring if it is accepted. `o.hire`, when set,
// answers in place of the popup.
Result<bool> askForHire(Game& g, int leader) {
  offScreen& o = *g.off;
  mainPopups& mp = *g.mp;
  const int me = g.state->PlayerNum;
  if (g.e) g.e->f.DeactivateHelpList();
  o.fullDraw = 1;
  const officerPrice price = officerCosts(g, leader);
  // Message 292 is for an upkeep of exactly 1, and 293 for every other amount.
  mp.hireMsg = cSprintf(hMessage(g, price.upkeep == 1 ? 292 : 293),
                        {leaderName(g, leader, true), price.cost, price.upkeep});
  mp.onOfficerScreen = true;
  mp.officer = leader;
  auto hired = o.hire ? o.hire(leader) : randomNewOfficerPopup(g, me, leader);
  // Cleared before the result is tested, so a popup that fails does not leave the flag set.
  mp.onOfficerScreen = false;
  if (!hired) return hired;
  // A refusal in hire mode keeps the mode and restores the choice pointer, so the player can pick
  // another leader at once. In other modes a refusal changes neither.
  if (*hired) {
    hireOfficer(g, me, leader);
    o.buttonMode = kOfficerNormal;
  } else if (o.buttonMode == kOfficerHire) {
    leaderChoicePointer(g);
    o.selected = -1;
  }
  setOfficerScreenHelp(g);
  o.fullDraw = 0;
  // The callback holds the game by reference, so the game must outlive its registration.
  if (g.e) g.e->f.AssignAutoFunction([&g] { return drawOfficerScreen(g); }, 1);
  o.drawToBack = 1;
  return hired;
}

// Takes the money first and then judges success by the leader's record: he must belong to the
// player with status 0. With 100 BC and a cost of 60 the treasury drops to 40, and returns to 100
// if he could not join. Whether the player can pay is not checked here; `doHireOfficer` does that
// before asking.
void hireOfficer(Game& g, int player, int leader) {
  State& s = *g.state;
  if (!isLeader(leader) || player < 0 || player >= 8) return;
  const int cost = officerCosts(g, leader).cost;
  save::Player& p = s.Players[u(player)];
  p.BC -= cost;
  setOfficerToPlayer(g, leader, player, true);
  save::Leader& l = leaderRec(g, leader);
  // With four of the kind and no offer to release the leader stays where he
  // was; the player keeps the money for a leader he did not get.
  if (l.Owner != player || l.Status != 0) {
    p.BC += cost;
    logOnce(g, "Hire_Officer_: the leader could not join; the cost is given back");
    return;
  }
  // The flag belongs to the player, not the leader, and is only ever set here. Skill 18 or 19
  // counts only on a ship officer, type 0.
  if (l.Type == 0 && (leaderHasSpecialSkill(g, leader, 18) || leaderHasSpecialSkill(g, leader, 19)))
    p.GalacticLore = 1;
}

void dismissOfficer(Game& g, int leader) {
  State& s = *g.state;
  offScreen& o = *g.off;
  if (!isLeader(leader)) return;
  const save::Leader& l = leaderRec(g, leader);
  // The post must be emptied while `Location` still names it, so this comes before
  // `deassignOfficer`. For type 1 the location is a star, for type 0 a ship, and the bounds leave
  // out -1, a leader without a post.
  if (l.Type == 1 && l.Location >= 0 && l.Location < s.NumStars && l.Owner >= 0 && l.Owner < 8)
    s.Stars[u(l.Location)].Officer[u(l.Owner)] = -1;
  if (l.Type == 0 && l.Location >= 0 && l.Location < s.NumShips) s.Ships[u(l.Location)].Officer = -1;
  g.net->dismissed[u(leader)] = 1;
  deassignOfficer(g, leader);
  // The captain list, the pictures and the help depend on who is still employed, so they are
  // refreshed after the release. The function has no result to return, so a picture failure is
  // only logged.
  buildCaptainIDList(g);
  if (auto r = getOfficerPictures(g); !r) Logf(g, "Get_Officer_Pictures_: {}", r.error().text());
  setOfficerScreenHelp(g);
  o.buttonMode = kOfficerNormal;
}

// Takes a leader off his post but keeps him employed. One with status 4 is not yet hired, so he
// only gets a message.
Result<void> moveOfficerToLimbo(Game& g, int leader) {
  State& s = *g.state;
  offScreen& o = *g.off;
  if (!isLeader(leader)) return {};
  save::Leader& l = leaderRec(g, leader);
  if (l.Status == 4) {
    auto r = leaderActionsBox(g, cSprintf(hMessage(g, 299), {leaderName(g, leader, false)}),
                              kLeaderActionsWarningBox);
    if (!r) return fail(r.error());
    return {};
  }
  defaultPointer(g);
  // The view, not the leader's type, decides whether `Location` is read as a star or a ship. The
  // slot is emptied before `Location` is reset below, since it is the only pointer to the post.
  if (!shipView(g)) {
    if (l.Location >= 0 && l.Location < s.NumStars && l.Owner >= 0 && l.Owner < 8)
      s.Stars[u(l.Location)].Officer[u(l.Owner)] = -1;
  } else if (l.Location >= 0 && l.Location < s.NumShips) {
    s.Ships[u(l.Location)].Officer = -1;
  }
  o.buttonMode = kOfficerNormal;
  l.Status = 2;
  o.selected = -1;
  l.Location = -1;
  return {};
}

// Asks up to two questions, and nothing is changed until each has been answered with 1. A ship of
// another owner is turned away first.
Result<void> assignCaptain(Game& g, int leader, int target) {
  State& s = *g.state;
  if (!isLeader(leader)) return {};
  const int me = s.PlayerNum;
  const bool ships = shipView(g);
  const std::string plain = leaderName(g, leader, false);
  if (ships && shipOwner(s, target) != me) {
    auto r = leaderActionsBox(g, cSprintf(hMessage(g, 279), {plain}), kLeaderActionsWarningBox);
    if (!r) return fail(r.error());
    return {};
  }
  const int eta = ships ? getShipLeaderETA(g, me, leader, target)
                        : getStarLeaderETA(g, me, leader, target);
  const std::string name = ships ? shipName(g, target) : leaderActionsStarName(g, target);
  std::string question;
  if (eta == 0) {
    question = cSprintf(hMessage(g, 281), {plain, name});
  } else if (g.settings.Language() == 4) {
    // The arguments are filled in by position, and this language's text names the leader before
    // the turns. The order must follow the format string.
    question = cSprintf(hMessage(g, 280), {plain, eta, name});
  } else {
    question = cSprintf(hMessage(g, 280), {eta, plain, name});
  }
  auto yes = leaderActionsBox(g, question, kAskBox);
  if (!yes) return fail(yes.error());
  if (*yes != 1) return {};
  int holder = ships ? s.ship(target).Officer : s.star(target).Officer[u(me)];
  // A governor sent to the star he already holds replaces nobody, so the second question is
  // dropped.
  if (!ships && holder == leader) holder = -1;
  if (isLeader(holder)) {
    // Message 282 is for a holder still on his way, 283 for one already in place.
    const int text = leaderRec(g, holder).ETA > 0 ? 282 : 283;
    auto again = leaderActionsBox(
        g, cSprintf(hMessage(g, text), {leaderName(g, holder, true), name}), kAskBox);
    if (!again) return fail(again.error());
    if (*again != 1) return {};
  }
  // The same `eta` the player agreed to is handed on, so the question and the order cannot differ.
  if (ships) {
    assignLeaderToShip(g, leader, target, eta);
  } else {
    assignLeaderToStar(g, me, leader, target, eta);
  }
  return {};
}

// Moves the screen to the leader's star or to the stack with his ship. The short note appears only
// if that changes what is shown; otherwise the call is silent.
Result<void> findSelectedLeader(Game& g, int leader) {
  State& s = *g.state;
  offScreen& o = *g.off;
  fltScreen& f = *g.flt;
  if (!isLeader(leader)) return {};
  const save::Leader& l = leaderRec(g, leader);
  const std::string plain = leaderName(g, leader, false);
  // No post at all: message 273 for a leader in the pool with status 0, 274 for any other status.
  if (l.Location == -1) {
    auto r = leaderActionsBox(g, cSprintf(hMessage(g, l.Status == 0 ? 273 : 274), {plain}),
                              kLeaderActionsWarningBox);
    if (!r) return fail(r.error());
    return {};
  }
  // The short boxes close by themselves above the easiest difficulty.
  auto shortBox = [&](const std::string& text) -> Result<void> {
    // Difficulty 0 stores 0 and every other level 15.
    g.ub->globalVar = static_cast<std::int8_t>(g.settings.Difficulty() != 0 ? 15 : 0);
    auto r = leaderActionsBox(g, text, kShortBox);
    if (!r) return fail(r.error());
    return {};
  };
  if (l.Type == 1) {
    const int star = decodedStar(l.Location);
    // Has to be read before the next line overwrites `starShown`; afterwards the two would always
    // match.
    const bool shown = o.starShown == star;
    o.starChosen = o.starShown = static_cast<std::int16_t>(star);
    if (!shown) return shortBox(cSprintf(hMessage(g, 278), {leaderActionsStarName(g, star)}));
    return {};
  }
  const int ship = l.Location;
  const save::Ship& sh = s.ship(ship);
  // This is the ship's status, not the leader's, so 4 does not mean hireable here. The box names
  // the star taken from the ship's location code, and the selected stack stays as it was.
  if (sh.Status == 4) {
    auto r = leaderActionsBox(
        g,
        cSprintf(hMessage(g, 275),
                 {plain, shipName(g, ship), leaderActionsStarName(g, decodedStar(sh.Location))}),
        kLeaderActionsWarningBox);
    if (!r) return fail(r.error());
    return {};
  }
  const int stack = stackHoldingShip(g, ship);
  const bool chosen = f.smallPtr == stack;
  f.smallPtr = static_cast<std::int16_t>(stack);
  // Set even when the stack was already chosen, so the leader's own ship becomes the one picked
  // within it.
  f.shipToMove = static_cast<std::int16_t>(ship);
  if (!chosen) return shortBox(cSprintf(hMessage(g, 277), {shipName(g, ship)}));
  return {};
}

// Compares each governor's present star with the one noted in `origStar` and recomputes the star
// he left. If he was at 5 and is now at 9, star 5 is recalculated here, but star 9 is not.
void checkForColonyCalculationUpdate(Game& g) {
  State& s = *g.state;
  const offScreen& o = *g.off;
  for (int i = 0; i < kLeaders; ++i) {
    const save::Leader& l = s.Leaders[u(i)];
    const int orig = o.origStar[u(i)];
    // A leader who had no star left none to recompute.
    if (l.Type != 1 || l.Location == orig || l.Status != 0 || orig < 0) continue;
    starColonyCalculation(g, orig, s.PlayerNum);
  }
}

}  // namespace starmantle::game
