#pragma once

// The run-length difference code of the state transfer: a new broadcast
// image described against the previous one, which both sides keep.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "base/bytes.h"
#include "base/error.h"

namespace starmantle::game {

// The sender's and the receiver's buffer.
inline constexpr std::size_t kNetBufferSize = 921600;
// One chunk of a transfer.
inline constexpr std::size_t kNetChunk = 30720;

// Codes: 1 to 244 that many bytes equal to the previous image's, 246 to
// 254 code - 245 literal bytes, 255 the end.
inline constexpr std::uint8_t kDiffEnd = 255;

// Writes the code of the new image buffer[0, n) against prev behind it, at
// buffer[n, n + space); the length counts the end code. A previous image
// of another length, or a code that does not fit, is an error.
Result<std::size_t> makeDifferenceBuffer(ByteSpan prev, std::span<std::uint8_t> buffer,
                                         std::size_t n, std::size_t space,
                                         const std::function<void()>& update = {});

// Decodes the code buffer[position, end) against prev into buffer from out
// on, at most space bytes; the decoded length. Every copy is checked
// against the previous image, the code's end and the space.
Result<std::size_t> decodeDifferenceBuffer(ByteSpan prev, std::span<std::uint8_t> buffer,
                                           std::size_t position, std::size_t end, std::size_t out,
                                           std::size_t space,
                                           const std::function<void()>& update = {});

struct Game;

// Sends the current state to every other machine in chunks: the image
// itself when first, else its difference code against the last image.
// Errors are those of drawing a frame; a failure of the code ends the
// network game.
Result<void> broadcastGameDataDifferential(Game& g, bool first);

// Loads what arrived in the reception buffer (length bytes, first as the
// sender had it) into the State; a code or image that does not decode ends
// the network game. The answer is true.
bool decodeBroadcastGameDataDifferential(Game& g, std::size_t length, bool first);

}  // namespace starmantle::game
