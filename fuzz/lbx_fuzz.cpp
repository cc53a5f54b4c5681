// Parses arbitrary bytes as an archive and reads every entry and table: any
// input must give an error or views that lie inside the file.
#include <cstdint>
#include <cstdlib>

#include "lbx/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace starmantle;
  auto a = lbx::Parse(Bytes(data, data + size));
  if (!a) return 0;
  const ByteSpan all = a->bytes();
  for (int i = -1; i <= a->Len(); ++i) {
    auto e = a->Entry(i);
    if (e && (e->data() < all.data() || e->data() + e->size() > all.data() + all.size())) {
      std::abort();
    }
    auto t = a->Table(i);
    if (t &&
        static_cast<std::size_t>(t->Count) * static_cast<std::size_t>(t->Size) != t->Data.size()) {
      std::abort();
    }
  }
  return 0;
}
