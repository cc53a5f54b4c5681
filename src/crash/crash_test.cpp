/*
 * Follows a crash through its stages in temporary directories: the log tail is written, the left
 * files become the pending report, and the report is packed and dropped. Most checks compare whole
 * file contents, so a stray separator or line feed also fails them. The Start test needs a real
 * death by signal and therefore crashes a forked child, while the parent plays the next start.
 */
#include "crash/crash.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "testkit/temp_dir.h"

namespace starmantle::crash {
namespace {

using ::testing::HasSubstr;
using testkit::TempDir;

// A file that can't be opened also reads as "", so absence is checked with fs::exists instead.
std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeText(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

TEST(Tail, KeepsTheNewest200LinesWithoutTheirLineFeeds) {
  Tail t;
  for (int i = 1; i <= 201; ++i) t.Add("line " + std::to_string(i));
  t.Add("two line feeds\n\n");
  auto lines = t.Lines();
  ASSERT_EQ(lines.size(), 200u);
  EXPECT_EQ(lines.front(), "line 3");
  EXPECT_EQ(lines.back(), "two line feeds");

  TempDir dir;
  t.Write(dir.path(), Bytes{1, 2, 3});
  const std::string log = readText(dir / "CRASHLOG.TXT");
  EXPECT_TRUE(log.starts_with("line 3\nline 4\n"));
  EXPECT_TRUE(log.ends_with("line 201\ntwo line feeds\n"));
  EXPECT_EQ(readText(dir / "CRASH.GAM"), std::string("\1\2\3"));
}

TEST(Prepare, TurnsALeftCrashIntoThePendingReportOnce) {
  TempDir dir;
  writeText(dir / "CRASH.TXT", "fatal: SIGSEGV");
  writeText(dir / "CRASHLOG.TXT", "last line\n");
  writeText(dir / "CRASH.GAM", "save");
  // A save from an earlier crash must be replaced by this one's, or the report would pair a text
  // with the wrong save.
  writeText(dir / "CRASHREP.GAM", "older save");
  Prepare(dir.path());
  EXPECT_EQ(readText(dir / "CRASHREP.TXT"),
            "fatal: SIGSEGV\n--- the game's last log lines ---\nlast line\n");
  EXPECT_EQ(readText(dir / "CRASHREP.GAM"), "save");
  for (const char* gone : {"CRASH.TXT", "CRASHLOG.TXT", "CRASH.GAM"}) {
    EXPECT_FALSE(fs::exists(dir / gone)) << gone;
  }
  // A start after a normal run leaves the pending report alone.
  writeText(dir / "CRASH.TXT", "");
  Prepare(dir.path());
  EXPECT_TRUE(Pending(dir.path()));
  EXPECT_EQ(readText(dir / "CRASHREP.GAM"), "save");
}

TEST(Prepare, CutsTheCrashTextAtOneMebibyteAndDropsAnOldSave) {
  TempDir dir;
  std::string big(3 << 20, 'x');
  // The first byte past the cap differs from the rest, so a cut one byte too late would show a
  // 'y'.
  big[kFileCap] = 'y';
  writeText(dir / "CRASH.TXT", big);
  // With an empty log the report must be the crash text alone, without the separator.
  writeText(dir / "CRASHLOG.TXT", "");
  writeText(dir / "CRASHREP.GAM", "save of an older crash");
  Prepare(dir.path());
  EXPECT_EQ(readText(dir / "CRASHREP.TXT"), std::string(kFileCap, 'x'));
  EXPECT_FALSE(fs::exists(dir / "CRASHREP.GAM"));  // this crash left no save
}

TEST(Start, AChildThatAbortsLeavesItsFaultForTheNextStart) {
  TempDir dir;
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // The child's handler writes the fault and raises the signal again with the default action, so
  // the parent sees a death by SIGABRT, not an exit.
  if (pid == 0) {
    Start(dir.path());
    std::abort();
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT);
  Start(dir.path());
  const std::string report = readText(dir / "CRASHREP.TXT");
  EXPECT_THAT(report, HasSubstr("starmantle: fatal: SIGABRT"));
  EXPECT_THAT(report, HasSubstr("backtrace:"));
  EXPECT_EQ(fs::file_size(dir / "CRASH.TXT"), 0u);  // this run's fault file
  // Start pointed this process's own fault output at the temporary directory; this closes that
  // file before the directory goes.
  setFaultFile(-1);
}

TEST(Report, PacksTheTextAndTheSaveAndDropRemovesThem) {
  TempDir dir;
  EXPECT_EQ(Report(dir.path(), "v0.9.12", "linux/amd64").error().text(), "crash: no report");
  writeText(dir / "CRASHREP.TXT", "what happened");
  auto r = Report(dir.path(), "v0.9.12", "linux/amd64");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->build, "v0.9.12");
  EXPECT_EQ(r->os, "linux/amd64");
  EXPECT_EQ(text(*gunzip(r->crash)), "what happened");
  EXPECT_FALSE(r->save);
  // The same pending text now gains a save, which Report picks up on its next call.
  writeText(dir / "CRASHREP.GAM", "save");
  r = Report(dir.path(), "v0.9.12", "linux/amd64");
  ASSERT_TRUE(r && r->save);
  EXPECT_EQ(text(*gunzip(*r->save)), "save");
  Drop(dir.path());
  EXPECT_FALSE(Pending(dir.path()));
  EXPECT_FALSE(fs::exists(dir / "CRASHREP.GAM"));
}

}  // namespace
}  // namespace starmantle::crash
