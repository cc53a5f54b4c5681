#pragma once

// The classic reads that no row of the fake game's table serves, gathered
// while the record lives from the list of reads that the built-in extract
// lacked (the variable STARMANTLE_EXE_READS): what tools/exedata/reads.txt
// and the fake game would both lack (the exedata test holds the two
// together).

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fakegame/classic.h"
#include "testkit/temp_dir.h"

namespace starmantle::game {

class ExeMisses {
 public:
  ExeMisses() { ::setenv("STARMANTLE_EXE_READS", (dir_.path() / "reads").c_str(), 1); }
  ~ExeMisses() { ::unsetenv("STARMANTLE_EXE_READS"); }
  ExeMisses(const ExeMisses&) = delete;
  ExeMisses& operator=(const ExeMisses&) = delete;

  // The first miss ("ADDR LEN"), or "".
  std::string first() const {
    std::ifstream in(dir_.path() / "reads");
    for (std::string line; std::getline(in, line);) {
      unsigned address = 0, length = 0;
      if (std::sscanf(line.c_str(), "%x %u", &address, &length) != 2) continue;
      bool served = false;
      for (const fakegame::ClassicValue& v : fakegame::classicTable())
        served = served || (v.address <= address && address + length <= v.address + v.bytes.size());
      if (!served) return line;
    }
    return {};
  }

 private:
  testkit::TempDir dir_;
};

}  // namespace starmantle::game
