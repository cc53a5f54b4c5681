#include "game/galaxy/ships.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "clib/qsort.h"
#include "engine/engine.h"
#include "engine/line.h"
#include "engine/text.h"
#include "game/core/cformat.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/galaxy/fleet_box.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/mapview.h"
#include "game/galaxy/services.h"
#include "game/galaxy/stars.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

constexpr const char* kShipsButtons = "BUFFER0.LBX";

bool special(const std::array<std::uint8_t, 5>& bits, int n) {
  return (bits[static_cast<std::size_t>(n / 8)] >> (n % 8) & 1) != 0;
}

// Specials 0 to 31 of a design's or a ship's bits, special n at bit n:
// the first four bytes, read as one little-endian word.
static_assert(std::endian::native == std::endian::little);
std::uint32_t lowSpecials(const std::array<std::uint8_t, 5>& bits) {
  std::uint32_t word;
  std::memcpy(&word, bits.data(), sizeof(word));
  return word;
}

// Specials 6, 23 and 31: each hides a ship from the scanners.
constexpr std::uint32_t kCloakingSpecials = 1u << 6 | 1u << 23 | 1u << 31;

// The points a player sees from, with their reach, eight to a row: a row
// is worked out at once. The rows are filled out with lookouts that reach
// nowhere. Lookouts on one point are kept as one, with the furthest reach
// among them: every margin is the best of its lookouts, and at one point
// the furthest reach is the best.
class lookoutTable {
 public:
  using row = std::uint16_t __attribute__((vector_size(16)));
  using signedRow = std::int16_t __attribute__((vector_size(16)));
  static constexpr std::size_t kRows = (kMaxColonies + 500 + 7) / 8;

  std::size_t count = 0;

  void clear() {
    count = 0;
    if (++stamp_ == 0) {
      stamps_.fill(0);
      stamp_ = 1;
    }
  }
  void add(int x, int y, int reach) {
    const std::uint32_t key = std::uint32_t{static_cast<std::uint16_t>(x)} |
                              std::uint32_t{static_cast<std::uint16_t>(y)} << 16;
    std::size_t slot = (key * 0x9E3779B1u) >> (32 - kSlotBits);
    for (; stamps_[slot] == stamp_; slot = (slot + 1) % kSlots) {
      if (keys_[slot] != key) continue;
      const std::size_t at = indices_[slot];
      const auto further = static_cast<std::int16_t>(reach);
      if (further > reach_[at / 8][at % 8]) reach_[at / 8][at % 8] = further;
      return;
    }
    stamps_[slot] = stamp_;
    keys_[slot] = key;
    indices_[slot] = static_cast<std::uint16_t>(count);
    const std::size_t r = count / 8, i = count % 8;
    x_[r][i] = static_cast<std::uint16_t>(x);
    y_[r][i] = static_cast<std::uint16_t>(y);
    reach_[r][i] = static_cast<std::int16_t>(reach);
    on_[r][i] = kOn;
    ++count;
  }
  // Ends a gathering. The margins worked out are kept for as long as the
  // lookouts stay the same from gathering to gathering.
  void pad() {
    for (std::size_t at = count; at % 8 != 0; ++at) {
      x_[at / 8][at % 8] = 0;
      y_[at / 8][at % 8] = 0;
      reach_[at / 8][at % 8] = kNowhere;
      on_[at / 8][at % 8] = kNowhere;
    }
    const std::size_t rows = (count + 7) / 8;
    const auto same = [rows](const auto& a, const auto& b) {
      return std::memcmp(a.data(), b.data(), rows * sizeof(a[0])) == 0;
    };
    if (count == keptCount_ && same(x_, keptX_) && same(y_, keptY_) && same(reach_, keptReach_) &&
        same(on_, keptOn_))
      return;
    keptCount_ = count;
    std::copy_n(x_.begin(), rows, keptX_.begin());
    std::copy_n(y_.begin(), rows, keptY_.begin());
    std::copy_n(reach_.begin(), rows, keptReach_.begin());
    std::copy_n(on_.begin(), rows, keptOn_.begin());
    margins_ = 0;
    if (++marginStamp_ == 0) {
      marginStamps_.fill(0);
      marginStamp_ = 1;
    }
  }
  // How well the player sees a point (see marginOf), kept.
  int marginAt(int x, int y) {
    const std::uint32_t key = std::uint32_t{static_cast<std::uint16_t>(x)} |
                              std::uint32_t{static_cast<std::uint16_t>(y)} << 16;
    std::size_t slot = (key * 0x9E3779B1u) >> (32 - kMarginBits);
    for (; marginStamps_[slot] == marginStamp_; slot = (slot + 1) % kMarginSlots) {
      if (marginKeys_[slot] == key) return marginValues_[slot];
    }
    const int margin = marginOf(x, y);
    // Half full at most, so that a search ends soon.
    if (margins_ < kMarginSlots / 2) {
      ++margins_;
      marginStamps_[slot] = marginStamp_;
      marginKeys_[slot] = key;
      marginValues_[slot] = static_cast<std::int16_t>(margin);
    }
    return margin;
  }

 private:
  // How well the player sees a point: the best of its lookouts' reach less
  // their approximate distance in parsecs, at least -300, and 1000 from a
  // lookout on the point itself (no reach comes near).
  int marginOf(int x, int y) const {
    const row px = static_cast<std::uint16_t>(x) - row{},
              py = static_cast<std::uint16_t>(y) - row{};
    signedRow best = kFloor - signedRow{};
    for (std::size_t r = 0; r < (count + 7) / 8; ++r) {
      // The distances as 16-bit coordinates give them: the larger
      // difference and half the smaller one, in thirties rounded up.
      const signedRow dx = (signedRow)(x_[r] - px), dy = (signedRow)(y_[r] - py);
      const row a = (row)(dx < 0 ? -dx : dx), b = (row)(dy < 0 ? -dy : dy);
      const row m = (a > b ? a : b) + (a > b ? b : a) / 2;
      const row parsecs = (m + 29) / 30;
      const signedRow v = m == 0 ? on_[r] : reach_[r] - (signedRow)parsecs;
      best = v > best ? v : best;
    }
    // The best of the eight, halving them three times.
    signedRow other = __builtin_shufflevector(best, best, 4, 5, 6, 7, 0, 1, 2, 3);
    best = other > best ? other : best;
    other = __builtin_shufflevector(best, best, 2, 3, 0, 1, 2, 3, 0, 1);
    best = other > best ? other : best;
    other = __builtin_shufflevector(best, best, 1, 0, 1, 0, 1, 0, 1, 0);
    best = other > best ? other : best;
    return best[0];
  }

  static constexpr std::int16_t kOn = 1000, kFloor = -300, kNowhere = -30000;
  static constexpr int kSlotBits = 11;
  static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;  // above 8 x kRows
  std::array<row, kRows> x_, y_;
  std::array<signedRow, kRows> reach_, on_;
  // The points taken, by hashing: a slot is in use when its stamp is this
  // gathering's.
  std::array<std::uint32_t, kSlots> keys_{};
  std::array<std::uint16_t, kSlots> indices_{}, stamps_{};
  std::uint16_t stamp_ = 0;
  // The lookouts the kept margins were worked out from, and the margins
  // by point, by hashing as above.
  std::size_t keptCount_ = ~std::size_t{0};
  std::array<row, kRows> keptX_, keptY_;
  std::array<signedRow, kRows> keptReach_, keptOn_;
  static constexpr int kMarginBits = 10;
  static constexpr std::size_t kMarginSlots = std::size_t{1} << kMarginBits;
  std::array<std::uint32_t, kMarginSlots> marginKeys_{};
  std::array<std::int16_t, kMarginSlots> marginValues_{};
  std::array<std::uint16_t, kMarginSlots> marginStamps_{};
  std::uint16_t marginStamp_ = 0;
  std::size_t margins_ = 0;
};

lookoutTable& lookouts() {
  // On the heap, as a thread-local object takes its room from every
  // thread's stack.
  thread_local const auto table = std::make_unique<lookoutTable>();
  return *table;
}

// A ship's owner, status, location and position as one little-endian
// word, and the bytes of it that tell its stack: all but the status.
static_assert(offsetof(Ship, Status) == offsetof(Ship, Owner) + 1 &&
              offsetof(Ship, Location) == offsetof(Ship, Owner) + 2 &&
              offsetof(Ship, X) == offsetof(Ship, Owner) + 4 &&
              offsetof(Ship, Y) == offsetof(Ship, Owner) + 6);
constexpr std::uint64_t kPlaceMask = ~std::uint64_t{0xFF00};

bool shipsKnows(const Player& p, int app) {
  return p.AppStatus[static_cast<std::size_t>(app)] == 3;
}

int starAtPoint(const State& s, int x, int y) {
  for (int i = 0; i < s.NumStars; ++i) {
    const Star& st = s.Stars[static_cast<std::size_t>(i)];
    if (st.X == x && st.Y == y) return i;
  }
  return -1;
}

const Ship& shipsNodeShip(Game& g, int node) {
  const shipStacks& k = *g.stacks;
  if (node < 0 || node >= 500) return g.state->ship(0);
  return g.state->ship(k.node[static_cast<std::size_t>(node)].ship);
}

bool shipsFleetBoxOpen(Game& g) { return g.state->MoveableBoxes[2].Content > g.ms->boxOffFlag[2]; }

void placeShipIcons(Game& g);

// The local player's colonies in the count, in colony order.
class ownColonyList {
 public:
  explicit ownColonyList(const State& s) {
    const int colonies = std::min<int>(s.NumColonies, kMaxColonies);
    for (int c = 0; c < colonies; ++c) {
      if (s.Colonies[static_cast<std::size_t>(c)].Owner == s.PlayerNum)
        list_[n_++] = static_cast<std::int16_t>(c);
    }
  }
  operator std::span<const std::int16_t>() const { return {list_.data(), n_}; }

 private:
  std::array<std::int16_t, kMaxColonies> list_;
  std::size_t n_ = 0;
};

}  // namespace

void findShipStacks(Game& g) {
  const State& s = *g.state;
  std::array<std::int16_t, kMaxShips> list;
  std::size_t n = 0;
  for (int i = 0; i < std::min<int>(s.NumShips, kMaxShips); ++i) {
    if (s.Ships[static_cast<std::size_t>(i)].Status <= 2) list[n++] = static_cast<std::int16_t>(i);
  }
  findShipStacks(g, std::span<const std::int16_t>(list.data(), n), ownColonyList(s));
}

void findShipStacks(Game& g, std::span<const std::int16_t> inStacks,
                    std::span<const std::int16_t> ownColonies) {
  State& s = *g.state;
  shipStacks& k = *g.stacks;
  k.count = 0;
  k.nextFree = 0;
  // A ship joins the stack whose first ship shares its place and owner;
  // there is one stack per place and owner, found here by hashing them,
  // and each stack's last node is kept to append to. The owner, location
  // and position lie side by side, with the status between them left out.
  constexpr std::size_t kSlots = 1024;
  std::array<std::int16_t, kSlots> slot;
  slot.fill(-1);
  std::array<std::int16_t, 500> last{};
  std::array<std::uint64_t, 500> stackKey;
  for (const std::int16_t i : inStacks) {
    const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    const auto n = k.nextFree++;
    k.node[static_cast<std::size_t>(n)] = {i, -1, 0};
    std::uint64_t key;
    std::memcpy(&key, &sh.Owner, sizeof(key));
    key &= kPlaceMask;
    std::size_t at = (key * 0x9E3779B97F4A7C15ull) >> 54;
    while (slot[at] != -1 && stackKey[static_cast<std::size_t>(slot[at])] != key)
      at = (at + 1) % kSlots;
    if (slot[at] != -1) {
      const auto st = static_cast<std::size_t>(slot[at]);
      k.node[static_cast<std::size_t>(last[st])].next = n;
      last[st] = n;
    } else {
      slot[at] = k.count;
      last[static_cast<std::size_t>(k.count)] = n;
      stackKey[static_cast<std::size_t>(k.count)] = key;
      k.start[static_cast<std::size_t>(k.count++)] = n;
    }
  }
  if (s.player(s.PlayerNum).Picks[27] == 0) removeNonDetectedShips(g, ownColonies);
  for (int st = 0; st < k.count; ++st) sortShipsInStack(g, k.start[static_cast<std::size_t>(st)]);
}

void removeNonDetectedShips(Game& g) { removeNonDetectedShips(g, ownColonyList(*g.state)); }

void removeNonDetectedShips(Game& g, std::span<const std::int16_t> ownColonies) {
  State& s = *g.state;
  shipStacks& k = *g.stacks;
  const int p = s.PlayerNum;
  const Player& me = s.player(p);
  const int range = shipsKnows(me, 160) ? 9 : shipsKnows(me, 116) ? 6 : shipsKnows(me, 181) ? 4 : 2;
  // The player's colonies and ships, the points it sees from, with their
  // reach; gathered once for all the stacks. The player's ships in a stack
  // are those of its own stacks.
  lookoutTable& look = lookouts();
  look.clear();
  for (const std::int16_t c : ownColonies) {
    const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    const Star& at = s.star(s.planet(col.Planet).Star);
    look.add(at.X, at.Y,
             range + (col.Buildings[40] != 0 ? 2 : 0) + (col.Buildings[8] != 0 ? 4 : 0) +
                 (col.Buildings[41] != 0 ? 6 : 0));
  }
  for (int st = 0; st < k.count; ++st) {
    std::int16_t n = k.start[static_cast<std::size_t>(st)];
    if (s.ship(k.node[static_cast<std::size_t>(n)].ship).Owner != p) continue;
    for (; n != -1; n = k.node[static_cast<std::size_t>(n)].next) {
      const Ship& o = s.ship(k.node[static_cast<std::size_t>(n)].ship);
      const bool scanner = special(o.Design.Specials, 5) && !special(o.DamagedSpecials, 5);
      look.add(o.X, o.Y, range + (scanner ? 2 : 0));
    }
  }
  look.pad();
  // The stacks left keep their order. The list was once closed up a stack
  // at a time, which left the places past the end holding the last stack,
  // or nothing where the last stack itself went: they are left so.
  const int stacks = k.count;
  const std::int16_t lastStack = stacks > 0 ? k.start[static_cast<std::size_t>(stacks - 1)] : -1;
  std::int16_t head = -1;
  int kept = 0;
  for (int st = 0; st < stacks; ++st) {
    head = k.start[static_cast<std::size_t>(st)];
    const Ship& lead = s.ship(k.node[static_cast<std::size_t>(head)].ship);
    if (lead.Owner == p) {
      k.start[static_cast<std::size_t>(kept++)] = head;
      continue;
    }
    const int margin = look.marginAt(lead.X, lead.Y);
    // The ships of a stack share their owner: the rule for its ships is
    // chosen once for the stack.
    const int owner = lead.Owner;
    // Most ships of other empires go unseen: the ships kept are linked up
    // after them, and those that go keep their links as they were.
    const auto filter = [&](auto keeps) {
      std::int16_t prev = -1, first = -1;
      for (std::int16_t n = head; n != -1;) {
        const shipNode& node = k.node[static_cast<std::size_t>(n)];
        if (keeps(s.ship(node.ship))) {
          (prev == -1 ? first : k.node[static_cast<std::size_t>(prev)].next) = n;
          prev = n;
        }
        n = node.next;
      }
      if (prev != -1) k.node[static_cast<std::size_t>(prev)].next = -1;
      head = first;
    };
    const auto seen = [margin](const Ship& sh, int stealth) {
      // Damaged cloaks are rare: their count is taken only when there are any.
      if (const std::uint32_t damaged = lowSpecials(sh.DamagedSpecials) & kCloakingSpecials;
          damaged != 0)
        stealth += 500 * std::popcount(damaged);
      return stealth <= margin;
    };
    // Ships that show their size in flight.
    const auto bySize = [](const Ship& sh) { return sh.Status == 1 ? -sh.Design.Size : 0; };
    if (owner >= 9) {
      filter([&](const Ship& sh) {
        if (sh.Design.FTLSpeed != 0) return seen(sh, bySize(sh));
        // Stationary monsters show where the player has been.
        if (sh.Location < 0) {
          logOnce(g,
                  "Remove_Non_Detected_Ships_ reads a star below the array; taken as not visited");
          return false;
        }
        return sh.Location < kMaxStars &&
               (s.Stars[static_cast<std::size_t>(sh.Location)].Visited >> p & 1) != 0;
      });
    } else if (owner == 8) {
      filter([&](const Ship& sh) { return seen(sh, -5); });
    } else if (owner >= 0 && s.player(owner).Picks[28] == 1) {
      filter([&](const Ship& sh) { return seen(sh, 500); });
    } else if (owner >= 0) {
      filter([&](const Ship& sh) {
        return seen(sh,
                    (lowSpecials(sh.Design.Specials) & kCloakingSpecials) != 0 ? 500 : bySize(sh));
      });
    } else {
      filter([&](const Ship& sh) { return seen(sh, sh.Design.FTLSpeed != 0 ? bySize(sh) : 0); });
    }
    if (head != -1) k.start[static_cast<std::size_t>(kept++)] = head;
  }
  for (int st = kept; st < stacks; ++st) k.start[static_cast<std::size_t>(st)] = lastStack;
  if (kept < stacks && head == -1) k.start[static_cast<std::size_t>(kept)] = -1;
  k.count = static_cast<std::int16_t>(kept);
}

void sortShipsInStack(Game& g, int first) {
  const State& s = *g.state;
  shipStacks& k = *g.stacks;
  struct pair {
    std::int16_t ship, key;
  };
  // Most stacks are one ship: the pairs live on the stack, not the heap.
  std::array<pair, 500> pairStore;
  std::array<std::int16_t, 500> nodes;
  std::size_t count = 0;
  for (int n = first; n >= 0 && n < 500;) {
    const shipNode& node = k.node[static_cast<std::size_t>(n)];
    if (node.ship >= 0 && count < 500) {
      const std::size_t at = count;
      const save::Design& d = s.ship(node.ship).Design;
      std::int16_t key = 0;
      switch (d.Type) {
        case 0:
          key = static_cast<std::int16_t>(d.Size * 50 + static_cast<std::int8_t>(d.Picture));
          break;
        case 1:
          key = -1;
          break;
        case 2:
          key = -2;
          break;
        case 4:
          key = -3;
          break;
        default:
          key = k.typeKeys[2 * at + 1];
      }
      k.typeKeys[2 * at] = node.ship;
      k.typeKeys[2 * at + 1] = key;
      pairStore[at] = {node.ship, key};
      nodes[at] = static_cast<std::int16_t>(n);
      ++count;
    }
    n = node.next;
    if (n < 1) break;
  }
  if (count < 2) return;
  const std::span<pair> pairs(pairStore.data(), count);
  clib::Qsort(pairs, 4, [](const pair& a, const pair& b) { return b.key - a.key; });
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    k.node[static_cast<std::size_t>(nodes[i])].ship = pairs[i].ship;
    k.typeKeys[2 * i] = pairs[i].ship;
    k.typeKeys[2 * i + 1] = pairs[i].key;
  }
}

int shipStackOwner(Game& g, int node) {
  const int ship =
      node >= 0 && node < 500 ? g.stacks->node[static_cast<std::size_t>(node)].ship : -1;
  if (ship < 0 || ship >= kMaxShips)
    throw Fatal(fmt::format("Memory Corruption: ship node {} ship {}", node, ship));
  const int owner = g.state->Ships[static_cast<std::size_t>(ship)].Owner;
  if (owner < 0 || owner > 15)
    throw Fatal(fmt::format("Memory Corruption: ship node {} ship {}", node, ship));
  return owner;
}

void buildShipIcons(Game& g) {
  findShipStacks(g);
  placeShipIcons(g);
}

void buildShipIcons(Game& g, std::span<const std::int16_t> inStacks,
                    std::span<const std::int16_t> ownColonies) {
  findShipStacks(g, inStacks, ownColonies);
  placeShipIcons(g);
}

namespace {

// The icons of the stacks found.
void placeShipIcons(Game& g) {
  const State& s = *g.state;
  shipStacks& k = *g.stacks;
  k.iconCount = 0;
  struct starSlot {
    int owner = -1, node = -1, icon = -1, counter = 2;
  };
  std::array<starSlot, kMaxStars> stars{};
  bool sort = false;
  const auto add = [&](int node, int location, int slot) {
    if (k.iconCount >= kMaxIcons) return -1;
    const int i = k.iconCount++;
    shipIcon& ic = k.icon[static_cast<std::size_t>(i)];
    ic = shipIcon{};
    ic.node = static_cast<std::int16_t>(node);
    ic.location = static_cast<std::int16_t>(location);
    ic.slot = static_cast<std::int16_t>(slot);
    return i;
  };
  for (int st = 0; st < k.count; ++st) {
    const int node = k.start[static_cast<std::size_t>(st)];
    const int owner = shipStackOwner(g, node);
    const Ship& sh = shipsNodeShip(g, node);
    const int loc = sh.Location;
    if (sh.Status == 1) {
      add(node, loc, kSlotFlight);
      sort = true;
    } else if (loc >= 0 && loc <= 499) {
      if (loc > 71) {
        Logf(g, "Build_Ship_Icons_: stack {} at location {}", st, loc);
        continue;
      }
      starSlot& at = stars[static_cast<std::size_t>(loc)];
      const auto takeCounter = [&at] {
        const int v = at.counter;
        at.counter = std::min(at.counter + 1, 3);
        return v;
      };
      if (at.node == -1) {
        at = {owner, node, add(node, loc, kSlotMain), at.counter};
      } else if (at.owner == s.PlayerNum || owner != s.PlayerNum) {
        add(node, loc, takeCounter());
      } else {
        if (at.icon >= 0)
          k.icon[static_cast<std::size_t>(at.icon)].slot = static_cast<std::int16_t>(takeCounter());
        const int counter = at.counter;
        at = {owner, node, add(node, loc, kSlotMain), counter};
      }
    } else {
      // The star at the stack's point: only a stack outside a star asks.
      const int star = starAtPoint(s, sh.X, sh.Y);
      if (star >= 0 && loc == star + 1000) {
        Logf(g, "Build_Ship_Icons_: invisible departing stack {}", st);
      } else if (loc >= 1000 && star >= 0) {
        add(node, loc, kSlotDeparting);
      } else if (loc == -1 && star < 0) {
        add(node, loc, kSlotNowhere);
      } else {
        add(node, loc, kSlotFlight);
        sort = true;
      }
    }
  }
  // The rest of the table is cleared; it mostly is already, but for the
  // icons of an earlier rebuild with more stacks: only blocks that are not
  // get written.
  static const std::array<shipIcon, kMaxIcons> kCleared{};
  const auto first = static_cast<std::size_t>(k.iconCount);
  const auto cleared = [&](std::size_t from, std::size_t n) {
    return std::memcmp(k.icon.data() + from, kCleared.data(), n * sizeof(shipIcon)) == 0;
  };
  if (!cleared(first, kMaxIcons - first)) {
    constexpr std::size_t kBlock = 16;
    for (std::size_t at = first; at < kMaxIcons; at += kBlock) {
      const std::size_t n = std::min(kBlock, kMaxIcons - at);
      if (!cleared(at, n))
        std::fill_n(k.icon.begin() + static_cast<std::ptrdiff_t>(at), n, shipIcon{});
    }
  }
  if (sort) {
    clib::Qsort(std::span<shipIcon>(k.icon.data(), static_cast<std::size_t>(k.iconCount)), 12,
                [](const shipIcon& a, const shipIcon& b) { return b.slot - a.slot; });
  }
}

}  // namespace

Result<std::shared_ptr<gfx::Picture>> shipIconPicture(Game& g, int owner) {
  const State& s = *g.state;
  const int z = zoomLevel(s);
  int entry = -1;
  if (owner >= 0 && owner <= 7) {
    entry = 205 + 4 * s.player(owner).Color + (3 - z);
  } else if (owner == 8) {
    entry = 237 + (3 - z);
  } else if (owner >= 9 && owner <= 14) {
    entry = 205 + 4 * owner + z;
  }
  if (entry < 0) return std::shared_ptr<gfx::Picture>();
  return cached(g, kShipsButtons, entry);
}

Result<std::pair<int, int>> shipIconDimensions(Game& g, int index) {
  auto pic = cached(g, kShipsButtons, 205 + index);
  if (!pic) return fail(pic.error());
  shipStacks& k = *g.stacks;
  const auto w = static_cast<std::uint8_t>((*pic)->Width);
  const auto h = static_cast<std::uint8_t>((*pic)->Height);
  if (index >= 0 && index < 4) {
    k.iconWidth[static_cast<std::size_t>(index)] = w;
    k.iconHeight[static_cast<std::size_t>(index)] = h;
  }
  return std::pair<int, int>{w, h};
}

namespace {

// What an icon's place reads of the icon pictures, looked up once for a
// whole table of icons: each owner's icon width and the flight icon's
// size at a zoom level. A lookup that fails is asked again, icon by icon.
class iconLooks {
 public:
  Result<int> width(Game& g, int owner) {
    const bool kept = owner >= 0 && owner < kOwners;
    if (kept && widthKnown_[static_cast<std::size_t>(owner)])
      return width_[static_cast<std::size_t>(owner)];
    auto pic = shipIconPicture(g, owner);
    if (!pic) return fail(pic.error());
    const int w = *pic ? (*pic)->Width : 0;
    if (kept) {
      widthKnown_[static_cast<std::size_t>(owner)] = true;
      width_[static_cast<std::size_t>(owner)] = w;
    }
    return w;
  }
  Result<std::pair<int, int>> flight(Game& g, int z) {
    if (flightZoom_ == z) return flight_;
    auto dim = shipIconDimensions(g, z);
    if (!dim) return fail(dim.error());
    flightZoom_ = z;
    flight_ = *dim;
    return flight_;
  }

 private:
  static constexpr int kOwners = 16;
  std::array<bool, kOwners> widthKnown_{};
  std::array<int, kOwners> width_{};
  int flightZoom_ = -1000;
  std::pair<int, int> flight_{};
};

Result<std::pair<int, int>> iconCoordsWith(Game& g, int icon, iconLooks& looks) {
  const State& s = *g.state;
  const shipIcon& ic = g.stacks->icon[static_cast<std::size_t>(icon)];
  const Ship& sh = shipsNodeShip(g, ic.node);
  const int z = zoomLevel(s);
  const int scale = s.CurMapScale > 0 ? s.CurMapScale : 10;
  if (sh.Status == 1) {
    auto dim = looks.flight(g, z);
    if (!dim) return fail(dim.error());
    return std::pair<int, int>{
        static_cast<std::int16_t>(sh.X - s.CurMapX) * 10 / scale - dim->first / 2 + 21,
        static_cast<std::int16_t>(sh.Y - s.CurMapY) * 10 / scale - dim->second / 2 + 21};
  }
  const int star = starAtPoint(s, sh.X, sh.Y);
  int sx = 0, sy = 0, d = 0;
  if (star >= 0) {
    const Star& st = s.Stars[static_cast<std::size_t>(star)];
    sx = mapScreenX(s, st.X);
    sy = mapScreenY(s, st.Y);
    d = starDiameter(z + st.Size);
  }
  auto width = looks.width(g, sh.Owner);
  if (!width) return fail(width.error());
  const int w = *width;
  const int left = sx - d / 2 - w / 2, top = sy - d / 2;
  switch (ic.slot) {
    case kSlotMain:
      return std::pair<int, int>{left + d + 1 - z, top - z};
    case kSlotDeparting: {
      const bool monster = sh.Owner >= 10 && (s.CurMapScale == 10 || s.CurMapScale == 15);
      return std::pair<int, int>{monster ? left - 1 + z : left + 1 + z, top - 1 - z};
    }
    case 2:
    case 3:
    case 4:
      return std::pair<int, int>{left + z, top - 1 - z + (11 - z) * (ic.slot - 1)};
    case kSlotFlight:
      return std::pair<int, int>{sh.X * 10 / scale, sh.Y * 10 / scale};
    default:
      return std::pair<int, int>{ic.x, ic.y};
  }
}

}  // namespace

Result<std::pair<int, int>> shipIconCoords(Game& g, int icon) {
  iconLooks looks;
  return iconCoordsWith(g, icon, looks);
}

void setShipIconXYs(Game& g) {
  shipStacks& k = *g.stacks;
  iconLooks looks;
  for (int i = k.iconCount - 1; i >= 0; --i) {
    auto at = iconCoordsWith(g, i, looks);
    if (!at) {
      Logf(g, "ship icon {}: {}", i, at.error().text());
      continue;
    }
    k.icon[static_cast<std::size_t>(i)].x = static_cast<std::int16_t>(at->first);
    k.icon[static_cast<std::size_t>(i)].y = static_cast<std::int16_t>(at->second);
  }
}

Result<void> drawShipIcons(Game& g, bool all) {
  shipStacks& k = *g.stacks;
  const int boxIcon = shipsFleetBoxOpen(g) ? iconOfStack(g, g.fb->stack) : -1;
  for (int i = k.iconCount - 1; i >= 0; --i) {
    auto at = shipIconCoords(g, i);
    if (!at) return fail(at.error());
    shipIcon& ic = k.icon[static_cast<std::size_t>(i)];
    ic.x = static_cast<std::int16_t>(at->first);
    ic.y = static_cast<std::int16_t>(at->second);
    auto pic = shipIconPicture(g, shipStackOwner(g, ic.node));
    if (!pic) return fail(pic.error());
    if (!*pic) continue;
    if (!all && (i == boxIcon || i == g.ms->mainScreenShipIconScanned)) continue;
    (*pic)->CurrentFrame = 0;
    if (auto r = engine::Draw(*g.e, ic.x, ic.y, **pic); !r) return r;
  }
  return {};
}

void drawScannedShipSeg(Game& g) {
  shipStacks& k = *g.stacks;
  const int i = g.ms->mainScreenShipIconScanned;
  if (i < 0 || i >= k.iconCount) return;
  const shipIcon& ic = k.icon[static_cast<std::size_t>(i)];
  auto pic = shipIconPicture(g, shipStackOwner(g, ic.node));
  if (!pic || !*pic) return;
  (*pic)->CurrentFrame = 0;
  (void)engine::Draw(*g.e, ic.x, ic.y, **pic);
}

bool enemyHeadingTowardOurColony(Game& g, int node) {
  const State& s = *g.state;
  const Ship& sh = shipsNodeShip(g, node);
  if (sh.Owner == s.PlayerNum || sh.Status == 0) return false;
  const int dest = sh.Location >= 1000 ? sh.Location - 1000 : sh.Location - 500;
  if (dest < 0 || dest >= s.NumStars) return false;
  const Star& st = s.Stars[static_cast<std::size_t>(dest)];
  if ((st.ColonyOwners >> s.PlayerNum & 1) != 0) return true;
  for (std::int16_t pl : st.Planets) {
    if (pl < 0) continue;
    const int c = s.planet(pl).Colony;
    if (c >= 0 && s.colony(c).IsOutpost != 0) return true;
  }
  return false;
}

void doShipDestinationLines(Game& g) {
  const State& s = *g.state;
  shipStacks& k = *g.stacks;
  static constexpr std::array<std::uint8_t, 8> kOwn{110, 111, 114, 116, 116, 114, 111, 110};
  static constexpr std::array<std::uint8_t, 8> kOther{73, 74, 77, 79, 79, 77, 74, 73};
  const int boxIcon = shipsFleetBoxOpen(g) ? iconOfStack(g, g.fb->stack) : -1;
  const int z = zoomLevel(s);
  for (int i = k.iconCount - 1; i >= 0; --i) {
    const shipIcon& ic = k.icon[static_cast<std::size_t>(i)];
    const Ship& sh = shipsNodeShip(g, ic.node);
    const int loc = sh.Location;
    const int dest = loc >= 1000 ? loc - 1000 : loc - 500;
    const bool own = sh.Owner == s.PlayerNum;
    bool qualifies = false;
    if (own) {
      qualifies = dest != s.NumStars;
    } else if (sh.Status != 0) {
      qualifies = g.settings.Data[3] == 1 || enemyHeadingTowardOurColony(g, ic.node);
    }
    if (i == boxIcon) qualifies = true;
    if (!qualifies || loc < 500 || loc > 1499 || dest < 0 || dest >= s.NumStars) continue;
    auto at = shipIconCoords(g, i);
    if (!at) {
      Logf(g, "ship line {}: {}", i, at.error().text());
      continue;
    }
    const Star& st = s.Stars[static_cast<std::size_t>(dest)];
    drawShipDestinationLine(g, mapScreenX(s, st.X), mapScreenY(s, st.Y), at->first, at->second,
                            own ? kOwn : kOther);
    if (loc < 1000) (void)printEtaOnShipIcon(g, ic.node, z, at->first, at->second);
  }
}

void drawShipDestinationLine(Game& g, int starX, int starY, int iconX, int iconY,
                             const std::array<std::uint8_t, 8>& colours) {
  if (g.currentScreen == 0 || g.currentScreen == 12 || g.currentScreen == 39) {
    const int z = zoomLevel(*g.state);
    int w = 0, h = 0;
    if (z <= 3) {
      auto dim = shipIconDimensions(g, 3 - z);
      if (!dim) return;
      w = dim->first, h = dim->second;
    }
    iconX += w / 2;
    iconY += h / 2;
  } else {
    iconX += 4;
    iconY += 4;
  }
  engine::DirectionalMultiColoredLine(
      g.e->V, static_cast<std::int16_t>(iconX), static_cast<std::int16_t>(iconY),
      static_cast<std::int16_t>(starX), static_cast<std::int16_t>(starY),
      g.ms->multiColoredLineStart, colours);
}

Result<void> printEtaOnShipIcon(Game& g, int node, int zoom, int x, int y) {
  const Ship& sh = shipsNodeShip(g, node);
  auto pic = shipIconPicture(g, sh.Owner);
  if (!pic || !*pic) return {};
  const auto colours = setPlayerFontStyle(g, sh.Owner, false);
  font::Printer& p = g.e->text->P;
  p.SetStyle(zoom < 2 ? 1 : 0, colours);
  const std::string text = cSprintf(hMessage(g, 307), {std::int64_t{sh.ETA}});
  return g.e->text->PrintRight(x + (*pic)->Width, y + (*pic)->Height, text);
}

int shipIconCount(Game& g) { return g.stacks->iconCount; }

std::vector<std::int16_t> stackFirstShips(Game& g) {
  const shipStacks& k = *g.stacks;
  std::vector<std::int16_t> out;
  for (int st = 0; st < k.count; ++st)
    out.push_back(k.node[static_cast<std::size_t>(k.start[static_cast<std::size_t>(st)])].ship);
  return out;
}

int iconOfStack(Game& g, int stack) {
  const shipStacks& k = *g.stacks;
  if (stack < 0 || stack >= k.count) return -1;
  const std::int16_t first = k.start[static_cast<std::size_t>(stack)];
  for (int i = 0; i < k.iconCount; ++i) {
    if (k.icon[static_cast<std::size_t>(i)].node == first) return i;
  }
  return -1;
}

}  // namespace starmantle::game
