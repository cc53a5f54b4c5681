// Reads arbitrary bytes as a gateway's answer to the opening handshake and
// as WebSocket frames to either side: every input ends in data or an error,
// and no read gives more than was asked.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "netplay/websocket.h"

namespace {

using namespace starmantle;

// The bytes of one input in uneven pieces; writes are dropped.
class Input final : public base::Conn {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  Result<std::size_t> read(std::span<std::uint8_t> buf) override {
    if (pos_ >= size_) return fail(base::ErrEOF);
    std::size_t n = std::min({buf.size(), size_ - pos_, std::size_t{1} + pos_ % 13});
    std::memcpy(buf.data(), data_ + pos_, n);
    pos_ += n;
    return n;
  }
  Result<void> write(base::ByteSpan) override { return {}; }
  Result<void> close() override { return {}; }
  Result<void> setReadDeadline(Deadline) override { return {}; }
  Result<void> setWriteDeadline(Deadline) override { return {}; }
  std::string localAddr() const override { return ""; }
  std::string remoteAddr() const override { return ""; }

 private:
  const std::uint8_t* data_;
  std::size_t size_, pos_ = 0;
};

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
    netplay::wsConn ws(std::make_shared<Input>(data, size), client);
    drain(ws);
  }
  static const auto target = netplay::parseWebURL("ws://gw.example/relay?join=x");
  auto ws = netplay::wsHandshake(std::make_shared<Input>(data, size), *target,
                                 "dGhlIHNhbXBsZSBub25jZQ==");
  if (ws) drain(**ws);
  netplay::parseWebURL(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
