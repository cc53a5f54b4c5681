/*
 * Turns input codes from the main screen into actions: negative codes go through
 * checkFunctionKeys, positive field numbers through checkHotKeys, which knows the fields addCheats
 * registered. Stepping through stars and ship stacks shares one wrapping search, and the position
 * reached is kept in the system display and the fleet box between key presses. Cheats leave a mark
 * in the player's record, which warnAboutCheatingPlayers later reads to tell the other empires'
 * players. Errors travel up as results, except for an impossible ship, which throws Fatal.
 */
#include "game/core/main_keys.h"

#include <algorithm>
#include <functional>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "game/colony/services.h"
#include "game/core/cformat.h"
#include "game/core/game.h"
#include "game/core/saved_game.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/galaxy/fleet_box.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/services.h"
#include "game/galaxy/system_display.h"
#include "game/report/services.h"
#include "game/turn/services.h"

namespace starmantle::game {

// The codes differ from the enum's own values: AllTech is 0 in the enum but records 2. Score
// shares 0 with "no cheat", so warnAboutCheatingPlayers passes over it.
int cheatFlag(Cheat c) {
  switch (c) {
    case Cheat::SeeAll:
      return 1;
    case Cheat::AllTech:
      return 2;
    case Cheat::Money:
      return 3;
    case Cheat::Research:
      return 4;
    case Cheat::Score:
      return 0;
  }
  return 0;
}

// The table skips bytes 2 and 4, so option 2 lands on byte 3 and option 4 on byte 5. Options
// outside the table get the same -1 as option 3.
int gameOptionByte(int option) {
  static constexpr std::array<int, 8> kBytes = {0, 1, 3, -1, 5, 6, 7, 8};
  if (option < 0 || option >= static_cast<int>(kBytes.size())) return -1;
  return kBytes[static_cast<std::size_t>(option)];
}

namespace {

// A message over the main screen in a user box of the kind (0 a text box),
// which asks the main screen to redraw.
Result<void> say(Game& g, const std::string& text, int kind = 0) {
  auto r = userBox(g, g.ms->drawToBack, text, kind);
  if (!r) return fail(r.error());
  return {};
}

// The first of 0..n-1 that qualifies, searched from current (exclusive)
// upwards and then from 0, or backwards from current down to 0 and then
// from n-1 down to current; -1 when none does.
int wrapSearch(int n, int current, bool backwards, const std::function<bool(int)>& qualifies) {
  // With n = 4 and current = 1 the order is 2, 3, 0, 1: the starting entry comes up last and is
  // returned when it is the sole match. The max keeps a current below -1 from giving a negative
  // index.
  if (!backwards) {
    for (int i = std::max(current + 1, 0); i < n; ++i) {
      if (qualifies(i)) return i;
    }
    for (int i = 0; i < n; ++i) {
      if (qualifies(i)) return i;
    }
    return -1;
  }
  // The min brings a current beyond the end back into the table. From current 0 or -1 this loop
  // does nothing, and the next one walks from n-1 down to 0.
  for (int i = std::min(current - 1, n - 1); i >= 0; --i) {
    if (qualifies(i)) return i;
  }
  for (int i = n - 1; i >= std::max(current, 0); --i) {
    if (qualifies(i)) return i;
  }
  return -1;
}

}  // namespace

int cycleStarIcons(const State& s, int current, int player, bool backwards) {
  if (player < 0 || player >= kMaxPlayers) return -1;
  // NumStars is clamped to the table, so a bad count in the state cannot send the search past
  // Stars.
  return wrapSearch(std::clamp<int>(s.NumStars, 0, kMaxStars), current, backwards, [&](int i) {
    return (s.Stars[static_cast<std::size_t>(i)].ColonyOwners >> player & 1) != 0;
  });
}

void setAllColonyAutoSelectFlags(State& s) {
  const int p = s.PlayerNum;
  if (p < 0 || p >= kMaxPlayers) return;
  const int n = std::clamp<int>(s.NumStars, 0, kMaxStars);
  for (int i = 0; i < n; ++i) {
    Star& st = s.Stars[static_cast<std::size_t>(i)];
    std::int8_t& last = st.LastOrbit[static_cast<std::size_t>(p)];
    // The classic test compares the planet record's colony value with the
    // player number, as written.
    if (last >= 0 && s.planet(last).Colony == p) continue;
    for (int orbit = 0; orbit < 5; ++orbit) {
      const int planet = st.Planets[static_cast<std::size_t>(orbit)];
      if (planet < 0) continue;
      const int colony = s.planet(planet).Colony;
      if (colony < 0) continue;
      const Colony& c = s.colony(colony);
      if (c.IsOutpost != 0) continue;
      // There is no break, so a later orbit overwrites an earlier one: the player's colony in
      // orbit 0 followed by a rival's in orbit 1 ends as -1. A star without a colony that is no
      // outpost keeps its old value.
      last = static_cast<std::int8_t>(c.Owner == p ? orbit : -1);
    }
  }
}

// Throws instead of returning an error, so callers such as cycleStacks can use the result directly
// inside a predicate. Owner 15 still passes, 16 does not.
int shipOwner(const State& s, int i) {
  if (i < 0 || i >= kMaxShips) throw Fatal(fmt::format("Memory Corruption: ship {}", i));
  const int owner = s.Ships[static_cast<std::size_t>(i)].Owner;
  if (owner < 0 || owner > 15) throw Fatal(fmt::format("Memory Corruption: ship {}", i));
  return owner;
}

bool toggleSeeAll(State& s) {
  Player* p = s.playerAt(s.PlayerNum);
  if (!p) return false;
  const bool on = p->Picks[27] == 0;
  p->Picks[27] = on ? 1 : 0;
  if (on) {
    p->Cheated = 1;
    p->CheatFlag = static_cast<std::uint8_t>(cheatFlag(Cheat::SeeAll));
  }
  // Runs for both directions, since the star owners depend on the pick just changed. Switching off
  // leaves Cheated and CheatFlag as they were.
  s.updateStarOwners();
  return on;
}

void cheatMoney(State& s) {
  if (Player* p = s.playerAt(s.PlayerNum)) {
    p->BC += 1000;
    p->Cheated = 1;
    p->CheatFlag = static_cast<std::uint8_t>(cheatFlag(Cheat::Money));
  }
}

void cheatResearch(State& s) {
  if (Player* p = s.playerAt(s.PlayerNum)) {
    // Set, not added: unlike the money cheat, repeating it gains nothing beyond 9999.
    p->ResearchPoints = 9999;
    p->Cheated = 1;
    p->CheatFlag = static_cast<std::uint8_t>(cheatFlag(Cheat::Research));
  }
}

int cycleStacks(const State& s, std::span<const std::int16_t> firstShips, int current, int player,
                bool backwards) {
  // Here -1 means that no stack is selected and ends the search, whereas cycleStarIcons takes -1
  // as a start before the first star.
  if (firstShips.empty() || current == -1) return -1;
  return wrapSearch(static_cast<int>(firstShips.size()), current, backwards, [&](int k) {
    const int ship = firstShips[static_cast<std::size_t>(k)];
    return shipOwner(s, ship) == player && s.Ships[static_cast<std::size_t>(ship)].Status < 3;
  });
}

Result<void> addCheats(Game& g) {
  mainScreenFields& fields = g.ms->fields;
  for (std::size_t k = 0; k < kCheatWords.size(); ++k) {
    // The words are registered in the order of Cheat, because checkHotKeys turns the position of a
    // field in this array back into the enum value.
    auto f = engine::AddMultiHotKeyField(*g.e, kCheatWords[k]);
    if (!f) return fail(f.error());
    fields.cheats[k] = *f;
  }
  fields.lastField = g.e->f.FieldsCount() - 1;
  return {};
}

Result<void> toggleGameOption(Game& g, int option) {
  const int at = gameOptionByte(option);
  std::string text;
  if (at < 0) {
    // Option 3 has no settings byte: a blank name and the word for on.
    text = " " + hMessage(g, 231);
  } else {
    std::uint8_t& b = g.settings.Data[static_cast<std::size_t>(at)];
    // Any nonzero byte counts as on and becomes 0, so after this line the byte is exactly 0 or 1,
    // which the tests below rely on.
    b = b == 0 ? 1 : 0;
    if (option == 6 && b == 1) setAllColonyAutoSelectFlags(*g.state);
    text = hMessage(g, 166 + option) + " " + hMessage(g, b == 1 ? 231 : 232);
  }
  // The settings are written before the box appears; if that fails, the error goes up and no
  // change is announced. Option 3 passes here too, with nothing flipped.
  if (auto r = saveSessionRelatedSettings(g); !r) return r;
  return say(g, text);
}

int cycleShipIcons(Game& g, std::int16_t& stack, bool backwards) {
  const State& s = *g.state;
  const std::vector<std::int16_t> stacks = stackFirstShips(g);
  int player = s.PlayerNum;
  const bool fleetBoxOpen = g.ms->boxOffFlag[2] < s.MoveableBoxes[2].Content;
  if (stack >= 1 && stack <= 499 && fleetBoxOpen &&
      static_cast<std::size_t>(stack) < stacks.size()) {
    // With the fleet box open on a stack, stepping stays with the owner of that stack, which may
    // be another empire, instead of the current player.
    player = shipOwner(s, stacks[static_cast<std::size_t>(stack)]);
  }
  if (shipIconCount(g) == 0 || stack == -1) {
    stack = -1;
    return -1;
  }
  const int found = cycleStacks(s, stacks, stack, player, backwards);
  stack = static_cast<std::int16_t>(found);
  // The search works on stack positions while the caller wants an icon number, so the two are kept
  // apart: stack remembers the position and the icon is returned.
  return found < 0 ? -1 : iconOfStack(g, found);
}

Result<void> checkFunctionKeys(Game& g, std::int64_t input, bool& leave) {
  State& s = *g.state;
  // Codes count downwards from F1, so Alt+F3 is -1103 and gives option 2; Alt+F8 at -1108 is the
  // last one accepted.
  if (input <= kKeyAltF1 && input >= kKeyAltF1 - 7) {
    return toggleGameOption(g, static_cast<int>(kKeyAltF1 - input));
  }
  switch (input) {
    case kKeyF1 - 9:  // F10: the quick save
      if (s.DisallowSavesCode != 0) return say(g, hMessage(g, 212));
      if (auto r = saveGame(g, 9); !r) {
        // The player has read why in the save's own box; no saved message.
        if (r.error().is(ErrNotSaved)) return {};
        return r;
      }
      return say(g, hMessage(g, 211));
    case kKeyF1 - 8:  // F9
      g.currentScreen = 28;
      g.returnScreen = kScreenMain;
      leave = true;
      return {};
    case kKeyF1 - 4:    // F5
    case kKeyF1 - 5: {  // F6
      std::int16_t& current = g.sd->autoSelectStar;
      const int star = cycleStarIcons(s, current, s.PlayerNum, input == kKeyF1 - 4);
      // Stored even when it is -1; the next forward step then starts at star 0.
      current = static_cast<std::int16_t>(star);
      if (star < 0 || star >= s.NumStars) return {};
      // Byte 7 is game option 6 in gameOptionByte. When it is on, the colony screen opens
      // directly; without a selected colony the system popup below is used.
      if (g.settings.Data[7] != 0) {
        const int colony = lastColonySelected(g, star, s.PlayerNum);
        if (colony >= 0) return doColonyScreen(g, colony, leave);
      }
      s.MoveableBoxes[0].Content = static_cast<std::int16_t>(star);
      return doSystemPopup(g, star);
    }
    case kKeyF1 - 3: {  // F4
      int points = 0;
      for (int i = 0; i < s.NumStars; ++i) {
        if (s.Stars[static_cast<std::size_t>(i)]
                .Relocation[static_cast<std::size_t>(s.PlayerNum)] != -1) {
          ++points;
        }
      }
      // Merging needs at least two stars with a relocation target. With one or none a message
      // explains why, and the mode stays as it was.
      if (points == 1) return say(g, hMessage(g, 209));
      if (points == 0) return say(g, hMessage(g, 210));
      g.mergingRelocations = !g.mergingRelocations;
      setRelocationPointer(g, g.mergingRelocations);
      return {};
    }
    case kKeyF1:        // F1
    case kKeyF1 - 1: {  // F2
      // F1 steps backwards and F2 forwards. The fleet box's stack is updated through the reference
      // even when no popup follows.
      const int icon = cycleShipIcons(g, g.fb->stack, input == kKeyF1);
      if (icon >= 0 && icon < shipIconCount(g)) return doFleetPopup(g, icon, 0);
      return {};
    }
    default:
      return {};
  }
}

Result<void> checkHotKeys(Game& g, std::int64_t input) {
  State& s = *g.state;
  Player* p = s.playerAt(s.PlayerNum);
  // Function keys have negative codes, so they end here and are left to checkFunctionKeys.
  if (!p || input <= 0) return {};
  const auto& cheats = g.ms->fields.cheats;
  const auto it = std::find(cheats.begin(), cheats.end(), input);
  if (it == cheats.end()) return {};
  switch (static_cast<Cheat>(it - cheats.begin())) {
    case Cheat::SeeAll: {
      const bool on = toggleSeeAll(s);
      g.ms->drawToBack = true;
      return say(g, hMessage(g, on ? 213 : 214));
    }
    case Cheat::AllTech:
      // The player is marked only after the advances were granted; a failure leaves the record
      // unmarked.
      if (auto r = giveMeAllTechAdvances(g, s.PlayerNum); !r) return r;
      p->Cheated = 1;
      p->CheatFlag = static_cast<std::uint8_t>(cheatFlag(Cheat::AllTech));
      return {};
    case Cheat::Money:
      cheatMoney(s);
      return say(
          g, cSprintf(cFormat(hMessage(g, 215)), {save::CString(p->RaceName), std::int64_t{1000}}));
    case Cheat::Research: {
      // The name is looked up before the cheat is applied, so a failed lookup changes nothing.
      auto name = techAppName(g, p->ResearchApp);
      if (!name) return fail(name.error());
      cheatResearch(s);
      return say(g, cSprintf(cFormat(hMessage(g, 216)), {*name}));
    }
    case Cheat::Score:
      return scoreCheat(g);
  }
  return {};
}

Result<void> warnAboutCheatingPlayers(Game& g) {
  State& s = *g.state;
  Player* me = s.playerAt(s.PlayerNum);
  if (!me) return {};
  for (int i = 0; i < std::min<int>(s.NumPlayers, kMaxPlayers); ++i) {
    Player& other = s.Players[static_cast<std::size_t>(i)];
    // Bit i of CheatWarning says that this player has already been told about empire i; for empire
    // 3 that is the value 8.
    if (i == s.PlayerNum || other.CheatFlag == 0 || (me->CheatWarning >> i & 1) != 0) continue;
    other.Cheated = 1;
    const std::string text = cSprintf(
        hMessage(g, 22), {save::CString(other.EmperorName), save::CString(other.RaceName)});
    if (auto r = say(g, text, 3); !r) return r;
    // The main screen behind the next box.
    g.e->V.SetPageOff();
    if (auto r = drawMiniMainScreen(g); !r) return r;
    if (auto r = engine::TogglePages(*g.e); !r) return r;
    // Set after the box and the redraw succeeded, so a warning that failed on the way comes up
    // again next time.
    me->CheatWarning = static_cast<std::uint8_t>(me->CheatWarning | 1 << i);
  }
  // Clears the player's own mark; Cheated stays set.
  me->CheatFlag = 0;
  return {};
}

}  // namespace starmantle::game
