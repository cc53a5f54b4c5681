#pragma once

// The checks that a saved game or a received state passes before it
// replaces the running world. State::readBlocks runs the State's own (the
// counts, PlayerNum below NumPlayers, checkIndices); loadGame and the state
// transfer add checkMessages, which needs the game's texts.

#include "base/error.h"
#include "game/core/state.h"
#include "save/file.h"

namespace starmantle::game {

struct Game;

// Every index a record below its count holds (a player's race, colour, home
// planet and designs, a star's pictures, planets, wormhole, leaders and
// relocation points, a planet's star, colony and pictures, a colony's owner,
// planet and colonists, a ship's owner, place, leader and design, a placed
// leader's ship or star and owner, a nebula's picture) lies inside the table
// it picks from, or is the game's own mark for none (a negative index, a
// free ship, a colony slot without owner); the first that does not is the
// error ("colony 12 names planet 400 of 360"). Needs checkCounts to have
// passed. PlayerNum is the loader's: a received state does not carry it.
Result<void> checkIndices(const State& s);

// The messages each player of s will be shown (the slots from its FirstMsg,
// NMsgs of them) lie inside the 100 slots and name only what their tables
// hold: each is formatted once, and the first that cannot be is the error
// ("message 12: planet 32767").
Result<void> checkMessages(Game& g, const State& s);

// State::readBlocks without its checks: the blocks as the file holds them.
Result<void> decodeStateBlocks(State& s, const save::File& file, int slot);

}  // namespace starmantle::game
