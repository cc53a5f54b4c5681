/*
 * Finds the LE header inside a larger file and parses the tables needed to place its pages.
 * FindHeader tries every position until plausible accepts one, and Image::Parse then reads the
 * header, the object table and the page map from there. Last, it gives each page the address that
 * the owning object assigns to it.
 */
#include <cstring>

#include "le/image.h"

namespace starmantle::le {

namespace {

// The caller must ensure that kHeaderSize bytes follow at; the last field read, at 172, ends
// exactly at 176.
Header readHeader(ByteSpan b, std::size_t at) {
  const std::uint8_t* p = b.data() + at;
  auto u32 = [p](std::size_t off) { return base::loadU32(p + off); };
  Header h;
  h.FileOff = static_cast<std::uint32_t>(at);
  h.Magic[0] = static_cast<char>(p[0]);
  h.Magic[1] = static_cast<char>(p[1]);
  h.CPU = base::loadU16(p + 8);
  h.OS = base::loadU16(p + 10);
  h.MFlags = u32(16), h.MPages = u32(20), h.StartObj = u32(24), h.EIP = u32(28);
  h.StackObj = u32(32), h.ESP = u32(36), h.PageSize = u32(40), h.PageShift = u32(44);
  h.FixupSize = u32(48), h.LdrSize = u32(56), h.ObjTab = u32(64), h.ObjCnt = u32(68);
  h.ObjMap = u32(72), h.IterMap = u32(76), h.FPageTab = u32(104), h.FRecTab = u32(108);
  h.DataPage = u32(128), h.AutoData = u32(148), h.HeapSize = u32(168), h.StackSize = u32(172);
  return h;
}

bool plausible(ByteSpan b, std::size_t at) {
  const std::uint8_t* p = b.data() + at;
  if (p[0] != 'L' || p[1] != 'E' || p[2] != 0 || p[3] != 0) return false;
  const Header h = readHeader(b, at);
  // Two letters and two zeros can occur by chance, so the fields must agree as well. The page map
  // has to follow the 24-byte object entries directly: two objects with their table at 176 put it
  // at 224. Later code divides by PageSize and relies on it not being zero.
  return h.CPU >= 1 && h.CPU <= 4 && (h.PageSize == 4096 || h.PageSize == 512) && h.ObjCnt >= 1 &&
         h.ObjCnt <= 64 && h.MPages != 0 && h.ObjTab >= kHeaderSize &&
         h.ObjMap == static_cast<std::uint32_t>(h.ObjTab + 24 * h.ObjCnt);
}

// True when n bytes from a 64-bit position lie inside the file.
bool inFile(ByteSpan b, std::uint64_t pos, std::uint64_t n) { return pos + n <= b.size(); }

}  // namespace

Result<std::size_t> FindHeader(ByteSpan file) {
  for (std::size_t i = 0; i + kHeaderSize <= file.size(); ++i) {
    if (file[i] == 'L' && plausible(file, i)) return i;
  }
  return fail("no plausible LE header found");
}

Result<Image> Image::Parse(Bytes file) {
  Image img;
  img.Raw = std::move(file);
  // Taken from img.Raw after the move, since the parameter has given up its bytes.
  const ByteSpan b = img.Raw;
  auto at = FindHeader(b);
  if (!at) return fail(at.error());
  img.Header = readHeader(b, *at);
  const le::Header& h = img.Header;

  for (std::uint32_t i = 0; i < h.ObjCnt; ++i) {
    const std::uint64_t pos = std::uint64_t{h.FileOff} + h.ObjTab + 24u * i;
    if (!inFile(b, pos, 24)) return failf("object table entry {} out of bounds", i + 1);
    const std::uint8_t* p = b.data() + pos;
    Object o;
    o.Index = static_cast<int>(i + 1);
    o.VSize = base::loadU32(p);
    o.Base = base::loadU32(p + 4);
    o.Flags = base::loadU32(p + 8);
    o.PageMap = base::loadU32(p + 12);
    o.PageCnt = base::loadU32(p + 16);
    o.FirstVA = o.Base;
    o.MappedSz = o.PageCnt * h.PageSize;
    img.Objects.push_back(o);
  }

  // Checked entry by entry before anything is allocated, so a huge MPages
  // in a short file fails at its first missing entry.
  for (std::uint32_t i = 0; i < h.MPages; ++i) {
    const std::uint64_t pos = std::uint64_t{h.FileOff} + h.ObjMap + 4u * std::uint64_t{i};
    if (!inFile(b, pos, 4)) return failf("page map entry {} out of bounds", i);
  }
  img.Pages.resize(h.MPages);
  for (std::uint32_t i = 0; i < h.MPages; ++i) {
    const std::uint8_t* p = b.data() + h.FileOff + h.ObjMap + 4u * std::uint64_t{i};
    // The page number is stored high byte first, unlike the other fields: 00 01 02 is page 258.
    // The fourth byte holds the flags.
    img.Pages[i] = Page{(std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2], p[3]};
  }

  img.PageVA.assign(h.MPages, 0);
  for (const Object& o : img.Objects) {
    for (std::uint32_t k = 0; k < o.PageCnt; ++k) {
      // PageMap counts from 1. A PageMap of 0 wraps to the largest 32-bit value on the first page
      // and is caught by the range check below.
      const std::uint32_t index = o.PageMap + k - 1;
      if (index >= h.MPages) return failf("object {} page map range out of bounds", o.Index);
      img.PageVA[index] = o.Base + k * h.PageSize;
    }
  }
  return img;
}

}  // namespace starmantle::le
