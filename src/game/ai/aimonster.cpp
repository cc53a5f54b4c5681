// The space monsters' moves at the end of Move_All_AI_: each roaming
// monster at a star goes to a star where some empire has a colony, drawn
// among the nearest, weaker empires first; one with nowhere to go leaves
// the galaxy. The space eels breed every 30 turns while fewer than 4 exist.
#include "clib/qsort.h"
#include "game/ai/fleets.h"
#include "game/ai/services.h"
#include "game/core/game.h"
#include "game/galaxy/moveorders.h"
#include "game/turn/turn_monsters.h"
#include "game/turn/turn_msgs.h"
#include "game/turn/turn_ships.h"
#include "game/turn/turn_veydrans.h"

namespace starmantle::game {
namespace {

// moveNPCs walks the ships from the last to the first, and npcDest picks a star for each monster
// that has to move. The two share the taken marks, which fill up during the walk, so what a
// monster may choose depends on the ships handled before it. npcDest also advances the game's
// random state with each eligible candidate, so the order and number of its calls affect later
// draws.
constexpr int kEelOwner = 13;

// One entry for each star. lucky and normal tell whether owners with and without racial pick 26
// have colonies there, and both can be set. An entry left at parsecs 0 is no candidate.
struct npcCand {
  std::uint8_t star = 0;
  std::uint8_t parsecs = 0;
  std::uint8_t lucky = 0;
  std::uint8_t normal = 0;
  std::uint32_t luckyStr = 0;
  std::uint32_t nStr = 0;
};

// Monsters with FTLSpeed 0 fail this test and so never leave their star.
bool isMonster(const Ship& sh) { return sh.Owner >= 8 && sh.Design.FTLSpeed != 0; }

MsgRecord starMsg(int kind, int star) {
  MsgRecord m{};
  m[0] = static_cast<std::uint8_t>(kind);
  m[2] = static_cast<std::uint8_t>(star);
  return m;
}

}  // namespace

void addMsgAll(Game& g, const MsgRecord& msg) {
  for (int p = nPlayers(*g.state) - 1; p >= 0; --p) {
    const int slot = addMsg(g, p, msg);
    if (slot < 0 || slot > 99) continue;
    // Only bytes 0 and 2 of the 18-byte record carry data here, so byte 1 and bytes 3 to 17 are
    // listed as stale. For slot 2 that is offset 37 and offsets 39 to 53.
    g.stale.push_back({"msgs", 18 * slot + 1, 1});
    g.stale.push_back({"msgs", 18 * slot + 3, 15});
  }
}

// Returns -1 when no star qualifies. The ship must be at a star, since its Location is the start
// for all distances.
int npcDest(Game& g, int ship, const std::array<std::uint8_t, kMaxStars>& taken) {
  State& s = *g.state;
  const int m = s.ship(ship).Location;
  std::array<std::uint32_t, kMaxPlayers> strength{};
  for (int e = nPlayers(s) - 1; e >= 0; --e) {
    const Player& p = s.Players[static_cast<std::size_t>(e)];
    if (p.Eliminated) continue;
    // An eliminated empire keeps 0. Apart from the BC part, a fleet score of 20, 10 fields and 3
    // in ColoniesPop5 give 20 + 2 + 12 = 34.
    strength[static_cast<std::size_t>(e)] =
        bisectSqrt(bisectSqrt(static_cast<std::uint32_t>(p.BC))) +
        static_cast<std::uint32_t>(p.FleetSizeScore) +
        static_cast<std::uint32_t>(p.FieldsResearched / 4) +
        4u * static_cast<std::uint32_t>(p.ColoniesPop5);
  }
  std::array<npcCand, kMaxStars> cand{};
  for (int c = nColonies(s) - 1; c >= 0; --c) {
    const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    if (col.Owner == -1) continue;
    const int st = s.planet(col.Planet).Star;
    if (st == m || !starIndex(s, st) || taken[static_cast<std::size_t>(st)] != 0) continue;
    npcCand& n = cand[static_cast<std::size_t>(st)];
    const int o = col.Owner;
    const std::uint32_t str = o >= 0 && o < kMaxPlayers ? strength[static_cast<std::size_t>(o)] : 0;
    if (s.player(o).Picks[26] != 0) {
      n.lucky = 1;
      n.luckyStr = std::max(n.luckyStr, str);
    } else {
      n.normal = 1;
      n.nStr = std::max(n.nStr, str);
    }
    n.star = static_cast<std::uint8_t>(st);
    n.parsecs = static_cast<std::uint8_t>(parsecsBetweenStars(g, m, st));
  }
  std::span<npcCand> list(cand.data(), static_cast<std::size_t>(nStars(s)));
  clib::Qsort(list, 12, [](const npcCand& a, const npcCand& b) {
    // The key is -1 for stars with only normal owners, 0 for mixed ones and 1 for lucky ones
    // alone, so the last are reached only when few others qualify.
    const int ka = a.lucky - a.normal, kb = b.lucky - b.normal;
    if (ka != kb) return ka < kb ? -1 : 1;
    // Distance counts first in bands of 8 parsecs: 1 to 7, then 8 to 15. Within a band the greater
    // strength comes first, and the exact distance only breaks ties.
    if (a.parsecs / 8 != b.parsecs / 8) return a.parsecs / 8 < b.parsecs / 8 ? -1 : 1;
    if (a.nStr != b.nStr) return a.nStr > b.nStr ? -1 : 1;
    if (a.luckyStr != b.luckyStr) return a.luckyStr > b.luckyStr ? -1 : 1;
    if (a.parsecs != b.parsecs) return a.parsecs < b.parsecs ? -1 : 1;
    return 0;
  });
  int choice = -1;
  std::uint32_t k = 0;
  for (const npcCand& n : list) {
    if (k == 7) break;
    // Drops the empty entries that were sorted along with the rest, and stars 15 or more parsecs
    // away.
    if (n.parsecs == 0 || n.parsecs >= 15) continue;
    // The k-th candidate replaces the choice with chance 1 in k, which makes all equally likely:
    // of three, the first survives with 1/2 * 2/3 = 1/3.
    if (s.Random.Random(++k) == 1) choice = n.star;
  }
  return choice;
}

void moveNPCs(Game& g) {
  State& s = *g.state;
  std::array<std::uint8_t, kMaxStars> taken{}, eelSeen{};
  // -1 means not counted yet; the count is made at most once in a pass.
  int eels = -1;
  const auto move = [&](int i) {
    const int st = s.ship(i).Location;
    const int d = npcDest(g, i, taken);
    if (d == -1) {
      addMsgAll(g, starMsg(19, st));
      killShip(g, i);
    } else {
      orderShip(g, i, d);
    }
  };
  for (int i = nShips(s) - 1; i >= 0; --i) {
    Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (!isMonster(sh)) continue;
    if (sh.Status == 1) {
      // A ship under way holds 500 + star in Location, so 512 reserves star 12.
      if (starIndex(s, sh.Location - 500)) taken[static_cast<std::size_t>(sh.Location - 500)] = 1;
      continue;
    }
    if (sh.Status != 0 || !starIndex(s, sh.Location)) continue;
    if (sh.Owner != kEelOwner) {
      move(i);
      continue;
    }
    const auto st = static_cast<std::size_t>(sh.Location);
    // Read before the mark is set: the first eel handled at a star stays, and later ones there
    // move on.
    const bool before = eelSeen[st] != 0;
    eelSeen[st] = taken[st] = 1;
    // BuildDate serves as the eel's turn counter: 29 becomes 30, sets off the breeding check and
    // returns to 0, whether or not an eel is born.
    ++sh.Design.BuildDate;
    if (sh.Design.BuildDate == 30) {
      // Only success or failure matters here, but the search still uses up random draws. An eel
      // that also moves searches again below.
      const int d = npcDest(g, i, taken);
      sh.Design.BuildDate = 0;
      if (d != -1 && eels == -1) {
        eels = 0;
        for (int j = 0; j < nShips(s); ++j) {
          const Ship& e = s.Ships[static_cast<std::size_t>(j)];
          if (e.Owner == kEelOwner && e.Design.FTLSpeed != 0 && e.Status < 5) ++eels;
        }
      }
      if (eels < 4) {
        save::Design design;
        loadEelShipDesign(g, design, true);
        const Star& star = s.Stars[st];
        const int n = createNonplayerShip(g, kEelOwner, &design, star.X, star.Y);
        // Without a ship record there is no message; a new eel starts its own count at 0.
        if (n >= 0) {
          addMsgAll(g, starMsg(18, static_cast<int>(st)));
          s.Ships[static_cast<std::size_t>(n)].Design.BuildDate = 0;
        }
      }
      // Until a search finds a star the eels are not counted, and every
      // check spawns.
      if (eels != -1) ++eels;
    }
    if (before) move(i);
  }
}

}  // namespace starmantle::game
