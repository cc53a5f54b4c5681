/*
 * Checks how a statement code becomes the message of the audience, and how texts, offers and names
 * are decoded on the way, against small archives written for the purpose. The fixture builds
 * entries that each hold one case, writes them into a fake game directory and only then loads the
 * messages. Most tests set a few fields of the state, call said(), which fetches a statement from
 * ambassador 1 to listener 0, and compare the message left in the audience record. Others call the
 * decoding and naming functions directly, to reach their limits and errors.
 */
#include "game/diplomacy/texts.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/diplomacy/audience_record.h"
#include "game/diplomacy/talk_fixture_test.h"
#include "testkit/lbx_writer.h"

namespace starmantle::game {
namespace {

// The record size is taken from the bytes given, so an entry can be made shorter than its reader
// needs, as entry 5 is with its single byte.
Bytes record(const Bytes& rec) {
  return testkit::lbxTable(1, static_cast<std::uint16_t>(rec.size()), rec);
}

// A statement entry: mood, variant count, 200-byte variants.
Bytes statement(std::uint8_t mood, std::uint8_t count, const std::vector<std::string>& variants) {
  Bytes rec{mood, count};
  for (const std::string& v : variants) {
    // Short text is padded with zeros and long text cut, so a variant of 200 characters has no
    // terminating zero at all.
    Bytes b(200, 0);
    std::copy_n(v.begin(), std::min<std::size_t>(v.size(), 200), b.begin());
    rec.insert(rec.end(), b.begin(), b.end());
  }
  return record(rec);
}

// The fake game directory with statements and messages of the test's own.
class Texts : public TalkTest {
 protected:
  void SetUp() override {
    TalkTest::SetUp();
    game = dir.path() / "game";
    ASSERT_TRUE(fakegame::write(game));
    g.dir = game;
    std::vector<Bytes> st;
    // The text repeats the entry's number, which lets a test see from the message alone which
    // entry a code read. A count of 0 stands for a single text that needs no draw.
    for (int n = 0; n < 180; ++n) st.push_back(statement(1, 0, {"S" + std::to_string(n)}));
    st[3] = statement(1, 3, {"v1", "v2", "v3"});
    st[4] = statement(0, 0, {std::string(200, 'x')});
    st[5] = record(Bytes{1});
    // Bytes from 0x80 up mark the places where values are inserted. The bars between them show
    // which insert came out empty.
    st[6] = statement(1, 0, {"\x84|\x85|\x8E|\x82"});
    st[7] = statement(1, 0, {"\x86|\x8B|\x8F|\x89"});
    st[8] = statement(1, 0, {"\x90"});
    st[19] = statement(1, 0, {"S19"});
    // Both archives hold the same entries, so a test can change the language byte and still read
    // the same statement.
    for (const char* name : {"DIPLOMSE.LBX", "DIPLOMSG.LBX"})
      ASSERT_TRUE(base::writeFileAtomic(game / name, testkit::lbxArchive(st)));
    std::vector<Bytes> msgs;
    for (int n = 0; n < 83; ++n) {
      std::string t = "M" + std::to_string(n);
      if (n == 12) t = std::string(38, 'a');
      if (n == 13) t = std::string(39, 'a');
      if (n == 14) t = std::string(98, 'a');
      if (n == 15) t = std::string(120, 'a');  // only 100 bytes are read
      if (n == 69) t = " (framed)";
      if (n == 72) t = "\x82% tribute";
      if (n == 58) t = "the \x81 system";
      Bytes b(t.begin(), t.end());
      b.push_back(0);
      // Each message is stored six times in a row, so message n fills entries 6 * n to 6 * n + 5;
      // message 72 starts at 432.
      for (int l = 0; l < 6; ++l) msgs.push_back(record(b));
    }
    ASSERT_TRUE(base::writeFileAtomic(game / "zavtext2.lbx", testkit::lbxArchive(msgs)));
    g.settings.Data.fill(0);
    for (int p = 0; p < 2; ++p) {
      std::memcpy(P(p).EmperorName.data(), p == 0 ? "Ama" : "Bren", p == 0 ? 3 : 4);
      std::memcpy(P(p).RaceName.data(), p == 0 ? "Ulvani" : "Yrrs", p == 0 ? 6 : 4);
    }
    auto loaded = loadDiplomacyTextMessages(g);
    ASSERT_TRUE(loaded) << loaded.error().text();
  }
  std::string said(int code) {
    auto r = getDiplomacyStatement(g, code, 0, 1);
    EXPECT_TRUE(r) << code << ": " << r.error().text();
    return dipScreen(g).message;
  }
  std::filesystem::path game;
};

// Code 20 reads entry 19 and 106 reads 105, both one lower than the code, but only 20 has message
// 69 appended. Their neighbours 21 and 105 read the entry of their own number.
TEST_F(Texts, CodesReadTheirEntriesAndFramedOnesAddTheText) {
  const struct {
    int code;
    std::string text;
  } cases[] = {{20, "S19 (framed)"}, {106, "S105"}, {21, "S21"}, {105, "S105"}, {0, "S0"}};
  for (const auto& c : cases) EXPECT_EQ(said(c.code), c.text) << c.code;
  EXPECT_EQ(drawsSince(), 0);
}

TEST_F(Texts, AVariantIsDrawnOncePerFetch) {
  // The copy makes the draw the fetch is expected to make, so equal states afterwards prove one
  // draw and no more. The result must lie in 1 to 3 to match the variant names.
  random::Source before = s.Random;
  const int v = static_cast<int>(before.Random(3));
  EXPECT_EQ(said(3), "v" + std::to_string(v));
  EXPECT_EQ(s.Random.Get(), before.Get());
}

TEST_F(Texts, MoodPicksTheMusicAndAFullVariantShowsWhole) {
  diplomacyScreenState& d = dipScreen(g);
  d.goodMusic = 5;
  d.badMusic = 15;
  // Entry 4 has mood 0, which selects badMusic, and its text ends only at the variant's 200th
  // byte. Entry 0 has mood 1 and brings back goodMusic.
  EXPECT_EQ(said(4), std::string(200, 'x'));
  EXPECT_EQ(d.currentMusic, 15);
  said(0);
  EXPECT_EQ(d.currentMusic, 5);
}

TEST_F(Texts, AShortRecordIsAnErrorAndKeepsTheMessage) {
  // Puts a known message in place first, so that the failed fetch can be seen to leave it alone.
  said(0);
  auto r = getDiplomacyStatement(g, 5, 0, 1);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "DIPLOMSE.LBX entry 5: short record");
  EXPECT_EQ(dipScreen(g).message, "S0");
}

TEST_F(Texts, ArticlesAndStardateFollowTheLanguage) {
  s.Stardate = 35017;
  EXPECT_EQ(said(6), "an|a|3501.7|Yrrs");
  g.settings.Data[210] = 1;  // German: no articles, a decimal comma
  EXPECT_EQ(said(6), "||3501,7|Yrrs");
  g.settings.Data[210] = 0;
  // The padding zeros overwrite the end of the longer name Ulvani. A lower-case vowel must still
  // give "an", and the ambassador's empty name gives "a" and no text.
  std::memcpy(P(0).RaceName.data(), "elves\0\0\0", 8);
  P(1).RaceName.fill(0);
  EXPECT_EQ(said(6), "an|a|3501.7|");
}

TEST_F(Texts, PairFieldsWithoutARecordInsertNothing) {
  P(1).Diplo67F[0] = 40;          // no such star
  P(1).AllianceCall[0] = 255;     // no empire
  P(1).TechExchangeApp[0] = 250;  // no application
  EXPECT_EQ(said(7), "|||");
  EXPECT_GE(count("names no record"), 3);
}

// The fields are set from the weakest to the strongest and never cleared, so each new one has to
// win over those before it: system, money, application, tribute.
TEST_F(Texts, TheOfferIsTheFirstProposalFieldSet) {
  s.NumStars = 3;
  std::memcpy(s.Stars[2].Name.data(), "Vega", 4);
  save::Player& a = P(1);
  a.Diplo7B7.fill(-1);
  EXPECT_EQ(said(8), "");
  a.Diplo7B7[0] = 2;
  EXPECT_EQ(said(8), "the Vega system");
  a.Demand[0] = 300;
  EXPECT_EQ(said(8), "300 BC");
  a.TurnScratch[2][0] = 17;
  EXPECT_EQ(said(8), "Nuvo Mirror");
  a.TurnScratch[1][0] = 2;
  EXPECT_EQ(said(8), "10% tribute");
  a.TurnScratch[1][0] = 1;
  EXPECT_EQ(said(8), "5% tribute");
}

// Levels 3 and 20 come out as Roman numerals, 0 and 25 as digits. Application 203 gets no level
// although 25 is still set from the last case.
TEST_F(Texts, HyperAdvancedApplicationsCarryTheLevel) {
  const struct {
    int level;
    std::string name;
  } cases[] = {{3, "Morrel Anchor III"},
               {20, "Morrel Anchor XX"},
               {0, "Morrel Anchor 0"},
               {25, "Morrel Anchor 25"}};
  for (const auto& c : cases) {
    P(1).HyperLevels[1] = static_cast<std::uint8_t>(c.level);
    auto n = technologyApplicationsName(g, 205, 1);
    ASSERT_TRUE(n) << n.error().text();
    EXPECT_EQ(*n, c.name);
  }
  EXPECT_EQ(technologyApplicationsName(g, 203, 1).value(), "Quillon Cell");
}

// With a limit of 40, 38 characters pass and 39 do not, so a text must stay two below its limit.
TEST_F(Texts, MessageAndDecodeLimits) {
  const struct {
    int n, limit;
    const char* error;  // empty: accepted
  } messages[] = {
      {12, 40, ""},
      {13, 40, "Message 13 in zavtext2.lbx too long (39)"},
      {14, 250, ""},
      {15, 250, "Message 15 in zavtext2.lbx too long (100)"},
  };
  for (const auto& c : messages) {
    auto r = textMessage(g, kZavtext2, c.n, c.limit);
    if (*c.error == 0) {
      EXPECT_TRUE(r) << c.n << ": " << r.error().text();
    } else {
      ASSERT_FALSE(r) << c.n;
      EXPECT_EQ(r.error().text(), c.error);
    }
  }
  EXPECT_EQ(decodeTextMessage(g, std::string(28, 'b'), -1, -1, -1, -1, -1, -1, -1, 30).value(),
            std::string(28, 'b'));
  // The limit applies after substitution: 26 letters and the three digits of 100 make 29, one more
  // than the 28 accepted above.
  auto r = decodeTextMessage(g, std::string(26, 'b') + "\x82", -1, -1, -1, 100, -1, -1, -1, 30);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(),
            "Decode_Text_Message_: \"" + std::string(26, 'b') + "100\" too long (30)");
  // Past the 200th byte nothing is read.
  EXPECT_EQ(
      decodeTextMessage(g, std::string(200, 'c') + "\x80", 0, -1, -1, -1, -1, -1, -1, 250).value(),
      std::string(200, 'c'));
}

TEST_F(Texts, MessageSubstitutions) {
  s.NumStars = 1;
  std::memcpy(s.Stars[0].Name.data(), "Sol", 3);
  s.Stardate = 35123;
  // Seven arguments feed ten inserts: empires 0 and 1 each give an emperor and a race name, and
  // 0x88 takes the stardate from the state.
  auto r = decodeTextMessage(g, "\x80|\x81|\x82|\x83|\x84|\x85|\x86|\x87|\x88|\x89", 0, 0, 17, -3,
                             1, 18, 76, 250);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(*r, "Ama|Sol|-3|Nuvo Mirror|Bren|Istra Vane|Ulvani|Yrrs|3512.3|Hyper fields");
  // Arguments the caller did not give insert nothing.
  EXPECT_EQ(decodeTextMessage(g, "<\x80\x81\x84\x89\x8A>", -1, -1, -1, -1, -1, -1, -1, 250).value(),
            "<>");
}

TEST_F(Texts, TreatyLabels) {
  EXPECT_EQ(treatyLabel(g, 1).value(), "non-aggression pact");
  for (int bad : {-1, 200}) {
    auto r = treatyLabel(g, bad);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "treaty label " + std::to_string(bad));
  }
}

}  // namespace
}  // namespace starmantle::game
