// A computer empire's audience from the start-of-turn reports: its
// ambassador greets the human, puts a proposal and is answered.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "host/screen.h"
#include "program.h"
#include "testkit/game_save_writer.h"

namespace starmantle::e2e {
namespace {

constexpr int kListRow = 10;

// The colours of the shot inside a rectangle.
std::set<std::uint32_t> coloursIn(const host::DecodedPNG& shot, const Player::Field& f) {
  std::set<std::uint32_t> out;
  for (int y = f.y1; y <= f.y2; ++y) {
    for (int x = f.x1; x <= f.x2; ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(shot.width) +
                              static_cast<std::size_t>(x)) *
                             4;
      out.insert(static_cast<std::uint32_t>(shot.rgba[at] << 16 | shot.rgba[at + 1] << 8 |
                                            shot.rgba[at + 2]));
    }
  }
  return out;
}

TEST(Audience, AComputersPactIsAcceptedInTheReports) {
  TempDir game;
  ASSERT_TRUE(fakegame::write(game.path()));
  Finished first = run({"-headless", "-game", game.path().string(), "-frames", "5"});
  ASSERT_EQ(first.status, 0) << first.err;
  // The animations off: no fade-in before the greeting.
  auto set = base::readFile(game.path() / "ZEL.SET");
  ASSERT_TRUE(set);
  (*set)[6] = 0;
  ASSERT_TRUE(base::writeFileAtomic(game.path() / "ZEL.SET", *set));
  testkit::GameSaveOptions o;
  o.statementForHuman = 97;  // empire 1 proposes a pact
  o.donePlayerReports = 0;   // loaded before its reports
  const Bytes save = testkit::gameSave(o);
  ASSERT_TRUE(base::writeFileAtomic(game.path() / "SAVE3.GAM", save));
  SavedGame before;
  ASSERT_EQ(decodeSave(save, before), "");

  Running program({"-headless", "-game", game.path().string(), "-control", ":0", "-load", "3"});
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitState("\"screen\": \"audience\"")) << withoutExeDataLines(program.err());
  ASSERT_TRUE(p.waitState("\"ambassador\": 1"));
  p.click(320, 240);  // through the greeting
  ASSERT_TRUE(p.waitState("\"lines\": [")) << withoutExeDataLines(program.err());
  ASSERT_TRUE(p.waitState("\"Accept\""));
  auto rows = p.waitFieldList([](const auto& l) {
    return std::count_if(l.begin(), l.end(), [](const auto& f) { return f.type == kListRow; }) == 3;
  });
  ASSERT_TRUE(rows) << withoutExeDataLines(program.err());
  std::vector<Player::Field> lines;
  for (const auto& f : *rows) {
    if (f.type == kListRow) lines.push_back(f);
  }
  // The two answer lines, then the title; the second line starts
  // highlighted.
  const std::string png = p.screenshot();
  auto shot = host::decodePNG(
      base::ByteSpan(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
  ASSERT_TRUE(shot);
  const auto accept = coloursIn(*shot, lines[0]);
  const auto refuse = coloursIn(*shot, lines[1]);
  EXPECT_GT(accept.size(), 1u) << "no text on the accept line";
  EXPECT_NE(accept, refuse) << "the highlighted line looks like the other";
  p.click(lines[0]);
  // The rest of the reports (the home without production) answered.
  ASSERT_TRUE(untilMainScreen(p)) << withoutExeDataLines(program.err());
  ASSERT_EQ(quitThroughGameMenu(p, program), "");

  SavedGame after;
  ASSERT_EQ(readAutosave(game.path(), after), "");
  EXPECT_EQ(after.players[0].TreatyStatus[1], 1);
  EXPECT_EQ(after.players[1].TreatyStatus[0], 1);
  EXPECT_EQ(after.players[1].MessageFlags[0], 0);
  EXPECT_GT(after.players[0].TreatyTimer[1], before.players[0].TreatyTimer[1]);
  EXPECT_GT(after.players[1].TreatyTimer[0], before.players[1].TreatyTimer[0]);
}

}  // namespace
}  // namespace starmantle::e2e
