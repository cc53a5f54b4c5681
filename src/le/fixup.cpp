/*
 * Walks the fixup records of a Linear Executable page by page and hands every source site to a
 * visitor. The page table gives the start and end of each page's stretch of records, and
 * RecordReader decodes fields of varying width inside it. A record with a source list is handed
 * out once per listed offset, with the same target each time.
 */
#include "le/image.h"

namespace starmantle::le {

namespace {

// Reads the fields of one page's fixup records. A field that would run past
// the stretch's end reads as 0 and leaves the cursor at the end, so a cut-off
// record is still visited, with zeros, as the page's last.
struct RecordReader {
  const std::uint8_t* data;
  std::uint32_t pos, end;

  std::uint32_t read(int n) {
    // Compares what is left instead of adding n to pos, which could wrap near the top of the
    // 32-bit range.
    if (end - pos < static_cast<std::uint32_t>(n)) {
      pos = end;
      return 0;
    }
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v |= std::uint32_t{data[pos + i]} << (8 * i);
    pos += static_cast<std::uint32_t>(n);
    return v;
  }
};

}  // namespace

Result<void> Image::EachFixup(const std::function<bool(const Fixup&)>& visit) const {
  const le::Header& h = Header;
  const ByteSpan b = Raw;
  const std::uint64_t table = std::uint64_t{h.FileOff} + h.FPageTab;
  // One entry more than there are pages is needed, since page i's records end where those of page
  // i + 1 begin.
  if (table + 4 * (std::uint64_t{h.MPages} + 1) > b.size()) {
    return fail("fixup page table out of bounds");
  }
  std::vector<std::int16_t> offsets;
  for (std::uint32_t i = 0; i < h.MPages; ++i) {
    const std::uint32_t start = h.FileOff + h.FRecTab + base::loadU32(b.data() + table + 4 * i);
    const std::uint32_t end = h.FileOff + h.FRecTab + base::loadU32(b.data() + table + 4 * (i + 1));
    if (end < start || end > b.size()) return failf("fixup records for page {} out of bounds", i);
    RecordReader r{b.data(), start, end};
    while (r.end - r.pos >= 2) {
      Fixup f;
      const auto src = static_cast<std::uint8_t>(r.read(1));
      f.Flags = static_cast<std::uint8_t>(r.read(1));
      f.SrcType = src & 0x0F;
      const bool list = (src & 0x20) != 0;
      int count = 1;
      offsets.clear();
      // A list record has its count here and its offsets after the target; a single one has its
      // offset here. The reading order must follow this, or all later fields shift.
      if (list) {
        count = static_cast<int>(r.read(1));
      } else {
        offsets.push_back(static_cast<std::int16_t>(r.read(2)));
      }
      const int wide = (f.Flags & 0x40) ? 2 : 1;
      switch (f.TargetKind()) {
        case 0:
          f.Obj = static_cast<int>(r.read(wide));
          if (f.SrcType != 2) {
            f.TargetOffSize = (f.Flags & 0x10) ? 4 : 2;
            f.TargetOffAt = r.pos;
            f.TargetOff = r.read(f.TargetOffSize);
          }
          break;
        case 1:
          // The target fields of imports and entry-table references are read only to move the
          // cursor to the next record.
          r.read(wide);
          r.read((f.Flags & 0x80) ? 1 : (f.Flags & 0x10) ? 4 : 2);
          break;
        case 2:
          r.read(wide);
          r.read((f.Flags & 0x10) ? 4 : 2);
          break;
        default:
          r.read(wide);
          break;
      }
      if (f.Flags & 0x04) f.Additive = r.read((f.Flags & 0x20) ? 4 : 2);
      if (list) {
        for (int k = 0; k < count; ++k) offsets.push_back(static_cast<std::int16_t>(r.read(2)));
      }
      f.SrcCount = count;
      for (std::int16_t off : offsets) {
        // The offset is signed, so a site can start before its page: with the page at 0x11000, -2
        // gives 0x10FFE.
        f.VA = PageVA[i] + static_cast<std::uint32_t>(static_cast<std::int32_t>(off));
        if (!visit(f)) return {};
      }
    }
  }
  return {};
}

}  // namespace starmantle::le
