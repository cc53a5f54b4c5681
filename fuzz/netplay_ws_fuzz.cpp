// Reads arbitrary bytes as a gateway's answer to the opening handshake and
// as WebSocket frames to either side: every input ends in data or an error,
// and no read gives more than was asked.
#include <cstdint>
#include <cstdlib>

#include "netplay/websocket.h"
#include "testkit/memory_conn.h"

namespace {

using namespace starmantle;

void drain(base::Conn& c) {
  std::uint8_t buf[1024];
  for (;;) {
    auto n = c.read(buf);
    if (!n) return;
    if (*n == 0 || *n > sizeof buf) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (bool client : {true, false}) {
    netplay::wsConn ws(std::make_shared<testkit::MemoryConn>(Bytes(data, data + size), 13), client);
    drain(ws);
  }
  static const auto target = netplay::parseWebURL("ws://gw.example/relay?join=x");
  auto ws =
      netplay::wsHandshake(std::make_shared<testkit::MemoryConn>(Bytes(data, data + size), 13),
                           *target, "dGhlIHNhbXBsZSBub25jZQ==");
  if (ws) drain(**ws);
  netplay::parseWebURL(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
