// Opens arbitrary bytes as a Smacker video and decodes every frame it
// holds, up to a bound; a damaged file must end in an error, never in a
// read outside the file or a huge allocation.
#include <cstdint>
#include <cstdlib>

#include "smk/smk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace starmantle;
  auto v = smk::Open(ByteSpan(data, size));
  if (!v) return 0;
  if (v->Width > smk::kMaxWidth || v->Height > smk::kMaxHeight) std::abort();
  for (int k = 0; k < 64 && v->Next(); ++k) {
    if (v->Pixels.size() != std::size_t{v->Width} * v->Height) std::abort();
    for (const auto& t : v->Audio) {
      if (t.Samples.size() > smk::kMaxUnpacked + 4 && t.Compressed) std::abort();
    }
  }
  return 0;
}
