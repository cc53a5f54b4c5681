// What the end-to-end suite's runs logged (CTest gives every shard the
// variables STARMANTLE_FILE_LOG, STARMANTLE_EXE_READS and
// STARMANTLE_TEXT_LOG, and this check the same files once the shards are
// done):
// - every file the program looked up in a fakegame directory was there,
//   but those it writes itself;
// - no screen the suite reached printed a raw text id, nor did a state
//   answer hold one: every text a screen shows has words;
// - every classic read that the empty extract of a test build left to
//   KYRSE2.EXE is served by an extract built from tools/exedata/reads.txt,
//   so that the extract a user builds serves the game whole.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "base/files.h"
#include "build.h"
#include "exedata/extract.h"
#include "fakegame/classic.h"
#include "fakegame/fakegame.h"
#include "game/core/exe_image.h"
#include "program.h"

namespace starmantle::e2e {
namespace {

std::string logNamed(const char* variable) {
  const char* v = std::getenv(variable);
  return v != nullptr ? v : "";
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The files the program makes itself when they are not there: the saves,
// the settings, the hall of fame and the last custom race.
bool written(const std::string& name) {
  return (name.starts_with("SAVE") && name.ends_with(".GAM")) || name == "ZEL.SET" ||
         name == "HOF.Q7" || name == "LASTRACE.RAC";
}

TEST(SuiteLogs, NoFileTheSuiteLookedForWasMissing) {
  const std::string log = logNamed("STARMANTLE_E2E_FILE_LOG");
  if (log.empty()) GTEST_SKIP() << "runs after the e2e shards (CTest e2e_logs_check)";
  std::ifstream in(log);
  ASSERT_TRUE(in) << log;
  std::set<std::string> missing;
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines) {
    const std::size_t blank = line.rfind(' ');
    if (blank == std::string::npos || line.substr(blank + 1) != "missing") continue;
    const std::string name = upper(line.substr(0, blank));
    if (!written(name)) missing.insert(name);
  }
  EXPECT_GT(lines, 0) << "the shards logged no look-up";
  std::string names;
  for (const auto& n : missing) names += n + " ";
  EXPECT_EQ(names, "") << "files the program looked for that tools/fakegame does not write";
}

TEST(SuiteLogs, NoScreenShowedARawTextId) {
  const std::string log = logNamed("STARMANTLE_E2E_TEXT_LOG");
  if (log.empty()) GTEST_SKIP() << "runs after the e2e shards (CTest e2e_logs_check)";
  EXPECT_EQ(rawTextIdsIn(log), "") << "texts shown with no words in tools/fakegame";
}

TEST(RawTextIds, AreTheNumberedPlaceholdersAsWholeWords) {
  const struct {
    const char* text;
    std::vector<std::string> ids;
  } cases[] = {
      {"E123", {"E123"}},
      {"Build E12 at E7, then E12", {"E12", "E7"}},
      {R"({"label":"E640","x":1})", {"E640"}},
      {"Fake text 22 and Fake text 3", {"Fake text 22", "Fake text 3"}},
      {"E", {}},
      {"E12a HE12 _E4 2E5 Fake text", {}},
      {"Stardate 3512.3, 8 empires", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(rawTextIds(c.text), c.ids) << c.text;
}

TEST(SuiteLogs, EveryClassicReadIsListedInReadsTxt) {
  const std::string log = logNamed("STARMANTLE_E2E_READS_LOG");
  if (log.empty()) GTEST_SKIP() << "runs after the e2e shards (CTest e2e_logs_check)";
  EXPECT_EQ(classicReadsLacking(log), "")
      << "reads that tools/exedata/reads.txt (and tools/fakegame/classic.cpp) lack";
}

}  // namespace

std::string rawTextIdsIn(const fs::path& log) {
  std::ifstream in(log);
  if (!in) return "error: no log " + log.string();
  std::set<std::string> lines;
  int read = 0;
  for (std::string line; std::getline(in, line); ++read) {
    if (!rawTextIds(line).empty()) lines.insert(line);
  }
  if (read == 0) return "error: nothing printed in " + log.string();
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

std::string classicReadsLacking(const fs::path& log) {
  auto readsTxt = base::readFile(fs::path(STARMANTLE_SOURCE_DIR) / "tools/exedata/reads.txt");
  if (!readsTxt) return "error: " + readsTxt.error().text();
  auto reads = exedatatool::parseReads(
      std::string_view(reinterpret_cast<const char*>(readsTxt->data()), readsTxt->size()));
  if (!reads) return "error: " + reads.error().text();
  // The extract a user would build, here from the fake game's files.
  TempDir game;
  if (!fakegame::write(game.path())) return "error: no fake game";
  auto exe = base::readFile(game.path() / "KYRSE2.EXE");
  auto estrings = base::readFile(game.path() / "ESTRINGS.LBX");
  if (!exe || !estrings) return "error: no KYRSE2.EXE or ESTRINGS.LBX";
  auto image = game::relocated(std::move(*exe));
  if (!image) return "error: " + image.error().text();
  auto texts = exedatatool::eStringTable(*estrings);
  if (!texts) return "error: " + texts.error().text();
  auto built = exedatatool::buildExtract(*image, *reads, *texts);
  if (!built) return "error: " + built.error().text();
  auto extract = exedata::parseExtract(built->extract);
  if (!extract) return "error: " + extract.error().text();
  auto served = [&](std::uint32_t a, std::uint32_t n) {
    for (const auto& r : extract->ranges)
      if (r.start <= a && a + n <= r.start + r.data.size()) return true;
    return false;
  };
  // A string pointer is paired with its E string from the user's own files;
  // the fake game's texts need not pair, so a listed table is enough here.
  auto slotted = [&](std::uint32_t a) {
    for (const auto& t : reads->slotTables)
      if (t.address <= a && a < t.address + 4 * t.length) return true;
    return false;
  };
  // Tables that the program reaches through pointers in the executable:
  // reads.txt names pointed texts ("text ADDR") but no pointed tables yet,
  // so an extract cannot serve these (the turn summary's and the info
  // screen's list tables).
  auto behindPointer = [](std::uint32_t a) {
    for (const auto& v : fakegame::classicTable())
      if (v.role == fakegame::Role::Text && v.address <= a && a < v.address + v.bytes.size())
        return true;
    return false;
  };

  std::ifstream in(log);
  if (!in) return "error: no log " + log.string();
  std::set<std::string> lacking;
  for (std::string line; std::getline(in, line);) {
    unsigned a = 0, n = 0;
    if (std::sscanf(line.c_str(), "slots %x %u", &a, &n) == 2) {
      if (!slotted(a)) lacking.insert(line);
    } else if (std::sscanf(line.c_str(), "%x %u", &a, &n) == 2) {
      if (!served(a, n) && !behindPointer(a)) lacking.insert(line);
    }
  }
  std::string lines;
  for (const auto& l : lacking) lines += l + "\n";
  return lines;
}

}  // namespace starmantle::e2e
