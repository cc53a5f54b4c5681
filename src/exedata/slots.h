#pragma once

// String slots: a classic string pointer paired with the E string that
// holds the same text. The extract builder pairs them ahead of time; the
// game pairs a slot the extract lacks the same way, from KYRSE2.EXE.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/error.h"
#include "le/image.h"

namespace starmantle::exedata {

struct PairedSlot {
  std::uint32_t pointer = 0;            // where the text lies
  std::string text;                     // up to its zero, at most 256 bytes
  std::optional<std::uint32_t> number;  // the first E string of equal text
};

// Reads the 32-bit pointer at slot in the relocated image and the text it
// points to, and finds the first E string equal to that text. Errors: the
// slot or the text lies outside the image.
Result<PairedSlot> pairSlot(const le::Flat& image, std::uint32_t slot,
                            std::span<const std::string> eStrings);

}  // namespace starmantle::exedata
