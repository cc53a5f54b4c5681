// Loading and saving through the running game, on a fakegame directory.
#include <gtest/gtest.h>

#include "base/files.h"
#include "game/core/fixture_test.h"
#include "game/core/main_keys.h"
#include "game/core/msg_text.h"
#include "game/core/saved_game.h"
#include "game/galaxy/main_screen_state.h"
#include "testkit/game_save_writer.h"
#include "testkit/lbx_writer.h"
#include "testkit/save_writer.h"

namespace starmantle::game {
namespace {

namespace fs = std::filesystem;

class LoadSave : public GameTest {
 protected:
  bool has(std::string_view line) const {
    for (const auto& l : logged()) {
      if (l.find(line) != std::string::npos) return true;
    }
    return false;
  }
  std::string log() const {
    std::string out;
    for (const auto& l : logged()) out += l;
    return out;
  }
};

TEST_F(LoadSave, TheFakegameSaveLoads) {
  start();
  auto loaded = loadGame(*g, 0);
  ASSERT_TRUE(loaded) << loaded.error().text();
  EXPECT_TRUE(*loaded) << log();
  const State& s = *g->state;
  EXPECT_EQ(s.NumStars, 6);
  EXPECT_EQ(s.Random.Get(), 12345u);
  EXPECT_EQ(s.CouncilWinner, -1);
  EXPECT_EQ(g->currentScreen, kScreenReports);
  EXPECT_EQ(save::CString(s.Leaders[5].Title), "Title 5");
  EXPECT_EQ(save::CString(s.Descriptions[0]), "Fakegame");
  EXPECT_EQ(log(), "");
}

TEST_F(LoadSave, ADamagedOrMissingSaveLeavesTheGameAsItWas) {
  testkit::SaveBuilder bad;
  bad.u16("NUM_PLAYERS", 2).u16("NUM_STARS", 73);
  ASSERT_TRUE(base::writeFileAtomic(dir / "SAVE2.GAM", bad.bytes()));
  Bytes shortSave = testkit::gameSave();
  shortSave.pop_back();
  ASSERT_TRUE(base::writeFileAtomic(dir / "SAVE3.GAM", shortSave));
  start();
  ASSERT_TRUE(loadGame(*g, 0));
  const State* before = g->state.get();
  const Bytes image = encodeSave(*g, 0);
  lines.clear();
  for (int slot : {1, 2, 4, -1, 10}) {
    auto r = loadGame(*g, slot);
    ASSERT_TRUE(r) << slot;
    EXPECT_FALSE(*r) << slot;
  }
  EXPECT_EQ(g->state.get(), before);
  EXPECT_EQ(encodeSave(*g, 0), image);
  const auto l = logged();
  ASSERT_EQ(l.size(), 5u) << log();
  EXPECT_EQ(l[0], "starmantle: Load_Game_: " + (dir / "SAVE2.GAM").string() +
                      ": save: NUM_STARS is 73, outside 0..72\n");
  EXPECT_NE(l[1].find("SAVE3.GAM: save is 207999 bytes, want 208000"), std::string::npos) << l[1];
  EXPECT_NE(l[2].find("SAVE5.GAM"), std::string::npos) << l[2];
  EXPECT_EQ(l[3], "starmantle: Load_Game_: no save slot 0\n");
}

TEST_F(LoadSave, ASavedGameLoadsBackTheSame) {
  start();
  ASSERT_TRUE(loadGame(*g, 0));
  g->state->Stardate = 35100;
  g->state->Descriptions[2][0] = 'X';
  g->settings.Data[5] = 1;
  ASSERT_TRUE(saveGame(*g, 2));
  const Bytes image = encodeSave(*g, 2);
  EXPECT_EQ(*base::readFile(dir / "SAVE3.GAM"), image);
  EXPECT_EQ((*base::readFile(dir / "ZEL.SET"))[5], 1);
  ASSERT_TRUE(*loadGame(*g, 2));
  EXPECT_EQ(g->state->Stardate, 35100u);
  EXPECT_EQ(encodeSave(*g, 2), image);
}

TEST_F(LoadSave, ASaveSpelledInLowerCaseIsOverwrittenUnderItsName) {
  ASSERT_TRUE(base::writeFileAtomic(dir / "save4.gam", Bytes(10)));
  start();
  ASSERT_TRUE(loadGame(*g, 0));
  ASSERT_TRUE(saveGame(*g, 3));
  EXPECT_EQ(base::readFile(dir / "save4.gam")->size(), save::kSaveSize);
  EXPECT_FALSE(fs::exists(dir / "SAVE4.GAM"));
}

TEST_F(LoadSave, AFailedSaveSaysWhyAndWritesNothingElse) {
  start();
  ASSERT_TRUE(loadGame(*g, 0));
  // A directory in the file's place: the new file cannot be renamed over it.
  fs::create_directories(dir / "SAVE3.GAM" / "x");
  const Bytes settings = *base::readFile(dir / "ZEL.SET");
  g->settings.Data[5] ^= 1;
  lines.clear();
  ASSERT_TRUE(saveGame(*g, 2));
  EXPECT_TRUE(has("text box: Error saving game: rename ")) << log();
  EXPECT_EQ(*base::readFile(dir / "ZEL.SET"), settings);
  EXPECT_TRUE(fs::is_directory(dir / "SAVE3.GAM"));
}

TEST_F(LoadSave, QuickSave) {
  start();
  ASSERT_TRUE(loadGame(*g, 0));
  bool leave = false;
  g->state->DisallowSavesCode = 3;
  lines.clear();
  ASSERT_TRUE(checkFunctionKeys(*g, -1010, leave));
  EXPECT_FALSE(fs::exists(dir / "SAVE10.GAM"));
  EXPECT_EQ(log(), "starmantle: user box: " + g->hStrings[212] + "\n");

  g->state->DisallowSavesCode = 0;
  lines.clear();
  ASSERT_TRUE(checkFunctionKeys(*g, -1010, leave));
  EXPECT_EQ(*base::readFile(dir / "SAVE10.GAM"), encodeSave(*g, 9));
  EXPECT_EQ(log(), "starmantle: user box: " + g->hStrings[211] + "\n");

  g->state->Stardate = 1;
  ASSERT_TRUE(*loadGame(*g, 9));  // the quick save is the autosave's slot
  EXPECT_EQ(g->state->Stardate, 35017u);

  ASSERT_TRUE(checkFunctionKeys(*g, -1009, leave));
  EXPECT_TRUE(leave);
  EXPECT_EQ(g->currentScreen, 28);
}

TEST_F(LoadSave, GameOptionsWriteTheSessionSettings) {
  start();
  ASSERT_TRUE(loadGame(*g, 0));
  Bytes file = *base::readFile(dir / "ZEL.SET");
  file[215] = 0x5A;  // a universe byte of the file, kept
  ASSERT_TRUE(base::writeFileAtomic(dir / "ZEL.SET", file));
  bool leave = false;
  const std::uint8_t was = g->settings.Data[3];
  lines.clear();
  ASSERT_TRUE(checkFunctionKeys(*g, -1103, leave));  // Alt+F3: option 2, byte 3
  EXPECT_EQ(g->settings.Data[3], was ? 0 : 1);
  file = *base::readFile(dir / "ZEL.SET");
  EXPECT_EQ(file[3], g->settings.Data[3]);
  EXPECT_EQ(file[215], 0x5A);
  EXPECT_EQ(log(), "starmantle: user box: " + g->hStrings[168] + " " +
                       g->hStrings[was ? 232 : 231] + "\n");

  lines.clear();
  const auto settings = g->settings;
  ASSERT_TRUE(checkFunctionKeys(*g, -1104, leave));  // Alt+F4: option 3, no byte
  EXPECT_EQ(g->settings, settings);
  EXPECT_EQ(log(), "starmantle: user box:  " + g->hStrings[231] + "\n");

  fs::remove(dir / "ZEL.SET");
  auto r = saveSessionRelatedSettings(*g);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().text().starts_with("Settings file (ZEL.SET) is missing: "))
      << r.error().text();
  EXPECT_FALSE(fs::exists(dir / "ZEL.SET"));
}

TEST_F(LoadSave, MessageTextsOfTheRunningGame) {
  Bytes strings;
  for (int i = 0; i < 150; ++i) {
    const std::string t = i == 120 ? "Nova at %s" : "R" + std::to_string(i);
    strings.insert(strings.end(), t.begin(), t.end());
    strings.push_back(0);
  }
  ASSERT_TRUE(base::writeFileAtomic(dir / "RSTRING0.LBX",
                                    testkit::lbxArchive({testkit::lbxTable(
                                        1, static_cast<std::uint16_t>(strings.size()), strings)})));
  start();
  ASSERT_TRUE(loadGame(*g, 0));
  auto t = msgTextSources(*g);
  ASSERT_TRUE(t) << t.error().text();
  EXPECT_EQ(t->report.size(), 150u);
  MsgRecord m{};
  m[0] = 12;
  m[2] = 3;
  EXPECT_EQ(*sprintfMsg(*t, *g->state, m), "Nova at Dovak");
  m[0] = 0, m[2] = 2, m[3] = 6;  // colony sub-kind 6 on planet 2
  t->report[102] = "%s rebels";
  EXPECT_EQ(*sprintfMsg(*t, *g->state, m), "Brellis I rebels");
}

TEST_F(LoadSave, CheatWords) {
  start();
  ASSERT_TRUE(loadGame(*g, 0));
  g->ms->fields.cheats = {11, 12, 13, 14, 15};
  Player& me = g->state->Players[0];
  const std::int32_t bc = me.BC;
  lines.clear();
  ASSERT_TRUE(checkHotKeys(*g, 12));  // PRAXT
  EXPECT_EQ(me.BC, bc + 1000);
  EXPECT_EQ(me.CheatFlag, 3);
  ASSERT_TRUE(checkHotKeys(*g, 13));  // VIRDU
  EXPECT_EQ(me.ResearchPoints, 9999);
  ASSERT_TRUE(checkHotKeys(*g, 14));  // GLOWMUR
  EXPECT_EQ(me.Picks[27], 1);
  EXPECT_TRUE(g->ms->drawToBack);
  me.Cheated = 0;
  ASSERT_TRUE(checkHotKeys(*g, 15));  // KABRU marks nothing
  EXPECT_EQ(me.Cheated, 0);
  ASSERT_TRUE(checkHotKeys(*g, 99));
  EXPECT_EQ(logged().size(), 4u) << log();

  g->state->Players[1].CheatFlag = 2;
  ASSERT_TRUE(warnAboutCheatingPlayers(*g));
  EXPECT_EQ(g->state->Players[1].Cheated, 1);
  EXPECT_EQ(me.CheatWarning, 2);
  EXPECT_EQ(me.CheatFlag, 0);
}

}  // namespace
}  // namespace starmantle::game
