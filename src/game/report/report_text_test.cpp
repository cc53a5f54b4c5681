// Report strings, espionage report texts, planet names and specials.
#include "game/report/report_text.h"

#include <fmt/format.h>

#include "fakegame/fakegame.h"
#include "game/galaxy/rules_fixture_test.h"
#include "game/report/services.h"
#include "testkit/lbx_writer.h"

namespace starmantle::game {
namespace {

// Checks the report texts against small archives written into the test's own directory. The
// fixture gives most strings their own index as text (R5, Name90), so an expected text shows which
// entry was read. Race names, one star and three planets supply the rest of the wording. The cases
// then cover splitting, loading by language, espionage sentences, planet numerals and specials.
Bytes zeroJoined(const std::vector<std::string>& texts) {
  Bytes b;
  for (const auto& t : texts) b.insert(b.end(), t.begin(), t.end()), b.push_back(0);
  return b;
}

// Packs the whole text block as a single record, since rStrings reads just Size bytes of table 0.
// The size is cast to 16 bits, so a block must stay below 65536 bytes.
Bytes rstringArchive(const Bytes& record) {
  return testkit::lbxArchive(
      {testkit::lbxTable(1, static_cast<std::uint16_t>(record.size()), record)});
}

class ReportTextTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    std::vector<std::string> r;
    // 180 strings are enough for reportStrings, which needs index 176; the espionage formats in
    // use then replace entries 169 to 173.
    for (int i = 0; i < 180; ++i) r.push_back(fmt::format("R{}", i));
    r[169] = "stole %s from the %s.";
    r[170] = "the %s lost a %s on %s.";
    r[171] = " Blamed: %s.";
    r[172] = "the %s stole %s.";
    r[173] = "the %s wrecked a %s on %s.";
    write("RSTRING0.LBX", rstringArchive(zeroJoined(r)));
    std::vector<std::string> names;
    for (int i = 0; i < 400; ++i) names.push_back(fmt::format("Name{}", i));
    write("TECHNAME.LBX", testkit::lbxArchive({zeroJoined(names)}));
    g.hStrings.assign(200, "");
    g.hStrings[160] = "Prime";
    for (int p = 0; p < 4; ++p) {
      auto& name = s.Players[static_cast<std::size_t>(p)].RaceName;
      const std::string t = fmt::format("Race{}", p);
      // The copy adds no closing zero, so the rest of the name field must already be zero for the
      // name to end there.
      std::copy(t.begin(), t.end(), name.begin());
    }
    star(3, 10, 10);
    const std::string n = "Vega";
    std::copy(n.begin(), n.end(), s.Stars[3].Name.begin());
    // Planets 21, 22 and 24 go into slots 1, 2 and 4, leaving gaps, so that a numeral taken from
    // the slot number would show up as wrong.
    for (int slot : {1, 2, 4}) {
      s.Stars[3].Planets[static_cast<std::size_t>(slot)] = static_cast<std::int16_t>(20 + slot);
      s.Planets[static_cast<std::size_t>(20 + slot)].Star = 3;
    }
  }
  void write(const std::string& name, const Bytes& b) {
    ASSERT_TRUE(base::writeFileAtomic(dir / name, b));
  }
};

TEST_F(ReportTextTest, ReportStringsSplitAtEveryZero) {
  const auto b = [](std::string_view t) { return Bytes(t.begin(), t.end()); };
  EXPECT_EQ(splitReportStrings(b(std::string("a\0b\0", 4))), (std::vector<std::string>{"a", "b"}))
      << "a closing zero gives no empty string";
  EXPECT_EQ(splitReportStrings(b(std::string("a\0\0b", 4))),
            (std::vector<std::string>{"a", "", "b"}));
  EXPECT_TRUE(splitReportStrings({}).empty());
}

TEST_F(ReportTextTest, ReportStringsByLanguageLoadedOnce) {
  write("rstring3.lbx", rstringArchive(zeroJoined({"three"})));
  g.settings.Data[210] = 3;
  auto three = rStrings(g);
  ASSERT_TRUE(three) << three.error().text();
  EXPECT_EQ(**three, std::vector<std::string>{"three"});
  g.settings.Data[210] = 0;
  EXPECT_EQ(**rStrings(g), std::vector<std::string>{"three"}) << "kept for the run";

  // A second Game is needed because g would answer from its filled list. Both share the directory,
  // so RSTRING0.LBX serves here.
  Game other;
  other.dir = dir.path();
  other.settings.Data[210] = 9;
  auto zero = rStrings(other);
  ASSERT_TRUE(zero);
  EXPECT_EQ((**zero)[5], "R5") << "a language above 5 reads language 0";

  // Emptying the list forces a new load; otherwise language 2 would still be answered with
  // "three".
  reportRec(g).rstrings.clear();
  g.settings.Data[210] = 2;
  EXPECT_FALSE(rStrings(g)) << "no rstring2.lbx";
  EXPECT_TRUE(reportRec(g).rstrings.empty());
  write("rstring2.lbx", rstringArchive(zeroJoined({"only"})));
  reportRec(g).rstrings.clear();
  auto few = reportStrings(g);
  ASSERT_FALSE(few);
  EXPECT_EQ(few.error().text(), "rstring: 1 strings");
}

TEST_F(ReportTextTest, EspionageReportTexts) {
  using R = std::array<std::uint8_t, 19>;
  // Byte 3 picks technology (0) or building (1), and other values give an empty text. Building 4
  // reads as Name299 because building names start at 295; in those rows byte 6 is the planet, 22
  // or 21.
  const struct {
    R report;
    std::string text;
  } cases[] = {
      {{1, 1, 0, 0, 255, 2, 7, 0}, "stole Name90 from the Race2."},
      {{1, 1, 0, 0, 3, 2, 7, 0}, "stole Name90 from the Race2. Blamed: Race3."},
      {{1, 1, 0, 1, 255, 2, 22, 4}, "the Race2 lost a Name299 on Vega II."},
      {{2, 2, 0, 0, 3, 0, 7, 0}, "the Race3 stole Name90."},
      {{2, 2, 0, 1, 1, 0, 21, 4}, "the Race1 wrecked a Name299 on Vega Prime."},
      {{1, 1, 0, 2, 255, 2, 7, 0}, ""},
      {{2, 1, 0, 7, 1, 0, 7, 0}, ""},
  };
  for (const auto& c : cases) {
    auto t = sprintfReport(g, c.report);
    ASSERT_TRUE(t) << t.error().text();
    EXPECT_EQ(*t, c.text);
  }
  auto bad = sprintfReport(g, R{3});
  ASSERT_TRUE(bad);
  EXPECT_EQ(*bad, "");
  EXPECT_EQ(count("sprintf_report_: report type 3 prints an unset buffer"), 1);
}

TEST_F(ReportTextTest, PlanetNamesCountOnlyPlanetsAndTheFirstIsPrime) {
  EXPECT_EQ(planetName(g, 21), "Vega Prime");
  EXPECT_EQ(planetName(g, 22), "Vega II");
  EXPECT_EQ(planetName(g, 24), "Vega III");
  // Planet 30 belongs to the star through its Star field alone, without an entry in the star's
  // slots.
  s.Planets[30].Star = 3;
  EXPECT_EQ(planetName(g, 30), "Vega IV") << "a planet in no slot counts past them all";
  const std::string full = "Fifteen-letters";
  std::copy(full.begin(), full.end(), s.Stars[3].Name.begin());
  EXPECT_EQ(planetName(g, 24), "Fifteen-letters III");
}

TEST_F(ReportTextTest, SpecialsShownToAPlayer) {
  // 95 is shown to player 6 although its units digit is 5, because kind 10 is for all players; 7
  // is below 50 and not among a star's own specials, so it gives 0.
  const struct {
    std::uint8_t special;
    int player;
    int kind;
  } cases[] = {{73, 3, 7}, {73, 2, 0}, {95, 6, 10}, {52, 2, 2},  {61, 1, 3},
               {84, 4, 8}, {5, 0, 5},  {7, 0, 0},   {11, 3, 11}, {200, 0, 0}};
  for (const auto& c : cases) {
    s.Stars[3].Special = c.special;
    EXPECT_EQ(drawSpecial(g, 3, c.player), c.kind) << int{c.special} << " for " << c.player;
  }
}

}  // namespace
}  // namespace starmantle::game
