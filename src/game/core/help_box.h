#pragma once

// The help box: a chain of help records shown in the standard text box,
// opened by a right click on a screen's help region or directly by a
// screen; and single help records for screens that read them as texts.

#include <cstdint>
#include <memory>

#include "base/error.h"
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

// Shows the chain from record n in a text box and waits for the player; the
// engine's help function.
Result<void> drawHelpEntry(Game& g, std::int64_t n);

}  // namespace starmantle::game
