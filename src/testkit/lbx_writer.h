#pragma once

#include <cstdint>
#include <vector>

#include "base/bytes.h"

namespace starmantle::testkit {

// An LBX archive holding the given entries in order, laid out right after
// the offset table.
Bytes lbxArchive(const std::vector<Bytes>& entries, std::int16_t fileType = 0,
                 std::int16_t dummy = 0);

// A record table entry: count, record size and the records (records.size()
// must be count * size; the writer does not pad).
Bytes lbxTable(std::uint16_t count, std::uint16_t size, ByteSpan records);

}  // namespace starmantle::testkit
