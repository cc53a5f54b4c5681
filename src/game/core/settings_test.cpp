/*
 * Checks what loading leaves in both the image and the file, since the two may differ on purpose:
 * the language is reset only in memory. Tests that need an existing file put it in dir before
 * start(), which loads the settings; the others let start() create the defaults and then disturb
 * the file.
 */
#include "game/core/settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/files.h"
#include "game/core/fixture_test.h"

namespace starmantle::game {
namespace {

using Settings = GameTest;

// The bytes a new ZEL.SET holds, with the fake executable's classic values;
// the network name's digit (offset 28) comes from the clock.
Bytes defaults(std::uint8_t digit) {
  Bytes b(553, 0);
  const std::uint8_t options[16] = {1, 1, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0};
  std::copy(std::begin(options), std::end(options), b.begin());
  b[17] = 1, b[18] = 50, b[19] = 1, b[20] = 50, b[21] = 255;
  const std::string name = "FAKE-" + std::string(1, static_cast<char>('0' + digit));
  std::copy(name.begin(), name.end(), b.begin() + 23);
  // The 32-bit value 0x4500004B, low byte first; offsets 38 and 39 stay 0.
  b[37] = 0x4B, b[40] = 0x45, b[41] = 7;
  auto put = [&](std::size_t at, std::string_view s) {
    std::copy(s.begin(), s.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
  };
  put(49, "AT");
  put(79, "ATZ FAKE");
  put(109, "ATDT");
  put(139, "5550100");
  b[179] = 1, b[182] = 1;
  b[211] = 1, b[213] = 5, b[214] = 1, b[215] = 1, b[216] = 1, b[217] = 1;
  b[222] = 2, b[224] = 1, b[226] = 130;
  return b;
}

TEST_F(Settings, NewFileHoldsTheDefaults) {
  start();
  auto file = base::readFile(dir / "ZEL.SET");
  ASSERT_TRUE(file);
  ASSERT_EQ(file->size(), 553u);
  // The clock picks the digit, so it is taken from the file itself. A character below '0' wraps to
  // a large number, 255 for '/', and fails the check that follows.
  const std::uint8_t digit = static_cast<std::uint8_t>((*file)[28] - '0');
  ASSERT_LT(digit, 10);
  EXPECT_EQ(*file, defaults(digit));
  EXPECT_TRUE(std::equal(file->begin(), file->end(), g->settings.Data.begin()));
  EXPECT_THAT(logged(), ::testing::IsEmpty());
}

TEST_F(Settings, ShortFileIsUpgraded) {
  // 300 bytes: the rest stays 0, the version reads 0 (here 0x0707), and the
  // file is written again as version 130, its language byte kept.
  ASSERT_TRUE(base::writeFileAtomic(dir / "ZEL.SET", Bytes(300, 7)));
  start();
  for (std::size_t i = 0; i < 553; ++i) {
    // Version 130 takes two bytes, 130 and 0, hence the 0 at 227. Offset 210 is the language,
    // cleared after the upgrade.
    const int want = i == 210 || i == 227 ? 0 : i == 226 ? 130 : i < 300 ? 7 : 0;
    ASSERT_EQ(g->settings.Data[i], want) << i;
  }
  auto file = base::readFile(dir / "ZEL.SET");
  ASSERT_TRUE(file);
  ASSERT_EQ(file->size(), 553u);
  // The upgrade was written before the language was cleared in memory.
  EXPECT_EQ((*file)[210], 7);
  EXPECT_EQ((*file)[226], 130);
}

TEST_F(Settings, UnreadableFileIsReplacedByTheDefaultsWithALogLine) {
  start();
  // 2 MiB is over the 1 MiB read limit, so the file exists but reading it fails.
  ASSERT_TRUE(base::writeFileAtomic(dir / "ZEL.SET", Bytes(std::size_t{2} << 20, 7)));
  loadSettings(*g);
  EXPECT_EQ(g->settings.Data[0], 1);
  auto file = base::readFile(dir / "ZEL.SET");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->size(), 553u);
  // Just one line: a failed write of the defaults would have logged a second.
  ASSERT_EQ(logged().size(), 1u);
  EXPECT_THAT(logged()[0], ::testing::StartsWith("starmantle: ZEL.SET cannot be read (read "));
  EXPECT_THAT(logged()[0], ::testing::EndsWith("); the default settings replace it\n"));
}

TEST_F(Settings, LowerCaseFileIsUsedAndTheLanguageReset) {
  Bytes set = defaults(3);
  set[20] = 77;
  set[210] = 2;
  ASSERT_TRUE(base::writeFileAtomic(dir / "zel.set", set));
  start();
  EXPECT_EQ(g->settings.Data[20], 77);
  EXPECT_EQ(g->settings.Language(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "ZEL.SET"));
  // The version is current, so there is no rewrite and the file keeps language 2.
  EXPECT_EQ(base::readFile(dir / "zel.set").value(), set);  // not written
}

TEST_F(Settings, UnwritableFileIsLogged) {
  start();
  // The file made by start() has to go before a directory can take its name.
  std::filesystem::remove(dir / "ZEL.SET");
  std::filesystem::create_directory(dir / "ZEL.SET");  // in the way of the write
  writeGameSettings(*g);
  ASSERT_EQ(logged().size(), 1u);
  EXPECT_THAT(logged()[0], ::testing::StartsWith("starmantle: Unable to open zel.set: "));
}

}  // namespace
}  // namespace starmantle::game
