/*
 * Takes ships off the stars they must leave and works out blockades. A retreatPass walks the ships
 * from the last index to the first, and visit() picks a branch by place, status and owner. Ships
 * with no way out go through lose(), which tallies them by empire and star; report() turns the
 * tally into messages after the walk, so an empire gets one message per star instead of one per
 * ship. The draws come from the state's shared random source, so the order of the walks is part of
 * the result. computeBlockades() stands apart and reads ships at rest, colony owners and treaties.
 */
#include "game/turn/turn_retreat.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <vector>

#include "base/bytes.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/msg_text.h"
#include "game/core/state.h"
#include "game/diplomacy/services.h"
#include "game/galaxy/moveorders.h"
#include "game/netgame/services.h"
#include "game/turn/rules_common.h"
#include "game/turn/services.h"
#include "game/turn/turn_move.h"
#include "game/turn/turn_msgs.h"
#include "game/turn/turn_ships.h"

namespace starmantle::game {
namespace {

constexpr int kNoPortal = 72;
// In portal_ this means the empire's portals have not been looked for yet, while kNoPortal means
// the search found none. Keeping the two apart spares a second search for each further ship.
constexpr std::uint8_t kNotChosen = 255;

bool isEmpire(int owner) { return owner >= 0 && owner < kMaxPlayers; }

// Reason codes of a retreat message.
enum : std::uint8_t { kNoWayBack = 0, kTurnRetreatFlux = 1, kCannotMove = 2 };

// Left unset until the pass's first loss clears the whole table.
struct loss {
  std::uint8_t reason;
  std::uint16_t ships;
  std::uint8_t officers;
};

class retreatPass {
 public:
  explicit retreatPass(Game& g) : g_(g), s_(*g.state) { portal_.fill(kNotChosen); }

  // Whether any ship came back, left or was lost.
  bool run(bool stale) {
    for (int i = s_.NumShips - 1; i >= 0; --i) {
      if (busy(s_.Ships[static_cast<std::size_t>(i)])) visit(i);
    }
    report(stale);
    return moved_;
  }
  // The list must run from the last ship to the first: retreat() gathers a group from lower
  // indexes only, so starting at a lower ship would split it. A ship already taken along in a
  // group no longer has Status 9 when its own turn comes.
  bool run(bool stale, std::span<const std::int16_t> ships) {
    for (const std::int16_t i : ships) {
      if (i >= 0 && i < s_.NumShips) visit(i);
    }
    report(stale);
    return moved_;
  }
  // The list stays the caller's and must outlive run(); with null the monsters left standing are
  // not collected.
  void keepFleeing(std::vector<std::int16_t>* fleeing) { fleeing_ = fleeing; }

 private:
  int stars() const { return std::clamp<int>(s_.NumStars, 0, kMaxStars); }

  // Whether visit() may act on the ship: most ships of a late game are an
  // empire's, at a star or in flight, and are passed over without a call.
  bool busy(const Ship& sh) const {
    // Must stay at least as wide as the branches of visit(), or ships would be missed. Owners 9
    // and 13 pass the last test too, though visit() then leaves them standing.
    return sh.Location == s_.NumStars || sh.Status == 9 ||
           (sh.Status == 0 && sh.Owner >= 8 && sh.Owner <= 14);
  }

  void visit(int i) {
    Ship& sh = s_.Ships[static_cast<std::size_t>(i)];
    // Tested before Status, so a ship at Veydres that is also marked 9 goes through a portal or is
    // lost there, and does not look for a colony.
    if (sh.Location == s_.NumStars) {
      moved_ = true;
      fromVeydres(i);
    } else if (sh.Status == 9) {
      moved_ = true;
      retreat(i);
    } else if (sh.Owner == 8 && sh.Status == 0) {
      moved_ = true;
      // The Veydran fleet count of the hull size, never below 0.
      const std::size_t at = 42 + 2 * static_cast<std::size_t>(sh.Design.Size);
      if (at + 2 <= s_.Veydrans.size()) {
        const int n = base::loadU16(&s_.Veydrans[at]);
        if (n > 0) store16(&s_.Veydrans[at], n - 1);
      }
      killShip(g_, i);
    } else if (sh.Owner >= 10 && sh.Owner <= 14 && sh.Status == 0 && sh.Design.FTLSpeed != 0) {
      const int owner = sh.Owner;
      if (owner == 13) return;
      // Owner 10 leaves without a draw because the condition stops at its first half; owners 11,
      // 12 and 14 draw 1 or 2 and leave on 1. A draw for owner 10 would shift the random numbers
      // that follow.
      if (owner != 10 && s_.Random.Random(2) != 1) {
        if (fleeing_) fleeing_->push_back(static_cast<std::int16_t>(i));
        return;
      }
      moved_ = true;
      killShip(g_, i);
      feskEventMonsterUpdate(g_, owner, -1, -1);
    }
  }

  void fromVeydres(int i) {
    Ship& sh = s_.Ships[static_cast<std::size_t>(i)];
    int dest = 0;
    if (isEmpire(sh.Owner)) {
      std::uint8_t& chosen = portal_[static_cast<std::size_t>(sh.Owner)];
      if (chosen == kNotChosen) {
        chosen = kNoPortal;
        std::uint32_t k = 0;
        for (int star = stars() - 1; star >= 0; --star) {
          if ((s_.Stars[static_cast<std::size_t>(star)].DimensionalPortal >> sh.Owner & 1) == 0)
            continue;
          // The k-th portal star found replaces the choice with chance 1 in k, which gives each
          // the same chance in a single scan. With portals at stars 0 and 2, star 2 is taken by
          // the draw of 1..1, then star 0 replaces it if the draw of 1..2 gives 1.
          if (s_.Random.Random(++k) == 1) chosen = static_cast<std::uint8_t>(star);
        }
      }
      // Ships of other owners skip the search and keep 0, so they return at star 0 without a draw.
      dest = chosen;
    }
    if (dest < kNoPortal) {
      const Star& st = s_.Stars[static_cast<std::size_t>(dest)];
      sh.Location = static_cast<std::int16_t>(dest);
      sh.X = st.X;
      sh.Y = st.Y;
      sh.Status = 0;
      return;
    }
    lose(i, kNoWayBack);
  }

  void retreat(int i) {
    Ship& head = s_.Ships[static_cast<std::size_t>(i)];
    head.AIMission = 0;
    std::vector<std::int16_t> group{static_cast<std::int16_t>(i)};
    // Higher indexes were visited earlier in the walk, so only lower ones can still belong to the
    // group. The list thus falls, and the loops below run it backwards to treat the ships from the
    // lowest index up.
    for (int j = i - 1; j >= 0; --j) {
      Ship& sh = s_.Ships[static_cast<std::size_t>(j)];
      if (sh.Status != 9 || sh.Location != head.Location || sh.Owner != head.Owner) continue;
      sh.AIMission = 0;
      group.push_back(static_cast<std::int16_t>(j));
    }
    const int target = closestOtherColonyStar(s_, head.Owner, head.Location);
    std::uint8_t reason = kCannotMove;
    if (target != -1) {
      const shipMoveInfo info = shipsTryToMoveTo(g_, group, target);
      if (info.canMove != 0) {
        makeShipsMoveTo(g_, group, target, info);
        for (auto it = group.rbegin(); it != group.rend(); ++it) {
          Ship& sh = s_.Ships[static_cast<std::size_t>(*it)];
          // The ships now count as in flight, which keeps visit() from taking them up again. With
          // 500 taken off, a group bound for star 2 ends with Location 502.
          sh.Status = 1;
          sh.Location = static_cast<std::int16_t>(sh.Location - 500);
        }
        return;
      }
      reason = info.flux != 0 ? kTurnRetreatFlux : kCannotMove;
    }
    for (auto it = group.rbegin(); it != group.rend(); ++it) lose(*it, reason);
  }

  // The ship is lost: an officer aboard dies with it, one on the way goes
  // back to the pool.
  void lose(int i, std::uint8_t reason) {
    Ship& sh = s_.Ships[static_cast<std::size_t>(i)];
    int killed = 0;
    if (sh.Officer != -1) {
      const int officer = sh.Officer;
      Leader* l = s_.leaderAt(officer);
      // An ETA below 1 means the officer is aboard. Both links between ship and officer are cut
      // before killOfficer() runs.
      if (l && l->ETA < 1) {
        l->Location = -1;
        sh.Officer = -1;
        killOfficer(g_, officer);
        killed = 1;
      } else if (l) {
        moveOfficerToPool(g_, officer);
      }
    }
    // The upper bound is inclusive because Veydres has the index just past the last star. The
    // check also keeps both table indexes in range; a loss outside it is logged and the ship still
    // removed.
    if (isEmpire(sh.Owner) && sh.Location >= 0 && sh.Location <= stars()) {
      if (!lost_) {
        for (auto& row : losses_) row.fill(loss{});
        lost_ = true;
      }
      loss& at = losses_[static_cast<std::size_t>(sh.Owner)][static_cast<std::size_t>(sh.Location)];
      at.ships = static_cast<std::uint16_t>(at.ships + 1);
      at.officers = static_cast<std::uint8_t>(at.officers + killed);
      // The last loss sets the reason for the whole entry; ships of one retreating group share
      // theirs anyway.
      at.reason = reason;
    } else {
      logOnce(g_,
              fmt::format("Process_Retreating_Ships_: ship {} of owner {} at {} is lost unreported",
                          i, sh.Owner, sh.Location));
    }
    killShip(g_, i);
  }

  void report(bool stale) {
    // Without a loss the table was never cleared, so it must not be read.
    if (!lost_) return;
    for (int p = std::min<int>(s_.NumPlayers, kMaxPlayers) - 1; p >= 0; --p) {
      for (int star = stars(); star >= 0; --star) {
        const loss& l = losses_[static_cast<std::size_t>(p)][static_cast<std::size_t>(star)];
        if (l.ships == 0) continue;
        MsgRecord m{};
        // The residue goes in first and the fields are written over it, so bytes 1 and 7 to 17
        // keep residue values.
        retreatResidue(g_, m);
        m[0] = 14;
        m[2] = static_cast<std::uint8_t>(star);
        m[3] = l.reason;
        store16(&m[4], l.ships);
        m[6] = l.officers;
        const int slot = addMsg(g_, p, m);
        // Marks just the residue bytes of the stored record: for slot 3 that is byte 55, then the
        // 11 bytes from 61.
        if (stale && slot >= 0 && slot < 100) {
          g_.stale.push_back({"msgs", 18 * slot + 1, 1});
          g_.stale.push_back({"msgs", 18 * slot + 7, 11});
        }
      }
    }
  }

  Game& g_;
  State& s_;
  std::array<std::uint8_t, kMaxPlayers> portal_{};
  // By empire and star; one past the last star for ships at Veydres. Most
  // passes lose no ship: the table is cleared only once one is lost.
  std::array<std::array<loss, kMaxStars + 1>, kMaxPlayers> losses_;
  bool lost_ = false;  // any loss recorded, the table cleared
  bool moved_ = false;
  std::vector<std::int16_t>* fleeing_ = nullptr;
};

}  // namespace

void processRetreatingShips(Game& g, bool stale) {
  retreatShips(g, stale);
  updateShipIconsInBetweenTurns(g);
}

bool retreatShips(Game& g, bool stale, std::vector<std::int16_t>* fleeing) {
  retreatPass pass(g);
  pass.keepFleeing(fleeing);
  return pass.run(stale);
}

bool retreatListedShips(Game& g, std::span<const std::int16_t> ships) {
  return retreatPass(g).run(false, ships);
}

void retreatResidue(Game& g, std::span<std::uint8_t> out) {
  // Values go in with the low byte first: an aux1Ret of 0x05060708 becomes 0x05284708 after the
  // addition and is stored as 08 47 28 05.
  const RangeResidue& r = g.state->rangeResidue;
  std::array<std::uint8_t, 18> b{};
  store32(&b[0], r.aux1ECX);
  store32(&b[4], r.aux1Ret + 0x224000);
  store32(&b[8], static_cast<std::uint32_t>(r.player));
  store32(&b[12], static_cast<std::uint32_t>(r.rng));
  b[16] = 0xC8;
  b[17] = 0x3A;
  std::copy_n(b.begin(), std::min(out.size(), b.size()), out.begin());
}

void computeBlockades(Game& g) {
  State& s = *g.state;
  const int stars = std::clamp<int>(s.NumStars, 0, kMaxStars);
  const int players = std::clamp<int>(s.NumPlayers, 0, kMaxPlayers);
  for (int i = stars - 1; i >= 0; --i) {
    Star& st = s.Stars[static_cast<std::size_t>(i)];
    st.Blockaded = 0;
    st.BlockadedBy.fill(0);
  }
  for (int i = s.NumShips - 1; i >= 0; --i) {
    const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (sh.Status != 0 || sh.Location < 0 || sh.Location >= kMaxStars || sh.Design.Type != 0 ||
        sh.Owner < 0)
      continue;
    Star& st = s.Stars[static_cast<std::size_t>(sh.Location)];
    if (sh.Owner >= kMaxPlayers) {
      // A monster or the Veydrans hold every colony owner of the star.
      st.Blockaded = st.ColonyOwners;
      continue;
    }
    const auto& treaty = s.Players[static_cast<std::size_t>(sh.Owner)].TreatyStatus;
    for (int j = players - 1; j >= 0; --j) {
      const int status = treaty[static_cast<std::size_t>(j)];
      // The treaty is read from the blockader's side, and only values 4 to 6 make its ships
      // blockade a colony owner.
      if (j == sh.Owner || (st.ColonyOwners >> j & 1) == 0 || status < 4 || status > 6) continue;
      st.Blockaded = static_cast<std::uint8_t>(st.Blockaded | 1u << j);
      st.BlockadedBy[static_cast<std::size_t>(j)] |= static_cast<std::uint8_t>(1u << sh.Owner);
    }
  }
  // Runs after the ships are counted, so a pair draws once per star however many ships blockade
  // there: two warships of one empire set the same bit.
  for (int star = stars - 1; star >= 0; --star) {
    const Star& st = s.Stars[static_cast<std::size_t>(star)];
    if (st.Blockaded == 0) continue;
    for (int i = players - 1; i >= 0; --i) {
      if ((st.Blockaded >> i & 1) == 0) continue;
      for (int n = players - 1; n >= 0; --n) {
        if ((st.BlockadedBy[static_cast<std::size_t>(i)] >> n & 1) == 0 ||
            (st.ColonyOwners >> n & 1) != 0)
          continue;
        // One draw for every pair, whether or not the relation then moves.
        const int d = static_cast<int>(s.Random.Random(5));
        changeRelations(g, -d, n, i, 7, star, 0);
      }
    }
  }
}

}  // namespace starmantle::game
