#pragma once

// Founding colonies and outposts: the prompt of the start-of-turn reports
// for a star's colony ship, outpost ship or colony base (colonizeShow), the
// question for a ship's own target planet, the planet selection popup over
// a star's system display (declared in services.h, also used by the main
// screen's fleet actions) and the question with a new colony's figures.

#include <string>

#include "base/error.h"

namespace starmantle::game {

struct Game;
struct State;

// A colony or outpost ship's auto-colonisation target planet, -1 without
// an order; clearing the order.
int colonyShipAutoColonization(const State& s, int ship);
void clearAutoColonizationFlag(State& s, int ship);

// 0 on an error, 1 done, 3 when the landing screen follows.
Result<int> colonizeShow(Game& g, int player, int star, int baseColony, int colonyShip,
                         int outpostShip);
// Report string k (6 colony ship, 7 outpost ship) asks about the ship's
// target: the planet, or -1 when declined.
Result<int> preselectedPlanet(Game& g, int star, int planet, int k);
// The colony base's price at half, as the sell-back pays it.
int colonyBaseRefund(Game& g);

// The E-string that refuses a planet in the popup's mode (0 none): 566 in
// colony and outpost mode, 571 in troop mode.
int selectionRefusal(Game& g, int planet);
std::string newColonyConfirmationText(Game& g, int planet);
// The special the selection popup shows for star: the star's own or the
// one found for the player at the keys, once; the find's mark is then
// cleared and a found special (50 and up) leaves the star.
void setGSpecialValue(Game& g, int star);
Result<bool> newColonyConfirmationBox(Game& g, int planet);

}  // namespace starmantle::game
