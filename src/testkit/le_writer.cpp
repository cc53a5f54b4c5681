/*
 * Assembles a small LE executable in memory from a description of objects, pages and fixups. Pages
 * are first copied and padded, then each fixup is encoded into the record buffer of the page that
 * holds its site, which may also patch that page's data. Only when the record sizes are known can
 * the table positions be worked out and the header, tables, records and pages be written.
 */
#include "testkit/le_writer.h"

#include <algorithm>

#include "base/error.h"

namespace starmantle::testkit {

namespace {

struct Placed {
  std::uint32_t index;  // page-map index
  std::uint32_t va;
};

// Finds the page that covers an address, counting pages across all objects in order, so the index
// also selects the matching entry in the pages and records vectors. An address in no page gives
// nullopt; where objects overlap, the first one wins.
std::optional<Placed> pageOf(const LeSpec& s, std::uint32_t va) {
  std::uint32_t index = 0;
  for (const auto& o : s.objects) {
    for (std::uint32_t k = 0; k < o.pages.size(); ++k, ++index) {
      const std::uint32_t pva = o.base + k * s.pageSize;
      // The first test must come first: the subtraction is unsigned and would wrap for addresses
      // below the page.
      if (va >= pva && va - pva < s.pageSize) return Placed{index, pva};
    }
  }
  return std::nullopt;
}

// Little-endian store that drops bytes past the end, so a site 2 bytes before the page end gets
// only the low 2 bytes of a 4-byte value.
void put(Bytes& b, std::size_t at, std::uint32_t v, int width) {
  for (int k = 0; k < width; ++k)
    if (at + k < b.size()) b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

}  // namespace

Bytes writeLe(const LeSpec& s, LeLayout* layout) {
  std::vector<Bytes> pages;
  for (const auto& o : s.objects) {
    for (const auto& p : o.pages) {
      Bytes page(s.pageSize, 0);
      // Short pages keep their zero padding, and content beyond the page size is cut.
      std::copy_n(p.begin(), std::min<std::size_t>(p.size(), s.pageSize), page.begin());
      pages.push_back(std::move(page));
    }
  }
  const auto npages = static_cast<std::uint32_t>(pages.size());

  std::vector<ByteWriter> records(npages);
  for (const auto& f : s.fixups) {
    const auto at = pageOf(s, f.va);
    if (!at) throw Fatal("testkit: fixup site outside every page");
    ByteWriter& w = records[at->index];
    // Raw records bypass the encoding and the preset below; the address serves only to choose the
    // page.
    if (!f.raw.empty()) {
      w.append(f.raw);
      continue;
    }
    // The flags tell a reader how wide the following fields are, so they must agree with the
    // branches below: 0x10 a 32-bit target offset, 0x40 a 16-bit object number, 0x04 an additive
    // value and 0x20 that it has 32 bits.
    std::uint8_t flags = 0;
    if (f.wide) flags |= 0x10;
    if (f.targetObj > 255) flags |= 0x40;
    if (f.additive) flags |= 0x04 | 0x20;
    w.u8(static_cast<std::uint8_t>(f.srcType | (f.list ? 0x20 : 0))).u8(flags);
    // With a source list, the count takes the place of the single source offset, and the offsets
    // themselves come at the end of the record.
    if (f.list) {
      w.u8(static_cast<std::uint8_t>(f.list->size()));
    } else {
      w.i16(static_cast<std::int16_t>(f.va - at->va));
    }
    if (flags & 0x40) {
      w.u16(static_cast<std::uint16_t>(f.targetObj));
    } else {
      w.u8(static_cast<std::uint8_t>(f.targetObj));
    }
    // Source type 2 is a bare selector, so its record carries no target offset.
    if (f.srcType != 2) {
      if (f.wide) {
        w.u32(f.targetOff);
      } else {
        w.u16(static_cast<std::uint16_t>(f.targetOff));
      }
    }
    if (f.additive) w.u32(*f.additive);
    if (f.list) {
      for (auto off : *f.list) w.i16(off);
    }
    if (f.preset) {
      // The width stored follows the source type: 1 byte for type 0, 2 for types 3 and 5,
      // otherwise 4. Types 2 and 8 are left out, as a selector or a self-relative value isn't the
      // plain target offset.
      const int width = f.srcType == 0 ? 1 : (f.srcType == 3 || f.srcType == 5) ? 2 : 4;
      const std::uint32_t off = f.va - at->va;
      if (f.srcType != 2 && f.srcType != 8) put(pages[at->index], off, f.targetOff, width);
    }
  }

  const std::uint32_t objCnt = static_cast<std::uint32_t>(s.objects.size());
  // These positions count from the LE header, and each table starts where the one before ends. One
  // object with two pages gives 176, 200, 208 and 220; with 10 bytes of records, the data would
  // start at 230, rounded up to 240.
  const std::uint32_t objTab = 176;
  const std::uint32_t objMap = objTab + 24 * objCnt;
  const std::uint32_t fpageTab = objMap + 4 * npages;
  const std::uint32_t frecTab = fpageTab + 4 * (npages + 1);
  std::uint32_t recBytes = 0;
  for (const auto& r : records) recBytes += static_cast<std::uint32_t>(r.size());
  const std::uint32_t dataRel = (frecTab + recBytes + 15) / 16 * 16;

  ByteWriter w;
  w.append(std::string_view("MZ"));
  // The two signature bytes already written count towards the header's position.
  w.zeros(s.headerAt > 2 ? s.headerAt - 2 : 0);
  const std::size_t h = s.headerAt;
  ByteWriter hd(176);
  hd.putU8At(0, 'L');
  hd.putU8At(1, 'E');
  hd.putU16At(8, 2);
  hd.putU16At(10, 1);
  hd.putU32At(20, npages);
  hd.putU32At(24, 1);
  hd.putU32At(40, s.pageSize);
  hd.putU32At(64, objTab);
  hd.putU32At(68, objCnt);
  hd.putU32At(72, objMap);
  hd.putU32At(104, fpageTab);
  hd.putU32At(108, frecTab);
  hd.putU32At(128, static_cast<std::uint32_t>(dataRel + s.dataPageError));
  w.putAt(h, hd.bytes());

  // Page numbers start at 1 and run on across objects: objects with 2 and 3 pages start at pages 1
  // and 3.
  std::uint32_t first = 1;
  for (std::uint32_t i = 0; i < objCnt; ++i) {
    const auto& o = s.objects[i];
    const std::size_t e = h + objTab + 24 * i;
    w.putU32At(e, o.vsize);
    w.putU32At(e + 4, o.base);
    w.putU32At(e + 8, o.flags);
    w.putU32At(e + 12, first);
    w.putU32At(e + 16, static_cast<std::uint32_t>(o.pages.size()));
    first += static_cast<std::uint32_t>(o.pages.size());
  }
  for (std::uint32_t i = 0; i < npages; ++i) {
    // The number is one-based and stored high byte first, unlike the other fields (page 300 is 00
    // 01 2C), while pageFlags is keyed by the zero-based index.
    const std::uint32_t number = i + 1;
    const auto fl = s.pageFlags.find(i);
    const std::uint8_t entry[4] = {
        static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 8),
        static_cast<std::uint8_t>(number), fl == s.pageFlags.end() ? std::uint8_t{0} : fl->second};
    w.putAt(h + objMap + 4 * i, entry);
  }
  std::uint32_t off = 0;
  // Runs once more than there are pages: a page's records end where the next entry points, so the
  // last page needs a closing entry too.
  for (std::uint32_t i = 0; i <= npages; ++i) {
    w.putU32At(h + fpageTab + 4 * i, off);
    if (i < npages) {
      w.putAt(h + frecTab + off, records[i].bytes());
      off += static_cast<std::uint32_t>(records[i].size());
    }
  }
  for (std::uint32_t i = 0; i < npages; ++i) w.putAt(h + dataRel + i * s.pageSize, pages[i]);
  w.zeros(s.trailing);
  // The reported positions are from the start of the file, unlike those in the header, so a test
  // can use them directly as indexes into the result.
  if (layout) {
    *layout =
        LeLayout{s.headerAt, static_cast<std::uint32_t>(h + objTab),
                 static_cast<std::uint32_t>(h + fpageTab), static_cast<std::uint32_t>(h + frecTab),
                 static_cast<std::uint32_t>(h + dataRel)};
  }
  return w.take();
}

}  // namespace starmantle::testkit
