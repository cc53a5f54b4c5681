/*
 * Prices ship designs from component tables in the executable's data image and brings a player's
 * designs and queued ships up to its technology. Pricing looks up each component's record, scales
 * most costs by how far research has gone past the component's field, adds weapons and hull, then
 * applies the government's share. Weapon technology and government are read through PlayerNum, so
 * pricing for another empire has to swap that field for the call. The refresh side picks the best
 * equipment, fits it to designs or ships, and reprices where the cost must follow.
 */
#include "game/turn/tech_designs.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "base/bytes.h"
#include "game/ai/aidesign.h"
#include "game/ai/aidesign_data.h"
#include "game/ai/services.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/design/services.h"
#include "game/galaxy/shipstats.h"
#include "game/turn/services.h"
#include "game/turn/tech.h"

namespace starmantle::game {
namespace {

// One table of fixed-size records in the data image; records bounds the index and name serves the
// log text.
struct Table {
  std::uint32_t address;
  std::uint32_t recordSize;
  int records;
  std::string_view name;
};

constexpr Table kHulls{kHullTable, 36, 6, "hull"};
constexpr Table kShields{kShieldTable, 59, 6, "shield"};
constexpr Table kDrives{kDriveTable, 46, 7, "drive"};
constexpr Table kComputers{kComputerTable, 22, 6, "computer"};
constexpr Table kArmours{kArmourTable, 15, 7, "armour"};
constexpr Table kSpecials{kSpecialTable, 47, 40, "special"};
constexpr Table kWeapons{kWeaponTable, 28, 46, "weapon"};

// The record's address; none (logged once) for an index outside the table,
// which a damaged save can hold.
std::optional<std::uint32_t> record(Game& g, const Table& t, int i) {
  if (i < 0 || i >= t.records) {
    logOnce(g, fmt::format("Cost_Of_Design_: {} {} out of range", t.name, i));
    return std::nullopt;
  }
  return t.address + static_cast<std::uint32_t>(i) * t.recordSize;
}

// A value the component's technology scales; a cost above 0 stays at
// least 1. The levels are those the open design run keeps, if any.
int scaled(Game& g, int player, int app, int value) {
  // With value 1 at level 1, 75 * 1 / 100 truncates to 0 and is raised back to 1; a value of 0
  // stays 0.
  const int v = miniaturizationPercent(designerTechLevel(g, player, app)) * value / 100;
  return v == 0 && value > 0 ? 1 : v;
}

// The cost by size of a record: six 16-bit values from offset.
int costBySize(Game& g, std::uint32_t rec, std::uint32_t offset, int size) {
  // size is not checked here: costOfDesign has already refused a size without a hull record, which
  // keeps it in 0..5.
  return g.exe->i16(rec + offset + 2 * static_cast<std::uint32_t>(size));
}

// Both shares round up: a total of 100 becomes 202 / 3 = 67 for government 0 and 102 / 3 = 34 for
// government 1.
int byGovernment(int government, std::int32_t total) {
  if (government == 0) return (2 * total + 2) / 3;
  if (government == 1) return (total + 2) / 3;
  return total;
}

// An empire 0..7; others are logged once.
Player* designer(Game& g, int player, std::string_view routine) {
  if (player < 0 || player >= kMaxPlayers) {
    logOnce(g, fmt::format("{}: player {} out of range", routine, player));
    return nullptr;
  }
  return g.state->playerAt(player);
}

// Hull size 5 has this one picture, while sizes 0 to 4 have eight each, starting at 8 * size.
constexpr int kDoomStarPicture = 43;

// The modification records, read whole: the design rules ask for every
// weapon they try. Not kept by table(): they would share its slot with the
// weapon records, which the same rules read in turn.
std::span<const std::uint8_t> modRecords(Game& g) { return g.exe->bytes(kWeaponModTable, 15 * 15); }

// The 16-bit value at offset of modification record n (0..14).
std::int16_t modRecordField(std::span<const std::uint8_t> mods, int n, int offset) {
  // The signed cast lets a record hold a negative percentage.
  return static_cast<std::int16_t>(base::loadU16(mods.data() + 15 * static_cast<std::size_t>(n) +
                                                 static_cast<std::size_t>(offset)));
}

}  // namespace

// A negative level also falls through to 25, like any level from 5 up.
int miniaturizationPercent(int level) {
  constexpr std::array<int, 5> kPercent{100, 75, 55, 40, 30};
  return level >= 0 && level < 5 ? kPercent[static_cast<std::size_t>(level)] : 25;
}

// Walks the chain from the application's field and counts fields until the first unresearched one.
// If 11 and 12 follow field 10 and are researched but 13 is not, the level is 2. The status of the
// application itself is not looked at; techLevel does that.
std::int16_t miniaturizationLevel(Game& g, int player, int app) {
  const Player* p = g.state->playerAt(player);
  if (!p) return 0;
  int field = techAppFieldOf(g, app);
  if (field < 0 || field >= kTechFields) return 0;
  std::int16_t count = 0;
  // A chain visits each field once; more steps mean the data loops.
  for (int step = 0; step < kTechFields; ++step) {
    const int next = techFieldNextOf(g, field);
    if (next <= 0 || next >= kTechFields) return count;
    // A hyper field ends the walk and adds its whole level: six researched fields and hyper level
    // 3 give 9.
    if (next >= kFirstHyperField)
      return static_cast<std::int16_t>(
          count + p->HyperLevels[static_cast<std::size_t>(next - kFirstHyperField)]);
    // Status 3 is researched. A gap stops the count, so researched fields beyond it add nothing.
    if (p->FieldStatus[static_cast<std::size_t>(next)] != 3) return count;
    ++count;
    field = next;
  }
  return count;
}

// An unknown player or application 0 gives 0 silently; an application outside the table is logged
// as well.
int techLevel(Game& g, int player, int app) {
  if (player < 0 || player >= g.state->NumPlayers) return 0;
  if (app < 0 || app >= kTechApps) {
    logOnce(g, "Tech_Level_: application out of range");
    return 0;
  }
  if (app == 0) return 0;
  if (g.state->Players[static_cast<std::size_t>(player)].AppStatus[static_cast<std::size_t>(app)] ==
      1)
    return 0;
  return miniaturizationLevel(g, player, app);
}

// With none of bits 0..14 set, n stays 0 and record 0 is read, so the result is not necessarily 0.
// Bits 0x0C read record 2.
std::int16_t modField(Game& g, std::uint16_t bits, int offset) {
  int n = 0;
  for (int b = 0; b <= 14; ++b) {
    if (bits & (1u << b)) {
      n = b;
      break;
    }
  }
  return modRecordField(modRecords(g), n, offset);
}

// Returns full percentages to multiply by, unlike bonusForRegularMods, whose sums are added to a
// 100 by the caller. Bit 1 wins when bits 1 and 2 are both set, so the two never add up.
ModPercent bonusForSpecialMods(Game& g, std::uint16_t bits) {
  const int only = (bits & 2) ? 1 : (bits & 4) ? 2 : 0;
  if (only == 0) return {100, 100};
  const auto mods = modRecords(g);
  return {100 + modRecordField(mods, only, 10), 100 + modRecordField(mods, only, 12)};
}

ModPercent bonusForRegularMods(Game& g, std::uint16_t bits) {
  // Bits 3 to 14 are the regular modifications.
  if ((bits & 0x7FF8u) == 0) return {0, 0};
  const auto mods = modRecords(g);
  std::int16_t cost = 0, space = 0;
  // Addition makes the order irrelevant to the sums; bit 15 is ignored.
  for (int b : {14, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}) {
    if (!(bits & (1u << b))) continue;
    cost = static_cast<std::int16_t>(cost + modRecordField(mods, b, 10));
    space = static_cast<std::int16_t>(space + modRecordField(mods, b, 12));
  }
  return {cost, space};
}

// Applies the special modification first, then arcs and regular modifications as one summed
// percentage, then the count, and miniaturisation last. Base 100 with a special 50, arc 25 and a
// regular 20 gives 150, then 150 * 145 / 100 = 217. The fraction is dropped before the count, so
// three of them cost 651.
std::int16_t weaponCost(Game& g, int weapon, int count, std::uint8_t arc, int ammo,
                        std::uint16_t mods) {
  const auto rec = record(g, kWeapons, weapon);
  if (!rec) return 0;
  int base = g.exe->i16(*rec + 6);
  const int kind = g.exe->u8(*rec + 2);
  // Kind 1 pays for ammunition, at these exact loads only; other amounts add nothing. The
  // surcharge joins the base, so the percentages below scale it too.
  if (kind == 1) {
    switch (ammo) {
      case 2:
        base += 10;
        break;
      case 5:
        base += 20;
        break;
      case 10:
        base += 30;
        break;
      case 15:
        base += 35;
        break;
      case 20:
        base += 40;
        break;
      default:
        break;
    }
  }
  const int x = base * bonusForSpecialMods(g, mods).cost / 100;
  int arcs = 0;
  // Only kind 0 pays for arcs. Either bit of mask 6 takes precedence over 0x10, so an arc of 0x14
  // adds 25, not 50.
  if (kind == 0) arcs = (arc & 6) ? 25 : (arc & 0x10) ? 50 : 0;
  const auto y =
      static_cast<std::int16_t>(x * (arcs + bonusForRegularMods(g, mods).cost + 100) / 100 * count);
  // The level is the current player's, which is why ownerCostOfDesign changes PlayerNum.
  const int level = designerTechLevel(g, g.state->PlayerNum, g.exe->i16(*rec));
  const int cost = miniaturizationPercent(level) * y / 100;
  return static_cast<std::int16_t>(cost == 0 && y >= 1 ? 1 : cost);
}

// A hull outside the table makes the whole design cost 0, while another component outside its
// table just drops out of the sum.
std::int32_t costOfDesign(Game& g, int owner, const save::Design& d) {
  const int s = d.Size;
  const auto hull = record(g, kHulls, s);
  if (!hull) return 0;

  std::int32_t specials = 0;
  int taken = 0;
  // Takes the lowest eight set bits up to bit 38. Bit 0 uses up one of the eight though it costs
  // nothing, so with bits 0 to 8 set, bit 8 is not priced.
  for (int u = 0; u <= 38 && taken < 8; ++u) {
    if (!(d.Specials[static_cast<std::size_t>(u / 8)] & (1u << (u % 8)))) continue;
    ++taken;
    if (u == 0) continue;
    const auto rec = record(g, kSpecials, u);
    if (!rec) continue;
    const int cost = costBySize(g, *rec, 14, s);
    // Special 4 is charged in full at any technology level.
    specials += u == 4 ? cost : scaled(g, owner, g.exe->i16(*rec), cost);
  }

  std::int32_t shield = 0;
  if (const auto rec = record(g, kShields, d.Shield)) {
    int cost = costBySize(g, *rec, 14, s);
    // Raised before scaling, so a fitted shield costs at least 1 even where the table reads 0.
    if (d.Shield > 0 && cost == 0) cost = 1;
    shield = scaled(g, owner, g.exe->i16(*rec), cost);
  }
  std::int32_t drive = 0;
  if (const auto rec = record(g, kDrives, d.Drive))
    drive = scaled(g, owner, g.exe->i16(*rec), costBySize(g, *rec, 14, s));
  // Hull and armour are not miniaturised. Armour is a percentage of the hull: 60 at 50 percent
  // adds 30.
  const std::int32_t hullCost = g.exe->i16(*hull);
  std::int32_t armour = 0;
  if (const auto rec = record(g, kArmours, d.Armor)) armour = hullCost * g.exe->i16(*rec + 6) / 100;
  std::int32_t weapons = 0;
  for (const save::WeaponSlot& w : d.Weapons) {
    if (w.Weapon > 0) weapons += weaponCost(g, w.Weapon, w.Count, w.Arc, w.Ammo, w.Mods);
  }
  std::int32_t computer = 0;
  if (const auto rec = record(g, kComputers, d.Computer)) {
    // The computer's costs by size start at offset 2, not at 14 as for shields, drives and
    // specials.
    int cost = costBySize(g, *rec, 2, s);
    if (d.Computer > 0 && cost == 0) cost = 1;
    computer = scaled(g, owner, g.exe->i16(*rec), cost);
  }
  const std::int32_t total = specials + shield + hullCost + drive + armour + computer + weapons;
  return byGovernment(g.state->player(g.state->PlayerNum).Picks[0], total);
}

// The destructor puts PlayerNum back on every way out, including an exception thrown while a table
// is read.
std::int32_t ownerCostOfDesign(Game& g, int owner, const save::Design& d) {
  State& s = *g.state;
  struct Restore {
    State& s;
    std::int16_t was;
    ~Restore() { s.PlayerNum = was; }
  } restore{s, s.PlayerNum};
  s.PlayerNum = static_cast<std::int16_t>(owner);
  return costOfDesign(g, owner, d);
}

// Leaves the cost alone, so a caller that needs it must reprice. An unknown new drive or hull size
// changes nothing; an unknown old drive counts as speed 0.
void refitDrive(Game& g, int owner, save::Design& d, int drive) {
  if (d.Drive == drive) return;
  const auto to = record(g, kDrives, drive);
  if (!to || d.Size >= kHulls.records) return;
  const auto from = record(g, kDrives, d.Drive);
  const int speedFrom = from ? g.exe->u8(*from + 26 + d.Size) : 0;
  // Only the drive's part is exchanged: combat speed 12 with a drive of 4 becomes 13 with a drive
  // of 5, and whatever else went into it stays.
  d.CombatSpeed =
      static_cast<std::uint8_t>(d.CombatSpeed - speedFrom + g.exe->u8(*to + 26 + d.Size));
  d.Drive = static_cast<std::uint8_t>(drive);
  d.FTLSpeed = static_cast<std::uint8_t>(ftlSpeed(g, owner, drive));
}

void strcpyDesign(save::Design& d, std::string_view name) {
  // One byte is kept back for the zero; bytes after the zero keep their old contents.
  const std::size_t n = std::min(name.size(), d.Name.size() - 1);
  std::copy_n(name.begin(), n, d.Name.begin());
  d.Name[n] = 0;
}

// Sets fields without clearing the design first, so a caller reusing one must reset it. A hull
// name that can't be read is logged and left empty.
void autoStrategicDesignShip(Game& g, int player, int size, save::Design& d) {
  Player* p = designer(g, player, "Auto_Strategic_Design_Ship_");
  const auto hull = record(g, kHulls, size);
  if (!p || !hull) return;
  auto name = hullName(g, size, false);
  if (!name) {
    Log(g, fmt::format("hull name {}: {}", size, name.error().text()));
    name = std::string();
  }
  strcpyDesign(d, *name);
  d.Size = static_cast<std::uint8_t>(size);
  d.Drive = static_cast<std::uint8_t>(bestWarpDrive(g, player));
  d.Shield = static_cast<std::uint8_t>(bestShipShield(g, player));
  d.Computer = static_cast<std::uint8_t>(bestComputer(g, player));
  d.Armor = static_cast<std::uint8_t>(bestArmor(g, player));
  // The equipment is not priced: a hull of 40 gives 60 whatever is fitted. The government applied
  // next is this player's own, not the current player's.
  const std::int32_t c = g.exe->i16(*hull) * 3 / 2;
  d.Cost = static_cast<std::int16_t>(byGovernment(p->Picks[0], c));
  updateStrategicDesignWeaponsSpecials(g, d, player, size);
  d.Picture = static_cast<std::uint8_t>(size == 5 ? kDoomStarPicture : 8 * size);
  d.Builder = static_cast<std::uint8_t>(player);
  d.FTLSpeed = static_cast<std::uint8_t>(ftlSpeed(g, player, d.Drive));
  d.BuildDate = static_cast<std::uint16_t>(g.state->Stardate);
}

void updatePlayerStrategicShipDesigns(Game& g, int player) {
  Player* p = designer(g, player, "Update_Player_Strategic_Ship_Designs_");
  if (!p) return;
  for (int i = 0; i < 6; ++i) {
    save::Design& d = p->Designs[static_cast<std::size_t>(i)];
    // Saved before the reset below, which would lose the place in the picture cycle.
    const int was = d.Picture;
    d = save::Design{};
    autoStrategicDesignShip(g, player, i, d);
    // Each refresh shows the next of the hull's eight pictures.
    const int next = was + 1 > 8 * i + 7 ? 8 * i : was + 1;
    d.Picture = static_cast<std::uint8_t>(i == 5 ? kDoomStarPicture : next);
  }
}

void updateAutomaticDesignEquipment(Game& g, int player) {
  Player* p = designer(g, player, "Update_Automatic_Design_Equipment_");
  if (!p) return;
  const int armour = bestArmor(g, player);
  const int drive = bestWarpDrive(g, player);
  for (save::Design& d : p->Designs) {
    d.Armor = static_cast<std::uint8_t>(armour);
    refitDrive(g, player, d, drive);
    // Priced last, since armour and drive both enter the cost, and through the owner's version
    // because this player need not be the current one.
    d.Cost = static_cast<std::int16_t>(ownerCostOfDesign(g, player, d));
  }
}

void updateEquipmentOnShipsBeingBuilt(Game& g, int player) {
  Player* p = designer(g, player, "Update_Equipment_On_Ships_Being_Built_");
  if (!p || p->Eliminated != 0) return;
  const int armour = bestArmor(g, player);
  const int drive = bestWarpDrive(g, player);
  State& s = *g.state;
  for (int i = 0; i < s.NumShips; ++i) {
    save::Ship& ship = s.Ships[static_cast<std::size_t>(i)];
    // Statuses 4 and 6 are the ships waiting in a build queue; ships in other states keep their
    // equipment.
    if (ship.Owner != player || (ship.Status != 4 && ship.Status != 6)) continue;
    refitDrive(g, player, ship.Design, drive);
    ship.Design.Armor = static_cast<std::uint8_t>(armour);
  }
}

void updatePlayerShipDesigns(Game& g, int player) {
  Player* p = designer(g, player, "Update_Player_Ship_Designs_");
  if (!p) return;
  // Under strategic combat the designs are rebuilt and queued ships are left as they are.
  if (g.settings.Data[216] == 1) {
    updatePlayerStrategicShipDesigns(g, player);
    return;
  }
  // A human player, Objective 100, keeps its own designs and gets just the new armour and drive;
  // other players have theirs redesigned below.
  if (p->Objective == 100) {
    updateAutomaticDesignEquipment(g, player);
    updateEquipmentOnShipsBeingBuilt(g, player);
    return;
  }
  updateEquipmentOnShipsBeingBuilt(g, player);
  // The designs change no technology: what they work out of it holds for
  // all.
  const DesignRun run(g);
  // The sixth design, the doom star, is left as it is.
  for (int i = 0; i < 5; ++i)
    autoDesignShip(g, player, p->Designs[static_cast<std::size_t>(i)], i, false);
}

}  // namespace starmantle::game
