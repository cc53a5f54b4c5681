// The rule texts of RULTEXT.LBX and RULTEXT1.LBX, with invented wording.
#include <fmt/format.h>

#include <string>

#include "fakegame/fakegame.h"
#include "testkit/lbx_writer.h"

namespace starmantle::fakegame {
namespace {

// Message n: the design name of the doom star, else a numbered text.
std::string ruleText(int n) {
  if (n == 84) return "Doomfire";
  return fmt::format("Rule text {}", n);
}

}  // namespace

// Messages first..first+count-1, entry 6n + language a table of one
// 100-byte record, the same text in every language.
Bytes ruleTexts(int first, int count) {
  std::vector<Bytes> entries;
  for (int n = first; n < first + count; ++n) {
    const std::string text = ruleText(n);
    Bytes rec(100);
    std::copy(text.begin(), text.end(), rec.begin());
    for (int language = 0; language < 6; ++language)
      entries.push_back(testkit::lbxTable(1, 100, rec));
  }
  return testkit::lbxArchive(entries);
}

}  // namespace starmantle::fakegame
