// Loading and saving through the running game, on a fakegame directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <functional>

#include "base/files.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "game/core/box_fixture_test.h"
#include "game/core/cformat.h"
#include "game/core/fixture_test.h"
#include "game/core/main_keys.h"
#include "game/core/msg_text.h"
#include "game/core/saved_game.h"
#include "game/core/text_tables.h"
#include "game/galaxy/fleet_box.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/system_display.h"
#include "game/report/score.h"
#include "testkit/game/rules_game.h"
#include "testkit/game_save_writer.h"
#include "testkit/lbx_writer.h"
#include "testkit/save_writer.h"

namespace starmantle::game {
namespace {

namespace fs = std::filesystem;
using testing::Script;

// Adds views of the captured log lines to the running-game fixture, so that tests can check what a
// load reported as well as what it returned.
class LoadSave : public GameTest {
 protected:
  bool has(std::string_view line) const {
    for (const auto& l : logged()) {
      if (l.find(line) != std::string::npos) return true;
    }
    return false;
  }
  // Joins the lines as they are, so an empty result means that nothing was logged.
  std::string log() const {
    std::string out;
    for (const auto& l : logged()) out += l;
    return out;
  }
};

TEST_F(LoadSave, TheFakegameSaveLoads) {
  start();
  // The result has two layers: an error is a fault of the program, while a value of false means
  // that the save was refused and play can go on.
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
  // A good load must be silent; a refused one logs a line, as the next test shows.
  EXPECT_EQ(log(), "");
}

TEST_F(LoadSave, ADamagedOrMissingSaveLeavesTheGameAsItWas) {
  testkit::SaveBuilder bad;
  // One star more than the 72 allowed, so the range check itself is what refuses this save.
  bad.u16("NUM_PLAYERS", 2).u16("NUM_STARS", 73);
  ASSERT_TRUE(base::writeFileAtomic(dir / "SAVE2.GAM", bad.bytes()));
  Bytes shortSave = testkit::gameSave();
  // One byte short, 207999 instead of 208000, to show that the size must match exactly.
  shortSave.pop_back();
  ASSERT_TRUE(base::writeFileAtomic(dir / "SAVE3.GAM", shortSave));
  start();
  ASSERT_TRUE(loadGame(*g, 0));
  // The address shows that the state object was not replaced, and the encoded image below shows
  // that its contents were not touched either. Both are needed, since a load could fail after
  // writing into the old object.
  const State* before = g->state.get();
  const Bytes image = encodeSave(*g, 0);
  // Drops what start and the good load logged, so that the count below covers the refusals alone.
  lines.clear();
  // Slots 1 and 2 are the damaged files and slot 4 has no file, while -1 and 10 lie just outside
  // the range 0 to 9.
  for (int slot : {1, 2, 4, -1, 10}) {
    auto r = loadGame(*g, slot);
    ASSERT_TRUE(r) << slot;
    EXPECT_FALSE(*r) << slot;
  }
  EXPECT_EQ(g->state.get(), before);
  EXPECT_EQ(encodeSave(*g, 0), image);
  const auto l = logged();
  // One line for each refused slot, in the order of the loop.
  ASSERT_EQ(l.size(), 5u) << log();
  EXPECT_EQ(l[0], "starmantle: Load_Game_: " + (dir / "SAVE2.GAM").string() +
                      ": save: NUM_STARS is 73, outside 0..72\n");
  EXPECT_NE(l[1].find("SAVE3.GAM: save is 207999 bytes, want 208000"), std::string::npos) << l[1];
  EXPECT_NE(l[2].find("SAVE5.GAM"), std::string::npos) << l[2];
  // The message counts from 1, so slot -1 is reported as 0.
  EXPECT_EQ(l[3], "starmantle: Load_Game_: no save slot 0\n");
}

TEST_F(LoadSave, ASavedGameLoadsBackTheSame) {
  start();
  ASSERT_TRUE(loadGame(*g, 0));
  // Changes a number, a text and a setting, so that the comparison is not merely with the save
  // that was loaded.
  g->state->Stardate = 35100;
  g->state->Descriptions[2][0] = 'X';
  g->settings.Data[5] = 1;
  ASSERT_TRUE(saveGame(*g, 2));
  const Bytes image = encodeSave(*g, 2);
  // The file must be byte for byte what encodeSave gives for the same slot.
  EXPECT_EQ(*base::readFile(dir / "SAVE3.GAM"), image);
  EXPECT_EQ((*base::readFile(dir / "ZEL.SET"))[5], 1);
  ASSERT_TRUE(*loadGame(*g, 2));
  EXPECT_EQ(g->state->Stardate, 35100u);
  // Encoding again after the load covers the whole image and not just the stardate, so a field
  // lost on the way in would show up here.
  EXPECT_EQ(encodeSave(*g, 2), image);
}

// Each save writes the settings; a ZEL.SET that holds them already is not
// written again (the autosave saves every turn), a changed one is.
TEST_F(LoadSave, SettingsAreWrittenOnlyWhenTheyChange) {
  start();
  ASSERT_TRUE(loadGame(*g, 0));
  // The file is replaced by renaming a new one over it, so a write gives it another inode, while a
  // skipped write keeps the old one. Equal contents could not tell the two apart.
  const auto inode = [&] {
    struct stat st {};
    EXPECT_EQ(::stat((dir / "ZEL.SET").c_str(), &st), 0);
    return st.st_ino;
  };
  ASSERT_TRUE(saveGame(*g, 2));
  const auto first = inode();
  ASSERT_TRUE(saveGame(*g, 2));
  EXPECT_EQ(inode(), first);
  // Flipping the bit guarantees a difference from the file whatever the byte held.
  g->settings.Data[5] ^= 1;
  ASSERT_TRUE(saveGame(*g, 2));
  EXPECT_NE(inode(), first);
  EXPECT_EQ(*base::readFile(dir / "ZEL.SET"),
            Bytes(g->settings.Data.begin(), g->settings.Data.end()));
}

TEST_F(LoadSave, ASaveSpelledInLowerCaseIsOverwrittenUnderItsName) {
  // Ten bytes are no valid save, but the name is enough for the slot to count as present.
  ASSERT_TRUE(base::writeFileAtomic(dir / "save4.gam", Bytes(10)));
  start();
  ASSERT_TRUE(loadGame(*g, 0));
  ASSERT_TRUE(saveGame(*g, 3));
  EXPECT_EQ(base::readFile(dir / "save4.gam")->size(), save::kSaveSize);
  // A second file differing only in letter case would leave two candidates for the same slot.
  EXPECT_FALSE(fs::exists(dir / "SAVE4.GAM"));
}

TEST_F(LoadSave, MessageTextsOfTheRunningGame) {
  Bytes strings;
  // Builds 150 texts, each ended by a zero byte: "R0", "R1" and so on, with the format at index
  // 120 as the exception. The plain ones would give away a wrong index by their number.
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
  // A 12 in the first byte leads to text 120, and the 3 in the third byte supplies the name put in
  // for its %s.
  m[0] = 12;
  m[2] = 3;
  EXPECT_EQ(*sprintfMsg(*t, *g->state, m), "Nova at Dovak");
  m[0] = 0, m[2] = 2, m[3] = 6;  // colony sub-kind 6 on planet 2
  std::vector<std::string> report(t->report.begin(), t->report.end());
  // The format is placed in a copy of the loaded texts, at the entry that sub-kind 6 leads to. The
  // text loaded there is "R102", which has no %s to show the name.
  report[102] = "%s rebels";
  t->report = report;
  EXPECT_EQ(*sprintfMsg(*t, *g->state, m), "Brellis Prime rebels") << "the star's first planet";
}

// Without an engine a failed save is logged; it writes nothing else and is
// an error the caller can tell from a fault.
TEST(SaveFailure, WithoutAnEngineItIsLoggedAndWritesNothingElse) {
  // One way of making a save fail: block sets it up in the game's directory, unblock undoes it
  // where that is needed, and reason is how the error goes on after its fixed prefix.
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> block, unblock;
    const char* reason;
    bool rootWrites;  // the superuser writes anyway
  };
  const Case cases[] = {
      // The new file cannot be renamed over a directory.
      {"a folder in its place",
       [](const fs::path& dir) {
         fs::remove(dir / "SAVE3.GAM");
         // The entry inside keeps the folder from being empty, so it cannot simply be removed to
         // make room.
         fs::create_directories(dir / "SAVE3.GAM" / "x");
       },
       [](const fs::path&) {}, "rename ", false},
      {"a read-only directory",
       [](const fs::path& dir) {
         // Creating or renaming a file needs write permission on its directory, so the save fails
         // although SAVE3.GAM itself is left alone.
         fs::permissions(dir,
                         fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                         fs::perm_options::remove);
       },
       [](const fs::path& dir) {
         // Given back so that the directory can be read, changed and removed as usual afterwards.
         fs::permissions(dir, fs::perms::owner_write, fs::perm_options::add);
       },
       "", true},
  };
  for (const Case& c : cases) {
    if (c.rootWrites && ::geteuid() == 0) continue;
    // Each case gets its own game and directory, so the damage done by one cannot carry over to
    // the next.
    testkit::RulesGame rg;
    ASSERT_TRUE(rg.ok()) << rg.error();
    Game& g = rg.game();
    const Bytes settings = *base::readFile(rg.dir() / "ZEL.SET");
    // Makes the settings differ from the file. Otherwise an unchanged ZEL.SET would prove nothing,
    // as equal settings are not written anyway.
    g.settings.Data[5] ^= 1;
    c.block(rg.dir());
    std::vector<std::string> lines;
    base::setLogWriter([&](std::string_view line) { lines.emplace_back(line); });
    auto r = saveGame(g, 2);
    // Taken out before the first assertion that can leave the function, because the writer refers
    // to the local vector of lines.
    base::setLogWriter(nullptr);
    c.unblock(rg.dir());
    ASSERT_FALSE(r) << c.name;
    EXPECT_TRUE(r.error().is(ErrNotSaved)) << c.name;
    EXPECT_TRUE(r.error().text().starts_with(std::string("Error saving game: ") + c.reason))
        << c.name << ": " << r.error().text();
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_EQ(lines[0], "starmantle: " + r.error().text() + "\n") << c.name;
    EXPECT_EQ(*base::readFile(rg.dir() / "ZEL.SET"), settings) << c.name;
    // The folder case leaves a directory under that name, while the read-only case keeps the old
    // regular file; these happen to match the two values of rootWrites.
    EXPECT_EQ(fs::is_regular_file(rg.dir() / "SAVE3.GAM"), c.rootWrites) << c.name;
  }
}

// The main-screen keys over the fakegame's SAVE1.GAM, each message in the
// box that the remote control reports.
class KeyBoxes : public testing::BoxTest {
 protected:
  // Runs body on the loaded game with Enter pressed now and then, so every
  // box it opens closes; returns the boxes seen, in order.
  std::vector<nlohmann::ordered_json> boxes(const std::function<Result<void>(Game&)>& body) {
    Script s;
    // Enter comes at frames 30, 60 and so on up to 360, well within the 600 frames of the script.
    // A test that opens more than twelve boxes would need more presses.
    for (int i = 1; i <= 12; ++i) s.keys.push_back({"enter", 30 * i});
    s.frames = 600;
    std::vector<nlohmann::ordered_json> seen;
    auto r = play(s, [&](Game& g) -> Result<void> {
      auto loaded = loadGame(g, 0);
      if (!loaded) return fail(loaded.error());
      EXPECT_TRUE(*loaded);
      // Watching starts after the load, so the list holds just the boxes that body opens.
      watchBox(g, seen);
      return body(g);
    });
    EXPECT_TRUE(r) << r.error().text();
    return seen;
  }
  // Builds the same JSON object that the watcher records, so whole lists can be compared at once,
  // order included.
  static nlohmann::ordered_json message(const std::string& text) {
    return {{"box_kind", "message"}, {"box", text}};
  }
};

TEST_F(KeyBoxes, QuickSave) {
  bool leave = false;
  std::vector<std::string> texts;
  auto seen = boxes([&](Game& g) -> Result<void> {
    // The texts are copied out here because the game exists only while the body runs, and the
    // comparison comes after it.
    texts = {g.hStrings[212], g.hStrings[211]};
    // A code other than zero forbids saving: the key must answer with a box and leave no file
    // behind.
    g.state->DisallowSavesCode = 3;
    if (auto r = checkFunctionKeys(g, -1010, leave); !r) return r;
    EXPECT_FALSE(fs::exists(dir / "SAVE10.GAM"));
    g.state->DisallowSavesCode = 0;
    if (auto r = checkFunctionKeys(g, -1010, leave); !r) return r;
    EXPECT_EQ(*base::readFile(dir / "SAVE10.GAM"), encodeSave(g, 9));
    // Spoils the stardate in memory, so the 35017 seen after the load must have come from the
    // file.
    g.state->Stardate = 1;
    EXPECT_TRUE(*loadGame(g, 9));  // the quick save is the autosave's slot
    EXPECT_EQ(g.state->Stardate, 35017u);
    // This key opens no box of its own, which is why two messages are expected below; it only asks
    // to leave.
    return checkFunctionKeys(g, -1009, leave);
  });
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(seen, (std::vector{message(texts[0]), message(texts[1])}));
  EXPECT_TRUE(leave);
}

TEST_F(KeyBoxes, AQuickSaveThatFailsSaysWhyAndNotThatItSaved) {
  // A folder that is not empty cannot be replaced by the renamed save file.
  fs::create_directories(dir / "SAVE10.GAM" / "x");
  bool leave = false;
  auto seen = boxes([&](Game& g) { return checkFunctionKeys(g, -1010, leave); });
  // Exactly one box: the reason for the failure, with no message of success after it.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]["box_kind"], "message");
  const std::string text = seen[0]["box"];
  EXPECT_TRUE(text.starts_with("Error saving game: rename ")) << text;
  EXPECT_TRUE(fs::is_directory(dir / "SAVE10.GAM"));
  EXPECT_FALSE(leave);
}

TEST_F(KeyBoxes, GameOptionsWriteTheSessionSettings) {
  bool leave = false;
  std::vector<std::string> texts;
  auto seen = boxes([&](Game& g) -> Result<void> {
    Bytes file = *base::readFile(dir / "ZEL.SET");
    // Differs from what the session holds, so the byte survives only if the write changes single
    // bytes of the file instead of replacing it all.
    file[215] = 0x5A;  // a universe byte of the file, kept
    EXPECT_TRUE(base::writeFileAtomic(dir / "ZEL.SET", file));
    const std::uint8_t was = g.settings.Data[3];
    if (auto r = checkFunctionKeys(g, -1103, leave); !r) return r;  // Alt+F3: option 2, byte 3
    // Any value other than zero counts as on and turns to 0; zero turns to 1.
    EXPECT_EQ(g.settings.Data[3], was ? 0 : 1);
    file = *base::readFile(dir / "ZEL.SET");
    EXPECT_EQ(file[3], g.settings.Data[3]);
    EXPECT_EQ(file[215], 0x5A);
    const auto settings = g.settings;
    if (auto r = checkFunctionKeys(g, -1104, leave); !r) return r;  // Alt+F4: option 3, no byte
    EXPECT_EQ(g.settings, settings);
    // String 231 stands for on and 232 for off, so an option that was on is announced with 232.
    // Option 3 has no label, which leaves just the space and the word.
    texts = {g.hStrings[168] + " " + g.hStrings[was ? 232 : 231], " " + g.hStrings[231]};

    // Saving the session settings needs the existing file, because its other bytes are kept.
    // Without one it must report an error and not create a file with those bytes made up.
    fs::remove(dir / "ZEL.SET");
    auto missing = saveSessionRelatedSettings(g);
    EXPECT_FALSE(missing);
    if (!missing) {
      EXPECT_TRUE(missing.error().text().starts_with("Settings file (ZEL.SET) is missing: "))
          << missing.error().text();
    }
    EXPECT_FALSE(fs::exists(dir / "ZEL.SET"));
    return {};
  });
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(seen, (std::vector{message(texts[0]), message(texts[1])}));
}

TEST_F(KeyBoxes, EachGameOptionKeyFlipsItsOwnSettingsByte) {
  // Alt+F1..Alt+F8 flip one settings byte each (Alt+F4 none), written to
  // ZEL.SET and said in a box; Alt+F9 and Alt+F10 do nothing.
  const std::vector<std::vector<std::size_t>> flipped = {{0}, {1}, {3}, {}, {5},
                                                         {6}, {7}, {8}, {}, {}};
  std::vector<std::vector<std::size_t>> changed;
  std::vector<std::string> texts;
  bool leave = false;
  auto seen = boxes([&](Game& g) -> Result<void> {
    for (int n = 0; n < 10; ++n) {
      const auto before = g.settings.Data;
      // The key codes run downwards, so Alt+F3 is kKeyAltF1 - 2.
      if (auto r = checkFunctionKeys(g, kKeyAltF1 - n, leave); !r) return r;
      std::vector<std::size_t> diff;
      // Compares every byte, so a key that also changed a neighbouring setting would fail here.
      for (std::size_t k = 0; k < before.size(); ++k)
        if (g.settings.Data[k] != before[k]) diff.push_back(k);
      changed.push_back(diff);
      const Bytes file = *base::readFile(dir / "ZEL.SET");
      for (std::size_t k : diff) EXPECT_EQ(file[k], g.settings.Data[k]) << "option " << n;
      if (n == 3) texts.push_back(" " + g.hStrings[231]);
      // The label's index follows the option and not the byte: option 4 uses string 170 but flips
      // byte 5. Options 8 and 9 open no box and add no text.
      if (n < 8 && n != 3) {
        const std::size_t at = flipped[static_cast<std::size_t>(n)].front();
        texts.push_back(g.hStrings[static_cast<std::size_t>(166 + n)] + " " +
                        g.hStrings[g.settings.Data[at] ? 231 : 232]);
      }
    }
    return {};
  });
  EXPECT_EQ(changed, flipped);
  std::vector<nlohmann::ordered_json> want;
  for (const auto& t : texts) want.push_back(message(t));
  EXPECT_EQ(seen, want);
  EXPECT_FALSE(leave);
}

TEST_F(KeyBoxes, StarAndStackKeysStepThroughThePlayersOwn) {
  std::vector<int> stars, shown;
  std::vector<bool> merging;
  std::vector<std::size_t> pointers;  // regions of the engine's pointer list
  std::vector<int> stacks;
  std::vector<std::string> texts;
  bool leave = false;
  auto seen = boxes([&](Game& g) -> Result<void> {
    State& s = *g.state;
    const auto me = static_cast<std::size_t>(s.PlayerNum);
    // Star 40 must lie inside the counted range, or the stepping would not reach it.
    s.NumStars = std::max<std::int16_t>(s.NumStars, 41);
    // Clears the owners and this player's relocation points on all stars, so that the ones set
    // below are the only ones found.
    for (Star& st : s.Stars) {
      st.ColonyOwners = 0;
      st.Relocation[me] = -1;
    }
    // Owners are kept as one bit per player: player 0 is 1, player 2 is 4.
    s.Stars[10].ColonyOwners = static_cast<std::uint8_t>(1 << me);
    s.Stars[40].ColonyOwners = static_cast<std::uint8_t>(1 << me);
    g.settings.Data[7] = 0;
    auto key = [&](std::int64_t k) { return checkFunctionKeys(g, k, leave); };
    // Records the selection together with the star in the system display, as the two part ways
    // once no star is found.
    auto star = [&] {
      stars.push_back(g.sd->autoSelectStar);
      shown.push_back(s.MoveableBoxes[0].Content);
    };
    // F5 steps back from star 0 to 40, F6 on to 10 and 40; with no colony
    // left nothing is selected and the system display stays as it was.
    g.sd->autoSelectStar = 0;
    for (std::int64_t k : {kKeyF1 - 4, kKeyF1 - 5, kKeyF1 - 5}) {
      if (auto r = key(k); !r) return r;
      star();
    }
    s.Stars[10].ColonyOwners = s.Stars[40].ColonyOwners = 0;
    // An arbitrary mark that no step would produce, so that an untouched display can be told from
    // a redrawn one.
    s.MoveableBoxes[0].Content = 77;
    if (auto r = key(kKeyF1 - 4); !r) return r;
    star();

    // F4: no relocation point, one, then two switch the merge mode and,
    // with it, the pointer list to the merge mode's four regions and back.
    texts = {g.hStrings[210], g.hStrings[209]};
    // The points add up: the first two presses open a message box each, the third finds two points
    // and turns merging on, and the fourth turns it off with the same two.
    for (int points : {0, 1, 2, 2}) {
      if (points >= 1) s.Stars[3].Relocation[me] = 5;
      if (points >= 2) s.Stars[8].Relocation[me] = 2;
      if (auto r = key(kKeyF1 - 3); !r) return r;
      merging.push_back(g.mergingRelocations);
      pointers.push_back(g.e->f.MouseList().size());
    }

    // F1 and F2 with no stack the player may steer: nothing opens and the
    // fleet box forgets its stack.
    for (Ship& sh : s.Ships)
      if (sh.Owner == s.PlayerNum) sh.Status = 3;
    for (std::int64_t k : {kKeyF1, kKeyF1 - 1}) {
      // Set before each key, so both must clear it themselves.
      g.fb->stack = 2;
      if (auto r = key(k); !r) return r;
      stacks.push_back(g.fb->stack);
    }
    return {};
  });
  EXPECT_EQ(stars, (std::vector<int>{40, 10, 40, -1}));
  EXPECT_EQ(shown, (std::vector<int>{40, 10, 40, 77}));
  EXPECT_EQ(merging, (std::vector<bool>{false, false, true, false}));
  EXPECT_EQ(pointers, (std::vector<std::size_t>{1, 1, 4, 1}));
  EXPECT_EQ(stacks, (std::vector<int>{-1, -1}));
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(seen, (std::vector{message(texts[0]), message(texts[1])}));
  EXPECT_FALSE(leave);
}

// The five words typed with Alt held reach the main screen's cheat fields,
// each its own cheat; Enter closes the box a cheat opens.
TEST_F(KeyBoxes, CheatWordsTypedWithAltHeldReachTheirCheats) {
  const std::vector<std::string> words = {"virdu", "praxt", "glowmur", "kabru", "quimblor"};
  Script script;
  for (std::size_t k = 0; k < words.size(); ++k) {
    // Word k starts at frame 20 + 80k and its Enter follows 50 frames later: the third word comes
    // at 180 and its Enter at 230, before the fourth starts at 260.
    const int at = 20 + 80 * static_cast<int>(k);
    script.keys.push_back({"alt+" + words[k], at});
    script.keys.push_back({"enter", at + 50});
  }
  // For five words this is 480 frames, 90 more than the last Enter at 390.
  script.frames = 20 + 80 * static_cast<int>(words.size()) + 60;
  struct Marks {
    int flag, cheated;
    bool operator==(const Marks&) const = default;
  };
  std::vector<Marks> marks;
  std::int32_t bcGained = 0, research = 0;
  int seeAll = 0;
  auto r = play(script, [&](Game& g) -> Result<void> {
    auto loaded = loadGame(g, 0);
    if (!loaded) return fail(loaded.error());
    Player& me = g.state->Players[static_cast<std::size_t>(g.state->PlayerNum)];
    const std::int32_t bc = me.BC;
    // The fields again after each box, which leaves its own behind.
    auto fields = [&g] {
      engine::ClearFields(*g.e);
      return addCheats(g);
    };
    if (auto a = fields(); !a) return a;
    // One mark is taken for each word that reaches a field, so the loop ends after the fifth.
    while (marks.size() < words.size()) {
      // One frame per poll, as a screen's loop has, so the script moves on.
      engine::MarkTime(*g.e);
      if (auto t = engine::TogglePages(*g.e); !t) return t;
      if (auto t = engine::ReleaseTime(*g.e, 1); !t) return t;
      auto in = engine::GetInput(*g.e);
      if (!in) return fail(in.error());
      // Zero or less means that no field was triggered in this frame.
      if (*in <= 0) continue;
      // Cleared before every cheat, so that each mark shows what this word did and nothing left by
      // the one before.
      me.CheatFlag = 0;
      me.Cheated = 0;
      if (auto h = checkHotKeys(g, *in); !h) return h;
      marks.push_back({me.CheatFlag, me.Cheated});
      if (auto a = fields(); !a) return a;
    }
    bcGained = me.BC - bc;
    research = me.ResearchPoints;
    seeAll = me.Picks[27];
    return {};
  });
  ASSERT_TRUE(r) << r.error().text();
  // In the order typed. The fourth word leaves both values at zero, so it does not count as
  // cheating.
  EXPECT_EQ(marks, (std::vector<Marks>{{4, 1}, {3, 1}, {1, 1}, {0, 0}, {2, 1}}));
  EXPECT_EQ(bcGained, 1000);
  EXPECT_EQ(research, 9999);
  EXPECT_EQ(seeAll, 1);
}

TEST_F(KeyBoxes, CheatWords) {
  std::vector<std::string> texts;
  auto seen = boxes([&](Game& g) -> Result<void> {
    // Fixed field numbers replace the typing, so each cheat can be called directly by its number.
    g.ms->fields.cheats = {11, 12, 13, 14, 15};
    Player& me = g.state->Players[0];
    const std::int32_t bc = me.BC;
    if (auto r = checkHotKeys(g, 12); !r) return r;  // PRAXT
    EXPECT_EQ(me.BC, bc + 1000);
    EXPECT_EQ(me.CheatFlag, 3);
    if (auto r = checkHotKeys(g, 13); !r) return r;  // VIRDU
    EXPECT_EQ(me.ResearchPoints, 9999);
    // Cleared so that the true below is known to come from this cheat.
    g.ms->drawToBack = false;
    if (auto r = checkHotKeys(g, 14); !r) return r;  // GLOWMUR
    EXPECT_EQ(me.Picks[27], 1);
    EXPECT_TRUE(g.ms->drawToBack);
    // The cheats before this one have marked the player already.
    me.Cheated = 0;
    if (auto r = checkHotKeys(g, 15); !r) return r;  // KABRU marks nothing
    EXPECT_EQ(me.Cheated, 0);
    // No cheat field has the number 99, so nothing opens: the five boxes expected below are four
    // from cheats and one from the warning.
    if (auto r = checkHotKeys(g, 99); !r) return r;

    // Another player's flag must mark that player, leave the same number as the warning of this
    // one, and clear this player's own flag.
    g.state->Players[1].CheatFlag = 2;
    if (auto r = warnAboutCheatingPlayers(g); !r) return r;
    EXPECT_EQ(g.state->Players[1].Cheated, 1);
    EXPECT_EQ(me.CheatWarning, 2);
    EXPECT_EQ(me.CheatFlag, 0);
    const Player& other = g.state->Players[1];
    // Built after the calls, from the same state that the boxes described, and listed in the order
    // in which the boxes opened.
    texts = {cSprintf(cFormat(g.hStrings[215]), {save::CString(me.RaceName), std::int64_t{1000}}),
             cSprintf(cFormat(g.hStrings[216]), {*techAppName(g, me.ResearchApp)}), g.hStrings[213],
             fmt::format("Current score for {} is {}", save::CString(me.EmperorName),
                         *doCalculateHiScore(g, g.state->PlayerNum)),
             cSprintf(g.hStrings[22],
                      {save::CString(other.EmperorName), save::CString(other.RaceName)})};
    return {};
  });
  ASSERT_EQ(texts.size(), 5u);
  std::vector<nlohmann::ordered_json> want;
  for (const auto& t : texts) want.push_back(message(t));
  EXPECT_EQ(seen, want);
}

}  // namespace
}  // namespace starmantle::game
