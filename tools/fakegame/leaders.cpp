// The leaders screen in the synthetic game directory: the skill text
// archives of the five languages, the screen's classic values (help lists,
// pointer list, name formats), its texts over the HESTRNGS texts, its help
// records and its pictures. Invented shapes and texts.
#include <fmt/format.h>

#include <string>
#include <utility>
#include <vector>

#include "base/files.h"
#include "fakegame/buttons.h"
#include "fakegame/classic.h"
#include "fakegame/fakegame.h"
#include "testkit/help_writer.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

namespace starmantle::fakegame {
namespace {

// The skill text archive of language 0 and those of languages 1 to 4, 13
// bytes a name.
constexpr const char* kSkillArchives[5] = {"SKILLDES.LBX", "GERSKILL.LBX", "FRESKILL.LBX",
                                           "SPASKILL.LBX", "ITASKILL.LBX"};

// A table of 27 zero-padded texts of size bytes.
Bytes textRecords(const std::vector<std::string>& texts, std::size_t size) {
  Bytes b(texts.size() * size, 0);
  for (std::size_t i = 0; i < texts.size(); ++i)
    std::copy(texts[i].begin(), texts[i].end(), b.begin() + static_cast<std::ptrdiff_t>(i * size));
  return testkit::lbxTable(static_cast<std::uint16_t>(texts.size()),
                           static_cast<std::uint16_t>(size), b);
}

// The skills' names (with "_" for blanks, as the classic tables have them)
// and their description formats: the leader's name, then the bonus.
Bytes skillTexts(int language) {
  std::vector<std::string> names, descs;
  for (int n = 0; n < 27; ++n) {
    names.push_back(fmt::format("Skill_{}_L{}", n, language));
    descs.push_back(fmt::format("%s lends skill {} a bonus of %hi.", n));
  }
  return testkit::lbxArchive({textRecords(names, 24), textRecords(descs, 60)});
}

// A help region: record, x1, y1, x2, y2.
void region(Bytes& b, int record, int x1, int y1, int x2, int y2) {
  for (int v : {record, x1, y1, x2, y2}) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  }
}

// The colony view's 16 help regions and the ship view's 33: the view
// buttons (109), the map (41), each leader's panel (189, its top moved
// below the skill lines by the screen), the buttons, then in the ship view
// the grid's 15 places.
Bytes helpRegions(bool ships) {
  Bytes b;
  region(b, 109, 7, 10, 297, 30);
  region(b, 41, 306, 235, 624, 404);
  if (!ships) region(b, 109, 300, 441, 620, 470);
  for (int s = 0; s < 4; ++s) region(b, 189, 92, 38 + 109 * s, 296, 142 + 109 * s);
  const int rest = ships ? 33 - 6 : 16 - 7;
  for (int k = 0; k < rest; ++k) region(b, 109, 300, 441, 620, 470);
  return b;
}

// A w x h plate of colour c in the given number of frames, each a shade
// lighter; rimOnly leaves its inside clear.
Bytes leadersPlate(int w, int h, int c, int frames = 1, bool rimOnly = false) {
  std::vector<Bytes> grids;
  for (int f = 0; f < frames; ++f) {
    Bytes px(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const bool edge = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
        px[static_cast<std::size_t>(y * w + x)] =
            static_cast<std::uint8_t>(edge ? c + 2 : rimOnly ? 0 : c + 8 * f);
      }
    }
    grids.push_back(std::move(px));
  }
  return testkit::spritePicture(w, h, grids);
}

}  // namespace

std::vector<ClassicValue> leaderScreenValues() {
  std::string names;
  for (const char* n : kSkillArchives) {
    names += n;
    names.push_back('\0');
  }
  return {
      {0x179B25, Bytes(names.begin(), names.end()),
       "the skill text archives' names: language 0, then 1 to 4"},
      {0x181C7C, helpRegions(false), "the leaders screen's colony view help"},
      {0x181D1C, helpRegions(true), "the leaders screen's ship view help"},
      {0x179AF9, text(","), "separator after a leader's title in a skill's help"},
      {0x18228C, le16s({1, 0, 0, 0, 639, 479}), "the leaders screen's leader-choice pointer"},
      {0x179AFB, text("%s led by %s"), "a post's name with its leader there"},
  };
}

void leaderScreenTexts(std::vector<std::string>& h) {
  const std::pair<int, const char*> texts[] = {
      {273, "%s has no post to show."},
      {274, "%s is without a post."},
      {275, "%s serves on the %s, refitting at %s."},
      {277, "The stack of the %s is shown."},
      {278, "%s is shown."},
      {279, "%s cannot captain another empire's ship."},
      {280, "%d turns take %s to the %s. Post him?"},
      {281, "Post %s to the %s?"},
      {282, "%s is on the way to the %s. Send him to the pool?"},
      {283, "%s holds the %s now. Send him to the pool?"},
      {290, "%s is not for hire."},
      {291, "The treasury holds %d BC; %s costs %d BC."},
      {292, "Hire %s for %d BC and %d BC a turn?"},
      {293, "Hire %s for %d BC and %d BC each turn?"},
      {299, "%s is only offered; hire him first."},
      {289, "Cost %d BC, upkeep %d BC"},
      {294, "Dismiss %s?"},
      {295, "%s cannot take a ship now."},
      {296, "%s cannot govern %s now."},
      {297, "Cost %d BC"},
      {300, "Only warships take captains."},
      {301, "%s cannot take that ship now."},
      {302, "Colonies open from the colony screen."},
  };
  for (const auto& [n, t] : texts) {
    if (static_cast<std::size_t>(n) < h.size()) h[static_cast<std::size_t>(n)] = t;
  }
}

void leaderScreenHelp(std::vector<testkit::HelpSpec>& records) {
  // Records 41 and 109, which the help lists name too, are applications'
  // help already.
  const std::pair<int, const char*> help[] = {
      {189, "A leader: click to choose, right click to find his post."},
      {333, "The ships of the chosen stack."},
  };
  if (records.size() < 334) records.resize(334, testkit::HelpSpec{.title = "\x14"});
  for (const auto& [n, t] : help)
    records[static_cast<std::size_t>(n)] = {.title = "Leaders", .next = 0, .text = t};
}

void leaderScreenPictures(std::vector<Bytes>& e) {
  const Typeface& face = typeface();
  if (e.size() < 143 + 67) e.resize(143 + 67);
  const auto at = [&e](int i) -> Bytes& { return e[static_cast<std::size_t>(i)]; };
  at(0) = leadersPlate(640, 480, 60, 1, true);       // the frame, clear where the panels show
  at(1) = leadersPlate(300, 18, 70);                 // the ship view's title
  at(2) = leadersPlate(300, 18, 72);                 // the colony view's
  at(3) = buttonPicture(face, 140, 20, "Captains");  // the view buttons
  at(4) = buttonPicture(face, 140, 20, "Colony leaders");
  at(5) = buttonPicture(face, 20, 20, "^");  // the grid's scroll buttons
  at(6) = buttonPicture(face, 20, 20, "v");
  at(7) = buttonPicture(face, 40, 20, "<");  // previous, next
  at(8) = buttonPicture(face, 40, 20, ">");
  at(9) = buttonPicture(face, 70, 26, "Hire");  // hire, pool, dismiss
  at(10) = buttonPicture(face, 70, 26, "Pool");
  at(11) = buttonPicture(face, 70, 26, "Dismiss");
  at(12) = buttonPicture(face, 80, 26, "Return");  // return, cancel
  at(13) = buttonPicture(face, 80, 26, "Cancel");
  at(14) = leadersPlate(58, 58, 120, 1, true);  // the chosen and the scanned ship
  at(15) = leadersPlate(58, 58, 124, 1, true);
  at(16) = leadersPlate(10, 14, 128);   // the scroll thumb
  at(17) = leadersPlate(230, 30, 132);  // hire mode's panel
  // The dull hire, pool and dismiss buttons.
  const char* dull[3] = {"Hire", "Pool", "Dismiss"};
  for (int i = 18; i <= 20; ++i)
    at(i) = testkit::spritePicture(70, 26, {plateGrid(face, 70, 26, dull[i - 18], kGreyed)});
  for (int i = 0; i < 15; ++i) at(115 + i) = leadersPlate(10, 8, 140 + 2 * (i % 8));  // stack icons
  for (int i = 0; i < 11; ++i) at(130 + i) = leadersPlate(4, 4, 150 + i);             // star dots
  at(141) = leadersPlate(100, 60, 170, 1, true);
  at(142) = leadersPlate(100, 60, 174, 1, true);
  for (int n = 0; n < 67; ++n) at(143 + n) = leadersPlate(60, 70, 40 + 2 * (n % 40), 1, true);
}

Result<void> writeLeaderScreenFiles(const std::filesystem::path& dir) {
  for (int language = 0; language < 5; ++language) {
    if (auto r = base::writeFileAtomic(dir / kSkillArchives[language], skillTexts(language)); !r)
      return failWrap("fakegame", r.error());
  }
  return {};
}

}  // namespace starmantle::fakegame
