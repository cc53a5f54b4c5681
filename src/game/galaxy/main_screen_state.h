#pragma once

// The main screen's working record (ms of Game), shared by nearly every
// screen of the game. It holds the fields that the screens built so far
// read and set; the main screen adds the rest when it is built.

#include <array>
#include <cstdint>

namespace starmantle::game {

// The main screen's field handles; -1000 when absent.
struct mainScreenFields {
  std::array<std::int64_t, 5> cheats{-1000, -1000, -1000, -1000, -1000};  // the cheat words
  std::int64_t lastField = -1000;  // the last field kept when the map fields are rebuilt
};

struct mainScreenState {
  // The next main-screen draw rebuilds the whole picture and copies it to
  // the back page.
  bool drawToBack = false;
  // The next mini main-screen draw leaves the back page alone (one-shot).
  bool dontDrawToBack = false;
  // A ship palette was reloaded: fadeIntoScreen shows at full colour at once.
  bool reloadedShipPalette = false;
  // The stardate whose start-of-turn reports last ran; 0 after a load.
  std::uint32_t stardateAtBegOfTurn = 0;
  // Per moveable box, the Content value that means closed.
  std::array<std::int16_t, 5> boxOffFlag{-1, 0, 0, 0, 0};
  mainScreenFields fields;
};

}  // namespace starmantle::game
