// The autopilot's soak: a new game with "-autopilot -seed 42" (largest
// galaxy, eight empires, tactical combat), in which the computer plays the
// human's empire too, while a driver over the remote control presses T on
// the main screen and answers every box, report and council meeting, until
// the game ends: its score screen and hall of fame are passed, the main
// menu's Quit ends the run. Twice: both runs end with status 0 and no
// sanitizer report, their autosaves SAVE10.GAM and halls of fame HOF.Q7 are
// the same byte for byte, no file the program looked up in the game
// directory was missing but those it writes itself, no classic read lies
// outside tools/exedata/reads.txt and no screen printed a raw text id.
//
// It takes many minutes, so it runs only under the CTest label "soak"
// (ctest --preset test -L soak), which sets STARMANTLE_AUTOPILOT_SOAK;
// STARMANTLE_SOAK_STARDATE stops both runs at that stardate instead.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "program.h"

namespace starmantle::e2e {
namespace {

constexpr const char* kStardateLine = "starmantle: main screen: stardate ";
// A game that has not ended by then never will: the council meets every
// few years.
constexpr std::uint32_t kNoEnd = 37000;

std::uint32_t lastStardate() {
  const char* v = std::getenv("STARMANTLE_SOAK_STARDATE");
  const long n = v != nullptr ? std::atol(v) : 0;
  return n > 0 ? static_cast<std::uint32_t>(n) : kNoEnd;
}

struct Soaked {
  std::string failure;  // empty when the run went through
  base::Bytes autosave;
  base::Bytes hallOfFame;
  std::uint32_t stardate = 0;
  bool ended = false;             // the game came to its end
  std::set<std::string> screens;  // every screen the driver saw
  std::set<std::string> missing;  // files looked up and not found
  std::string readsLacking;       // classic reads that reads.txt lacks
  std::string rawIds;             // printed texts that hold a raw text id
  double seconds = 0;
};

std::string shown(std::uint32_t stardate) {
  return std::to_string(stardate / 10) + "." + std::to_string(stardate % 10);
}

// After T: the next stardate's main screen, or the main menu at the game's
// end; the screen reached, empty when neither came. What the turn opens on
// the way (a council meeting, the game's end) is answered.
std::string afterTurn(Player& p, std::uint32_t next, std::set<std::string>& screens) {
  const auto seen = [&](const std::string& state) {
    auto json = nlohmann::json::parse(state, nullptr, false);
    if (json.is_object()) screens.insert(json.value("screen", ""));
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string state = p.state();
    seen(state);
    auto json = nlohmann::json::parse(state, nullptr, false);
    if (json.is_object()) {
      const std::string screen = json.value("screen", "");
      if (screen == "main menu") return screen;
      if (json.value("stardate", "") == shown(next) || screen == "council" || screen == "score" ||
          screen == "hall of fame") {
        const std::string reached = answerReportsUntilOneOf(p, {"main", "main menu"}, seen);
        if (reached == "main menu" || json.value("stardate", "") == shown(next)) return reached;
        continue;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return {};
}

// The names the log holds as missing, but for the files the program makes
// itself: the saves, the settings, the hall of fame and the last custom
// race.
std::set<std::string> missingFiles(const fs::path& log) {
  std::set<std::string> out;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    const std::size_t blank = line.rfind(' ');
    if (blank == std::string::npos || line.substr(blank + 1) != "missing") continue;
    std::string name = line.substr(0, blank);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if ((name.starts_with("SAVE") && name.ends_with(".GAM")) || name == "ZEL.SET" ||
        name == "HOF.Q7" || name == "LASTRACE.RAC")
      continue;
    out.insert(name);
  }
  return out;
}

Soaked soak(const fs::path& game, std::uint32_t last) {
  Soaked out;
  const auto t0 = std::chrono::steady_clock::now();
  TempDir logs;
  const fs::path fileLog = logs.path() / "files.log";
  const fs::path readsLog = logs.path() / "reads.log";
  const fs::path textLog = logs.path() / "texts.log";
  ::setenv("STARMANTLE_FILE_LOG", fileLog.c_str(), 1);
  ::setenv("STARMANTLE_EXE_READS", readsLog.c_str(), 1);
  ::setenv("STARMANTLE_TEXT_LOG", textLog.c_str(), 1);
  Running program({"-headless", "-game", game.string(), "-control", "127.0.0.1:0", "-seed", "42",
                   "-autopilot"});
  ::unsetenv("STARMANTLE_FILE_LOG");
  ::unsetenv("STARMANTLE_EXE_READS");
  ::unsetenv("STARMANTLE_TEXT_LOG");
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
    const std::string screen = afterTurn(p, out.stardate + 1, out.screens);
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
  if (auto hof = base::readFile(game / "HOF.Q7")) out.hallOfFame = std::move(*hof);
  out.missing = missingFiles(fileLog);
  out.readsLacking = classicReadsLacking(readsLog);
  out.rawIds = rawTextIdsIn(textLog);
  return out;
}

std::string joined(const std::set<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

TEST(AutopilotSoak, TheComputerPlaysTheHumansEmpireToTheGamesEndTheSameTwice) {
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
  EXPECT_TRUE(runs[0].hallOfFame == runs[1].hallOfFame) << "the two halls of fame differ";
  EXPECT_EQ(joined(runs[0].missing), "") << "files the program looked for";
  EXPECT_EQ(runs[0].readsLacking, "") << "classic reads that tools/exedata/reads.txt lacks";
  EXPECT_EQ(runs[0].rawIds, "") << "texts shown with no words in tools/fakegame";
  if (last == kNoEnd) {
    EXPECT_TRUE(runs[0].ended) << "no end by stardate " << last;
    for (const char* screen : {"council", "score", "hall of fame"})
      EXPECT_TRUE(runs[0].screens.contains(screen)) << screen;
    EXPECT_FALSE(runs[0].hallOfFame.empty());
  }

  SavedGame saved;
  ASSERT_EQ(decodeSave(runs[0].autosave, saved), "");
  EXPECT_NE(saved.players[0].Objective, 100) << "the computer plays the human's empire";
  // The computer plays the human's empire as it plays its own: what each
  // empire holds at the end.
  std::string empires;
  for (int p = 0; p < 8; ++p) {
    int colonies = 0;
    for (const auto& c : saved.colonies) colonies += c.Owner == p ? 1 : 0;
    const auto& pl = saved.players[static_cast<std::size_t>(p)];
    empires += " " + std::to_string(p) + ": " + std::to_string(colonies) + " colonies, " +
               std::to_string(pl.BC) + " BC, objective " + std::to_string(pl.Objective) + ";";
  }
  std::printf("autopilot soak: to stardate %u%s; runs of %.1f s and %.1f s; screens: %s;%s\n",
              runs[0].stardate, runs[0].ended ? " (the game's end)" : "", runs[0].seconds,
              runs[1].seconds, joined(runs[0].screens).c_str(), empires.c_str());
}

}  // namespace
}  // namespace starmantle::e2e
