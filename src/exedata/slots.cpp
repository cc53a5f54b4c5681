/*
 * Resolves a string slot in two steps through one image: the four bytes at the slot give a
 * pointer, and the bytes it points to give the text to look up.
 */
#include "exedata/slots.h"

#include <algorithm>

namespace starmantle::exedata {

Result<PairedSlot> pairSlot(const le::Flat& image, std::uint32_t slot,
                            std::span<const std::string> eStrings) {
  const auto at = image.At(slot);
  if (!at || at->size() < 4) return failf("pointer at {:#x} is not in the image", slot);
  PairedSlot out;
  out.pointer = base::loadU32(at->data());
  const auto text = image.At(out.pointer);
  if (!text) {
    return failf("pointer at {:#x} points outside the image ({:#x})", slot, out.pointer);
  }
  const auto head = text->first(std::min<std::size_t>(text->size(), 256));
  out.text.assign(head.begin(), std::find(head.begin(), head.end(), 0));
  const auto equal = std::find(eStrings.begin(), eStrings.end(), out.text);
  // The number is the zero-based index; without a match it stays unset and the call still
  // succeeds.
  if (equal != eStrings.end()) out.number = static_cast<std::uint32_t>(equal - eStrings.begin());
  return out;
}

}  // namespace starmantle::exedata
