#pragma once

// Ships that must leave their star: retreating fleets fly as one group per
// star and owner to their owner's nearest other colony or are lost, ships
// at Veydres come back through a dimensional portal or are lost, Veydran
// ships and some monsters leave the map; each empire hears of its losses
// per star. With blockades.

#include <cstdint>
#include <span>
#include <vector>

namespace starmantle::game {

struct Game;

// The retreat pass, after the battles (stale tracking on) and in step
// "Lose_Out_Of_Range_Ships_" (off). Draws one number per portal star of an
// empire with ships at Veydres, and one per fleeing monster of owners 11,
// 12 and 14.
void processRetreatingShips(Game& g, bool stale);
// The pass without the ship icons' rebuild that ends it: whether any ship
// came back, left or was lost (when none did, the icons stand as they were).
// `fleeing`, if given, gets the monsters that may flee and are still
// standing after the pass, from the last to the first.
bool retreatShips(Game& g, bool stale, std::vector<std::int16_t>* fleeing = nullptr);
// The pass over the listed ships only (from the last to the first), for
// when no other ship is retreating, at Veydres, a standing Veydran or a
// monster that may flee: after a whole pass, the monsters it left standing
// and the ships marked retreating since.
bool retreatListedShips(Game& g, std::span<const std::int16_t> ships);
// The residue of the last range test laid out as the 18 bytes a retreat
// message starts from; a shorter buffer gets what fits.
void retreatResidue(Game& g, std::span<std::uint8_t> out);
// Turn step "Compute_Blockades_": which empires are blockaded at which
// star, and by whom; blockaders without a colony there lose standing with
// the blockaded (one draw of 1..5 per pair).
void computeBlockades(Game& g);

}  // namespace starmantle::game
