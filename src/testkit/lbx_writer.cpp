/*
 * Writes LBX archives and the record tables that go inside them.
 */
#include "testkit/lbx_writer.h"

namespace starmantle::testkit {

Bytes lbxArchive(const std::vector<Bytes>& entries, std::int16_t fileType, std::int16_t dummy) {
  ByteWriter w;
  w.u16(static_cast<std::uint16_t>(entries.size())).u16(0xFEAD).i16(fileType).i16(dummy);
  // The table has one offset more than there are entries, the last marking the end of the data:
  // with two entries, the first starts at 8 + 4 * 3 = 20.
  std::uint32_t off = static_cast<std::uint32_t>(8 + 4 * (entries.size() + 1));
  w.u32(off);
  for (const Bytes& e : entries) {
    off += static_cast<std::uint32_t>(e.size());
    w.u32(off);
  }
  for (const Bytes& e : entries) w.append(e);
  return w.take();
}

Bytes lbxTable(std::uint16_t count, std::uint16_t size, ByteSpan records) {
  ByteWriter w;
  w.u16(count).u16(size).append(records);
  return w.take();
}

}  // namespace starmantle::testkit
