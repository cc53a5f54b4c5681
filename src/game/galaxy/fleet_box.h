#pragma once

// The fleet movement box's working record (fb of Game), and the vertical
// scroll bar that the box shares with the list screens. The box follows one
// ship stack; the stack's ships and the selection are also kept by ship
// number so that they survive a rebuild of the stacks, which renumbers the
// nodes.

#include <array>
#include <cstdint>

#include "game/galaxy/moveorders.h"

namespace starmantle::game {

struct scrollBar {
  // The thumb's centre, measured upward from the bottom of the track; a
  // slider field writes it while the player drags.
  std::int16_t pos = 0;
  std::int16_t last = -1;  // pos at the last settle; -1 forces one
  std::int16_t start = 0;  // pos at the last settle, for the drag test
  std::int16_t h = 0;      // thumb height
  std::int16_t rows = 0, visible = 0, first = 0;
  std::int16_t track = 0;  // track length in pixels
  std::uint8_t kind = 0;
  std::uint8_t press = 0;  // the left button alone was held at the last update
  std::uint8_t step = 1;   // rows per arrow click
  std::int16_t saved = 0;  // pos before the last update
  std::int64_t upField = -1000, downField = -1000;
};

// One ship of the shown stack: its grid cell's screen place, its field and
// its stack node.
struct fleetBoxIcon {
  std::int16_t x = 0, y = 0, field = 0, node = 0;
};

inline constexpr int kFleetBoxIcons = 500;

struct fleetBox {
  std::int16_t x = 0, y = 0;  // copied from moveable box 2 at each set-up
  std::int16_t fullH = 0;     // with the added buttons
  std::int16_t width = 0;
  std::int16_t gridH = 0;
  std::int16_t n = 0;      // ships of the stack
  std::int16_t baseH = 0;  // without the added buttons
  std::int16_t allY = 0;   // the select-all button below y
  bool small = false;      // fewer than 10 ships: no scroll bar
  // While set, a set-up leaves the added buttons and the size alone (a
  // right-button drag of the box).
  bool buttonsSet = false;
  // The added buttons shown: 0 attack the Veydran home, 1 engage,
  // 2 colonise, 3 unload transports, 4 build an outpost.
  std::array<std::uint8_t, 5> flags{};
  std::array<fleetBoxIcon, kFleetBoxIcons> icon{};
  std::array<std::int16_t, 9> ptr{};  // the icon shown in each grid cell
  std::int16_t first = 0;             // icon of the first visible cell
  std::int16_t added = 0;             // icons built for the grid, at most 9
  // The ship stack the box shows, by its index in the stack list; F1 and
  // F2 step through the player's stacks from it. -1 none.
  std::int16_t stack = -1;
  // Bit s of byte s / 8 for ship s: the ships of the shown stack, and the
  // selected ones of the local player's shown stack.
  std::array<std::uint8_t, 63> shipIDs{}, selection{};
  std::int64_t iconsOn = 0;                 // 1 after select-all selected, 0 after it deselected
  std::int16_t iconChosen = -1;             // grid cell of the own icon clicked this step
  bool firstTime = false;                   // until the end of the first draw
  bool justMoved = false;                   // the whole stack was given a move order
  bool expanding = false;                   // an opening effect is pending
  std::uint8_t addHelp = 0;                 // 255 once the box's help areas are installed
  bool btnPressed = false;                  // a selection stroke is under way
  bool paintValue = false;                  // the selected state the stroke paints
  std::int16_t overlayX = 0, overlayY = 0;  // the last clicked map icon
  scrollBar bar;
  std::int64_t barField = -1000;
  // The scroll bar of the running screen, read by the row computation;
  // none outside the screens that scroll.
  scrollBar* curBar = nullptr;
  std::int64_t allButton = -1000, upButton = -1000, downButton = -1000;
  std::array<std::int64_t, 5> buttons{-1000, -1000, -1000, -1000, -1000};
  // The move check of the selected ships to the star under the mouse.
  shipMoveInfo moveInfo;
};

}  // namespace starmantle::game
