#pragma once

// Crash reports: the tail of log lines kept in memory, the files a dying
// run leaves in the game directory, and the pending report that the next
// start makes of them.

#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"

namespace starmantle::crash {

namespace fs = std::filesystem;

// What one file may add to a report.
inline constexpr std::size_t kFileCap = 1 << 20;
inline constexpr std::string_view kSeparator = "\n--- the game's last log lines ---\n";

// The last log lines, oldest first. Safe from several threads.
class Tail {
 public:
  static constexpr std::size_t kMax = 200;

  // Keeps line without its trailing line feeds; the oldest goes beyond kMax.
  void Add(std::string_view line);
  std::vector<std::string> Lines() const;
  // Writes CRASHLOG.TXT (the lines, each ended by a line feed) and, when
  // given, CRASH.GAM into dir. Errors are ignored: the run is dying.
  void Write(const fs::path& dir, const std::optional<Bytes>& save) const;

 private:
  mutable std::mutex mu_;
  std::deque<std::string> lines_;
};

// A report as the lobby takes it: crash text and save gzip-compressed.
struct CrashReport {
  std::string build;
  std::string os;
  Bytes crash;
  std::optional<Bytes> save;
};

// At every start: turns what a crashed run left into the pending report,
// then empties CRASH.TXT and makes it receive this run's fault output.
void Start(const fs::path& dir);
// Only the first step of Start: the pending report of the last run.
void Prepare(const fs::path& dir);
// A report of the last run waits (CRASHREP.TXT is there and not empty).
bool Pending(const fs::path& dir);
// Removes the pending report.
void Drop(const fs::path& dir);
// The pending report; "crash: no report" when there is none.
Result<CrashReport> Report(const fs::path& dir, const std::string& build, const std::string& os);

// gzip of data at the default level, and its inverse (tests).
Bytes gzip(ByteSpan data);
Result<Bytes> gunzip(ByteSpan data);

// Makes fd (besides standard error) receive the fault message and the
// backtrace of a fatal signal or an uncaught exception; -1 stops that.
void setFaultFile(int fd);

}  // namespace starmantle::crash
