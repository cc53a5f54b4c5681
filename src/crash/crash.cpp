/*
 * Carries a crash record from one run to the next. Start lets Prepare turn the last run's files
 * into a pending report before it opens CRASH.TXT, because opening truncates that file. Tail keeps
 * recent log lines in memory until Write puts them on disk. Pending, Report and Drop then check,
 * pack and delete the pending pair.
 */
#include "crash/crash.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <system_error>

#include "base/files.h"

namespace starmantle::crash {
namespace {

constexpr const char* kCrashText = "CRASH.TXT";
constexpr const char* kCrashLog = "CRASHLOG.TXT";
constexpr const char* kCrashSave = "CRASH.GAM";
constexpr const char* kPendingText = "CRASHREP.TXT";
constexpr const char* kPendingSave = "CRASHREP.GAM";

// The file's first kFileCap bytes; empty when it cannot be read.
std::string readCapped(const fs::path& p) {
  std::string out;
  std::FILE* f = std::fopen(p.c_str(), "rb");
  if (!f) return out;
  // Sized to the cap first, then cut to what was read, so a longer file loses its end.
  out.resize(kFileCap);
  out.resize(std::fread(out.data(), 1, kFileCap, f));
  std::fclose(f);
  return out;
}

bool writeWhole(const fs::path& p, std::string_view data) {
  return base::writeFileAtomic(
             p, ByteSpan(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()))
      .has_value();
}

void removeQuietly(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

}  // namespace

// Trailing newlines go because Write adds one per line. At kMax lines the oldest makes room.
void Tail::Add(std::string_view line) {
  while (line.ends_with('\n')) line.remove_suffix(1);
  std::lock_guard lock(mu_);
  if (lines_.size() >= kMax) lines_.pop_front();
  lines_.emplace_back(line);
}

std::vector<std::string> Tail::Lines() const {
  std::lock_guard lock(mu_);
  return {lines_.begin(), lines_.end()};
}

void Tail::Write(const fs::path& dir, const std::optional<Bytes>& save) const {
  std::string text;
  {
    // The lock covers only the copying, so Add does not wait for the disk.
    std::lock_guard lock(mu_);
    for (const std::string& l : lines_) text += l + "\n";
  }
  writeWhole(dir / kCrashLog, text);
  if (save) base::writeFileAtomic(dir / kCrashSave, *save);
}

// Start leaves CRASH.TXT empty, so only one with content counts as a crash; a log or save without
// it is just removed.
void Prepare(const fs::path& dir) {
  std::error_code ec;
  if (fs::exists(dir / kCrashText, ec) && fs::file_size(dir / kCrashText, ec) > 0 && !ec) {
    std::string text = readCapped(dir / kCrashText);
    const std::string log = readCapped(dir / kCrashLog);
    if (!log.empty()) {
      text += kSeparator;
      text += log;
    }
    if (writeWhole(dir / kPendingText, text)) {
      // This crash may have left no save. The rename then fails, and an older save would otherwise
      // be paired with the new text.
      removeQuietly(dir / kPendingSave);
      fs::rename(dir / kCrashSave, dir / kPendingSave, ec);
    }
  }
  for (const char* name : {kCrashText, kCrashLog, kCrashSave}) removeQuietly(dir / name);
}

void Start(const fs::path& dir) {
  Prepare(dir);
  const int fd = ::open((dir / kCrashText).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  setFaultFile(fd);
}

bool Pending(const fs::path& dir) {
  std::error_code ec;
  // A missing file sets ec and so counts as nothing pending.
  const auto size = fs::file_size(dir / kPendingText, ec);
  return !ec && size > 0;
}

void Drop(const fs::path& dir) {
  removeQuietly(dir / kPendingText);
  removeQuietly(dir / kPendingSave);
}

// Leaves the pending files in place; Drop removes them. The save stays unset if there is none.
Result<CrashReport> Report(const fs::path& dir, const std::string& build, const std::string& os) {
  const std::string text = readCapped(dir / kPendingText);
  if (text.empty()) return fail("crash: no report");
  CrashReport r{build, os,
                gzip(ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())),
                std::nullopt};
  std::error_code ec;
  if (fs::exists(dir / kPendingSave, ec)) {
    const std::string save = readCapped(dir / kPendingSave);
    r.save = gzip(ByteSpan(reinterpret_cast<const std::uint8_t*>(save.data()), save.size()));
  }
  return r;
}

Bytes gzip(ByteSpan data) {
  z_stream z{};
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  // The buffer has zlib's upper bound for this size, so one deflate call with Z_FINISH can
  // complete the stream.
  Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 32);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

Result<Bytes> gunzip(ByteSpan data) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) return fail("gunzip: cannot start");
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  Bytes out;
  std::uint8_t buf[65536];
  int rc = Z_OK;
  // If the input ends early, inflate stops returning Z_OK, so a cut stream leaves the loop and
  // fails below.
  while (rc == Z_OK) {
    z.next_out = buf;
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), buf, buf + (sizeof buf - z.avail_out));
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END) return fail("gunzip: not a whole gzip stream");
  return out;
}

}  // namespace starmantle::crash
