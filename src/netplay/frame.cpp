#include "netplay/frame.h"

#include <algorithm>
#include <cstring>

#include "netplay/errors.h"

namespace starmantle::netplay {

using base::fits;
using base::loadU16;
using base::loadU32;

Result<void> WriteFrame(Writer& w, const Frame& f) {
  if (f.Payload.size() > MaxPayload) return failf("netplay: payload of {} bytes", f.Payload.size());
  ByteWriter b(0);
  b.u32(static_cast<std::uint32_t>(f.Payload.size() + 6)).u16(f.ID).u16(f.From).u16(f.To);
  b.append(f.Payload);
  return w.Write(b.bytes());
}

Result<void> readFull(Reader& r, std::span<std::uint8_t> buf) {
  std::size_t got = 0;
  while (got < buf.size()) {
    auto n = r.Read(buf.subspan(got));
    if (!n) {
      if (n.error().is(ErrEOF) && got > 0) return fail(ErrUnexpectedEOF);
      return fail(n.error());
    }
    got += *n;
  }
  return {};
}

Result<Frame> ReadFrame(Reader& r) {
  std::uint8_t head[4];
  if (auto e = readFull(r, head); !e) return fail(e.error());
  std::uint32_t length = loadU32(head);
  if (length < MinFrameLength || length > MaxFrameLength) return fail(ErrBadFrame);
  std::uint8_t ids[6];
  if (auto e = readFull(r, ids); !e) {
    return fail(e.error().is(ErrEOF) ? ErrUnexpectedEOF : e.error());
  }
  Frame f;
  f.ID = loadU16(ids);
  f.From = loadU16(ids + 2);
  f.To = loadU16(ids + 4);
  f.Payload.resize(length - 6);
  if (auto e = readFull(r, f.Payload); !e) {
    return fail(e.error().is(ErrEOF) ? ErrUnexpectedEOF : e.error());
  }
  return f;
}

Result<std::size_t> BytesReader::Read(std::span<std::uint8_t> buf) {
  if (pos_ >= data_.size()) return fail(ErrEOF);
  std::size_t n = std::min(buf.size(), data_.size() - pos_);
  std::memcpy(buf.data(), data_.data() + pos_, n);
  pos_ += n;
  return n;
}

}  // namespace starmantle::netplay
