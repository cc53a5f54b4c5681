// The fleet screen's standing orders: scrapping the selected ships (the
// credit at one of the empire's colonies and the technologies a captured
// ship yields), and the relocation points of new ships, set by pairs of
// stars, cleared and merged.
#include <algorithm>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "game/colony/plntsum_ships.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/design/equipment.h"
#include "game/design/services.h"
#include "game/fleet/fleet_icons.h"
#include "game/fleet/fleetscreen.h"
#include "game/fleet/leader_popups.h"
#include "game/fleet/services.h"
#include "game/galaxy/fleetbox.h"
#include "game/galaxy/moveorders.h"
#include "game/galaxy/poplimits.h"
#include "game/turn/services.h"
#include "game/turn/tech.h"
#include "game/turn/turn_players.h"
#include "game/turn/turn_ships.h"
#include "save/file.h"

namespace starmantle::game {
namespace {

// Carries out two kinds of orders from the fleet screen. Scrapping collects the selected ships,
// asks all its questions, then pays the credit, draws technologies from ships built by others,
// frees the officers and removes the ships. Relocation points are one entry per player on each
// star, holding the destination star or -1 for none; a pair is picked in two clicks, with the
// half-finished pair kept by the caller. The checks on a star show their own messages and return
// false for a refusal, keeping errors for real failures.
constexpr std::uint32_t kTechLead1 = 0x1792DD, kTechLead2 = 0x1792E0, kTechTail = 0x1792E3;
constexpr std::uint32_t kFleetscreenActionsSourcePointers = 0x181FE8,
                        kDestinationPointers = 0x182018;
constexpr int kFleetscreenActionsBlackHole = 6;

std::size_t fleetscreenActionsAt(int i) { return static_cast<std::size_t>(i); }

std::string fleetscreenActionsStarName(Game& g, int star) {
  return save::CString(g.state->star(star).Name);
}

std::string fleetscreenActionsFormatted(Game& g, int n, std::initializer_list<CArg> args) {
  return cSprintf(cFormat(hMessage(g, n)), args);
}

Result<std::int16_t> ask(Game& g, const std::string& text, int kind) {
  return fltUserBox(g, text, kind);
}

Result<void> tell(Game& g, const std::string& text, int kind) {
  auto r = ask(g, text, kind);
  if (!r) return fail(r.error());
  return {};
}

// A confirmation; a no is answered with hStrings 127.
Result<bool> confirm(Game& g, const std::string& text) {
  auto yes = ask(g, text, 1);
  if (!yes) return fail(yes.error());
  // Any answer other than zero counts as yes.
  if (*yes) return true;
  if (auto r = tell(g, hMessage(g, 127), 3); !r) return fail(r.error());
  return false;
}

bool startsWithVowel(const std::string& s) {
  if (s.empty()) return false;
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // letters beyond ASCII can have.
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  return c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U';
}

void setPointers(Game& g, std::uint32_t address) {
  // Without an engine the pointer is left alone, so the relocation rules can run without a
  // display.
  if (g.e) engine::SetMouseList(*g.e, exeMouseList(g, address, 4));
}

}  // namespace

bool playerHasVisited(const State& s, int player, int star) {
  // Visited holds one bit per player: player 3 is tested by shifting right 3 places. The range
  // test comes first so that the shift is never by a bad amount.
  return player >= 0 && player < 8 && (s.star(star).Visited >> player & 1) != 0;
}

std::vector<std::int16_t> buildScrapList(Game& g) {
  const fltScreen& f = *g.flt;
  std::vector<std::int16_t> ships;
  for (int i = 0; i < f.nBig; ++i)
    if (f.big[fleetscreenActionsAt(i)].sel) ships.push_back(f.big[fleetscreenActionsAt(i)].ship);
  return ships;
}

// A quarter of the design's cost, rounded down, so 103 gives 25; away from a colony a ship is
// worth nothing.
std::int32_t shipScrapValue(Game& g, int ship) {
  return shipIsAtColony(g, ship) ? g.state->ship(ship).Design.Cost / 4 : 0;
}

// Sums the ships selected on the screen, not a list handed in by the caller.
std::int32_t scrapShipValue(Game& g) {
  std::int32_t v = 0;
  for (std::int16_t ship : buildScrapList(g)) v += shipScrapValue(g, ship);
  return v;
}

// Status 3 is the one that counts as known. Numbers out of range give false before the array is
// touched.
bool playerHasTech(Game& g, int player, int application) {
  return application >= 0 && application < 212 && player >= 0 && player < 8 &&
         g.state->player(player).AppStatus[fleetscreenActionsAt(application)] == 3;
}

// Gathers the applications behind the ship's parts and leaves out those the player already knows.
// The order matters, because the later draw goes through the list from front to back.
std::vector<int> scrapTechCandidates(Game& g, int ship, int player) {
  initTechTables(g);
  const Ship& sh = g.state->ship(ship);
  const save::Design& d = sh.Design;
  std::vector<int> apps;
  const auto take = [&](int app) {
    if (!playerHasTech(g, player, app)) apps.push_back(app);
  };
  // Fuel is not read from the design: the best fuel of the ship's owner stands in for it.
  take(equipI16(g, kFuelTable, bestShipFuel(g, sh.Owner), 0));
  take(equipI16(g, kDrivesTable, d.Drive, 2));
  take(equipI16(g, kComputersTable, d.Computer, 2));
  take(equipI16(g, kArmoursTable, d.Armor, 2));
  for (const save::WeaponSlot& w : d.Weapons)
    if (w.Weapon > 0) take(equipI16(g, kWeaponsTable, w.Weapon, 2));
  // Specials are numbered from 1 and packed eight to a byte, so number 10 is bit 2 of byte 1.
  for (int n = 1; n <= 38; ++n)
    if (d.Specials[fleetscreenActionsAt(n / 8)] >> (n % 8) & 1)
      take(equipI16(g, kSpecialsTable, n, 2));
  return apps;
}

// One candidate is a certain gain and each of the others gets a roll whose chance falls with every
// gain. Without candidates nothing is drawn and no message appears.
Result<void> getTechnologyFromScrappedShip(Game& g, int ship, int player, bool message) {
  State& s = *g.state;
  const std::vector<int> candidates = scrapTechCandidates(g, ship, player);
  if (candidates.empty()) return {};
  const std::string name = save::CString(s.ship(ship).Design.Name);
  std::string text = fleetscreenActionsFormatted(g, 116, {name});
  const auto n = static_cast<std::uint32_t>(candidates.size());
  // The draw is counted from 1, so one is taken off to make an index.
  const std::size_t first = s.Random.Random(n) - 1;
  std::vector<int> gains{candidates[first]};
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (i == first) continue;
    const auto d = static_cast<int>(s.Random.Random(100));
    // With one gain the limit is 25 in 100, with two it is 20. At six gains it reaches 0, which no
    // roll can meet, so six is the most a ship yields.
    if (d <= 30 - 5 * static_cast<int>(gains.size())) gains.push_back(candidates[i]);
  }
  for (int app : gains) {
    // Application 0 teaches nothing, though it has counted in the chances above.
    if (app == 0) continue;
    playerGetsTechApp(g, player, app);
    auto appName = techAppName(g, app);
    if (!appName) return fail(appName.error());
    text += g.exe->cstring(kTechLead1) + g.exe->cstring(kTechLead2) + *appName +
            g.exe->cstring(kTechTail);
  }
  g.ub->tempString = name;
  if (message) return tell(g, text, 2);
  return {};
}

Result<void> plunderShipsForTech(Game& g, const std::vector<std::int16_t>& ships, bool message) {
  const State& s = *g.state;
  for (std::int16_t ship : ships) {
    const Ship& sh = s.ship(ship);
    // A ship still owned by the player who built it has nothing new to teach.
    if (sh.Design.Builder == static_cast<std::uint8_t>(sh.Owner)) continue;
    if (auto r = getTechnologyFromScrappedShip(g, ship, s.PlayerNum, message); !r) return r;
  }
  return {};
}

// Every question is asked before anything changes, so a no at any point returns 0 with ships,
// officers and money untouched. With messages off no question is asked.
Result<int> scrapShips(Game& g, int player, const std::vector<std::int16_t>& ships, bool messages) {
  State& s = *g.state;
  if (ships.empty()) return 0;
  // The place is read from the first ship alone and stands for the whole list.
  const Ship& first = s.ship(ships.front());
  const int star = xyToStarID(g, first.X, first.Y);
  const bool away = star < 0 || !playerHasColony(s, player, star);
  const bool several = ships.size() > 1;
  if (away && messages) {
    const std::string race = save::CString(s.player(player).RaceName);
    // Picks one of four texts: 122 for one ship, 124 for several, and one higher if the race name
    // starts with a vowel.
    const int n = (several ? 124 : 122) + (startsWithVowel(race) ? 1 : 0);
    auto yes = confirm(g, fleetscreenActionsFormatted(g, n, {race}));
    if (!yes) return fail(yes.error());
    if (!*yes) return 0;
  }
  for (std::int16_t ship : ships) {
    const Ship& sh = s.ship(ship);
    // Each ship with an officer aboard is confirmed on its own.
    if (sh.Officer < 0 || !messages) continue;
    auto yes =
        confirm(g, fleetscreenActionsFormatted(
                       g, 126, {save::CString(sh.Design.Name), leaderName(g, sh.Officer, true)}));
    if (!yes) return fail(yes.error());
    if (!*yes) return 0;
  }
  // The credit is summed in 32 bits: a 16-bit sum would wrap a large
  // credit to nothing and lose the money and the technologies with it.
  const std::int32_t v = scrapShipValue(g);
  // Money and technologies come only through this question; with messages off or a value of zero
  // the ships are simply removed.
  if (messages && v > 0) {
    auto yes = confirm(g, fleetscreenActionsFormatted(g, several ? 129 : 128, {std::int64_t{v}}));
    if (!yes) return fail(yes.error());
    if (!*yes) return 0;
    if (!away) {
      if (Player* pl = s.playerAt(player)) pl->BC += v;
      // Must run before the ships are killed, because it reads their designs and owners.
      if (auto r = plunderShipsForTech(g, ships, true); !r) return fail(r.error());
    }
  }
  // The officers are released first, so that no leader stays assigned to a ship that is about to
  // go.
  for (std::int16_t ship : ships) {
    Ship* sh = s.shipAt(ship);
    if (!sh || sh->Officer < 0) continue;
    if (Leader* l = s.leaderAt(sh->Officer)) {
      l->Status = 0;
      l->Location = -1;
      l->ETA = 0;
    }
    sh->Officer = -1;
  }
  for (std::int16_t ship : ships) killShip(g, ship);
  // Comes last so that the colony figures are worked out without the ships.
  doPlayerColonyCalculations(g, player);
  return 1;
}

void clearAllStarRelocations(Game& g) {
  State& s = *g.state;
  // The clamp keeps a bad star count within the array. Only the current player's entries are
  // cleared.
  for (int i = 0; i < std::clamp<int>(s.NumStars, 0, kMaxStars); ++i)
    s.Stars[fleetscreenActionsAt(i)].Relocation[fleetscreenActionsAt(s.PlayerNum)] = -1;
}

void setAllStarRelocations(Game& g, int star) {
  State& s = *g.state;
  for (int i = 0; i < std::clamp<int>(s.NumStars, 0, kMaxStars); ++i) {
    auto& r = s.Stars[fleetscreenActionsAt(i)].Relocation[fleetscreenActionsAt(s.PlayerNum)];
    // Stars without a point stay without one; a merge only redirects points that are already set.
    if (r != -1) r = static_cast<std::int16_t>(star);
  }
}

// Tests one end of a pair. Both ends must be visited and not be a black hole; a source also needs
// a colony of the player, while a guarded destination needs a yes.
Result<bool> okayToSetRelocateStar(Game& g, int star, bool destination) {
  const State& s = *g.state;
  const Star& st = s.star(star);
  if (st.SpectralClass == kFleetscreenActionsBlackHole) {
    if (auto r = tell(g, hMessage(g, destination ? 131 : 132), 3); !r) return fail(r.error());
    return false;
  }
  if (!playerHasVisited(s, s.PlayerNum, star)) {
    if (auto r = tell(g, hMessage(g, destination ? 133 : 134), 3); !r) return fail(r.error());
    return false;
  }
  int owner = -1;
  if (starGuardedByMonster(g, star, owner)) {
    // The question needs the normal pointer; the callers set the picking pointer again afterwards.
    if (g.e) engine::SetMouseList(*g.e, engine::defaultPointerList());
    if (!destination) return false;
    auto yes = ask(g,
                   fleetscreenActionsFormatted(
                       g, 135, {fleetscreenActionsStarName(g, star), raceName(g, owner)}),
                   1);
    if (!yes) return fail(yes.error());
    return *yes != 0;
  }
  if (destination || playerHasColony(s, s.PlayerNum, star)) return true;
  if (auto r =
          tell(g, fleetscreenActionsFormatted(g, 136, {fleetscreenActionsStarName(g, star)}), 3);
      !r)
    return fail(r.error());
  return false;
}

Result<bool> okayToSetRelocateToStar(Game& g, int source, int destination) {
  auto ok = okayToSetRelocateStar(g, destination, true);
  // Set before the result is looked at, so the destination pointer is back even after a refusal.
  setPointers(g, kDestinationPointers);
  if (!ok || !*ok) return ok;
  // Both stars may be fine by themselves and still have a black hole between them.
  if (blackHoleBit(g.state->star(source), destination)) {
    if (auto r = tell(g,
                      fleetscreenActionsFormatted(g, 130,
                                                  {fleetscreenActionsStarName(g, source),
                                                   fleetscreenActionsStarName(g, destination)}),
                      3);
        !r)
      return fail(r.error());
    return false;
  }
  return true;
}

Result<void> cancelStarRelocation(Game& g, int star) {
  State& s = *g.state;
  if (Star* st = s.starAt(star)) st->Relocation[fleetscreenActionsAt(s.PlayerNum)] = -1;
  return tell(g, fleetscreenActionsFormatted(g, 137, {fleetscreenActionsStarName(g, star)}), 3);
}

// The first accepted click stores the source and the second completes the pair. A refused second
// click keeps the source, so another destination can be tried.
Result<void> starRelocation(Game& g, std::int16_t& source, std::int16_t& destination, int star) {
  State& s = *g.state;
  if (source == -1) {
    auto ok = okayToSetRelocateStar(g, star, false);
    setPointers(g, kFleetscreenActionsSourcePointers);
    if (!ok) return fail(ok.error());
    if (*ok) {
      source = static_cast<std::int16_t>(star);
      setPointers(g, kDestinationPointers);
    }
    return {};
  }
  auto ok = okayToSetRelocateToStar(g, source, star);
  if (!ok) return fail(ok.error());
  if (!*ok) return {};
  destination = static_cast<std::int16_t>(star);
  if (g.e) engine::SetMouseList(*g.e, engine::defaultPointerList());
  // Choosing the same star twice removes its relocation point.
  if (destination == source) {
    if (auto r = cancelStarRelocation(g, star); !r) return r;
  } else if (Star* st = s.starAt(source)) {
    st->Relocation[fleetscreenActionsAt(s.PlayerNum)] = destination;
  }
  // The mode stays on after a pair, so the pointer and both variables are made ready for the next
  // source.
  setPointers(g, kFleetscreenActionsSourcePointers);
  source = destination = -1;
  return {};
}

}  // namespace starmantle::game
