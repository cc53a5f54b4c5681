/*
 * Writes a Frame to a byte stream as one block and reads one back in three steps: length, ids,
 * payload.
 */
#include "netplay/frame.h"

#include "netplay/errors.h"

namespace starmantle::netplay {

using base::fits;
using base::loadU16;
using base::loadU32;

Result<void> WriteFrame(base::Stream& w, const Frame& f) {
  if (f.Payload.size() > MaxPayload) return failf("netplay: payload of {} bytes", f.Payload.size());
  ByteWriter b(0);
  // The length counts the three ids but not itself: a payload of 10 bytes gives 16, and 20 bytes
  // leave in all.
  b.u32(static_cast<std::uint32_t>(f.Payload.size() + 6)).u16(f.ID).u16(f.From).u16(f.To);
  b.append(f.Payload);
  return w.write(b.bytes());
}

Result<Frame> ReadFrame(base::Stream& r) {
  std::uint8_t head[4];
  if (auto e = base::readFull(r, head); !e) return fail(e.error());
  std::uint32_t length = loadU32(head);
  if (length < MinFrameLength || length > MaxFrameLength) return fail(ErrBadFrame);
  std::uint8_t ids[6];
  // The length has been read by now, so an end of stream here cuts a frame and must not pass for a
  // clean end.
  if (auto e = base::readFull(r, ids); !e) {
    return fail(e.error().is(ErrEOF) ? ErrUnexpectedEOF : e.error());
  }
  Frame f;
  f.ID = loadU16(ids);
  f.From = loadU16(ids + 2);
  f.To = loadU16(ids + 4);
  f.Payload.resize(length - 6);
  if (auto e = base::readFull(r, f.Payload); !e) {
    return fail(e.error().is(ErrEOF) ? ErrUnexpectedEOF : e.error());
  }
  return f;
}

}  // namespace starmantle::netplay
