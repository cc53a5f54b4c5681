/*
 * Sends the game state to the other machines and takes it in on the receiving side: whole the
 * first time, later as a run-length difference from the previous image. Each side keeps its last
 * image in the net record's prev, and a difference decodes correctly only while those copies
 * agree, so a whole transfer has to come first. The sender encodes the image and posts a chunk
 * count, then the chunks; the receiver decodes the collected bytes and checks the loaded state
 * before it replaces the running one.
 */
#include "game/netgame/state_transfer.h"

#include <algorithm>
#include <cstring>

#include "engine/engine.h"
#include "game/core/cformat.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/core/state_check.h"
#include "game/netgame/broadcast_image.h"
#include "game/netgame/net_message.h"
#include "game/netgame/net_record.h"
#include "game/netgame/record.h"

namespace starmantle::game {

namespace {

// The classic texts of the failures, by their report strings' defaults.
const char* const kDiskError = "modem disk file error";
const char* const kDiffError = "modem diff buffer error";

}  // namespace

// Expects the new image in the first n bytes of buffer, writes the code right behind it and
// returns the code's length, end mark included. Codes 1 to 244 stand for that many unchanged
// bytes; 245 + k is followed by k changed bytes, k being 1 to 9. With previous 1 2 3 4 5 6 and new
// 1 2 9 4 5 6 the code is 2, 246, 9, 3 and the end mark.
Result<std::size_t> makeDifferenceBuffer(ByteSpan prev, std::span<std::uint8_t> buffer,
                                         std::size_t n, std::size_t space,
                                         const std::function<void()>& update) {
  if (prev.size() != n) return fail(kDiskError);
  if (n > buffer.size()) return fail(kDiffError);
  const std::uint8_t* img = buffer.data();
  std::size_t w = n;
  const std::size_t limit = std::min(buffer.size(), n + space);
  auto put = [&](std::uint8_t code, std::size_t from, std::size_t count) {
    // Checked before anything is written, so a code and its literal bytes go in together or not at
    // all.
    if (w + 1 + count > limit) return false;
    buffer[w++] = code;
    // The literal bytes lie before w: the image sits in front of the code.
    std::memmove(buffer.data() + w, img + from, count);
    w += count;
    return true;
  };

  enum { Fresh, Equal, Literal } run = Fresh;
  std::size_t len = 0, start = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (update && (i & 255) == 0 && i > 0) update();
    const bool eq = img[i] == prev[i];
    switch (run) {
      case Fresh:
        run = eq ? Equal : Literal;
        start = i;
        len = 1;
        break;
      case Equal:
        if (eq) {
          // The current byte makes the run 244 long, the most one code can express, so the run is
          // written and the next byte starts a new one.
          if (len == 243) {
            if (!put(244, 0, 0)) return fail(kDiffError);
            run = Fresh;
          } else {
            ++len;
          }
        } else {
          if (!put(static_cast<std::uint8_t>(len), 0, 0)) return fail(kDiffError);
          run = Literal;
          start = i;
          len = 1;
        }
        break;
      case Literal:
        // A lone equal byte stays in the literal run, since breaking off for it would cost two
        // codes to save one byte. The run opened on a differing byte, so len is at least 2 here
        // and the literal written is not empty.
        if (eq && img[i - 1] == prev[i - 1]) {
          // Two equal bytes in a row end the literal run before the first.
          if (!put(static_cast<std::uint8_t>(245 + len - 1), start, len - 1))
            return fail(kDiffError);
          run = Equal;
          len = 2;
        } else if (len == 8) {
          if (!put(254, start, 9)) return fail(kDiffError);
          run = Fresh;
        } else {
          ++len;
        }
        break;
    }
  }
  bool ok = true;
  if (run == Equal) ok = put(static_cast<std::uint8_t>(len), 0, 0);
  // At most 8 bytes are left over, because the loop writes a run out at its ninth.
  if (run == Literal) ok = put(static_cast<std::uint8_t>(245 + len), start, len);
  if (!ok || !put(kDiffEnd, 0, 0)) return fail(kDiffError);
  return w - n;
}

// Reads the code between position and end and rebuilds the image from out onwards in the same
// buffer; the result is the image's length.
Result<std::size_t> decodeDifferenceBuffer(ByteSpan prev, std::span<std::uint8_t> buffer,
                                           std::size_t position, std::size_t end, std::size_t out,
                                           std::size_t space, const std::function<void()>& update) {
  end = std::min(end, buffer.size());
  // The output must start at or behind the code's end, or decoded bytes would overwrite codes not
  // yet read.
  if (out < end || out > buffer.size()) return fail("state transfer: the code overruns its buffer");
  space = std::min(space, buffer.size() - out);
  std::size_t e = 0, d = 0;
  for (std::size_t p = position; p < end;) {
    const std::uint8_t code = buffer[p++];
    // The end mark yields no bytes and does not stop the loop; reaching end does.
    if (code == kDiffEnd) continue;
    std::size_t k = 0;
    const std::uint8_t* from = nullptr;
    if (code <= 244) {
      k = code;
      if (e + k > prev.size())
        return fail("state transfer: the code reads past the previous state");
      from = prev.data() + e;
    } else {
      k = code - 245u;
      if (p + k > end) return fail("state transfer: the code overruns its buffer");
      from = buffer.data() + p;
      p += k;
    }
    if (d + k > space) return fail("state transfer: the code overruns its buffer");
    std::memcpy(buffer.data() + out + d, from, k);
    // Literals advance e too, as they replace the same number of previous bytes; this keeps the
    // next unchanged run aligned.
    e += k;
    d += k;
    if (update) update();
  }
  return d;
}

namespace {

// Empty without an engine, which the coders test for before calling. It captures a plain pointer,
// so it must not outlive the engine.
std::function<void()> stateTransferEngineUpdate(Game& g) {
  if (!g.e) return {};
  return [e = g.e.get()] { engine::ZelUpdate(*e); };
}

// One frame of the screen that runs, so that a transfer shows its progress.
Result<void> drawOneFrame(Game& g) {
  if (!g.e) return {};
  engine::Engine& e = *g.e;
  e.V.SetPageOff();
  if (e.f.autoActive && e.f.autoFn) {
    if (auto r = e.f.autoFn.Run(); !r) return r;
  }
  return engine::TogglePages(e);
}

}  // namespace

Result<void> broadcastGameDataDifferential(Game& g, bool first) {
  netGame& n = net(g);
  broadcastImage img = netBroadcastData(*g.state, g.settings, n.gameHostID());
  const std::size_t length = img.bytes.size();
  Bytes buffer(kNetBufferSize, 0);
  std::copy_n(img.bytes.begin(), std::min(length, kNetBufferSize), buffer.begin());
  ByteSpan out;
  std::vector<staleSpan> stale;
  // out views n.prev or buffer, so neither may change until the last chunk is sent. Only a whole
  // image has stale spans to pass on.
  if (first) {
    n.prev = img.bytes;
    out = ByteSpan(n.prev);
    stale = img.stale;
  } else {
    if (n.prev.size() != length) netEnd(g, netRString(g, 150, kDiskError));
    auto code = makeDifferenceBuffer(n.prev, buffer, length, kNetBufferSize - length,
                                     stateTransferEngineUpdate(g));
    if (!code) netEnd(g, netRString(g, 151, kDiffError));
    n.prev = std::move(img.bytes);
    out = ByteSpan(buffer).subspan(length, *code);
  }
  const std::size_t chunks = (out.size() + kNetChunk - 1) / kNetChunk;
  const std::uint8_t count[2] = {static_cast<std::uint8_t>(chunks),
                                 static_cast<std::uint8_t>(chunks >> 8)};
  zelSendMessageStale(g, kNetEveryone, 2, count);
  const std::string format = cFormat(netRString(g, 156, "sending chunk %d of %d\n"));
  for (std::size_t k = 1; k <= chunks; ++k) {
    const std::size_t at = (k - 1) * kNetChunk;
    const std::size_t len = std::min(kNetChunk, out.size() - at);
    n.tempString =
        cSprintf(format, {static_cast<std::int64_t>(k), static_cast<std::int64_t>(chunks)});
    if (auto r = drawOneFrame(g); !r) return r;
    std::vector<netSpan> spans;
    for (const staleSpan& sp : stale) {
      // Clips the span to this chunk and makes it relative to the chunk's start: for a chunk
      // covering 100 to 200, a span from 90 to 120 becomes 0 to 20.
      const std::size_t from = std::max<std::size_t>(sp.offset, at);
      const std::size_t to = std::min<std::size_t>(sp.offset + sp.length, at + len);
      if (from < to) spans.push_back({static_cast<int>(from - at), static_cast<int>(to - at)});
    }
    zelSendMessageStale(g, kNetEveryone, 3, out.subspan(at, len), spans);
  }
  return {};
}

bool decodeBroadcastGameDataDifferential(Game& g, std::size_t length, bool first) {
  netGame& n = net(g);
  if (n.recv.size() != kNetBufferSize) n.recv.assign(kNetBufferSize, 0);
  length = std::min(length, kNetBufferSize);
  Bytes image;
  if (first) {
    image.assign(n.recv.begin(), n.recv.begin() + static_cast<std::ptrdiff_t>(length));
  } else {
    // The image is decoded into the space of n.recv directly behind the received code.
    auto d = decodeDifferenceBuffer(n.prev, n.recv, 0, length, length, kNetBufferSize - length,
                                    stateTransferEngineUpdate(g));
    if (!d) netEnd(g, d.error().text());
    if (*d == 0) netEnd(g, "state transfer: the code decodes to nothing");
    const auto at = n.recv.begin() + static_cast<std::ptrdiff_t>(length);
    image.assign(at, at + static_cast<std::ptrdiff_t>(*d));
  }
  n.prev = std::move(image);
  if (g.e) engine::ZelUpdate(*g.e);
  // Read into copies, so that a refused state changes nothing of the game.
  auto fresh = std::make_unique<State>(*g.state);
  save::Settings settings = g.settings;
  auto loaded = loadBroadcastData(n.prev, *fresh, settings);
  if (loaded) {
    if (auto r = checkMessages(g, *fresh); !r) loaded = failWrap("state transfer", r.error());
  }
  if (!loaded) {
    Logf(g, "network game: {}", loaded.error().text());
    netEnd(g, loaded.error().text());
  }
  // Callers hold the State by reference: its contents are replaced.
  *g.state = std::move(*fresh);
  g.settings = settings;
  n.gameHostID() = loaded->gameHostID;
  n.netPlayerCount() = static_cast<std::uint8_t>(loaded->netPlayerCount);
  if (g.e) engine::ZelUpdate(*g.e);
  return true;
}

}  // namespace starmantle::game
