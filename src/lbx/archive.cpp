/*
 * Turns LBX data into numbered entries by two routes. Open loads a whole file and hands it to
 * Parse, which checks the header and offset table once, so that Entry and Table can later cut
 * views out of the shared bytes after little more than an index check. ReadEntry works on the disk
 * instead: it seeks to one pair of offsets, then to that entry, and makes its own checks because
 * no parsed Archive stands behind it.
 */
#include "lbx/archive.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/files.h"

namespace starmantle::lbx {

Result<ByteSpan> Archive::Entry(int i) const {
  if (i < 0 || i >= Len()) return failf("entry {} out of range [0,{})", i, Len());
  // Parse guaranteed that the offsets ascend and the last lies inside the file.
  const std::uint32_t start = Offsets[static_cast<std::size_t>(i)];
  // The table holds one offset more than there are entries, so i + 1 is valid for the last entry
  // too. Equal offsets give an empty view, not an error.
  const std::uint32_t end = Offsets[static_cast<std::size_t>(i) + 1];
  return bytes().subspan(start, end - start);
}

Result<lbx::Table> Archive::Table(int i) const {
  auto entry = Entry(i);
  if (!entry) return fail(entry.error());
  const ByteSpan e = *entry;
  if (e.size() < 4) return failf("entry {} too short for a record table", i);
  const int count = base::loadU16(e.data());
  const int size = base::loadU16(e.data() + 2);
  // Both factors are widened first, because 65535 * 65535 does not fit in an int.
  const std::size_t need = static_cast<std::size_t>(count) * static_cast<std::size_t>(size);
  // The four header bytes are taken from the size, which is known to be at least 4, so the
  // subtraction cannot wrap. Bytes left over after the records are accepted but kept out of the
  // view.
  if (e.size() - 4 < need) {
    return failf("entry {}: {} records of {} bytes overrun its {} bytes", i, count, size, e.size());
  }
  return lbx::Table{count, size, e.subspan(4, need)};
}

Result<Archive> Parse(Bytes data) {
  const ByteSpan b(data);
  if (b.size() < 8) return fail("file too short for an LBX header");
  // Tested before the magic so that a video gets its own message instead of "bad magic".
  if (std::memcmp(b.data(), "SMK2", 4) == 0 || std::memcmp(b.data(), "SMK4", 4) == 0) {
    return fail("Smacker video, not an LBX archive");
  }
  const std::uint16_t magic = base::loadU16(b.data() + 2);
  if (magic != kMagic) return failf("bad magic 0x{:04x}", magic);
  // The count is read as signed, so 0xFFFF becomes -1 and is refused as out of range.
  const int n = static_cast<std::int16_t>(base::loadU16(b.data()));
  if (n < 0 || n > kMaxEntries) return failf("entry count {} out of range", n);
  // With n = 2 the table holds three offsets and ends at 8 + 4 * 3 = 20.
  const std::size_t tableEnd = 8 + 4 * (static_cast<std::size_t>(n) + 1);
  if (b.size() < tableEnd) return fail("offset table truncated");

  Archive a;
  a.FileType = static_cast<std::int16_t>(base::loadU16(b.data() + 4));
  a.Dummy = static_cast<std::int16_t>(base::loadU16(b.data() + 6));
  a.Offsets.resize(static_cast<std::size_t>(n) + 1);
  for (std::size_t i = 0; i <= static_cast<std::size_t>(n); ++i) {
    a.Offsets[i] = base::loadU32(b.data() + 8 + 4 * i);
  }
  for (int i = 0; i < n; ++i) {
    const std::uint32_t start = a.Offsets[static_cast<std::size_t>(i)];
    const std::uint32_t end = a.Offsets[static_cast<std::size_t>(i) + 1];
    if (end < start) {
      return failf("entry {} ends before it starts (0x{:x} > 0x{:x})", i, start, end);
    }
  }
  // Since the offsets ascend, checking the last one bounds them all. With no entries the single
  // offset delimits nothing and is left unchecked.
  if (n >= 1 && a.Offsets[static_cast<std::size_t>(n)] > b.size()) {
    return failf("last entry ends at 0x{:x}, past the end of the file (0x{:x})",
                 a.Offsets[static_cast<std::size_t>(n)], b.size());
  }
  // Copies of the archive share this one buffer.
  a.bytes_ = std::make_shared<const Bytes>(std::move(data));
  return a;
}

Result<Archive> Open(const std::filesystem::path& path) {
  auto data = base::readFile(path);
  if (!data) return fail(data.error());
  auto a = Parse(std::move(*data));
  if (!a) return failWrap(path.string(), a.error());
  return a;
}

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

Result<void> readAt(std::FILE* f, const std::filesystem::path& path, std::uint64_t off,
                    std::uint8_t* out, std::size_t n) {
  if (off > static_cast<std::uint64_t>(LONG_MAX) ||
      std::fseek(f, static_cast<long>(off), SEEK_SET) != 0) {
    return failf("read {}: cannot seek to 0x{:x}: {}", path.string(), off, std::strerror(errno));
  }
  // An empty entry succeeds without a read, so out is not touched when n is 0.
  if (n > 0 && std::fread(out, 1, n, f) != n) {
    if (std::ferror(f)) return failf("read {}: {}", path.string(), std::strerror(errno));
    return failf("read {}: unexpected end of file", path.string());
  }
  return {};
}

}  // namespace

Result<Bytes> ReadEntry(const std::filesystem::path& path, int i) {
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) return failf("open {}: {}", path.string(), std::strerror(errno));
  std::uint8_t head[8];
  if (auto r = readAt(f.get(), path, 0, head, 8); !r) return fail(r.error());
  const int count = static_cast<std::int16_t>(base::loadU16(head));
  // A wrong magic and a bad index share one message.
  if (base::loadU16(head + 2) != kMagic || i < 0 || i >= count) {
    return failf("{}: no entry {}", path.string(), i);
  }
  std::uint8_t pair[8];
  // Entry 1 has its start at 8 + 4 * 1 = 12 and its end at 16, so one read of 8 bytes fetches
  // both.
  if (auto r = readAt(f.get(), path, 8 + 4 * static_cast<std::uint64_t>(i), pair, 8); !r) {
    return fail(r.error());
  }
  const std::uint32_t start = base::loadU32(pair);
  const std::uint32_t end = base::loadU32(pair + 4);
  if (end < start) return failf("{}: entry {} ends before it starts", path.string(), i);
  // Learn the file's size before allocating, so a damaged offset cannot ask
  // for gigabytes; the read below still reports the short file.
  std::error_code ec;
  // If the size cannot be had, the check is skipped and the read alone decides.
  const auto fileSize = std::filesystem::file_size(path, ec);
  if (!ec && end > fileSize) return failf("read {}: unexpected end of file", path.string());
  Bytes out(end - start);
  if (auto r = readAt(f.get(), path, start, out.data(), out.size()); !r) return fail(r.error());
  return out;
}

}  // namespace starmantle::lbx
