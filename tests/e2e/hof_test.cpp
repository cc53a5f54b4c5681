// The hall of fame from the main menu, and the end of a game: the score
// screen, then the hall of fame holding the human's score.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/files.h"
#include "host/screen.h"
#include "program.h"
#include "testkit/game_in_progress.h"

namespace starmantle::e2e {
namespace {

// Drives the running program through its remote-control port and checks the hall of fame both on
// screen and in HOF.Q7. One test opens the table from the main menu of a fresh directory, the
// other plays a finished game through to its score. The fixture's helpers share the game
// directory: one decodes the shown frame, the other polls the file, since the program writes it in
// its own time. A test must therefore keep the bytes it saw before a key press to recognise the
// new ones.
class HallOfFame : public OnFakegame {
 protected:
  fs::path hof() const { return game.path() / "HOF.Q7"; }
  // The shown frame decoded; its width is 0 when there is none.
  host::DecodedPNG shot(Player& p) {
    const std::string png = p.screenshot();
    auto d = host::decodePNG(
        base::ByteSpan(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
    return d ? *d : host::DecodedPNG{};
  }
  // Waits until HOF.Q7 holds other bytes than before.
  Bytes changed(const Bytes& before) {
    // At most 600 tries 50 ms apart, about 30 seconds. A file that can't be read yet counts as
    // unchanged, and on timeout the old bytes come back, so the caller's own check has to fail.
    for (int i = 0; i < 600; ++i) {
      auto now = base::readFile(hof());
      if (now && *now != before) return *now;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return before;
  }
};

TEST_F(HallOfFame, FromTheMainMenuWithItsDefaultTable) {
  Running program(args({"-control", "127.0.0.1:0"}));
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitScreen("main menu")) << program.err();
  // No table may exist yet, or the bytes read below might not come from opening the screen.
  ASSERT_FALSE(fs::exists(hof()));
  p.key("h");
  ASSERT_TRUE(p.waitScreen("hall of fame")) << withoutExeDataLines(program.err());
  // Compared with no bytes, so even an empty file is waited out.
  const Bytes first = changed({});
  ASSERT_EQ(first.size(), 452u);
  EXPECT_EQ(first[0] | first[1] << 8, 130);
  EXPECT_EQ(Bytes(first.begin() + 242, first.begin() + 252), (Bytes{0, 1, 2, 3, 4, 0, 1, 2, 3, 4}));
  EXPECT_EQ(fs::status(hof()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  const host::DecodedPNG png = shot(p);
  EXPECT_EQ(png.width, 640);

  // Alt+C makes a new default table from the game's random sequence.
  p.key("alt+c");
  const Bytes second = changed(first);
  EXPECT_NE(second, first);
  EXPECT_EQ(second.size(), 452u);
  p.key("esc");
  ASSERT_TRUE(p.waitScreen("main menu")) << withoutExeDataLines(program.err());
}

TEST_F(HallOfFame, TheEndOfAGameEntersTheHumansScore) {
  // Written before the launch, because -load 5 reads it at the start.
  ASSERT_TRUE(base::writeFileAtomic(game.path() / "SAVE5.GAM", testkit::endingGame()));
  const fs::path png = game.path() / "score.png";
  Running program(args({"-control", "127.0.0.1:0", "-load", "5", "-shot", png.string()}));
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitScreen("main") && p.waitField("T")) << program.err();
  p.key("t");
  ASSERT_TRUE(answerReportsUntil(p, "score")) << withoutExeDataLines(program.err());
  EXPECT_EQ(shot(p).width, 640);
  ASSERT_TRUE(answerReportsUntil(p, "main menu")) << withoutExeDataLines(program.err());
  auto entered = program.waitForLine("starmantle: hall of fame: ");
  ASSERT_TRUE(entered) << withoutExeDataLines(program.err());
  // "<name> entered at place <p> with <score>"
  const std::string line = *entered;
  // The name may itself hold spaces, so it ends at the whole phrase, while the score follows the
  // last space: "A B entered at place 2 with 310" gives "A B" and 310.
  const std::size_t at = line.find(" entered at place ");
  ASSERT_NE(at, std::string::npos) << line;
  const std::string name = line.substr(0, at);
  const int score = std::stoi(line.substr(line.rfind(' ') + 1));
  auto file = base::readFile(hof());
  ASSERT_TRUE(file);
  ASSERT_EQ(file->size(), 452u);
  bool found = false;
  // Ten names of 20 bytes start at 2, ten signed little-endian scores at 202: for k = 9 the name
  // is at 182 and the score at 220. A name filling its 20 bytes has no terminator, hence strnlen.
  for (std::size_t k = 0; k < 10; ++k) {
    const std::string n(reinterpret_cast<const char*>(file->data() + 2 + 20 * k),
                        strnlen(reinterpret_cast<const char*>(file->data() + 2 + 20 * k), 20));
    const int s = static_cast<std::int16_t>((*file)[202 + 2 * k] | (*file)[203 + 2 * k] << 8);
    found = found || (n == name && s == score);
  }
  EXPECT_TRUE(found) << name << " " << score;
  p.key("q");
  EXPECT_EQ(program.wait(), 0) << withoutExeDataLines(program.err());
  EXPECT_TRUE(fs::exists(png));
}

}  // namespace
}  // namespace starmantle::e2e
