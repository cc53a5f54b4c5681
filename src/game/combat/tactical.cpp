// The tactical battle's record, its combat memory and the record queries
// every combat rule uses.
#include "game/combat/tactical.h"

#include <algorithm>
#include <utility>

#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"

namespace starmantle::game {

// The old record is replaced here, so references to it must not be used past this call. Views need
// taking again too: the memory block may be reused, and a write through an old view would not
// raise the new record's used ends.
tactical& newTactical(Game& g) {
  recordPtr<tactical> t =
      g.tc && g.tc->grid.untouched()
          ? recordPtr<tactical>(new tactical(std::move(g.tc->grid)),
                                recordDelete<tactical>{[](tactical* p) { delete p; }})
          : newRecord<tactical>();
  if (g.tc) {
    t->ordnance = g.tc->ordnance;
    t->fighterBomb = g.tc->fighterBomb;
    t->fighterBeam = g.tc->fighterBeam;
    if (g.tc->mem.size() == kCombatMemorySize) {
      // Bombardments come one after another: the block is cleared only
      // where the last battle was served views of it.
      t->mem = std::move(g.tc->mem);
      const auto from = t->mem.begin();
      // Serving records 0 to 2 leaves an end of 939, so 939 of the 156,813 bytes are cleared.
      std::fill(from, from + static_cast<std::ptrdiff_t>(g.tc->shipsUsedEnd), std::uint8_t{0});
      // The end stays 0 when no slot was served, which would put the fill's end before its start.
      if (g.tc->missilesUsedEnd > std::size_t{kMissileBlock})
        std::fill(from + kMissileBlock, from + static_cast<std::ptrdiff_t>(g.tc->missilesUsedEnd),
                  std::uint8_t{0});
    }
  }
  if (t->mem.size() != kCombatMemorySize) t->mem.assign(kCombatMemorySize, 0);
  // Must follow the clearing, which zeroes this word whenever record 210 or a later one was
  // served.
  byteRecord(t->mem).set32(kMissileBlockSizeAt, kMissileBlockSize);
  g.tc = std::move(t);
  return *g.tc;
}

tactical& tacticalOf(Game& g) { return g.tc ? *g.tc : newTactical(g); }

tship tspServed(Game& g, int i) {
  tactical& t = tacticalOf(g);
  // An index in range arrives from tsp when g.tc was still empty. The end has to rise here as it
  // does there, or the next battle would inherit what is written.
  if (i >= 0 && i < kTships) {
    const std::size_t at = static_cast<std::size_t>(i) * kTshipSize;
    t.shipsUsedEnd = std::max(t.shipsUsedEnd, at + kTshipSize);
    return tship(std::span(t.mem).subspan(at, kTshipSize));
  }
  logOnce(g, "combat: a ship record outside the battle's 501 is served from one of its own");
  // The key is the index cut to 16 bits, so -1 and 65535 share a record. First use inserts zeroed
  // bytes, and inserting into a std::map leaves views of other entries valid.
  return tship(t.far[static_cast<std::int16_t>(i)]);
}

tmissile mslServed(Game& g, int i) {
  tactical& t = tacticalOf(g);
  if (i >= 0 && i < kTmissiles) {
    const std::size_t at = kMissileBlock + static_cast<std::size_t>(i) * kTmissileSize;
    // Slots keep their own end, so using slot 0 alone costs the next battle 26 cleared bytes, not
    // everything before it.
    t.missilesUsedEnd = std::max(t.missilesUsedEnd, at + kTmissileSize);
    return tmissile(std::span(t.mem).subspan(at, kTmissileSize));
  }
  logOnce(g, "combat: a missile slot outside the battle's 300 is served from one of its own");
  return tmissile(t.farMis[static_cast<std::int16_t>(i)]);
}

bool combatShipHasSpecial(Game& g, int i, int s) {
  const tship t = tsp(g, i);
  return t.testBit(tsSpecials, s) && !t.testBit(tsDamagedSpecials, s);
}

// Zeroed memory counts as held, since only -1 means no holder; a new record needs -1 written in
// both holder bytes first.
bool shipInStasis(Game& g, int i) { return tsp(g, i).i8(tsStasisHolder) != -1; }
bool shipInBlackHole(Game& g, int i) { return tsp(g, i).i8(tsBhgHolder) != -1; }
bool beingCaptured(Game& g, int i) { return (tsp(g, i).u8(tsTurnFlags) & kBeingCaptured) != 0; }
bool usedTeleporter(Game& g, int i) { return (tsp(g, i).u8(tsTurnFlags) & kJumped) != 0; }
bool alreadyBoarded(Game& g, int i) { return (tsp(g, i).u8(tsTurnFlags) & kSentMarines) != 0; }

int doesCombatPlanetHaveDefenses(Game& g) {
  const int c = tacticalOf(g).colony;
  if (c < 0) return 0;
  const Colony& col = g.state->colony(c);
  int bits = 0;
  for (const auto& [building, bit] : {std::pair{26, 1}, {27, 2}, {42, 4}, {47, 8}})
    if (col.Buildings[static_cast<std::size_t>(building)] != 0) bits |= bit;
  return bits;
}

std::int16_t fighterTypeWord(Game& g, int k) {
  const tactical& t = tacticalOf(g);
  // As unsigned, -1 becomes a huge value and fails both range tests, so negatives need no test of
  // their own.
  const auto u = static_cast<unsigned>(k);
  if (u < 9) return t.fighterBomb[u];
  if (u < 18) return t.fighterBeam[u - 9];
  logOnce(g, "combat: a fighter weapon word outside 0..17 reads 0");
  return 0;
}

// The view is passed by value, yet the writes land in the record's own bytes. k must be 0..7:
// mount 7 fills bytes 159 to 169, right up to tsStructure at 170.
void setWeaponMount(tship t, int k, int weapon, int mods, int ammo, int count, int arc) {
  const int m = tw(k);
  t.set16(m + mountWeapon, weapon);
  t.set8(m + mountCount, count);
  t.set8(m + mountArc, arc);
  t.set16(m + mountMods, mods);
  t.set16(m + mountAmmo, ammo);
  t.set8(m + mountOn, 1);
  t.set8(m + mountShots, count);
  t.set8(m + mountMode, 0);
}

}  // namespace starmantle::game
