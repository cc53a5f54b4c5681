/*
 * Assembles the table of synthetic values by address and turns it into the bytes of an executable.
 * classicTable gathers literal rows and the rows of the other value functions once, then lets
 * withStringTables append pointer tables with their texts. fakeExecutable walks a fixed list of
 * address ranges, copies into each the rows that lie wholly inside it, cuts the result into pages
 * and passes the objects to testkit::writeLe. A new row therefore reaches the executable only if
 * one of those ranges covers its address.
 */
#include "fakegame/classic.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <string>

#include "fakegame/etexts.h"
#include "testkit/le_writer.h"

namespace starmantle::fakegame {
namespace {

// The lowest data range: the credits' colour sets.
constexpr std::uint32_t kTableBase = 0x80000;
constexpr std::uint32_t kTableSize = 0x1000;  // up to 0x81000
constexpr std::uint32_t kBase = 0x170000;
// This is 43 pages. The end also bounds the string tables' texts, which grow upwards from
// kTableTexts.
constexpr std::uint32_t kSize = 0x2B000;  // up to 0x19B000
// The texts of the string tables, where no classic address is read.
constexpr std::uint32_t kTableTexts = 0x19A000;
// Every range size must be a multiple of this, because fakeExecutable copies whole pages out of a
// buffer of exactly the range's size.
constexpr std::uint32_t kPage = 4096;
// A second, lower data range for the few values that lie below kBase.
constexpr std::uint32_t kLowBase = 0xC6000;
constexpr std::uint32_t kLowSize = 0x1000;
// The rules' small tables.
constexpr std::uint32_t kRulesBase = 0xDD000;
constexpr std::uint32_t kRulesSize = 0x1000;
// The map's: a hovered name's colours above the lowest range, and the
// trigonometry tables.
constexpr std::uint32_t kMapColoursBase = 0x81000;
// This range starts where the kTableBase range ends, yet the two stay separate objects, so a row
// that crossed 0x81000 would fit neither.
constexpr std::uint32_t kMapColoursSize = 0x1000;
constexpr std::uint32_t kTrigBase = 0x138000;
constexpr std::uint32_t kTrigSize = 0x1000;
// The new galaxy's orbit weights and black-hole extent.
constexpr std::uint32_t kGalaxyBase = 0x8B000;
constexpr std::uint32_t kGalaxySize = 0x1000;
// The ground combat items.
constexpr std::uint32_t kGroundBase = 0x14000;
constexpr std::uint32_t kGroundSize = 0x1000;
// The computer players': planetary shields, and the weights of their needs.
constexpr std::uint32_t kPlanetShieldsBase = 0x5E000;
// A base without a size constant of its own gets a single kPage in fakeExecutable.
constexpr std::uint32_t kNeedsBase = 0xCF000;
// The system display's special buildings and orbit radii.
constexpr std::uint32_t kInfoBase = 0xA1000;
constexpr std::uint32_t kInfoSize = 0x1000;
constexpr std::uint32_t kOrbitBase = 0xEB000;
constexpr std::uint32_t kOrbitSize = 0x1000;
// The starting buildings by tech level.
constexpr std::uint32_t kStartBase = 0x13000;
constexpr std::uint32_t kStartSize = 0x1000;
// The colony surface's tables, its ship colours and plot orders, and the
// colony summary's start-up code.
constexpr std::uint32_t kSurfaceBase = 0xB4000;
constexpr std::uint32_t kGroundReplayBase = 0xB6000;
constexpr std::uint32_t kPlotsBase = 0xBA000;
constexpr std::uint32_t kColsumCodeBase = 0xC2000;
// The governments' security values.
constexpr std::uint32_t kSecurityBase = 0x100000;
// The tactical battle's classic beam records and blast radii.
constexpr std::uint32_t kBeamRecordsBase = 0xA6000;
constexpr std::uint32_t kBlastBase = 0xAB000;
// The planet summary's ship marker and line colours.
constexpr std::uint32_t kMarkerBase = 0x99000;
// The weapons box's rack sizes.
constexpr std::uint32_t kRacksBase = 0x64000;
// The star distances' label colours.
// The radar's pulse table.
constexpr std::uint32_t kRadarBase = 0x2C000;
constexpr std::uint32_t kDistanceBase = 0x8A000;
constexpr std::uint32_t kDistanceSize = 0x1000;

// A text cut or padded with zeros to n bytes.
Bytes field(std::string_view s, std::size_t n) {
  Bytes b(s.begin(), s.end());
  // The padding is also what terminates the text: the 12 letters of FAKEFILE.LBX in 13 bytes keep
  // one zero, while a text of n or more bytes would be cut and end without any.
  b.resize(n, 0);
  return b;
}

// Low byte first whatever the host's own order: 0x19A000 becomes 00 A0 19 00. The string pointers
// are written this way.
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
    // Going through the unsigned type keeps a negative value's bit pattern, so -1 would be written
    // as FF FF.
    Bytes h = le16(static_cast<std::uint16_t>(v));
    b.insert(b.end(), h.begin(), h.end());
  }
  return b;
}

// n help records numbered from first, each with an invented rectangle.
Bytes helpList(std::int16_t first, int n) {
  // Each record takes ten bytes, and the game popup's lists lie back to back: 12 records from
  // 0x18197A end at 0x1819F2, where the freighter scrapping's list begins. Raising a count would
  // make a list overlap its neighbour.
  Bytes b;
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::int16_t>(i);
    // The rectangles form a row of squares that share their edges: k = 0 spans x 10 to 30 and k =
    // 1 spans 30 to 50, all of them at y 10 to 30. The longest list here, 18 records, ends at x
    // 370.
    Bytes e =
        helpEntry(static_cast<std::int16_t>(first + k), static_cast<std::int16_t>(10 + 20 * k), 10,
                  static_cast<std::int16_t>(30 + 20 * k), 30);
    b.insert(b.end(), e.begin(), e.end());
  }
  return b;
}

// Appends a table of n string pointers at address and the texts they
// point to, laid out from at on; the texts are name(k) for k = 0..n-1.
void stringTable(std::vector<ClassicValue>& t, std::uint32_t address, int n,
                 const std::function<std::string(int)>& name, std::string_view meaning,
                 std::uint32_t& at) {
  // Each round notes the address that the next text will get and then stores the text there as a
  // row of its own, so pointer k and text k agree by construction.
  Bytes pointers;
  for (int k = 0; k < n; ++k) {
    Bytes p = le32(at);
    pointers.insert(pointers.end(), p.begin(), p.end());
    Bytes s = text(name(k));
    // The length has to be taken before the text is moved into its row, because the moved-from
    // object no longer holds it reliably.
    const std::uint32_t size = static_cast<std::uint32_t>(s.size());
    t.push_back({at, std::move(s), "a text of a string table", Role::Text});
    // The caller's position moves past the terminating zero too, so the next text, even one of a
    // later table, starts right behind this one.
    at += size;
  }
  // The pointers fill 4 * n bytes from address on. Since a row keeps its meaning as a view,
  // callers must pass a text that outlives the table, such as a literal.
  t.push_back({address, std::move(pointers), meaning, Role::Slots});
}

// The string tables that screens read as E strings: the race names and the
// reference categories are texts of the fake ESTRINGS.LBX, so they pair
// with them; the treaty statuses are texts of their own.
std::vector<ClassicValue> withStringTables(std::vector<ClassicValue> t) {
  // One position runs through all the calls below, so the texts of the tables are packed one after
  // another. Together they must end by 0x19B000, which leaves them 4096 bytes; a text beyond that
  // would not be copied into the executable.
  std::uint32_t at = kTableTexts;
  // Turns a run of consecutive E strings into a naming function: e(660) yields string 660 for k =
  // 0 and 675 for k = 15.
  auto e = [](int first) { return [first](int k) { return readableEString(first + k); }; };
  // The count covers 13 races and the 7 sides from 8 to 14, so raceName has to answer for k up to
  // 19.
  stringTable(t, 0x192630, 20, raceName, "race names (13), then the names of sides 8 to 14", at);
  stringTable(t, 0x192C0C, 16, e(660), "reference categories 1 to 16", at);
  stringTable(
      t, 0x199150, 6,
      [](int k) {
        // The array is indexed without a check, so it needs as many names as the count passed
        // above. Statuses 4 and 5 carry the same word but still get a text and a pointer each.
        static const char* const names[] = {"No Treaty", "Nonaggression Pact", "Alliance",
                                            "Peace Treaty", "War", "War"};
        return std::string(names[k]);
      },
      "treaty statuses 0 to 5", at);
  // The planet names of the descriptions, E strings of the fake table.
  auto names = [](std::vector<int> numbers) {
    // The list is captured by value because the returned function outlives the argument of names.
    // It must hold at least as many numbers as the table has entries, as k is not checked.
    return [numbers](int k) { return readableEString(numbers[static_cast<std::size_t>(k)]); };
  };
  // Five pointers end exactly at 0x192BF4, where the mineral names' pointers begin, so this table
  // cannot grow without overlapping that one.
  stringTable(t, 0x192BE0, 5, names({502, 604, 605, 606, 607}), "planet size names", at);
  // These strings are scattered, so they are listed in climate order. Ten pointers reach up to
  // 0x18F9B8, the start of the star specials' table.
  stringTable(t, 0x18F990, 10, names({539, 719, 720, 721, 722, 399, 501, 184, 723, 303}),
              "climate names", at);
  stringTable(t, 0x192BF4, 5, names({546, 423, 760, 450, 547}), "mineral names", at);
  stringTable(t, 0x192C74, 3, names({361, 761, 603}), "gravity names", at);
  stringTable(
      t, 0x18F9B8, 12, [](int k) { return fmt::format("Fake special {}", k); },
      "star special names 0 to 11", at);
  stringTable(
      t, 0x192228, 8,
      [](int k) {
        static constexpr const char* kNames[] = {"Fiefdom",  "High Fiefdom", "Autocracy",
                                                 "Dominion", "Commonwealth", "Concord",
                                                 "Unity",    "Grand Unity"};
        return std::string(kNames[k]);
      },
      "government names by code", at);
  stringTable(
      t, 0x197FA0, 6,
      [](int k) {
        static constexpr const char* kNames[] = {"Xenophobic", "Ruthless",  "Aggressive",
                                                 "Erratic",    "Honorable", "Pacifistic"};
        return std::string(kNames[k]);
      },
      "personalities", at);
  // Six pointers fill the space up to 0x192228, where the government names' pointers start.
  stringTable(
      t, 0x192210, 6,
      [](int k) {
        static constexpr const char* kNames[] = {"Diplomat",     "Militarist",    "Expansionist",
                                                 "Technologist", "Industrialist", "Ecologist"};
        return std::string(kNames[k]);
      },
      "objectives", at);
  stringTable(
      t, 0x17D5E0, 21,
      [](int k) {
        // Level 0 has an entry too, which is why 21 texts are needed for levels 0 to 20.
        static constexpr const char* kNumerals[] = {
            "0",  "I",   "II",   "III", "IV", "V",   "VI",   "VII",   "VIII", "IX", "X",
            "XI", "XII", "XIII", "XIV", "XV", "XVI", "XVII", "XVIII", "XIX",  "XX"};
        return std::string(kNumerals[k]);
      },
      "the numerals of the hyper-advanced levels", at);
  stringTable(
      t, 0x190430, 6, [](int k) { return fmt::format("Rank {}", k); }, "leaders' rank names", at);
  return t;
}

}  // namespace

// clang-format off
const std::vector<ClassicValue>& classicTable() {
  // Built on the first call and kept for the rest of the program, so every caller shares one table
  // and the returned reference stays valid.
  static const std::vector<ClassicValue> table = [] {
  std::vector<ClassicValue> rows{
      {0x178BB1, text("THEMES.LBX"),         "name of the archive of themes, pieces 101 on"},
      {0x178BBE, text("MUSIC.LBX"),          "name of the main music archive: 1..3 background, 4..6 combat"},
      {0x17894D, text("FAKE-%d"),            "format of the default network player name (settings bytes 23..31)"},
      {0x179EFF, field("FAKEFILE.LBX", 13),  "file name that replaces E string 368"},
      {0x17A0BB, field("AT", 4),             "modem command text (settings bytes 49..52)"},
      {0x17A0BF, field("ATZ FAKE", 14),      "modem command text (settings bytes 79..92)"},
      {0x17A0CD, field("ATDT", 11),          "modem command text (settings bytes 109..119)"},
      {0x17A0D8, field("5550100", 8),        "modem dial number (settings bytes 139..146)"},
      {0x17A0F0, text("Dec 14 2026 21:00:00"), "build-date text that a game header is compared with"},
      {0x17A17C, text("Dec 14 2026 21:00:00"), "build-date text that a game header carries"},
      {0x179AB8, text("inbox.lbx"),          "name of the text-entry popup's archive (upper-cased when read)"},
      {0x181F88, helpEntry(1, 600, 0, 639, 20), "the text-entry popup's help region: record and rectangle"},
      {0x182246, {0},                        "first-map flag: 0, the first map is not done"},
      {0x183E55, le16(0),                    "the information screen's technology list"},
      {0x1845EC, le32(1),                    "the colour-cycle direction"},
      {0x17886B, text("(Auto Save)"),        "description of slot 9 in the save lists"},
      {0x178877, text("<< no description >>"), "description of a save without one"},
      {0x1795A4, text("* INVALID *"),        "text of an invalid save slot"},
      {0x1795BE, text("%s, %s, %d %s"),      "format of the default save description"},
      {0x1795CE, text("%3s %2d, %-4d  %2d:%2d"), "format of a save file's date"},
      {0x1795E5, text("(ALT_F1)"),           "key hint of option row 0"},
      {0x1795EE, text("(ALT_F2)"),           "key hint of option row 1"},
      {0x1795F7, text("(ALT_F3)"),           "key hint of option row 2"},
      {0x179600, text("(ALT_F5)"),           "key hint of option row 4"},
      {0x179609, text("(ALT_F6)"),           "key hint of option row 5"},
      {0x179612, text("(ALT_F7)"),           "key hint of option row 6"},
      {0x17961B, text("(ALT_F8)"),           "key hint of option row 7"},
      {0x18197A, helpList(415, 12),          "help list of the game popup's main page"},
      {0x1819F2, helpList(443, 1),           "help list of the freighter scrapping"},
      {0x1819FC, helpList(424, 7),           "help list of the load page"},
      {0x181A42, helpList(427, 7),           "help list of the save page"},
      {0x181A88, helpList(429, 18),          "help list of the options page"},
      {0x183684, Bytes{2, 2, 2, 2, 2, 2},    "minimum space widths of the squeezed paragraph"},
      {0xC6E56, Bytes{0, 14, 13, 12, 12, 12, 12, 12}, "text colours of the slider popup"},
      {0x178C17, text("LOGO.LBX"),           "name of the logo archive: two logo animations"},
      {0x178C20, text("MAKER.LBX"),          "name of the maker's cinematic, absent from a fake game"},
      {0x178C2B, text("INTRO.LBX"),          "name of the intro cinematic"},
      {0x1796C8, text("CREDITS.LBX"),        "name of the English credits archive"},
      {0x1796D4, text("GERCRDTS.LBX"),       "name of the German credits archive"},
      {0x1796E1, text("FRECRDTS.LBX"),       "name of the French credits archive"},
      {0x1796EE, text("SPACRDTS.LBX"),       "name of the Spanish credits archive"},
      {0x1796FB, text("ITACRDTS.LBX"),       "name of the Italian credits archive"},
      {0x1796A6, text("."),                  "the credits' dot leader"},
      {0x80ACC, {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7}, "colours of the credit line entering the window"},
      {0x80AD4, {0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF}, "colours of the credit lines inside the window"},
      {0x80ADC, {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7}, "colours of the credit line leaving the window"},
      {0x1829CE, field("FAKEAMEB.LBX", 13), "name of an event video"},
      {0x182A2E, field("FAKEPORT.LBX", 13), "name of an event video"},
      {0x182A7A, field("FAKEDEST.LBX", 13), "name of an event video"},
      {0x179F48, field("Fake goods", 16),   "the computer players' trade goods"},
  };
  // The returned list lives only for its loop, so its rows can be moved instead of copied. The
  // order of these loops matters only where rows overlap: fakeExecutable copies in table order,
  // and the later row wins.
  for (ClassicValue& v : techValues()) rows.push_back(std::move(v));
  for (ClassicValue& v : infoValues()) rows.push_back(std::move(v));
  for (ClassicValue& v : rulesValues()) rows.push_back(std::move(v));
  for (ClassicValue& v : mapValues()) rows.push_back(std::move(v));
  for (ClassicValue& v : galaxyValues()) rows.push_back(std::move(v));
  for (ClassicValue& v : turnValues()) rows.push_back(std::move(v));
  for (ClassicValue& v : systemDisplayValues()) rows.push_back(std::move(v));
  for (ClassicValue& v : mainPupsValues()) rows.push_back(std::move(v));
  for (ClassicValue& v : specialPopupsValues()) rows.push_back(std::move(v));
  for (ClassicValue& v : diplomacyValues()) rows.push_back(std::move(v));
  for (ClassicValue& v : reportsValues()) rows.push_back(std::move(v));
  for (ClassicValue& v : raceValues()) rows.push_back(std::move(v));
  for (ClassicValue& v : designerValues()) rows.push_back(std::move(v));
  for (ClassicValue& v : designValues()) rows.push_back(std::move(v));
  for (ClassicValue& v : raceSelValues()) rows.push_back(std::move(v));
  for (ClassicValue& v : empireValues()) rows.push_back(std::move(v));
  for (ClassicValue& v : colonyValues()) rows.push_back(std::move(v));
  for (ClassicValue& v : colonyCombatValues()) rows.push_back(std::move(v));
  for (ClassicValue& v : planetSummaryValues()) rows.push_back(std::move(v));
  for (ClassicValue& v : newGameValues()) rows.push_back(std::move(v));
  for (ClassicValue& v : netSetupValues()) rows.push_back(std::move(v));
  for (ClassicValue& v : combatValues()) rows.push_back(std::move(v));
  for (ClassicValue& v : beamValues()) rows.push_back(std::move(v));
  for (ClassicValue& v : combatPanelValues()) rows.push_back(std::move(v));
  for (ClassicValue& v : researchValues()) rows.push_back(std::move(v));
  for (ClassicValue& v : shipViewValues()) rows.push_back(std::move(v));
  for (ClassicValue& v : fleetScreenValues()) rows.push_back(std::move(v));
  for (ClassicValue& v : combatScreenValues()) rows.push_back(std::move(v));
  for (ClassicValue& v : combatPopupsValues()) rows.push_back(std::move(v));
  for (ClassicValue& v : scoreValues()) rows.push_back(std::move(v));
  for (ClassicValue& v : leaderScreenValues()) rows.push_back(std::move(v));
  // Appending the string tables last lets their pointers prevail over any earlier row at the same
  // address.
  return withStringTables(std::move(rows));
  }();
  return table;
}
// clang-format on

Bytes fakeExecutable() {
  testkit::LeSpec spec;
  // Each pair becomes one object, in the order of this list, which is not ascending by address. A
  // row at an address outside these ranges needs a new pair here.
  for (auto [base, size] : {std::pair{kTableBase, kTableSize},
                            std::pair{kGalaxyBase, kGalaxySize},
                            std::pair{kLowBase, kLowSize},
                            std::pair{kRulesBase, kRulesSize},
                            std::pair{kMapColoursBase, kMapColoursSize},
                            std::pair{kTrigBase, kTrigSize},
                            std::pair{kBase, kSize},
                            std::pair{kGroundBase, kGroundSize},
                            std::pair{kPlanetShieldsBase, kPage},
                            std::pair{kNeedsBase, kPage},
                            std::pair{kInfoBase, kInfoSize},
                            std::pair{kOrbitBase, kOrbitSize},
                            std::pair{kDistanceBase, kDistanceSize},
                            std::pair{kStartBase, kStartSize},
                            std::pair{kSurfaceBase, kPage},
                            std::pair{kGroundReplayBase, kPage},
                            std::pair{kPlotsBase, kPage},
                            std::pair{kColsumCodeBase, kPage},
                            std::pair{kSecurityBase, kPage},
                            std::pair{kBeamRecordsBase, kPage},
                            std::pair{kBlastBase, kPage},
                            std::pair{kMarkerBase, kPage},
                            std::pair{kRacksBase, kPage},
                            std::pair{kRadarBase, kPage}}) {
    // Starts at zero, so an address without a row reads as zero.
    Bytes data(size, 0);
    for (const ClassicValue& v : classicTable()) {
      // A row may end exactly at the range's end, but one that sticks out on either side is left
      // out whole, without an error. The colours at 0x80ADC, for example, land at offset 0xADC of
      // the first range.
      if (v.address >= base && v.address + v.bytes.size() <= base + size)
        std::copy(v.bytes.begin(), v.bytes.end(), data.begin() + (v.address - base));
    }
    // The object starts without pages; the loop below fills them in.
    testkit::LeObject object{base, size, {}};
    // Cuts the buffer into consecutive pages, zero ones included: the 0x2B000 bytes from kBase
    // give 43 pages, the 0x1000 bytes of a small range give one.
    for (std::uint32_t at = 0; at < size; at += kPage) {
      object.pages.emplace_back(data.begin() + at, data.begin() + at + kPage);
    }
    spec.objects.push_back(std::move(object));
  }
  return testkit::writeLe(spec);
}

}  // namespace starmantle::fakegame
