/*
 * Checks the last-race record from raw bytes up to files on disk. The first two tests work in
 * memory: one parses full, overlong, short and spoiled copies of the bytes from fullFile, the
 * other compares the bytes made from a player with that player's fields. The LastRaceFile tests
 * call start() before they use the game, and put writes files by hand into the directory it reads.
 * They check the logged lines as well as the results.
 */
#include "game/newgame/lastrace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "base/files.h"
#include "game/core/fixture_test.h"
#include "save/records.h"

namespace starmantle::game {
namespace {

// A custom race of 47 bytes: government code 6, attribute 0 at 100,
// ability 6 (byte 15 = -1), the look of race 12 and a name of 15
// characters, so without a zero.
Bytes fullFile() {
  Bytes b(kLastRaceSize, 0);
  b[0] = 6;
  b[1] = 100;
  b[15] = 0xFF;
  b[30] = 1;
  b[31] = 12;
  // Byte 31 is the race, so the name starts at 32 and its 15 letters end at byte 46, the last of
  // the 47.
  const std::string name = "Fifteen letters";
  std::copy(name.begin(), name.end(), b.begin() + 32);
  return b;
}

TEST(LastRace, ParsesWhatIsThereAndRefusesBytesThatWouldIndexPastATable) {
  auto full = parseLastRace(fullFile());
  ASSERT_TRUE(full) << full.error().text();
  EXPECT_EQ(full->size, 47u);
  EXPECT_EQ(full->picks[0], 6);
  EXPECT_EQ(full->picks[1], 100);
  EXPECT_EQ(full->picks[15], -1);
  EXPECT_EQ(full->race, 12);
  EXPECT_EQ(std::string(full->name.begin(), full->name.end()), "Fifteen letters");

  Bytes longer = fullFile();
  longer.resize(60, 0xEE);
  auto cut = parseLastRace(longer);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->size, 47u) << "bytes past the 47th are not read";

  struct Short {
    std::size_t size;
    std::size_t picks, nameBytes;
    int race;
  };
  // 40 bytes leave 40 - 31 - 1 = 8 for the name; 32 bytes end just after the race, and 31 just
  // before it, where race keeps its default 0.
  for (const Short& s : {Short{0, 0, 0, 0}, Short{20, 20, 0, 0}, Short{31, 31, 0, 0},
                         Short{32, 31, 0, 12}, Short{40, 31, 8, 12}}) {
    Bytes b = fullFile();
    b.resize(s.size);
    auto r = parseLastRace(b);
    ASSERT_TRUE(r) << s.size;
    EXPECT_EQ(r->pickBytes(), s.picks) << s.size;
    EXPECT_EQ(r->nameBytes(), s.nameBytes) << s.size;
    EXPECT_EQ(r->race, s.race) << s.size;
  }

  struct Bad {
    std::size_t at;
    std::uint8_t v;
    const char* error;
  };
  // Each row spoils one byte of a valid file. At byte 0, 0xFE reads as -2, which is even and so is
  // caught by the sign test; 0xFF is refused at byte 16 although byte 15 may hold it.
  for (const Bad& c :
       {Bad{0, 3, "government byte 3 is not 0, 2, 4 or 6"},
        Bad{0, 8, "government byte 8 is not 0, 2, 4 or 6"},
        Bad{0, 0xFE, "government byte -2 is not 0, 2, 4 or 6"}, Bad{10, 2, "ability byte 10 is 2"},
        Bad{16, 0xFF, "ability byte 16 is -1"}, Bad{15, 0xFE, "ability byte 15 is -2"},
        Bad{31, 13, "race byte 13 is not a race"}, Bad{31, 0xFF, "race byte 255 is not a race"}}) {
    Bytes b = fullFile();
    b[c.at] = c.v;
    auto r = parseLastRace(b);
    ASSERT_FALSE(r) << c.error;
    EXPECT_EQ(r.error().message(), c.error);
  }
  Bytes attributes = fullFile();
  attributes[2] = 0x80;  // an attribute any value: a stranger reads as average
  EXPECT_TRUE(parseLastRace(attributes));
}

TEST(LastRace, APlayersRaceIsItsPicksRaceAndName) {
  save::Player p;
  // The mixed signs show that a negative pick is written as its two's complement byte, -1 as 0xFF.
  for (std::size_t i = 0; i < 31; ++i) p.Picks[i] = static_cast<std::int8_t>(i % 2 ? -1 : 2);
  p.Race = 7;
  const std::string name = "Short";
  std::copy(name.begin(), name.end(), p.RaceName.begin());
  const Bytes b = lastRaceBytes(p);
  ASSERT_EQ(b.size(), kLastRaceSize);
  EXPECT_EQ(b[0], 2);
  EXPECT_EQ(b[1], 0xFF);
  EXPECT_EQ(b[31], 7);
  EXPECT_EQ(std::string(b.begin() + 32, b.begin() + 37), "Short");
  EXPECT_EQ(b[37], 0);
}

class LastRaceFile : public GameTest {
 protected:
  void put(const Bytes& b, const std::string& name = "lastrace.rac") {
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
};

TEST_F(LastRaceFile, ReadsInAnyCaseAndADamagedFileCountsAsAbsentLoggedOnce) {
  start();
  EXPECT_FALSE(readLastRace(*g)) << "none there";
  put(fullFile(), "LASTRACE.RAC");
  auto r = readLastRace(*g);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->race, 12);
  // Removed so that the damaged file below is the only one the any-case search can find.
  std::filesystem::remove(dir / "LASTRACE.RAC");

  Bytes b = fullFile();
  b[31] = 13;
  put(b);
  EXPECT_FALSE(readLastRace(*g));
  EXPECT_FALSE(readLastRace(*g));
  EXPECT_EQ(logged(), std::vector<std::string>{"starmantle: lastrace.rac: race byte 13 is not a "
                                               "race; no last race offered\n"});
}

TEST_F(LastRaceFile, WrittenWholeAsAPlainFileOverALinkWithItsTargetUnchanged) {
  start();
  save::Player p;
  p.Picks[0] = 4;
  p.Race = 3;
  p.RaceName.fill('x');

  const auto target = dir / "elsewhere.rac";
  // These three bytes would change if the write went through the link.
  put(Bytes{1, 2, 3}, "elsewhere.rac");
  std::filesystem::create_symlink(target, dir / "lastrace.rac");
  ::umask(077);
  // Under umask 077 a file created with 0644 would get 0600, so the check below shows that the
  // mode does not depend on the umask.
  auto r = writeLastRace(*g, p);
  ::umask(022);
  ASSERT_TRUE(r) << r.error().text();
  const auto path = dir / "lastrace.rac";
  EXPECT_FALSE(std::filesystem::is_symlink(path));
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0644));
  auto written = base::readFile(path);
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, lastRaceBytes(p));
  EXPECT_EQ(base::readFile(target).value_or(Bytes{}), (Bytes{1, 2, 3}));
  auto back = readLastRace(*g);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->race, 3);

  // A write that cannot be made is logged and leaves the old file.
  std::filesystem::remove(path);
  // A rename cannot replace a directory with a plain file, so the write must fail here.
  std::filesystem::create_directory(path);
  // Drops the earlier lines so that the count below covers only the failed write.
  lines.clear();
  EXPECT_FALSE(writeLastRace(*g, p));
  ASSERT_EQ(logged().size(), 1u);
  EXPECT_TRUE(logged()[0].starts_with("starmantle: lastrace.rac: ")) << logged()[0];
  EXPECT_TRUE(std::filesystem::is_directory(path));
}

}  // namespace
}  // namespace starmantle::game
