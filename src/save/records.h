/*
 * Describes the structures inside a saved game as plain structs, each with a message name and one
 * visitor, fields(), that hands its members to a callback in file order. The templates in pack.h
 * run that visitor to get the packed size, to decode and to encode, and File::DecodeBlock compares
 * the same size with the block before it reads. Records nest: a Ship holds a Design, which holds
 * weapon slots, and the visitor recurses through them. Colonist and Settings keep their raw word
 * or bytes and offer accessors on top, so bits without an accessor survive a load and a save. The
 * assertions at the end tie each layout to fixed sizes.
 */
#pragma once

// The classic records of a saved game. In memory they keep the platform's
// natural alignment; in the file they are packed field after field in the
// order that fields() lists (see pack.h). Field names are the game's shared
// vocabulary: every rule reads and writes them.

#include <array>
#include <cstdint>
#include <string_view>

#include "save/pack.h"

namespace starmantle::save {

using std::array;
using std::int16_t;
using std::int32_t;
using std::int8_t;
using std::uint16_t;
using std::uint32_t;
using std::uint8_t;

// One 32-bit word of a colony's colonist table: bits 0-3 the race slot (0..7
// an empire's race, 8 an android, 9 the special class), bits 4-6 the empire
// it serves, bits 7-8 its job, bit 9 set while it is in place (only such
// colonists produce), bit 10 set while it is conquered and not yet
// assimilated. Setters change their own bits and keep every other one.
struct Colonist {
  // PackedRecord requires this name, and typeName() puts it into the size mismatch messages.
  static constexpr std::string_view kName = "Colonist";
  // The job field has two bits, so these four values are all it can hold.
  enum : int { Farmer = 0, Worker = 1, Scientist = 2, NoJob = 3 };
  // These follow the empire slots 0..7 in the same four bits; the field itself could hold up to
  // 15.
  enum : int { Android = 8, SpecialClass = 9 };

  // Example: 0x290 is 0x200 + 0x80 + 0x10, which reads as race slot 0, empire 1, job 1 (Worker),
  // in place and not conquered.
  uint32_t Word = 0;

  int RaceSlot() const { return static_cast<int>(Word & 0xF); }
  void SetRaceSlot(int slot) { put(0, 0xF, slot); }
  // Three bits give 0..7, so the field has no spare value to say that there is no empire.
  int Allegiance() const { return static_cast<int>((Word >> 4) & 7); }
  void SetAllegiance(int empire) { put(4, 7, empire); }
  int Job() const { return static_cast<int>((Word >> 7) & 3); }
  void SetJob(int job) { put(7, 3, job); }
  bool InPlace() const { return (Word & (1u << 9)) != 0; }
  void SetInPlace(bool on) { put(9, 1, on ? 1 : 0); }
  bool Conquered() const { return (Word & (1u << 10)) != 0; }
  void SetConquered(bool on) { put(10, 1, on ? 1 : 0); }

 private:
  void put(int shift, uint32_t mask, int v) {
    // Clears the field, then sets the new value cut to the mask. SetJob(2) on 0x200 clears 0x180
    // and sets 0x100, giving 0x300. A value that is too large loses its high bits without an
    // error: SetAllegiance(9) stores 1.
    Word = (Word & ~(mask << shift)) | ((static_cast<uint32_t>(v) & mask) << shift);
  }

 public:
  // S is deduced as const or non-const, so one list serves both pack(), which only reads, and
  // unpack(), which assigns through the references. It is constexpr because packedSize() runs it
  // at compile time.
  template <class S, class F>
  static constexpr void fields(S& s, F&& f) {
    f(s.Word);
  }
  // Compares the whole word, so a difference in bits 11-31, which have no accessor, counts too.
  bool operator==(const Colonist&) const = default;
};

// A colony takes 361 bytes in the file and 364 in memory. The order of the members here and in
// fields() should stay the same: the first sets the memory layout, the second the file layout, and
// nothing but the sizes is compared between them.
struct Colony {
  static constexpr std::string_view kName = "Colony";

  int8_t Owner = 0;
  int8_t ReservedFor = 0;
  int16_t Planet = 0;
  // Packed, this field starts at byte 4. The hex tail of the Unknown names matches the packed
  // offset throughout this record, for example Unknown12A at byte 298, which helps to check
  // fields() after a change.
  int16_t Unknown004 = 0;
  uint8_t IsOutpost = 0;
  int8_t Morale = 0;
  int16_t Pollution = 0;
  uint8_t PopCount = 0;
  int8_t Specialty = 0;
  // Starts at byte 12 in both layouts and takes 168 bytes, 42 words of 4. The array always has its
  // full length; there is no count stored inside it.
  array<Colonist, 42> Colonists{};
  array<int16_t, 10> PopFraction{};
  array<int16_t, 10> PopGrowth{};
  uint8_t TurnsOwned = 0;
  uint8_t FoodPerFarmer = 0;
  uint8_t IndustryPer = 0;
  uint8_t ResearchPer = 0;
  uint8_t CanFarm = 0;
  uint8_t Unknown0E1 = 0;
  uint8_t Climate = 0;
  array<uint8_t, 4> Unknown0E3{};
  // The first field whose place differs: byte 231 in the file, but 232 in memory, since a two-byte
  // integer needs an even address.
  array<int16_t, 4> Output{};
  array<uint8_t, 4> Upkeep{};
  int16_t FoodImport = 0;
  int16_t IndustryPaid = 0;
  int16_t Unknown0F7 = 0;
  int16_t BCDeficit = 0;
  uint8_t Recyclotron = 0;
  array<uint8_t, 4> FoodDemand{};
  array<uint8_t, 4> IndustryDem{};
  array<uint8_t, 8> FoodByRace{};
  array<uint8_t, 8> IndustryByRace{};
  uint8_t ReplicatedFood = 0;
  array<int16_t, 7> Queue{};
  int16_t LastBuilt = 0;
  int16_t Production = 0;
  int16_t IndustryTaxed = 0;
  uint8_t AutoBuild = 0;
  array<uint8_t, 2> Unknown12A{};
  int16_t Pending = 0;
  uint8_t Assimilation = 0;
  uint8_t Occupation = 0;
  int16_t Marines = 0;
  int16_t Armor = 0;
  uint8_t ArmorProgress = 0;
  uint8_t MarineProgress = 0;
  // The odd length of 49 leaves SoldStardate at byte 359 in the file, where it can't be read
  // through an aligned pointer; unpack() builds it from single bytes.
  array<uint8_t, 49> Buildings{};
  uint16_t SoldStardate = 0;

  template <class S, class F>
  static constexpr void fields(S& s, F&& f) {
    // The built-in comma operator evaluates from left to right, so the order written is the order
    // in the file. Arguments of a single function call would give no such promise.
    f(s.Owner), f(s.ReservedFor), f(s.Planet), f(s.Unknown004), f(s.IsOutpost), f(s.Morale);
    f(s.Pollution), f(s.PopCount), f(s.Specialty), f(s.Colonists), f(s.PopFraction);
    f(s.PopGrowth), f(s.TurnsOwned), f(s.FoodPerFarmer), f(s.IndustryPer), f(s.ResearchPer);
    f(s.CanFarm), f(s.Unknown0E1), f(s.Climate), f(s.Unknown0E3), f(s.Output), f(s.Upkeep);
    f(s.FoodImport), f(s.IndustryPaid), f(s.Unknown0F7), f(s.BCDeficit), f(s.Recyclotron);
    f(s.FoodDemand), f(s.IndustryDem), f(s.FoodByRace), f(s.IndustryByRace);
    f(s.ReplicatedFood), f(s.Queue), f(s.LastBuilt), f(s.Production), f(s.IndustryTaxed);
    f(s.AutoBuild), f(s.Unknown12A), f(s.Pending), f(s.Assimilation), f(s.Occupation);
    f(s.Marines), f(s.Armor), f(s.ArmorProgress), f(s.MarineProgress), f(s.Buildings);
    f(s.SoldStardate);
  }
  bool operator==(const Colony&) const = default;
};

// One two-byte field and fifteen single bytes make 17 in the file; the alignment of the first
// rounds the struct up to 18.
struct Planet {
  static constexpr std::string_view kName = "Planet";

  // The field hides the record type of the same name inside this struct, so the type would have to
  // be written save::Colony here.
  int16_t Colony = 0;
  uint8_t Star = 0;
  uint8_t Orbit = 0;
  uint8_t Type = 0;
  uint8_t Size = 0;
  uint8_t Gravity = 0;
  uint8_t ClimateGroup = 0;
  uint8_t Climate = 0;
  uint8_t Picture = 0;
  uint8_t Minerals = 0;
  uint8_t FoodPerFarmer = 0;
  uint8_t TerraformCount = 0;
  uint8_t MaxFarms = 0;
  uint8_t ArtificialMaxPop = 0;
  uint8_t Special = 0;
  uint8_t Flags = 0;

  template <class S, class F>
  static constexpr void fields(S& s, F&& f) {
    f(s.Colony), f(s.Star), f(s.Orbit), f(s.Type), f(s.Size), f(s.Gravity), f(s.ClimateGroup);
    f(s.Climate), f(s.Picture), f(s.Minerals), f(s.FoodPerFarmer), f(s.TerraformCount);
    f(s.MaxFarms), f(s.ArtificialMaxPop), f(s.Special), f(s.Flags);
  }
  bool operator==(const Planet&) const = default;
};

// Takes 113 bytes in the file. As in Colony, the hex tails match packed offsets: Unknown3A is at
// byte 58 and Unknown66 at byte 102.
struct Star {
  static constexpr std::string_view kName = "Star";

  // Raw bytes, not necessarily ended by a zero; CString() takes all 15 when there is none. The odd
  // length puts X at byte 15 in the file and 16 in memory.
  array<uint8_t, 15> Name{};
  int16_t X = 0;
  int16_t Y = 0;
  uint8_t Size = 0;
  int8_t Owner = 0;
  uint8_t Picture = 0;
  uint8_t SpectralClass = 0;
  array<int8_t, 8> LastOrbit{};
  array<uint8_t, 9> BlackHoleBlocked{};
  uint8_t Special = 0;
  int8_t WormholeTo = 0;
  uint8_t Blockaded = 0;
  array<uint8_t, 8> BlockadedBy{};
  uint8_t Visited = 0;
  uint8_t SpecialPopup = 0;
  uint8_t ColonizePromptOff = 0;
  uint8_t IgnoreCombat = 0;
  int8_t ColonizePlayer = 0;
  uint8_t ColonyOwners = 0;
  uint8_t WarpInterdictor = 0;
  uint8_t Unknown3A = 0;
  uint8_t BaseTachyon = 0;
  uint8_t BaseSubspace = 0;
  uint8_t Stargate = 0;
  uint8_t Jumpgate = 0;
  uint8_t ArtemisNet = 0;
  uint8_t DimensionalPortal = 0;
  uint8_t AIStagePoint = 0;
  array<int8_t, 8> Officer{};
  // Five two-byte entries from byte 74 in the file; in memory they start at 76, after one byte of
  // padding.
  array<int16_t, 5> Planets{};
  array<int16_t, 8> Relocation{};
  int8_t TwinkleFrame = 0;
  int8_t TwinkleEnd = 0;
  uint8_t Unknown66 = 0;
  array<int8_t, 8> SurrenderTo{};
  uint8_t InNebula = 0;
  uint8_t ArtifactsHome = 0;

  template <class S, class F>
  static constexpr void fields(S& s, F&& f) {
    f(s.Name), f(s.X), f(s.Y), f(s.Size), f(s.Owner), f(s.Picture), f(s.SpectralClass);
    f(s.LastOrbit), f(s.BlackHoleBlocked), f(s.Special), f(s.WormholeTo), f(s.Blockaded);
    f(s.BlockadedBy), f(s.Visited), f(s.SpecialPopup), f(s.ColonizePromptOff);
    f(s.IgnoreCombat), f(s.ColonizePlayer), f(s.ColonyOwners), f(s.WarpInterdictor);
    f(s.Unknown3A), f(s.BaseTachyon), f(s.BaseSubspace), f(s.Stargate), f(s.Jumpgate);
    f(s.ArtemisNet), f(s.DimensionalPortal), f(s.AIStagePoint), f(s.Officer), f(s.Planets);
    f(s.Relocation), f(s.TwinkleFrame), f(s.TwinkleEnd), f(s.Unknown66), f(s.SurrenderTo);
    f(s.InNebula), f(s.ArtifactsHome);
  }
  bool operator==(const Star&) const = default;
};

// Takes 59 bytes in the file and 64 in memory, the difference coming mostly from the two 32-bit
// skill words, which raise the alignment to 4.
struct Leader {
  static constexpr std::string_view kName = "Leader";

  array<uint8_t, 15> Name{};
  array<uint8_t, 20> Title{};
  uint8_t Type = 0;
  int16_t Experience = 0;
  // At byte 38 in the file but 40 in memory, so a copy of the struct's memory would shift this and
  // what follows by two bytes.
  uint32_t CommonSkills = 0;
  uint32_t SpecialSkills = 0;
  array<uint8_t, 3> Techs{};
  uint8_t Picture = 0;
  int16_t SkillValue = 0;
  uint8_t RankName = 0;
  int16_t Location = 0;
  int8_t ETA = 0;
  uint8_t LevelUp = 0;
  int8_t Status = 0;
  int8_t Owner = 0;

  template <class S, class F>
  static constexpr void fields(S& s, F&& f) {
    f(s.Name), f(s.Title), f(s.Type), f(s.Experience), f(s.CommonSkills), f(s.SpecialSkills);
    f(s.Techs), f(s.Picture), f(s.SkillValue), f(s.RankName), f(s.Location), f(s.ETA);
    f(s.LevelUp), f(s.Status), f(s.Owner);
  }
  bool operator==(const Leader&) const = default;
};

// Packed, Mods follows Arc directly at byte 5; in memory it moves to 6, and the end is rounded up,
// so 8 bytes become 10.
struct WeaponSlot {
  static constexpr std::string_view kName = "WeaponSlot";

  int16_t Weapon = 0;
  uint8_t Count = 0;
  uint8_t Working = 0;
  uint8_t Arc = 0;
  uint16_t Mods = 0;
  uint8_t Ammo = 0;

  template <class S, class F>
  static constexpr void fields(S& s, F&& f) {
    f(s.Weapon), f(s.Count), f(s.Working), f(s.Arc), f(s.Mods), f(s.Ammo);
  }
  bool operator==(const WeaponSlot&) const = default;
};

// Used in two places, inside Ship and six times in Player, so a change of its packed size moves
// the later fields of both.
struct Design {
  static constexpr std::string_view kName = "Design";

  array<uint8_t, 16> Name{};
  uint8_t Size = 0;
  uint8_t Type = 0;
  uint8_t Shield = 0;
  uint8_t Drive = 0;
  uint8_t FTLSpeed = 0;
  uint8_t Computer = 0;
  uint8_t Armor = 0;
  array<uint8_t, 5> Specials{};
  // Eight slots take 64 bytes in the file and 80 in memory, which is nearly the whole difference
  // between the two sizes of a design.
  array<WeaponSlot, 8> Weapons{};
  uint8_t Picture = 0;
  uint8_t Builder = 0;
  int16_t Cost = 0;
  uint8_t CombatSpeed = 0;
  uint16_t BuildDate = 0;

  template <class S, class F>
  static constexpr void fields(S& s, F&& f) {
    f(s.Name), f(s.Size), f(s.Type), f(s.Shield), f(s.Drive), f(s.FTLSpeed), f(s.Computer);
    f(s.Armor), f(s.Specials), f(s.Weapons), f(s.Picture), f(s.Builder), f(s.Cost);
    f(s.CombatSpeed), f(s.BuildDate);
  }
  bool operator==(const Design&) const = default;
};

struct Ship {
  static constexpr std::string_view kName = "Ship";

  // The type is qualified because the member takes over the name Design within this struct. Its
  // fields are written in place, so Owner follows at byte 99.
  save::Design Design{};
  int8_t Owner = 0;
  uint8_t Status = 0;
  int16_t Location = 0;
  int16_t X = 0;
  int16_t Y = 0;
  uint8_t Navigator = 0;
  int8_t Speed = 0;
  uint8_t ETA = 0;
  uint8_t ShieldDamage = 0;
  uint8_t DriveDamage = 0;
  uint8_t ComputerDamage = 0;
  uint8_t CrewLevel = 0;
  int16_t Experience = 0;
  int16_t Officer = 0;
  // Has the same length as Design::Specials.
  array<uint8_t, 5> DamagedSpecials{};
  int16_t ArmorDamage = 0;
  int16_t StructureDamage = 0;
  uint8_t AIMission = 0;
  uint8_t JustBuilt = 0;

  template <class S, class F>
  static constexpr void fields(S& s, F&& f) {
    f(s.Design), f(s.Owner), f(s.Status), f(s.Location), f(s.X), f(s.Y), f(s.Navigator);
    f(s.Speed), f(s.ETA), f(s.ShieldDamage), f(s.DriveDamage), f(s.ComputerDamage);
    f(s.CrewLevel), f(s.Experience), f(s.Officer), f(s.DamagedSpecials), f(s.ArmorDamage);
    f(s.StructureDamage), f(s.AIMission), f(s.JustBuilt);
  }
  bool operator==(const Ship&) const = default;
};

// The largest record: 3753 bytes in the file, where a count of fields by hand is easily lost. The
// hex tails of the Unknown, Unused and Diplo names match packed offsets: Diplo66F starts at byte
// 1647, and UnusedE7C at 3708 with its 45 bytes ends the record at 3753.
struct Player {
  static constexpr std::string_view kName = "Player";

  uint8_t Unknown000 = 0;
  array<uint8_t, 20> EmperorName{};
  array<uint8_t, 15> RaceName{};
  uint8_t Eliminated = 0;
  uint8_t Race = 0;
  uint8_t Color = 0;
  uint8_t Personality = 0;
  uint8_t Objective = 0;
  int16_t HomePlanet = 0;
  int16_t NetID = 0;
  uint8_t TurnDone = 0;
  uint16_t LegacyResearch = 0;
  uint8_t BreakthroughPending = 0;
  uint8_t TaxRate = 0;
  // Byte 50 in the file, 52 in memory, because a 32-bit integer is aligned to 4.
  int32_t BC = 0;
  int16_t FreightersTotal = 0;
  int16_t FreightersFree = 0;
  int16_t CommandTotal = 0;
  int16_t CommandUsed = 0;
  int16_t FoodShipped = 0;
  int16_t SettlersCount = 0;
  array<uint32_t, 25> Settlers{};
  int16_t Population = 0;
  int16_t FoodProduced = 0;
  int16_t IndustryProduced = 0;
  int16_t ResearchProduced = 0;
  int16_t GrossIncome = 0;
  int16_t FoodSurplus = 0;
  int16_t NetIncome = 0;
  int32_t Maintenance = 0;
  array<int16_t, 6> MaintenanceParts{};
  array<uint8_t, 83> FieldStatus{};
  array<uint8_t, 212> AppStatus{};
  int32_t ResearchPoints = 0;
  uint8_t CapturedKyrse = 0;
  uint8_t CapturedVeydres = 0;
  uint8_t WonCouncil = 0;
  array<int16_t, 8> Eliminations{};
  int16_t CapturedColonists = 0;
  uint8_t CombatSlot = 0;
  uint8_t ShipTheme = 0;
  uint8_t SpecialTheme = 0;
  array<uint8_t, 21> Unknown207{};
  array<uint8_t, 8> HyperLevels{};
  int32_t KnownTechCost = 0;
  uint8_t Unknown228 = 0;
  array<int32_t, 8> Stardates{};
  // Kept and written back like any other field, so that the 216 bytes hold their place and their
  // content.
  array<uint8_t, 216> Unused249{};
  uint8_t ResearchField = 0;
  uint8_t ResearchApp = 0;
  uint8_t Unknown323 = 0;
  int16_t FuelRange = 0;
  // Six designs of 99 bytes run from byte 806 to 1400 in the file; in memory they take 6 * 116 =
  // 696 bytes.
  array<Design, 6> Designs{};
  array<int16_t, 6> HullCounters{};
  array<uint8_t, 8> Contact{};
  uint8_t LostContactMask = 0;
  array<uint8_t, 8> LostContactCount{};
  array<uint8_t, 8> InNormalRange{};
  uint8_t Unknown59D = 0;
  int8_t StagingStar = 0;
  uint8_t BestWarpDrive = 0;
  uint8_t FTLSpeed = 0;
  int8_t OfficerForHire = 0;
  int16_t TradePops = 0;
  array<int16_t, 8> TradeValue{};
  array<int16_t, 8> TradeGoal{};
  int16_t ResearchPops = 0;
  array<int16_t, 8> ResearchValue{};
  array<int16_t, 8> ResearchGoal{};
  int16_t Unknown5E6 = 0;
  int16_t FieldsResearched = 0;
  int16_t FleetSizeScore = 0;
  array<int32_t, 8> FleetStrength{};
  int16_t ColoniesPop5 = 0;
  uint8_t Unknown60E = 0;
  array<uint8_t, 8> WarDeclared{};
  array<int8_t, 8> Relations{};
  array<int8_t, 8> BaseRelations{};
  array<uint8_t, 8> TreatyStatus{};
  array<uint8_t, 8> TradeTreaty{};
  array<uint8_t, 8> ResearchTreaty{};
  array<int16_t, 8> Tribute{};
  array<uint8_t, 8> MessageThisTurn{};
  array<uint8_t, 8> MessageFlags{};
  array<int16_t, 8> MessageParam{};
  array<int16_t, 8> Diplo66F{};
  array<int16_t, 8> Diplo67F{};
  // Written row by row: the eight values of Modifiers[0] come first, then those of Modifiers[1],
  // 64 bytes in all.
  array<array<int16_t, 8>, 4> Modifiers{};
  array<uint8_t, 8> Diplo6CF{};
  array<int8_t, 8> Diplo6D7{};
  array<uint8_t, 8> Diplo6DF{};
  array<uint8_t, 8> Diplo6E7{};
  array<int16_t, 8> WarLosses{};
  array<int16_t, 8> WarLosses2{};
  array<uint8_t, 8> Diplo70F{};
  array<uint8_t, 8> TurnsAtWar{};
  array<uint8_t, 8> DemandState{};
  array<uint8_t, 8> Diplo727{};
  array<uint8_t, 8> TreatyTimer{};
  array<int16_t, 8> LastMessageParam{};
  array<uint8_t, 8> Diplo747{};
  array<uint8_t, 8> PrevTreatyStatus{};
  array<array<uint8_t, 8>, 4> TurnScratch{};
  array<int16_t, 8> Demand{};
  array<uint8_t, 8> AllianceCall{};
  array<int32_t, 8> TechExchangeValue{};
  array<uint8_t, 8> TechExchangeApp{};
  array<int16_t, 8> Diplo7B7{};
  int16_t AIWarTarget = 0;
  array<uint8_t, 3> Diplo7C9{};
  array<int16_t, 8> Diplo7CC{};
  array<uint8_t, 8> Diplo7DC{};
  array<uint8_t, 8> Diplo7E4{};
  int16_t Diplo7EC = 0;
  array<int8_t, 8> Diplo7EE{};
  array<uint8_t, 8> Diplo7F6{};
  array<uint8_t, 8> Diplo7FE{};
  array<uint8_t, 8> Diplo806{};
  array<uint8_t, 8> Diplo80E{};
  uint8_t Diplo816 = 0;
  array<int16_t, 8> LastProposalTurn{};
  array<int16_t, 8> HumanBias{};
  array<int16_t, 8> SneakStar{};
  array<int16_t, 8> SneakValue{};
  array<int32_t, 8> SneakStrength{};
  array<uint8_t, 16> Unknown877{};
  array<uint8_t, 8> Diplo887{};
  array<uint8_t, 8> ThreatTurn{};
  array<int8_t, 8> DelayedOrder{};
  array<int8_t, 31> Picks{};
  array<int8_t, 31> BasePicks{};
  uint8_t Evolved = 0;
  uint8_t EvolutionApplied = 0;
  // Four rows of 350 bytes, one whole row after another, 1400 bytes together. That is more than a
  // third of the record.
  array<array<uint8_t, 350>, 4> History{};
  array<uint8_t, 8> Spies{};
  uint8_t InfoButtons = 0;
  uint8_t Ignoring = 0;
  array<uint8_t, 8> UnknownE61{};
  uint8_t Cheated = 0;
  uint16_t OfficerOfferDate = 0;
  array<uint8_t, 5> UnknownE6C{};
  int8_t CouncilVote = 0;
  int8_t SurrenderTo = 0;
  int16_t LuckyCounter = 0;
  uint8_t GalacticLore = 0;
  uint8_t CheatWarning = 0;
  uint8_t CheatFlag = 0;
  int32_t TributeReceived = 0;
  array<uint8_t, 45> UnusedE7C{};

  template <class S, class F>
  static constexpr void fields(S& s, F&& f) {
    // A field left out or listed twice changes the packed size and stops the build at the
    // assertions below. Two fields swapped leave the sum as it was, so the order has to be checked
    // by other means, such as the offsets in the names.
    f(s.Unknown000), f(s.EmperorName), f(s.RaceName), f(s.Eliminated), f(s.Race), f(s.Color);
    f(s.Personality), f(s.Objective), f(s.HomePlanet), f(s.NetID), f(s.TurnDone);
    f(s.LegacyResearch), f(s.BreakthroughPending), f(s.TaxRate), f(s.BC);
    f(s.FreightersTotal), f(s.FreightersFree), f(s.CommandTotal), f(s.CommandUsed);
    f(s.FoodShipped), f(s.SettlersCount), f(s.Settlers), f(s.Population), f(s.FoodProduced);
    f(s.IndustryProduced), f(s.ResearchProduced), f(s.GrossIncome), f(s.FoodSurplus);
    f(s.NetIncome), f(s.Maintenance), f(s.MaintenanceParts), f(s.FieldStatus), f(s.AppStatus);
    f(s.ResearchPoints), f(s.CapturedKyrse), f(s.CapturedVeydres), f(s.WonCouncil);
    f(s.Eliminations), f(s.CapturedColonists), f(s.CombatSlot), f(s.ShipTheme);
    f(s.SpecialTheme), f(s.Unknown207), f(s.HyperLevels), f(s.KnownTechCost), f(s.Unknown228);
    f(s.Stardates), f(s.Unused249), f(s.ResearchField), f(s.ResearchApp), f(s.Unknown323);
    f(s.FuelRange), f(s.Designs), f(s.HullCounters), f(s.Contact), f(s.LostContactMask);
    f(s.LostContactCount), f(s.InNormalRange), f(s.Unknown59D), f(s.StagingStar);
    f(s.BestWarpDrive), f(s.FTLSpeed), f(s.OfficerForHire), f(s.TradePops), f(s.TradeValue);
    f(s.TradeGoal), f(s.ResearchPops), f(s.ResearchValue), f(s.ResearchGoal), f(s.Unknown5E6);
    f(s.FieldsResearched), f(s.FleetSizeScore), f(s.FleetStrength), f(s.ColoniesPop5);
    f(s.Unknown60E), f(s.WarDeclared), f(s.Relations), f(s.BaseRelations), f(s.TreatyStatus);
    f(s.TradeTreaty), f(s.ResearchTreaty), f(s.Tribute), f(s.MessageThisTurn);
    f(s.MessageFlags), f(s.MessageParam), f(s.Diplo66F), f(s.Diplo67F), f(s.Modifiers);
    f(s.Diplo6CF), f(s.Diplo6D7), f(s.Diplo6DF), f(s.Diplo6E7), f(s.WarLosses), f(s.WarLosses2);
    f(s.Diplo70F), f(s.TurnsAtWar), f(s.DemandState), f(s.Diplo727), f(s.TreatyTimer);
    f(s.LastMessageParam), f(s.Diplo747), f(s.PrevTreatyStatus), f(s.TurnScratch), f(s.Demand);
    f(s.AllianceCall), f(s.TechExchangeValue), f(s.TechExchangeApp), f(s.Diplo7B7);
    f(s.AIWarTarget), f(s.Diplo7C9), f(s.Diplo7CC), f(s.Diplo7DC), f(s.Diplo7E4), f(s.Diplo7EC);
    f(s.Diplo7EE), f(s.Diplo7F6), f(s.Diplo7FE), f(s.Diplo806), f(s.Diplo80E), f(s.Diplo816);
    f(s.LastProposalTurn), f(s.HumanBias), f(s.SneakStar), f(s.SneakValue), f(s.SneakStrength);
    f(s.Unknown877), f(s.Diplo887), f(s.ThreatTurn), f(s.DelayedOrder), f(s.Picks);
    f(s.BasePicks), f(s.Evolved), f(s.EvolutionApplied), f(s.History), f(s.Spies);
    f(s.InfoButtons), f(s.Ignoring), f(s.UnknownE61), f(s.Cheated), f(s.OfficerOfferDate);
    f(s.UnknownE6C), f(s.CouncilVote), f(s.SurrenderTo), f(s.LuckyCounter), f(s.GalacticLore);
    f(s.CheatWarning), f(s.CheatFlag), f(s.TributeReceived), f(s.UnusedE7C);
  }
  bool operator==(const Player&) const = default;
};

// Fourteen two-byte integers, so there is nothing to pad and the file and memory sizes are both
// 28.
struct MoveableBox {
  static constexpr std::string_view kName = "MoveableBox";

  int16_t ID = 0;
  int16_t Content = 0;
  int16_t Height = 0;
  int16_t Width = 0;
  int16_t X = 0;
  int16_t Y = 0;
  int16_t Dragging = 0;
  int16_t DragField = 0;
  int16_t Field2 = 0;
  int16_t Field3 = 0;
  int16_t ClosedWidth = 0;
  int16_t ClosedHeight = 0;
  int16_t DragDX = 0;
  int16_t DragDY = 0;

  template <class S, class F>
  static constexpr void fields(S& s, F&& f) {
    f(s.ID), f(s.Content), f(s.Height), f(s.Width), f(s.X), f(s.Y), f(s.Dragging);
    f(s.DragField), f(s.Field2), f(s.Field3), f(s.ClosedWidth), f(s.ClosedHeight);
    f(s.DragDX), f(s.DragDY);
  }
  bool operator==(const MoveableBox&) const = default;
};

// Five bytes in the file and six in memory: an array of four takes 20 bytes packed but 24 as
// structs.
struct Nebula {
  static constexpr std::string_view kName = "Nebula";

  int16_t X = 0;
  int16_t Y = 0;
  uint8_t Picture = 0;

  template <class S, class F>
  static constexpr void fields(S& s, F&& f) {
    f(s.X), f(s.Y), f(s.Picture);
  }
  bool operator==(const Nebula&) const = default;
};

// The 553 bytes of ZEL.SET, also carried by every saved game. Named
// accessors cover the bytes that the save and load code reads; the rest of
// the layout belongs to the settings file's own code.
struct Settings {
  static constexpr std::string_view kName = "Settings";
  // Equal to the gap that the block takes in a save, from byte 46 up to the random seed at 599.
  static constexpr std::size_t kSize = 553;
  static constexpr int kVersion = 130;

  array<uint8_t, kSize> Data{};

  // Read from bytes 226 and 227, low byte first, and then made signed, so values from 0x8000 up
  // come out negative. They lie outside the universe part, so ApplyUniverse leaves them alone.
  int16_t Version() const { return static_cast<int16_t>(base::loadU16(&Data[226])); }
  uint8_t Language() const { return Data[210]; }
  // Any non-zero byte counts as on, here and in the other yes/no accessors; the exact value stays
  // in Data.
  bool VeydransAttack() const { return Data[211] != 0; }
  uint8_t Difficulty() const { return Data[212]; }
  uint8_t Players() const { return Data[213]; }
  uint8_t GalaxySize() const { return Data[214]; }
  uint8_t GalaxyAge() const { return Data[215]; }
  bool StrategicCombat() const { return Data[216] != 0; }
  uint8_t TechLevel() const { return Data[217]; }
  // Bytes 218..221, low byte first, the end of the universe part: 78 56 34 12 reads as 0x12345678.
  uint32_t UniverseSeed() const { return base::loadU32(&Data[218]); }
  // Byte 2 lies apart from the other universe bytes, which is why ApplyUniverse has to name it
  // separately.
  bool RandomEvents() const { return Data[2] != 0; }
  // Takes the universe part (byte 2 and bytes 211..221) of another image:
  // what a loaded save brings along, while the player's preferences stay.
  void ApplyUniverse(const Settings& from);

  template <class S, class F>
  static constexpr void fields(S& s, F&& f) {
    f(s.Data);
  }
  bool operator==(const Settings&) const = default;
};

// Packed sizes are the file's; the in-memory sizes pin the natural layout.
static_assert(packedSize<Colonist>() == 4);
// DecodeBlock refuses a block whose size differs from the packed size, so these assertions catch
// at build time what would otherwise fail on loading.
static_assert(packedSize<Colony>() == 361);
static_assert(packedSize<Planet>() == 17);
static_assert(packedSize<Star>() == 113);
static_assert(packedSize<Leader>() == 59);
static_assert(packedSize<WeaponSlot>() == 8);
static_assert(packedSize<Design>() == 99);
static_assert(packedSize<Ship>() == 129);
static_assert(packedSize<Player>() == 3753);
static_assert(packedSize<MoveableBox>() == 28);
static_assert(packedSize<Nebula>() == 5);
static_assert(packedSize<Settings>() == 553);
// The three extra bytes are padding before Output, Pending and SoldStardate.
static_assert(sizeof(Colony) == 364 && alignof(Colony) == 4);
static_assert(sizeof(Planet) == 18);
static_assert(sizeof(Star) == 116);
// Five bytes of padding: two before CommonSkills, one before Location and two at the end.
static_assert(sizeof(Leader) == 64);
static_assert(sizeof(WeaponSlot) == 10);
// 17 bytes more than packed: two for each of the eight weapon slots and one before BuildDate.
static_assert(sizeof(Design) == 116);
static_assert(sizeof(Ship) == 148);
// 127 bytes more than packed, of which the six designs bring 6 * 17 = 102.
static_assert(sizeof(Player) == 3880 && alignof(Player) == 4);
static_assert(sizeof(MoveableBox) == 28);
static_assert(sizeof(Nebula) == 6);
// A single byte array has no padding, so both sizes equal kSize.
static_assert(sizeof(Settings) == 553);

}  // namespace starmantle::save
