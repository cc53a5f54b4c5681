// The hall of fame's file: its image, order, places, entries, the default
// table and writing it whole.
#include "game/report/hof.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/files.h"
#include "base/log.h"
#include "fakegame/fakegame.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/report/report_fixture_test.h"
#include "testkit/temp_dir.h"

namespace starmantle::game {
namespace {

std::span<const std::uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// An image in the file's layout holding the scores in entry order: entry k
// named "Nk", of race k and difficulty k mod 5, race name "R".
hofImage image(std::initializer_list<int> scores) {
  hofImage f{};
  f[0] = kHofVersion & 0xFF;
  std::size_t k = 0;
  for (int s : scores) {
    const std::string name = "N" + std::to_string(k);
    std::copy(name.begin(), name.end(), f.begin() + 2 + 20 * k);
    f[202 + 2 * k] = static_cast<std::uint8_t>(s & 0xFF);
    f[203 + 2 * k] = static_cast<std::uint8_t>((s >> 8) & 0xFF);
    f[222 + 2 * k] = static_cast<std::uint8_t>(k);
    f[242 + k] = static_cast<std::uint8_t>(k % 5);
    f[252 + 20 * k] = 'R';
    ++k;
  }
  return f;
}

std::vector<std::string> names(const hofImage& f) {
  std::vector<std::string> out;
  for (int k = 0; k < kHofEntries; ++k) out.push_back(hofNameText(f, k));
  return out;
}

std::vector<int> scores(const hofImage& f) {
  std::vector<int> out;
  for (int k = 0; k < kHofEntries; ++k) out.push_back(hofScore(f, k));
  return out;
}

TEST(HofImage, ReadPutsTheEntriesInAscendingOrderWithTheirFields) {
  const hofImage f = image({500, 100, 300, 100, 900, 50, 700, 200, 600, 400});
  Bytes file(f.begin(), f.end());
  hofImage read{};
  readHOFImage(read, file);
  EXPECT_EQ(scores(read), (std::vector<int>{50, 100, 100, 200, 300, 400, 500, 600, 700, 900}));
  // Equal scores keep the lower entry first; every field moves with its score.
  EXPECT_EQ(names(read),
            (std::vector<std::string>{"N5", "N1", "N3", "N7", "N2", "N9", "N0", "N8", "N6", "N4"}));
  EXPECT_EQ(hofRace(read, 9), 4);
  EXPECT_EQ(hofDifficulty(read, 9), 4);
  EXPECT_EQ(hofRaceNameText(read, 9), "R");
  EXPECT_EQ(hofVersion(read), kHofVersion);

  // Written and read again, the ascending image is the same bytes.
  hofImage again{};
  readHOFImage(again, Bytes(read.begin(), read.end()));
  EXPECT_EQ(again, read);
}

TEST(HofImage, ShortLongAndOtherVersionFiles) {
  const hofImage f = image({10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
  // A short file's missing bytes read as zeros, whatever the image held.
  Bytes head(f.begin(), f.begin() + 212);  // version, names, scores 0..4
  hofImage read = image({9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
  readHOFImage(read, head);
  EXPECT_EQ(scores(read), (std::vector<int>{0, 0, 0, 0, 0, 10, 20, 30, 40, 50}));
  EXPECT_EQ(hofNameText(read, 0), "N5") << "the named entries without scores sort first by entry";
  EXPECT_EQ(hofRaceNameText(read, 9), "");
  // A long file is cut at 452 bytes; the version word is not looked at.
  Bytes longer(f.begin(), f.end());
  longer[0] = 7;
  longer.resize(600, 0xEE);
  readHOFImage(read, longer);
  EXPECT_EQ(hofVersion(read), 7);
  EXPECT_EQ(scores(read), (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
  EXPECT_EQ(read[451], 0);
  // Nothing at all: ten empty entries.
  readHOFImage(read, Bytes{});
  EXPECT_EQ(read, hofImage{});
}

TEST(HofImage, PlaceAndEntry) {
  struct Case {
    int score;
    int place;
    std::vector<int> after;
  };
  const std::vector<int> before = {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000};
  const Case cases[] = {
      {99, -1, before},
      // The lowest entry's score takes place 0 and drops the old lowest.
      {100, 0, before},
      {450, 3, {200, 300, 400, 450, 500, 600, 700, 800, 900, 1000}},
      // Equal to the best: above it.
      {1000, 9, {200, 300, 400, 500, 600, 700, 800, 900, 1000, 1000}},
      {5000, 9, {200, 300, 400, 500, 600, 700, 800, 900, 1000, 5000}},
  };
  for (const Case& c : cases) {
    hofImage f = image({100, 200, 300, 400, 500, 600, 700, 800, 900, 1000});
    const int p = hofPlace(f, static_cast<std::int16_t>(c.score));
    EXPECT_EQ(p, c.place) << c.score;
    enterHOFScore(f, p, bytes("New"), static_cast<std::int16_t>(c.score), 3, 2, bytes("Race"));
    EXPECT_EQ(scores(f), c.after) << c.score;
    if (p < 0) continue;
    EXPECT_EQ(hofNameText(f, p), "New");
    EXPECT_EQ(hofRace(f, p), 3);
    EXPECT_EQ(hofDifficulty(f, p), 2);
    // The screen shows the newer of equal scores above.
    const hofPairs rows = hallOfFameRows(f);
    const auto at = std::find_if(rows.begin(), rows.end(),
                                 [&](const hofPair& r) { return r.score == c.score; });
    EXPECT_EQ(at->entry, p) << c.score;
  }
}

TEST(HofImage, NamesFillTheirFieldWithoutATerminator) {
  hofImage f{};
  const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
  const std::string longer = twenty + "UVW";
  enterHOFScore(f, 0, bytes(longer), 1, 0, 0, bytes(twenty));
  EXPECT_EQ(hofNameText(f, 0), twenty);
  EXPECT_EQ(hofName(f, 1)[0], 0) << "the next name is untouched";
  // A shorter text is ended by a zero; the bytes after it stay as they were.
  std::array<std::uint8_t, 6> field{9, 9, 9, 9, 9, 9};
  strcpyTo(field, bytes("ab"));
  EXPECT_EQ(field, (std::array<std::uint8_t, 6>{'a', 'b', 0, 9, 9, 9}));
  // Each read rebuilds the image on zeros.
  enterHOFScore(f, 1, bytes("xy"), 2, 0, 0, bytes(""));
  hofName(f, 1)[5] = 'Z';
  readHOFImage(f, Bytes(f.begin(), f.end()));
  EXPECT_EQ(hofName(f, 9)[5], 0);
}

class HofFile : public ReportRulesTest {
 protected:
  fs::path hof() const { return dir.path() / "HOF.Q7"; }
};

TEST_F(HofFile, TheDefaultTable) {
  g->state->Random.Seed = 4242;
  createDefaultHOFFile(*g);
  // Ten pairs of draws of 1..11, eight of 1..8, then 1..(11 - i) and 1..5
  // per entry: 56 draws.
  random::Source same{4242};
  for (int n = 0; n < 10; ++n) same.Random(11), same.Random(11);
  for (int n = 0; n < 8; ++n) same.Random(8), same.Random(8);
  for (std::uint32_t i = 0; i < 10; ++i) same.Random(11 - i), same.Random(5);
  EXPECT_EQ(g->state->Random.Seed, same.Seed);

  auto file = base::readFile(hof());
  ASSERT_TRUE(file);
  ASSERT_EQ(file->size(), kHofSize);
  hofImage f{};
  std::copy(file->begin(), file->end(), f.begin());
  EXPECT_EQ(hofVersion(f), kHofVersion);
  for (int i = 0; i < kHofEntries; ++i) {
    EXPECT_EQ(hofDifficulty(f, i), i % 5) << i;
    EXPECT_EQ(hofRace(f, i), 0) << i;
    EXPECT_GE(hofScore(f, i), 1510 - 125 * i) << i;
    EXPECT_LE(hofScore(f, i), 1700 - 140 * i) << i;
  }
  // Entries 0 and 1 carry race 5's name (E string 147 of the fake table)
  // and the first two default names, which never move.
  EXPECT_EQ(hofRaceNameText(f, 0), "Fennox");
  EXPECT_EQ(hofRaceNameText(f, 1), "Fennox");
  EXPECT_EQ(hofNameText(f, 0), "Aster Vohl");
  EXPECT_EQ(hofNameText(f, 1), "Brin Calder");
  EXPECT_EQ(fs::status(hof()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);

  // A later table shuffles the names the Game keeps further; the classic
  // data is not read again.
  hofState& h = hofRec(*g);
  for (std::size_t k = 0; k < 10; ++k) h.defaults[20 * k] = static_cast<std::uint8_t>('a' + k);
  createDefaultHOFFile(*g);
  EXPECT_EQ(hofNameText(h.file, 0), "aster Vohl");
  std::string firsts;
  for (int k = 0; k < kHofEntries; ++k) firsts += hofNameText(h.file, k)[0];
  std::sort(firsts.begin(), firsts.end());
  EXPECT_EQ(firsts, "abcdefghij");
}

TEST_F(HofFile, WritesReplaceASymbolicLinkAndFailuresKeepTheOldFile) {
  const fs::path target = dir.path() / "elsewhere";
  ASSERT_TRUE(base::writeFileAtomic(target, Bytes{1, 2, 3}));
  fs::create_symlink(target, hof());
  hofRec(*g).file = image({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  writeHOFFile(*g);
  EXPECT_FALSE(fs::is_symlink(hof()));
  EXPECT_EQ(base::readFile(hof())->size(), kHofSize);
  EXPECT_EQ(*base::readFile(target), (Bytes{1, 2, 3}));
  EXPECT_TRUE(readHOFFile(*g));
  EXPECT_EQ(hofScore(hofRec(*g).file, 9), 10);

  // A directory in the way: logged, the table in memory kept.
  fs::remove(hof());
  fs::create_directory(hof());
  writeHOFFile(*g);
  EXPECT_EQ(std::count_if(
                lines.begin(), lines.end(),
                [](const std::string& l) { return l.starts_with("starmantle: HOF.Q7: rename "); }),
            1);
  EXPECT_FALSE(readHOFFile(*g));
  EXPECT_EQ(hofScore(hofRec(*g).file, 9), 10);
  fs::remove(hof());

  if (::geteuid() == 0) GTEST_SKIP() << "a read-only directory does not stop root";
  ASSERT_TRUE(base::writeFileAtomic(hof(), Bytes(kHofSize, 0)));
  fs::permissions(dir.path(),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  writeHOFFile(*g);
  fs::permissions(dir.path(), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(*base::readFile(hof()), Bytes(kHofSize, 0));
  EXPECT_TRUE(lines.back().starts_with("starmantle: HOF.Q7: create ")) << lines.back();
}

TEST(HofScreen, TheFlashingRowCyclesOneStepEverySixFrames) {
  hofState h;
  h.entryFlash = 4;
  std::vector<int> seen;
  for (int frame = 0; frame < 6 * 12; ++frame) {
    stepHallOfFameFlash(h);
    if (seen.empty() || seen.back() != h.flash) seen.push_back(h.flash);
  }
  EXPECT_EQ(seen, (std::vector<int>{3, 4, 5, 6, 5, 4, 3, 2, 1, 0, -1, 0, 1}));
  // No row: nothing moves.
  hofState none;
  none.entryFlash = -1;
  stepHallOfFameFlash(none);
  EXPECT_EQ(none.flashTick, 0);
}

}  // namespace
}  // namespace starmantle::game
