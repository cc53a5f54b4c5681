#pragma once

// A synthetic LE executable: a stub, an LE header, objects with their pages
// and fixup records at chosen addresses. Enough of the format for the reader
// and the data-image tools to be tested without the classic program.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "base/bytes.h"

namespace starmantle::testkit {

struct LeObject {
  std::uint32_t base = 0;
  std::uint32_t vsize = 0;
  std::vector<Bytes> pages;  // each padded to the page size
  std::uint32_t flags = 0x2003;
};

struct LeFixup {
  std::uint32_t va = 0;  // the site; picks the page whose records hold it
  std::uint8_t srcType = 7;
  int targetObj = 1;
  std::uint32_t targetOff = 0;
  std::optional<std::uint32_t> additive;
  bool wide = true;  // 32-bit target offset
  // Source list: offsets from the page start; the record names these sites.
  std::optional<std::vector<std::int16_t>> list;
  // As a linker does, store the target offset at the site in the page data.
  bool preset = true;
  Bytes raw;  // when not empty, written as the page's record verbatim
};

struct LeSpec {
  std::uint32_t headerAt = 0x80;
  std::uint32_t pageSize = 4096;
  std::vector<LeObject> objects;
  std::vector<LeFixup> fixups;
  std::map<std::uint32_t, std::uint8_t> pageFlags;  // page-map index -> flags
  std::int64_t dataPageError = 0;                   // added to the header's data-pages offset
  std::size_t trailing = 0;                         // zero bytes after the last page
};

// Where the writer put things, for tests that damage the file.
struct LeLayout {
  std::uint32_t headerAt = 0;
  std::uint32_t objTab = 0;      // file position of the object table
  std::uint32_t fixupPages = 0;  // file position of the fixup page table
  std::uint32_t fixupRecords = 0;
  std::uint32_t dataPages = 0;  // file position of page 1
};

Bytes writeLe(const LeSpec& spec, LeLayout* layout = nullptr);

}  // namespace starmantle::testkit
