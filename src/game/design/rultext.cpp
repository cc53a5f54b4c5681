// The short rule texts of RULTEXT.LBX and RULTEXT1.LBX, and the names of
// technology fields.
#include <string>

#include "game/core/game.h"
#include "game/core/text_tables.h"
#include "game/design/services.h"
#include "game/diplomacy/services.h"
#include "game/turn/tech.h"

namespace starmantle::game {

Result<std::string> rulTextMax(Game& g, int n, int maximum) {
  // Two message archives of 80 rule texts each, read like any other.
  if (n >= 80) return textMessage(g, "RULTEXT1.LBX", n - 80, maximum);
  return textMessage(g, "RULTEXT.LBX", n, maximum);
}

Result<std::string> technologyFieldsName(Game& g, int field) {
  if (field >= kFirstHyperField) return eStr(g, 644);
  return techName(g, field);
}

}  // namespace starmantle::game
