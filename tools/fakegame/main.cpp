// fakegame [--force] DIR: writes a synthetic game directory for tests and
// demos.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fakegame/fakegame.h"

namespace {

// The short text follows an error message on stderr; the full kUsage below goes to stdout when
// help is asked for.
constexpr const char* kUsageLine = "usage: fakegame [--force] DIR (--help tells more)\n";
constexpr const char* kUsage =
    "usage: fakegame [--force] DIR\n"
    "\n"
    "Writes a synthetic game directory into DIR (made when missing): invented\n"
    "archives, texts, sounds, saved games and executable data, enough for\n"
    "starmantle -game DIR to start. Nothing in it comes from the classic game.\n"
    "Its glyphs and labels are drawn from DejaVu Sans (Debian's fonts-dejavu-core)\n"
    "in /usr/share/fonts/truetype/dejavu, or in the folder FAKEGAME_FONT_DIR names.\n"
    "\n"
    "  --force     write even into a directory that already holds game files,\n"
    "              replacing those of the same names\n"
    "  -h, --help  print this help\n";

// Returns 2, which main passes on as the exit status, so a wrong command line can be told from a
// failed check or write, which exit with 1. kUsageLine brings its own newline.
int usageError(const std::string& message) {
  std::fprintf(stderr, "fakegame: %s\n%s", message.c_str(), kUsageLine);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool force = false;
  bool optionsEnd = false;
  // Collected rather than acted on at once, so that options may also follow DIR and the count is
  // judged after the loop.
  std::vector<std::string> dirs;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // A lone "-" counts as a directory name, and so does whatever follows "--": "fakegame --
    // --force" writes into a directory called "--force".
    if (optionsEnd || !a.starts_with('-') || a == "-") {
      dirs.emplace_back(a);
    } else if (a == "--") {
      optionsEnd = true;
    } else if (a == "-h" || a == "--help" || a == "-help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--force" || a == "-force") {
      force = true;
    } else {
      return usageError("unknown option " + std::string(a));
    }
  }
  if (dirs.size() != 1)
    return usageError(dirs.empty() ? "no directory given" : "more than one directory given");

  namespace fakegame = starmantle::fakegame;
  if (!force) {
    // There are three outcomes: the look itself failed, it found a game file and names it, or it
    // found none. The failure must be ruled out before *found is read.
    auto found = fakegame::gameFileIn(dirs[0]);
    if (!found) {
      std::fprintf(stderr, "%s\n", found.error().text().c_str());
      return 1;
    }
    if (*found) {
      std::fprintf(stderr,
                   "fakegame: %s already holds game files (%s); not writing over them. "
                   "Give --force to replace them.\n",
                   dirs[0].c_str(), (*found)->c_str());
      return 1;
    }
  }
  if (auto r = fakegame::write(dirs[0]); !r) {
    std::fprintf(stderr, "%s\n", r.error().text().c_str());
    return 1;
  }
  return 0;
}
