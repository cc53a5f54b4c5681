#pragma once

// The classic executable KYRSE2.EXE: a 32-bit Linear Executable behind a
// DOS-extender stub. This reader finds the LE header, reads the object table
// and page map, walks the fixup records, settles where the data pages lie,
// lays the objects out as one flat image at their link addresses and applies
// the internal fixups, so that every classic flat address reads the value the
// classic program saw. It only reads; it never changes the file.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/bytes.h"

namespace starmantle::le {

inline constexpr std::size_t kHeaderSize = 176;

struct Header {
  std::uint32_t FileOff = 0;  // the header's position in the file
  char Magic[2] = {0, 0};
  std::uint16_t CPU = 0, OS = 0;
  std::uint32_t MFlags = 0, MPages = 0, StartObj = 0, EIP = 0, StackObj = 0, ESP = 0;
  std::uint32_t PageSize = 0, PageShift = 0, FixupSize = 0, LdrSize = 0;
  std::uint32_t ObjTab = 0, ObjCnt = 0, ObjMap = 0, IterMap = 0;
  std::uint32_t FPageTab = 0, FRecTab = 0;
  // Offset of the first data page, counted from the header (as this reader
  // takes it; SettleDataPage checks and may replace it).
  std::uint32_t DataPage = 0;
  std::uint32_t AutoData = 0, HeapSize = 0, StackSize = 0;
};

struct Object {
  int Index = 0;  // counted from 1
  std::uint32_t VSize = 0, Base = 0, Flags = 0, PageMap = 0, PageCnt = 0;
  std::uint32_t FirstVA = 0, MappedSz = 0;
};

struct Page {
  std::uint32_t Number = 0;  // 24-bit page number, 0 for none
  std::uint8_t Flags = 0;
};

// One fixup site as the walk hands it out.
struct Fixup {
  std::uint32_t VA = 0;
  std::uint8_t SrcType = 0;
  std::uint8_t Flags = 0;
  int Obj = 0;
  std::uint32_t TargetOff = 0;
  std::uint32_t Additive = 0;
  std::uint32_t TargetOffAt = 0;
  int TargetOffSize = 0;
  int SrcCount = 0;

  int TargetKind() const { return Flags & 3; }
};

// The flat memory image: byte k holds address Base + k.
struct Flat {
  std::uint32_t Base = 0;
  Bytes Data;

  // The bytes from address a to the image's end; nullopt outside the image.
  std::optional<ByteSpan> At(std::uint32_t a) const;
  std::optional<std::span<std::uint8_t>> At(std::uint32_t a);
};

struct FixupSite {
  std::uint32_t VA = 0;
  int Obj = 0;
  std::uint8_t SrcType = 0;
};

struct FixupStats {
  int Records = 0;
  int Applied = 0;
  std::map<std::uint8_t, int> BySrcType;
  std::map<std::string, int> Skipped;
  int OutOfRange = 0;
  std::unordered_map<std::uint32_t, int> Targets;
  std::vector<FixupSite> Sources;
};

struct Validation {
  int hits = 0;
  int sites = 0;
};

struct cand {
  std::uint32_t dp = 0;
  int n = 0;
};

// The position of the first plausible LE header.
Result<std::size_t> FindHeader(ByteSpan file);

// Flat images larger than this are refused: the classic program is a few
// megabytes, and a damaged header must not make the reader allocate gigabytes.
inline constexpr std::uint64_t kMaxFlatSize = std::uint64_t{64} << 20;

class Image {
 public:
  Bytes Raw;
  le::Header Header;
  std::vector<Object> Objects;
  std::vector<Page> Pages;
  std::vector<std::uint32_t> PageVA;

  static Result<Image> Parse(Bytes file);

  // Calls visit once per fixup site, page by page; false from visit stops
  // the walk without an error.
  Result<void> EachFixup(const std::function<bool(const Fixup&)>& visit) const;
  // A fresh image of the unrelocated pages, placed by the current DataPage.
  Result<Flat> BuildFlat() const;
  // How many 32-bit internal sites of an unrelocated image hold their own
  // target offset, of how many.
  Validation ValidateDataPage(const Flat& flat) const;
  Result<cand> DeriveDataPage(int limit) const;
  // Checks the header's DataPage, derives and stores a better one when the
  // check fails, and says which happened.
  Result<std::string> SettleDataPage();
  Result<FixupStats> Relocate(Flat& flat) const;
};

}  // namespace starmantle::le
