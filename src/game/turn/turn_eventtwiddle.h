#pragma once

// Running events (turn step Event_Twiddle_): each event slot advanced once
// a turn. Last turn's report marks become plain states, events started this
// turn get their first advance, running ones act and wear down or time
// out, and the hyperspace beast takes a ship in flight and tells every
// empire.

namespace starmantle::game {

struct Game;
struct State;

void eventTwiddle(Game& g);
// One advance of the kind's slot.
void twiddleEvent(Game& g, int kind);
// One strike of the beast at the empire (-1: none).
void doHyperspaceBeast(Game& g, int player);
// What becomes of the officer of a ship the beast takes: 0 died, 1 back in
// the pool, 2 moved to another ship of its stack.
int beastOfficerFate(Game& g, int ship, int officer);
// Hull size + 1 of every ship at the star, of every owner.
int shipSizePointsAtStar(const State& s, int star);

}  // namespace starmantle::game
