/*
 * Checks that a save image survives the trip into a State and back byte for byte, that damaged
 * images are refused, and that a failed write keeps the old file. Images come from the testkit
 * writers or from noise, pass through save::File::Parse and then stateFromSave or
 * decodeStateBlocks, and return through encodeSave. The other tests build a State by hand to pin
 * down what is derived or repaired around a load: star owners, leader titles, research, delayed
 * orders, session settings and information buttons.
 */
#include "game/core/saved_game.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <random>

#include "base/files.h"
#include "engine/paragraphs.h"
#include "game/core/state_check.h"
#include "testkit/game_save_writer.h"
#include "testkit/lbx_writer.h"
#include "testkit/save_writer.h"

namespace starmantle::game {
namespace {

namespace fs = std::filesystem;

// For images that must parse: a failure throws and ends the test, since a helper returning a value
// cannot use ASSERT. Tests of damaged images call Parse themselves.
save::File parseSave(const Bytes& b) {
  auto f = save::File::Parse(b);
  if (!f) throw Fatal(f.error().text());
  return *f;
}

// Names the first block where two images differ, or "" when they agree.
std::string firstDifferentBlock(const Bytes& a, const Bytes& b) {
  // off is the running start of the current block, so a mismatch is reported by block name and
  // offset within it. The checked at() throws if an image is shorter than the blocks.
  std::size_t off = 0;
  for (const auto& blk : save::kBlocks) {
    for (std::size_t i = 0; i < blk.size(); ++i) {
      if (a.at(off + i) != b.at(off + i)) return fmt::format("{} at byte {}", blk.name, i);
    }
    off += blk.size();
  }
  return "";
}

// Every byte of the state blocks set from a generator, then the counts put
// back inside their tables.
Bytes noiseSave(std::uint32_t seed) {
  // The generator is seeded with a fixed number, so a failing image can be made again. The first 4
  // and the last 1000 bytes keep the builder's values.
  testkit::SaveBuilder b;
  std::mt19937 gen(seed);
  Bytes& d = b.mutableBytes();
  for (std::size_t i = 4; i + 1000 < d.size(); ++i) d[i] = static_cast<std::uint8_t>(gen());
  // Random counts would be refused by the range checks. Colonies, planets, stars and players are
  // set to their largest accepted values, so those tables are exercised to the end.
  b.u16("NUM_COLONIES", 250).u16("planet_count", 360).u16("NUM_STARS", 72);
  b.u16("NUM_PLAYERS", 8).u16("NUM_SHIPS", 0).u16("PLAYER_NUM", 7).u8("NUM_NEBULAS", 4);
  return b.bytes();
}

TEST(SavedGame, ReadBlocksThenEncodeGivesTheSameBytes) {
  for (const Bytes& image : {testkit::gameSave(), noiseSave(1), noiseSave(2)}) {
    const save::File f = parseSave(image);
    State s;
    // Decoding and encoding must name the same slot, as the description is kept per slot and
    // encodeSave writes the one of its own slot.
    ASSERT_TRUE(decodeStateBlocks(s, f, 3));
    // The state blocks do not bring the random seed with them; without this line the encoded seed
    // would differ from the image.
    s.Random.Set(f.RandomSeed());
    const Bytes out = encodeSave(s, 3, static_cast<std::uint8_t>(f.GameType()), f.Settings());
    ASSERT_EQ(out.size(), save::kSaveSize);
    EXPECT_EQ(firstDifferentBlock(image, out), "");
  }
}

TEST(SavedGame, ALoadedSyntheticGameWritesBackUnchanged) {
  const Bytes image = testkit::gameSave({.seed = 777, .gameType = 1});
  const save::File f = parseSave(image);
  auto s = stateFromSave(f, 0);
  ASSERT_TRUE(s) << s.error().text();
  auto lbx = lbx::Parse(testkit::leaderTitleArchive());
  ASSERT_TRUE(lbx);
  // Titles and star owners are recomputed after a load. The synthetic save already holds the
  // values they produce, so any difference in the output is a fault in one of these steps.
  ASSERT_TRUE(applyLeaderTitles(**s, *lbx->Table(0), "HERODATA.LBX"));
  (*s)->updateStarOwners();
  EXPECT_EQ((*s)->Random.Get(), 777u);
  EXPECT_EQ((*s)->CouncilWinner, -1);
  EXPECT_EQ(firstDifferentBlock(image, encodeSave(**s, 0, 1, f.Settings())), "");
}

TEST(SavedGame, DamagedSavesAreRefused) {
  struct Case {
    std::string name;
    Bytes image;
    std::string error;
  };
  // Starts from a builder with two players and applies one change, so each case has a single
  // reason to be refused.
  auto with = [](auto change) {
    testkit::SaveBuilder b;
    b.u16("NUM_PLAYERS", 2);
    change(b);
    return b.bytes();
  };
  Bytes shortImage = testkit::gameSave();
  shortImage.pop_back();
  // 223 is 0xdf, one below the accepted format 0xe0.
  testkit::SaveBuilder wrongVersion;
  wrongVersion.u32("version", 223);
  const std::vector<Case> cases = {
      {"207,999 bytes", shortImage, "save is 207999 bytes, want 208000"},
      {"version", wrongVersion.bytes(), "save format 0xdf, want 0xe0"},
      {"stars", with([](auto& b) { b.u16("NUM_STARS", 73); }), "NUM_STARS is 73, outside 0..72"},
      {"colonies", with([](auto& b) { b.u16("NUM_COLONIES", 0xFFFF); }),
       "NUM_COLONIES is -1, outside 0..250"},
      {"planets", with([](auto& b) { b.u16("planet_count", 361); }), "planet_count is 361"},
      {"players", with([](auto& b) { b.u16("NUM_PLAYERS", 9); }), "NUM_PLAYERS is 9"},
      {"ships", with([](auto& b) { b.u16("NUM_SHIPS", 501); }), "NUM_SHIPS is 501"},
      {"nebulas", with([](auto& b) { b.u8("NUM_NEBULAS", 5); }), "NUM_NEBULAS is 5"},
      {"player", with([](auto& b) { b.u16("PLAYER_NUM", 8); }), "PLAYER_NUM is 8, outside 0..7"},
  };
  for (const auto& c : cases) {
    auto f = save::File::Parse(c.image);
    // Size and counts may be refused at different stages; both kinds of failure end up in one
    // Result, so a case need not say which stage catches it.
    Result<std::unique_ptr<State>> s = f ? stateFromSave(*f, 0) : fail(f.error());
    ASSERT_FALSE(s) << c.name;
    EXPECT_NE(s.error().text().find(c.error), std::string::npos)
        << c.name << ": " << s.error().text();
  }
}

TEST(SavedGame, AnInterruptedWriteLeavesTheOldSave) {
  const fs::path dir = fs::path(::testing::TempDir()) / "saves_interrupted";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path path = dir / "SAVE3.GAM";
  const Bytes old = testkit::gameSave({.stardate = 35000});
  ASSERT_TRUE(writeSaveFile(path, old));

  // A file-size limit below the image stops the write half-way, as a full
  // disk would.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Only the soft limit is lowered, because a process may raise that again up to its hard limit.
  // 100000 bytes is under half of the 208000 byte image.
  rlimit small = saved;
  small.rlim_cur = 100000;
  // Going over the limit raises SIGXFSZ, which by default kills the process; ignored, it lets the
  // write fail with an error instead.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto r = writeSaveFile(path, testkit::gameSave({.stardate = 36000}));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // Limit and handler are restored before the checks, so a failed assertion does not leave later
  // tests with the small limit.
  std::signal(SIGXFSZ, oldHandler);

  ASSERT_FALSE(r);
  EXPECT_EQ(*base::readFile(path), old);
  // A single directory entry means that the half-written new file was removed as well.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  // An image of the wrong size is refused before the disk is touched.
  EXPECT_FALSE(writeSaveFile(path, Bytes(10)));
  fs::remove_all(dir);
}

TEST(SavedGame, EncodeTakesTheDescriptionOfItsSlotAndSlot9AboveThat) {
  State s;
  s.Descriptions[9][0] = 'Q';
  s.Descriptions[2][0] = 'T';
  // Slot 12 is past the ten descriptions, so it takes the last one, index 9.
  const save::File nine = parseSave(encodeSave(s, 12, 0, {}));
  EXPECT_EQ(nine.Description(), "Q");
  EXPECT_EQ(parseSave(encodeSave(s, 2, 0, {})).Description(), "T");
}

TEST(SavedGame, ALoadMovesLegacyResearchAndClearsDelayedOrders) {
  testkit::SaveBuilder b;
  b.u16("NUM_PLAYERS", 2);
  save::Player p0;
  p0.HomePlanet = -1;  // the save holds no planets
  p0.LegacyResearch = 500;
  p0.ResearchPoints = 7;
  save::Player p1;
  p1.HomePlanet = -1;
  p1.ResearchPoints = 9;
  p1.DelayedOrder.fill(3);
  b.record("player", 0, p0).record("player", 1, p1);
  auto s = stateFromSave(parseSave(b.bytes()), 0);
  ASSERT_TRUE(s);
  const auto& pl = (*s)->Players;
  // The legacy value replaces the 7 points and is not added to them, which would give 507. Player
  // 1 has no legacy value and keeps its 9.
  EXPECT_EQ(pl[0].ResearchPoints, 500);
  EXPECT_EQ(pl[0].LegacyResearch, 0);
  EXPECT_EQ(pl[1].ResearchPoints, 9);
  EXPECT_EQ(pl[1].DelayedOrder[0], -1);
  EXPECT_EQ(pl[1].DelayedOrder[1], -1);
  EXPECT_EQ(pl[1].DelayedOrder[2], 3);  // only pairs below NumPlayers
}

// A state with star 0 holding the given colony owners, one colony per planet.
State starWithColonies(const std::vector<int>& owners) {
  // Slot i of the star leads to planet i, which leads to colony i, so the position in owners is
  // the index in all three tables. Unused slots hold -1.
  State s;
  s.NumStars = 1;
  s.NumPlayers = 8;
  s.PlayerNum = 0;
  s.Stars[0].Planets.fill(-1);
  int i = 0;
  for (int owner : owners) {
    s.Stars[0].Planets[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i);
    s.Planets[static_cast<std::size_t>(i)].Colony = static_cast<std::int16_t>(i);
    s.Colonies[static_cast<std::size_t>(i)].Owner = static_cast<std::int8_t>(owner);
    ++i;
  }
  return s;
}

TEST(SavedGame, StarOwners) {
  struct Case {
    std::string name;
    std::vector<int> owners;
    bool lore;
    int want;
  };
  // In the first case player 0 wins with one colony against two. In the second, 3 and 5 have two
  // colonies each and the lower number wins. Without lore or contact, other empires are left out,
  // which gives -1.
  const std::vector<Case> cases = {
      {"human first", {1, 0, 1}, false, 0},
      {"most, ties to the lowest", {5, 3, 5, 3}, true, 3},
      {"unmet empires do not count", {3, 5}, false, -1},
      {"no colonies", {}, true, -1},
      {"an impossible owner is skipped", {12, 2}, true, 2},
      {"the human's one colony", {4, 4, 0}, true, 0},
      {"the human is never unmet", {0}, false, 0},
  };
  for (const auto& c : cases) {
    State s = starWithColonies(c.owners);
    s.Players[0].GalacticLore = c.lore ? 1 : 0;
    EXPECT_EQ(s.starOwner(0, 0), c.want) << c.name;
    // A value that no case expects, so the check fails if updateStarOwners leaves the star
    // unwritten. It must agree with starOwner in every case.
    s.Stars[0].Owner = 99;
    s.updateStarOwners();
    EXPECT_EQ(s.Stars[0].Owner, c.want) << c.name;
  }
  // An empire past the players counts neither met nor with lore.
  for (const bool lore : {false, true}) {
    State far = starWithColonies({6, 6, 2});
    // Empire 6 has the most colonies and a contact flag, but with six players the valid numbers
    // end at 5. Empire 2 is unmet, so it owns the star only with lore.
    far.NumPlayers = 6;
    far.Players[0].Contact[6] = 1;
    far.Players[0].GalacticLore = lore ? 1 : 0;
    far.updateStarOwners();
    EXPECT_EQ(far.Stars[0].Owner, lore ? 2 : -1) << lore;
    EXPECT_EQ(far.starOwner(0, 0), far.Stars[0].Owner);
  }
  State met = starWithColonies({3, 5, 5});
  met.Players[0].Contact[5] = 1;
  // Contact with 5 alone is enough for it to count, and it has two colonies to the one of 3.
  EXPECT_EQ(met.starOwner(0, 0), 5);
  met.Players[0].Picks[27] = 1;
  EXPECT_EQ(met.starOwner(0, 0), 5);
  met.updateStarOwners();
  EXPECT_EQ(met.Stars[0].Owner, 5);
}

TEST(SavedGame, IndexesOutsideTheTablesReadAsZeroedRecords) {
  State s = starWithColonies({1});
  s.Stars[0].Planets[1] = 400;  // past the planets
  s.Planets[0].Colony = 300;    // past the colonies
  EXPECT_EQ(s.colonyOwners(0, false).distinct, 0);
  // The accessors ship and star answer a bad index with a zeroed record, while shipAt answers with
  // null, so only callers of the latter must test the result.
  EXPECT_EQ(s.ship(500).Owner, 0);
  EXPECT_EQ(s.star(-1).X, 0);
  EXPECT_EQ(s.shipAt(-1), nullptr);
  EXPECT_EQ(s.playerAt(7), &s.Players[7]);
}

TEST(SavedGame, LeaderTitles) {
  EXPECT_EQ(leaderTitleArchive(3), "HERODATS.LBX");
  EXPECT_EQ(leaderTitleArchive(7), "HERODATA.LBX");
  EXPECT_EQ(leaderTitleArchive(1), "HERODATG.LBX");

  State s;
  s.Leaders[4].Title.fill('x');
  s.Leaders[4].Type = 9;
  auto arc = lbx::Parse(testkit::leaderTitleArchive());
  ASSERT_TRUE(applyLeaderTitles(s, *arc->Table(0), "HERODATA.LBX"));
  EXPECT_EQ(save::CString(s.Leaders[4].Title), "Title 4");
  // "Title 4" fills indexes 0 to 6 and its terminator index 7, so index 8 is the first byte that
  // must keep its old value.
  EXPECT_EQ(s.Leaders[4].Title[8], 'x');  // only the title and its terminator
  EXPECT_EQ(s.Leaders[4].Type, 9);

  // The table must be exactly 67 records of 59 bytes: one byte too wide and one record too few are
  // both refused.
  Bytes wide(67 * 60, 0);
  auto wrongSize = lbx::Parse(testkit::lbxArchive({testkit::lbxTable(67, 60, wide)}));
  EXPECT_EQ(applyLeaderTitles(s, *wrongSize->Table(0), "HERODATF.LBX").error().text(),
            "HERODATF.LBX: record size 60");
  Bytes few(66 * 59, 0);
  auto short66 = lbx::Parse(testkit::lbxArchive({testkit::lbxTable(66, 59, few)}));
  EXPECT_FALSE(applyLeaderTitles(s, *short66->Table(0), "HERODATA.LBX"));
  // With every byte set to 'a' no title ends inside its record, and the first leader is the one
  // reported.
  Bytes full(67 * 59, 'a');
  auto open = lbx::Parse(testkit::lbxArchive({testkit::lbxTable(67, 59, full)}));
  EXPECT_EQ(applyLeaderTitles(s, *open->Table(0), "HERODATA.LBX").error().text(),
            "leader 0 title has no terminator");
}

TEST(SavedGame, SessionSettingsKeepTheFilesUniverse) {
  Bytes file(553);
  // The pattern gives 0 at index 0 and 210 at index 210, both unlike 0xEE, so the checks show that
  // the session bytes 0..210 were replaced.
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i);
  save::Settings cur;
  cur.Data.fill(0xEE);
  const Bytes out = sessionSettingsImage(file, cur);
  ASSERT_EQ(out.size(), 553u);
  EXPECT_EQ(out[0], 0xEE);
  EXPECT_EQ(out[210], 0xEE);
  EXPECT_TRUE(std::equal(out.begin() + 211, out.end(), file.begin() + 211));
  EXPECT_EQ(sessionSettingsImage(Bytes(3, 1), cur)[300], 0);  // a short file is padded
}

TEST(SavedGame, VoskDefaultSetsInfoButtonsAtLowDifficulty) {
  for (int difficulty : {0, 1, 2, 4}) {
    engine::Paragraphs para;
    // A leftover value, to show that the reset happens at each difficulty and not just at the low
    // ones.
    para.Variables[3] = 9;
    State s;
    s.PlayerNum = 1;
    s.Players[1].InfoButtons = 0x3F;
    save::Settings set;
    // Byte 212 of the settings is the difficulty that voskDefault reads.
    set.Data[212] = static_cast<std::uint8_t>(difficulty);
    voskDefault(&para, s, set);
    // Bits 4..6 of 0x3F hold 3; setting them to 4 gives 0x4F, with the low four bits kept.
    EXPECT_EQ(s.Players[1].InfoButtons, difficulty <= 1 ? 0x4F : 0x3F) << difficulty;
    EXPECT_EQ(para.Variables[3], 0);
    EXPECT_EQ(para.Global.TypeCode[3], 2);
  }
}

}  // namespace
}  // namespace starmantle::game
