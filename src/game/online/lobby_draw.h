#pragma once

// The lobby screens' drawing helpers: panels, buttons, plain lines of
// lobby text and scroll bars, in palette colours 125 to 129.

#include <string_view>

namespace starmantle::game {

struct Game;

void lobbyPanel(Game& g, int x1, int y1, int x2, int y2);
void lobbyText(Game& g, int x, int y, int width, std::string_view text, bool lit);
// style 0 normal, 1 lit, 2 pressed.
void lobbyButtonIn(Game& g, int x, int y, int width, int height, std::string_view label, int style);
void lobbyScrollBar(Game& g, int x, int y1, int y2, int total, int visible, int first);

}  // namespace starmantle::game
