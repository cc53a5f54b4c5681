// The soak: a new game from the main menu with the seed 42 (largest galaxy,
// eight empires, tactical combat), then turn after turn ended with T through
// the remote control, twice. Both runs end with status 0 and no sanitizer
// report, and their last autosaves SAVE10.GAM are the same byte for byte and
// hold more colonies than the 15 the game starts with (the computer empires
// settle new worlds).
//
// 30 turns here; STARMANTLE_SOAK_TURNS sets another number and
// STARMANTLE_SOAK_PROGRAM another build of the program (tests/soak.sh plays
// 100 turns on the release build).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "program.h"

namespace starmantle::e2e {
namespace {

constexpr const char* kStardateLog = "starmantle: main screen: stardate ";

int soakTurns() {
  const char* v = std::getenv("STARMANTLE_SOAK_TURNS");
  const int n = v != nullptr ? std::atoi(v) : 0;
  return n > 0 ? n : 30;
}

fs::path soakProgram() {
  const char* v = std::getenv("STARMANTLE_SOAK_PROGRAM");
  return v != nullptr ? fs::path(v) : fs::path();
}

struct SoakRun {
  std::string failure;  // empty when the run went through
  base::Bytes autosave;
  double seconds = 0;
};

// One run on a fresh fake game directory.
SoakRun soakOnce(const fs::path& game, int turns) {
  SoakRun out;
  const auto fail = [&](const std::string& why, Running& program) {
    out.failure = why + ": " + withoutExeDataLines(program.err());
    return out;
  };
  const auto t0 = std::chrono::steady_clock::now();
  Running program({"-headless", "-game", game.string(), "-control", "127.0.0.1:0", "-seed", "42"},
                  soakProgram());
  auto port = controlPort(program);
  if (!port) return fail("no control port", program);
  Player p(*port);

  // The menu's own Quit choice shows that the menu reads input.
  if (!p.waitScreen("main menu") || !p.waitFields("\"rect\":[415,285,567,306]"))
    return fail("no main menu", program);
  p.click(490, 227);
  // The settings: the galaxy size from 1 through 2 and the cluster step to
  // 3, the opponents from 3 to 6 (eight empires), tactical combat on.
  if (!p.waitScreen("new game") || !p.waitFields("\"rect\":[291,124,358,189]"))
    return fail("no settings screen", program);
  for (int i = 0; i < 3; ++i) p.click(325, 156);
  for (int i = 0; i < 3; ++i) p.click(170, 296);
  p.click(466, 280);
  p.click(480, 404);
  // The first race, its emperor's name as offered, the first banner.
  if (!p.waitFields("\"rect\":[351,90,472,133]")) return fail("no race selection", program);
  p.click(410, 110);
  if (!p.waitFields("\"rect\":[273,225,353,247]")) return fail("no emperor name", program);
  p.click(313, 236);
  if (!p.waitFields("\"rect\":[96,144,179,242]")) return fail("no banners", program);
  p.click(137, 190);
  // The home star keeps its name.
  if (!p.waitScreen("main") || !p.waitFields("\"rect\":[227,246,306,267]"))
    return fail("no home star name", program);
  p.click(266, 256);
  if (!p.waitField("T")) return fail("no main screen", program);
  auto first = program.waitForLine(kStardateLog);
  if (!first) return fail("no stardate", program);
  const int stardate = std::atoi(first->c_str());

  for (int t = 1; t <= turns; ++t) {
    p.key("t");
    if (!untilTurnEnds(p, static_cast<std::uint32_t>(stardate + t)))
      return fail("no main screen after turn " + std::to_string(t), program);
    if (!program.waitForLine(kStardateLog + std::to_string(stardate + t) + ","))
      return fail("turn " + std::to_string(t) + " did not end", program);
    if (!untilMainScreen(p) || !p.waitField("T"))
      return fail("no main screen after turn " + std::to_string(t), program);
  }
  if (const std::string e = quitThroughGameMenu(p, program); !e.empty()) {
    out.failure = withoutExeDataLines(e);
    return out;
  }
  const std::string err = program.err();
  if (err.find("Sanitizer") != std::string::npos || err.find("runtime error") != std::string::npos)
    return fail("a sanitizer report", program);
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

  auto settings = base::readFile(game / "ZEL.SET");
  if (!settings || settings->size() < 217) return fail("no settings file", program);
  if ((*settings)[213] != 8 || (*settings)[214] != 3 || (*settings)[216] != 0) {
    out.failure = "the game was not set up with 8 empires, the largest galaxy, tactical combat";
    return out;
  }
  auto save = base::readFile(game / "SAVE10.GAM");
  if (!save) return fail("no autosave", program);
  out.autosave = std::move(*save);
  return out;
}

TEST(Soak, ANewGamePlaysTheSameTwice) {
  const int turns = soakTurns();
  SoakRun runs[2];
  for (SoakRun& run : runs) {
    TempDir game;
    ASSERT_TRUE(fakegame::write(game.path()));
    run = soakOnce(game.path(), turns);
    ASSERT_EQ(run.failure, "");
  }
  EXPECT_TRUE(runs[0].autosave == runs[1].autosave) << "the two autosaves differ";

  SavedGame saved;
  ASSERT_EQ(decodeSave(runs[0].autosave, saved), "");
  int colonies = 0, ships = 0;
  for (const auto& c : saved.colonies) colonies += c.Owner >= 0 && c.Owner < 8 ? 1 : 0;
  for (const auto& s : saved.ships) ships += s.Owner >= 0 && s.Owner < 8 && s.Status < 5 ? 1 : 0;
  EXPECT_GT(colonies, 15);
  std::printf("soak: %d turns to stardate %u; runs of %.1f s and %.1f s; %d colonies, %d ships\n",
              turns, saved.stardate, runs[0].seconds, runs[1].seconds, colonies, ships);
}

}  // namespace
}  // namespace starmantle::e2e
