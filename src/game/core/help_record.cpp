/*
 * Splits the bytes of a help table into records and follows the links between them. helpChain cuts
 * out one record at a time, has parseHelpRecord read it and takes the next index from the result,
 * so a bad link is found only when the walk reaches it.
 */
#include "game/core/help_record.h"

#include <algorithm>

namespace starmantle::game {
namespace {

// The bytes of [off, off + len) up to the first zero, cut to what there is.
std::string cString(ByteSpan b, std::size_t off, std::size_t len) {
  // Must come before the subtraction, which would wrap round for an offset past the end.
  if (off >= b.size()) return {};
  len = std::min(len, b.size() - off);
  auto first = b.begin() + static_cast<std::ptrdiff_t>(off);
  auto end = std::find(first, first + static_cast<std::ptrdiff_t>(len), std::uint8_t{0});
  return std::string(first, end);
}

}  // namespace

std::string helpLBXName(std::uint8_t language) {
  switch (language) {
    case 1:
      return "GER_HELP.LBX";
    case 2:
      return "FRE_HELP.LBX";
    case 3:
      return "SPA_HELP.LBX";
    case 4:
      return "ITA_HELP.LBX";
    default:
      return "HELP.LBX";
  }
}

helpRecord parseHelpRecord(ByteSpan b) {
  helpRecord r;
  r.title = cString(b, 0, 80);
  r.lbxName = cString(b, 80, 14);
  // Each size test is the offset just past the field (94 + 2 = 96); a shorter record keeps the
  // default 0.
  if (b.size() >= 96) r.entry = static_cast<std::int16_t>(base::loadU16(&b[94]));
  if (b.size() >= 97) r.frame = b[96];
  if (b.size() >= 103) r.next = static_cast<std::int32_t>(base::loadU32(&b[99]));
  r.text = cString(b, 103, b.size());
  return r;
}

Result<std::vector<helpRecord>> helpChain(int count, int size, ByteSpan table, std::int64_t n) {
  (void)count;  // the table's bytes bound the records, not its count
  if (size != kHelpRecordSize) {
    return failf("help records are {} bytes, not {}", size, kHelpRecordSize);
  }
  std::vector<helpRecord> chain;
  const auto length = static_cast<std::int64_t>(table.size());
  while (true) {
    if (n < 0 || (n + 1) * kHelpRecordSize > length) return failf("help record {} out of range", n);
    auto rec = parseHelpRecord(
        table.subspan(static_cast<std::size_t>(n) * kHelpRecordSize, kHelpRecordSize));
    const std::int64_t next = rec.next == -1 ? n + 1 : rec.next;
    chain.push_back(std::move(rec));
    // Tested before the next index is checked, so a ninth record may link anywhere without an
    // error.
    if (next == 0 || static_cast<int>(chain.size()) == kHelpChainMax) return chain;
    n = next;
  }
}

}  // namespace starmantle::game
