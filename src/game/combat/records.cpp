// The combat area's records made on first use.
#include "game/combat/record.h"

namespace starmantle::game {

// Creates the combat records held in Game on first use and hands back the same ones afterwards;
// the two cell readers return cc's null cells while no battle star is set.
combatCur& combatCurOf(Game& g) {
  if (!g.cc) g.cc = newRecord<combatCur>();
  return *g.cc;
}

combatTargets& combatTargetsOf(Game& g) {
  if (!g.ct) g.ct = newRecord<combatTargets>();
  return *g.ct;
}

qcombat& qcombatOf(Game& g) {
  if (!g.qc) g.qc = newRecord<qcombat>();
  return *g.qc;
}

starCells& curHas(Game& g) {
  combatCur& c = combatCurOf(g);
  return c.has ? *c.has : c.nullHas;
}

std::uint8_t& curNP(Game& g) {
  combatCur& c = combatCurOf(g);
  return c.np ? *c.np : c.nullNP;
}

}  // namespace starmantle::game
