// exedata: builds the exe data extract (exedata.bin) from your own copy of
// the classic executable, for building into the program with
// -DSTARMANTLE_EXEDATA=<file>.
//
//   exedata [-estrings ESTRINGS.LBX] KYRSE2.EXE reads.txt exedata.bin

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.h"
#include "build.h"
#include "game/core/exe_image.h"

using namespace starmantle;

namespace {

// Returns the exit status 2 for a wrong command line, apart from the 1 that die gives for a failed
// step, so a calling script can tell them apart.
int usage() {
  std::fputs("usage: exedata [-estrings ESTRINGS.LBX] KYRSE2.EXE reads.txt exedata.bin\n", stderr);
  return 2;
}

int die(const Error& e) {
  std::fprintf(stderr, "exedata: %s\n", e.text().c_str());
  return 1;
}

}  // namespace

// Each step stops the program at its first error, and the output is written last, so a failed
// read, parse or build leaves an existing output file as it was.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string estrings;
  // The option is recognised in first place only. Once it and its value are erased, the three file
  // names stand at 0 to 2 either way.
  if (args.size() >= 2 && (args[0] == "-estrings" || args[0] == "--estrings")) {
    estrings = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() != 3) return usage();

  auto exe = base::readFile(args[0]);
  if (!exe) return die(exe.error());
  auto flat = game::relocated(std::move(*exe));
  if (!flat) return die(wrap(args[0], flat.error()));
  auto readsText = base::readFile(args[1]);
  if (!readsText) return die(readsText.error());
  auto reads = exedatatool::parseReads(
      std::string_view(reinterpret_cast<const char*>(readsText->data()), readsText->size()));
  if (!reads) return die(reads.error());
  // Stays empty without the option; buildExtract then refuses a list that names slot tables.
  std::vector<std::string> texts;
  if (!estrings.empty()) {
    auto lbx = base::readFile(estrings);
    if (!lbx) return die(lbx.error());
    auto t = exedatatool::eStringTable(*lbx);
    if (!t) return die(t.error());
    texts = std::move(*t);
  }
  auto built = exedatatool::buildExtract(*flat, *reads, texts);
  if (!built) return die(built.error());
  // Warnings do not change the exit status: the extract is still written, without the slots they
  // name.
  for (const auto& w : built->warnings) std::fprintf(stderr, "exedata: warning: %s\n", w.c_str());
  if (auto r = base::writeFileAtomic(args[2], built->extract); !r) return die(r.error());
  std::fprintf(stderr, "exedata: %zu ranges, %zu data bytes, %zu slots, %zu bytes written to %s\n",
               built->ranges, built->dataBytes, built->slots, built->extract.size(),
               args[2].c_str());
  return 0;
}
