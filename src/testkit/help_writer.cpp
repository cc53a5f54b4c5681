/*
 * Lays out help records as fixed 1,403-byte blocks and wraps them as the single table entry of an
 * LBX archive.
 */
#include "testkit/help_writer.h"

#include <algorithm>

#include "testkit/lbx_writer.h"

namespace starmantle::testkit {
namespace {

// Copies at most room - 1 bytes, so the zero-filled buffer keeps a closing zero: an 80-byte field
// takes 79 characters, and longer text is cut silently.
void put(Bytes& b, std::size_t off, const std::string& s, std::size_t room) {
  std::copy_n(s.begin(), std::min(s.size(), room - 1),
              b.begin() + static_cast<std::ptrdiff_t>(off));
}

}  // namespace

Bytes helpRecords(const std::vector<HelpSpec>& records) {
  Bytes out;
  for (const HelpSpec& r : records) {
    Bytes b(1403, 0);
    put(b, 0, r.title, 80);
    put(b, 80, r.lbxName, 14);
    auto entry = static_cast<std::uint16_t>(r.entry);
    b[94] = static_cast<std::uint8_t>(entry);
    b[95] = static_cast<std::uint8_t>(entry >> 8);
    b[96] = r.frame;
    // The unsigned copy keeps the bit pattern, so -1 is stored as four 0xFF bytes.
    auto next = static_cast<std::uint32_t>(r.next);
    for (int i = 0; i < 4; ++i) b[99 + i] = static_cast<std::uint8_t>(next >> (8 * i));
    put(b, 103, r.text, 1300);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

Bytes helpArchive(const std::vector<HelpSpec>& records) {
  Bytes recs = helpRecords(records);
  return lbxArchive({lbxTable(static_cast<std::uint16_t>(records.size()), 1403, recs)});
}

}  // namespace starmantle::testkit
