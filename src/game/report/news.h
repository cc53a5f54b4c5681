#pragma once

// The news of the galaxy's random events at the start of a turn: each
// event slot in status 4, 5 or 6 is announced once per turn and player,
// full-screen (an opening line, then the event's picture and text, each
// left by a click) or as a message box over the main screen. The galactic
// ranking adds a table of the leading empires to its text.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/error.h"
#include "engine/fields.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

// The news screen's working record (gnn of Game, made on first use).
struct gnnState {
  std::shared_ptr<gfx::Picture> picture;  // the event picture shown, or none
  std::string text;                       // the text shown
  bool picShown = false;                  // the palette and music are set up for the picture
  // The per-frame redraw parked while the news or the council runs.
  engine::AutoFunction savedAuto;
  std::shared_ptr<gfx::Picture> background;  // EVENTS.LBX entry 1, the file animation
  bool showing = false;                      // the news screen is up
};
gnnState& gnnRec(Game& g);

// What an event slot's news says: the variant 0..3 (-1 no news) and the
// eleven text parameters p0..p10.
struct newsItem {
  int variant = -1;
  std::array<std::int16_t, 11> p{};
};

// The news of slot kind; kinds 19 to 23 clear the slot's target as they
// are told, kinds 29 and 32 to 35 draw their variant.
newsItem eventNews(Game& g, int kind);
// The text of one news item: entry variant + 4 x group of the language's
// news archive with its substitution bytes filled; group 33 (event 31) ends
// with the ranking.
Result<std::string> eventMessage(Game& g, int group, int variant,
                                 const std::array<std::int16_t, 11>& p);
// The ranking of the empires alive by type (0 buildings, 1 population, 2
// technology, 3 fleet), at most six rows.
std::string eventRanking(Game& g, int type);

// Shows the news of every slot in status 4, 5 or 6, then empties the slots
// once every 20 years when all were used.
Result<void> checkForEvent(Game& g);
void resetEvents(Game& g);
Result<void> setupNextEvent(Game& g, int kind);
Result<void> startMainEvent(Game& g);
Result<void> eventFadeIn(Game& g);
Result<void> driveEventScreen(Game& g);
Result<void> drawEventScreen(Game& g);
Result<void> miniMainScreenTextBox(Game& g, const std::string& title, const std::string& text);

// Shared by the full-screen scenes of the news and the council: a colour
// set of 8 bytes of the classic data, and the wait for a click anywhere,
// drawing a frame every 2 ticks meanwhile.
engine::ColorSet colourSetAt(Game& g, std::uint32_t address);
Result<void> waitForClick(Game& g, const std::function<Result<void>()>& draw);

}  // namespace starmantle::game
