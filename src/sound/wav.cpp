/*
 * Reads PCM sound out of RIFF WAVE files without copying the samples, and copies them when a wave
 * has to grow or outlive its file. ParseWAV walks the chunks and hands the data chunk to the Wave
 * as a view; append goes through detach first.
 */
#include "sound/wav.h"

#include <cstring>

namespace starmantle::sound {

void Wave::detach() {
  // Without this return a second call would replace the owned samples with the empty view.
  if (owned_) return;
  own_.assign(view_.begin(), view_.end());
  view_ = {};
  owned_ = true;
}

void Wave::append(ByteSpan samples) {
  // Must come first: inserting into own_ while the wave is still a view would lose the viewed
  // samples.
  detach();
  own_.insert(own_.end(), samples.begin(), samples.end());
}

std::size_t Wave::frameSize() const {
  if (Channels <= 0 || Bits <= 0) return 0;
  return static_cast<std::size_t>(Channels) * static_cast<std::size_t>(Bits) / 8;
}

std::size_t Wave::frames() const {
  std::size_t fs = frameSize();
  return fs == 0 ? 0 : Data().size() / fs;
}

Result<Wave> ParseWAV(ByteSpan file) {
  if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 ||
      std::memcmp(file.data() + 8, "WAVE", 4) != 0) {
    return fail("sound: not a RIFF WAVE file");
  }
  Wave w;
  bool haveFmt = false, haveData = false;
  std::size_t off = 12;
  // off never passes the end of the file, so the subtraction cannot wrap.
  while (file.size() - off >= 8) {
    const std::uint8_t* id = file.data() + off;
    std::size_t size = base::loadU32(id + 4);
    std::size_t left = file.size() - off - 8;
    std::size_t n = size < left ? size : left;
    ByteSpan body = file.subspan(off + 8, n);
    if (std::memcmp(id, "data", 4) == 0) {
      w.setData(body);
      haveData = true;
    } else if (std::memcmp(id, "fmt ", 4) == 0) {
      if (n < 16) return fail("sound: short fmt chunk");
      unsigned tag = base::loadU16(body.data());
      if (tag != 1) return failf("sound: format tag {}, want PCM", tag);
      w.Channels = base::loadU16(body.data() + 2);
      w.Rate = base::loadU32(body.data() + 4);
      w.Bits = base::loadU16(body.data() + 14);
      haveFmt = true;
    }
    // A cut-off chunk ends the file; the pad byte may be missing too.
    std::size_t next = 8 + n + (n & 1);
    if (next > file.size() - off) break;
    off += next;
  }
  if (!haveFmt || !haveData) return fail("sound: no fmt or data chunk");
  if (w.Bits != 8 && w.Bits != 16) return failf("sound: {}-bit samples", w.Bits);
  return w;
}

}  // namespace starmantle::sound
