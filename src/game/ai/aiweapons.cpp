// The steps of the automatic ship designer that fill a design's space:
// special devices, fighter bays, bombs, missiles and beams.
#include <algorithm>
#include <bit>

#include "base/bytes.h"
#include "game/ai/aidesign.h"
#include "game/ai/aidesign_data.h"
#include "game/ai/analysis.h"
#include "game/core/exe_image.h"
#include "game/core/log.h"
#include "game/design/equipment.h"
#include "game/design/services.h"

namespace starmantle::game {
namespace {

// Turns an allotment of space into special-device bits or weapon slots of a ship design, each add
// step returning the space it used. The steps share the design through counter, the index of the
// next free weapon slot, and place nothing once it reaches 8. Bombs, missiles and beams come from
// the player's known weapons sorted by rank, and the choices weigh them against a rival's
// technology or shields. While a DesignRun is alive on the thread, ranked lists, levels and beam
// choices are kept in it, so what they rest on must stay the same during a run. Beam arcs are
// drawn at random on each call.
SlotSetter slotOf(int weapon, int arc, std::uint16_t mods, int ammo) {
  return [=](save::WeaponSlot& s) {
    s.Weapon = static_cast<std::int16_t>(weapon);
    s.Arc = static_cast<std::uint8_t>(arc);
    s.Mods = mods;
    s.Ammo = static_cast<std::uint8_t>(ammo);
  };
}

// At 0 and 1 the missile and beam choices skip their scoring and take the last suitable weapon in
// rank order.
int difficulty(Game& g) { return g.settings.Data[212]; }

// The miniaturisation levels that the modification records 0..8 need.
std::array<int, 9> modLevelsNeeded(Game& g) {
  std::array<int, 9> out{};
  for (int n = 0; n < 9; ++n) out[static_cast<std::size_t>(n)] = modLevelNeeded(g, n);
  return out;
}

// The mounts that fit an allotment, placed perSlot to a slot; the space
// they take.
std::int16_t place(save::Design& d, int& counter, int mounts, int perSlot, std::int32_t unit,
                   const SlotSetter& set) {
  // The result covers the mounts really placed, not those asked for. With two slots left, 45
  // mounts at 20 a slot and a unit of 10, 40 are placed and 400 is returned.
  return static_cast<std::int16_t>(fillSlots(d, counter, mounts, perSlot, set) * unit);
}

}  // namespace

// Needs counter below 8 on entry, because the first slot is written before any test. Full slots
// are written while more than perSlot mounts remain, then the rest goes into one last slot: 45
// mounts at 20 a slot give 20, 20 and 5.
int fillSlots(save::Design& d, int& counter, int total, int perSlot, const SlotSetter& set) {
  auto slot = [&]() -> save::WeaponSlot& { return d.Weapons[static_cast<std::size_t>(counter)]; };
  set(slot());
  int placed = 0;
  // The comparison is strict so that an exact multiple ends in a full last slot instead of an
  // empty one: 40 at 20 a slot gives 20 and 20.
  while (perSlot < total && counter < 8) {
    slot().Count = slot().Working = static_cast<std::uint8_t>(perSlot);
    ++counter;
    total -= perSlot;
    placed += perSlot;
    if (counter < 8) set(slot());
  }
  // When the loop used up the eighth slot, the remaining mounts are dropped and not counted in
  // placed.
  if (counter < 8) {
    slot().Count = slot().Working = static_cast<std::uint8_t>(total);
    placed += total;
  }
  // Steps past the last slot written. After the slots have run out this leaves counter at 9, which
  // is why callers test for 8 or more rather than for 8 exactly.
  ++counter;
  return placed;
}

// Looks only at the exclusion lists of the devices already on the design, not at the candidate's
// own list, so a pair is caught in both orders only if each record names the other.
bool specialLegalForDesign(Game& g, const save::Design& d, int device) {
  // Each held device's six excluded devices, from the device records read
  // whole once (they start two bytes before the designer's device fields).
  const auto devices = g.exe->table(kSpecialsTable.address, 47 * kSpecialsTable.records);
  std::uint64_t held = 0;  // devices 0..38
  for (std::size_t i = 0; i < d.Specials.size(); ++i)
    held |= std::uint64_t{d.Specials[i]} << (8 * i);
  // Drops bits from 39 up, which keeps the record index below within 0..38.
  held &= (std::uint64_t{1} << 39) - 1;
  // Clearing the lowest set bit on each pass visits only the devices held.
  for (; held != 0; held &= held - 1) {
    const auto m = static_cast<std::size_t>(std::countr_zero(held));
    const std::uint8_t* excluded = devices.data() + 47 * m + 2 + 26;
    for (std::size_t k = 0; k < 6; ++k) {
      if (static_cast<std::int16_t>(base::loadU16(excluded + 2 * k)) == device) return false;
    }
  }
  // Devices 13, 20 and 30 are refused on a design without a shield, so the shield has to be chosen
  // before this is asked.
  return !(d.Shield == 0 && (device == 13 || device == 20 || device == 30));
}

// Walks the list in its order and takes whatever still fits, so earlier entries have first call on
// the space. An entry whose second word is 0 is a device; otherwise it is a weapon that goes into
// slots from counter on.
std::int16_t addSpecialsToDesign(Game& g, SpecialList list, int player, save::Design& d,
                                 int allotment, int& counter) {
  const Player& p = *g.state->playerAt(player);
  if (list.entries <= 0) return 0;
  // The list read whole once: a 16-bit number and a 16-bit weapon flag an
  // entry.
  const auto entries = g.exe->bytes(list.address, 4 * static_cast<std::size_t>(list.entries));
  const auto devices = g.exe->table(kSpecialsTable.address, 47 * kSpecialsTable.records);
  int remaining = allotment, used = 0;
  bool have33 = false;
  for (int i = 0; i < list.entries; ++i) {
    const std::uint8_t* e = entries.data() + 4 * static_cast<std::size_t>(i);
    const int n = static_cast<std::int16_t>(base::loadU16(e));
    if (base::loadU16(e + 2) == 0) {
      if (n < 0 || n >= 40) continue;
      const int app = static_cast<std::int16_t>(
          base::loadU16(devices.data() + 47 * static_cast<std::size_t>(n) + 2));
      if (!designerKnows(g, player, app) || !specialLegalForDesign(g, d, n)) continue;
      // Device 31 is left out for a player whose pick 28 is set.
      if (n == 31 && p.Picks[28] != 0) continue;
      const int space = miniaturizedSpace(designerRow(g, app), designerTechLevel(g, player, app),
                                          deviceSpace(g, n, d.Size));
      // Strictly less: a device that would take exactly the remaining space is passed over, while
      // the weapon branch below may use the space up completely.
      if (space < remaining) {
        // One bit per device, eight to a byte: device 13 is bit 5 of byte 1. Setting it at once
        // lets the legality test of later entries see it.
        d.Specials[static_cast<std::size_t>(n / 8)] |= static_cast<std::uint8_t>(1u << (n % 8));
        remaining -= space;
        used += space;
      }
      continue;
    }
    if (counter >= 8) continue;
    if (n == 33) {
      // A design that already has weapon 33 in a slot, from this list or an earlier step, gets no
      // second batch of it.
      for (int j = 0; j < counter; ++j) {
        if (d.Weapons[static_cast<std::size_t>(j)].Weapon == 33) have33 = true;
      }
    }
    if (!designerKnows(g, player, weaponApp(g, n)) || have33) continue;
    const std::int32_t u = weaponSpace(g, player, n, 1, 0x10, 1, 0);
    int mounts = remaining / u;
    // Weapon 33 is also capped by hull size: at Size 3 no more than 30 mounts, however much space
    // is left.
    if (n == 33) mounts = std::min(mounts, 10 * d.Size);
    if (mounts > 0) {
      const int taken = fillSlots(d, counter, mounts, 99, slotOf(n, 0x10, 0, 1)) * u;
      remaining -= taken;
      used += taken;
    }
  }
  return static_cast<std::int16_t>(used);
}

// A theme without a list uses no space; otherwise its entries go through the same knowledge,
// legality and space tests as any other special.
std::int16_t addThemeSpecialToDesign(Game& g, int player, save::Design& d, int allotment,
                                     int& counter) {
  const SpecialList list = themeSpecialList(g.state->playerAt(player)->SpecialTheme);
  if (list.entries == 0) return 0;
  return addSpecialsToDesign(g, list, player, d, allotment, counter);
}

// Prefers bay 29, then 30, and falls back to 31. A better bay is passed over when not even one
// fits the allotment, so a small allotment can still get a lesser one. Bay 31 is taken without a
// knowledge test.
std::int16_t addFightersToDesign(Game& g, int player, save::Design& d, int& counter,
                                 int allotment) {
  auto unit = [&](int w) { return weaponSpace(g, player, w, 1, 0x10, 1, 0); };
  int bay = 31;
  if (designerKnows(g, player, 83) && allotment / unit(29) > 0)
    bay = 29;
  else if (designerKnows(g, player, 31) && allotment / unit(30) > 0)
    bay = 30;
  const std::int32_t u = unit(bay);
  const int mounts = allotment / u;
  // The slot test has to come before place, since fillSlots writes to the slot at counter straight
  // away.
  if (mounts < 1 || counter >= 8) return 0;
  return place(d, counter, mounts, 20, u, slotOf(bay, 0x10, 0, 1));
}

namespace {

// The known weapons of a kind as the run keeps them, else worked out into
// fresh.
const RankedWeapons& rankedWeapons(Game& g, int player, WeaponFilter filter, RankedWeapons& fresh) {
  DesignRun* run = DesignRun::of(g);
  // The caller's fresh gives the list a home when no run keeps it, so the returned reference stays
  // valid after the return. It must outlive every use of the reference.
  if (run == nullptr || player < 0 || player >= 8)
    return fresh = knownWeaponsByRank(g, player, filter);
  std::optional<RankedWeapons>& kept =
      run->known[static_cast<std::size_t>(player)][static_cast<std::size_t>(filter)];
  // Worked out once per player and kind; a weapon learned later in the same run does not show up
  // in the list.
  if (!kept) kept = knownWeaponsByRank(g, player, filter);
  return *kept;
}

}  // namespace

// Gives two parallel lists, lowest rank first, where ranks[i] belongs to weapons[i]. Weapon 0 is
// never listed, which lets callers use 0 for no weapon.
RankedWeapons knownWeaponsByRank(Game& g, int player, WeaponFilter filter) {
  RankedWeapons out;
  const weaponRecords weapons(g);
  for (int w = 1; w < 40; ++w) {
    const int kind = weapons.kind(w);
    const bool pass = filter == WeaponFilter::Bombs      ? kind == 3 && !(weapons.flagA(w) & 0x80)
                      : filter == WeaponFilter::Missiles ? kind == 1 || kind == 2
                                                         : kind == 0;
    if (!pass) continue;
    const int app = weapons.app(w);
    if (!designerKnows(g, player, app)) continue;
    out.weapons.push_back(w);
    out.ranks.push_back(appRank(g, app));
  }
  // Neighbours swap only when the later rank is lower: equal ranks keep
  // their weapon order.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (std::size_t i = 1; i < out.ranks.size(); ++i) {
      if (out.ranks[i] < out.ranks[i - 1]) {
        // Both lists are swapped together to keep each rank with its weapon.
        std::swap(out.ranks[i], out.ranks[i - 1]);
        std::swap(out.weapons[i], out.weapons[i - 1]);
        swapped = true;
      }
    }
  }
  return out;
}

// Takes the lowest-ranked bomb whose rank plus level reaches a target set by the competition, or
// the highest-ranked one if none does. Returns 0 when no bomb is known.
int determineBombWeapon(Game& g, int player) {
  RankedWeapons fresh;
  const RankedWeapons& bombs = rankedWeapons(g, player, WeaponFilter::Bombs, fresh);
  if (bombs.weapons.empty()) return 0;
  // The second value counts for two thirds, rounded up: values 5 and 4 give 5 + 10 / 3 = 8. A bomb
  // of rank 6 at level 2 then just reaches the target.
  const int T =
      getCompetitionPlayerTechValues(g, 10) + (2 * getCompetitionPlayerTechValues(g, 33) + 2) / 3;
  for (std::size_t i = 0; i < bombs.weapons.size(); ++i) {
    // Levels above 5 count as 5, so a much refined old bomb cannot stand in for a better one
    // without limit.
    const int L = designerMLevel(g, player, weaponApp(g, bombs.weapons[i]));
    if (bombs.ranks[i] + std::min(L, 5) >= T) return bombs.weapons[i];
  }
  return bombs.weapons.back();
}

std::int16_t addBombWeaponToDesign(Game& g, int player, save::Design& d, int& counter,
                                   int allotment) {
  const int w = determineBombWeapon(g, player);
  const std::int32_t u = weaponSpace(g, player, w, 1, 0x01, 0, 0);
  if (allotment / u <= 0 || counter >= 8 || w == 0) return 0;
  return place(d, counter, allotment / u, 99, u, slotOf(w, 0x10, 0, 10));
}

// Chooses a weapon by damage past the rival's shield per space, then trims it until a minimum
// number of mounts fits. Trimming may lower ammo, which is passed by reference: the caller must
// use the new value.
WeaponChoice determineMissileWeaponModifications(Game& g, int player, int size, int allotment,
                                                 int& ammo) {
  RankedWeapons fresh;
  const RankedWeapons& list = rankedWeapons(g, player, WeaponFilter::Missiles, fresh);
  if (list.weapons.empty()) return {};
  const int V = bestShipShieldValue(g, competitionPlayer(g));
  const int C28 = getCompetitionPlayerTechValues(g, 28);
  std::vector<WeaponChoice> entries;
  for (int w : list.weapons) {
    WeaponChoice e{w, 0, 0};
    // A weapon too weak for the shield keeps its place in the list with weapon 0. With a shield
    // value of 5, damage 8 is too little and 9 is enough.
    if (weaponDamage(g, w) < V + 4) {
      e.weapon = 0;
    } else {
      const int L = designerMLevel(g, player, weaponApp(g, w));
      std::uint16_t M = 0;
      if (L > 0 && C28 > 0) M |= 0x0400;
      if (L > 0) M |= 0x4000 | 0x1000 | 0x0800 | 0x0020;
      if (L >= 2) M |= 0x0200 | 0x0100;
      if (L >= 2 && designerKnows(g, player, 59)) M |= 0x2000;
      // The level decides which modifications are within reach; the weapon's own record decides
      // which of them it can carry.
      e.mods = M & weaponAllowed(g, w);
    }
    entries.push_back(e);
  }
  if (difficulty(g) <= 1) return {entries.back().weapon, 0, 0};

  WeaponChoice choice = entries.front();
  if (entries.size() > 1) {
    int best = 0;
    for (const WeaponChoice& e : entries) {
      if (e.weapon == 0) continue;
      const int score =
          (weaponDamage(g, e.weapon) - V) * 10 / weaponSpace(g, player, e.weapon, 1, 0x01, 5, 0);
      // Ties stay with the earlier, lower-ranked weapon. Damage 14 against a shield of 4 in a
      // space of 20 scores 100 / 20 = 5.
      if (score > best) best = score, choice = e;
    }
  }
  // The least number of mounts wanted, a 16-bit entry per hull size.
  const int N = g.exe->i16(kMissileMinimum + 2 * static_cast<std::uint32_t>(size));
  auto fits = [&](std::uint16_t mods) {
    return allotment / weaponSpace(g, player, choice.weapon, 1, 0x01, ammo, mods) >= N;
  };
  // Cuts are made in a fixed order until N mounts fit: first ammo down to 5, then modification
  // 0x0800, then 0x1000 as well. The last form is returned without another test, so fewer than N
  // mounts may result.
  if (fits(choice.mods)) return choice;
  if (ammo > 5) ammo = 5;
  if (fits(choice.mods)) return choice;
  const auto less800 = static_cast<std::uint16_t>(choice.mods & ~0x0800);
  choice.mods = fits(less800) ? less800 : static_cast<std::uint16_t>(less800 & ~0x1000);
  return choice;
}

std::int16_t addMissileWeaponToDesign(Game& g, int player, save::Design& d, int& counter,
                                      int allotment, int ammo) {
  // Must come before the space is worked out, because it may lower ammo and both the unit space
  // and the slot need the lowered value.
  const WeaponChoice c = determineMissileWeaponModifications(g, player, d.Size, allotment, ammo);
  if (c.weapon == 0) return 0;
  const std::int32_t u = weaponSpace(g, player, c.weapon, 1, 0x01, ammo, c.mods);
  if (allotment / u <= 0 || counter >= 8) return 0;
  return place(d, counter, allotment / u, 20, u, slotOf(c.weapon, 0x10, c.mods, ammo));
}

namespace {

// Runs nest on each thread: this points to the newest, and each run remembers the one before it in
// outer_.
thread_local DesignRun* innermostRun = nullptr;

// The beam choices before their arcs: no draws, nothing written.
DesignRun::BeamChoices beamChoices(Game& g, int player) {
  DesignRun::BeamChoices r;
  std::array<WeaponChoice, 3>& out = r.choice;
  RankedWeapons fresh;
  const RankedWeapons& list = rankedWeapons(g, player, WeaponFilter::Beams, fresh);
  // known stays false here, which tells the caller to draw no arcs.
  if (list.weapons.empty()) return r;
  r.known = true;
  State& s = *g.state;
  const Player& p = *s.playerAt(player);
  const int comp = competitionPlayer(g);
  const Player& cp = s.Players[static_cast<std::size_t>(comp)];
  // The drive number is clamped to 0..6 to keep the read inside the table.
  auto driveDefence = [&](int drive) {
    return static_cast<int>(
        g.exe->i8(kDriveTable + 46 * static_cast<std::uint32_t>(std::clamp(drive, 0, 6)) + 28));
  };
  const int attack =
      p.Picks[7] +
      g.exe->i16(kComputerTable + 22 * static_cast<std::uint32_t>(bestComputer(g, player)) + 14);
  int V = 0, defence = 0;
  // A human's designs are measured against fixed values, a computer player's against the rival's
  // best shield and drive.
  if (isHuman(p)) {
    V = 1;
    defence = 20 + driveDefence(2);
  } else {
    V = bestShipShieldValue(g, comp);
    defence = 5 * driveDefence(bestWarpDrive(g, comp)) + cp.Picks[6];
  }
  const auto margin = static_cast<std::int16_t>(attack - defence);

  struct Bits {
    std::uint16_t P = 0, Q = 0, H = 0;
  };
  const weaponRecords weapons(g);
  // need[n] goes with modification bit 1 << n, such as need[4] with 0x0010.
  const std::array<int, 9> need = modLevelsNeeded(g);
  std::vector<Bits> bits;
  for (int w : list.weapons) {
    Bits b;
    const std::uint16_t allowed = weapons.allowed(w);
    const int L = std::min<int>(designerMLevel(g, player, weapons.app(w)), 5);
    // m is the margin after 0x0010 has added its 25, and it decides 0x0020 and 0x0080. From a
    // margin of -10 it becomes 15, so the main and heavy forms get both, but the point-defence
    // form misses 0x0080, which needs more than 30 there.
    int m = margin;
    if (L >= need[4]) {
      b.P |= 0x0010;
      if (margin < 50) {
        b.Q |= 0x0010, b.H |= 0x0010;
        m = margin + 25;
      }
    }
    if (m > 0 && L >= need[5]) b.Q |= 0x0020, b.H |= 0x0020;
    if (m >= 0 && L >= need[7]) {
      if (m > 30) b.P |= 0x0080;
      b.Q |= 0x0080, b.H |= 0x0080;
    }
    b.P = (b.P | 0x0004) & allowed;
    // Without 0x0004 the weapon cannot be a point-defence mount, so its other bits are void; the
    // same goes for 0x0002 and the heavy form below.
    if (!(b.P & 0x0004)) b.P = 0;
    if (L >= need[3]) b.Q |= 0x0008, b.H |= 0x0008;
    if (L >= need[6]) b.Q |= 0x0040, b.H |= 0x0040;
    if (L >= need[8]) b.Q |= 0x0100, b.H |= 0x0100;
    b.Q &= allowed;
    b.H = (b.H | 0x0002) & allowed;
    if (!(b.H & 0x0002)) b.H = 0;
    bits.push_back(b);
  }

  const std::size_t n = list.weapons.size();
  auto allows = [&](int w, std::uint16_t bit) { return (weapons.allowed(w) & bit) != 0; };
  if (difficulty(g) <= 1) {
    // Later weapons overwrite earlier ones, so the highest-ranked weapon that allows each form
    // wins.
    for (std::size_t i = 0; i < n; ++i) {
      const int w = list.weapons[i];
      if (allows(w, 0x0004)) out[0] = {w, 0x0004, 0};
      if (allows(w, 0x0002)) out[2] = {w, 0x0002, 0};
    }
    out[1] = {list.weapons.back(), 0, 0};
  } else if (n == 1) {
    const int w = list.weapons[0];
    if (allows(w, 0x0004)) out[0] = {w, bits[0].P, 0};
    out[1] = {w, bits[0].Q, 0};
    if (allows(w, 0x0002)) out[2] = {w, bits[0].H, 0};
  } else {
    const int pd = bestPointDefenseWeaponBySize(g, player);
    // The best point-defence weapon may be a default that is not among the known beams; then no
    // entry matches and the first choice stays unset.
    for (std::size_t i = 0; i < n; ++i) {
      if (list.weapons[i] == pd) {
        out[0] = {pd, bits[i].P, 0};
        break;
      }
    }
    std::size_t main = 0, heavy = 0;
    int bestMain = 0, bestHeavy = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const int w = list.weapons[i];
      const int D = weapons.damage(w), A = weapons.flagA(w), B = weapons.flagB(w);
      // Flag 0x01 scores the damage whole, without the shield or the space. Otherwise damage 10
      // against a shield of 4 in a space of 15 scores 60 / 15 = 4.
      int ms = (B & 0x01) ? D : (D - V) * 10 / weaponSpace(g, player, w, 1, 0x01, 1, 0);
      int hs = (B & 0x01) ? 3 * D / 2
                          : (3 * D / 2 - V) * 10 / weaponSpace(g, player, w, 1, 0x01, 1, 0x0002);
      // The bonuses multiply up, truncating at each step: a score of 4 with 0x20 and 0x04 of flagA
      // becomes 6, then 7.
      for (int* score : {&ms, &hs}) {
        if (A & 0x20) *score = *score * 3 / 2;
        if (A & 0x04) *score = *score * 5 / 4;
        if (B & 0x04) *score = *score * 5 / 4;
        if (B & 0x02) *score *= 2;
      }
      if ((A & 0x10) && p.SpecialTheme == 1) ms *= 2;
      // Only a score above 0 and above the best so far counts, so ties go to the lower rank, and
      // index 0 stands when nothing scores.
      if (ms > bestMain) bestMain = ms, main = i;
      if (hs > bestHeavy) bestHeavy = hs, heavy = i;
    }
    out[1] = {list.weapons[main], bits[main].Q, 0};
    out[2] = {list.weapons[heavy], bits[heavy].H, 0};
  }
  r.rivalShooting = getCompetitionPlayerTechValues(g, 18);
  return r;
}

}  // namespace

// -1 marks a value not looked up yet, since 0 is a real level.
DesignRun::DesignRun(Game& g) : g_(g), outer_(innermostRun) {
  for (auto& levels : level) levels.fill(-1);
  row.fill(-1);
  competition.fill(-1);
  innermostRun = this;
}

// Restores the enclosing run, so runs must end in the reverse order of their making, on the thread
// that made them.
DesignRun::~DesignRun() { innermostRun = outer_; }

DesignRun* DesignRun::of(const Game& g) {
  DesignRun* run = innermostRun;
  // Only the innermost run is looked at: a run for another game hides an outer one for this game,
  // and callers then work without kept values.
  return run != nullptr && &run->g_ == &g ? run : nullptr;
}

int designerMLevel(Game& g, int player, int app) {
  DesignRun* run = DesignRun::of(g);
  // Numbers outside the kept tables go straight to the full calculation.
  if (run == nullptr || player < 0 || player >= 8 || app < 0 || app >= DesignRun::kApps)
    return miniaturizationLevel(g, player, app);
  std::int16_t& kept = run->level[static_cast<std::size_t>(player)][static_cast<std::size_t>(app)];
  if (kept < 0) kept = miniaturizationLevel(g, player, app);
  return kept;
}

int designerTechLevel(Game& g, int player, int app) {
  const State& s = *g.state;
  if (DesignRun::of(g) == nullptr || player < 0 || player >= std::min<int>(s.NumPlayers, 8) ||
      app <= 0 || app >= kTechApps)
    return techLevel(g, player, app);
  // The status is read afresh on each call; only the level behind it is kept by the run.
  if (s.Players[static_cast<std::size_t>(player)].AppStatus[static_cast<std::size_t>(app)] == 1)
    return 0;
  return designerMLevel(g, player, app);
}

int designerRow(Game& g, int app) {
  DesignRun* run = DesignRun::of(g);
  if (run == nullptr || app < 0 || app >= DesignRun::kApps) return miniaturizationCategory(g, app);
  std::int8_t& kept = run->row[static_cast<std::size_t>(app)];
  if (kept < 0) kept = static_cast<std::int8_t>(miniaturizationCategory(g, app));
  return kept;
}

// Takes the three choices (point defence, main, heavy) from the run when it has them, then draws
// their arcs. The choices are copied first, so the arcs never reach the kept record and each call
// draws its own.
std::array<WeaponChoice, 3> determineBeamWeaponModifications(Game& g, int player, int size) {
  DesignRun::BeamChoices fresh;
  const DesignRun::BeamChoices* kept = &fresh;
  DesignRun* run = DesignRun::of(g);
  if (run != nullptr && player >= 0 && player < 8) {
    std::optional<DesignRun::BeamChoices>& k = run->beams[static_cast<std::size_t>(player)];
    if (!k) k = beamChoices(g, player);
    kept = &*k;
  } else {
    fresh = beamChoices(g, player);
  }
  std::array<WeaponChoice, 3> out = kept->choice;
  if (!kept->known) return out;
  State& s = *g.state;
  for (WeaponChoice& c : out) c.arc = 0x01;
  // A weaker rival and a larger hull raise the chance of a wider arc: a rival value of 15 and size
  // 4 give t = 20.
  const auto t = static_cast<std::int16_t>((20 - kept->rivalShooting) * size);
  auto levelBits = [](std::uint16_t mods) {
    // Counts modification bits 0x0008 to 0x0100; the point-defence and heavy bits themselves do
    // not count.
    return std::popcount(static_cast<unsigned>(mods & 0x01F8));
  };
  const int k0 = levelBits(out[0].mods), k1 = levelBits(out[1].mods), k2 = levelBits(out[2].mods);
  random::Source& rnd = s.Random;
  // Each counted modification adds 20. With t = 20 and one of them, 40 must exceed the first draw
  // and 30 the second. The second draw happens only if the first succeeds, so reordering these
  // lines would change the random sequence.
  if (t + 20 * k0 > static_cast<int>(rnd.Random(100)))
    out[0].arc = t / 2 + 20 * k0 > static_cast<int>(rnd.Random(100)) ? 0x10 : 0x02;
  if (t / 2 + 20 * k1 > static_cast<int>(rnd.Random(100))) out[1].arc = 0x02;
  if (t / 4 + 20 * k2 > static_cast<int>(rnd.Random(100))) out[2].arc = 0x02;
  return out;
}

std::int16_t addBeamWeaponToDesign(Game& g, int player, save::Design& d, int& counter,
                                   int allotment, int choice) {
  // The arcs are drawn before any test below, so the random source moves on even when nothing gets
  // placed.
  std::array<WeaponChoice, 3> c = determineBeamWeaponModifications(g, player, d.Size);
  // Forces the bit that makes each form what it is, even where the choice came back without it.
  c[0].mods |= 0x0004;
  c[2].mods |= 0x0002;
  const WeaponChoice& w = c[static_cast<std::size_t>(std::clamp(choice, 0, 2))];
  const std::int32_t u = weaponSpace(g, player, w.weapon, 1, w.arc, 0, w.mods);
  if (allotment / u < 1 || counter >= 8 || w.weapon == 0) return 0;
  return place(d, counter, allotment / u, 99, u, slotOf(w.weapon, w.arc, w.mods, 0));
}

// Scans the known beams that can carry 0x0004 at the player's level. Weapon 3 is the answer when
// none qualifies, and 4 for a player number above 7.
int bestPointDefenseWeaponBySize(Game& g, int player) {
  if (player > 7) return 4;
  int result = 3, best = 0;
  const weaponRecords weapons(g);
  const int need = modLevelNeeded(g, 2);
  for (int w = 0; w < 40; ++w) {
    const int app = weapons.app(w);
    if (!designerKnows(g, player, app) || !(weapons.allowed(w) & 0x0004) || weapons.kind(w) != 0 ||
        designerMLevel(g, player, app) < need)
      continue;
    const int v = pointDefenseDamagePerSpace(g, w, player);
    // An equal value also takes over, so the last weapon wins a tie: values 12, 15, 15 give the
    // third.
    if (v >= best) result = w;
    if (v > best) best = v;
  }
  return result;
}

std::int16_t pointDefenseDamagePerSpace(Game& g, int weapon, int player) {
  const int D = weaponDamage(g, weapon);
  // Adding the plain damage favours the stronger of two equally compact weapons: damage 6 in space
  // 12 gives 6 + 50 = 56, damage 3 in space 6 gives 53.
  return static_cast<std::int16_t>(D +
                                   D * 100 / weaponSpace(g, player, weapon, 1, 0x01, 1, 0x0004));
}

}  // namespace starmantle::game
