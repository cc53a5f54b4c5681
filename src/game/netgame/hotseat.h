#pragma once

// The hot-seat record (hs of Game): per human player the system display
// and fleet box left open and the map scale, restored at the player's next
// turn; and the banner screen record that the hot-seat player choice
// (screen 17) and the network next-turn screen draw with.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/error.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

inline constexpr std::int64_t kNoBannerField = -1000;

// The screen record of the banner screens.
struct mpScreen {
  std::shared_ptr<gfx::Picture> back, top, mid, bottom, fill;
  std::array<std::shared_ptr<gfx::Picture>, 8> banner{};
  std::array<std::int64_t, 8> bannerField{kNoBannerField, kNoBannerField, kNoBannerField,
                                          kNoBannerField, kNoBannerField, kNoBannerField,
                                          kNoBannerField, kNoBannerField};
  std::array<std::int64_t, 8> nameField = bannerField;
  int x = 0, y = 0;
  std::int64_t input = 0;
  int fontMode = 4;
  std::array<std::uint8_t, 8> status{};  // 0 not in play, 1 played this turn, 2 still to play
  std::array<std::array<std::uint8_t, 8>, 8> colors{}, shades{};
  std::array<std::uint8_t, 8> cycle{};
  int cyclePos = 0, cycleDir = 1;
  int nValid = 0, nHumans = 0, lastHuman = 0;
  bool allDone = false;

  // The choice among a saved game's empires: the players that can't be
  // picked.
  std::array<bool, 8> chosen{};

  // The network next-turn screen.
  int boxH = 0;
  bool first = true;
  int frame = 0;
  std::int64_t chatField = kNoBannerField, hiddenField = kNoBannerField;
  bool chatOn = false;
};

// The hot-seat set-up's pictures and fields (screen 16).
struct hotseatSetup {
  std::shared_ptr<gfx::Picture> back, box, add, start, cancel;
  std::int64_t addF = kNoBannerField, startF = kNoBannerField, cancelF = kNoBannerField;
  int bx = 0, by = 0;
};

struct hotSeatState {
  struct savedBox {
    std::int16_t x = 0, y = 0, content = 0, ship = 0;
  };
  std::array<savedBox, 8> systemBox{};
  std::array<savedBox, 8> fleetBox{};
  std::array<std::int16_t, 8> mapScale{};
  std::int16_t humans = 0;
  std::shared_ptr<mpScreen> mp;
  std::shared_ptr<hotseatSetup> setup;
};

// Screen 17's parts (the screen is in services.h).
void restoreHotseatMapInfo(Game& g);
void setHotseatFleetBoxToLastStack(Game& g, int player);
void hotseatSetNextPlayerStatus(Game& g, mpScreen& m);
void hotseatGetColors(Game& g, mpScreen& m);
Result<void> hotseatLoadNextPlayer(Game& g);
Result<void> hotseatAddNextPlayerFields(Game& g);
Result<void> hotseatDrawNextPlayer(Game& g);
void hotseatCycleColors(Game& g, int colour);
Result<void> hotseatPrintPlayerData(Game& g, int player, int row);
// The zoom count of a map scale: 0 for 10, 1 for 15, 2 for 20, else 3.
int hotseatZoomCount(int scale);

// Screen 16's parts (the screen is in services.h).
Result<void> initHotseatScreen(Game& g);
Result<void> reloadHotseatScreen(Game& g);
Result<void> fadeIntoHotseatScreen(Game& g);
Result<void> drawHotseatScreen(Game& g);
void setHotseatSetupScreenHelpList(Game& g, int x, int y);
// 2 to start with the humans entered, 0 to go on entering.
Result<int> hotseatConfirmStart(Game& g);
// The confirmation's question for the humans entered and the player count.
std::string hotseatStartQuestion(Game& g, int humans, int players);

// The banner helpers of the banner screens (the record is hs.mp).
Result<void> addBannerField(Game& g, int player, int row);
Result<void> drawMultiPlayerBanner(Game& g, int player, int row, bool twoColumns);
// Normal, dim and bright text colours of banner colour c.
std::array<std::array<std::uint8_t, 8>, 3> getPlayerColors(Game& g, int colour);

}  // namespace starmantle::game
