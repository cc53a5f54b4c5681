// The short rule texts of RULTEXT.LBX and RULTEXT1.LBX.
#include <algorithm>
#include <string>

#include "game/core/game.h"
#include "game/design/services.h"
#include "lbx/archive.h"

namespace starmantle::game {

Result<std::string> rulTextMax(Game& g, int n, int maximum) {
  std::string name = "RULTEXT.LBX";
  if (n >= 80) {
    name = "RULTEXT1.LBX";
    n -= 80;
  }
  auto arc = archive(g, name);
  if (!arc) return fail(arc.error());
  int language = g.settings.Language();
  if (language > 5) language = 0;
  auto table = (*arc)->Table(6 * n + language);
  if (!table) return fail(table.error());
  // The first record, cut at its zero byte and at 100 bytes.
  const auto rec = table->Data.subspan(
      0, std::min<std::size_t>(table->Data.size(),
                               static_cast<std::size_t>(std::min(table->Size, 100))));
  std::string text;
  for (const std::uint8_t b : rec) {
    if (b == 0) break;
    text.push_back(static_cast<char>(b));
  }
  const int length = static_cast<int>(text.size());
  if (length >= maximum - 1 || length >= 99) {
    return failf("Message {} in {} too long ({})", n, name, length);
  }
  return text;
}

}  // namespace starmantle::game
