/*
 * Plays the race selection and its popups with scripted clicks, keys and pastes, then checks the
 * player record, the selection's state and the file left behind. Expected values come partly from
 * the game's own tables, such as the suggested names and race records, and partly from fixed
 * coordinates and texts. The narrower tests call one function at a time, mostly inside run(),
 * while the flow tests go through raceSelectionScreen from the race buttons to the banner. A saved
 * custom race passes from one run to the next through the test's directory.
 */
#include "game/newgame/racesel.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "base/files.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "game/core/popup_fixture_test.h"
#include "game/core/state.h"
#include "game/core/user_box.h"
#include "game/design/services.h"
#include "game/newgame/empires.h"
#include "game/newgame/lastrace.h"
#include "game/newgame/race_select.h"
#include "game/report/services.h"
#include "random/source.h"
#include "testkit/lbx_writer.h"

namespace starmantle::game {
namespace {

using testing::click;
using testing::key;
using testing::paste;
using testing::pause;
using testing::PopupTest;
using testing::Step;

// The text of a fixed-size name field up to its first zero. A field filled to its last byte has no
// zero and is taken whole.
std::string bytes(std::span<const std::uint8_t> b) {
  return std::string(b.begin(), std::find(b.begin(), b.end(), 0));
}

// The middle of race button i, and of colour c's banner.
Step raceButton(int i) { return click(351 + 126 * (i / 7) + 60, 90 + 48 * (i % 7) + 20); }
// Starts from bannerAt, so the press follows the field if it moves: banner(1) presses (220 + 40,
// 144 + 50) = (260, 194).
Step banner(int c) {
  const bannerPlace p = bannerAt(c);
  return click(p.x + 40, p.y + 50);
}

class RaceSelection : public PopupTest {};

// In these records place 0 is the government, places 1 to 9 hold attribute levels 1 to 3, and
// place 10 + k is ability k. So {2, 3} gives Attr1 its third value and {30, 1} names Power20. The
// government closes the list even when nothing else is set.
TEST_F(RaceSelection, TheSpecialsTextListsAttributesAbilitiesAndTheGovernment) {
  auto made = newRulesGame(dir);
  ASSERT_TRUE(made) << made.error().text();
  Game& g = **made;
  auto joiner = rulTextMax(g, 104, 80);
  ASSERT_TRUE(joiner);
  // What stands between the last two entries is read from the game's texts, so the expected
  // strings follow it.
  const std::string and_ = *joiner;
  struct Case {
    std::vector<std::pair<int, int>> bytes;  // place, value in level form
    std::string text;
  };
  const Case cases[] = {
      {{}, "Fiefdom"},
      {{{0, 4}}, "Commonwealth"},
      {{{1, 1}, {0, 2}}, "Attr0 -50" + and_ + "Autocracy"},
      {{{2, 1}, {5, 3}}, "Attr1 -1/2, Attr4 +1" + and_ + "Fiefdom"},
      {{{2, 3}, {5, 2}, {10, 1}}, "Attr1 +2, Attr4 +1/2, Power0" + and_ + "Fiefdom"},
      {{{1, 3}, {30, 1}, {0, 6}}, "Attr0 +100, Power20" + and_ + "Unity"},
      // Byte 15's -1 counts without a name, so no joiner comes.
      {{{15, -1}, {16, 1}}, "Power6, Fiefdom"},
  };
  for (const Case& c : cases) {
    // Starting from zeros lets a case name just the places it sets; the first case sets none and
    // is left with government 0, Fiefdom.
    std::vector<std::int8_t> record(40, 0);
    for (auto [at, v] : c.bytes) record[static_cast<std::size_t>(at)] = static_cast<std::int8_t>(v);
    auto text = raceSpecialsText(g, record);
    ASSERT_TRUE(text) << text.error().text();
    EXPECT_EQ(*text, c.text);
  }
}

// Banners stand four to a row, the second row 136 lower, so colour 4 is under colour 0. The
// columns are not quite even: the first three are 124 apart, the last 123, which is why colours 3
// and 7 are both listed.
TEST_F(RaceSelection, ButtonsAndBannersInTheirPlaces) {
  const std::pair<int, bannerPlace> banners[] = {{0, {96, 144}},  {1, {220, 144}}, {2, {344, 144}},
                                                 {3, {467, 144}}, {4, {96, 280}},  {7, {467, 280}}};
  for (const auto& [c, p] : banners) {
    EXPECT_EQ(bannerAt(c).x, p.x) << c;
    EXPECT_EQ(bannerAt(c).y, p.y) << c;
  }
  auto r = run({}, nullptr, [](Game& g) -> Result<void> {
    if (auto x = reloadRaceSelectionScreen(g); !x) return x;
    std::array<std::int64_t, 14> fields{};
    // The buttons fill two columns of seven, 126 across and 48 down. Button 13 is column 1, row 6,
    // at 351 + 126 = 477 and 90 + 48 * 6 = 378.
    if (auto x = addRaceButtons(g, fields, 14); !x) return x;
    const std::pair<int, std::pair<int, int>> places[] = {
        {0, {351, 90}}, {6, {351, 378}}, {7, {477, 90}}, {13, {477, 378}}};
    for (const auto& [i, xy] : places) {
      const auto rect = g.e->f.FieldRect(fields[static_cast<std::size_t>(i)]);
      EXPECT_EQ(rect.X1, xy.first) << i;
      EXPECT_EQ(rect.Y1, xy.second) << i;
    }
    return {};
  });
  EXPECT_TRUE(r) << r.error().text();
}

TEST_F(RaceSelection, TheNamePopupDrawsOnceEachTimeAndKeepsTwentyCharacters) {
  struct Case {
    const char* what;
    std::vector<Step> script;
    bool accepted;
    std::string name;  // empty: the suggestion
    bool twenty;       // the suggestions have 20 characters
  };
  const Case cases[] = {
      {"typed",
       {pause(), key("backspace"), paste("Tiberius"), key("enter")},
       true,
       "Tiberius",
       false},
      {"emptied", {pause(), key("backspace"), key("enter")}, true, "", false},
      {"cancelled", {pause(), key("esc")}, false, "", false},
      {"twenty characters emptied", {pause(), key("backspace"), key("enter")}, true, "", true},
  };
  for (const Case& c : cases) {
    if (c.twenty) {
      // Records of 20 bytes without a zero: an emptied name keeps the
      // suggestion whole (the text field itself holds fewer).
      const std::string n = "Aurelianus Maximus I";
      Bytes recs;
      // Eight suggestions for each of 13 races, all alike, so the outcome does not depend on which
      // one is drawn.
      for (int i = 0; i < 13 * 8; ++i) recs.insert(recs.end(), n.begin(), n.end());
      ASSERT_TRUE(base::writeFileAtomic(
          dir / "RACENAME.LBX", testkit::lbxArchive({testkit::lbxTable(13 * 8, 20, recs)})));
    }
    std::array<std::uint8_t, 20> name;
    // A filler that no case expects: if the closing zero were not written, the check after the
    // name would meet 0xAA.
    name.fill(0xAA);
    std::string suggestion;
    auto r = run(c.script, nullptr, [&](Game& g) -> Result<void> {
      // A copy of the generator foretells the popup's draw without moving the game's own. Its
      // Random(8) gives the k of the expected suggestion, and equal seeds afterwards show that the
      // popup drew once, accepted or not.
      random::Source expected = g.state->Random;
      const int k = static_cast<int>(expected.Random(8));
      auto s = suggestedEmperorName(g, 4, k);
      if (!s) return fail(s.error());
      suggestion = *s;
      auto a = namingPopup(g, name, 4);
      if (!a) return fail(a.error());
      EXPECT_EQ(*a, c.accepted) << c.what;
      EXPECT_EQ(g.state->Random.Seed, expected.Seed) << c.what << ": one draw";
      return {};
    });
    ASSERT_TRUE(r) << c.what << ": " << r.error().text();
    // An empty name in the table stands for the suggestion, because an emptied edit and a
    // cancelled one both leave it in name.
    const std::string want = c.name.empty() ? suggestion : c.name;
    // Keeps the range compared below inside the 20 bytes of name.
    ASSERT_LE(want.size(), 20u) << c.what;
    EXPECT_EQ(std::string(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(want.size())),
              want)
        << c.what;
    // A name of 20 characters leaves no room for a zero, and name[20] would lie outside the array,
    // so the zero is looked for after shorter names alone.
    if (c.twenty) {
      EXPECT_EQ(want.size(), 20u);
    } else {
      EXPECT_EQ(name[want.size()], 0) << c.what;
    }
    freshDirectory();
  }
}

TEST_F(RaceSelection, TheBannerScreenOffersOnlyFreeColoursAndEscape) {
  auto r = run({pause(), banner(2), pause(), banner(1)}, nullptr, [](Game& g) -> Result<void> {
    raceSelectState& rs = raceSelect(g);
    // Colours 0 and 2 are taken. The script presses banner 2 first, which must not end the screen,
    // and then the free banner 1.
    rs.colorFlag = {1, 0, 1, 0, 0, 0, 0, 0};
    // 9 is not among the banner colours 0 to 7, so an untouched value can be told from a chosen
    // one.
    std::uint8_t colour = 9;
    auto got = flagScreen(g, colour);
    if (!got) return fail(got.error());
    EXPECT_TRUE(*got);
    EXPECT_EQ(colour, 1) << "the taken colour 2 did not answer";
    EXPECT_EQ(rs.colorFlag[1], 1);
    EXPECT_EQ(g.e->f.MouseList().size(), 1u);
    EXPECT_EQ(g.e->f.MouseList()[0].Image, 7);
    return {};
  });
  EXPECT_TRUE(r) << r.error().text();

  r = run({pause(), banner(5), pause(), key("esc")}, nullptr, [](Game& g) -> Result<void> {
    raceSelectState& rs = raceSelect(g);
    // With all eight colours taken no banner can answer: the press on 5 is passed over, and Escape
    // ends the screen with colour unchanged.
    rs.colorFlag.fill(1);
    std::uint8_t colour = 9;
    auto got = flagScreen(g, colour);
    if (!got) return fail(got.error());
    EXPECT_FALSE(*got);
    EXPECT_EQ(colour, 9);
    return {};
  });
  EXPECT_TRUE(r) << r.error().text();
}

// The whole screen as a player meets it in a single-player game's set-up.
class RaceSelectionFlow : public PopupTest {
 protected:
  // Sets the screen and game type the selection is entered with before running it. The tests below
  // expect 1 when a race was chosen and 0 when the selection was left by Escape.
  Result<int> select(Game& g) {
    g.currentScreen = kScreenNewGame;
    g.gameType = 0;
    g.e->V.SetRefreshStencil();
    return raceSelectionScreen(g, 0);
  }
};

// The same point as raceButton(13), the last of the 14 buttons.
const Step kCustom = click(477 + 60, 378 + 20);

TEST_F(RaceSelectionFlow, AClassicRaceWithATypedNameAndTheSecondColour) {
  Player chosen;
  auto r = run({pause(), raceButton(5), pause(), key("backspace"), paste("Tiberius"), key("enter"),
                pause(), banner(1)},
               nullptr, [&](Game& g) -> Result<void> {
                 Player& p = g.state->Players[0];
                 auto got = select(g);
                 if (!got) return fail(got.error());
                 EXPECT_EQ(*got, 1);
                 EXPECT_EQ(raceSelect(g).raceFlag[5], 1);
                 auto rec = raceSpecialsRecord(g, 5);
                 if (!rec) return fail(rec.error());
                 // Picks is checked against the race's record byte by byte: nonzero attribute
                 // bytes 1 to 9 must have gone through raceLevelValue, and the others must be
                 // copied as they are.
                 for (int j = 0; j < 31; ++j) {
                   const auto v = static_cast<std::int8_t>((*rec)[static_cast<std::size_t>(j)]);
                   const std::int8_t want =
                       j >= 1 && j <= 9 && v != 0 ? raceLevelValue(g, j, v) : v;
                   EXPECT_EQ(p.Picks[static_cast<std::size_t>(j)], want) << j;
                 }
                 chosen = p;
                 return {};
               });
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(chosen.Race, 5);
  EXPECT_EQ(bytes(chosen.EmperorName), "Tiberius");
  EXPECT_EQ(bytes(chosen.RaceName), "Fennox");
  EXPECT_EQ(chosen.Color, 1);
}

// The script enters custom mode, presses race 0, and on the custom-race screen presses (430, 124),
// inside ability 3's line at y 120 to 129. It then pastes into the name field and presses the
// accept button, whose corner is at (506, 448). Enter keeps the suggested emperor's name and
// banner 0 closes the choice.
TEST_F(RaceSelectionFlow, ACustomRaceIsSavedAndOfferedNextTime) {
  Player chosen;
  std::string typed;
  auto r = run({pause(), kCustom, pause(), raceButton(0), pause(), click(430, 72 + 16 * 3 + 4),
                pause(), click(300, 20), paste("Zorg"), pause(), click(506 + 35, 448 + 11), pause(),
                key("enter"), pause(), banner(0)},
               nullptr, [&](Game& g) -> Result<void> {
                 Player& p = g.state->Players[0];
                 auto got = select(g);
                 if (!got) return fail(got.error());
                 EXPECT_EQ(*got, 1);
                 const auto& n = raceSelect(g).opt.curRaceName;
                 typed = std::string(n.begin(), std::find(n.begin(), n.end(), '\0'));
                 chosen = p;
                 return {};
               });
  ASSERT_TRUE(r) << r.error().text();
  // The paste may join a name already in the field, so Zorg is looked for inside it, and the later
  // checks use the whole edited name.
  EXPECT_NE(typed.find("Zorg"), std::string::npos) << typed;
  EXPECT_EQ(bytes(chosen.RaceName), typed);
  EXPECT_EQ(chosen.Race, 0);
  EXPECT_EQ(chosen.Picks[13], 1) << "ability 3 switched on";
  EXPECT_EQ(chosen.Color, 0);
  const Bytes file = this->file("lastrace.rac");
  ASSERT_EQ(file.size(), kLastRaceSize);
  // Equal bytes show that the file was written after the last change to the fields it holds.
  EXPECT_EQ(file, lastRaceBytes(chosen));
  struct stat st {};
  ASSERT_EQ(::stat((dir / "lastrace.rac").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  // The next run offers it: the last-race button opens the custom-race
  // screen on it; Escape leaves that screen, and the selection.
  r = run({pause(), kCustom, pause(), kCustom, pause(), key("esc"), pause(), key("esc")}, nullptr,
          [&](Game& g) -> Result<void> {
            Player& p = g.state->Players[0];
            auto got = select(g);
            if (!got) return fail(got.error());
            EXPECT_EQ(*got, 0);
            const auto& n = raceSelect(g).opt.curRaceName;
            // The custom-race screen fills curRaceName from the player's RaceName on entry, so
            // finding the typed name shows that it opened on the saved race.
            EXPECT_EQ(std::string(n.begin(), std::find(n.begin(), n.end(), '\0')), typed);
            EXPECT_EQ(p.Race, 0);
            // Leaving by Escape must not mark the race as taken, unlike the finished choice of
            // race 5 above.
            EXPECT_EQ(raceSelect(g).raceFlag[0], 0);
            return {};
          });
  ASSERT_TRUE(r) << r.error().text();
}

TEST_F(RaceSelectionFlow, ADamagedLastRaceIsNotOfferedAndLoggedOnce) {
  Bytes b(kLastRaceSize, 0);
  // Byte 31 holds the race. The races are numbered 0 to 12, so 13 is the first value past them.
  b[31] = 13;
  ASSERT_TRUE(base::writeFileAtomic(dir / "lastrace.rac", b));
  auto r = run({pause(), kCustom, pause(), kCustom, pause(), key("esc"), pause(), key("esc")},
               nullptr, [&](Game& g) -> Result<void> {
                 Player& p = g.state->Players[0];
                 // A mark that opening a saved race would overwrite, as the test before this one
                 // shows with race 0.
                 p.Race = 9;
                 auto got = select(g);
                 if (!got) return fail(got.error());
                 EXPECT_EQ(*got, 0);
                 EXPECT_EQ(p.Race, 9) << "no custom race was opened";
                 return {};
               });
  ASSERT_TRUE(r) << r.error().text();
  // The custom button is pressed twice, yet the complaint may appear once.
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "starmantle: lastrace.rac: race byte 13 is not a race; no last race "
                       "offered\n"),
            1);
}

}  // namespace
}  // namespace starmantle::game
