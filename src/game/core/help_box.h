#pragma once

// The help box: a chain of help records shown in the standard text box,
// opened by a right click on a screen's help region or directly by a
// screen; and single help records for screens that read them as texts.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/error.h"
#include "engine/fields.h"
#include "game/core/help_record.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

// Record n of the help archive of the current language (any record size).
// Named apart from the record type it returns.
Result<helpRecord> helpRecordAt(Game& g, std::int64_t n);

// The picture a record names; its archive must be a bare file name of the
// game directory.
Result<std::shared_ptr<gfx::Picture>> helpPicture(Game& g, const helpRecord& rec);

// One record of the help box as laid out: offsets from the box's corner.
struct helpPlace {
  helpRecord rec;
  std::shared_ptr<gfx::Picture> pic;
  int picFrame = 0;
  int picX = 0, picY = 0;
  int titleY = 0, titleW = 339;
  int textY = 0, textH = 0;
};

// Lays a chain out top to bottom: titles in style 4, texts in style 2 at
// width 339, a picture's visible top level with its title and its visible
// right edge at 354; the first text at least 42 down.
Result<std::vector<helpPlace>> layoutHelpChain(Game& g, std::vector<helpRecord> chain,
                                               const engine::ColorSet& titleColours,
                                               const engine::ColorSet& textColours);

// Shows the chain from record n in a text box and waits for the player; the
// engine's help function.
Result<void> drawHelpEntry(Game& g, std::int64_t n);

}  // namespace starmantle::game
