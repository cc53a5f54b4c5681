// Reads arbitrary bytes as a stream of lobby frames, then as one envelope:
// every frame gives an envelope or an error, and what decodes encodes again
// within the frame limit.
#include <cstdint>
#include <cstdlib>

#include "lobbynet/wire/wire.h"
#include "testkit/memory_conn.h"

namespace {

using namespace starmantle;

void reencode(const lobbynet::wire::Envelope& e) {
  testkit::MemoryConn sink;
  if (e.ByteSizeLong() <= lobbynet::wire::kMaxFrame && !lobbynet::wire::Write(sink, e))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  testkit::MemoryConn s(Bytes(data, data + size), 7);
  for (;;) {
    auto e = lobbynet::wire::Read(s);
    if (!e) break;
    reencode(*e);
  }
  lobbynet::wire::Envelope whole;
  if (whole.ParseFromArray(data, static_cast<int>(size))) reencode(whole);
  return 0;
}
