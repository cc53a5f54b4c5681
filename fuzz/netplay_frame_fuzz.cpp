// ReadFrame and the readers of the relay's control payloads on arbitrary
// bytes: the first byte picks the reader, the rest is its input.

#include <cstddef>
#include <cstdint>

#include "netplay/control.h"
#include "netplay/frame.h"
#include "testkit/memory_conn.h"

using namespace starmantle;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  ByteSpan in(data + 1, size - 1);
  switch (data[0] % 5) {
    case 0: {
      testkit::MemoryConn c(Bytes(in.begin(), in.end()), 1 + data[0] / 5);
      while (netplay::ReadFrame(c)) {
      }
      break;
    }
    case 1:
      (void)netplay::readHello(in);
      break;
    case 2:
      (void)netplay::readWelcome(in);
      break;
    case 3:
      (void)netplay::readMembers(in);
      break;
    case 4:
      (void)netplay::readLeft(in);
      break;
  }
  return 0;
}
