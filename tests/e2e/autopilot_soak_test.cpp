// The autopilot's soak: a new game with "-autopilot -seed 42" (largest
// galaxy, eight empires, tactical combat), in which the computer plays the
// human's empire too, while a driver over the remote control presses T on
// the main screen and answers every box and report, until stardate 35200
// or the game's end. Twice: both runs end with status 0 and no sanitizer
// report, and their autosaves SAVE10.GAM are the same byte for byte.
//
// It takes many minutes, so it runs only under the CTest label "soak"
// (ctest --preset test -L soak), which sets STARMANTLE_AUTOPILOT_SOAK;
// STARMANTLE_SOAK_STARDATE sets another last stardate.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "program.h"

namespace starmantle::e2e {
namespace {

constexpr const char* kStardateLine = "starmantle: main screen: stardate ";

std::uint32_t lastStardate() {
  const char* v = std::getenv("STARMANTLE_SOAK_STARDATE");
  const long n = v != nullptr ? std::atol(v) : 0;
  return n > 0 ? static_cast<std::uint32_t>(n) : 35200;
}

struct Soaked {
  std::string failure;  // empty when the run went through
  base::Bytes autosave;
  std::uint32_t stardate = 0;
  bool ended = false;  // the game came to its end
  double seconds = 0;
};

std::string shown(std::uint32_t stardate) {
  return std::to_string(stardate / 10) + "." + std::to_string(stardate % 10);
}

// After T: the next stardate's main screen, or the main menu at the game's
// end; the screen reached, empty when neither came.
std::string afterTurn(Player& p, std::uint32_t next) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  while (std::chrono::steady_clock::now() < deadline) {
    auto json = nlohmann::json::parse(p.state(), nullptr, false);
    if (json.is_object()) {
      if (json.value("screen", "") == "main menu") return "main menu";
      if (json.value("stardate", "") == shown(next))
        return answerReportsUntilOneOf(p, {"main", "main menu"});
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return {};
}

Soaked soak(const fs::path& game, std::uint32_t last) {
  Soaked out;
  const auto t0 = std::chrono::steady_clock::now();
  Running program({"-headless", "-game", game.string(), "-control", "127.0.0.1:0", "-seed", "42",
                   "-autopilot"});
  const auto fail = [&](const std::string& why) {
    out.failure = why + ": " + withoutExeDataLines(program.err());
    return out;
  };
  auto port = controlPort(program);
  if (!port) return fail("no control port");
  Player p(*port);
  if (const std::string e = startNewGameFromMenu(p, game, NewGameChoice{}); !e.empty())
    return fail(e);
  // The home star keeps its name.
  if (!p.waitFields("\"rect\":[227,246,306,267]")) return fail("no home star name");
  p.click(266, 256);
  if (!p.waitField("T")) return fail("no main screen");
  auto first = program.waitForLine(kStardateLine);
  if (!first) return fail("no stardate");
  out.stardate = static_cast<std::uint32_t>(std::atol(first->c_str()));

  while (out.stardate < last) {
    p.key("t");
    const std::string screen = afterTurn(p, out.stardate + 1);
    if (screen.empty())
      return fail("no main screen after stardate " + std::to_string(out.stardate));
    if (screen == "main menu") {
      out.ended = true;
      break;
    }
    ++out.stardate;
    if (!p.waitField("T"))
      return fail("no turn button at stardate " + std::to_string(out.stardate));
  }
  if (out.ended) {
    // The menu's own Quit choice.
    if (!p.waitFields("\"rect\":[415,285,567,306]")) return fail("no main menu at the end");
    p.click(490, 295);
    if (program.wait() != 0) return fail("exit status not 0");
  } else if (const std::string e = quitThroughGameMenu(p, program); !e.empty()) {
    out.failure = withoutExeDataLines(e);
    return out;
  }
  const std::string err = program.err();
  if (err.find("Sanitizer") != std::string::npos || err.find("runtime error") != std::string::npos)
    return fail("a sanitizer report");
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  auto save = base::readFile(game / "SAVE10.GAM");
  if (!save) return fail("no autosave");
  out.autosave = std::move(*save);
  return out;
}

TEST(AutopilotSoak, TheComputerPlaysTheHumansEmpireTheSameTwice) {
  if (std::getenv("STARMANTLE_AUTOPILOT_SOAK") == nullptr)
    GTEST_SKIP() << "the autopilot soak runs under the CTest label \"soak\"";
  const std::uint32_t last = lastStardate();
  Soaked runs[2];
  for (Soaked& run : runs) {
    TempDir game;
    ASSERT_TRUE(fakegame::write(game.path()));
    run = soak(game.path(), last);
    ASSERT_EQ(run.failure, "");
  }
  EXPECT_EQ(runs[0].stardate, runs[1].stardate);
  EXPECT_EQ(runs[0].ended, runs[1].ended);
  EXPECT_TRUE(runs[0].autosave == runs[1].autosave) << "the two autosaves differ";

  SavedGame saved;
  ASSERT_EQ(decodeSave(runs[0].autosave, saved), "");
  EXPECT_NE(saved.players[0].Objective, 100) << "the computer plays the human's empire";
  int colonies = 0, own = 0;
  for (const auto& c : saved.colonies) {
    colonies += c.Owner >= 0 && c.Owner < 8 ? 1 : 0;
    own += c.Owner == 0 ? 1 : 0;
  }
  // The computer settles new worlds for the human's empire as for its own.
  if (!runs[0].ended) EXPECT_GT(own, 1);
  std::printf(
      "autopilot soak: to stardate %u%s; runs of %.1f s and %.1f s; %d colonies, %d of "
      "them the human's empire's\n",
      runs[0].stardate, runs[0].ended ? " (the game's end)" : "", runs[0].seconds, runs[1].seconds,
      colonies, own);
}

}  // namespace
}  // namespace starmantle::e2e
