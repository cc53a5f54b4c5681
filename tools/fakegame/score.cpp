// The score screen, the hall of fame and the reference pages in the
// synthetic game directory: the score archive (SCORE.LBX), their texts, the
// help archive's category and how-to indexes with the records they name,
// and the classic values the screens read. Invented shapes, names and
// texts.
#include <fmt/format.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "base/files.h"
#include "fakegame/classic.h"
#include "fakegame/fakegame.h"
#include "testkit/help_writer.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

namespace starmantle::fakegame {
namespace {

// Where the reference list's tables lie, reached only through its layout.
constexpr std::uint32_t kScoreTables = 0x18C000;
// A record is 80 bytes of title followed by a 32-bit record number, which indexRecord writes at
// offset 80.
constexpr std::size_t kIndexRecord = 84;

Bytes scoreFilled(int w, int h, std::uint8_t colour) {
  return Bytes(static_cast<std::size_t>(w * h), colour);
}

Bytes scoreStill(int w, int h, Bytes px) { return testkit::spritePicture(w, h, {std::move(px)}); }

// A w x h picture framed in rim around a face of colour face (0: none).
Bytes scoreFramed(int w, int h, std::uint8_t rim, std::uint8_t face) {
  Bytes px = scoreFilled(w, h, face);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // The rim is two pixels wide on every side, so a 46 x 52 frame keeps a face of 42 x 48. With
      // rim and face of one colour, as for the pointer, the picture is a solid block.
      if (x < 2 || y < 2 || x >= w - 2 || y >= h - 2) px[static_cast<std::size_t>(y * w + x)] = rim;
    }
  }
  return scoreStill(w, h, std::move(px));
}

// A full screen: a face of colour face with bands of colour band where the
// rows of the hall of fame go.
Bytes screen(std::uint8_t face, std::uint8_t band, bool rows) {
  Bytes px = scoreFilled(640, 480, face);
  for (int y = 0; y < 480; ++y) {
    const bool inRow = rows && y >= 131 && y < 131 + 29 * 10 && (y - 131) % 29 < 22;
    for (int x = 0; x < 640; ++x) {
      // The side strips, columns 0..119 and 520..639, take the band colour whether or not rows are
      // asked for, so the score screen has them too.
      if ((x < 120 || x >= 520) || inRow) px[static_cast<std::size_t>(y * 640 + x)] = band;
    }
  }
  return testkit::spritePicture(640, 480, {px});
}

// An entry's number is its place in the order of pushes, so a picture added or dropped in the
// middle shifts all those after it.
Bytes scoreArchive() {
  std::vector<Bytes> e;
  e.push_back(screen(0, kViolet, false));  // 0 the score screen
  e.push_back(scoreFramed(46, 52, kMint, 0));  // 1 the eliminated empires' frame
  for (int r = 0; r < 13; ++r)             // 2..14 the races' portraits
    e.push_back(scoreFramed(44, 50, kViolet, static_cast<std::uint8_t>(32 + 4 * r)));
  e.push_back(screen(0, kViolet, true));      // 15 the hall of fame
  e.push_back(scoreFramed(12, 12, kMint, kMint));  // 16 its pointer
  return testkit::lbxArchive(e);
}

Bytes indexRecord(const std::string& title, std::int32_t record) {
  Bytes r(kIndexRecord, 0);
  // At most 79 characters are copied into the zeroed record, so byte 79 stays 0 and even a title
  // cut short is terminated.
  std::copy_n(title.begin(), std::min<std::size_t>(title.size(), 79), r.begin());
  // The number goes in low byte first, and is made unsigned before it is shifted: 9999, which is
  // 0x270F, is stored as 0F 27 00 00.
  for (int i = 0; i < 4; ++i)
    r[80 + static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(static_cast<std::uint32_t>(record) >> (8 * i));
  return r;
}

// Packs the topics in the order given, without sorting them. No topics make a table with a count
// of 0 and no record bytes.
Bytes indexTable(const std::vector<std::pair<std::string, std::int32_t>>& topics) {
  Bytes recs;
  for (const auto& [title, record] : topics) {
    Bytes r = indexRecord(title, record);
    recs.insert(recs.end(), r.begin(), r.end());
  }
  return testkit::lbxTable(static_cast<std::uint16_t>(topics.size()), kIndexRecord, recs);
}

}  // namespace

// Writes the records that referenceIndexes names. It replaces whatever the list already holds in
// that range, so records set there earlier are lost.
void referenceHelpRecords(std::vector<testkit::HelpSpec>& records) {
  // The list only grows here: a longer one keeps its length and its records beyond the range. New
  // slots before the range keep the placeholder title.
  if (records.size() < kReferenceRecords + kReferenceTopics)
    records.resize(kReferenceRecords + kReferenceTopics, testkit::HelpSpec{.title = "\x14"});
  for (int k = 0; k < kReferenceTopics; ++k) {
    records[static_cast<std::size_t>(kReferenceRecords + k)] = {
        .title = fmt::format("Topic {}", k),
        .next = 0,
        .text = fmt::format("What topic {} tells the reader.", k)};
  }
}

// Entry j - 1 holds index j: 1..14 and 16 are categories, 15 is the how-to index. Topic numbers
// count from kReferenceRecords, as in referenceHelpRecords, so the two must change together. Index
// 16 names topics 16 and 17, so both have a record only if kReferenceTopics is at least 18.
std::vector<Bytes> referenceIndexes() {
  const auto topic = [](int k) {
    return std::pair<std::string, std::int32_t>{fmt::format("Topic {}", k), kReferenceRecords + k};
  };
  std::vector<Bytes> entries;
  for (int j = 1; j <= 16; ++j) {
    std::vector<std::pair<std::string, std::int32_t>> topics;
    if (j == 1) {
      // More than a page, in no order; capitals sort first.
      for (int k = kReferenceTopics - 1; k >= 0; --k) topics.push_back(topic(k));
      // A second title for topic 0's record, so two lines of the index lead to the same text.
      topics.push_back({"topic in small letters", kReferenceRecords});
    } else if (j == 15) {
      // The how-to index: the last one past the help records.
      topics = {topic(1), topic(2), {"Topic past the end", 9999}};
    } else if (j != 2) {  // category 2 is empty
      topics = {topic(j), topic(j + 1)};
    }
    // The empty category is pushed as well, otherwise every later index would move down by one
    // entry.
    entries.push_back(indexTable(topics));
  }
  return entries;
}

void scoreTexts(std::vector<std::string>& h) {
  const std::pair<int, const char*> texts[] = {
      {23, "Cheaters are not remembered."},
      {39, "%s, yours is the best score of all!"},
      {40, "%s, your score joins the hall of fame."},
      {339, "Veydres taken"},
      {340, "%d captured colonist"},
      {341, "%d captured colonists"},
      {342, "Elected by the council"},
      {343, "Final score"},
      {344, "No rival eliminated"},
      {345, "%d rival eliminated"},
      {346, "%d rivals eliminated"},
      {347, "Kyrse taken"},
      {348, "%d colonists"},
      {349, "Technology"},
      {350, "%d turns"},
  };
  for (const auto& [n, t] : texts) {
    // A text whose number lies past the end of the list is skipped without an error. The list is
    // not grown, so the caller has to size it first.
    if (static_cast<std::size_t>(n) < h.size()) h[static_cast<std::size_t>(n)] = t;
  }
}

// Overwrites entries by number under the same rule as scoreTexts: the list keeps its size, and
// numbers outside it are passed over.
void scoreEStrings(std::vector<std::string>& e) {
  const std::pair<int, const char*> names[] = {
      {545, "Cadet"}, {280, "Easy"}, {190, "Fair"}, {318, "Hard"}, {328, "Ruthless"}};
  for (const auto& [n, t] : names) {
    if (static_cast<std::size_t>(n) < e.size()) e[static_cast<std::size_t>(n)] = t;
  }
}

std::map<int, std::string> referenceMessages() {
  return {
      {9, "Reference"}, {10, "Categories"}, {11, "How to"}, {12, "Category: "}, {13, "How to: "},
  };
}

std::vector<ClassicValue> scoreValues() {
  std::vector<ClassicValue> rows = {
      {0x179BA0, text("SCORE.LBX"), "name of the score archive"},
      {0x179BAA, text("\x1b"), "the score screens' Escape key"},
      {0x179BB1, text(".%d"), "a modifier below 1"},
      {0x179BB5, text("%d.%d"), "a modifier of 1 or more, and an elimination's stardate"},
      {0x179BBB, text("(%d x %s) %d"), "the total with its modifier"},
      {0x179BCB, text("."), "the score lines' dot"},
      {0x179BD0, text("HOF.Q7"), "name of the hall of fame's file"},
      {0x179BDB, text("C"), "the hall of fame's word that restores the default table"},
      {0x182318,
       [] {
         // Ten slots of 20 bytes, zeroed first so that the rest of each slot ends its name. A name
         // may have at most 19 characters: the copy below checks no length, and a longer one would
         // run into the next slot.
         Bytes b(200, 0);
         const char* names[10] = {"Aster Vohl",  "Brin Calder", "Cato Imre",  "Dessa Quill",
                                  "Evan Marrow", "Fenna Roake", "Galen Tusk", "Hale Ostrin",
                                  "Ilse Varga",  "Joram Pike"};
         for (std::size_t k = 0; k < 10; ++k) {
           const std::string n = names[k];
           std::copy(n.begin(), n.end(), b.begin() + static_cast<std::ptrdiff_t>(20 * k));
         }
         return b;
       }(),
       "the hall of fame's ten default names"},
      {0x17A2FB, text("^ %s"), "a line of the reference's main list"},
      {0x1836C8, le16s({252, 206, 0, 639, 479}), "the reference main list's help"},
      {0x1836D2, le16s({253, 206, 0, 639, 479}), "the reference category's help"},
      {0x1836DC, le16s({254, 206, 0, 639, 479}), "the reference how-to page's help"},
      {0x183CFC,
       areas({{218, 60, 414, 86}, {218, 93, 414, 413}, {418, 60, 613, 86}, {418, 93, 613, 413}}),
       "the reference main list's panels"},
      {0x183D40, areas({{218, 60, 610, 86}, {218, 93, 610, 416}}), "the how-to page's panels"},
      {0x183D62, areas({{218, 60, 613, 86}, {218, 93, 414, 413}, {418, 93, 613, 413}}),
       "the category's title panel and its list panels"},
  };
  // The layout's rows are made apart and moved to the end of the list. kScoreTables is passed
  // along as the address for the tables that the layout refers to.
  for (ClassicValue& v : listLayoutRows(0x183EE7, kScoreTables, 222, 100, 170, 390, 2, 0, 18,
                                        "the reference category's list layout"))
    rows.push_back(std::move(v));
  return rows;
}

// Writes only the archive. The texts, help records, indexes and classic values above are handed to
// callers, which have to store them. A failed write is returned with the fakegame prefix added to
// its error.
Result<void> writeScoreFiles(const std::filesystem::path& dir) {
  if (auto r = base::writeFileAtomic(dir / "SCORE.LBX", scoreArchive()); !r)
    return failWrap("fakegame", r.error());
  return {};
}

}  // namespace starmantle::fakegame
