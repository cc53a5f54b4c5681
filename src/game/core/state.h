#pragma once

// The world as one record in the classic layout: everything a saved game
// holds besides its version, the settings and the padding. Every rule reads
// and writes it; nothing else decides a game result.
//
// Counts (NumColonies, NumStars, ...) and PlayerNum are checked against
// their tables when a save is read, so loops below a count stay inside the
// tables. The indexes inside records (a star's planets, a planet's colony, a
// colony's owner, a ship's location) are read through the checked accessors
// below, which log an impossible index once and serve a zeroed record.

#include <array>
#include <cstdint>
#include <string_view>

#include "base/bytes.h"
#include "base/error.h"
#include "random/source.h"
#include "save/file.h"
#include "save/records.h"

namespace starmantle::game {

using save::Colony;
using save::Leader;
using save::MoveableBox;
using save::Nebula;
using save::Planet;
using save::Player;
using save::Ship;
using save::Star;

inline constexpr int kMaxColonies = 250;
inline constexpr int kMaxPlanets = 360;
inline constexpr int kMaxStars = 72;
inline constexpr int kMaxLeaders = 67;
inline constexpr int kMaxPlayers = 8;
inline constexpr int kMaxShips = 500;
inline constexpr int kMaxNebulas = 4;
inline constexpr int kSaveSlots = 10;
inline constexpr int kDescriptionSize = 37;

// What the last range test left behind; the retreat messages copy it.
struct RangeResidue {
  std::int32_t player = 0;
  std::int32_t rng = 0;
  std::uint32_t aux1Ret = 0;
  std::uint32_t aux1ECX = 0;
};
static_assert(sizeof(RangeResidue) == 16);

struct State {
  std::array<std::array<std::uint8_t, kDescriptionSize>, kSaveSlots> Descriptions{};
  std::uint32_t Stardate = 0;
  std::uint8_t GameType = 0;
  std::int16_t NumColonies = 0;
  std::array<Colony, kMaxColonies> Colonies{};
  std::int16_t PlanetCount = 0;
  std::array<Planet, kMaxPlanets> Planets{};
  std::int16_t NumStars = 0;
  std::array<Star, kMaxStars> Stars{};
  std::array<Leader, kMaxLeaders> Leaders{};
  std::int16_t NumPlayers = 0;
  std::array<Player, kMaxPlayers> Players{};
  std::int16_t NumShips = 0;
  std::array<Ship, kMaxShips> Ships{};
  std::array<MoveableBox, 5> MoveableBoxes{};
  std::array<std::int16_t, 5> MoveableBoxOrder{};
  std::int16_t PlayerNum = 0;
  std::int16_t MaxMapScale = 0;
  std::int16_t MaxZoomCount = 0;
  std::uint8_t StarBgIndex = 0;
  std::int16_t MapMaxX = 0;
  std::int16_t MapMaxY = 0;
  std::int16_t FleetIconButtons = 0;
  std::array<Nebula, kMaxNebulas> Nebulas{};
  std::uint8_t NumNebulas = 0;
  std::array<std::uint8_t, 12> VoskSavegame{};
  std::int16_t NReports = 0;
  std::array<std::uint8_t, 950> Reports{};
  std::uint8_t DonePlayerReports = 0;
  std::array<std::uint8_t, 8> SomethingHappened{};
  std::array<std::uint8_t, 9> DoneColonizeCheck{};
  std::array<std::array<std::uint8_t, 9>, 36> EventData{};
  std::array<std::array<std::uint8_t, 18>, 100> Msgs{};
  std::array<std::uint8_t, 8> FirstMsg{};
  std::array<std::uint8_t, 8> MaxMsgs{};
  std::array<std::uint8_t, 8> NMsgs{};
  std::uint8_t DisplayedMsgs = 0;
  std::uint8_t DisplayedGNN = 0;
  std::int16_t CouncilFlag = 0;
  std::int16_t NextCouncilTurn = 0;
  std::int16_t VeydranResources = 0;
  std::int16_t VeydranInvasionChance = 0;
  std::int16_t DisallowSavesCode = 0;
  std::uint32_t LastEventYear = 0;
  std::int16_t EventDelayCount = 0;
  std::array<std::uint8_t, 66> Veydrans{};
  std::int16_t CurMapScale = 0;
  std::int16_t CurMapX = 0;
  std::int16_t CurMapY = 0;
  std::int16_t CouncilWinner = -1;
  RangeResidue rangeResidue;
  random::Source Random;

  // The 46 blocks from "NUM_COLONIES" to "cur_map_y" in file order, each
  // with its field; the reader and the writer both walk this one list.
  template <class S, class F>
  static void stateBlocks(S& s, F&& f) {
    f("NUM_COLONIES", s.NumColonies), f("colony", s.Colonies);
    f("planet_count", s.PlanetCount), f("planet", s.Planets);
    f("NUM_STARS", s.NumStars), f("star", s.Stars), f("leaders", s.Leaders);
    f("NUM_PLAYERS", s.NumPlayers), f("player", s.Players);
    f("NUM_SHIPS", s.NumShips), f("ship", s.Ships);
    f("moveable_box", s.MoveableBoxes), f("moveable_box_order", s.MoveableBoxOrder);
    f("PLAYER_NUM", s.PlayerNum), f("max_map_scale", s.MaxMapScale);
    f("max_zoom_count", s.MaxZoomCount), f("star_bg_index", s.StarBgIndex);
    f("MAP_MAX_X", s.MapMaxX), f("MAP_MAX_Y", s.MapMaxY);
    f("fleet_icon_button_count", s.FleetIconButtons), f("nebula", s.Nebulas);
    f("NUM_NEBULAS", s.NumNebulas), f("vosk_savegame", s.VoskSavegame);
    f("n_reports", s.NReports), f("reports", s.Reports);
    f("done_player_reports", s.DonePlayerReports);
    f("something_interesting_happened", s.SomethingHappened);
    f("done_colonize_check", s.DoneColonizeCheck), f("event_data", s.EventData);
    f("msgs", s.Msgs), f("first_msg", s.FirstMsg), f("max_msgs", s.MaxMsgs);
    f("n_msgs", s.NMsgs), f("displayed_msgs", s.DisplayedMsgs);
    f("displayed_gnn", s.DisplayedGNN), f("COUNCIL_FLAG", s.CouncilFlag);
    f("next_council_meeting_turn", s.NextCouncilTurn);
    f("veydran_resource_level", s.VeydranResources);
    f("chance_for_veydran_invasion", s.VeydranInvasionChance);
    f("disallow_saves_code", s.DisallowSavesCode), f("last_event_year", s.LastEventYear);
    f("event_delay_count", s.EventDelayCount), f("veydrans", s.Veydrans);
    f("cur_map_scale", s.CurMapScale), f("cur_map_x", s.CurMapX), f("cur_map_y", s.CurMapY);
  }

  // Copies the slot's description (slot above 9 counts as 9) and decodes
  // the state blocks of a parsed save, then checks the counts and PlayerNum
  // against their tables. Settings and "random_seed" are the caller's. A
  // failure leaves this State part-way replaced: read into a fresh one.
  Result<void> readBlocks(const save::File& file, int slot);
  // The counts and PlayerNum lie inside their tables; the first that does
  // not is the error.
  Result<void> checkCounts() const;

  // Checked reads of an index held by a record: a zeroed record (logged
  // once) for an index outside the table.
  const Colony& colony(int i) const;
  const Planet& planet(int i) const;
  const Star& star(int i) const;
  const Leader& leader(int i) const;
  const Player& player(int i) const;
  const Ship& ship(int i) const;
  Colony* colonyAt(int i);
  Planet* planetAt(int i);
  Star* starAt(int i);
  Leader* leaderAt(int i);
  Player* playerAt(int i);
  Ship* shipAt(int i);

 private:
  // The failure side of the checked accessors, out of line: the index is
  // logged once; a read gets a zeroed record, a write none.
  template <class T>
  [[gnu::cold, gnu::noinline]] static const T& outsideRead(int i, std::size_t n,
                                                          std::string_view what);
  [[gnu::cold, gnu::noinline]] static void outsideWrite(int i, std::size_t n,
                                                       std::string_view what);
  template <class T, std::size_t N>
  static const T& checkedRead(const std::array<T, N>& table, int i, std::string_view what) {
    if (static_cast<unsigned>(i) < N) [[likely]]
      return table[static_cast<std::size_t>(i)];
    return outsideRead<T>(i, N, what);
  }
  template <class T, std::size_t N>
  static T* checkedAt(std::array<T, N>& table, int i, std::string_view what) {
    if (static_cast<unsigned>(i) < N) [[likely]]
      return &table[static_cast<std::size_t>(i)];
    outsideWrite(i, N, what);
    return nullptr;
  }

 public:
  // The owners of the colonies at a star: how many distinct owners, and the
  // colonies of each. Restricted: only PlayerNum's own and those of empires
  // it has met count.
  struct Owners {
    int distinct = 0;
    std::array<int, kMaxPlayers> counts{};
  };
  Owners colonyOwners(int star, bool restricted) const;
  // The owner that viewer sees at a star: PlayerNum when it has a colony
  // there, else the empire with the most (ties to the lowest), else -1.
  int starOwner(int star, int viewer) const;
  void updateStarOwners();

 private:
  // The empires whose colonies count, a bit each.
  unsigned countedOwners(bool restricted) const;
  Owners colonyOwnersCounted(int star, unsigned counted) const;
  // The owner PlayerNum's view gives a star with these colonies.
  int ownerOf(const Owners& o) const;
};

extern template const Colony& State::outsideRead<Colony>(int, std::size_t, std::string_view);
extern template const Planet& State::outsideRead<Planet>(int, std::size_t, std::string_view);
extern template const Star& State::outsideRead<Star>(int, std::size_t, std::string_view);
extern template const Leader& State::outsideRead<Leader>(int, std::size_t, std::string_view);
extern template const Player& State::outsideRead<Player>(int, std::size_t, std::string_view);
extern template const Ship& State::outsideRead<Ship>(int, std::size_t, std::string_view);

inline const Colony& State::colony(int i) const { return checkedRead(Colonies, i, "colony"); }
inline const Planet& State::planet(int i) const { return checkedRead(Planets, i, "planet"); }
inline const Star& State::star(int i) const { return checkedRead(Stars, i, "star"); }
inline const Leader& State::leader(int i) const { return checkedRead(Leaders, i, "leader"); }
inline const Player& State::player(int i) const { return checkedRead(Players, i, "player"); }
inline const Ship& State::ship(int i) const { return checkedRead(Ships, i, "ship"); }
inline Colony* State::colonyAt(int i) { return checkedAt(Colonies, i, "colony"); }
inline Planet* State::planetAt(int i) { return checkedAt(Planets, i, "planet"); }
inline Star* State::starAt(int i) { return checkedAt(Stars, i, "star"); }
inline Leader* State::leaderAt(int i) { return checkedAt(Leaders, i, "leader"); }
inline Player* State::playerAt(int i) { return checkedAt(Players, i, "player"); }
inline Ship* State::shipAt(int i) { return checkedAt(Ships, i, "ship"); }

// The classic image of the world for a slot (above 9 counts as 9):
// exactly 208,000 bytes. gameType and settings are the running game's.
Bytes encodeSave(const State& s, int slot, std::uint8_t gameType, const save::Settings& settings);

}  // namespace starmantle::game
