// The message archives vosktext.lbx and vosktex2.lbx of the synthetic game
// directory: the information, races and research screens' messages in six
// languages, the others numbered placeholders.
#include <map>
#include <string>

#include "base/files.h"
#include "fakegame/fakegame.h"

namespace starmantle::fakegame {

Result<void> writeVoskTexts(const std::filesystem::path& dir) {
  // The screens' numbers do not overlap; each keeps its own texts.
  std::map<int, std::string> texts = infoMessages();
  for (auto parts : {raceVoskTexts(), researchMessages(), referenceMessages()}) texts.merge(parts);
  std::map<int, std::string> texts2 = infoHeadings();
  texts2.merge(raceVoskTex2Texts());
  // The races screen's network audience.
  texts.merge(std::map<int, std::string>{{55, "\x80 has ended the turn."},
                                         {56, "\x80 will not meet you."}});
  texts2.merge(std::map<int, std::string>{{27, "Nobody holds the game's state to ask."}});
  const std::pair<const char*, Bytes> files[] = {
      {"vosktext.lbx", messages("V", texts)},
      {"vosktex2.lbx", messages("W", texts2)},
  };
  for (const auto& [name, bytes] : files) {
    if (auto r = base::writeFileAtomic(dir / name, bytes); !r)
      return failWrap("fakegame", r.error());
  }
  return {};
}

}  // namespace starmantle::fakegame
