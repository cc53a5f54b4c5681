#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/bytes.h"

namespace starmantle::testkit {

// One help record of a help archive, laid out in its 1,403 bytes.
struct HelpSpec {
  std::string title;  // at most 79 bytes; "\x14" for no title
  std::string lbxName;
  std::int16_t entry = 0;
  std::uint8_t frame = 0;
  std::int32_t next = 0;  // -1 the following record, 0 the end
  std::string text;       // at most 1,299 bytes
};

// The records one after another, each zero-padded to 1,403 bytes.
Bytes helpRecords(const std::vector<HelpSpec>& records);
// A help archive: entry 0 the record table of the records.
Bytes helpArchive(const std::vector<HelpSpec>& records);

}  // namespace starmantle::testkit
