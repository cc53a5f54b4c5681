#pragma once

#include <array>
#include <cstdint>

namespace starmantle::game {

// Where the computer players' 25 analysis tables lie in their arena block:
// each table follows a 12-byte header and is padded to 4 bytes. Address is
// the classic flat address of the classic pointer variable for the table.
struct AnalysisTable {
  std::uint32_t Address;
  std::uint32_t Size;
  std::uint32_t Offset;
};

inline constexpr int kAnalysisTableCount = 25;

inline constexpr std::array<AnalysisTable, kAnalysisTableCount> kAnalysisTables = [] {
  constexpr std::uint32_t sizes[kAnalysisTableCount] = {
      8000, 8000, 4000, 5760,   2304, 2304, 41472, 165888, 36000, 72000, 184320, 1750, 464,
      3528, 72,   72,   184320, 5760, 720,  576,   1000,   1168,  168,   24016,  2000};
  constexpr std::uint32_t addresses[kAnalysisTableCount] = {
      0x1AA1DC, 0x1AA1F4, 0x1AA1FC, 0x1AA1BC, 0x1AA210, 0x1AA1E0, 0x1AA1E8, 0x1AA1B8, 0x1AA1B4,
      0x1AA1C0, 0x1AA208, 0x1AA1EC, 0x1AA204, 0x1AA1F8, 0x1AA214, 0x1AA200, 0x1AA1F0, 0x1AA1E4,
      0x1AA1D8, 0x1AA20C, 0x1AA1D4, 0x1AA1C8, 0x1AA1D0, 0x1AA1C4, 0x1AA1CC};
  std::array<AnalysisTable, kAnalysisTableCount> t{};
  std::uint32_t at = 12;
  for (int k = 0; k < kAnalysisTableCount; ++k) {
    t[k] = {addresses[k], sizes[k], at};
    at += 12 + (sizes[k] + 3) / 4 * 4;
  }
  return t;
}();

}  // namespace starmantle::game
