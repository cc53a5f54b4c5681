#pragma once

// The classic reads that no row of the fake game's table serves, gathered
// from the log while the record lives: what tools/exedata/reads.txt and the
// fake game would both lack (the exedata test holds the two together).

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.h"
#include "fakegame/classic.h"

namespace starmantle::game {

class ExeMisses {
 public:
  ExeMisses() {
    base::setLogWriter([this](std::string_view line) {
      const auto at = line.find("reads.txt: ");
      if (at == std::string_view::npos) return;
      unsigned address = 0, length = 0;
      if (std::sscanf(std::string(line.substr(at + 11)).c_str(), "%x %u", &address, &length) != 2)
        return;
      for (const fakegame::ClassicValue& v : fakegame::classicTable())
        if (v.address <= address && address + length <= v.address + v.bytes.size()) return;
      missed_.emplace_back(line);
    });
  }
  ~ExeMisses() { base::setLogWriter(nullptr); }
  ExeMisses(const ExeMisses&) = delete;
  ExeMisses& operator=(const ExeMisses&) = delete;

  // The first miss, or "".
  std::string first() const { return missed_.empty() ? std::string() : missed_.front(); }

 private:
  std::vector<std::string> missed_;
};

}  // namespace starmantle::game
