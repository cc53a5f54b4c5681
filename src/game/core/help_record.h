#pragma once

// The help records of the help archive (HELP.LBX or a translated copy):
// fixed-size records of a title, an optional picture and a formatted text,
// chained into pages of up to 9 records.

#include <cstdint>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"

namespace starmantle::game {

inline constexpr int kHelpRecordSize = 1403;
inline constexpr int kHelpChainMax = 9;
// A title whose first byte is this has no title.
inline constexpr std::uint8_t kNoTitle = 20;

struct helpRecord {
  std::string title;    // up to the first zero of the 80 title bytes
  std::string lbxName;  // the picture's archive; empty for no picture
  std::int16_t entry = 0;
  std::uint8_t frame = 0;
  std::int32_t next = 0;  // -1 the following record, 0 the chain's end, else that record
  std::string text;

  bool hasTitle() const { return title.empty() || static_cast<std::uint8_t>(title[0]) != kNoTitle; }
};

// The help archive of a language setting byte.
std::string helpLBXName(std::uint8_t language);

// Splits one record; bytes shorter than the text's offset (103) give the
// fields that fit and no text.
helpRecord parseHelpRecord(ByteSpan record);

// The chain from record n of a table of 1,403-byte records: up to 9 records,
// following each record's next.
Result<std::vector<helpRecord>> helpChain(int count, int size, ByteSpan table, std::int64_t n);

}  // namespace starmantle::game
