#pragma once

// Bombardment and invasion after a won battle over a colony: the hits of a
// bombardment, the two sides of a ground battle, the computer player's test
// of an invasion, the invasion itself and the winner's troops afterwards.
// The records (bombHits, groundForce, captureReport) are the turn rules'.

#include <array>
#include <cstdint>
#include <span>

#include "game/turn/turn_bombing.h"
#include "game/turn/turn_owner.h"
#include "game/turn/turn_rebellion.h"

namespace starmantle::game {

struct Game;

// Fills Hits, Kind, Accident and BioHits from the attacker's warships at the
// colony's star; without a warship there, nothing (no draw).
void bombardment(Game& g, bombHits& hits);
// The regular hits of a bombardment under strategic combat.
std::int16_t strategicBombardment(Game& g, std::span<const std::int16_t> ships, int colony);

// The two sides of an invasion of the colony by the ships.
void getInvasionInfo(Game& g, std::span<const std::int16_t> ships, int colony, groundForce& att,
                     groundForce& def);
void computeAttackerOfficerBonus(Game& g, std::span<const std::int16_t> ships, groundBonus& bonus);
bool aiPlayerInvades(Game& g, std::span<const std::int16_t> ships, int colony);
// Ten trial battles at most: true at the seventh win. The trials draw.
bool aiInvasionWillSucceed(Game& g, int player, std::span<const std::int16_t> ships, int colony);
// The invasion: forces get both sides before the first round, seed the
// random state then.
void invade(Game& g, std::span<const std::int16_t> ships, int colony,
            std::array<groundForce, 2>& forces, std::uint32_t& seed, captureReport& report);
// The winner's marines: one stays, full transports re-embark, the rest
// land up to the colony's limit.
void resolveInvasionTroops(Game& g, groundForce force);

}  // namespace starmantle::game
