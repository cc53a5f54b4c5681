#include "exedata/extract.h"

namespace starmantle::exedata {

// The empty extract: every read falls back to KYRSE2.EXE in the game
// directory. A build can embed a real one (tools/exedata) instead.
ByteSpan builtinExtract() {
  static const std::uint8_t kEmpty[] = {'K', 'V', 'T', 'R', 0, 0, 0, 0, 0, 0, 0, 0};
  return ByteSpan(kEmpty, sizeof kEmpty);
}

}  // namespace starmantle::exedata
