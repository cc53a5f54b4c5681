#include "game/turn/turn_move.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "base/bytes.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/galaxy/colony_star_index.h"
#include "game/galaxy/moveorders.h"
#include "game/galaxy/services.h"
#include "game/galaxy/ships.h"
#include "game/turn/rules_common.h"
#include "game/turn/turn_retreat.h"

namespace starmantle::game {
namespace {

constexpr int kCentralStarSpecial = 11;
constexpr int kKyrseEvent = 32;
// Ship special 11, the extended supply range: bit 3 of the second byte.
constexpr std::uint8_t kLongRange = 0x08;

bool validStar(int star) { return star >= 0 && star < kMaxStars; }

}  // namespace

void moveAllShipsTowardStars(Game& g) {
  State& s = *g.state;
  if (g.gameType == 2 || g.gameType == 3) {
    for (int i = s.NumStars - 1; i >= 0; --i) s.Stars[static_cast<std::size_t>(i)].SpecialPopup = 0;
  }
  // The nebulas' pictures, looked up once for all the ships' moves.
  nebulaMaps nebulas(g);
  for (int i = 0; i < s.NumShips; ++i) {
    Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (sh.Status != 1 && sh.Status != 2) {
      sh.AIMission = 0;
      continue;
    }
    if (sh.Location >= 1000) sh.Location = static_cast<std::int16_t>(sh.Location - 500);
    const int dest = sh.Location - 500;
    static const Star kNowhere{};
    const Star* st = &kNowhere;
    if (validStar(dest)) {
      st = &s.Stars[static_cast<std::size_t>(dest)];
    } else {
      // The classic read a star record past the table: the position it
      // flies to is not reproducible.
      g.stale.push_back({"ship", 129 * i + 103, 4});
    }
    if (sh.Speed == -1) {
      sh.X = st->X;
      sh.Y = st->Y;
    } else {
      bool nebula = false;
      bool interdicted = false;
      movePlayer1TurnToStar(g, nebulas, sh.Owner, sh.X, sh.Y, dest, sh.Speed, sh.X, sh.Y,
                            sh.Navigator == 0 ? &nebula : nullptr, interdicted);
    }
    --sh.ETA;
    if (sh.X == st->X && sh.Y == st->Y)
      makeShipArriveAtStar(g, i, dest);
    else
      sh.Status = 1;
  }
  updateShipIconsInBetweenTurns(g);
}

void makeShipArriveAtStar(Game& g, int ship, int star) {
  State& s = *g.state;
  Ship* sh = s.shipAt(ship);
  if (!sh) return;
  Star scratch{};
  Star& st = validStar(star) ? s.Stars[static_cast<std::size_t>(star)] : scratch;
  sh->Status = 0;
  sh->Location = static_cast<std::int16_t>(star);
  sh->X = st.X;
  sh->Y = st.Y;
  sh->AIMission = 0;
  st.IgnoreCombat = 0;
  const int owner = sh->Owner;
  if (owner >= 0 && owner < kMaxPlayers) {
    const auto bit = static_cast<std::uint8_t>(1u << owner);
    if (st.Special == kCentralStarSpecial && st.Visited == 0) {
      s.EventData[kKyrseEvent][0] = static_cast<std::uint8_t>(owner);
      s.EventData[kKyrseEvent][1] = 1;
    }
    if (sh->Design.Type == 1 || sh->Design.Type == 4)
      st.ColonizePromptOff = static_cast<std::uint8_t>(st.ColonizePromptOff & ~bit);
    if ((st.Visited & bit) == 0) {
      st.Visited |= bit;
      st.SpecialPopup |= bit;
    }
  }
  if (owner == 13) sh->Design.BuildDate = 0;
  if (owner >= 0 && owner < kMaxPlayers) {
    s.SomethingHappened[static_cast<std::size_t>(owner)] = 1;
    if (s.Players[static_cast<std::size_t>(owner)].Objective == 100) st.Unknown66 = 0;
  }
}

namespace {

// Appends the bytes of plain fields, so that two gatherings compare with
// memcmp whatever the padding of the records they come from.
class byteSink {
 public:
  explicit byteSink(std::uint8_t* at) : at_(at) {}
  template <class... T>
  void put(const T&... fields) {
    ((std::memcpy(at_, &fields, sizeof(T)), at_ += sizeof(T)), ...);
  }
  // N bytes of a record from byte offset `from` on.
  template <std::size_t N, class R>
  void run(const R& record, std::size_t from) {
    std::memcpy(at_, reinterpret_cast<const std::uint8_t*>(&record) + from, N);
    at_ += N;
  }
  std::uint8_t* at() const { return at_; }

 private:
  std::uint8_t* at_;
};

// The fields of a ship the stacks read lie in two runs: owner to position,
// and the hull size to the specials (the drives and armour between them
// come along).
constexpr std::size_t kPlaceFrom = offsetof(Ship, Owner);
constexpr std::size_t kPlaceBytes = offsetof(Ship, Y) + sizeof(std::int16_t) - kPlaceFrom;
constexpr std::size_t kHullFrom = offsetof(save::Design, Size);
constexpr std::size_t kHullBytes = offsetof(save::Design, Specials) + 5 - kHullFrom;
static_assert(kPlaceBytes == 8 && kHullBytes == 12);
static_assert(offsetof(Star, Y) == offsetof(Star, X) + 2);
static_assert(offsetof(Ship, Status) > kPlaceFrom && offsetof(Ship, X) < kPlaceFrom + kPlaceBytes);
static_assert(offsetof(save::Design, Type) > kHullFrom &&
              offsetof(save::Design, FTLSpeed) < kHullFrom + kHullBytes);

// Everything the stars' owners, the ship stacks (their detection and sort)
// and the icons' places are worked out from. The same inputs give the same
// results, except where a ship of a design type without a sort key of its
// own takes the key the last sort left.
class iconInputs {
 public:
  void gather(const Game& g) {
    const State& s = *g.state;
    // Two gatherings side by side: what the stars' owners read, and the
    // rest. Ships come and go, stacks are looked at from new places, lookouts
    // are built, stars are visited, and the owners stay as they are.
    byteSink own(owners_.data()), out(rest_.data());
    own.put(&g, s.PlayerNum, s.NumPlayers, s.NumColonies, s.NumStars);
    const Player& me = s.player(s.PlayerNum);
    own.put(me.GalacticLore, me.Picks[27], me.Contact);
    out.put(s.NumShips, s.CurMapScale, s.CurMapX, s.CurMapY, s.MaxZoomCount, s.MaxMapScale,
            me.AppStatus[116], me.AppStatus[160], me.AppStatus[181]);
    for (const Player& p : s.Players) out.put(p.Picks[28], p.Color);
    for (const Star& st : s.Stars) {
      own.put(st.Planets);
      out.run<4>(st, offsetof(Star, X));
      out.put(st.Size, st.Visited);
    }
    // The colonies in the count, and those past it that a planet still
    // lists: the stars' owners read them through the planets. Every
    // planet's colony comes first; the owners of those past the count
    // follow, in planet order, when there are any.
    const int colonies = std::clamp<int>(s.NumColonies, 0, kMaxColonies);
    // (Gathering eight planets' colonies into a vector costs more than
    // the plain loop; their highest is found from the copies, side by side.)
    const std::uint8_t* const planetColonies = own.at();
#pragma clang loop vectorize(disable) unroll_count(4)
    for (const Planet& pl : s.Planets) own.put(pl.Colony);
    std::array<std::int16_t, kMaxPlanets> copies;
    std::memcpy(copies.data(), planetColonies, sizeof(copies));
    std::int16_t highest = -1;
    for (const std::int16_t c : copies) highest = std::max(highest, c);
    if (highest >= colonies) {
      for (const Planet& pl : s.Planets) {
        if (pl.Colony >= colonies && pl.Colony < kMaxColonies)
          own.put(s.Colonies[static_cast<std::size_t>(pl.Colony)].Owner);
      }
    }
    // The player's colonies' lookouts, in colony order: the owners above
    // tell which colonies they are.
    const int viewer = s.PlayerNum;
    ownColoniesCount_ = 0;
    const Colony* const held = s.Colonies.data();
    const auto lookout = [&](int c) {
      const Colony& col = held[c];
      ownColonies_[ownColoniesCount_++] = static_cast<std::int16_t>(c);
      const std::uint8_t star = col.Planet >= 0 && col.Planet < kMaxPlanets
                                    ? s.Planets[static_cast<std::size_t>(col.Planet)].Star
                                    : 0;
      out.put(col.Planet, star, col.Buildings[8], col.Buildings[40], col.Buildings[41]);
    };
    // The viewer holds few of the colonies: four are looked at at once.
    int c = 0;
    for (; c + 4 <= colonies; c += 4) {
      const Colony* const four = held + c;
      own.put(four[0].Owner, four[1].Owner, four[2].Owner, four[3].Owner);
      if ((four[0].Owner == viewer) | (four[1].Owner == viewer) | (four[2].Owner == viewer) |
          (four[3].Owner == viewer)) {
        for (int j = c; j < c + 4; ++j) {
          if (held[j].Owner == viewer) lookout(j);
        }
      }
    }
    for (; c < colonies; ++c) {
      own.put(held[c].Owner);
      if (held[c].Owner == viewer) lookout(c);
    }
    ownersSize_ = static_cast<std::size_t>(own.at() - owners_.data());
    // The counts are read once: the bytes written could be any field.
    // Ships of status 3 and up are in no stack and look out for no one:
    // those in a stack are listed with their place in the table. Most
    // ships of a long game are gone: four are passed over at once.
    const int ships = std::clamp<int>(s.NumShips, 0, kMaxShips);
    const Ship* const table = s.Ships.data();
    bool unkeyed = false;
    int listed = 0;
    const auto take = [&](int i) {
      const Ship& sh = table[i];
      const std::uint8_t status = sh.Status;
      if (status > 2) return;
      inStacks_[static_cast<std::size_t>(listed++)] = static_cast<std::int16_t>(i);
      // The place run holds the status.
      out.put(static_cast<std::int16_t>(i));
      out.run<kPlaceBytes>(sh, kPlaceFrom);
      out.run<kHullBytes>(sh.Design, kHullFrom);
      out.put(sh.Design.Picture);
      // Of the damaged specials, the rebuild reads the first 32 only.
      out.run<4>(sh, offsetof(Ship, DamagedSpecials));
      unkeyed |= kUnkeyed[sh.Design.Type];
    };
    int i = 0;
    for (; i + 4 <= ships; i += 4) {
      const Ship* const four = table + i;
      if ((four[0].Status > 2) & (four[1].Status > 2) & (four[2].Status > 2) & (four[3].Status > 2))
        continue;
      for (int j = i; j < i + 4; ++j) take(j);
    }
    for (; i < ships; ++i) take(i);
    inStacksCount_ = static_cast<std::size_t>(listed);
    unkeyed_ = unkeyed;
    restSize_ = static_cast<std::size_t>(out.at() - rest_.data());
  }

  bool operator==(const iconInputs& o) const {
    return sameForOwners(o) && restSize_ == o.restSize_ &&
           std::memcmp(rest_.data(), o.rest_.data(), restSize_) == 0;
  }
  // The same inputs of the stars' owners.
  bool sameForOwners(const iconInputs& o) const {
    return ownersSize_ == o.ownersSize_ &&
           std::memcmp(owners_.data(), o.owners_.data(), ownersSize_) == 0;
  }
  // A ship whose sort key is the one the last sort left.
  bool unkeyed() const { return unkeyed_; }
  // The ships in a stack, in table order.
  std::span<const std::int16_t> inStacks() const { return {inStacks_.data(), inStacksCount_}; }
  // The viewer's colonies in the count, in colony order.
  std::span<const std::int16_t> ownColonies() const {
    return {ownColonies_.data(), ownColoniesCount_};
  }

 private:
  // The design types without a sort key of their own.
  static constexpr auto kUnkeyed = [] {
    std::array<bool, 256> t{};
    t.fill(true);
    t[0] = t[1] = t[2] = t[4] = false;
    return t;
  }();
  // The widest gatherings. The owners': the view, every star's planets,
  // every planet (with a colony past the count it lists) and every colony
  // in the count. The rest: the counts and the view, every star's place,
  // the player's colonies' lookouts and every ship in a stack.
  static constexpr std::size_t kOwnersBytes = 64 + kMaxStars * 10 + kMaxPlanets * 3 + kMaxColonies;
  static constexpr std::size_t kRestBytes = 64 + kMaxPlayers * 2 + kMaxStars * 6 +
                                            kMaxColonies * 6 +
                                            kMaxShips * (2 + kPlaceBytes + kHullBytes + 5);
  std::array<std::uint8_t, kOwnersBytes> owners_{};
  std::array<std::uint8_t, kRestBytes> rest_{};
  std::size_t ownersSize_ = 0, restSize_ = 0;
  bool unkeyed_ = false;
  std::array<std::int16_t, kMaxShips> inStacks_{};
  std::size_t inStacksCount_ = 0;
  std::array<std::int16_t, kMaxColonies> ownColonies_{};
  std::size_t ownColoniesCount_ = 0;
};

// What a rebuild leaves in the stacks record: the nodes and stacks it
// found, its icons (the rest of the icon table cleared) and the sort keys.
// A copy of those parts is kept, the tails of the node and stack tables
// (which no rebuild touches) aside.
class stacksLeft {
 public:
  void keep(const shipStacks& k) {
    head_ = {k.count, k.nextFree, k.iconCount};
    if (!valid(k)) return;
    std::copy_n(k.node.begin(), k.nextFree, node_.begin());
    std::copy_n(k.start.begin(), k.count, start_.begin());
    std::copy_n(k.icon.begin(), k.iconCount, icon_.begin());
    typeKeys_ = k.typeKeys;
    iconWidth_ = k.iconWidth;
    iconHeight_ = k.iconHeight;
  }
  bool same(const shipStacks& k) const {
    const auto bytes = [](const auto& a, const auto& b, std::size_t n) {
      return std::memcmp(a.data(), b.data(), n * sizeof(a[0])) == 0;
    };
    static const std::array<shipIcon, kMaxIcons> kCleared{};
    return valid(k) && head_ == std::array{k.count, k.nextFree, k.iconCount} &&
           bytes(node_, k.node, u(k.nextFree)) && bytes(start_, k.start, u(k.count)) &&
           bytes(icon_, k.icon, u(k.iconCount)) &&
           std::memcmp(k.icon.data() + k.iconCount, kCleared.data(),
                       u(kMaxIcons - k.iconCount) * sizeof(shipIcon)) == 0 &&
           typeKeys_ == k.typeKeys && iconWidth_ == k.iconWidth && iconHeight_ == k.iconHeight;
  }

 private:
  static std::size_t u(int n) { return static_cast<std::size_t>(n); }
  static bool valid(const shipStacks& k) {
    return k.count >= 0 && k.count <= 500 && k.nextFree >= 0 && k.nextFree <= 500 &&
           k.iconCount >= 0 && k.iconCount <= kMaxIcons;
  }

  std::array<std::int16_t, 3> head_{};
  decltype(shipStacks::node) node_{};
  decltype(shipStacks::start) start_{};
  decltype(shipStacks::icon) icon_{};
  decltype(shipStacks::typeKeys) typeKeys_{};
  std::array<std::uint8_t, 4> iconWidth_{}, iconHeight_{};
};

// The inputs of the last rebuild with what it left. A rebuild over the same
// inputs, with the stacks and the stars' owners still as it left them,
// writes them over with the same values: it is skipped.
struct iconMemo {
  std::array<iconInputs, 2> inputs;
  int last = -1;  // the gathering the kept results were built from
  stacksLeft stacks;
  std::array<std::int8_t, kMaxStars> owners{};

  bool holds(const Game& g, const iconInputs& now) const {
    if (last < 0 || now.unkeyed() || !(now == inputs[static_cast<std::size_t>(last)])) return false;
    return stacks.same(*g.stacks) && ownersKept(g);
  }
  // The stars' owners over the same inputs, still as the last rebuild
  // left them: working them out again writes the same values.
  bool ownersHold(const Game& g, const iconInputs& now) const {
    return last >= 0 && now.sameForOwners(inputs[static_cast<std::size_t>(last)]) && ownersKept(g);
  }
  bool ownersKept(const Game& g) const {
    for (std::size_t i = 0; i < owners.size(); ++i) {
      if (g.state->Stars[i].Owner != owners[i]) return false;
    }
    return true;
  }
  void keep(const Game& g, int gathered) {
    last = gathered;
    stacks.keep(*g.stacks);
    for (std::size_t i = 0; i < owners.size(); ++i) owners[i] = g.state->Stars[i].Owner;
  }
};

// The stars' owners as the human player sees them, then the stacks and
// their icons.
void rebuildShipIcons(Game& g) {
  g.state->updateStarOwners();
  buildShipIcons(g);
  setShipIconXYs(g);
}

}  // namespace

void updateShipIconsInBetweenTurns(Game& g) {
  // On the heap: a thread-local object takes its room from the stack of
  // every thread, and libraries start threads with small stacks (an audio
  // thread gets 64 KB).
  thread_local const auto kept = std::make_unique<iconMemo>();
  iconMemo& memo = *kept;
  const int next = memo.last == 0 ? 1 : 0;
  iconInputs& now = memo.inputs[static_cast<std::size_t>(next)];
  now.gather(g);
  if (memo.holds(g, now)) return;
  // Ships that moved, came or went, a new view or new techs leave the
  // stars' owners as they are.
  const bool ownersHold = memo.ownersHold(g, now);
  memo.last = -1;
  if (!ownersHold) g.state->updateStarOwners();
  // The stacks from the ships and colonies just listed.
  buildShipIcons(g, now.inStacks(), now.ownColonies());
  setShipIconXYs(g);
  memo.keep(g, next);
}

void computeStarsInRangeOfPlayer(State& s, starTable& inRange, starTable& extended, int player) {
  inRange.fill(false);
  extended.fill(false);
  const Player* p = s.playerAt(player);
  if (!p) return;
  const int range = p->FuelRange;
  const colonyStarIndex colonies(s);
  for (int star = std::min<int>(s.NumStars, kMaxStars) - 1; star >= 0; --star) {
    inRange[static_cast<std::size_t>(star)] = starInRangeOfPlayer(s, star, player, range, colonies);
    extended[static_cast<std::size_t>(star)] =
        starInRangeOfPlayer(s, star, player, (range * 3 + 1) / 2, colonies);
  }
}

namespace {

// One empire's two range tables, answered only for the stars asked: the
// tables' tests leave their residue for the retreat messages, so settle()
// leaves it as the whole tables' tests, from the last star down and in
// range before extended, would have.
class playerRanges {
 public:
  playerRanges(State& s, int player, const colonyStarIndex& colonies)
      : s_(s), player_(player), colonies_(colonies), before_(s.rangeResidue) {
    const Player* p = s.playerAt(player);
    stars_ = p ? std::min<int>(s.NumStars, kMaxStars) : 0;
    if (p) ranges_ = {p->FuelRange, (p->FuelRange * 3 + 1) / 2};
  }

  // kind 0: in range; 1: in the extended range.
  bool reaches(int star, int kind) {
    if (star < 0 || star >= stars_) return false;
    return ask(star, kind).result;
  }

  void settle() {
    // The tests from the last back: the last that reached the colony
    // search wrote all the fields, those after it only the player.
    int farStar = -1, farKind = 0;
    for (int star = 0; star < stars_ && farStar < 0; ++star) {
      if (ask(star, 1).far)
        farStar = star, farKind = 1;
      else if (ask(star, 0).far)
        farStar = star, farKind = 0;
    }
    s_.rangeResidue = before_;
    if (stars_ <= 0) return;
    if (farStar >= 0) replay(farStar, farKind);
    replay(0, 1);
  }

 private:
  struct answer {
    bool known = false, result = false, far = false;
  };

  const answer& ask(int star, int kind) {
    answer& a = known_[static_cast<std::size_t>(star)][static_cast<std::size_t>(kind)];
    if (!a.known) {
      // A test that reaches the colony search writes a return address
      // there, never all ones.
      s_.rangeResidue.aux1Ret = 0xFFFFFFFFu;
      a.result = replay(star, kind);
      a.far = s_.rangeResidue.aux1Ret != 0xFFFFFFFFu;
      a.known = true;
    }
    return a;
  }
  bool replay(int star, int kind) {
    return starInRangeOfPlayer(s_, star, player_, ranges_[static_cast<std::size_t>(kind)],
                               colonies_);
  }

  State& s_;
  int player_;
  const colonyStarIndex& colonies_;
  const RangeResidue before_;
  int stars_ = 0;
  std::array<int, 2> ranges_{};
  std::array<std::array<answer, 2>, kMaxStars> known_{};
};

// The empires' ships standing at a place, by owner from the last ship to
// the first, listed once for the whole step. A retreat stands no ship
// again but one back from Veydres, and changes no owner: the lists hold
// every ship an empire's pass looks at, as long as none is at Veydres; else
// each pass goes over the whole table. A listed ship may have left since.
class standingShips {
 public:
  explicit standingShips(const State& s) {
    head_.fill(-1);
    std::array<std::int16_t, kMaxPlayers> tail;
    tail.fill(-1);
    for (int i = std::min<int>(s.NumShips, kMaxShips) - 1; i >= 0; --i) {
      const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
      if (sh.Location == s.NumStars) whole_ = true;
      if (sh.Status != 0 || sh.Owner < 0 || sh.Owner >= kMaxPlayers) continue;
      const auto o = static_cast<std::size_t>(sh.Owner);
      const auto n = static_cast<std::int16_t>(i);
      if (tail[o] < 0)
        head_[o] = n;
      else
        next_[static_cast<std::size_t>(tail[o])] = n;
      next_[static_cast<std::size_t>(i)] = -1;
      tail[o] = n;
    }
  }
  int first(const State& s, int p) const {
    return whole_ ? s.NumShips - 1 : head_[static_cast<std::size_t>(p)];
  }
  int next(int i) const { return whole_ ? i - 1 : next_[static_cast<std::size_t>(i)]; }

 private:
  bool whole_ = false;
  std::array<std::int16_t, kMaxPlayers> head_;
  std::array<std::int16_t, kMaxShips> next_;
};

}  // namespace

void loseOutOfRangeShips(Game& g) {
  State& s = *g.state;
  // The icons are rebuilt after each empire's retreats; a pass that moved
  // no ship leaves the last rebuild as it is.
  bool iconsBuilt = false;
  // Retreats move and lose ships but found or lose no colony: the stars
  // each empire holds stay as they are for the whole step.
  const colonyStarIndex colonies(s);
  const standingShips standing(s);
  // The first retreat pass goes over the whole table and leaves no ship
  // retreating, at Veydres or a standing Veydran; the later ones look only
  // at the monsters it left that may still flee and the ships marked
  // retreating since, from the last to the first.
  std::vector<std::int16_t> fleeing, marked, later;
  for (int p = std::min<int>(s.NumPlayers, kMaxPlayers) - 1; p >= 0; --p) {
    playerRanges ranges(s, p, colonies);
    marked.clear();
    for (int i = standing.first(s, p); i >= 0; i = standing.next(i)) {
      Ship& sh = s.Ships[static_cast<std::size_t>(i)];
      if (sh.Status != 0 || sh.Owner != p) continue;
      if (!validStar(sh.Location)) {
        logOnce(g,
                fmt::format("Lose_Out_Of_Range_Ships_: ship {} at no star ({})", i, sh.Location));
        continue;
      }
      const bool longRange = (sh.Design.Specials[1] & kLongRange) != 0;
      if (!ranges.reaches(sh.Location, 1) || (!longRange && !ranges.reaches(sh.Location, 0))) {
        sh.Status = 9;
        marked.push_back(static_cast<std::int16_t>(i));
      }
    }
    ranges.settle();
    bool moved = false;
    if (!iconsBuilt) {
      moved = retreatShips(g, false, &fleeing);
    } else {
      later.resize(fleeing.size() + marked.size());
      std::merge(fleeing.begin(), fleeing.end(), marked.begin(), marked.end(), later.begin(),
                 std::greater<>());
      moved = retreatListedShips(g, later);
    }
    // Ships that left or were lost change the stacks: no use looking for a
    // refresh that changes nothing.
    if (moved)
      rebuildShipIcons(g);
    else if (!iconsBuilt)
      updateShipIconsInBetweenTurns(g);
    iconsBuilt = true;
  }
}

void eventMonsterUpdate(State& s, int kind, int star, int player) {
  if (kind < 10 || kind > 14) return;
  auto& slot = s.EventData[static_cast<std::size_t>(kind + 9)];
  slot[0] = static_cast<std::uint8_t>(player);
  if (star != -1) {
    store16(&slot[3], star);
  } else {
    store16(&slot[5], player);
    if (player == -1) slot[2] = 20;
  }
  slot[1] = 4;
}

}  // namespace starmantle::game
