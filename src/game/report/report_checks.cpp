// The checks of the start-of-turn reports: each finds one kind of matter
// for a player and, when showing, opens what shows it and consumes its
// cause so that the next pass does not find it again.
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "game/ai/services.h"
#include "game/colony/colonize_popups.h"
#include "game/colony/services.h"
#include "game/core/cinematics.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/user_box.h"
#include "game/design/research.h"
#include "game/diplomacy/services.h"
#include "game/fleet/services.h"
#include "game/fleet/services.h"
#include "game/galaxy/evolution.h"
#include "game/galaxy/services.h"
#include "game/galaxy/veydran_room.h"
#include "game/netgame/ai_audience.h"
#include "game/netgame/net_setup.h"
#include "game/netgame/record.h"
#include "game/report/report_text.h"
#include "game/report/reports.h"
#include "game/turn/empire_economy.h"
#include "game/turn/services.h"

namespace starmantle::game {
namespace {

// Searches the game state for matters a player has to be told at the start of a turn. A check
// returns 0 when it finds nothing and otherwise a small code for the kind of showing; called
// without show it only answers, though some checks still drop entries that need no showing. Popups
// go through openReport, which a hook in the report record can take over. A cause is cleared after
// its popup has returned without error, so a failed one stays pending. reportChecks gives the
// order of the checks, while veydransReport stands outside that list.
constexpr int kReportBytes = 19;
constexpr int kMaxReports = 50;
constexpr int kVeydranSide = 8;
constexpr int kEvolutionApp = 62;
constexpr int kColonyBase = 11;
constexpr int kNoPopupPick = 27;
constexpr int kLeaderLimit = 67;
constexpr int kAIDiplomacyLeave = 40;

// An index out of range is pulled to 0 or 7 rather than read past the array. Checks that shift a
// bit by the player number test the range themselves first.
Player& playerOf(State& s, int p) {
  return s.Players[static_cast<std::size_t>(std::clamp(p, 0, 7))];
}

// A view into the saved state, not a copy: what hasReport writes through it changes the record
// itself. The index must stay below kMaxReports.
std::span<std::uint8_t, kReportBytes> reportAt(State& s, int i) {
  return std::span<std::uint8_t, kReportBytes>(s.Reports.data() + kReportBytes * i, kReportBytes);
}

// Low byte first and signed, so two bytes of 0xFF read as -1. hasReport relies on this to mark a
// record as told.
int i16At(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::int16_t>(b[at] | b[at + 1] << 8);
}

// Looks for a colony of the player with the colony base building, from orbit 4 down to 0, so the
// outermost one wins. The colony is set to -1 first and stays so when none is found, which lets a
// caller ignore the result and test the number.
bool colonyBase(const State& s, int star, int player, int& colony) {
  colony = -1;
  const Star& st = s.Stars[static_cast<std::size_t>(star)];
  for (int k = 4; k >= 0; --k) {
    const int planet = st.Planets[static_cast<std::size_t>(k)];
    if (planet < 0 || planet >= kMaxPlanets) continue;
    const int c = s.Planets[static_cast<std::size_t>(planet)].Colony;
    if (c < 0 || c >= kMaxColonies) continue;
    const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    if (col.Owner != player || col.Buildings[kColonyBase] == 0) continue;
    colony = c;
    return true;
  }
  return false;
}

// Searches from the end, so the ship with the highest index is taken. Ships in status 5 or more
// and those marked JustBuilt do not count; -1 means none.
int lastShipOfType(const State& s, int type, int player, int star) {
  for (int i = std::min<int>(s.NumShips, kMaxShips) - 1; i >= 0; --i) {
    const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (sh.Design.Type == type && sh.Owner == player && sh.Location == star && sh.Status < 5 &&
        sh.JustBuilt == 0)
      return i;
  }
  return -1;
}

// The colony screen of the colony's planet, back to the reports.
void toColonyScreen(Game& g, const Colony& col) {
  const Planet& pl = g.state->planet(col.Planet);
  g.currentScreen = 1;
  g.returnScreen = 39;
  g.screenData[0] = pl.Star;
  g.screenData[1] = pl.Orbit;
}

bool networkGame(const Game& g) { return g.gameType == 2 || g.gameType == 3; }

// The message codes for which hasDiplomacyMessages must first ask for the audience in a network
// game and end it afterwards.
bool askLeaveFor(int code) {
  return (code >= 28 && code <= 36) || (code >= 83 && code <= 86) || (code >= 97 && code <= 106) ||
         code == 125;
}

}  // namespace

// Opens a popup by name, with up to five numbers whose meaning depends on it. When the hook is set
// it receives everything and its answer is returned as it is. Without it an unknown name is an
// error, and that includes "doTextBox", which hasReport therefore uses only with the hook set.
Result<int> openReport(Game& g, std::string_view what, int a, int b, int c, int d, int e) {
  const std::array<int, 5> args{a, b, c, d, e};
  if (reportRecord& rep = reportRec(g); rep.opens) return rep.opens(what, args);
  // Popups that return nothing but success or an error answer 0 here.
  const auto done = [](Result<void> r) -> Result<int> {
    if (!r) return fail(r.error());
    return 0;
  };
  if (what == "techSelect") return done(techSelect(g));
  if (what == "showOffStolenTech") return done(showOffStolenTech(g, a, b));
  if (what == "setupEvolutionaryUpgrade") return done(setupEvolutionaryUpgrade(g, a));
  if (what == "newSystemDiscoveryPopup")
    return done(newSystemDiscoveryPopup(g, a, static_cast<std::int8_t>(b)));
  if (what == "colonizeShow") return colonizeShow(g, a, b, c, d, e);
  // The answer 1 means the player took the leader, and hasOfficerForHire charges the price on it.
  if (what == "randomNewOfficerPopup") {
    auto hired = randomNewOfficerPopup(g, a, b);
    if (!hired) return fail(hired.error());
    return *hired ? 1 : 0;
  }
  if (what == "officerGainsLevelPopup") return done(officerGainsLevelPopup(g, a, b));
  if (what == "npcDiplomacyScreen") return done(npcDiplomacyScreen(g, a, b));
  if (what == "colonyScreen") return done(colonyScreen(g));
  if (what == "mainVeydranRoomScreen") return done(mainVeydranRoomScreen(g, a));
  if (what == "playVeydransAttackFlic") return done(playVeydransAttackFlic(g));
  return failf("reports: no popup {}", what);
}

// The position in the list, not the number beside the check, gives the order: hasReport has number
// 7 but stands second.
std::vector<reportCheck> reportChecks() {
  return {
      {2, &setInitialTech},          {7, &hasReport},
      {3, &hasResearchBreakthrough}, {4, &hasEvolutionaryUpgrade},
      {6, &exploredNewStar},         {5, &colonization},
      {11, &hasOfficerForHire},      {12, &officerMadeLevelReport},
      {13, &hasDiplomacyMessages},   {8, &hasMsg},
      {9, &emptyColonyQueue},        {10, &needToSetOccupationPolicy},
  };
}

// Tells each player once of a raid, on the turn after its date. Without show the answer is 6; a
// real showing returns 6 for the room and 1 for the animation.
Result<int> veydransReport(Game& g, bool show) {
  State& s = *g.state;
  const int me = s.PlayerNum;
  const std::int32_t raid =
      static_cast<std::int32_t>(s.Veydrans[61] | s.Veydrans[62] << 8 | s.Veydrans[63] << 16 |
                                static_cast<std::uint32_t>(s.Veydrans[64]) << 24);
  // Compared in 64 bits, so adding 1 to the date cannot overflow. A raid dated 35010 is told at
  // 35011 and at no other time.
  if (static_cast<std::int64_t>(s.Stardate) != static_cast<std::int64_t>(raid) + 1) return 0;
  // Byte 65 keeps one bit per player who has been told.
  if (me < 0 || me >= kMaxPlayers || (s.Veydrans[65] >> me & 1) != 0) return 0;
  if (!show) return 6;
  // Picks the raider in status 1 with the longest way still to go. On equal times the higher index
  // stays, because only a longer time replaces it; a ship with time 0 is not considered.
  int best = -1, longest = 0;
  for (int i = std::min<int>(s.NumShips, kMaxShips) - 1; i >= 0; --i) {
    const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (sh.Owner != kVeydranSide || sh.Status != 1) continue;
    if (sh.ETA > longest) {
      longest = sh.ETA;
      best = i;
    }
  }
  bool room = false;
  if (best >= 0) {
    // A ship under way holds 500 plus its destination star, so 507 means star 7. A value outside
    // the stars is logged and leads to the animation.
    const int target = s.Ships[static_cast<std::size_t>(best)].Location - 500;
    if (target < 0 || target >= s.NumStars || target >= kMaxStars) {
      logOnce(g, fmt::format("reports: a raider heads for location {}, no star", target + 500));
    } else if ((s.Stars[static_cast<std::size_t>(target)].ColonyOwners >> me & 1) != 0) {
      // Rolled only when the player has a colony at the target: 1 to 4 out of 10 opens the room, a
      // chance of 40 percent.
      room = s.Random.Random(10) <= 4;
    }
  }
  int kind = 1;
  if (room) {
    if (auto r = openReport(g, "mainVeydranRoomScreen", raid < 35000 ? 1 : 0, 0); !r)
      return fail(r.error());
    kind = 6;
  } else if (auto r = openReport(g, "playVeydransAttackFlic", 0, 0); !r) {
    return fail(r.error());
  }
  // Set after the popup, so one that failed is offered again.
  s.Veydrans[65] = static_cast<std::uint8_t>(s.Veydrans[65] | 1u << me);
  return kind;
}

// Asks for a research field when none is chosen, once the game is past its first date. The player
// may leave the screen without choosing, which leaves the cause in place, so the date of asking is
// kept: a second pass in the same turn finds nothing, and the next turn asks again.
Result<int> setInitialTech(Game& g, int player, bool show) {
  State& s = *g.state;
  const Player& p = playerOf(s, player);
  if (s.Stardate <= 35000 || p.ResearchField != 0 || p.FieldStatus[0] != 3) return 0;
  reportRecord& rep = reportRec(g);
  if (rep.researchAskedAt == s.Stardate) return 0;
  if (show) {
    if (auto r = openReport(g, "techSelect", player, 0); !r) return fail(r.error());
    rep.researchAskedAt = s.Stardate;
  }
  return 2;
}

// Handles all of the player's records in one call; the result is the kind of the last one, 2 for a
// stolen technology and 1 for a text.
Result<int> hasReport(Game& g, int player, bool show) {
  State& s = *g.state;
  int kind = 0;
  for (int i = 0; i < std::min<int>(s.NReports, kMaxReports); ++i) {
    auto rep = reportAt(s, i);
    if (i16At(rep, 1) != player) continue;
    if (!show) {
      kind = 1;
      continue;
    }
    if (rep[0] == 1 && rep[3] == 0) {
      if (auto r = openReport(g, "showOffStolenTech", i16At(rep, 6), rep[5]); !r)
        return fail(r.error());
      kind = 2;
    } else {
      auto text = sprintfReport(g, rep);
      if (!text) return fail(text.error());
      // The hook gets the record's index instead of the text. With neither hook nor engine the
      // text is still built, so an error in it shows, but no box opens.
      if (reportRec(g).opens) {
        if (auto r = openReport(g, "doTextBox", i, 0); !r) return fail(r.error());
      } else if (g.e) {
        if (auto r = doTextBox(g, std::nullopt, *text, 0); !r) return fail(r.error());
      }
      kind = 1;
    }
    // Makes the addressee -1, which matches no player. The record keeps its place and the count
    // does not change.
    rep[1] = rep[2] = 0xFF;
  }
  return kind;
}

// Without show the answer is 1, after the research screen 2. The flag falls only when that screen
// has returned without error.
Result<int> hasResearchBreakthrough(Game& g, int player, bool show) {
  Player& p = playerOf(*g.state, player);
  if (p.BreakthroughPending == 0) return 0;
  if (!show) return 1;
  if (auto r = openReport(g, "techSelect", player, 0); !r) return fail(r.error());
  p.BreakthroughPending = 0;
  return 2;
}

// Changes nothing itself: the upgrade is found for as long as the application has status 3 and
// Evolved is 0.
Result<int> hasEvolutionaryUpgrade(Game& g, int player, bool show) {
  const Player& p = playerOf(*g.state, player);
  if (p.AppStatus[kEvolutionApp] != 3 || p.Evolved != 0) return 0;
  if (show) {
    if (auto r = openReport(g, "setupEvolutionaryUpgrade", player, 0); !r) return fail(r.error());
  }
  return 1;
}

// Looks for a star with something to tell, from the last star down, and deals with one a call.
// There are two causes: the player's bit in SpecialPopup, or a Special of 50 or more whose last
// digit is the player, so 53 belongs to player 3.
Result<int> exploredNewStar(Game& g, int player, bool show) {
  State& s = *g.state;
  if (player < 0 || player >= kMaxPlayers) return 0;
  const Player& p = playerOf(s, player);
  for (int i = std::min<int>(s.NumStars, kMaxStars) - 1; i >= 0; --i) {
    Star& st = s.Stars[static_cast<std::size_t>(i)];
    const bool popup = (st.SpecialPopup >> player & 1) != 0;
    // Read as a signed byte, so values from 128 up turn negative and do not pass for a find.
    const int special = static_cast<std::int8_t>(st.Special);
    const bool found = special >= 50 && special % 10 == player;
    if (!popup && !found) continue;
    // A find with the player's own number is told even to such a race. The bit is dropped on a
    // call without show too.
    if (p.Picks[kNoPopupPick] != 0 && !found) {
      // This race is not told of its discoveries; one star a call.
      st.SpecialPopup = static_cast<std::uint8_t>(st.SpecialPopup & ~(1u << player));
      return 0;
    }
    if (show) {
      if (auto r = openReport(g, "newSystemDiscoveryPopup", i, drawSpecial(g, i, player)); !r)
        return fail(r.error());
      st.SpecialPopup = static_cast<std::uint8_t>(st.SpecialPopup & ~(1u << player));
      // Only a find resets Special; a plain discovery leaves the star's special as it was.
      if (found) st.Special = 0;
    }
    return 1;
  }
  return 0;
}

// Offers to settle a star, by a colony base in the system or by a waiting colony or outpost ship.
// Stars already dealt with have a bit in DoneColonizeCheck: star 13 is bit 5 of byte 1.
Result<int> colonization(Game& g, int player, bool show) {
  State& s = *g.state;
  if (player < 0 || player >= kMaxPlayers) return 0;
  for (int i = std::min<int>(s.NumStars, kMaxStars) - 1; i >= 0; --i) {
    Star& st = s.Stars[static_cast<std::size_t>(i)];
    auto& done = s.DoneColonizeCheck[static_cast<std::size_t>(i / 8)];
    if (st.ColonizePlayer != player || (done >> (i % 8) & 1) != 0) continue;
    int base = -1;
    colonyBase(s, i, player, base);
    const int colonyShip = lastShipOfType(s, 1, player, i);
    const int outpostShip = lastShipOfType(s, 4, player, i);
    const bool noShip = colonyShip < 0 && outpostShip < 0;
    // The player's switch against prompts silences ships only; a colony base is asked about
    // regardless. A star with nothing to ask is marked even without show, so later passes skip it.
    if (base < 0 && (noShip || (st.ColonizePromptOff >> player & 1) != 0)) {
      done = static_cast<std::uint8_t>(done | 1u << (i % 8));
      continue;
    }
    if (!show) return 1;
    // The answer of colonizeShow becomes the kind returned.
    return openReport(g, "colonizeShow", player, i, base, colonyShip, outpostShip);
  }
  return 0;
}

Result<int> hasOfficerForHire(Game& g, int player, bool show) {
  Player& p = playerOf(*g.state, player);
  const int leader = p.OfficerForHire;
  if (leader == -1) return 0;
  if (!show) return 1;
  // A number outside the leaders is logged and dropped. It still returns 1, in line with what the
  // call without show answered.
  if (leader < 0 || leader >= kLeaderLimit) {
    logOnce(g, fmt::format("reports: leader {} for hire is no leader", leader));
    p.OfficerForHire = -1;
    return 1;
  }
  auto hired = openReport(g, "randomNewOfficerPopup", player, leader);
  if (!hired) return fail(hired.error());
  // The price is read before the leader changes hands, so the sum paid is that of the offer.
  const std::int16_t cost = officerCost(g, player, leader);
  // Called for a refusal as well, with the flag telling which it was. Only a hire costs BC and has
  // the player's colonies calculated anew.
  setOfficerToPlayer(g, leader, player, *hired != 0);
  if (*hired != 0) {
    p.BC -= cost;
    doPlayerColonyCalculations(g, player);
  }
  p.OfficerForHire = -1;
  return 1;
}

// Reports one leader a call, the lowest index first. A leader in status 1 counts only when he has
// a location.
Result<int> officerMadeLevelReport(Game& g, int player, bool show) {
  State& s = *g.state;
  for (int i = 0; i < kLeaderLimit; ++i) {
    Leader& l = s.Leaders[static_cast<std::size_t>(i)];
    if (l.Owner != player || l.LevelUp == 0) continue;
    if (!(l.Status == 0 || (l.Status == 1 && l.Location != -1))) continue;
    if (show) {
      int star = l.Location;
      // For type 0 the location is a ship's index and has to be turned into a star; for the others
      // it is passed on as it stands.
      if (l.Type == 0 && l.Location >= 0) {
        if (l.Location >= s.NumShips || l.Location >= kMaxShips) {
          logOnce(g, fmt::format("reports: captain {} on ship {}, no ship", i, l.Location));
          star = -1;
        } else {
          const int at = s.Ships[static_cast<std::size_t>(l.Location)].Location;
          // A ship's location from 500 to 999 means it is under way, so no star is given; 1007
          // becomes star 7, and a number below 500 is the star itself.
          star = at >= 500 && at < 1000 ? -1 : at >= 1000 && at - 1000 < kMaxStars ? at - 1000 : at;
        }
      }
      if (auto r = openReport(g, "officerGainsLevelPopup", star, i); !r) return fail(r.error());
      l.LevelUp = 0;
    }
    return 1;
  }
  return 0;
}

// Goes through all other players in one call, leaving out those this player ignores. The pending
// code lies with the sender, in the entry for the receiver.
Result<int> hasDiplomacyMessages(Game& g, int player, bool show) {
  State& s = *g.state;
  if (player < 0 || player >= kMaxPlayers) return 0;
  const Player& me = playerOf(s, player);
  int kind = 0;
  for (int i = 0; i < std::min<int>(s.NumPlayers, kMaxPlayers); ++i) {
    if (i == player || (me.Ignoring >> i & 1) != 0) continue;
    Player& other = s.Players[static_cast<std::size_t>(i)];
    const int code = other.MessageFlags[static_cast<std::size_t>(player)];
    if (code == 0) continue;
    kind = 5;
    if (!show) continue;
    const bool ask = networkGame(g) && askLeaveFor(code) && !reportRec(g).opens;
    if (ask) {
      netRequestAIDiplomacy(g, i);
      // Keeps the network running until the audience is granted. The loop also ends when the
      // connection object is gone, and an error from the wait ends the whole check.
      while (g.net && g.net->netState() != kAIDiplomacyLeave) {
        if (auto r = netWait(g); !r) return fail(r.error());
      }
    }
    if (auto r = openReport(g, "npcDiplomacyScreen", i, 0); !r) return fail(r.error());
    // Cleared after the screen has closed, so an error keeps the message for another try.
    other.MessageFlags[static_cast<std::size_t>(player)] = 0;
    // Paired with the request above and skipped when none was made.
    if (ask) netEndAIDiplomacy(g);
  }
  return kind;
}

// Decides whether the message list is worth opening: the newest messages are looked at first, and
// a single one that is due is enough. The quiet setting holds back the ordinary kinds but not
// types 4, 5, 7 and 9.
Result<int> hasMsg(Game& g, int player, bool show) {
  State& s = *g.state;
  if (player < 0 || player >= kMaxPlayers) return 0;
  const auto p = static_cast<std::size_t>(player);
  if ((s.DisplayedMsgs >> player & 1) != 0 || s.NMsgs[p] == 0 || g.settings.Data[0] == 0) return 0;
  const bool quiet = g.settings.Data[12] != 0;
  bool due = false;
  for (int j = s.NMsgs[p] - 1; j >= 0 && !due; --j) {
    const int slot = s.FirstMsg[p] + j;
    // Slots do not wrap round: a first slot of 98 with j = 3 gives 101, which is logged and passed
    // over.
    if (slot >= 100) {
      logOnce(g, fmt::format("reports: message slot {} is past the 100 slots", slot));
      continue;
    }
    const auto& m = s.Msgs[static_cast<std::size_t>(slot)];
    switch (m[0]) {
      case 0:
        // For type 0, subtypes 4 and 9 are due even in quiet mode, 6 to 8 are not due at all, and
        // the rest only when quiet is off.
        due = m[3] == 4 || m[3] == 9 || (m[3] != 6 && m[3] != 7 && m[3] != 8 && !quiet);
        break;
      case 4:
      case 5:
      case 7:
        due = true;
        break;
      case 8:
      case 16:
        break;
      case 9:
        // Bytes 2 and 3 form a signed word, and -1 there means the message names nothing to show.
        due = static_cast<std::int16_t>(m[2] | m[3] << 8) != -1 && m[7] != 0;
        break;
      case 17:
        due = !quiet && m[3] != s.PlayerNum;
        break;
      default:
        due = !quiet;
        break;
    }
  }
  if (!due) return 0;
  // Opens nothing itself but sets the next screen and the way back. The player's bit keeps the
  // list from coming up again on return.
  if (show) {
    g.currentScreen = 40;
    g.returnScreen = 39;
    g.globalEsc = true;
    s.DisplayedMsgs = static_cast<std::uint8_t>(s.DisplayedMsgs | 1u << player);
  }
  return 4;
}

// Finds a colony, not an outpost, whose first queue entry is -1, and sends the player to its
// screen. Nothing is marked here, so the colony is found again until its queue is filled.
Result<int> emptyColonyQueue(Game& g, int player, bool show) {
  State& s = *g.state;
  for (int c = std::min<int>(s.NumColonies, kMaxColonies) - 1; c >= 0; --c) {
    const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    if (col.Owner != player || col.IsOutpost != 0 || col.Queue[0] != -1) continue;
    if (show) {
      toColonyScreen(g, col);
      g.globalEsc = true;
    }
    return 3;
  }
  return 0;
}

// Finds a colony whose occupation value is 4 and which holds at least one colonist with bit 0x400
// set. Without such a colonist there is nothing to decide, and the search goes on.
Result<int> needToSetOccupationPolicy(Game& g, int player, bool show) {
  State& s = *g.state;
  for (int c = std::min<int>(s.NumColonies, kMaxColonies) - 1; c >= 0; --c) {
    const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    if (col.Owner != player || col.Occupation != 4) continue;
    bool captured = false;
    // The count is capped at 42, so a larger number in the state cannot lead past the colonists'
    // array.
    for (int k = std::min<int>(col.PopCount, 42) - 1; k >= 0 && !captured; --k)
      captured = (col.Colonists[static_cast<std::size_t>(k)].Word & 0x400) != 0;
    if (!captured) continue;
    if (show) {
      // Must come first: colonyScreen takes no numbers of its own, and the two handed to
      // openReport are read from the screen data filled here.
      toColonyScreen(g, col);
      if (auto r = openReport(g, "colonyScreen", g.screenData[0], g.screenData[1]); !r)
        return fail(r.error());
    }
    return 1;
  }
  return 0;
}

}  // namespace starmantle::game
