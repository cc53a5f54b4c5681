#pragma once

// The Veydran raids (turn step Veydran_Invasion_Check_): resources every 25
// turns, the offensive and defensive fleets, the decision to attack, the
// victim and its star, and the raiders placed near it. Also the placing of
// ships of non-player owners, which the space monsters use as well.

#include <array>
#include <cstdint>
#include <vector>

#include "save/records.h"

namespace starmantle::game {

struct Game;

// Offsets into the State's 66-byte Veydrans block.
inline constexpr int kVeydranPressure = 0;      // int16
inline constexpr int kVeydranOffResources = 2;  // uint16
inline constexpr int kVeydranDefResources = 4;  // uint16
inline constexpr int kVeydranDefShips = 6;      // 9 x int16
inline constexpr int kVeydranOffShips = 24;     // 9 x int16
inline constexpr int kVeydranShipsOut = 42;     // 9 x int16
inline constexpr int kVeydranBar = 60;
inline constexpr int kVeydranLastDeployment = 61;  // uint32
inline constexpr int kVeydranReportSeen = 65;      // bit per player

// The costs and fleet maxima of the nine classes, read once per run from
// the classic data; the rules lower them for the rest of the run.
struct veydranTables {
  std::array<std::uint8_t, 9> cost{};
  std::array<std::uint8_t, 9> maxOff{};
  std::array<std::uint8_t, 9> maxDef{};
  bool titanBuilt = false;
};

veydranTables& veydran(Game& g);

void veydranInvasionStep(Game& g);
void veydranInvasionCheck(Game& g);
void incrementVeydranResourceLevel(Game& g);
bool veydranDefensiveForceAtMaximum(Game& g);
void buildVeydranShips(Game& g, int resourceOffset, int countsOffset,
                       std::array<std::uint8_t, 9>& maxima);
// The cost of the ships counted, each class's share taken in 16 bits.
int veydranForce(Game& g, int countsOffset);
bool veydransShouldAttack(Game& g);
bool deployVeydranShips(Game& g);
int getVeydranVictim(Game& g);
int getVeydranRaidStar(Game& g, int player);
std::vector<int> buildListOfStarsByPlayer(Game& g, int player);
void loadVeydranShipDesign(Game& g, save::Design& design, int shipClass);

// A ship of a non-player owner in the first free slot reserved for
// non-players, at (x, y); -1 when none is left.
int createNonplayerShip(Game& g, int owner, const save::Design* design, int x, int y);
// The same near a star, scattered when asked; -1 when no slot is left.
int setNonplayerShipXY(Game& g, int star, int owner, const save::Design* design, bool scatter);

}  // namespace starmantle::game
