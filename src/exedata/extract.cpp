/*
 * Converts between the bytes of an extract and its in-memory form. parseExtract walks the buffer
 * once, copying each range's bytes out, and accepts only input that is used up exactly.
 * encodeExtract writes the same layout, sorting first because the parser refuses descending
 * starts.
 */
#include "exedata/extract.h"

#include <algorithm>

namespace starmantle::exedata {

Result<Extract> parseExtract(ByteSpan b) {
  const auto corrupt = [] { return fail("exedata.bin: not the game's data"); };
  if (b.size() < 8 || b[0] != 'K' || b[1] != 'V' || b[2] != 'T' || b[3] != 'R') return corrupt();
  ByteReader r(b, 4);
  Extract e;
  const std::uint32_t nRanges = *r.u32();
  for (std::uint32_t i = 0; i < nRanges; ++i) {
    auto start = r.u32();
    auto len = r.u32();
    if (!start || !len) return corrupt();
    auto data = r.bytes(*len);
    if (!data) return corrupt();
    if (!e.ranges.empty()) {
      const Range& last = e.ranges.back();
      // Testing the order first keeps the unsigned subtraction from wrapping, and comparing a
      // distance avoids adding start and length. After four bytes at 0x1000, 0x1004 passes and
      // 0x1003 fails.
      if (*start < last.start || *start - last.start < last.data.size()) return corrupt();
    }
    e.ranges.push_back(Range{*start, Bytes(data->begin(), data->end())});
  }
  auto nSlots = r.u32();
  if (!nSlots || r.remaining() / 8 < *nSlots || r.remaining() != std::size_t{*nSlots} * 8) {
    return corrupt();
  }
  e.slots.reserve(*nSlots);
  // The length check above guarantees these reads succeed; braces evaluate left to right, so
  // address is read before number.
  for (std::uint32_t i = 0; i < *nSlots; ++i) e.slots.push_back(Slot{*r.u32(), *r.u32()});
  return e;
}

Bytes encodeExtract(Extract e) {
  // Stable: an empty range may share its start with the next one, and the
  // parser keeps them in the order they came.
  std::stable_sort(e.ranges.begin(), e.ranges.end(),
                   [](const Range& a, const Range& b) { return a.start < b.start; });
  ByteWriter w;
  w.append(std::string_view("KVTR")).u32(static_cast<std::uint32_t>(e.ranges.size()));
  for (const Range& r : e.ranges) {
    w.u32(r.start).u32(static_cast<std::uint32_t>(r.data.size())).append(r.data);
  }
  w.u32(static_cast<std::uint32_t>(e.slots.size()));
  for (const Slot& s : e.slots) w.u32(s.address).u32(s.number);
  return w.take();
}

}  // namespace starmantle::exedata
