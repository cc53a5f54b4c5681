// The extract parser on arbitrary bytes; whatever it accepts must encode
// back to the same bytes.
#include <cstdint>
#include <cstdlib>

#include "exedata/extract.h"

using namespace starmantle;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteSpan in(data, size);
  auto e = exedata::parseExtract(in);
  if (!e) return 0;
  const Bytes again = exedata::encodeExtract(std::move(*e));
  if (!std::equal(in.begin(), in.end(), again.begin(), again.end())) std::abort();
  return 0;
}
