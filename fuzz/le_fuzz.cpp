// The LE reader on arbitrary bytes, in the order the game calls it: parse,
// settle the data-pages offset, lay out the flat image and relocate it.
#include <cstdint>

#include "le/image.h"

using namespace starmantle;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto img = le::Image::Parse(Bytes(data, data + size));
  if (!img) return 0;
  (void)img->EachFixup([](const le::Fixup&) { return true; });
  if (!img->SettleDataPage()) return 0;
  auto flat = img->BuildFlat();
  if (!flat) return 0;
  (void)img->Relocate(*flat);
  return 0;
}
