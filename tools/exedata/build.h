#pragma once

// Builds the exe data extract from a user's own classic executable: the
// ranges that the game reads (reads.txt) cut from the relocated flat image,
// and the string slots that pair a classic string pointer with the number
// of the E string holding the same text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "le/image.h"

namespace starmantle::exedatatool {

// One line of reads.txt: "ADDR LEN" (a read of LEN bytes at the hexadecimal
// classic address ADDR, as the game's miss message prints it), "slots ADDR
// COUNT" (COUNT 4-byte string pointers from ADDR on that the game reads as
// E strings) or "text ADDR" (a 4-byte pointer at ADDR and the
// zero-terminated text it points to, which no E string need hold). '#'
// starts a comment.
struct Reads {
  struct Span {
    std::uint32_t address = 0;
    std::uint32_t length = 0;
    int line = 0;
  };
  std::vector<Span> ranges;
  std::vector<Span> slotTables;  // length = number of pointers
  std::vector<Span> pointedTexts;  // length 4: the pointer
};

Result<Reads> parseReads(std::string_view text);

// The 812 E strings of ESTRINGS.LBX, as the game numbers them.
Result<std::vector<std::string>> eStringTable(ByteSpan estringsLbx);

struct Built {
  Bytes extract;
  std::size_t ranges = 0, dataBytes = 0, slots = 0;
  std::vector<std::string> warnings;  // pointers whose text no E string holds
};

// Overlapping and touching reads are merged into one range. eStrings may
// be empty when reads.txt names no slot tables.
Result<Built> buildExtract(const le::Flat& image, const Reads& reads,
                           const std::vector<std::string>& eStrings);

}  // namespace starmantle::exedatatool
