#include "fakegame/classic.h"

#include <algorithm>
#include <string>

#include "testkit/le_writer.h"

namespace starmantle::fakegame {
namespace {

constexpr std::uint32_t kBase = 0x170000;
constexpr std::uint32_t kSize = 0x20000;  // up to 0x190000
constexpr std::uint32_t kPage = 4096;

Bytes text(std::string_view s) {
  Bytes b(s.begin(), s.end());
  b.push_back(0);
  return b;
}

// A text cut or padded with zeros to n bytes.
Bytes field(std::string_view s, std::size_t n) {
  Bytes b(s.begin(), s.end());
  b.resize(n, 0);
  return b;
}

Bytes le32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

Bytes le16(std::uint16_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
}

// A help list entry: the record number and the rectangle, five 16-bit values.
Bytes helpEntry(std::int16_t record, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                std::int16_t y2) {
  Bytes b;
  for (std::int16_t v : {record, x1, y1, x2, y2}) {
    Bytes h = le16(static_cast<std::uint16_t>(v));
    b.insert(b.end(), h.begin(), h.end());
  }
  return b;
}

}  // namespace

// clang-format off
const std::vector<ClassicValue>& classicTable() {
  static const std::vector<ClassicValue> table{
      {0x178BB1, text("THEMES.LBX"),         "name of the archive of themes, pieces 101 on"},
      {0x178BBE, text("MUSIC.LBX"),          "name of the main music archive: 1..3 background, 4..6 combat"},
      {0x17894D, text("FAKE-%d"),            "format of the default network player name (settings bytes 23..31)"},
      {0x179EFF, field("FAKEFILE.LBX", 13),  "file name that replaces E string 368"},
      {0x17A0BB, field("AT", 4),             "modem command text (settings bytes 49..52)"},
      {0x17A0BF, field("ATZ FAKE", 14),      "modem command text (settings bytes 79..92)"},
      {0x17A0CD, field("ATDT", 11),          "modem command text (settings bytes 109..119)"},
      {0x17A0D8, field("5550100", 8),        "modem dial number (settings bytes 139..146)"},
      {0x179AB8, text("inbox.lbx"),          "name of the text-entry popup's archive (upper-cased when read)"},
      {0x181F88, helpEntry(1, 600, 0, 639, 20), "the text-entry popup's help region: record and rectangle"},
      {0x182246, {0},                        "first-map flag: 0, the first map is not done"},
      {0x183E55, le16(0),                    "the information screen's technology list"},
      {0x1845EC, le32(1),                    "the colour-cycle direction"},
  };
  return table;
}
// clang-format on

Bytes fakeExecutable() {
  Bytes data(kSize, 0);
  for (const ClassicValue& v : classicTable()) {
    std::copy(v.bytes.begin(), v.bytes.end(), data.begin() + (v.address - kBase));
  }
  testkit::LeObject object{kBase, kSize, {}};
  for (std::uint32_t at = 0; at < kSize; at += kPage) {
    object.pages.emplace_back(data.begin() + at, data.begin() + at + kPage);
  }
  testkit::LeSpec spec;
  spec.objects.push_back(std::move(object));
  return testkit::writeLe(spec);
}

}  // namespace starmantle::fakegame
