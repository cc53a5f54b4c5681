#pragma once

// The network battle phase on every machine (the turn host's included):
// the participant loop that follows this machine's network state value
// from 14 to 34, the battles fought here, and the popups of results fought
// elsewhere. clientCombatLoop, netAttackedMessage, feskNetTactical and the
// fesk forms are declared in services.h.

#include <cstdint>

#include "base/bytes.h"
#include "base/error.h"

namespace starmantle::game {

struct Game;
struct combatResult;

// Waits until every expected chunk of a chunked reception has arrived; a
// pending restart of the turn is raised.
void waitChunks(Game& g);
// One battle fought on this machine; "nested combat detected" is fatal.
std::int8_t netDo1Combat(Game& g, int star, int attacker, int targetSide, int targetPlanet,
                         combatResult* result, int flag);
// A received result record shown: the strategic result's box, then the
// bombing, invasion and mind-control popups.
Result<void> strategicResultsPopup(Game& g, ByteSpan record);
Result<void> bombResultsPopups(Game& g, ByteSpan record);

}  // namespace starmantle::game
