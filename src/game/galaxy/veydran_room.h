#pragma once

// The Veydran room: an interlude of the start-of-turn reports after the
// Veydrans struck at the human player. A full-screen room animation with its
// own pointer, music piece 120 and one of four messages for the kind of
// encounter and the language; any click or key ends it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "engine/fields.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

// The room's working record (ar of Game, made on first use).
struct veydranRoomState {
  std::string message;   // at most 200 bytes
  bool showing = false;  // the room's loop runs
  // The pointer picture and the room animation, which the engine's file
  // animation points at while the room is shown.
  std::shared_ptr<gfx::Picture> pointer, room;
};

// The interlude; the message kind is 1 - flag.
Result<void> mainVeydranRoomScreen(Game& g, int flag);
Result<void> reloadMainVeydranRoomScreen(Game& g);
// Draws one of the kind's four messages (one random draw).
Result<void> getVeydranRoomMessage(Game& g, int kind);
Result<void> drawMainVeydranRoomScreen(Game& g);
// The one-region pointer list at a classic address.
std::vector<engine::MouseRegion> mouseListAt(Game& g, std::uint32_t address);

}  // namespace starmantle::game
