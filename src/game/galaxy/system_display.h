#pragma once

// The system display's working record (sd of Game): one star's planets on
// their orbits, the icons of the ships and gates there, and the fields of
// the box that shows them. Lives for the run; a load fills it for one star.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

// One planet slot of the loaded star, sorted for drawing.
struct sysDispRec {
  std::int16_t planet = -1;
  // The picture's top left corner relative to the orbit origin; 999 for
  // an empty slot, so that it sorts last.
  std::int16_t x = 999, y = 999;
  std::uint8_t pos = 0;   // angle class 0..31 on the orbit
  std::uint8_t slot = 0;  // index in the star's Planets
  std::int16_t frame = 0;
  std::shared_ptr<gfx::Picture> pict;
};

// One owner's ship icon in the display's icon row.
struct sysDisplayShip {
  std::int16_t x = 0, y = 0;  // relative to the box's drawn corner
  std::int16_t field = -1000;
  std::int16_t node = -1;  // the first stack node of the owner's stack there
  std::shared_ptr<gfx::Picture> pict;
};

struct systemDisplay {
  // The load tag of the star shown; empty: load again.
  std::string loaded;
  bool hasLoaded = false;
  std::array<sysDispRec, 5> disp{};
  std::int16_t starID = 0;
  // The compact form (interior offsets 3, 3) that the leaders screen uses.
  bool offscreen = false;
  // The star last drawn in full; F5 and F6 step through the player's stars
  // from it.
  std::int16_t autoSelectStar = -1;
  // What the info box shows: 0..4 a planet slot, 1000 + n the stack at node
  // n, 2000..2003 a gate, -1 nothing.
  std::int16_t iconScanned = -1;
  std::int16_t shipScanned = -1;
  std::int16_t shipFrame = 0;
  bool skipPlanets = false;
  bool sunBeforePlanet = true;
  bool skipDisplay = false;
  bool playerHasShip = false;
  std::string description;
  std::array<sysDisplayShip, 15> ships{};
  std::array<std::int64_t, 5> planetButtons{-1000, -1000, -1000, -1000, -1000};
  // 0 the dimensional portal, 3 the Artemis net; 1 and 2 stay absent.
  std::array<std::int64_t, 4> gateFields{-1000, -1000, -1000, -1000};
  std::int64_t gridField = -1000, gridX = 0, gridY = 0;
  std::int16_t baseX = 0, baseY = 0;
};

}  // namespace starmantle::game
