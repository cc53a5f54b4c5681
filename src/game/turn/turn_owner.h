#pragma once

// A colony taken by another empire, by invasion or rebellion: the loser
// counts the losses, the winner gets the colony without its troops, its
// barracks, its capitol and its queue, and the colonists of other races
// become conquered. A taking with a capture report also hands the captor
// technology from the colony's buildings and its old owner's knowledge,
// drawn from the one random sequence in a fixed order. A surrender changes
// hands more mildly (turn_surrender.h).

#include <array>
#include <cstdint>

namespace starmantle::game {

struct Game;

// What a captor learned from a taken colony.
struct captureReport {
  std::array<std::int16_t, 4> apps{};  // in the order learned; entries from n on kept
  std::int16_t n = 0;
  std::int16_t planet = 0;
  bool invaded = false;  // the caller's
  bool captured = false;
};

// The colony passes to the new owner; with a report, the technology capture.
void changeColonyOwnership(Game& g, int colony, int newOwner, captureReport* report);
// The part of a taking that concerns ownership, home planets and
// colonists. The population limits shuffle the colonists (one draw each).
void changePopOwnership(Game& g, int colony, int newOwner);
// What depends on the owners of the colonies at the colony's star.
void doColonyOwnerChangeStarColonyStuff(Game& g, int colony);

}  // namespace starmantle::game
