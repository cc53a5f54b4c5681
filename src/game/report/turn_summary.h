#pragma once

// Screen 40, the turn summary: the turn messages the end of turn left for
// the player, as a paged list in a popup over the main screen. A click on a
// colony message opens that colony, which comes back to the popup on the
// same message; Escape or a click outside the popup returns to the reports.

#include <array>
#include <cstdint>
#include <memory>

#include "base/error.h"
#include "game/core/paged_list.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;
struct State;

// The popup's working record (tsum of Game, made on first use).
struct turnSummaryState {
  listHeader header;
  int msgIx = 0;                               // the message slot selected when the popup opens
  std::int64_t firstField = 0, lastField = 0;  // the current page's message fields
  int sel = -1;                                // the entry under the pointer, -1 none
  std::array<std::shared_ptr<gfx::Picture>, 4> pics;  // background, up, down, exit
  bool showing = false;
};
turnSummaryState& turnSummaryRec(Game& g);

Result<void> turnSummaryLoop(Game& g, int count);
// Fills a paged list with the current player's count messages, one entry
// each spanning as many rows as its text takes lines.
Result<void> initTurnSummaryList(Game& g, listHeader& h, int count, int style, int spacing);
Result<void> printTurnSummaryPopupMessage(Game& g, int x, int y, int slot);
// The message of a slot as list lines: the bullet (a classic text) and the
// text within width beside it; nothing for a further line (id above 250).
Result<void> printTurnMessage(Game& g, int x, int y, int slot, std::uint32_t bullet, int width);
Result<void> drawTurnSummaryPopup(Game& g);
// Makes the page holding the first entry with that id (else entry 0) the
// list's current page; the entry's index.
std::size_t showEntryWithId(listHeader& h, int id);
// The planet of a colony message in slot whose colony PlayerNum owns;
// -1 for any other message.
int ownColonyOfMessage(const State& s, int slot);
// Enables the down field while a later page exists and the up field past
// the first page; a disabled field has a negative type.
void setListUpDownFieldDrawing(Game& g, const listHeader& h, std::int64_t up, std::int64_t down);

}  // namespace starmantle::game
