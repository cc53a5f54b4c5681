#pragma once

// The synthetic classic data of the fake KYRSE2.EXE: one row per classic
// address that the program reads, with invented values.

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/bytes.h"

namespace starmantle::fakegame {

struct ClassicValue {
  std::uint32_t address;
  Bytes bytes;
  std::string_view meaning;
};

// Every synthetic value by address. Later work that reads new addresses
// adds rows here, so that runs on a fakegame directory keep reaching its
// screens.
const std::vector<ClassicValue>& classicTable();

// The rows of the technology and equipment tables (tech.cpp), part of
// classicTable().
std::vector<ClassicValue> techValues();

// The fake executable: one data object over the classic data addresses,
// zero except where the table puts its values.
Bytes fakeExecutable();

}  // namespace starmantle::fakegame
