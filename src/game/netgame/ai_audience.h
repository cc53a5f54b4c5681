#pragma once

// What the start-of-turn reports call of the network game around a
// computer empire's audience (net_diplomacy.cpp).

namespace starmantle::game {

struct Game;

// Asks the machine that sent the state for leave to talk with a computer
// empire (network state 37; leave is state 40); afterwards sends the talk's
// outcome back (state 4).
void netRequestAIDiplomacy(Game& g, int empire);
void netEndAIDiplomacy(Game& g);

}  // namespace starmantle::game
