// The online services of a headless program: the announcement line from a
// feed on the loopback, and the crash files of a last run turned into the
// pending report.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "control_client.h"
#include "host/screen.h"
#include "program.h"
#include "screen_text.h"
#include "testkit/https_server.h"

namespace starmantle::e2e {
namespace {

// A file that cannot be opened gives an empty string, so a missing report shows up as a failed
// comparison in the caller.
std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class Online : public OnFakegame {};

TEST_F(Online, TheMainMenuShowsTheFeedsLineInABox) {
  // Declared before the program so that it is destroyed after it: the feed still answers while the
  // program runs.
  testkit::TestServer feed;
  feed.set("/feed.json", {200, R"({"messages":[{"id":"1","text":"Servers down at six"}]})"});
  Running program(args({"-control", "127.0.0.1:0", "-announce", feed.url("/feed.json")}));
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  ControlClient c(*port);
  const auto box = paletteFive(180);
  bool shown = false;
  // Up to 600 looks with 50 ms between them, about 30 s plus the requests' own time. The pause
  // sits at the top so that the continue below also waits.
  for (int tries = 0; tries < 600 && !shown; ++tries) {
    if (tries > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto png = c.Get("/screen.png");
    ASSERT_TRUE(png);
    if (png->status != 200) continue;  // no frame yet
    auto pic = host::decodePNG(
        base::ByteSpan(reinterpret_cast<const std::uint8_t*>(png->body.data()), png->body.size()));
    ASSERT_TRUE(pic) << pic.error().text();
    // Four bytes a pixel in a picture 640 wide: x 320, y 36 starts at byte 4 * (36 * 640 + 320) =
    // 93440. Alpha is not compared.
    const std::uint8_t* p = &pic->rgba[static_cast<std::size_t>(4 * (36 * 640 + 320))];
    shown = p[0] == box[0] && p[1] == box[1] && p[2] == box[2];
  }
  EXPECT_TRUE(shown) << "no announcement box at y 36\n" << program.err();
  EXPECT_GE(feed.hits("/feed.json"), 1);
  // Quitting by key lets the exit status be checked; the destructor would end the program with
  // SIGTERM.
  auto quit = c.Post("/key", "name=q", "application/x-www-form-urlencoded");
  ASSERT_TRUE(quit);
  EXPECT_EQ(program.wait(), 0) << program.err();
}

TEST_F(Online, TheLastRunsCrashFilesBecomeThePendingReport) {
  {
    // Each temporary stream closes at the end of its statement, so both files are complete before
    // the program starts.
    std::ofstream(game / "CRASH.TXT") << "starmantle: fatal: SIGSEGV (signal 11)\n";
    std::ofstream(game / "CRASHLOG.TXT") << "sound: no such file\n";
  }
  Finished f = run(args({"-key", "q,30"}));
  ASSERT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(readText(game / "CRASHREP.TXT"),
            "starmantle: fatal: SIGSEGV (signal 11)\n\n--- the game's last log lines ---\n"
            "sound: no such file\n");
  EXPECT_FALSE(fs::exists(game / "CRASHLOG.TXT"));
  // file_size throws for a missing file, so CRASH.TXT must still exist, unlike the log.
  EXPECT_EQ(fs::file_size(game / "CRASH.TXT"), 0u);  // this run's, emptied
}

}  // namespace
}  // namespace starmantle::e2e
