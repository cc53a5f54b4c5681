// Reads arbitrary bytes as a stream of lobby frames, then as one envelope:
// every frame gives an envelope or an error, and what decodes encodes again
// within the frame limit.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lobbynet/wire/wire.h"

namespace {

using namespace starmantle;

// The bytes of one input in uneven pieces, so reads are joined.
class Input final : public base::Stream {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  Result<std::size_t> read(std::span<std::uint8_t> buf) override {
    if (pos_ >= size_) return fail(base::ErrEOF);
    std::size_t n = std::min({buf.size(), size_ - pos_, std::size_t{1} + pos_ % 7});
    std::memcpy(buf.data(), data_ + pos_, n);
    pos_ += n;
    return n;
  }
  Result<void> write(base::ByteSpan) override { return {}; }
  Result<void> close() override { return {}; }

 private:
  const std::uint8_t* data_;
  std::size_t size_, pos_ = 0;
};

void reencode(const lobbynet::wire::Envelope& e) {
  Input sink(nullptr, 0);
  if (e.ByteSizeLong() <= lobbynet::wire::kMaxFrame && !lobbynet::wire::Write(sink, e))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input s(data, size);
  for (;;) {
    auto e = lobbynet::wire::Read(s);
    if (!e) break;
    reencode(*e);
  }
  lobbynet::wire::Envelope whole;
  if (whole.ParseFromArray(data, static_cast<int>(size))) reencode(whole);
  return 0;
}
