/*
 * Draws the lobby's panels, text, buttons and scroll bars straight onto the engine's video, with
 * inclusive coordinates and no state kept between calls.
 */
#include "game/online/lobby_draw.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/line.h"
#include "game/core/button_art.h"
#include "game/core/game.h"
#include "game/online/record.h"
#include "game/online/uni_text.h"

namespace starmantle::game {

void lobbyPanel(Game& g, int x1, int y1, int x2, int y2) {
  engine::Video& v = g.e->V;
  v.Fill(x1, y1, x2, y2, 0);
  v.Fill(x1, y1, x2, y1, 126);
  v.Fill(x1, y2, x2, y2, 126);
  v.Fill(x1, y1, x1, y2, 126);
  v.Fill(x2, y1, x2, y2, 126);
}

void lobbyText(Game& g, int x, int y, int width, std::string_view text, bool lit) {
  uniPrintStyle(g, x, y, x + width - 1, text, lit ? 129 : 128, 0);
}

void lobbyButtonIn(Game& g, int x, int y, int width, int height, std::string_view label,
                   int style) {
  // The button art is taken as 24 high and centred: height 30 at y 300 puts it at 303.
  const int top = y + (height - 24) / 2;
  drawButtonArt(g.e->V, online(g).buttonArt, x, top, width, style);
  const int lx = x + (width - uniBoldWidth(label, uniFontOf(g))) / 2;
  uniPrintStyle(g, lx, top + 5 + (style == 2 ? 1 : 0), x + width - 1, label, 3, 1);
}

void lobbyScrollBar(Game& g, int x, int y1, int y2, int total, int visible, int first) {
  // This also keeps the division below from a zero divisor.
  if (visible >= total) return;
  engine::Video& v = g.e->V;
  v.Fill(x, y1, x, y2, 125);
  // For 100 rows, 20 of 40 lines visible give a thumb of 50; first 20 puts it at the bottom,
  // offset 50.
  const int size = std::max(6, (y2 - y1 + 1) * visible / total);
  const int pos = (y2 - y1 - size + 1) * first / (total - visible);
  v.Fill(x - 1, y1 + pos, x + 1, y1 + pos + size - 1, 128);
}

}  // namespace starmantle::game
