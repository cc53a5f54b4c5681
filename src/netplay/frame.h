#pragma once

// The frame that carries every message of a network game on a byte stream:
// a 32-bit little-endian length (6 + payload), then the message number,
// the sender and the receiver as 16-bit little-endian values, then the
// payload.

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "base/error.h"
#include "base/stream.h"

namespace starmantle::netplay {

// The destination that means every member but the sender.
inline constexpr std::uint16_t Broadcast = 0x7FFE;
inline constexpr std::size_t MaxPayload = 65535;
inline constexpr std::uint32_t MinFrameLength = 6;
inline constexpr std::uint32_t MaxFrameLength = 6 + MaxPayload;

struct Frame {
  std::uint16_t ID = 0;
  std::uint16_t From = 0;
  std::uint16_t To = 0;
  Bytes Payload;
};

// One frame in a single write; a payload over 65,535 bytes writes nothing.
Result<void> WriteFrame(base::Stream& w, const Frame& f);

// One frame. ErrEOF when the stream ends before the frame begins,
// ErrUnexpectedEOF inside it, ErrBadFrame for a length outside 6..65,541
// (read before anything is allocated).
Result<Frame> ReadFrame(base::Stream& r);

}  // namespace starmantle::netplay
