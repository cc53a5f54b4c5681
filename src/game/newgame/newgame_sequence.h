#pragma once

// The generation of a new game from the accepted settings, step by step in
// one fixed order: every random number comes from State.Random in that
// order, so the same seed and settings always give the same game. Ends with
// SAVE10.GAM and ZEL.SET written and the first turn's reports next.

#include <cstdint>
#include <vector>

#include "base/error.h"

namespace starmantle::game {

struct Game;

// The single-player new game: initNewGame on settings bytes 212, 214, 215
// and 213, the galaxy size one step up for the cluster option.
Result<void> initNewGameWrapper(Game& g);
Result<void> initNewGame(Game& g, std::int16_t difficulty, std::int16_t galaxySize,
                         std::int16_t galaxyAge, std::int16_t players);

// State.Random from the command line's seed, else from the clock.
void genSeed(Game& g);
// Every ship record free and NumShips 0.
void initShipsArray(Game& g);
// Every colony record free and NumColonies 0.
void initColoniesArray(Game& g);
// Removes random planets (never of a home star nor beside a gas giant's
// test word) until fewer than max remain besides the gas giants; the kept
// planets are packed with every index to them renumbered.
void enforcePlanetMax(Game& g, std::int16_t max);
// The signed word at 113 * star + 2 * planet + 74 of the packed star table;
// -1 past its end.
std::int16_t starSlotWord(Game& g, int star, int planet);
// The main screen's moveable boxes as a game starts.
void dorvinInit(Game& g);
void setInitialColonyAutoSelects(Game& g);
// The first jobs and specials of the starting colonies and, at tech level
// 2, the empires' money, explored stars, freighters and ships.
void twiddleInitialHomeworlds(Game& g);
void twiddleInitialHomeworld(Game& g, int colony);
// The design slots of the ships that the smallest command total m buys at
// an advanced start, in the order they are built; each costs its slot + 1.
std::vector<int> startingShipSlots(int m, bool knowsApp186);
// The classic patch's closing grants, then State.Random back to the kept
// seed.
void newGamePatchEnd(Game& g);

}  // namespace starmantle::game
