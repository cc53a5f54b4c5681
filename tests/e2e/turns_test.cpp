// Three turns of the loaded game (SAVE1.GAM) ended with T from the main
// screen: each turn runs every step, logs each step that is not built yet
// once, autosaves before its steps and advances the stardate.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "base/files.h"
#include "base/log.h"
#include "fakegame/fakegame.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/turn/turn.h"
#include "program.h"
#include "save/file.h"
#include "testkit/game/rules_game.h"

namespace starmantle::e2e {
namespace {

constexpr std::string_view kNotPorted = "Next_Turn_Calc_: ";
constexpr std::string_view kNotPortedEnd = " is not ported";

// How often each step logged that it is not built, by name.
std::map<std::string, int> notBuiltLines(const std::string& err) {
  std::map<std::string, int> counts;
  std::size_t at = 0;
  while (at < err.size()) {
    std::size_t end = err.find('\n', at);
    if (end == std::string::npos) end = err.size();
    std::string_view line(err.data() + at, end - at);
    at = end + 1;
    if (!line.starts_with("starmantle: ")) continue;
    line.remove_prefix(12);
    if (!line.starts_with(kNotPorted) || !line.ends_with(kNotPortedEnd)) continue;
    line.remove_prefix(kNotPorted.size());
    line.remove_suffix(kNotPortedEnd.size());
    ++counts[std::string(line)];
  }
  return counts;
}

// The steps that are stand-ins today: those that say so when one turn of
// the same save runs without the program.
std::map<std::string, int> notBuiltSteps() {
  std::string logged;
  base::setLogWriter([&](std::string_view l) { logged += l; });
  {
    testkit::RulesGame rg;
    EXPECT_TRUE(rg.ok()) << rg.error();
    if (rg.ok()) game::nextTurnCalc(rg.game());
  }
  base::setLogWriter(nullptr);
  return notBuiltLines(logged);
}

TEST(Turns, ThreeTurnsOfTheLoadedGameAutosaveAndLogWhatIsNotBuilt) {
  // Empty once every step is built: then no step may say it is not.
  const std::map<std::string, int> notBuilt = notBuiltSteps();
  for (const auto& [name, count] : notBuilt) {
    EXPECT_EQ(count, 1) << name;
    bool inTable = false;
    for (const auto& step : game::turnSteps()) inTable = inTable || step.name == name;
    EXPECT_TRUE(inTable) << name;
  }

  TempDir game;
  ASSERT_TRUE(fakegame::write(game.path()));
  Running program({"-headless", "-game", game.path().string(), "-control", ":0", "-load", "1"});
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitScreen("main")) << program.err();
  for (int stardate : {35018, 35019, 35020}) {
    p.key("t");
    ASSERT_TRUE(untilTurnEnds(p, static_cast<std::uint32_t>(stardate)))
        << withoutExeDataLines(program.err());
    ASSERT_TRUE(
        program.waitForLine("starmantle: main screen: stardate " + std::to_string(stardate)))
        << withoutExeDataLines(program.err());
  }
  // Back to the main menu and out, without the save that the game menu's
  // Quit writes.
  ASSERT_EQ(leaveToMainMenu(p, program), "");
  p.click(490, 295);
  ASSERT_EQ(program.wait(), 0) << program.err();

  const std::string err = withoutExeDataLines(program.err());
  std::map<std::string, int> expected;
  for (const auto& [name, count] : notBuilt) expected[name] = 3;
  EXPECT_EQ(notBuiltLines(err), expected) << err;
  const std::string mainLine = "starmantle: main screen: ";
  const std::size_t last = err.rfind(mainLine);
  ASSERT_NE(last, std::string::npos) << err;
  EXPECT_EQ(err.substr(last + mainLine.size(), 15), "stardate 35020,");

  // The autosave of the third turn, before its steps.
  const auto bytes = base::readFile(game.path() / "SAVE10.GAM");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 208000u);
  auto f = save::File::Parse(*bytes);
  ASSERT_TRUE(f) << f.error().text();
  EXPECT_EQ(f->U32("stardate"), 35019u);
  const auto description = f->Block("save_game_description");
  ASSERT_GE(description.size(), 12u);
  EXPECT_EQ(std::string(description.begin(), description.begin() + 12),
            std::string("Fake autosv") + '\0');
}

}  // namespace
}  // namespace starmantle::e2e
