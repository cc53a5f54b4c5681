// The arena's ship and geometry tables: each warship's strength against
// every empire, who arrives where within ten turns, what strength each
// empire could bring to each star, the stars each empire reaches, travel
// times, and the usable warships in a fixed order with the refit
// candidates.
#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "clib/qsort.h"
#include "game/ai/analysis.h"
#include "game/ai/fleets.h"
#include "game/ai/services.h"
#include "game/core/game.h"
#include "game/design/services.h"
#include "game/galaxy/moveorders.h"

namespace starmantle::game {
namespace {

// The star whose position is the ship's, scanning from star 0; -1 none.
int aitablesStarAtShip(const State& s, const Ship& sh) {
  for (int i = 0; i < nStars(s); ++i) {
    const Star& st = s.Stars[static_cast<std::size_t>(i)];
    if (st.X == sh.X && st.Y == sh.Y) return i;
  }
  return -1;
}

std::int64_t pos16(int owner, int star, int player, int turn) {
  return star * 2560 + owner * 320 + player * 40 + turn * 4;
}

constexpr std::size_t kPossibleRowBytes = (kMaxStars + 15) / 16 * 16;

// Per number of turns 0..9, the stars (0..63 in the first word) that some
// empire of `reach` meets after that many `turns`.
void possibleStarsByTurns(const std::array<std::uint8_t, kPossibleRowBytes>& reach,
                          const std::array<std::uint8_t, kPossibleRowBytes>& turns,
                          std::array<std::array<std::uint64_t, 2>, 10>& byTurns) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (std::size_t k = 0; k < kPossibleRowBytes; k += 16) {
    const __m128i who = _mm_loadu_si128(reinterpret_cast<const __m128i*>(reach.data() + k));
    const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i*>(turns.data() + k));
    const __m128i none = _mm_cmpeq_epi8(who, zero);
    for (int t = 0; t <= 9; ++t) {
      const __m128i hit =
          _mm_andnot_si128(none, _mm_cmpeq_epi8(n, _mm_set1_epi8(static_cast<char>(t))));
      const auto bits = static_cast<std::uint16_t>(_mm_movemask_epi8(hit));
      byTurns[static_cast<std::size_t>(t)][k / 64] |= std::uint64_t{bits} << (k % 64);
    }
  }
#else
  for (std::size_t k = 0; k < kPossibleRowBytes; ++k) {
    if (reach[k] != 0 && turns[k] <= 9) byTurns[turns[k]][k / 64] |= std::uint64_t{1} << (k % 64);
  }
#endif
}

// A key for the ships alike in strengths: the fields that tell designs
// apart in practice (cost, build date, size and first weapon) and
// the rest of the ship's own. Ships under one key are still checked whole.
std::uint64_t strengthsKey(const Ship& sh) {
  const save::Design& d = sh.Design;
  const std::uint64_t a = static_cast<std::uint8_t>(sh.Owner) | std::uint64_t{sh.CrewLevel} << 8 |
                          std::uint64_t{static_cast<std::uint16_t>(sh.Officer)} << 16 |
                          std::uint64_t{static_cast<std::uint16_t>(sh.StructureDamage)} << 32 |
                          std::uint64_t{static_cast<std::uint16_t>(sh.ArmorDamage)} << 48;
  const std::uint64_t b = std::uint64_t{static_cast<std::uint16_t>(d.Cost)} |
                          std::uint64_t{d.BuildDate} << 16 | std::uint64_t{d.Size} << 32 |
                          std::uint64_t{static_cast<std::uint16_t>(d.Weapons[0].Weapon)} << 40;
  const std::uint64_t h = (a ^ 0x9E3779B97F4A7C15ull) * 0xBF58476D1CE4E5B9ull;
  return (h ^ h >> 31 ^ b) * 0x94D049BB133111EBull;
}

// A warship's strengths as an analysis worked them out, with all they
// rest on: the ship's own fields (all that tells alike ships apart), what its
// owner's technologies and picks gave the estimate, and the estimate's
// parts. Without strategic combat nothing else goes in, but the program's
// tables and the targets' defences and shields.
struct shipStrengthsWorked {
  std::int8_t owner = 0;
  std::uint8_t crewLevel = 0;
  std::int16_t officer = 0, structureDamage = 0, armorDamage = 0;
  save::Design design{};
  // The owner's best shield, best point-defence weapon and best bomb
  // standing in for the fitted ones (-1 where no slot asks), and attack
  // pick.
  int bestShield = -1, pointDefence = -1, bomb = -1, attackPick = 0;
  shipStrengthParts parts;
  std::array<std::uint16_t, kMaxPlayers> v{}, inNebula{};
  std::array<std::uint16_t, 4> bombs{};

  bool alike(const Ship& sh) const {
    return owner == sh.Owner && crewLevel == sh.CrewLevel && officer == sh.Officer &&
           structureDamage == sh.StructureDamage && armorDamage == sh.ArmorDamage &&
           sameDesign(design, sh.Design);
  }
  // Design's operator==, the leading bytes (no padding among them) at once.
  static bool sameDesign(const save::Design& a, const save::Design& b) {
    // Designs alike byte for byte are alike field for field (the other way
    // round, the padding bytes may differ).
    if (std::memcmp(&a, &b, sizeof(save::Design)) == 0) return true;
    constexpr std::size_t kBytes = offsetof(save::Design, Specials) + sizeof(a.Specials);
    static_assert(offsetof(save::Design, Name) == 0 && kBytes == 28 &&
                  offsetof(save::Design, Armor) + 1 == offsetof(save::Design, Specials));
    if (std::memcmp(&a, &b, kBytes) != 0) return false;
    for (std::size_t k = 0; k < a.Weapons.size(); ++k) {
      const save::WeaponSlot& x = a.Weapons[k];
      const save::WeaponSlot& y = b.Weapons[k];
      if (x.Weapon != y.Weapon || x.Count != y.Count || x.Working != y.Working || x.Arc != y.Arc ||
          x.Mods != y.Mods || x.Ammo != y.Ammo)
        return false;
    }
    return a.Picture == b.Picture && a.Builder == b.Builder && a.Cost == b.Cost &&
           a.CombatSpeed == b.CombatSpeed && a.BuildDate == b.BuildDate;
  }
};

// What an owner's technologies and picks give a ship's estimate, as
// prepareShipStrength looks them up (through reads for an empire), for a
// design with a point-defence slot and a bomb slot or without.
void strengthsOwnerInputs(Game& g, shipStrengthReads& reads, int o, bool pointDefence, bool bomb,
                          shipStrengthsWorked& w) {
  const bool empire = o >= 0 && o < kMaxPlayers;
  const auto kept = [&](std::array<int, kMaxPlayers>& table, auto lookUp) {
    if (!empire) return lookUp();
    int& k = table[static_cast<std::size_t>(o)];
    if (k < 0) k = lookUp();
    return k;
  };
  w.bestShield = kept(reads.bestShield, [&] { return bestShipShield(g, o); });
  w.pointDefence = pointDefence
                       ? kept(reads.bestPointDefence, [&] { return bestPointDefenseWeapon(g, o); })
                       : -1;
  static constexpr int kBombKinds[] = {3};
  w.bomb = bomb && o <= 7 ? bestWeapon(g, o, 21, kBombKinds) : -1;
  w.attackPick = empire ? g.state->player(o).Picks[7] : 0;
}

// The strengths the last analysis worked out (without strategic combat),
// found by key as in the analysis, and the targets they were worked out
// against. They hold for the game whose analyses keep turns in `turns`
// and for the tables of `exe`.
struct shipStrengthsKeep {
  static constexpr std::size_t kSlots = std::bit_ceil(std::size_t{2} * kMaxShips);
  const void* exe = nullptr;
  const void* turns = nullptr;
  int players = -1;
  unsigned eliminated = 0;
  std::array<std::int16_t, kMaxPlayers> dcv{};
  std::array<std::uint16_t, kMaxPlayers> shieldValue{};
  // The ships worked out by one analysis, the first under each key found
  // by open addressing in a table at least twice as large as the ships
  // (keys only where slotWorked holds one): the last analysis's, and the
  // other for the next one.
  struct byKey {
    std::vector<shipStrengthsWorked> worked;
    std::array<std::uint64_t, kSlots> slotKey;
    std::array<std::int16_t, kSlots> slotWorked;
    byKey() { slotWorked.fill(-1); }
  };
  std::array<byKey, 2> sets;
  std::size_t last = 0;
};

shipStrengthsKeep& keptShipStrengths() {
  // On the heap: a thread-local object takes its room from the stack of
  // every thread.
  thread_local const auto kept = std::make_unique<shipStrengthsKeep>();
  return *kept;
}

}  // namespace

void aiShipStrengthsAndEnroute(Game& g) {
  State& s = *g.state;
  aiArena& ai = arena(g);
  const auto t0 = aiArena::at(shipStrengths);
  const auto t1 = aiArena::at(shipNebulaStrengths);
  const auto t16 = aiArena::at(arrivingStrengths);
  const auto t17 = aiArena::at(arrivingFlags);
  const auto t18 = aiArena::at(humanArriving);
  const auto t19 = aiArena::at(visibleShips);
  const auto t12 = aiArena::at(playerInfo);
  // Each target's defence and best shield stay the same through the loop.
  std::array<std::int16_t, kMaxPlayers> dcv{};
  std::array<std::uint16_t, kMaxPlayers> shieldValue{};
  for (int p = nPlayers(s) - 1; p >= 0; --p) {
    if (s.Players[static_cast<std::size_t>(p)].Eliminated) continue;
    dcv[static_cast<std::size_t>(p)] = baseGenericDcv(g, p);
    shieldValue[static_cast<std::size_t>(p)] = bestShipShieldValue(g, p);
  }
  // Targets alike in defence (and in shield) meet the same strength from a
  // ship: the first of them stands for the rest.
  std::array<int, kMaxPlayers> alike{};
  std::array<int, kMaxPlayers> alikeDefence{};
  for (int p = 0; p < kMaxPlayers; ++p) {
    const auto at = static_cast<std::size_t>(p);
    alike[at] = alikeDefence[at] = p;
    for (int q = p - 1; q >= 0; --q) {
      const auto qt = static_cast<std::size_t>(q);
      if (dcv[qt] != dcv[at]) continue;
      alikeDefence[at] = q;
      if (shieldValue[qt] == shieldValue[at]) alike[at] = q;
    }
  }
  // No technology and no weapon record changes through the loop.
  shipStrengthReads reads;
  // Without strategic combat an estimate leaves the ship as it is: a
  // warship alike in all its strengths rest on to one worked out before
  // takes that one's strengths (by key, then checked whole).
  using alikeStrengths = shipStrengthsWorked;
  shipStrengthsKeep& keep = keptShipStrengths();
  const shipStrengthsKeep::byKey& before = keep.sets[keep.last];
  shipStrengthsKeep::byKey& now = keep.sets[1 - keep.last];
  std::vector<alikeStrengths>& worked = now.worked;
  worked.clear();
  worked.reserve(static_cast<std::size_t>(std::max(nShips(s), 0)));
  // The first ship worked out under each key.
  constexpr std::size_t kSlots = shipStrengthsKeep::kSlots;
  std::array<std::uint64_t, kSlots>& slotKey = now.slotKey;
  std::array<std::int16_t, kSlots>& slotWorked = now.slotWorked;
  slotWorked.fill(-1);
  // The index in worked of the key's first ship, entering `next` under a
  // key not seen before (added then true).
  const auto workedByKey = [&](std::uint64_t key, int next) {
    std::size_t at = static_cast<std::size_t>(key ^ key >> 29) & (kSlots - 1);
    while (slotWorked[at] >= 0 && slotKey[at] != key) at = (at + 1) & (kSlots - 1);
    if (slotWorked[at] >= 0) return std::pair{static_cast<int>(slotWorked[at]), false};
    slotKey[at] = key;
    slotWorked[at] = static_cast<std::int16_t>(next);
    return std::pair{next, true};
  };
  const bool strategic = g.settings.Data[216] != 0;
  // The last analysis's strengths (without strategic combat, from the same
  // tables) stand for a ship alike in all they rest on; those against the
  // targets too while every target's defence and shield are the same.
  // A game's first analysis (its turns not yet kept) takes nothing, as
  // another game's record may have stood at the same place.
  const aiArena::starTurnsMemo* turns = ai.starTurnsKept.get();
  const bool carried = !strategic && keep.exe == g.exe.get() && turns != nullptr &&
                       keep.turns == turns && turns->stars >= 0;
  unsigned eliminated = 0;
  for (int p = 0; p < kMaxPlayers; ++p)
    if (s.Players[static_cast<std::size_t>(p)].Eliminated) eliminated |= 1u << p;
  const bool sameTargets = carried && keep.players == nPlayers(s) &&
                           keep.eliminated == eliminated && keep.dcv == dcv &&
                           keep.shieldValue == shieldValue;
  const auto lastWorked = [&](std::uint64_t key, const Ship& sh) -> const alikeStrengths* {
    std::size_t at = static_cast<std::size_t>(key ^ key >> 29) & (kSlots - 1);
    while (before.slotWorked[at] >= 0 && before.slotKey[at] != key) at = (at + 1) & (kSlots - 1);
    if (before.slotWorked[at] < 0) return nullptr;
    const alikeStrengths& w = before.worked[static_cast<std::size_t>(before.slotWorked[at])];
    return w.alike(sh) ? &w : nullptr;
  };
  // A ship's strengths (ships 0..499, players 0..7) lie inside tables 0, 1
  // and 2, which an analysis's block holds whole: they are written straight.
  const bool whole = ai.mem.size() == kArenaSize;
  const auto put16 = [&](std::int64_t at, std::uint16_t v) {
    if (!whole) return ai.setU16(at, v);
    ai.mem[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(v);
    ai.mem[static_cast<std::size_t>(at) + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  // Each empire's strengths against each other, summed over its ships
  // (wrapping at 32 bits, so the order of the additions does not matter)
  // and added to the table once.
  std::array<std::array<std::uint32_t, kMaxPlayers>, kMaxPlayers> fleetSums{};
  // The targets: players not eliminated.
  unsigned targets = 0;
  for (int p = nPlayers(s) - 1; p >= 0; --p) {
    if (!s.Players[static_cast<std::size_t>(p)].Eliminated) targets |= 1u << p;
  }
  // A ship's parts, kept out of the loop: the ships whose strengths are
  // entered as worked out before never read them.
  shipStrengthParts parts;
  for (int i = nShips(s) - 1; i >= 0; --i) {
    const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (sh.Status >= 3) continue;
    int place = sh.Location;
    int eta = 0;
    if (sh.Status == 1) {
      place = sh.Location - 500, eta = sh.ETA;
    } else if (sh.Status == 2) {
      place = aitablesStarAtShip(s, sh);
    }
    if (place >= s.NumStars) continue;
    const bool onMap = place >= 0;
    const bool nebula = onMap && s.Stars[static_cast<std::size_t>(place)].InNebula != 0;
    const int owner = sh.Owner;
    const bool empire = owner >= 0 && owner < kMaxPlayers;
    if (empire && onMap && eta < 10 && isHuman(s.Players[static_cast<std::size_t>(owner)]))
      ai.setU8(t18 + place * 10 + eta, 1);
    const bool warship = sh.Design.Type == 0;
    const alikeStrengths* same = nullptr;
    alikeStrengths* fresh = nullptr;
    // Without strategic combat an estimate does not change the ship, so its
    // own half is worked out once for all targets (made afresh below when
    // not prepared here).
    bool prepared = false;
    bool planetary = false;
    bool marked = false;
    // Without strategic combat, the planetary strengths come with the parts.
    std::array<std::uint16_t, 4> bombs{};
    if (warship && !strategic) {
      const std::uint64_t key = strengthsKey(sh);
      const auto [k, added] = workedByKey(key, static_cast<int>(worked.size()));
      if (added) {
        fresh = &worked.emplace_back();
        // An officer's skills may change from one analysis to the next.
        const alikeStrengths* last = carried && sh.Officer < 0 ? lastWorked(key, sh) : nullptr;
        if (last != nullptr) {
          // The same design asks for the same stand-ins.
          strengthsOwnerInputs(g, reads, owner, last->pointDefence >= 0, last->bomb >= 0, *fresh);
          if (fresh->bestShield != last->bestShield || fresh->pointDefence != last->pointDefence ||
              fresh->bomb != last->bomb || fresh->attackPick != last->attackPick)
            last = nullptr;
        }
        if (last != nullptr) {
          *fresh = *last;
          if (sameTargets) {
            same = fresh;
          } else {
            parts = fresh->parts, bombs = fresh->bombs, prepared = true;
          }
        } else {
          fresh->owner = sh.Owner, fresh->crewLevel = sh.CrewLevel, fresh->officer = sh.Officer;
          fresh->structureDamage = sh.StructureDamage, fresh->armorDamage = sh.ArmorDamage;
          fresh->design = sh.Design;
          parts = prepareShipStrength(g, i, &reads, &bombs), prepared = true;
          bool pointDefence = false, bomb = false;
          for (const save::WeaponSlot& slot : sh.Design.Weapons) {
            if ((slot.Mods & 0x40) != 0) continue;
            pointDefence = pointDefence || slot.Weapon == 31;
            bomb = bomb || slot.Weapon == 29 || slot.Weapon == 30;
          }
          strengthsOwnerInputs(g, reads, owner, pointDefence, bomb, *fresh);
          fresh->parts = parts;
        }
      } else if (const alikeStrengths& w = worked[static_cast<std::size_t>(k)]; w.alike(sh)) {
        same = &w;
      }
    }
    if (same != nullptr && whole && std::endian::native == std::endian::little) {
      // The worked-out strengths entered for all targets at once.
      const unsigned to = targets & ~(owner >= 0 && owner < kMaxPlayers ? 1u << owner : 0u);
      if (to == 0) continue;
      // A lane per target, all of a row at once.
      using lanes16 = std::uint16_t __attribute__((vector_size(16)));
      using lanes32 = std::uint32_t __attribute__((vector_size(32)));
      constexpr lanes16 kBits = {1, 2, 4, 8, 16, 32, 64, 128};
      const lanes16 mask = (kBits & static_cast<std::uint16_t>(to)) != 0;
      const auto enter = [&](std::int64_t at, const std::array<std::uint16_t, kMaxPlayers>& v) {
        lanes16 row, by;
        std::uint8_t* const b = ai.mem.data() + at;
        std::memcpy(&row, b, sizeof row);
        std::memcpy(&by, v.data(), sizeof by);
        row = (by & mask) | (row & ~mask);
        std::memcpy(b, &row, sizeof row);
        return by & mask;
      };
      const lanes16 v = enter(t0 + i * 16, same->v);
      enter(t1 + i * 16, same->inNebula);
      std::memcpy(ai.mem.data() + aiArena::at(shipPlanetStrengths) + i * 8, same->bombs.data(),
                  sizeof same->bombs);
      if (!empire) continue;
      auto& sums = fleetSums[static_cast<std::size_t>(owner)];
      lanes32 sum;
      std::memcpy(&sum, sums.data(), sizeof sum);
      sum += __builtin_convertvector(v, lanes32);
      std::memcpy(sums.data(), &sum, sizeof sum);
      if (!onMap) continue;
      if (eta < 10) {
        const auto& v = nebula ? same->inNebula : same->v;
        if (eta >= 0) {
          // Turns 0..9 at a star of the galaxy lie inside table 16.
          std::uint8_t* const row = ai.mem.data() + t16 + pos16(owner, place, 0, eta);
          for (unsigned rest = to; rest != 0; rest &= rest - 1) {
            const int p = std::countr_zero(rest);
            std::uint32_t sum;
            std::memcpy(&sum, row + p * 40, sizeof sum);
            sum += v[static_cast<std::size_t>(p)];
            std::memcpy(row + p * 40, &sum, sizeof sum);
          }
        } else {
          for (unsigned rest = to; rest != 0; rest &= rest - 1) {
            const int p = std::countr_zero(rest);
            const std::int64_t at = t16 + pos16(owner, place, p, eta);
            ai.setU32(at, ai.u32(at) + v[static_cast<std::size_t>(p)]);
          }
        }
        ai.setU8(t17 + place * 80 + owner * 10 + eta, 1);
      }
      if (s.Players[static_cast<std::size_t>(owner)].Picks[28] == 0 &&
          ai.u8(t19 + place * 8 + owner) == 0 && !shipHasStealthDevice(s, i))
        ai.setU8(t19 + place * 8 + owner, 1);
      continue;
    }
    if (!prepared) parts = shipStrengthParts{};
    // The strengths worked out so far against targets standing for others
    // (bit per target), while the ship's half stays the same.
    std::array<std::uint32_t, kMaxPlayers> found{}, foundInNebula{};
    unsigned known = 0, knownInNebula = 0;
    const auto strength = [&](int p, bool inNebula) {
      const auto at = static_cast<std::size_t>(p);
      const int shield = inNebula ? 0 : shieldValue[at];
      if (parts.strategic) return finishShipStrength(parts, dcv[at], shield);
      const auto by = static_cast<std::size_t>(inNebula ? alikeDefence[at] : alike[at]);
      unsigned& done = inNebula ? knownInNebula : known;
      auto& value = inNebula ? foundInNebula[by] : found[by];
      if ((done >> by & 1) == 0) {
        value = finishShipStrength(parts, dcv[at], shield);
        done |= 1u << by;
      }
      return value;
    };
    for (int p = nPlayers(s) - 1; p >= 0; --p) {
      if (p == owner || s.Players[static_cast<std::size_t>(p)].Eliminated) continue;
      if (warship) {
        const auto at = static_cast<std::size_t>(p);
        std::uint16_t v = 0;
        std::uint16_t vInNebula = 0;
        if (same != nullptr) {
          v = same->v[at];
          vInNebula = same->inNebula[at];
          put16(t0 + i * 16 + p * 2, v);
        } else {
          if (!prepared || parts.strategic)
            parts = prepareShipStrength(g, i, &reads, &bombs), prepared = true;
          v = static_cast<std::uint16_t>(strength(p, false));
          put16(t0 + i * 16 + p * 2, v);
        }
        if (empire) fleetSums[static_cast<std::size_t>(owner)][at] += v;
        const std::int64_t planetAt = aiArena::at(shipPlanetStrengths) + i * 8;
        if (same != nullptr) {
          put16(t1 + i * 16 + p * 2, vInNebula);
          if (!planetary) {
            for (int j = 0; j < 4; ++j)
              put16(planetAt + j * 2, same->bombs[static_cast<std::size_t>(j)]);
          }
        } else {
          if (parts.strategic) parts = prepareShipStrength(g, i, &reads);
          vInNebula = static_cast<std::uint16_t>(strength(p, true));
          put16(t1 + i * 16 + p * 2, vInNebula);
          if (parts.strategic || (!planetary && !parts.valid)) {
            shipStrengthVsPlanetaryShield(g, i, planetAt);
          } else if (!planetary) {
            for (int j = 0; j < 4; ++j) put16(planetAt + j * 2, bombs[static_cast<std::size_t>(j)]);
          }
          if (fresh != nullptr) {
            fresh->v[at] = v;
            fresh->inNebula[at] = vInNebula;
            if (!planetary) {
              for (int j = 0; j < 4; ++j)
                fresh->bombs[static_cast<std::size_t>(j)] =
                    static_cast<std::uint16_t>(ai.u16(planetAt + j * 2));
            }
          }
        }
        planetary = true;
        if (empire && onMap && eta < 10) {
          const std::int64_t at = t16 + pos16(owner, place, p, eta);
          ai.setU32(at, ai.u32(at) + (nebula ? vInNebula : v));
        }
      }
      // The ship's arrival and sighting marks are the same for every
      // target, as long as the ship stays the same.
      if (empire && onMap && (!marked || parts.strategic)) {
        marked = true;
        if (eta < 10) ai.setU8(t17 + place * 80 + owner * 10 + eta, 1);
        if (s.Players[static_cast<std::size_t>(owner)].Picks[28] == 0 &&
            ai.u8(t19 + place * 8 + owner) == 0 && !shipHasStealthDevice(s, i))
          ai.setU8(t19 + place * 8 + owner, 1);
      }
      // Past its marks, a ship other than a warship has nothing more to
      // enter for the other targets.
      if (!warship) break;
    }
  }
  for (int o = 0; o < kMaxPlayers; ++o) {
    for (int p = 0; p < kMaxPlayers; ++p) {
      const std::uint32_t v = fleetSums[static_cast<std::size_t>(o)][static_cast<std::size_t>(p)];
      if (v == 0) continue;
      const std::int64_t sum = t12 + o * 58 + 26 + p * 4;
      ai.setU32(sum, ai.u32(sum) + v);
    }
  }
  if (strategic) {
    keep.exe = nullptr;
    return;
  }
  keep.exe = g.exe.get();
  keep.turns = turns;
  keep.players = nPlayers(s);
  keep.eliminated = eliminated;
  keep.dcv = dcv;
  keep.shieldValue = shieldValue;
  keep.last = 1 - keep.last;
}

possibleAtOnce aiPossibleShipStrengths(Game& g) {
  State& s = *g.state;
  aiArena& ai = arena(g);
  // The table is cleared where the last builder (of this block) wrote it,
  // or whole where that is not known.
  auto& kept = ai.starTurnsKept;
  if (kept && kept->possibleKnown && ai.mem.size() == kArenaSize) {
    std::uint8_t* const table = ai.mem.data() + aiArena::at(possibleStrengths);
    for (int t = 0; t < kMaxStars; ++t) {
      for (unsigned rest = kept->possibleWritten[static_cast<std::size_t>(t)]; rest != 0;
           rest &= rest - 1)
        std::fill_n(table + pos16(std::countr_zero(rest), t, 0, 0), 320, 0);
    }
  } else {
    ai.clear(possibleStrengths);
  }
  // Each strength is entered once, at the first turn its ship could be at
  // the star; the sums over the turns are made in place at the end (sums
  // wrap at 32 bits either way, so the order of the additions does not
  // matter).
  const auto t10 = aiArena::at(possibleStrengths);
  // Per star, the owners whose ships could be there; per star and owner,
  // the players whose rows were entered.
  std::array<std::uint8_t, kMaxStars> entered{};
  std::array<std::array<std::uint8_t, kMaxPlayers>, kMaxStars> enteredFor{};
  const int stars = nStars(s);
  const int players = nPlayers(s);
  // The analysis's arena holds every table whole.
  const bool whole = ai.mem.size() == kArenaSize;
  // Ships of one owner at one place (and with the same drive special) meet
  // the others at the same stars after the same turns: each such row of
  // stars is worked out once.
  // (Both rows run on past the stars to a whole number of 16-byte blocks,
  // reaching no star there.)
  struct row {
    std::array<std::uint8_t, kPossibleRowBytes> reach{};  // bit per other empire
    std::array<std::uint8_t, kPossibleRowBytes> turns{};
    // Per number of turns 0..9, the stars some other empire meets the
    // ship at after that many (0..63 in the first word).
    std::array<std::array<std::uint64_t, 2>, 10> byTurns{};
  };
  std::vector<row> rows;
  rows.reserve(static_cast<std::size_t>(std::max<int>(ai.nAllShips, 0)));
  std::vector<std::int16_t> rowOf(std::size_t{kMaxPlayers} * kMaxStars * 2, -1);
  struct shipGroup {
    int row;
    int eta;
    int owner;
    std::array<std::uint32_t, kMaxPlayers> strength;
  };
  std::vector<shipGroup> groups;
  // By row and arrival turn (0..9).
  std::vector<std::int16_t> groupOf;
  for (int i = ai.nAllShips - 1; i >= 0; --i) {
    const int ship = ai.u16(aiArena::at(allShips) + 2 * i);
    if (ship >= kMaxShips) continue;
    const Ship& sh = s.Ships[static_cast<std::size_t>(ship)];
    const int owner = sh.Owner;
    int place;
    int eta = 0;
    if (sh.Location < s.NumStars) {
      place = sh.Location;
    } else if (sh.Location >= 1000) {
      place = aitablesStarAtShip(s, sh);
    } else {
      place = sh.Location - 500, eta = sh.ETA;
    }
    if (place < 0 || place >= stars || owner < 0 || owner >= kMaxPlayers) continue;
    const auto src =
        aiArena::at(s.Stars[static_cast<std::size_t>(place)].InNebula != 0 ? shipNebulaStrengths
                                                                           : shipStrengths);
    const bool any = (sh.Design.Specials[1] >> 3 & 1) != 0;
    std::int16_t& known =
        rowOf[static_cast<std::size_t>((owner * kMaxStars + place) * 2 + (any ? 1 : 0))];
    if (known < 0) {
      // The stars some other empire could meet the ship at: their travel
      // times are asked once each (every answer is kept in table 7 all the
      // same).
      known = static_cast<std::int16_t>(rows.size());
      row& r = rows.emplace_back();
      const unsigned others = ((1u << players) - 1) & ~(1u << owner);
      if (whole) {
        const std::uint8_t* const mask = ai.mem.data() + aiArena::at(extendedRangeMask);
        const auto o = static_cast<std::uint8_t>(others);
        for (int t = 0; t < stars; ++t)
          r.reach[static_cast<std::size_t>(t)] = static_cast<std::uint8_t>(mask[t] & o);
        r.reach[static_cast<std::size_t>(place)] = o;
      } else {
        for (int t = 0; t < stars; ++t) {
          const unsigned who =
              (t == place ? 0xFFu : ai.u8(aiArena::at(extendedRangeMask) + t)) & others;
          r.reach[static_cast<std::size_t>(t)] = static_cast<std::uint8_t>(who);
        }
      }
      playerNTurnsRowWithIntermediate(g, ai, owner, place, any, stars, r.reach.data(),
                                      r.turns.data());
      possibleStarsByTurns(r.reach, r.turns, r.byTurns);
    }
    // Ships of one row and arrival turn add their strengths together and
    // are spread over the row's stars once; a ship ten or more turns away
    // reaches no star in time.
    if (eta > 9) continue;
    if (groupOf.size() < rows.size() * 10) groupOf.resize(rows.size() * 10, -1);
    std::int16_t& group = groupOf[static_cast<std::size_t>(known * 10 + eta)];
    if (group < 0) {
      group = static_cast<std::int16_t>(groups.size());
      groups.push_back({known, eta, owner, {}});
    }
    auto& v = groups[static_cast<std::size_t>(group)].strength;
    if (whole && std::endian::native == std::endian::little) {
      // A ship's row of strengths (ships 0..499) lies inside its table:
      // all the players' lanes are added at once.
      using lanes16 = std::uint16_t __attribute__((vector_size(16)));
      using lanes32 = std::uint32_t __attribute__((vector_size(32)));
      constexpr lanes16 kBits = {1, 2, 4, 8, 16, 32, 64, 128};
      const auto others = static_cast<std::uint16_t>(((1u << players) - 1) & ~(1u << owner));
      lanes16 in;
      std::memcpy(&in, ai.mem.data() + src + ship * 16, sizeof in);
      in &= (kBits & others) != 0;
      lanes32 sum;
      std::memcpy(&sum, v.data(), sizeof sum);
      sum += __builtin_convertvector(in, lanes32);
      std::memcpy(v.data(), &sum, sizeof sum);
      continue;
    }
    for (int p = 0; p < players; ++p) {
      if (p != owner) v[static_cast<std::size_t>(p)] += ai.u16(src + ship * 16 + p * 2);
    }
  }
  // A position for stars 0..71, players 0..7 and turns 0..9 lies inside
  // table 10, which an analysis's arena always holds whole: such sums are
  // read and written straight.
  const auto load = [](const std::uint8_t* b) {
    if constexpr (std::endian::native == std::endian::little) {
      std::uint32_t v;
      std::memcpy(&v, b, 4);
      return v;
    }
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
  };
  const auto store = [](std::uint8_t* b, std::uint32_t v) {
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(b, &v, 4);
    } else {
      for (int k = 0; k < 4; ++k) b[k] = static_cast<std::uint8_t>(v >> (8 * k));
    }
  };
  const auto get = [&](bool inside, std::int64_t at) {
    return inside ? load(ai.mem.data() + at) : ai.u32(at);
  };
  const auto set = [&](bool inside, std::int64_t at, std::uint32_t v) {
    if (!inside) return ai.setU32(at, v);
    store(ai.mem.data() + at, v);
  };
  possibleAtOnce atOnce;
  const unsigned playersMask = (1u << players) - 1;
  for (const shipGroup& sg : groups) {
    const bool inside = whole && sg.eta >= 0;
    const row& r = rows[static_cast<std::size_t>(sg.row)];
    if (inside) {
      // Turn n of player p's row at star t lies n * 4 + p * 40 + t * 2560
      // bytes on from the owner's first; the block's bytes are reached
      // through a pointer taken once, the strengths read from a copy.
      const std::array<std::uint32_t, kMaxPlayers> strength = sg.strength;
      const int owner = sg.owner;
      const int eta = sg.eta;
      const auto ownerBit = static_cast<std::uint8_t>(1u << owner);
      auto& once = atOnce.stars[static_cast<std::size_t>(owner)];
      std::uint8_t* const first = ai.mem.data() + t10 + pos16(owner, 0, 0, eta);
      // Only the stars met within the turns left are visited.
      for (int turns = 0; eta + turns <= 9; ++turns) {
        for (std::size_t w = 0; w < 2; ++w) {
          for (std::uint64_t left = r.byTurns[static_cast<std::size_t>(turns)][w]; left != 0;
               left &= left - 1) {
            const int t = static_cast<int>(w * 64) + std::countr_zero(left);
            const unsigned who = r.reach[static_cast<std::size_t>(t)];
            entered[static_cast<std::size_t>(t)] |= ownerBit;
            enteredFor[static_cast<std::size_t>(t)][static_cast<std::size_t>(owner)] |=
                static_cast<std::uint8_t>(who);
            if (eta + turns == 0) {
              for (unsigned rest = who & playersMask; rest != 0; rest &= rest - 1)
                once[static_cast<std::size_t>(std::countr_zero(rest))][w] |= left & (0 - left);
            }
            std::uint8_t* const b = first + t * 2560 + turns * 4;
            for (unsigned rest = who & playersMask; rest != 0; rest &= rest - 1) {
              const int p = std::countr_zero(rest);
              std::uint8_t* const at = b + p * 40;
              store(at, load(at) + strength[static_cast<std::size_t>(p)]);
            }
          }
        }
      }
      continue;
    }
    for (int t = 0; t < stars; ++t) {
      const unsigned who = r.reach[static_cast<std::size_t>(t)];
      const int n = sg.eta + r.turns[static_cast<std::size_t>(t)];
      if (who == 0 || n > 9) continue;
      entered[static_cast<std::size_t>(t)] |= static_cast<std::uint8_t>(1u << sg.owner);
      enteredFor[static_cast<std::size_t>(t)][static_cast<std::size_t>(sg.owner)] |=
          static_cast<std::uint8_t>(who);
      if (n == 0) {
        for (unsigned rest = who & playersMask; rest != 0; rest &= rest - 1) {
          auto& at = atOnce.stars[static_cast<std::size_t>(sg.owner)]
                                 [static_cast<std::size_t>(std::countr_zero(rest))];
          at[static_cast<std::size_t>(t / 64)] |= std::uint64_t{1} << (t % 64);
        }
      }
      for (unsigned rest = who; rest != 0; rest &= rest - 1) {
        const int p = std::countr_zero(rest);
        if (p >= players) continue;
        const std::int64_t at = t10 + pos16(sg.owner, t, p, n);
        set(inside, at, get(inside, at) + sg.strength[static_cast<std::size_t>(p)]);
      }
    }
  }
  // A row nothing was entered in holds 0 throughout, so its sums are 0
  // as they stand; but a ship arriving at a turn below 0 enters its
  // strength in a row before its own, and then every row is summed.
  const bool before = std::ranges::any_of(groups, [](const shipGroup& sg) { return sg.eta < 0; });
  for (int t = 0; t < stars; ++t) {
    for (unsigned rest = entered[static_cast<std::size_t>(t)]; rest != 0; rest &= rest - 1) {
      const int o = std::countr_zero(rest);
      const unsigned summed =
          (before ? 0xFFu : enteredFor[static_cast<std::size_t>(t)][static_cast<std::size_t>(o)]) &
          playersMask;
      for (unsigned left = summed; left != 0; left &= left - 1) {
        const int p = std::countr_zero(left);
        std::uint32_t sum = 0;
        if (whole) {
          // The row's ten turns lie 4 bytes apart inside table 10.
          std::uint8_t* const b = ai.mem.data() + t10 + pos16(o, t, p, 0);
          for (int r = 0; r <= 9; ++r) {
            sum += load(b + 4 * r);
            store(b + 4 * r, sum);
          }
          continue;
        }
        for (int r = 0; r <= 9; ++r) {
          const std::int64_t at = t10 + pos16(o, t, p, r);
          sum += ai.u32(at);
          ai.setU32(at, sum);
        }
      }
    }
  }
  // Every write above lies in an owner's row of an entered star, but for
  // those of ships arriving at a turn below 0.
  if (!kept) kept = std::make_unique<aiArena::starTurnsMemo>();
  kept->possibleKnown = whole && !before;
  kept->possibleWritten = entered;
  // The sums leave turn 0 as it was entered.
  atOnce.known = whole && !before;
  return atOnce;
}

void aiStarRanges(Game& g) {
  State& s = *g.state;
  aiArena& ai = arena(g);
  // The squares of each empire's ranges, as 32-bit figures.
  std::array<std::int32_t, kMaxPlayers> rn{};
  std::array<std::int32_t, kMaxPlayers> re{};
  for (int p = 0; p < kMaxPlayers; ++p) {
    const std::int32_t fr = s.Players[static_cast<std::size_t>(p)].FuelRange;
    rn[static_cast<std::size_t>(p)] = static_cast<std::int32_t>(fr * fr * 900);
    const std::int32_t half = fr * 90 / 2;
    re[static_cast<std::size_t>(p)] = static_cast<std::int32_t>(half * half);
  }
  // Per empire, the empires with the same ranges (bit per empire).
  std::array<std::uint8_t, kMaxPlayers> alikeInRange{};
  for (std::size_t p = 0; p < kMaxPlayers; ++p) {
    for (std::size_t q = 0; q < kMaxPlayers; ++q) {
      if (rn[q] == rn[p] && re[q] == re[p]) alikeInRange[p] |= static_cast<std::uint8_t>(1u << q);
    }
  }
  ai.clear(rangeMask);
  ai.clear(extendedRangeMask);
  // The masks only gain bits, so the owners of colonies at one star are
  // taken together: the distances from it are worked out once, for every
  // star at a time and without a branch per star and owner.
  std::array<std::uint8_t, kMaxStars> normal{}, extended{};
  const int stars = nStars(s);
  std::array<std::int16_t, kMaxStars> xs{}, ys{};
  for (int j = 0; j < stars; ++j) {
    xs[static_cast<std::size_t>(j)] = s.Stars[static_cast<std::size_t>(j)].X;
    ys[static_cast<std::size_t>(j)] = s.Stars[static_cast<std::size_t>(j)].Y;
  }
  const auto reach = [&](const Star& from, unsigned owners,
                         std::array<std::uint8_t, kMaxStars>& inExtended,
                         std::array<std::uint8_t, kMaxStars>& inNormal) {
    // The squared distance to each star (wrapping at 32 bits), and 0xFF
    // for the stars that no black hole blocks (those beyond the galaxy's
    // count are left out as the masks are written).
    std::array<std::int32_t, kMaxStars> d;
    for (std::size_t j = 0; j < kMaxStars; ++j) {
      const auto dx = static_cast<std::int16_t>(from.X - xs[j]);
      const auto dy = static_cast<std::int16_t>(from.Y - ys[j]);
      d[j] = static_cast<std::int32_t>(static_cast<std::uint32_t>(dx * dx) +
                                       static_cast<std::uint32_t>(dy * dy));
    }
    using bytes8 = std::uint8_t __attribute__((vector_size(8)));
    constexpr bytes8 kBit = {1, 2, 4, 8, 16, 32, 64, 128};
    std::array<std::uint8_t, kMaxStars> open;
    static_assert(kMaxStars == 8 * std::tuple_size_v<decltype(from.BlackHoleBlocked)>);
    for (std::size_t k = 0; k < kMaxStars / 8; ++k) {
      const auto o = (kBit & from.BlackHoleBlocked[k]) == 0;  // -1 or 0 per byte
      std::memcpy(open.data() + 8 * k, &o, 8);
    }
    // Owners alike in range reach the same stars: they are taken together.
    for (unsigned rest = owners; rest != 0;) {
      const int o = std::countr_zero(rest);
      const std::int32_t e = re[static_cast<std::size_t>(o)];
      const std::int32_t n = rn[static_cast<std::size_t>(o)];
      const auto bit = static_cast<std::uint8_t>(rest & alikeInRange[static_cast<std::size_t>(o)]);
      rest &= ~unsigned{bit};
      for (std::size_t j = 0; j < kMaxStars; ++j) {
        const auto b = static_cast<std::uint8_t>(open[j] & bit);
        inExtended[j] |= e >= d[j] ? b : 0;
        inNormal[j] |= n >= d[j] ? b : 0;
      }
    }
  };
  std::array<std::uint8_t, kMaxStars> owners{};
  for (int c = nColonies(s) - 1; c >= 0; --c) {
    const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    if (col.Planet == -1 || col.Owner < 0 || col.Owner >= kMaxPlayers) continue;
    const int cs = s.planet(col.Planet).Star;
    const Star& from = s.star(cs);
    if (cs >= 0 && cs < kMaxStars) {
      owners[static_cast<std::size_t>(cs)] |= static_cast<std::uint8_t>(1u << col.Owner);
    } else {
      reach(from, 1u << col.Owner, extended, normal);
    }
  }
  // A colony star's share is worked out again only where its owners, their
  // ranges, its black holes or the places of the stars (all 72: a colony's
  // star may lie beyond the galaxy's count) changed since the last analysis.
  auto& kept = ai.starTurnsKept;
  if (!kept) kept = std::make_unique<aiArena::starTurnsMemo>();
  auto& shares = kept->rangeShares;
  if (!starsStayed(s, kMaxStars, kept->rangeFrom) || kept->rangeStars != stars || shares.empty()) {
    shares.assign(kMaxStars, {});
    kept->rangeStars = stars;
  }
  for (int cs = 0; cs < kMaxStars; ++cs) {
    const unsigned here = owners[static_cast<std::size_t>(cs)];
    if (here == 0) continue;
    const Star& from = s.Stars[static_cast<std::size_t>(cs)];
    aiArena::starTurnsMemo::rangeShare& share = shares[static_cast<std::size_t>(cs)];
    std::array<std::int32_t, kMaxPlayers> n{}, e{};
    for (unsigned rest = here; rest != 0; rest &= rest - 1) {
      const auto o = static_cast<std::size_t>(std::countr_zero(rest));
      n[o] = rn[o];
      e[o] = re[o];
    }
    if (share.owners != here || share.normal != n || share.extended != e ||
        share.blackHoles != from.BlackHoleBlocked) {
      share.owners = static_cast<std::uint8_t>(here);
      share.normal = n;
      share.extended = e;
      share.blackHoles = from.BlackHoleBlocked;
      share.inExtended.fill(0);
      share.inNormal.fill(0);
      reach(from, here, share.inExtended, share.inNormal);
    }
    for (std::size_t j = 0; j < kMaxStars; ++j) {
      extended[j] |= share.inExtended[j];
      normal[j] |= share.inNormal[j];
    }
  }
  for (int j = 0; j < stars; ++j) {
    const auto e = aiArena::at(extendedRangeMask) + j;
    const auto n = aiArena::at(rangeMask) + j;
    if (extended[static_cast<std::size_t>(j)] != 0)
      ai.setU8(e, ai.u8(e) | extended[static_cast<std::size_t>(j)]);
    if (normal[static_cast<std::size_t>(j)] != 0)
      ai.setU8(n, ai.u8(n) | normal[static_cast<std::size_t>(j)]);
  }
}

// The rows of table 8 still to be made, and what the move checks read of
// the galaxy as it was when the table was made.
struct aiArena::shipRowsToMake {
  std::array<Star, kMaxStars> stars;
  std::int16_t numStars = 0, numPlayers = 0;
  std::uint8_t numNebulas = 0;
  std::array<Nebula, kMaxNebulas> nebulas;
  std::array<std::array<std::uint8_t, 9>, 36> events;
  struct empire {
    std::uint8_t ftl = 0;
    std::array<std::uint8_t, 8> treaties;
    std::array<std::int8_t, 31> picks;
  };
  std::array<empire, kMaxPlayers> empires;
  // The range tests over that galaxy, and the answers of each group of
  // ships under way together (one owner, one point, the same range and
  // navigator): a star's turns once known (0..63 in the first word).
  std::unique_ptr<rangeMemo> ranges;
  struct answers {
    std::array<std::uint8_t, kMaxStars> turns;
    std::array<std::uint64_t, 2> known{};
  };
  std::vector<answers> groups;
  // A ship's row: its move check's group and the stars whose entries are
  // still to be made.
  struct row {
    shipMoveCheck::group key;
    std::size_t group;
    std::array<std::uint64_t, 2> stars;
  };
  std::vector<row> rows;                     // highest ship first
  std::array<std::int16_t, kMaxShips> slot;  // a ship's row, -1 none

  // The turns of the group to star j, worked out over the galaxy in the
  // state (the one the rows were made from) when not yet known.
  std::uint8_t turns(answers& a, shipMoveCheck& check, int j) {
    const auto w = static_cast<std::size_t>(j / 64);
    const std::uint64_t bit = std::uint64_t{1} << (j % 64);
    if ((a.known[w] & bit) == 0) {
      a.turns[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(check.turnsTo(j));
      a.known[w] |= bit;
    }
    return a.turns[static_cast<std::size_t>(j)];
  }
};

void aiArena::dropShipRows::operator()(shipRowsToMake* rows) const { delete rows; }

namespace {

aiArena::shipRowsToMake& shipRowsLaterOf(aiArena& ai, const State& s) {
  ai.shipRowsLater.reset(new aiArena::shipRowsToMake);
  aiArena::shipRowsToMake& m = *ai.shipRowsLater;
  m.stars = s.Stars;
  m.numStars = s.NumStars;
  m.numPlayers = s.NumPlayers;
  m.numNebulas = s.NumNebulas;
  m.nebulas = s.Nebulas;
  m.events = s.EventData;
  for (std::size_t p = 0; p < kMaxPlayers; ++p) {
    const Player& pl = s.Players[p];
    m.empires[p] = {pl.FTLSpeed, pl.TreatyStatus, pl.Picks};
  }
  m.ranges = std::make_unique<rangeMemo>();
  m.rows.reserve(kMaxShips);
  m.slot.fill(-1);
  return m;
}

// While it stands, the state holds the galaxy as the rows' snapshot has it
// (and the snapshot the galaxy as it is). Only the parts that differ byte
// for byte are exchanged: the others are the same either way.
class galaxyAsItWas {
 public:
  galaxyAsItWas(State& s, aiArena::shipRowsToMake& m) : s_(s), m_(m) {
    for (std::size_t i = 0; i < kMaxStars; ++i)
      if (!same(s_.Stars[i], m_.stars[i])) stars_[i / 64] |= std::uint64_t{1} << (i % 64);
    head_ = s_.NumStars != m_.numStars || s_.NumPlayers != m_.numPlayers ||
            s_.NumNebulas != m_.numNebulas || !same(s_.Nebulas, m_.nebulas) ||
            !same(s_.EventData, m_.events);
    for (std::size_t p = 0; p < kMaxPlayers; ++p) {
      const Player& pl = s_.Players[p];
      const auto& e = m_.empires[p];
      if (pl.FTLSpeed != e.ftl || !same(pl.TreatyStatus, e.treaties) || !same(pl.Picks, e.picks))
        players_ |= 1u << p;
    }
    swap();
  }
  ~galaxyAsItWas() { swap(); }
  galaxyAsItWas(const galaxyAsItWas&) = delete;
  galaxyAsItWas& operator=(const galaxyAsItWas&) = delete;

 private:
  template <class T>
  static bool same(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
  }
  void swap() {
    for (std::size_t w = 0; w < 2; ++w) {
      for (std::uint64_t rest = stars_[w]; rest != 0; rest &= rest - 1) {
        const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(rest));
        std::swap(s_.Stars[i], m_.stars[i]);
      }
    }
    if (head_) {
      std::swap(s_.NumStars, m_.numStars);
      std::swap(s_.NumPlayers, m_.numPlayers);
      std::swap(s_.NumNebulas, m_.numNebulas);
      std::swap(s_.Nebulas, m_.nebulas);
      std::swap(s_.EventData, m_.events);
    }
    for (unsigned rest = players_; rest != 0; rest &= rest - 1) {
      Player& pl = s_.Players[static_cast<std::size_t>(std::countr_zero(rest))];
      auto& e = m_.empires[static_cast<std::size_t>(std::countr_zero(rest))];
      std::swap(pl.FTLSpeed, e.ftl);
      std::swap(pl.TreatyStatus, e.treaties);
      std::swap(pl.Picks, e.picks);
    }
  }
  State& s_;
  aiArena::shipRowsToMake& m_;
  std::array<std::uint64_t, 2> stars_{};  // the stars exchanged, 0..63 in the first word
  bool head_ = false;
  unsigned players_ = 0;
};

}  // namespace

void aiTurnTables(Game& g) {
  State& s = *g.state;
  aiArena& ai = arena(g);
  fillStarTurns(g);
  const auto t8 = aiArena::at(shipStarTurns);
  auto& kept = ai.starTurnsKept;
  if (!kept) kept = std::make_unique<aiArena::starTurnsMemo>();
  const bool whole = ai.mem.size() == kArenaSize;
  // Table 9 is filled again in the ships' rows written since it was last
  // filled (the interceptions' searches), or whole where they are not known.
  if (whole && kept->shipViaRowsKnown) {
    std::uint8_t* const t9 = ai.mem.data() + aiArena::at(shipViaTurns);
    for (std::size_t w = 0; w < kept->shipViaRowsWritten.size(); ++w) {
      for (std::uint64_t rest = kept->shipViaRowsWritten[w]; rest != 0; rest &= rest - 1)
        std::fill_n(t9 + (w * 64 + static_cast<std::size_t>(std::countr_zero(rest))) * 144, 144,
                    255);
    }
  } else {
    ai.fill(shipViaTurns, 255);
  }
  kept->shipViaRowsWritten.fill(0);
  kept->shipViaRowsKnown = whole;
  // Table 7 is filled again in the entries that the searches of the last
  // analysis (in this block) wrote, or whole where they are not known.
  auto& via = kept->viaEntriesWritten;
  if (whole && kept->viaEntriesKnown) {
    std::uint8_t* const t7 = ai.mem.data() + aiArena::at(viaTurns);
    for (std::size_t r = 0; r < via.size(); ++r) {
      const int n = std::popcount(via[r][0]) + std::popcount(via[r][1]);
      if (n == 0) continue;
      // Row r is star r / 8's, player r % 8's: its entries lie 32 bytes apart.
      std::uint8_t* const row = t7 + (r / 8) * 2304 + (r % 8) * 4;
      if (n >= 16) {
        // Much of the row was written: all of it is filled (the rest holds
        // 255 already).
        for (std::size_t b = 0; b < kMaxStars; ++b) std::memset(row + b * 32, 255, 4);
        continue;
      }
      for (std::size_t w = 0; w < 2; ++w) {
        for (std::uint64_t rest = via[r][w]; rest != 0; rest &= rest - 1)
          std::memset(row + (w * 64 + static_cast<std::size_t>(std::countr_zero(rest))) * 32, 255,
                      4);
      }
    }
  } else {
    ai.fill(viaTurns, 255);
  }
  via.fill({});
  kept->viaEntriesKnown = whole;
  // Table 8 likewise, in the ships' rows that the last builder wrote.
  if (whole && kept->shipRowsKnown) {
    for (int i = 0; i < kMaxShips; ++i) {
      if (kept->shipRowsWritten[static_cast<std::size_t>(i)])
        std::fill_n(ai.mem.data() + t8 + i * 72, 72, 255);
    }
  } else {
    ai.fill(shipStarTurns, 255);
  }
  std::bitset<kMaxShips> written;
  // A ship under way gets the ETA entry at its destination in its row;
  // gives that destination, and nothing for a ship not under way.
  const auto underWay = [&](int i) -> std::optional<int> {
    const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (sh.Status != 1) return std::nullopt;
    const int d = sh.Location - 500;
    ai.setU8(t8 + i * 72 + d, sh.ETA);
    written.set(static_cast<std::size_t>(i));
    return d;
  };
  bool inRows = whole;
  ai.shipRowsLater.reset();
  // In the whole block, with every ship under way bound for a star of the
  // table, each ship's row holds only its own entries: the rows of the
  // ships that take orders are made when first read.
  bool later = whole;
  for (int i = nShips(s) - 1; i >= 0 && later; --i) {
    const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    later = sh.Status != 1 || (sh.Location - 500 >= 0 && sh.Location - 500 < kMaxStars);
  }
  if (later) {
    aiArena::shipRowsToMake& rows = shipRowsLaterOf(ai, s);
    // The stars in each empire's extended range, 0..63 in the first word.
    std::array<std::array<std::uint64_t, 2>, kMaxPlayers> reach{};
    for (int j = nStars(s) - 1; j >= 0; --j) {
      const unsigned owners = ai.u8(aiArena::at(extendedRangeMask) + j);
      for (int p = 0; p < kMaxPlayers; ++p) {
        if ((owners >> p & 1) != 0)
          reach[static_cast<std::size_t>(p)][static_cast<std::size_t>(j / 64)] |= std::uint64_t{1}
                                                                                  << (j % 64);
      }
    }
    // Each group's first row's key, found by open addressing in a table at
    // least twice as large as the ships.
    constexpr std::size_t kSlots = std::bit_ceil(std::size_t{2} * kMaxShips);
    std::array<std::int16_t, kSlots> groupAt;
    groupAt.fill(-1);
    std::vector<shipMoveCheck::group> groupKeys;
    groupKeys.reserve(kMaxShips);
    rows.groups.reserve(kMaxShips);
    // The group of key k, made (and added then true) when new.
    const auto groupFor = [&](const shipMoveCheck::group& k) {
      std::uint64_t h = static_cast<std::uint32_t>(k.owner) * 0x9E3779B97F4A7C15ull;
      for (const int v : {k.range, k.navigator, k.x, k.y})
        h = (h ^ static_cast<std::uint32_t>(v)) * 0xBF58476D1CE4E5B9ull;
      std::size_t at = static_cast<std::size_t>(h >> 40) & (kSlots - 1);
      while (groupAt[at] >= 0 && !(groupKeys[static_cast<std::size_t>(groupAt[at])] == k))
        at = (at + 1) & (kSlots - 1);
      if (groupAt[at] >= 0) return std::pair{static_cast<std::size_t>(groupAt[at]), false};
      groupAt[at] = static_cast<std::int16_t>(groupKeys.size());
      groupKeys.push_back(k);
      return std::pair{groupKeys.size() - 1, true};
    };
    for (int i = nShips(s) - 1; i >= 0; --i) {
      const auto to = underWay(i);
      if (!to) continue;
      const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
      const int d = *to;
      if (sh.Owner >= kMaxPlayers || !canOrderShip(s, i)) continue;
      auto stars = reach[static_cast<std::size_t>(sh.Owner)];
      stars[static_cast<std::size_t>(d / 64)] &= ~(std::uint64_t{1} << (d % 64));
      if ((stars[0] | stars[1]) == 0) continue;
      const std::array<std::int16_t, 2> list{static_cast<std::int16_t>(i), -1};
      const shipMoveCheck::group k = shipMoveCheck::groupOf(s, list);
      const auto [group, added] = groupFor(k);
      if (added) rows.groups.emplace_back();
      rows.slot[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(rows.rows.size());
      rows.rows.push_back({k, group, stars});
    }
    // The range tests of the rows leave in the state what the last of them
    // would: each field as the last test to write it left it.
    RangeResidue& r = s.rangeResidue;
    bool player = false, rest = false;
    for (auto row = rows.rows.rbegin(); row != rows.rows.rend() && !(player && rest); ++row) {
      shipMoveCheck check(g, row->key, rows.ranges.get());
      for (std::size_t w = 0; w < 2 && !(player && rest); ++w) {
        for (std::uint64_t left = row->stars[w]; left != 0 && !(player && rest); left &= left - 1) {
          const int j = static_cast<int>(w * 64) + std::countr_zero(left);
          rangeTrace trace;
          rows.groups[row->group].turns[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(
              rangeTrace::record(s, trace, [&] { return check.turnsTo(j); }));
          rows.groups[row->group].known[w] |= std::uint64_t{1} << (j % 64);
          if (!player && trace.player) r.player = trace.residue.player, player = true;
          if (!rest && trace.rest) {
            r.rng = trace.residue.rng, r.aux1Ret = trace.residue.aux1Ret;
            r.aux1ECX = trace.residue.aux1ECX, rest = true;
          }
        }
      }
    }
    if (rows.rows.empty()) ai.shipRowsLater.reset();
    kept->shipRowsKnown = true;
    kept->shipRowsWritten = written;
    return;
  }
  // Ships under way together (one owner, one point, the same range and
  // navigator) get the same answers: each star's is worked out for the
  // first of them, and for the rest the trace that its range test leaves
  // in the state is left there again.
  struct answers {
    std::array<std::uint8_t, kMaxStars> turns{};
    std::array<bool, kMaxStars> known{};
    std::array<rangeTrace, kMaxStars> traces{};
  };
  std::map<std::tuple<int, int, int, int, int>, answers> groups;
  // The galaxy stays as it is through the table: each empire's range test
  // of a star is made once for all its ships.
  const auto ranges = std::make_unique<rangeMemo>();
  for (int i = nShips(s) - 1; i >= 0; --i) {
    const auto to = underWay(i);
    if (!to) continue;
    const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    const int d = *to;
    inRows = inRows && d >= 0 && d < kMaxStars;
    if (!canOrderShip(s, i)) continue;
    const std::array<std::int16_t, 2> list{static_cast<std::int16_t>(i), -1};
    shipMoveCheck check(g, list, ranges.get());
    const shipMoveCheck::group k = check.of();
    answers& same = groups[{k.owner, k.range, k.navigator, k.x, k.y}];
    for (int j = nStars(s) - 1; j >= 0; --j) {
      if (j == d || !ai.inExtendedRange(j, sh.Owner)) continue;
      const auto at = static_cast<std::size_t>(j);
      if (!same.known[at]) {
        same.turns[at] = static_cast<std::uint8_t>(
            rangeTrace::record(s, same.traces[at], [&] { return check.turnsTo(j); }));
        same.known[at] = true;
      }
      same.traces[at].replay(s);
      ai.setU8(t8 + i * 72 + j, same.turns[at]);
    }
  }
  kept->shipRowsKnown = inRows;
  kept->shipRowsWritten = written;
}

void makeShipStarTurns(Game& g, int ship, std::array<std::uint64_t, 2> stars) {
  aiArena& ai = arena(g);
  aiArena::shipRowsToMake* const rows = ai.shipRowsLater.get();
  if (rows == nullptr || ship < 0 || ship >= kMaxShips || ai.mem.size() != kArenaSize) return;
  const int k = rows->slot[static_cast<std::size_t>(ship)];
  if (k < 0) return;
  aiArena::shipRowsToMake::row& row = rows->rows[static_cast<std::size_t>(k)];
  for (std::size_t w = 0; w < 2; ++w) stars[w] &= row.stars[w];
  if ((stars[0] | stars[1]) == 0) return;
  for (std::size_t w = 0; w < 2; ++w) row.stars[w] &= ~stars[w];
  if ((row.stars[0] | row.stars[1]) == 0) rows->slot[static_cast<std::size_t>(ship)] = -1;
  aiArena::shipRowsToMake::answers& same = rows->groups[row.group];
  const std::int64_t at = aiArena::at(shipStarTurns) + ship * 72;
  const std::array<std::uint64_t, 2> unknown{stars[0] & ~same.known[0], stars[1] & ~same.known[1]};
  if ((unknown[0] | unknown[1]) != 0) {
    // Over the galaxy as it was when the table was made, leaving no trace.
    State& s = *g.state;
    const RangeResidue before = s.rangeResidue;
    {
      const galaxyAsItWas then(s, *rows);
      shipMoveCheck check(g, row.key, rows->ranges.get());
      for (std::size_t w = 2; w-- > 0;) {
        for (std::uint64_t left = unknown[w]; left != 0;) {
          const int j = static_cast<int>(w * 64) + 63 - std::countl_zero(left);
          left &= ~(std::uint64_t{1} << (j % 64));
          rows->turns(same, check, j);
        }
      }
    }
    s.rangeResidue = before;
  }
  for (std::size_t w = 0; w < 2; ++w) {
    for (std::uint64_t left = stars[w]; left != 0; left &= left - 1) {
      const int j = static_cast<int>(w * 64) + std::countr_zero(left);
      ai.setU8(at + j, same.turns[static_cast<std::size_t>(j)]);
    }
  }
}

void makeShipStarTurnsRows(Game& g) {
  for (int i = kMaxShips - 1; i >= 0; --i) makeShipStarTurns(g, i, {~0ull, ~0ull});
}

int sortShips(const State& s, int a, int b) {
  const Ship& x = s.ship(a);
  const Ship& y = s.ship(b);
  if (x.Owner != y.Owner) return x.Owner < y.Owner ? -1 : 1;
  if (x.Location < y.Location && x.Location < 72) return -1;
  if (y.Location < x.Location && y.Location < 72) return 1;
  if (x.Location < 72 && y.Location < 72) return 0;
  if (x.X != y.X) return x.X < y.X ? -1 : 1;
  if (x.Y != y.Y) return x.Y < y.Y ? -1 : 1;
  return 0;
}

void aiRefitTables(Game& g) {
  State& s = *g.state;
  aiArena& ai = arena(g);
  ai.nAllShips = 0;
  ai.clear(refitCandidates);
  ai.clear(refitValues);
  const auto t20 = aiArena::at(allShips);
  const auto t23 = aiArena::at(refitCandidates);
  // Every field written below (ships 0..499, players 0..7) lies inside its
  // table, which an analysis's block holds whole: it is written straight.
  const bool whole = ai.mem.size() == kArenaSize && std::endian::native == std::endian::little;
  const auto put16 = [&](std::int64_t at, std::uint32_t v) {
    if (!whole) return ai.setU16(at, v);
    const auto u = static_cast<std::uint16_t>(v);
    std::memcpy(ai.mem.data() + at, &u, sizeof u);
  };
  const auto put32 = [&](std::int64_t at, std::uint32_t v) {
    if (!whole) return ai.setU32(at, v);
    std::memcpy(ai.mem.data() + at, &v, sizeof v);
  };
  const auto get16 = [&](std::int64_t at) -> std::uint16_t {
    if (!whole) return ai.u16(at);
    std::uint16_t u;
    std::memcpy(&u, ai.mem.data() + at, sizeof u);
    return u;
  };
  // A design's lag rests on its owner, its shield, computer and armour and
  // the weapons in its slots alone (the empire's technologies and the
  // tables stay as they are through the loop): designs alike in those take
  // the first one's, found by open addressing in a table at least twice as
  // large as the ships.
  struct lagKey {
    std::array<std::int16_t, std::tuple_size_v<decltype(save::Design::Weapons)>> weapons;
    std::uint8_t owner, shield, computer, armor;
    bool operator==(const lagKey&) const = default;
  };
  constexpr std::size_t kLagSlots = std::bit_ceil(std::size_t{2} * kMaxShips);
  struct lagWorked {
    lagKey key;
    std::uint32_t lag;
  };
  std::vector<lagWorked> lags;
  std::array<std::int16_t, kLagSlots> lagAt;
  lagAt.fill(-1);
  const auto lagOf = [&](int owner, const save::Design& d) {
    lagKey key{{}, static_cast<std::uint8_t>(owner), d.Shield, d.Computer, d.Armor};
    std::uint64_t h = key.owner | std::uint64_t{d.Shield} << 8 | std::uint64_t{d.Computer} << 16 |
                      std::uint64_t{d.Armor} << 24;
    for (std::size_t k = 0; k < key.weapons.size(); ++k) {
      key.weapons[k] = d.Weapons[k].Weapon;
      h = (h ^ static_cast<std::uint16_t>(d.Weapons[k].Weapon)) * 0x9E3779B97F4A7C15ull;
    }
    std::size_t at = static_cast<std::size_t>(h >> 40) & (kLagSlots - 1);
    while (lagAt[at] >= 0 && !(lags[static_cast<std::size_t>(lagAt[at])].key == key))
      at = (at + 1) & (kLagSlots - 1);
    if (lagAt[at] >= 0) return lags[static_cast<std::size_t>(lagAt[at])].lag;
    lagAt[at] = static_cast<std::int16_t>(lags.size());
    return lags.emplace_back(lagWorked{key, refitLag(g, owner, d)}).lag;
  };
  for (int i = nShips(s) - 1; i >= 0; --i) {
    const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (sh.Design.Type != 0 || sh.Owner < 0 || sh.Owner >= s.NumPlayers || sh.Status >= 3 ||
        sh.AIMission == 4)
      continue;
    put16(t20 + 2 * ai.nAllShips, static_cast<std::uint32_t>(i));
    ++ai.nAllShips;
    if (sh.Status != 0) continue;
    // As refitDesirability gives it.
    const std::uint32_t v = sh.Owner >= kMaxPlayers || sh.Design.Builder != sh.Owner
                                ? 0
                                : refitOfLag(s, sh.Design, lagOf(sh.Owner, sh.Design));
    put32(aiArena::at(refitValues) + 4 * i, v);
    const std::int64_t rec = t23 + sh.Owner * 3002;
    const int count = get16(rec);
    put32(rec + 2 + count * 6 + 2, v);
    if (v != 0) {
      put16(rec + 2 + count * 6, static_cast<std::uint32_t>(i));
      put16(rec, static_cast<std::uint32_t>(count + 1));
    }
  }
  struct entry {
    std::uint16_t ship;
    std::uint32_t value;
  };
  for (int p = nPlayers(s) - 1; p >= 0; --p) {
    const std::int64_t rec = t23 + p * 3002;
    std::vector<entry> list(std::min<int>(ai.u16(rec), 500));
    for (std::size_t k = 0; k < list.size(); ++k) {
      const auto at = rec + 2 + static_cast<std::int64_t>(k) * 6;
      list[k] = {ai.u16(at), ai.u32(at + 2)};
    }
    clib::Qsort(list, 6, [](const entry& a, const entry& b) {
      return static_cast<std::int32_t>(a.value - b.value);
    });
    for (std::size_t k = 0; k < list.size(); ++k) {
      const auto at = rec + 2 + static_cast<std::int64_t>(k) * 6;
      ai.setU16(at, list[k].ship);
      ai.setU32(at + 2, list[k].value);
    }
  }
  ai.fill(firstShipAt, 0xFF);
  std::vector<std::int16_t> ships(static_cast<std::size_t>(ai.nAllShips));
  for (std::size_t k = 0; k < ships.size(); ++k)
    ships[k] = static_cast<std::int16_t>(get16(t20 + 2 * static_cast<std::int64_t>(k)));
  // sortShips as one figure per ship: the owner, then the star (every place
  // off a star after them), then off a star the position.
  std::array<std::uint64_t, kMaxShips> order;
  for (const std::int16_t i : ships) {
    const Ship& sh = s.ship(i);
    const bool atStar = sh.Location < 72;
    const auto u16 = [](int v) { return std::uint64_t{static_cast<std::uint16_t>(v + 32768)}; };
    order[static_cast<std::size_t>(i)] = u16(sh.Owner) << 48 |
                                         u16(atStar ? sh.Location : 72) << 32 |
                                         u16(atStar ? 0 : sh.X) << 16 | u16(atStar ? 0 : sh.Y);
  }
  clib::Qsort(ships, 2, [&](std::int16_t a, std::int16_t b) {
    const std::uint64_t x = order[static_cast<std::size_t>(a)];
    const std::uint64_t y = order[static_cast<std::size_t>(b)];
    return x < y ? -1 : x > y ? 1 : 0;
  });
  for (std::size_t k = 0; k < ships.size(); ++k) {
    put16(t20 + 2 * static_cast<std::int64_t>(k), static_cast<std::uint16_t>(ships[k]));
    const Ship& sh = s.ship(ships[k]);
    const int place = sh.Location < 72 ? sh.Location : s.NumStars;
    const std::int64_t at = aiArena::at(firstShipAt) + sh.Owner * 146 + place * 2;
    if (place < 0) {
      if (ai.u16(at) == 0xFFFF) ai.setU16(at, static_cast<std::uint32_t>(k));
    } else if (get16(at) == 0xFFFF) {
      put16(at, static_cast<std::uint32_t>(k));
    }
  }
}

}  // namespace starmantle::game
