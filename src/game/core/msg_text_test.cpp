/*
 * Turns raw message records into text and compares the results with expected sentences. The
 * fixture builds a small game state and text sources that answer with their own index, so a wrong
 * lookup shows up in the output as a wrong number. Each test first overwrites the report strings
 * it needs, then runs a table of records through text(), which puts a result and an error into the
 * same string form. The product name test skips the records and calls the naming functions
 * directly with codes.
 */
#include "game/core/msg_text.h"

#include <gtest/gtest.h>

#include <map>

namespace starmantle::game {
namespace {

// The name must fit into N bytes, since the copy has no bound of its own. A name shorter than N is
// followed by zeros.
template <std::size_t N>
void setName(std::array<std::uint8_t, N>& a, std::string_view s) {
  // Clearing first keeps the tail of a longer earlier name from showing behind a shorter new one.
  a.fill(0);
  std::copy(s.begin(), s.end(), a.begin());
}

class MsgText : public ::testing::Test {
 protected:
  // Gives every report string a default of R and its index, so a test that forgets to set a string
  // sees for example R113 in the result.
  void SetUp() override {
    for (int i = 0; i < 150; ++i) report.push_back("R" + std::to_string(i));
    // t.report is a view of the vector, so tests may replace strings in report afterwards and the
    // change is seen. The vector must not grow after this, or the view would point at freed
    // storage.
    t.report = report;
    t.techName = [](int n) -> Result<std::string> { return "tech" + std::to_string(n); };
    t.hullName = [](int n) -> Result<std::string> { return "hull" + std::to_string(n); };
    t.techAppName = [](int n) -> Result<std::string> { return "app" + std::to_string(n); };
    t.planetName = [](int p) { return "planet" + std::to_string(p); };
    // Text 45 is the one that serves as a format, joining two strings; the others echo their
    // number. Together they give results such as "E445 Lancer".
    t.eStr = [](int n) { return n == 45 ? std::string("%s %s") : "E" + std::to_string(n); };
    t.rulText = [](int n) -> Result<std::string> { return "rul" + std::to_string(n); };
    t.tradeGoods = [] { return std::string("Trade Goods"); };
    s.NumPlayers = 3;
    // Ten stars are numbered 0 to 9, so the kind 6 record with star 10 in the next test names none
    // of them.
    s.NumStars = 10;
    setName(s.Players[1].EmperorName, "Anna");
    setName(s.Players[2].EmperorName, "Boris");
    setName(s.Players[2].RaceName, "Ormish");
    setName(s.Leaders[6].Name, "Vell");
    setName(s.Ships[20].Design.Name, "Lancer");
    setName(s.Stars[4].Name, "Gesh");
  }
  // Bytes that are not given stay zero, so a case lists a record only up to its last byte of
  // interest. The list must not be longer than a record.
  MsgRecord msg(std::initializer_list<std::uint8_t> bytes) {
    MsgRecord m{};
    std::copy(bytes.begin(), bytes.end(), m.begin());
    return m;
  }
  // An error comes back as text with the prefix "error: ", which lets one table hold good and
  // failing records side by side.
  std::string text(const MsgRecord& m) {
    auto r = sprintfMsg(t, s, m);
    return r ? *r : "error: " + r.error().text();
  }
  std::vector<std::string> report;  // what t.report shows
  MsgTextSources t;
  State s;
};

TEST_F(MsgText, KindsAndTheirStrings) {
  // The doubled percent sign must come out as one, which shows that a string without arguments
  // still goes through the formatter.
  report[118] = "one 100%%";
  report[119] = "%d turns";
  report[122] = "%d ship at %s";
  report[123] = "%d ships at %s";
  report[139] = "hold";
  report[142] = " (%d)";
  report[126] = "%s|%s|%s";
  report[124] = "self";
  report[125] = "by %s";
  report[127] = "other %s";
  report[95] = "%s,%d";  // C(25)
  report[120] = "at %s";
  struct Case {
    std::string name;
    MsgRecord m;
    std::string want;
  };
  // Byte 0 is the kind, and two-byte numbers have their low byte first: F4 01 is 0x01F4, ship 500.
  // Colony records hold the planet's low byte in byte 2 and its high part in the last byte given
  // here, so 44 and 1 make 1 * 256 + 44 = 300. A count of 1 picks another string than a larger
  // count, and kind 14 adds the bracketed number only when its last byte is not zero.
  const std::vector<Case> cases = {
      {"11 once", msg({11, 0, 1, 0}), "one 100%"},
      {"11 more", msg({11, 0, 3, 0}), "3 turns"},
      {"14 one", msg({14, 0, 4, 0, 1, 0, 0}), "1 ship at Gesh  hold"},
      {"14 many", msg({14, 0, 4, 0, 2, 0, 5}), "2 ships at Gesh  hold (5)"},
      {"15 human", msg({15, 0, 1, 2, 6, 0}), "Vell|Anna|by Boris"},
      {"15 other", msg({15, 0, 1, 1, 6, 2}), "other self"},
      {"12", msg({12, 0, 4}), "at Gesh"},
      {"colony 4", msg({0, 0, 3, 4, 0, 7}), "planet3,7"},
      {"colony planet 300", msg({0, 0, 44, 4, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}),
       "planet300,7"},
      {"unset kind", msg({3}), ""},
      {"unset kind 23", msg({23}), ""},
      {"ship outside", msg({5, 0, 1, 0, 0xF4, 0x01, 0xFF}), "error: message: ship 500"},
      {"star outside", msg({12, 0, 80}), "error: message: star 80"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(c.m), c.want) << c.name;

  // Language 4 swaps the last two arguments of kind 15; the record is the same as in the "15
  // human" case.
  t.language = 4;
  EXPECT_EQ(text(msg({15, 0, 1, 2, 6, 0})), "Vell|by Boris|Anna");
  // Kind 8 uses string 113, which the shortened view still holds, yet the call must fail: the
  // number of strings is checked as a whole and not just the index in use.
  t.report = t.report.first(149);
  EXPECT_EQ(text(msg({8})), "error: rstring: 149 strings");
}

// Every other kind and colony sub-kind: which string it picks and the order
// of its arguments, with each string showing what it was given.
TEST_F(MsgText, EveryKindFillsItsStringInOrder) {
  setName(s.Players[1].RaceName, "Quell");
  s.Ships[20].Owner = 2;
  s.Ships[20].Design.Size = 3;
  s.Ships[20].Design.Cost = 250;
  // The viewer is player 1, so colony sub-kind 9 says "we" when byte 4 is 1 and names the race
  // otherwise. Its next two bytes are compared: 4 and 2 print both numbers, while 4 and 4 pick the
  // shorter string without the second.
  s.PlayerNum = 1;
  // Strings that are not listed keep their R number, which would appear in a result if one of them
  // were picked by mistake.
  const std::map<int, std::string> formats = {
      {70, "rebels"},
      {71, "%s vs %s"},
      {72, "%s allies %s"},
      {73, "%d/%d"},
      {74, "%s %s %d at %s"},
      {75, "%s %s %d at %s in %d"},
      {76, "%s %s %d lost"},
      {78, "raid"},
      {79, "%s|%s|%s"},
      {80, " by %s"},
      {81, "%s on %s (%d)"},
      {82, "%s built %s"},
      {83, "%s: %s"},
      {84, "%s refit %s"},
      {85, "%s idle"},
      {90, ", next %s"},
      {91, ", now %s"},
      {92, "%s took %s"},
      {93, "%s freed %s"},
      {94, "%s,%d"},
      {96, "%s,%d,%d"},
      {97, "%d on %s"},
      {98, "%d all on %s"},
      {99, "!"},
      {100, " +%d"},
      {101, " +%d each"},
      {102, "%s a"},
      {103, "%s b"},
      {104, "%s c"},
      {105, "we %d %s %d"},
      {106, "we %d %s"},
      {107, "one %d %s %s %d"},
      {108, "they %d %s %s %d"},
      {109, "one %d %s %s"},
      {110, "they %d %s %s"},
      {111, "%s d"},
      {112, "%s by %s"},
      {113, "quiet"},
      {114, "none"},
      {115, "%s at %s"},
      {116, "by %s"},
      {117, "%s met"},
      {121, "at %s"},
      {128, "%s lost"},
      {131, "%s and %s"},
      {134, "%s 134"},
      {135, "%s 135"},
      {136, "%s at %s"},
      {137, "council"},
      {138, "%s retires"},
      {143, " under %s"},
      {145, " with %s"},
      {148, "won"},
  };
  for (const auto& [n, f] : formats) report[static_cast<std::size_t>(n)] = f;
  struct Case {
    const char* name;
    MsgRecord m;
    std::string want;
  };
  // Two-byte numbers are signed: FE FF is -2, and FF FF stands for no leader, no ship or nothing
  // built next. In colony sub-kind 1 a positive product is a building, looked up 295 further on,
  // so 3 gives tech298. 88 FF is -120, which is ship 20, the Lancer. F9 FF is -7 and reads as
  // idle, while F8 FF is -8 and leaves only the part about the next product. Ones in bytes 8 and 9
  // turn a built ship into a refit.
  const std::vector<Case> cases = {
      {"1", msg({1, 0, 1, 0, 2, 0}), "Quell vs Ormish"},
      {"2", msg({2, 0, 2, 0, 1, 0}), "Ormish allies Quell"},
      {"4", msg({4, 0, 7, 0, 0xFE, 0xFF}), "7/-2"},
      {"5 led", msg({5, 0, 4, 0, 20, 0, 6, 2}), "hull3 Lancer 250 at Gesh with Vell"},
      {"5 alone", msg({5, 0, 4, 0, 20, 0, 0xFF, 2}), "hull3 Lancer 250 at Gesh"},
      {"6 at a star", msg({6, 0, 4, 0, 3, 0, 20, 0}), "hull3 Lancer 250 at Gesh in 3"},
      {"6 no star", msg({6, 0, 10, 0, 3, 0, 20, 0}), "hull3 Lancer 250 lost"},
      {"7 led", msg({7, 0, 5, 0, 2, 0, 6, 0, 1}), "raid|planet5|won by Vell"},
      {"7 alone", msg({7, 0, 5, 0, 2, 0, 0xFF, 0xFF, 1}), "raid|planet5|won"},
      {"8", msg({8}), "quiet"},
      {"9 none", msg({9, 0, 0xFF, 0xFF}), "none"},
      {"9 seen", msg({9, 0, 20, 0, 4, 6, 2, 1}), "Lancer at Gesh with Vell"},
      {"9 seen alone", msg({9, 0, 20, 0, 4, 0xFF, 2, 1}), "Lancer at Gesh"},
      {"9 owner", msg({9, 0, 20, 0, 4, 6, 2, 0}), "by Ormish"},
      {"10", msg({10, 0, 2, 0}), "Ormish met"},
      {"13", msg({13, 0, 4, 6, 0}), "at Gesh under Vell"},
      {"16", msg({16, 0, 4}), "Gesh lost"},
      {"17", msg({17, 0, 2, 1, 2}), "Quell and Ormish"},
      {"18", msg({18, 0, 4}), "Gesh 134"},
      {"19", msg({19, 0, 4}), "Gesh 135"},
      {"20", msg({20, 0, 4, 7, 0}), "app7 at Gesh"},
      {"20 two", msg({20, 0, 4, 7, 9}), "app7 rul104 app9 at Gesh"},
      {"21", msg({21}), "council"},
      {"22", msg({22, 0, 6}), "Vell retires"},
      {"colony 0", msg({0, 0, 5, 0, 3, 0, 12, 0}), "tech298 on planet5 (12)"},
      {"colony 1 building", msg({0, 0, 5, 1, 3, 0, 0xFF, 0xFF}), "planet5 built tech298"},
      {"colony 1 ship", msg({0, 0, 5, 1, 0x88, 0xFF, 5, 0, 0, 0}), "planet5: Lancer, next tech300"},
      {"colony 1 refit", msg({0, 0, 5, 1, 0x88, 0xFF, 5, 0, 1, 1}),
       "planet5 refit Lancer, now tech300"},
      {"colony 1 idle", msg({0, 0, 5, 1, 0xF9, 0xFF, 0xFF, 0xFF}), "planet5 idle"},
      {"colony 1 other", msg({0, 0, 5, 1, 0xF8, 0xFF, 5, 0}), ", next tech300"},
      {"colony 2", msg({0, 0, 5, 2, 2}), "Ormish took planet5"},
      {"colony 2 rebels", msg({0, 0, 5, 2, 5}), "rebels took planet5"},
      {"colony 3", msg({0, 0, 5, 3, 2}), "Ormish freed planet5"},
      {"colony 4 both", msg({0, 0, 5, 4, 3, 7}), "planet5,3,7"},
      {"colony 4 one", msg({0, 0, 5, 4, 3, 0}), "planet5,3"},
      {"colony 5 one", msg({0, 0, 5, 5, 1, 0, 0}), "1 on planet5"},
      {"colony 5 all", msg({0, 0, 5, 5, 4, 2, 1}), "4 all on planet5!"},
      {"colony 5 more", msg({0, 0, 5, 5, 4, 1, 0}), "4 all on planet5 +1"},
      {"colony 5 more each", msg({0, 0, 5, 5, 4, 2, 0}), "4 all on planet5 +2 each"},
      {"colony 6", msg({0, 0, 5, 6}), "planet5 a"},
      {"colony 7", msg({0, 0, 5, 7}), "planet5 b"},
      {"colony 8", msg({0, 0, 5, 8}), "planet5 c"},
      {"colony 9 ours, some", msg({0, 0, 5, 9, 1, 4, 2}), "we 4 planet5 2"},
      {"colony 9 ours, all", msg({0, 0, 5, 9, 1, 4, 4}), "we 4 planet5"},
      {"colony 9 theirs, one", msg({0, 0, 5, 9, 2, 1, 0}), "one 1 Ormish planet5 0"},
      {"colony 9 theirs, some", msg({0, 0, 5, 9, 2, 4, 2}), "they 4 Ormish planet5 2"},
      {"colony 9 theirs, the one", msg({0, 0, 5, 9, 2, 1, 1}), "one 1 Ormish planet5"},
      {"colony 9 theirs, all", msg({0, 0, 5, 9, 2, 4, 4}), "they 4 Ormish planet5"},
      {"colony 10", msg({0, 0, 5, 10}), "planet5 d"},
      {"colony 11", msg({0, 0, 5, 11, 2}), "planet5 by Ormish"},
      {"colony 11 nobody", msg({0, 0, 5, 11, 8}), "planet5 by rebels"},
      {"colony 12", msg({0, 0, 5, 12}), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(text(c.m), c.want) << c.name;
}

TEST_F(MsgText, ProductNames) {
  // Status 4 puts text E445 before the ship's name; the check after the table sets it to 0 and
  // expects the bare name.
  s.Ships[20].Status = 4;
  struct Case {
    int code;
    std::string want;
  };
  // Codes 0 and -9 share one text. Codes without a name must fail with the code in the message, so
  // that a bad value can be traced.
  const std::vector<Case> cases = {
      {-37, "Trade Goods"},
      {5, "tech300"},
      {0, "E12"},
      {-9, "E12"},
      {-17, "E405"},
      {49, "error: Option_String_(49) returns -1"},
      {-120, "E445 Lancer"},
      {-14, "error: Option_String_(-14) returns -1"},
      {-56, "error: Option_String_(-56) returns -1"},
  };
  for (const auto& c : cases) {
    auto r = productName(t, s, c.code);
    EXPECT_EQ(r ? *r : "error: " + r.error().text(), c.want) << c.code;
  }
  s.Ships[20].Status = 0;
  EXPECT_EQ(*productName(t, s, -120), "Lancer");
  setName(s.Players[2].Designs[3].Name, "Warden");
  s.Colonies[9].Owner = 2;
  // Code -53 means design 3 of the player who owns the colony in colonyHandle: colony 9 belongs to
  // player 2, whose design 3 is the Warden. Without the handle there is no owner to look up.
  t.colonyHandle = 9;
  EXPECT_EQ(*optionString(t, s, -53), "Warden");
}

}  // namespace
}  // namespace starmantle::game
