// Stand-ins for services of areas still to come, each doing the least that
// its callers here need.
#include <array>

#include "game/core/game.h"
#include "game/core/screens.h"
#include "game/core/user_box.h"

namespace starmantle::game {

std::string screenName(int screen) {
  static constexpr std::array<std::pair<int, const char*>, 19> kNames{{
      {0, "main"},         {1, "colony"},    {4, "fleets"},        {6, "races"},
      {8, "game menu"},    {9, "info"},      {10, "main menu"},    {13, "new game"},
      {15, "multiplayer"}, {20, "colonies"}, {29, "leaders"},      {30, "colonize"},
      {31, "outpost"},     {32, "planets"},  {33, "landing"},      {34, "transport"},
      {36, "tech change"}, {39, "reports"},  {40, "turn summary"},
  }};
  for (const auto& [n, name] : kNames) {
    if (n == screen) return name;
  }
  return "screen " + std::to_string(screen);
}

// Stand-in: the main screen's pictures come with the main screen.
Result<void> loadMainScreenPictures(Game&) { return {}; }

// Stand-in: no update check runs yet.
void startUpdateCheck(Game&, bool) {}

// Stand-in: crash reports are not written yet.
void crashWrite(Game&) {}

// Stand-in: with no game loaded every screen answers its name, the open
// box and an empty stardate, as the full state does on the main menu.
nlohmann::ordered_json agentState(Game& g) {
  nlohmann::ordered_json j = {{"screen", screenName(g.currentScreen)}};
  agentBox(g, j);  // the open box, if any
  j["stardate"] = "";
  return j;
}

// Stand-in: actions are taken only on the main screen, which is not here.
std::string agentAct(Game& g, const std::string&) {
  return g.currentScreen == kScreenMain ? "nothing to do" : "not on the main screen";
}

}  // namespace starmantle::game
