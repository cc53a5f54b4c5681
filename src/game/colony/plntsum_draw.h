#pragma once

// The planet summary's frame: background, the eight rows with their turning
// planets, the scroll bar, the galaxy-map pane with the ship markers and
// the line from the nearest ship, the status line and the send buttons.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/error.h"

namespace starmantle::game {

struct Game;

Result<void> drawPlanetSummaryScreen(Game& g);

// One step of the ship markers' pulse in the first record: value and step.
std::pair<int, int> nextMarkerPulse(int value, int step);
// The colour kind (0, 1, 2) of screen row i.
int planetSummaryRowKind(Game& g, int i);
// A row's colour set by the owner of its planet (-1 none) and kind.
std::array<std::uint8_t, 8> playerColors(Game& g, int owner, int kind);

// The status line under the pane for the scanned star: its text and
// colour kind; the blocked form prints in the kind 1 colours of style 1.
struct planetSummaryStatus {
  std::string text;
  int kind = 0;
  bool blocked = false;
  bool operator==(const planetSummaryStatus&) const = default;
};
std::optional<planetSummaryStatus> planetSummaryStatusLine(Game& g);

// Where summary entry i's marker goes on the pane; none for a departing
// ship whose place matches no star.
std::optional<std::pair<int, int>> colonyOutpostMarkerXY(Game& g, int entry);
// The line from the nearest ship to the star: its ends, when drawn.
struct nearestShipLine {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const nearestShipLine&) const = default;
};
std::optional<nearestShipLine> nearestShipDirectionalLine(Game& g, int star);

}  // namespace starmantle::game
