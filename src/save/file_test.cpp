/*
 * Pins the saved-game format from both sides: images are built in memory with
 * testkit::SaveBuilder, cut by File::Parse or File::Open, and read back through block views,
 * accessors and DecodeBlock. The expected offsets, sizes and error texts are written out as
 * literals, so a change to the block table or to a record's field list shows up here. The cases
 * share no state, and the one that needs files on disk makes them in a TempDir.
 */
#include "save/file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testkit/save_writer.h"
#include "testkit/temp_dir.h"

namespace starmantle::save {
namespace {

TEST(SaveParse, RefusesWrongLengthAndVersion) {
  // Empty, one byte short and one byte over. Where there is room the version's low byte is right
  // (0xE0 is 224), so the length alone causes the refusal.
  for (std::size_t n : {std::size_t{0}, std::size_t{207999}, std::size_t{208001}}) {
    Bytes b(n, 0);
    if (n >= 4) b[0] = 0xE0;
    auto f = File::Parse(b);
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().text(), fmt::format("save is {} bytes, want 208000", n));
  }
  testkit::SaveBuilder sb;
  // 0xE1 is 225, one above kSaveVersion, in an image of the right length; the message prints both
  // in hex.
  sb.u32("version", 0xE1);
  auto f = File::Parse(sb.bytes());
  ASSERT_FALSE(f);
  EXPECT_EQ(f.error().text(), "save format 0xe1, want 0xe0");
}

// The two-byte counts and scalars are listed too: a swap of two of them
// moves both.
TEST(SaveParse, BlocksLieAtTheClassicOffsets) {
  // The gaps bear out the record sizes too: from colony at 605 to planet_count at 90855 there are
  // 90250 bytes, exactly 250 colonies of 361.
  const std::pair<const char*, std::size_t> want[] = {
      {"version", 0},
      {"save_game_description", 4},
      {"settings", 46},
      {"random_seed", 599},
      {"colony", 605},
      {"planet", 90857},
      {"star", 96979},
      {"leaders", 105115},
      {"player", 109070},
      {"ship", 139096},
      {"moveable_box", 203596},
      {"nebula", 203759},
      {"msgs", 205086},
      {"veydrans", 206928},
      {"cur_map_y", 206998},
      {"padding", 207000},
      {"NUM_COLONIES", 603},
      {"planet_count", 90855},
      {"NUM_STARS", 96977},
      {"NUM_PLAYERS", 109068},
      {"NUM_SHIPS", 139094},
      {"PLAYER_NUM", 203746},
      {"max_map_scale", 203748},
      {"max_zoom_count", 203750},
      {"MAP_MAX_X", 203753},
      {"MAP_MAX_Y", 203755},
      {"fleet_icon_button_count", 203757},
      {"n_reports", 203792},
      {"COUNCIL_FLAG", 206912},
      {"next_council_meeting_turn", 206914},
      {"veydran_resource_level", 206916},
      {"chance_for_veydran_invasion", 206918},
      {"disallow_saves_code", 206920},
      {"event_delay_count", 206926},
      {"cur_map_scale", 206994},
      {"cur_map_x", 206996},
  };
  testkit::SaveBuilder sb;
  auto f = File::Parse(sb.bytes());
  ASSERT_TRUE(f) << f.error().text();
  for (auto [name, off] : want) {
    const ByteSpan b = f->Block(name);
    ASSERT_FALSE(b.empty()) << name;
    // The subtraction has a meaning only because Block returns a view into the buffer that Bytes
    // shows, not a copy.
    EXPECT_EQ(static_cast<std::size_t>(b.data() - f->Bytes().data()), off) << name;
  }
  EXPECT_EQ(f->Block("padding").size(), 1000u);
  EXPECT_TRUE(f->Block("no such block").empty());
  // Offsets alone don't show where the last block ends; padding's 1000 bytes from 207000 and this
  // sum close the image at 208000.
  std::size_t total = 0;
  for (const auto& b : kBlocks) total += b.size();
  EXPECT_EQ(total, kSaveSize);
}

TEST(SaveParse, ScalarAccessors) {
  Settings s;
  s.Data[2] = 1;
  s.Data[210] = 3;
  // Low byte of the two-byte version; byte 227 stays zero, so it reads as 130.
  s.Data[226] = 130;
  testkit::SaveBuilder sb;
  sb.description("Autosave").u8("game_type", 2).u32("random_seed", 0xDEADBEEF).settings(s);
  auto f = File::Parse(sb.bytes());
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Description(), "Autosave");
  EXPECT_EQ(f->GameType(), 2);
  EXPECT_EQ(f->RandomSeed(), 0xDEADBEEFu);
  EXPECT_EQ(f->U32("version"), 224u);
  EXPECT_EQ(f->Settings(), s);
  EXPECT_EQ(f->Settings().Version(), 130);
  EXPECT_EQ(f->Settings().Language(), 3);
}

TEST(SaveParse, CStringWithoutTerminatorTakesTheWholeField) {
  const std::uint8_t full[] = {'A', 'B', 'C'};
  EXPECT_EQ(CString(full), "ABC");
  const std::uint8_t cut[] = {'A', 0, 'C'};
  EXPECT_EQ(CString(cut), "A");
  testkit::SaveBuilder sb;
  // Fills the field to its last byte, so reading has to stop at the block's end and not run on
  // into the next block.
  sb.block("save_game_description", Bytes(37, 'x'));
  EXPECT_EQ(File::Parse(sb.bytes())->Description(), std::string(37, 'x'));
}

TEST(SaveDecode, SizeMismatchNamesTypeAndBlock) {
  testkit::SaveBuilder sb;
  Nebula n;
  n.X = -5;
  n.Y = 300;
  n.Picture = 7;
  // Record 3 starts 15 bytes into the block, at the packed stride of 5; the in-memory stride of 6
  // would miss it.
  sb.record("nebula", 3, n);
  auto f = File::Parse(sb.bytes());
  std::array<Nebula, 4> four;
  ASSERT_TRUE(f->DecodeBlock("nebula", four));
  EXPECT_EQ(four[3], n);
  std::array<Nebula, 5> five;
  auto r = f->DecodeBlock("nebula", five);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "Nebula[5] is 25 bytes, block nebula is 20");
  // The name in the message gives the outer dimension first: 4 rows of 350 bytes are 1400.
  std::array<std::array<std::uint8_t, 350>, 4> hist;
  EXPECT_EQ(f->DecodeBlock("reports", hist).error().text(),
            "uint8[4][350] is 1400 bytes, block reports is 950");
  std::int16_t v;
  EXPECT_FALSE(f->DecodeBlock("no such block", v));
}

TEST(SaveEncode, BlocksAppendInFileOrder) {
  ByteWriter w;
  ASSERT_TRUE(EncodeBlock(w, "version", kSaveVersion));
  std::array<std::uint8_t, 37> desc{'S', 'o', 'l'};
  ASSERT_TRUE(EncodeBlock(w, "save_game_description", desc));
  ASSERT_TRUE(EncodeBlock(w, "stardate", std::uint32_t{35001}));
  EXPECT_EQ(w.size(), 45u);
  // The size is tested before a byte is appended, so a refused value leaves the writer at 4 + 37 +
  // 4 = 45.
  EXPECT_EQ(EncodeBlock(w, "stardate", std::int16_t{1}).error().text(),
            "int16 is 2 bytes, block stardate is 4");
  EXPECT_EQ(w.size(), 45u);
  // EncodeBlock appends at the writer's end without comparing it to the block's offset, so the
  // caller keeps the file order. Zeros fill the other 207955 bytes.
  w.zeros(kSaveSize - w.size());
  auto f = File::Parse(w.bytes());
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Description(), "Sol");
  EXPECT_EQ(f->U32("stardate"), 35001u);
}

TEST(SaveOpen, ErrorsNameThePath) {
  const testkit::TempDir dir("save_open");
  EXPECT_FALSE(File::Open(dir / "missing.GAM"));
  const auto path = dir / "SAVE1.GAM";
  {
    std::ofstream out(path, std::ios::binary);
    out << "short";
  }
  auto f = File::Open(path);
  ASSERT_FALSE(f);
  EXPECT_EQ(f.error().text(), path.string() + ": save is 5 bytes, want 208000");
  testkit::SaveBuilder sb;
  sb.u16("NUM_STARS", 42);
  ASSERT_TRUE(base::writeFileAtomic(path, sb.bytes()));
  f = File::Open(path);
  ASSERT_TRUE(f) << f.error().text();
  std::int16_t stars = 0;
  ASSERT_TRUE(f->DecodeBlock("NUM_STARS", stars));
  EXPECT_EQ(stars, 42);
}

TEST(Settings, ApplyUniverseTakesOnlyTheUniverseBytes) {
  Settings mine, save;
  // Two different fills show for each byte which image it came from.
  mine.Data.fill(0x11);
  save.Data.fill(0x22);
  save.Data[211] = 0;
  save.Data[216] = 1;
  save.Data[218] = 0x78, save.Data[219] = 0x56, save.Data[220] = 0x34, save.Data[221] = 0x12;
  mine.ApplyUniverse(save);
  for (std::size_t i = 0; i < Settings::kSize; ++i) {
    const bool universe = i == 2 || (i >= 211 && i <= 221);
    EXPECT_EQ(mine.Data[i], universe ? save.Data[i] : 0x11) << i;
  }
  EXPECT_FALSE(mine.VeydransAttack());
  EXPECT_TRUE(mine.StrategicCombat());
  EXPECT_TRUE(mine.RandomEvents());
  EXPECT_EQ(mine.Difficulty(), 0x22);
  EXPECT_EQ(mine.UniverseSeed(), 0x12345678u);
}

}  // namespace
}  // namespace starmantle::save
