#pragma once

// The automatic ship designer: the space rules that the design screens and
// combat share, the choice of ship class and names, and the steps that fill
// a design's free space with devices and weapons. autoDesignShip and
// initShipDesigns are declared in services.h.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "save/records.h"

namespace starmantle::game {

struct Game;

// Classic addresses of the designer's tables.
inline constexpr std::uint32_t kDesignPlanTable = 0x1812B0;  // 7 classes x 6 sizes x 24 bytes
inline constexpr std::uint32_t kMissileMinimum = 0x1812A4;   // six 16-bit counts by hull size

// A special list: entries of a 16-bit number and a 16-bit flag (set: a
// weapon, clear: a special device).
struct SpecialList {
  std::uint32_t address;
  int entries;
};
inline constexpr SpecialList kClass0List{0x1811A4, 7};
inline constexpr SpecialList kClass3List{0x1811C0, 2};
inline constexpr SpecialList kClass6List{0x1811C8, 5};
inline constexpr SpecialList kClass5List{0x1811DC, 12};
inline constexpr SpecialList kCompetitionListA{0x18120C, 19};
inline constexpr SpecialList kCompetitionListB{0x181258, 19};
// The list of a special theme; entries 0 for a theme without one.
SpecialList themeSpecialList(int theme);

struct SpecialListItem {
  std::int16_t number = 0;
  bool weapon = false;
};
SpecialListItem specialListEntry(Game& g, std::uint32_t list, int index);

// The per-mille row (0..2) by which an application's items shrink with
// miniaturisation.
int miniaturizationCategory(Game& g, int app);
// A base space x shrunk by a per-mille row at level L; 1 for a result of
// 0 from a positive x.
int miniaturizedSpace(int row, int level, int x);
std::int16_t shieldSpaceGivenMLevel(Game& g, int shield, int size, int player);
// The space of count mounts of a weapon with an arc, ammunition and
// modifications; at least 1.
std::int32_t weaponSpace(Game& g, int player, int weapon, int count, int arc, int ammo,
                         std::uint16_t mods);
// The highest research-field rank among the applications of a technology
// category that empire 0 knows (whoever designs), 0 for none.
int getCompetitionPlayerTechValues(Game& g, int category);
// The player knows an item of the class-5 special list.
bool specialDevicesAvailable(Game& g, int player);
// Ship class 0..7 (7 only when forced), drawing by the player's ship theme.
int getShipClass(Game& g, int player, bool force);
// autoDesignShip once the class is chosen: from the draws that may make
// it class 6 on.
void designShipOfClass(Game& g, int player, save::Design& d, int size, int c);
// Names from SHIPNAME.LBX and the doom star's hull name; a name that
// cannot be had is logged and the design keeps its name.
void getShipDesignName(Game& g, int race, int size, int picture, save::Design& d);
void copyDoomStarName(Game& g, save::Design& d);

// The steps that fill a design. counter is the next free weapon slot (8 or
// more: none left); each returns the space used.
using SlotSetter = std::function<void(save::WeaponSlot&)>;
// Places total mounts perSlot to a slot from counter on; the counter ends
// one past the last slot written (9 when the eighth was filled). Mounts
// without a slot are dropped; the mounts placed are returned.
int fillSlots(save::Design& d, int& counter, int total, int perSlot, const SlotSetter& set);
bool specialLegalForDesign(Game& g, const save::Design& d, int device);
std::int16_t addSpecialsToDesign(Game& g, SpecialList list, int player, save::Design& d,
                                 int allotment, int& counter);
std::int16_t addThemeSpecialToDesign(Game& g, int player, save::Design& d, int allotment,
                                     int& counter);
std::int16_t addFightersToDesign(Game& g, int player, save::Design& d, int& counter, int allotment);
// The known weapons 1..39 of a kind (bombs, missiles, beams) with their
// fields' ranks, lowest rank first, equal ranks in weapon order.
enum class WeaponFilter { Bombs, Missiles, Beams };
struct RankedWeapons {
  std::vector<int> weapons;
  std::vector<int> ranks;
};
RankedWeapons knownWeaponsByRank(Game& g, int player, WeaponFilter filter);
int determineBombWeapon(Game& g, int player);
std::int16_t addBombWeaponToDesign(Game& g, int player, save::Design& d, int& counter,
                                   int allotment);
struct WeaponChoice {
  int weapon = 0;
  std::uint16_t mods = 0;
  int arc = 0;
};
// May lower ammo to 5 to reach the hull's minimum missile count.
WeaponChoice determineMissileWeaponModifications(Game& g, int player, int size, int allotment,
                                                 int& ammo);
std::int16_t addMissileWeaponToDesign(Game& g, int player, save::Design& d, int& counter,
                                      int allotment, int ammo);
// Beam choices 0 (point defence), 1 (main) and 2 (heavy); draws three or
// four numbers whenever the player knows a beam.
std::array<WeaponChoice, 3> determineBeamWeaponModifications(Game& g, int player, int size);
// While one lives, what the designer works out of the empires' technology
// is worked out once for all the designs made meanwhile: each empire's
// beams and their modifications (all of the beam choices but the arcs,
// which are drawn every time), its known weapons by rank, its items'
// miniaturisation levels, the items' miniaturisation rows and the
// competition's technology values. For a run of designs in which no
// empire's technology, picks or the difficulty change, nor the classic
// tables. Scopes nest; only the innermost keeps.
class DesignRun {
 public:
  explicit DesignRun(Game& g);
  ~DesignRun();
  DesignRun(const DesignRun&) = delete;
  DesignRun& operator=(const DesignRun&) = delete;

  struct BeamChoices {
    bool known = false;  // the empire knows a beam
    std::array<WeaponChoice, 3> choice{};
    int rivalShooting = 0;  // the competition player's technology value 18
  };
  // The innermost open run of the game, or null.
  static DesignRun* of(const Game& g);

  // What the run keeps; an entry not yet worked out is empty (or -1).
  static constexpr int kApps = 212;
  std::array<std::optional<BeamChoices>, 8> beams{};
  std::array<std::array<std::optional<RankedWeapons>, 3>, 8> known{};
  std::array<std::array<std::int16_t, kApps>, 8> level;  // miniaturizationLevel
  std::array<std::int8_t, kApps> row;                    // miniaturizationCategory
  std::array<std::int16_t, 256> competition;             // by category

 private:
  const Game& g_;
  DesignRun* outer_;
};
std::int16_t addBeamWeaponToDesign(Game& g, int player, save::Design& d, int& counter,
                                   int allotment, int choice);
// The point-defence beam with the most damage for its space (3 when none,
// 4 for owners above 7).
int bestPointDefenseWeaponBySize(Game& g, int player);
std::int16_t pointDefenseDamagePerSpace(Game& g, int weapon, int player);

}  // namespace starmantle::game
