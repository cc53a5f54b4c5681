#pragma once

// The exe data extract (exedata.bin): ranges of the classic executable's
// relocated data image and a table of string slots, built into the program
// so that the game's tables are served without the classic executable.
//
// Layout, little-endian: "KVTR", range count R, R ranges (start address,
// length L, L bytes; ascending, not overlapping), slot count S, S slots
// (address of a classic string pointer, E-string number).

#include <cstdint>
#include <vector>

#include "base/bytes.h"

namespace starmantle::exedata {

struct Range {
  std::uint32_t start = 0;
  Bytes data;
};

struct Slot {
  std::uint32_t address = 0;
  std::uint32_t number = 0;
};

struct Extract {
  std::vector<Range> ranges;
  std::vector<Slot> slots;
};

// Any damage (short, wrong magic, a range past the end, ranges out of
// order or overlapping, bytes left over) is "exedata.bin: not the game's
// data".
Result<Extract> parseExtract(ByteSpan b);

// Sorts the ranges by start; the caller makes sure they do not overlap.
Bytes encodeExtract(Extract e);

// The extract chosen when the program was built (CMake option
// STARMANTLE_EXEDATA); by default the empty extract.
ByteSpan builtinExtract();

}  // namespace starmantle::exedata
