// The research screens through the remote control on SAVE1.GAM: screen 36
// lists the research choices, one of them chosen is researched in a turn,
// the science room shows the breakthrough and the selection asks again.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "fakegame/fakegame.h"
#include "program.h"

namespace starmantle::e2e {
namespace {

using nlohmann::json;

// The research field of the main screen's panel.
constexpr int kResearchX = 579, kResearchY = 380;

json stateOf(Player& p) { return json::parse(p.state(), nullptr, false); }

// The option whose label starts with the text; null when none.
json option(const json& state, const std::string& prefix) {
  if (!state.is_object() || !state.contains("options")) return nullptr;
  for (const json& o : state["options"]) {
    if (o.value("label", "").starts_with(prefix)) return o;
  }
  return nullptr;
}

// SAVE1.GAM loaded under the remote control, screen 36 open.
class Research : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fakegame::write(game.path()));
    program = std::make_unique<Running>(std::vector<std::string>{
        "-headless", "-game", game.path().string(), "-control", ":0", "-load", "1"});
    auto port = controlPort(*program);
    ASSERT_TRUE(port) << program->err();
    player = std::make_unique<Player>(*port);
    ASSERT_TRUE(player->waitScreen("main")) << program->err();
    player->click(kResearchX, kResearchY);
    ASSERT_TRUE(player->waitScreen("research choice")) << program->err();
  }
  TempDir game;
  std::unique_ptr<Running> program;
  std::unique_ptr<Player> player;
};

TEST_F(Research, AChoiceIsResearchedAndTheBreakthroughAsksAgain) {
  Player& p = *player;
  Running& program = *this->program;
  json s = stateOf(p);
  EXPECT_FALSE(option(s, "Aurel Basics: Orrun Coil").is_null()) << s.dump();
  // Group 8's field costs 10.
  const json cheap = option(s, "Hyle Basics: Briskel Beacon");
  ASSERT_FALSE(cheap.is_null()) << s.dump();
  p.click(cheap["x"].get<int>(), cheap["y"].get<int>());
  ASSERT_TRUE(p.waitScreen("main")) << program.err();

  p.key("t");
  ASSERT_TRUE(answerReportsUntil(p, "science room")) << withoutExeDataLines(program.err());
  // One application to show; the click after it closes the room.
  json choices;
  for (int i = 0; i < 1200 && choices.is_null(); ++i) {  // a minute at most
    s = stateOf(p);
    if (s.value("screen", "") == "research choice" && !s["options"].empty()) {
      choices = s["options"];
      break;
    }
    if (s.value("screen", "") == "science room") p.click(320, 240);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(choices.is_null()) << withoutExeDataLines(program.err());
  // Field 8 is researched: its group offers the next field, 16.
  EXPECT_TRUE(option(s, "Hyle Basics:").is_null()) << s.dump();
  EXPECT_FALSE(option(s, "Hyle Theory: Grath Lattice").is_null()) << s.dump();
  const json next = option(s, "Aurel Basics: Halden Mirror");
  ASSERT_FALSE(next.is_null()) << s.dump();
  p.click(next["x"].get<int>(), next["y"].get<int>());
  ASSERT_TRUE(untilMainScreen(p)) << withoutExeDataLines(program.err());
  ASSERT_EQ(quitThroughGameMenu(p, program), "");

  SavedGame saved;
  ASSERT_EQ(readAutosave(game.path(), saved), "");
  const auto& human = saved.players[0];
  EXPECT_EQ(human.AppStatus[8], 3);
  EXPECT_EQ(human.FieldStatus[8], 3);
  EXPECT_EQ(human.FieldStatus[16], 2);
  EXPECT_EQ(human.ResearchField, 1);
  EXPECT_EQ(human.ResearchApp, 74);
  // The reports clear the flag once the screens have shown.
  EXPECT_EQ(human.BreakthroughPending, 0);
  EXPECT_EQ(human.HyperLevels[0], 0);
}

TEST_F(Research, EscapeLeavesScreen36WithTheResearchAsItWas) {
  Player& p = *player;
  Running& program = *this->program;
  p.key("esc");
  ASSERT_TRUE(p.waitScreen("main")) << program.err();
  ASSERT_EQ(quitThroughGameMenu(p, program), "");
  SavedGame saved;
  ASSERT_EQ(readAutosave(game.path(), saved), "");
  EXPECT_EQ(saved.players[0].ResearchField, 0);
  EXPECT_EQ(saved.players[0].ResearchApp, 0);
  EXPECT_EQ(saved.players[0].HyperLevels[0], 0);
}

}  // namespace
}  // namespace starmantle::e2e
