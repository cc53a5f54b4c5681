// A computer empire's troop transports: they land their marines at the
// empire's threatened or restless colonies, follow the assault fleets so
// that they reach the target with them or after them, or fall back to the
// staging star or a safe colony star. The landing is also the main
// screen's.
#include "game/ai/fleets.h"
#include "game/ai/services.h"
#include "game/core/game.h"
#include "game/galaxy/moveorders.h"
#include "game/turn/empire_economy.h"
#include "game/turn/turn_colony.h"
#include "game/turn/turn_ships.h"

namespace starmantle::game {
namespace {

using starTable = std::array<int, kMaxStars>;

// Sends one transport toward the star where it can join a fleet soonest. a1 and a6 hold, per star,
// 1 plus the turns until a warship on AIMission 1 or 6 is there, 0 for none. If no star qualifies
// it tries the staging star, then, if its own star s is unsafe, a colony star; otherwise it stays.
void transportFollowFleets(Game& g, aiMoveState& m, std::span<const std::int16_t> one, int s,
                           const starTable& a1, const starTable& a6) {
  State& st = *g.state;
  const auto at = [](const starTable& t, int i) { return t[static_cast<std::size_t>(i)]; };
  int hop = -1, value = 32767;
  bool wait = false, found = false;
  for (int i = nStars(st) - 1; i >= 0; --i) {
    const int v1 = at(a1, i), v6 = at(a6, i);
    if (v1 == 0 && v6 == 0) continue;
    if (v1 >= 1 && v1 <= 10 && at(a1, s) >= 2 && m.isUnsafe(i, v1 - 1)) continue;
    if (v6 >= 1 && v6 <= 10 && at(a6, s) >= 2 && m.isUnsafe(i, v6 - 1)) continue;
    const firstHop h = moveShipsWithPossibleIntermediate(g, m, one, i);
    if (h.hop < 0) continue;
    const int t = h.turns;
    int v;
    bool w;
    // v1 = 6 means a fleet 5 turns away: a flight of 2 turns would arrive first, so the transport
    // waits. With v1 = 3 both need 2 turns, and v1 == t + 1 lets it go.
    if (t < v6 - 1 || t < v1 - 1) {
      v = v1 - 1, w = true;  // it would come before a fleet
    } else {
      if (!((v1 == t + 1 || v6 != 0) && t < 10 && !m.isUnsafe(i, t))) continue;
      v = t, w = false;
    }
    if (v < value) hop = h.hop, value = v, wait = w, found = true;
  }
  if (found) {
    // A choice to wait gives no order but still returns, which keeps the transport from being sent
    // to the staging star meanwhile.
    if (!wait) orderShips(g, one, hop);
    return;
  }
  const int p = m.player;
  const int staging = st.player(p).StagingStar;
  if (starIndex(st, staging) && !m.isUnsafe(staging, 9) &&
      (st.Stars[static_cast<std::size_t>(staging)].Blockaded >> p & 1) == 0 && s != staging) {
    const shipMoveInfo info = shipsTryToMoveTo(g, one, staging);
    if (info.canMove) {
      makeShipsMoveTo(g, one, staging, info);
      return;
    }
  }
  if (!m.isUnsafe(s, 1)) return;
  const aiArena& ai = arena(g);
  int best = -1, bestKey = 256;
  shipMoveInfo bestInfo;
  for (int j = nStars(st) - 1; j >= 0; --j) {
    if (m.isUnsafe(j, 9) || (st.Stars[static_cast<std::size_t>(j)].ColonyOwners >> p & 1) == 0)
      continue;
    const shipMoveInfo info = shipsTryToMoveTo(g, one, j);
    if (!info.canMove) continue;
    // The 232 puts stars with rivals expected behind quiet ones: 5 turns score 237 there, against
    // 30 for a quiet star 30 turns away.
    const int key = (info.turns + (rivalsExpected(ai, j, p) ? 232 : 0)) % 256;
    if (key < bestKey) best = j, bestKey = key, bestInfo = info;
  }
  if (best >= 0) makeShipsMoveTo(g, one, best, bestInfo);
}

}  // namespace

// Uses up ships in list order, 4 marines each, until the colony is at its limit or a negative id
// ends the list. The limit is tested before each ship, so the last landing may pass it by up to 3.
// Returns the number of ships used.
int unloadTransports(Game& g, int colony, const std::vector<std::int16_t>& ships) {
  State& s = *g.state;
  Colony* c = s.colonyAt(colony);
  if (c == nullptr) return 0;
  const std::int32_t limit = colonyInfantryLimit(g, *c);
  int used = 0;
  for (std::int16_t id : ships) {
    if (id < 0 || c->Marines >= limit) break;
    killShip(g, id);
    c->Marines = static_cast<std::int16_t>(c->Marines + 4);
    ++used;
  }
  updatePlayerStats(g, c->Owner);
  return used;
}

// Works in two passes: the first notes where the mission fleets are or will be and lands marines,
// the second orders the remaining transports. The fleet tables must be complete before a transport
// is sent after one.
void moveTransports(Game& g, aiMoveState& m) {
  State& s = *g.state;
  const aiArena& ai = arena(g);
  const int p = m.player;
  starTable a1{}, a6{}, here;
  here.fill(255);
  const int d = g.settings.Difficulty();
  const Player& pl = s.player(p);
  std::vector<std::int16_t> transports;
  forEachOwnShip(s, m, [&](int i) {
    const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (sh.Status > 2) return;
    if (sh.Design.Type == 0) {
      starTable* t = sh.AIMission == 1 ? &a1 : sh.AIMission == 6 ? &a6 : nullptr;
      if (t == nullptr) return;
      if (sh.Location < kMaxStars) {
        if (sh.Location < 0) return;
        (*t)[static_cast<std::size_t>(sh.Location)] = 1;
        here[static_cast<std::size_t>(sh.Location)] = sh.Location;
      } else {
        const int at = sh.Status == 1 ? sh.Location - 500 : sh.Location - 1000;
        if (!starIndex(s, at)) return;
        // Stored plus one because 0 means no fleet: ETA 2 becomes 3. The soonest arrival is kept,
        // and the 1 of a ship already there stands.
        int& v = (*t)[static_cast<std::size_t>(at)];
        if (v == 0 || v > sh.ETA + 1) v = sh.ETA + 1;
      }
      return;
    }
    if (sh.Design.Type != 2) return;
    if (sh.Status == 0 && starIndex(s, sh.Location) && d >= 1 &&
        (s.Stars[static_cast<std::size_t>(sh.Location)].ColonyOwners >> p & 1) != 0 &&
        (d >= 2 || pl.Objective == 1)) {
      const Star& star = s.Stars[static_cast<std::size_t>(sh.Location)];
      for (int k = 4; k >= 0; --k) {
        const int planet = star.Planets[static_cast<std::size_t>(k)];
        if (planet < 0 || planet >= kMaxPlanets) continue;
        const int c = s.Planets[static_cast<std::size_t>(planet)].Colony;
        if (c < 0 || c >= kMaxColonies) continue;
        const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
        const auto info = aiArena::at(colonyInfo) + c * 7;
        // With byte 5 clear, a byte 6 of 3 keeps transports from landing once the colony has 6
        // marines; with byte 5 set, marines do not matter here.
        if (col.Owner != p || col.IsOutpost != 0 ||
            (ai.u8(info + 5) == 0 && col.Marines >= 2 * ai.u8(info + 6)))
          continue;
        if (unloadTransports(g, c, {static_cast<std::int16_t>(i), -1}) == 1) break;
      }
    }
    // The landing above may just have used this ship up, which leaves it at status 5.
    if (s.Ships[static_cast<std::size_t>(i)].Status != 5)
      transports.push_back(static_cast<std::int16_t>(i));
  });
  for (std::size_t k = transports.size(); k-- > 0;) {
    const int id = transports[k];
    const Ship& sh = s.ship(id);
    if (sh.Status != 0 || !starIndex(s, sh.Location)) continue;
    const int at = sh.Location;
    const oneShip one = listOf(id);
    const int f = here[static_cast<std::size_t>(at)];
    // 255 means no mission warship stands at this star; otherwise f is the star itself, and the
    // transport tries to stay with that fleet first.
    if (f == 255) {
      transportFollowFleets(g, m, one, at, a1, a6);
      continue;
    }
    const firstHop h = moveShipsWithPossibleIntermediate(g, m, one, f);
    if (h.hop < 0) {
      transportFollowFleets(g, m, one, at, a1, a6);
      continue;
    }
    if (h.turns >= a6[static_cast<std::size_t>(f)] - 1 ||
        a1[static_cast<std::size_t>(f)] == h.turns + 1)
      orderShips(g, one, h.hop);
  }
}

}  // namespace starmantle::game
