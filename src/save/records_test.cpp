/*
 * Checks that save records decode from and encode to an exact packed byte layout. One test fills a
 * save with pseudo-random bytes, parses it, and sends its named blocks through a decode and an
 * encode. Others set a field in a zero record and look for the byte where it lands, or compare
 * chosen values with the bytes they must produce. The rest work on the bit-packed words of
 * Colonist and Settler, where a setter must not disturb neighbouring fields.
 */
#include "save/records.h"
#include "save/settler.h"

#include <gtest/gtest.h>

#include <functional>

#include "random/source.h"
#include "save/file.h"
#include "testkit/save_writer.h"

namespace starmantle::save {
namespace {

// Decodes a block and encodes it again; the bytes must come back unchanged.
template <class T>
void expectRoundTrip(const File& f, std::string_view name) {
  auto v = std::make_unique<T>();
  auto r = f.DecodeBlock(name, *v);
  ASSERT_TRUE(r) << r.error().text();
  const Bytes again = encodePacked(*v);
  const ByteSpan orig = f.Block(name);
  EXPECT_TRUE(std::equal(orig.begin(), orig.end(), again.begin(), again.end())) << name;
}

TEST(Records, EveryRecordBlockRoundTripsByteForByte) {
  testkit::SaveBuilder sb;
  // The fixed seed gives the same bytes on each run, which makes a failure repeatable. Arbitrary
  // bytes also mean that a field which tidied its value on decoding, say a byte turned into 0 or
  // 1, would break the round trip. Bytes 0 to 3 stay as SaveBuilder set them.
  random::Source rnd{12345};
  for (std::size_t i = 4; i < kSaveSize; ++i) {
    rnd.step();
    sb.mutableBytes()[i] = static_cast<std::uint8_t>(rnd.Seed >> 24);
  }
  auto f = File::Parse(sb.bytes());
  ASSERT_TRUE(f);
  expectRoundTrip<std::array<Colony, 250>>(*f, "colony");
  expectRoundTrip<std::array<Planet, 360>>(*f, "planet");
  expectRoundTrip<std::array<Star, 72>>(*f, "star");
  expectRoundTrip<std::array<Leader, 67>>(*f, "leaders");
  expectRoundTrip<std::array<Player, 8>>(*f, "player");
  expectRoundTrip<std::array<Ship, 500>>(*f, "ship");
  expectRoundTrip<std::array<MoveableBox, 5>>(*f, "moveable_box");
  expectRoundTrip<std::array<std::int16_t, 5>>(*f, "moveable_box_order");
  expectRoundTrip<std::array<Nebula, 4>>(*f, "nebula");
  expectRoundTrip<Settings>(*f, "settings");
  expectRoundTrip<std::uint32_t>(*f, "stardate");
}

// The packed offset of the field that set() marks in an otherwise zero record.
template <class T>
std::size_t packedOffset(const std::function<void(T&)>& set) {
  auto v = std::make_unique<T>();
  set(*v);
  const Bytes b = encodePacked(*v);
  // Values are stored low byte first, so a field set to 1 shows up at its own first byte. If no
  // byte is set the result is the encoded size, which no field can have as its offset.
  for (std::size_t i = 0; i < b.size(); ++i)
    if (b[i] != 0) return i;
  return b.size();
}

TEST(Records, FieldsSitAtTheirPackedOffsets) {
  EXPECT_EQ(packedOffset<Colony>([](Colony& c) { c.Colonists[0].Word = 1; }), 12u);
  EXPECT_EQ(packedOffset<Colony>([](Colony& c) { c.TurnsOwned = 1; }), 220u);
  EXPECT_EQ(packedOffset<Colony>([](Colony& c) { c.Queue[0] = 1; }), 277u);
  EXPECT_EQ(packedOffset<Colony>([](Colony& c) { c.Buildings[0] = 1; }), 310u);
  EXPECT_EQ(packedOffset<Colony>([](Colony& c) { c.SoldStardate = 1; }), 359u);
  EXPECT_EQ(packedOffset<Star>([](Star& s) { s.Planets[0] = 1; }), 74u);
  EXPECT_EQ(packedOffset<Star>([](Star& s) { s.SurrenderTo[0] = 1; }), 103u);
  EXPECT_EQ(packedOffset<Leader>([](Leader& l) { l.CommonSkills = 1; }), 38u);
  EXPECT_EQ(packedOffset<Leader>([](Leader& l) { l.Owner = 1; }), 58u);
  EXPECT_EQ(packedOffset<Design>([](Design& d) { d.Weapons[0].Weapon = 1; }), 28u);
  // Weapon slots take 8 bytes each: slot 1 starts at 28 + 8 = 36 and its Mods lies 5 bytes in, at
  // 41.
  EXPECT_EQ(packedOffset<Design>([](Design& d) { d.Weapons[1].Mods = 1; }), 41u);
  EXPECT_EQ(packedOffset<Design>([](Design& d) { d.BuildDate = 1; }), 97u);
  EXPECT_EQ(packedOffset<Ship>([](Ship& s) { s.Location = 1; }), 101u);
  EXPECT_EQ(packedOffset<Ship>([](Ship& s) { s.JustBuilt = 1; }), 128u);
  EXPECT_EQ(packedOffset<Player>([](Player& p) { p.BC = 1; }), 50u);
  EXPECT_EQ(packedOffset<Player>([](Player& p) { p.ResearchPoints = 1; }), 491u);
  // The 594 bytes from here to HullCounters at 1400 are room for six designs of 99 bytes, the size
  // that also puts a ship's Owner at byte 99.
  EXPECT_EQ(packedOffset<Player>([](Player& p) { p.Designs[0].Name[0] = 1; }), 806u);
  EXPECT_EQ(packedOffset<Player>([](Player& p) { p.HullCounters[0] = 1; }), 1400u);
  EXPECT_EQ(packedOffset<Player>([](Player& p) { p.Modifiers[1][0] = 1; }), 1695u);
  EXPECT_EQ(packedOffset<Player>([](Player& p) { p.Relations[0] = 1; }), 1559u);
  EXPECT_EQ(packedOffset<Player>([](Player& p) { p.DelayedOrder[0] = 1; }), 2199u);
  EXPECT_EQ(packedOffset<Player>([](Player& p) { p.History[1][0] = 1; }), 2621u);
  EXPECT_EQ(packedOffset<Player>([](Player& p) { p.Spies[0] = 1; }), 3671u);
  EXPECT_EQ(packedOffset<Player>([](Player& p) { p.TributeReceived = 1; }), 3704u);
  EXPECT_EQ(packedOffset<MoveableBox>([](MoveableBox& m) { m.DragDY = 1; }), 26u);
}

TEST(Records, ValuesKeepTheirSignAndByteOrder) {
  Ship s;
  s.Owner = -1;
  // 1071 is 0x042F, so byte 101 must hold 0x2F and byte 102 must hold 0x04.
  s.Location = 1000 + 71;
  s.Officer = -1;
  s.Design.Weapons[7].Mods = 0xBEEF;
  const Bytes b = encodePacked(s);
  EXPECT_EQ(b[99], 0xFF);
  EXPECT_EQ(b[101], 0x2F);
  EXPECT_EQ(b[102], 0x04);
  // Weapon slot 7 starts at 28 + 56 = 84, which puts its 16-bit Mods in bytes 89 and 90.
  EXPECT_EQ(b[28 + 7 * 8 + 5], 0xEF);
  EXPECT_EQ(b[28 + 7 * 8 + 6], 0xBE);
  Ship back;
  ASSERT_TRUE(decodePacked(b, back));
  // Officer has no byte check above, so this comparison is what shows that its -1 comes back
  // negative.
  EXPECT_EQ(back, s);
}

TEST(Records, ColonistJobIsBitsSevenAndEight) {
  // Bits 7 and 8 are clear here and the others set, so the job reads as 0. Storing 2 sets bit 8
  // alone, 2 << 7 = 0x100, which turns 0xFFFFFE7F into 0xFFFFFF7F.
  Colonist c{0xFFFFFE7Fu};
  EXPECT_EQ(c.Job(), Colonist::Farmer);
  c.SetJob(Colonist::Scientist);
  EXPECT_EQ(c.Word, 0xFFFFFF7Fu);
  EXPECT_EQ(c.Job(), 2);
  EXPECT_EQ(Colonist{3u << 7}.Job(), Colonist::NoJob);
}

// Each field reads its own bits, and writing it leaves every other bit of
// the word as it was, whether those bits are all set or all clear.
TEST(Records, ColonistFieldsKeepTheOtherBits) {
  // bits is the field's mask within the word; set writes either the field's largest value or 0,
  // and isSet tells whether the largest value is read back. Lambdas without captures convert to
  // these plain function pointers.
  struct Case {
    const char* name;
    std::uint32_t bits;
    void (*set)(Colonist&, bool on);
    bool (*isSet)(const Colonist&);
  };
  const Case cases[] = {
      {"race slot", 0xFu, [](Colonist& c, bool on) { c.SetRaceSlot(on ? 15 : 0); },
       [](const Colonist& c) { return c.RaceSlot() == 15; }},
      {"allegiance", 0x70u, [](Colonist& c, bool on) { c.SetAllegiance(on ? 7 : 0); },
       [](const Colonist& c) { return c.Allegiance() == 7; }},
      {"job", 0x180u, [](Colonist& c, bool on) { c.SetJob(on ? 3 : 0); },
       [](const Colonist& c) { return c.Job() == 3; }},
      {"in place", 0x200u, [](Colonist& c, bool on) { c.SetInPlace(on); },
       [](const Colonist& c) { return c.InPlace(); }},
      {"conquered", 0x400u, [](Colonist& c, bool on) { c.SetConquered(on); },
       [](const Colonist& c) { return c.Conquered(); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Colonist all{0xFFFFFFFFu};
    EXPECT_TRUE(k.isSet(all));
    k.set(all, false);
    EXPECT_EQ(all.Word, ~k.bits);
    EXPECT_FALSE(k.isSet(all));
    Colonist none{0};
    k.set(none, true);
    EXPECT_EQ(none.Word, k.bits);
    EXPECT_TRUE(k.isSet(none));
  }
  Colonist c{0};
  c.SetRaceSlot(Colonist::Android);
  c.SetAllegiance(5);
  c.SetJob(Colonist::Worker);
  EXPECT_EQ(c.Word, 0x8u | 0x50u | 0x80u);
  EXPECT_EQ(c.RaceSlot(), 8);
  EXPECT_EQ(c.Allegiance(), 5);
}

// Each settler field reads its own bits and its setter keeps every other bit;
// the destination planet's bit 8 lives in bit 26.
TEST(Records, SettlerFieldsKeepTheOtherBits) {
  struct Case {
    const char* name;
    std::uint32_t bits;
    // The largest value the field can hold, so writing it must set exactly the bits of the mask.
    // For the planet, 511 puts 0xFF in bits 8-15 and its ninth bit in bit 26, hence 0x0400FF00.
    int full;
    void (*set)(Settler&, int);
    int (*get)(const Settler&);
  };
  const Case cases[] = {
      {"from", 0xFFu, 255, [](Settler& w, int v) { w.SetFrom(v); },
       [](const Settler& w) { return w.From(); }},
      {"planet", 0x0400FF00u, 511, [](Settler& w, int v) { w.SetPlanet(v); },
       [](const Settler& w) { return w.Planet(); }},
      {"race slot", 0xF0000u, 15, [](Settler& w, int v) { w.SetRaceSlot(v); },
       [](const Settler& w) { return w.RaceSlot(); }},
      {"turns", 0xF00000u, 15, [](Settler& w, int v) { w.SetTurns(v); },
       [](const Settler& w) { return w.Turns(); }},
      {"job", 0x3000000u, 3, [](Settler& w, int v) { w.SetJob(v); },
       [](const Settler& w) { return w.Job(); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Settler all{0xFFFFFFFFu};
    EXPECT_EQ(k.get(all), k.full);
    k.set(all, 0);
    EXPECT_EQ(all.Word, ~k.bits);
    Settler none{0};
    k.set(none, k.full);
    EXPECT_EQ(none.Word, k.bits);
  }
}

TEST(Records, SettlerPlanetRoundTrips) {
  // 255 and 256 lie on either side of the step into bit 26. 44 and 300 share the low byte 0x2C and
  // differ in that bit alone; 359 is the last index of the 360 planet records.
  for (int planet : {0, 44, 255, 256, 300, 359}) {
    SCOPED_TRACE(planet);
    Settler w{0xF8000000u};  // unused high bits stay as they are
    w.SetPlanet(planet);
    EXPECT_EQ(w.Planet(), planet);
    EXPECT_EQ(w.Word & 0xFF00u, static_cast<std::uint32_t>(planet & 0xFF) << 8);
    EXPECT_EQ(w.Word & 0xF8000000u, 0xF8000000u);
  }
  // A classic word, bit 26 clear: the planet is the low 8 bits.
  Settler classic{0x0231A1F7u};
  EXPECT_EQ(classic.From(), 0xF7);
  EXPECT_EQ(classic.Planet(), 0xA1);
  EXPECT_EQ(classic.RaceSlot(), 1);
  EXPECT_EQ(classic.Turns(), 3);
  EXPECT_EQ(classic.Job(), 2);
}

}  // namespace
}  // namespace starmantle::save
