/*
 * Decodes SMK2 and SMK4 video from bytes in memory into colour indexes, a palette and sound
 * samples. Open checks the header and tables, builds the four picture trees and records where each
 * frame lies. Next then takes one frame at a time and hands on its parts in stored order: palette,
 * audio tracks, picture. Pixels and Palette carry over, since a frame may store just what changes,
 * so frames must be decoded in sequence. Errors travel back as Result values.
 */
#include "smk/smk.h"

#include <cstring>
#include <string_view>

namespace starmantle::smk {

namespace {

constexpr std::size_t kHeaderSize = 104;
constexpr int kMaxDepth8 = 32;
constexpr int kMaxDepth16 = 64;

// Indexed by bits 2 to 7 of a block type value: indexes 0 to 58 give runs of 1 to 59 blocks, and
// the last five jump from 128 to 2048.
constexpr std::array<std::uint32_t, 64> kRuns = {
    1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,  17,  18,  19,   20,  21, 22,
    23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38,  39,  40,  41,   42,  43, 44,
    45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 128, 256, 512, 1024, 2048};

enum Block { kMono = 0, kFull = 1, kVoid = 2, kSolid = 3 };

// A quoted string with escapes for quotes, backslashes and bytes that do
// not print, so a damaged signature reads plainly in the error.
std::string quote(std::string_view s) {
  static constexpr std::string_view kControl = "abtnvfr";  // bytes 7 to 13
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else if (c >= 7 && c <= 13) {
      out += '\\';
      out += kControl[c - 7];
    } else {
      out += fmt::format("\\x{:02x}", c);
    }
  }
  return out + "\"";
}

}  // namespace

// A first bit of 0 means no tree; a single leaf of value 0 then stands in, and get returns 0
// without reading a bit. Otherwise the tree follows and must end with a 0 bit.
Result<void> huff8::build(BitReader& r) {
  nodes.clear();
  if (!r.bit()) {
    nodes.push_back(node8{.leaf = true});
    return {};
  }
  if (auto root = rec(r, 0); !root) return tl::unexpected(root.error());
  if (r.bit()) return fail("smk: tree not terminated");
  return {};
}

// Reads the tree in preorder: a 1 bit is a branch followed by its left and right subtrees, a 0 bit
// a leaf followed by its value. Nodes are reached by index because the recursive calls grow the
// vector and may move it. Bits past the end are 0, so a truncated tree closes with leaves of 0.
Result<std::uint32_t> huff8::rec(BitReader& r, int depth) {
  if (depth > kMaxDepth8) return fail("smk: tree too deep");
  if (nodes.size() >= kMaxNodes8) return fail("smk: tree too large");
  auto idx = static_cast<std::uint32_t>(nodes.size());
  nodes.emplace_back();
  if (!r.bit()) {
    nodes[idx].leaf = true;
    nodes[idx].value = static_cast<std::uint8_t>(r.bits(8));
    return idx;
  }
  auto left = rec(r, depth + 1);
  if (!left) return left;
  auto right = rec(r, depth + 1);
  if (!right) return right;
  nodes[idx].left = *left;
  nodes[idx].right = *right;
  return idx;
}

std::uint8_t huff8::get(BitReader& r) const {
  if (nodes.empty()) return 0;
  std::uint32_t i = 0;
  while (!nodes[i].leaf) i = r.bit() ? nodes[i].right : nodes[i].left;
  return nodes[i].value;
}

// The stream holds a presence bit, the trees for low and high bytes, three 16-bit escape values,
// the main tree and a closing 0 bit. The escapes must be read before rec, which compares each leaf
// with them.
Result<void> huff16::build(BitReader& r) {
  nodes.clear();
  cache = {};
  escape = {};
  empty = !r.bit();
  if (empty) return {};
  huff8 lo, hi;
  if (auto ok = lo.build(r); !ok) return ok;
  if (auto ok = hi.build(r); !ok) return ok;
  for (auto& e : escape) e = static_cast<std::uint16_t>(r.bits(16));
  if (auto root = rec(r, lo, hi, 0); !root) return tl::unexpected(root.error());
  if (r.bit()) return fail("smk: tree not terminated");
  return {};
}

Result<std::uint32_t> huff16::rec(BitReader& r, const huff8& lo, const huff8& hi, int depth) {
  if (depth > kMaxDepth16) return fail("smk: tree too deep");
  if (nodes.size() >= kMaxNodes16) return fail("smk: tree too large");
  auto idx = static_cast<std::uint32_t>(nodes.size());
  nodes.emplace_back();
  if (!r.bit()) {
    std::uint8_t l = lo.get(r);
    std::uint8_t h = hi.get(r);
    auto v = static_cast<std::uint16_t>(l | (h << 8));
    node16& n = nodes[idx];
    n.leaf = true;
    n.value = v;
    for (std::uint8_t e = 0; e < 3; ++e) {
      if (v == escape[e]) {
        n.esc = static_cast<std::uint8_t>(e + 1);
        break;
      }
    }
    return idx;
  }
  auto left = rec(r, lo, hi, depth + 1);
  if (!left) return left;
  auto right = rec(r, lo, hi, depth + 1);
  if (!right) return right;
  nodes[idx].left = *left;
  nodes[idx].right = *right;
  return idx;
}

std::uint16_t huff16::get(BitReader& r) {
  if (empty || nodes.empty()) return 0;
  std::uint32_t i = 0;
  while (!nodes[i].leaf) i = r.bit() ? nodes[i].right : nodes[i].left;
  const node16& n = nodes[i];
  std::uint16_t v = n.esc ? cache[n.esc - 1] : n.value;
  // A value moves to the front even if it already sits further back: with a cache of 7, 5, 3, the
  // second escape gives 5 and leaves 5, 7, 5. Repeating the front value changes nothing.
  if (v != cache[0]) {
    cache[2] = cache[1];
    cache[1] = cache[0];
    cache[0] = v;
  }
  return v;
}

Result<void> Track::decode(ByteSpan data) {
  if (!Compressed) {
    Samples.assign(data.begin(), data.end());
    return {};
  }
  if (data.size() < 4) return fail("short compressed chunk");
  std::uint32_t unpacked = base::loadU32(data.data());
  if (unpacked > kMaxUnpacked) return failf("unpacked size {} is over the limit", unpacked);
  BitReader r(data.subspan(4));
  Samples.clear();
  if (!r.bit()) return {};
  bool stereo = r.bit(), bits16 = r.bit();
  if (stereo != Stereo || bits16 != Bits16) return fail("format differs from the header");
  const int channels = stereo ? 2 : 1;
  std::array<huff8, 4> h;
  for (int i = 0; i < channels * (bits16 ? 2 : 1); ++i) {
    if (auto ok = h[i].build(r); !ok) return ok;
  }
  std::array<std::uint16_t, 2> value{};
  for (int c = channels - 1; c >= 0; --c) {
    if (bits16) {
      std::uint32_t high = r.bits(8);
      value[c] = static_cast<std::uint16_t>((high << 8) | r.bits(8));
    } else {
      value[c] = static_cast<std::uint16_t>(r.bits(8));
    }
  }
  Samples.reserve(unpacked + 4);
  auto put = [&](int c) {
    Samples.push_back(static_cast<std::uint8_t>(value[c]));
    if (bits16) Samples.push_back(static_cast<std::uint8_t>(value[c] >> 8));
  };
  for (int c = 0; c < channels; ++c) put(c);
  // Each pass appends at least one byte, so the loop ends even when the bits have run out. The
  // decoded values are differences added with wrap-around: in 8 bits, 250 plus 10 becomes 4.
  for (int c = 0; Samples.size() < unpacked; c = (c + 1) % channels) {
    if (bits16) {
      std::uint32_t lo = h[2 * c].get(r);
      std::uint32_t hi = h[2 * c + 1].get(r);
      value[c] = static_cast<std::uint16_t>(value[c] + (lo | (hi << 8)));
    } else {
      value[c] = static_cast<std::uint8_t>(value[c] + h[c].get(r));
    }
    put(c);
  }
  return {};
}

Result<Video> Open(ByteSpan file) {
  if (file.size() < kHeaderSize) return fail("smk: short header");
  std::string_view sig(reinterpret_cast<const char*>(file.data()), 4);
  if (sig != "SMK2" && sig != "SMK4") return failf("smk: signature {}", quote(sig));
  const std::uint8_t* p = file.data();
  Video v;
  v.v4 = sig == "SMK4";
  v.Width = base::loadU32(p + 4);
  v.Height = base::loadU32(p + 8);
  v.Frames = base::loadU32(p + 12);
  auto rate = static_cast<std::int32_t>(base::loadU32(p + 16));
  v.Flags = base::loadU32(p + 20);
  if (rate > 0) {
    v.Period = std::chrono::milliseconds(rate);
  } else if (rate < 0) {
    // Negative rates count in units of 10 microseconds, so -6667 is 66.67 ms. Widening before the
    // sign change keeps the lowest 32-bit value from overflowing.
    v.Period = std::chrono::microseconds(-static_cast<std::int64_t>(rate) * 10);
  } else {
    v.Period = std::chrono::milliseconds(100);
  }
  for (int t = 0; t < 7; ++t) {
    std::uint32_t d = base::loadU32(p + 72 + 4 * t);
    Track& tr = v.Audio[t];
    tr.Compressed = d & 0x80000000u;
    tr.Present = d & 0x40000000u;
    tr.Bits16 = d & 0x20000000u;
    tr.Stereo = d & 0x10000000u;
    tr.Rate = d & 0xFFFFFFu;
  }
  if (v.Width > kMaxWidth || v.Height > kMaxHeight) {
    return failf("smk: a video of {}x{} is larger than the {}x{} page", v.Width, v.Height,
                 kMaxWidth, kMaxHeight);
  }
  std::uint64_t treeSize = base::loadU32(p + 52);
  std::uint64_t n = std::uint64_t{v.Frames} + (v.Flags & 1);
  // The sum is done in 64 bits and checked before the tables are sized, so a huge frame count
  // fails here instead of asking for memory. With 3 entries the trees start at 104 + 15 = 119.
  if (file.size() < kHeaderSize + 5 * n + treeSize) return fail("smk: short tables");
  v.sizes.resize(n);
  v.types.resize(n);
  for (std::uint64_t k = 0; k < n; ++k) {
    v.sizes[k] = base::loadU32(p + kHeaderSize + 4 * k);
    v.types[k] = p[kHeaderSize + 4 * n + k];
  }
  std::size_t treesAt = kHeaderSize + 5 * n;
  // One reader serves the four trees, each starting at the bit after the one before, so their
  // order in the array must match the file.
  BitReader r(file.subspan(treesAt, treeSize));
  for (huff16& t : v.trees) {
    if (auto ok = t.build(r); !ok) return tl::unexpected(ok.error());
  }
  v.offsets.resize(n + 1);
  std::uint64_t at = treesAt + treeSize;
  for (std::uint64_t k = 0; k < n; ++k) {
    v.offsets[k] = at;
    // The low two bits of a stored size are not part of the length: 1027 means 1024 bytes.
    at += v.sizes[k] & ~3u;
    if (at > file.size()) return fail("smk: frames past the end");
  }
  v.offsets[n] = at;
  v.data = file;
  v.Pixels.assign(std::size_t{v.Width} * v.Height, 0);
  return v;
}

// Frame moves on before decoding, so after a decoding error the next call goes to the following
// frame rather than trying the same one again.
Result<void> Video::Next() {
  if (Frame >= stored()) return fail("smk: no more frames");
  std::size_t k = Frame++;
  ByteSpan frame = data.subspan(offsets[k], offsets[k + 1] - offsets[k]);
  NewPal = false;
  for (Track& t : Audio) t.Samples.clear();
  std::uint8_t type = types[k];
  std::size_t pos = 0;
  if (type & 1) {
    if (frame.empty()) return fail("smk: empty palette chunk");
    // The length byte counts units of 4 bytes and includes itself: 3 means a 12-byte chunk with 11
    // bytes of palette data.
    std::size_t len = std::size_t{frame[0]} * 4;
    if (len == 0 || len > frame.size()) return fail("smk: bad palette chunk");
    palette(frame.subspan(1, len - 1));
    NewPal = true;
    pos = len;
  }
  for (int t = 0; t < 7; ++t) {
    if (!(type & (2 << t))) continue;
    if (frame.size() - pos < 4) return fail("smk: short audio chunk");
    std::uint32_t size = base::loadU32(frame.data() + pos);
    // size includes its own 4 bytes. The lower limit keeps size - 4 from wrapping; the upper keeps
    // pos within the frame, on which the subtraction for the next track relies.
    if (size < 4 || size > frame.size() - pos) return fail("smk: bad audio chunk");
    if (auto ok = Audio[t].decode(frame.subspan(pos + 4, size - 4)); !ok) {
      return failWrap(fmt::format("smk: frame {} track {}", k, t), ok.error());
    }
    pos += size;
  }
  return video(frame.subspan(pos));
}

void Video::palette(ByteSpan chunk) {
  // Copies read from the palette as it was before this chunk; taking them from Palette itself
  // could pick up entries already replaced.
  const std::array<std::uint8_t, 768> old = Palette;
  std::size_t i = 0;
  auto next = [&]() -> std::uint8_t { return i < chunk.size() ? chunk[i++] : (++i, 0); };
  unsigned idx = 0;
  while (idx < 256 && i < chunk.size()) {
    std::uint8_t b = next();
    // A byte of 0x83 leaves the next 4 entries as they are. In the branch below, 0x41 followed by
    // 10 copies old entries 10 and 11 to the current position.
    if (b & 0x80) {
      idx += (b & 0x7F) + 1u;
    } else if (b & 0x40) {
      unsigned src = next();
      for (unsigned n = (b & 0x3F) + 1u; n > 0 && idx < 256; --n, ++idx) {
        std::memcpy(&Palette[idx * 3], &old[src * 3], 3);
        src = (src + 1) & 0xFF;
      }
    } else {
      Palette[idx * 3] = b & 0x3F;
      Palette[idx * 3 + 1] = next() & 0x3F;
      Palette[idx * 3 + 2] = next() & 0x3F;
      ++idx;
    }
  }
}

Result<void> Video::video(ByteSpan bytes) {
  for (huff16& t : trees) t.cache = {};
  huff16& mmap = trees[0];
  huff16& mclr = trees[1];
  huff16& full = trees[2];
  huff16& type = trees[3];
  BitReader r(bytes);
  const std::size_t bw = Width / 4;
  const std::size_t blocks = bw * (Height / 4);
  const std::size_t stride = Width;
  auto at = [&](std::size_t blk) {
    return Pixels.data() + (blk / bw) * 4 * stride + (blk % bw) * 4;
  };
  std::size_t blk = 0;
  while (blk < blocks) {
    std::uint16_t t = type.get(r);
    // 0x2AEF, for instance, has low bits 3 for solid, run index 59 for 128 blocks, and colour 0x2A
    // in the high byte.
    std::size_t run = kRuns[(t >> 2) & 0x3F];
    switch (t & 3) {
      case kMono:
        for (; run > 0 && blk < blocks; --run, ++blk) {
          // The colour pair comes before the map in the stream. The map's lowest bit is the top
          // left pixel, and a set bit picks the high byte.
          std::uint16_t c = mclr.get(r);
          std::uint16_t m = mmap.get(r);
          auto hi = static_cast<std::uint8_t>(c >> 8), lo = static_cast<std::uint8_t>(c);
          std::uint8_t* out = at(blk);
          for (int y = 0; y < 4; ++y, out += stride) {
            for (int x = 0; x < 4; ++x, m >>= 1) out[x] = (m & 1) ? hi : lo;
          }
        }
        break;
      case kFull: {
        // One form for the whole run (0 plain, 1 doubled, 2 paired), read
        // before its first block as the files are written.
        int form = 0;
        if (v4) form = r.bit() ? 1 : r.bit() ? 2 : 0;
        for (; run > 0 && blk < blocks; --run, ++blk) {
          std::uint8_t* out = at(blk);
          auto row = [&](std::uint8_t* o, std::uint16_t a, std::uint16_t b) {
            // a fills pixels 0 and 1, b pixels 2 and 3, low byte first.
            o[0] = static_cast<std::uint8_t>(a);
            o[1] = static_cast<std::uint8_t>(a >> 8);
            o[2] = static_cast<std::uint8_t>(b);
            o[3] = static_cast<std::uint8_t>(b >> 8);
          };
          if (form == 0) {
            for (int y = 0; y < 4; ++y, out += stride) {
              // The right pair is stored first. Separate statements fix the reading order, which
              // arguments inside one call would not.
              std::uint16_t right = full.get(r);
              std::uint16_t left = full.get(r);
              row(out, left, right);
            }
          } else if (form == 1) {
            for (int y = 0; y < 4; y += 2) {
              std::uint16_t c = full.get(r);
              auto lo = static_cast<std::uint8_t>(c), hi = static_cast<std::uint8_t>(c >> 8);
              auto dbl = [&](std::uint8_t* o) { o[0] = o[1] = lo, o[2] = o[3] = hi; };
              dbl(out);
              dbl(out + stride);
              out += 2 * stride;
            }
          } else {
            for (int y = 0; y < 4; y += 2) {
              std::uint16_t a = full.get(r);
              std::uint16_t b = full.get(r);
              row(out, b, a);
              row(out + stride, b, a);
              out += 2 * stride;
            }
          }
        }
        break;
      }
      case kVoid:
        // Skipped blocks keep the pixels of the frame before, or the 0 that Open filled in. blk
        // may go beyond blocks here, which just ends the loop.
        blk += run;
        break;
      case kSolid: {
        auto c = static_cast<std::uint8_t>(t >> 8);
        for (; run > 0 && blk < blocks; --run, ++blk) {
          std::uint8_t* out = at(blk);
          for (int y = 0; y < 4; ++y, out += stride) std::memset(out, c, 4);
        }
        break;
      }
    }
  }
  return {};
}

}  // namespace starmantle::smk
