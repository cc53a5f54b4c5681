/*
 * Encodes a synthetic Smacker video as a complete file in memory. smkFile works in two passes: the
 * first turns each picture into a list of steps and gathers the values the four trees must hold,
 * the second writes the palette, audio and video chunks. The trees are built between the two,
 * since a tree is made from the values it will code. walk gives Tree8 and Tree16 their codes, and
 * BitWriter sets the bit order. Header, size lists and tree data are joined to the frames last,
 * when their sizes are known.
 */
#include "testkit/smk_writer.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

namespace starmantle::testkit {

// A zero byte is added whenever the position reaches a byte's start, so the unused high bits of
// the last byte stay 0. Writing 1, 0, 1 gives 0x05.
BitWriter& BitWriter::bit(unsigned b) {
  if ((pos_ & 7) == 0) buf_.push_back(0);
  if (b & 1) buf_.back() |= static_cast<std::uint8_t>(1u << (pos_ & 7));
  ++pos_;
  return *this;
}

BitWriter& BitWriter::bits(std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) bit((v >> i) & 1);
  return *this;
}

namespace {

// bits holds the path from the root with the first branch in bit 0, so put can send it lowest bit
// first.
struct Code {
  std::uint32_t bits = 0;
  int len = 0;
};

// A balanced tree over the leaves in order: each inner node splits its
// leaves in half. visit(leaf index, code) is called for every leaf, and w
// (when given) receives the node list with leaf(w, index) writing a leaf's
// value.
template <class Leaf>
void walk(std::size_t lo, std::size_t hi, Code code, BitWriter* w, const Leaf& leaf,
          std::vector<Code>& codes) {
  // The range must hold at least one leaf, as an empty one would be halved without end; the trees
  // return early when they have none. Three leaves get the paths 0, 10 and 11.
  if (hi - lo == 1) {
    codes[lo] = code;
    if (w) {
      w->bit(0);
      leaf(*w, lo);
    }
    return;
  }
  // The node list is written parent first: a 1 for an inner node, then its whole left part, then
  // its right; a leaf is a 0 and its value.
  if (w) w->bit(1);
  std::size_t mid = lo + (hi - lo) / 2;
  walk(lo, mid, Code{code.bits, code.len + 1}, w, leaf, codes);
  walk(mid, hi, Code{code.bits | (1u << code.len), code.len + 1}, w, leaf, codes);
}

void put(BitWriter& w, Code c) { w.bits(c.bits, c.len); }

// A tree of byte values. The leaves are sorted, so encode finds a value by binary search and uses
// the same index in codes_.
class Tree8 {
 public:
  explicit Tree8(std::set<std::uint8_t> values) {
    if (values.empty() || (values.size() == 1 && *values.begin() == 0)) return;  // absent: 0
    // Two leaves at least, so that every value has a code of one bit or more.
    if (values.size() == 1) values.insert(*values.begin() ^ 1);
    leaves_.assign(values.begin(), values.end());
    codes_.resize(leaves_.size());
    walk(0, leaves_.size(), Code{}, nullptr, noLeaf, codes_);
  }
  void write(BitWriter& w) const {
    if (leaves_.empty()) {
      w.bit(0);
      return;
    }
    // walk fills in a code list on every run; this one is dropped, as codes_ already holds the
    // same codes.
    std::vector<Code> codes(leaves_.size());
    w.bit(1);
    walk(
        0, leaves_.size(), Code{}, &w,
        [&](BitWriter& out, std::size_t i) { out.bits(leaves_[i], 8); }, codes);
    w.bit(0);
  }
  void encode(BitWriter& w, std::uint8_t v) const {
    // An absent tree stands for the value 0, which then costs no bits.
    if (leaves_.empty()) {
      if (v != 0) throw std::logic_error("smk writer: value not in tree");
      return;
    }
    auto it = std::lower_bound(leaves_.begin(), leaves_.end(), v);
    if (it == leaves_.end() || *it != v) throw std::logic_error("smk writer: value not in tree");
    put(w, codes_[it - leaves_.begin()]);
  }

 private:
  static void noLeaf(BitWriter&, std::size_t) {}
  std::vector<std::uint8_t> leaves_;
  std::vector<Code> codes_;
};

// A tree of 16-bit values, each leaf written as a low and a high byte through lo_ and hi_. With
// escapes on, the last three leaves stand for recently coded values, so a repeat is coded by its
// place in the cache. encode changes that cache, so values must be encoded in the order they will
// be decoded.
class Tree16 {
 public:
  Tree16(const std::set<std::uint16_t>& used, bool escapes) : lo_({}), hi_({}) {
    std::set<std::uint16_t> values = used;
    if (values.empty()) return;  // empty tree
    // Escape values (and a spare leaf) are values the picture does not use.
    std::array<std::uint16_t, 4> spare{};
    // The search runs down from 0xFFFF: if only 0xFFFE is taken, the spares are 0xFFFF, 0xFFFD,
    // 0xFFFC and 0xFFFB.
    std::uint16_t e = 0xFFFF;
    for (auto& s : spare) {
      while (values.count(e)) --e;
      s = e--;
    }
    std::copy(spare.begin(), spare.begin() + 3, escape_.begin());
    escapesUsed_ = escapes;
    leaves_.assign(values.begin(), values.end());
    // The escapes go behind the sorted values and are not sorted in, so encode can search the part
    // before them and reach them by counting from the end.
    if (escapes) {
      leaves_.insert(leaves_.end(), escape_.begin(), escape_.end());
    } else if (leaves_.size() == 1) {
      leaves_.push_back(spare[3]);  // a second leaf that is no escape
      std::sort(leaves_.begin(), leaves_.end());
    }
    // The byte trees must cover the escape and spare leaves too, since write codes those through
    // them like the others.
    std::set<std::uint8_t> los, his;
    for (auto v : leaves_) {
      los.insert(static_cast<std::uint8_t>(v));
      his.insert(static_cast<std::uint8_t>(v >> 8));
    }
    lo_ = Tree8(los);
    hi_ = Tree8(his);
    codes_.resize(leaves_.size());
    walk(
        0, leaves_.size(), Code{}, nullptr, [](BitWriter&, std::size_t) {}, codes_);
  }

  // A tree of n leaves has n - 1 inner nodes, so 5 leaves make 9 nodes; an empty tree counts as
  // one.
  std::size_t nodes() const { return leaves_.empty() ? 1 : 2 * leaves_.size() - 1; }

  void write(BitWriter& w) const {
    if (leaves_.empty()) {
      w.bit(0);
      return;
    }
    w.bit(1);
    lo_.write(w);
    hi_.write(w);
    // The markers are written even with escapes off. They then match no leaf, so no code is taken
    // for an escape.
    for (auto e : escape_) w.bits(e, 16);
    std::vector<Code> codes(leaves_.size());
    walk(
        0, leaves_.size(), Code{}, &w,
        [&](BitWriter& out, std::size_t i) {
          lo_.encode(out, static_cast<std::uint8_t>(leaves_[i]));
          hi_.encode(out, static_cast<std::uint8_t>(leaves_[i] >> 8));
        },
        codes);
    w.bit(0);
  }

  void reset() { cache_ = {}; }

  void encode(BitWriter& w, std::uint16_t v) {
    // leaves_.size() means not found yet. The cache is tried first: 7, 7 is coded as the leaf of 7
    // and then the first escape. After a reset the cache holds zeros, so with escapes on a leading
    // 0 goes through an escape too.
    std::size_t leaf = leaves_.size();
    if (escapesUsed_) {
      for (std::size_t i = 0; i < 3; ++i) {
        if (cache_[i] == v) {
          leaf = leaves_.size() - 3 + i;
          break;
        }
      }
    }
    if (leaf == leaves_.size()) {
      auto end = leaves_.end() - (escapesUsed_ ? 3 : 0);
      auto it = std::lower_bound(leaves_.begin(), end, v);
      if (it == end || *it != v) throw std::logic_error("smk writer: value not in tree");
      leaf = static_cast<std::size_t>(it - leaves_.begin());
    }
    put(w, codes_[leaf]);
    // This runs after an escape as well, because the decoder moves its cache by the same rule.
    // After 7, 9, 7 it holds 7, 9, 7.
    if (v != cache_[0]) cache_ = {v, cache_[0], cache_[1]};
  }

 private:
  std::vector<std::uint16_t> leaves_;  // the values in order, then the escapes
  std::array<std::uint16_t, 3> escape_{};
  std::array<std::uint16_t, 3> cache_{};
  bool escapesUsed_ = false;
  Tree8 lo_, hi_;
  std::vector<Code> codes_;
};

// The run lengths a type step can name by index. They must stay in rising order, as the search for
// the longest fit keeps the last one that is not too long.
constexpr std::array<std::uint32_t, 64> kRuns = {
    1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,  17,  18,  19,   20,  21, 22,
    23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38,  39,  40,  41,   42,  43, 44,
    45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 128, 256, 512, 1024, 2048};

enum Tree { kMap = 0, kColour = 1, kFull = 2, kType = 3 };

// One step of a frame's video data: a code of a tree, or a raw bit.
struct Op {
  int tree;  // -1: raw bit
  std::uint16_t value;
};

struct Block {
  int kind;  // 0 mono, 1 full, 2 void, 3 solid
  int form;  // full: 0 plain, 1 doubled, 2 paired; solid: the colour
  std::array<std::uint8_t, 16> px;
};

// The first pixel goes in the low byte: pair(0x12, 0x34) is 0x3412.
std::uint16_t pair(std::uint8_t lo, std::uint8_t hi) {
  return static_cast<std::uint16_t>(lo | (hi << 8));
}

// Sorts the picture's 4x4 blocks into kinds, joins like neighbours into runs and lists the steps
// for each run. The block counts round down, so a picture is covered in full only when both sides
// are multiples of 4.
std::vector<Op> videoOps(const SmkVideo& v, const Bytes& pixels, const Bytes* prev) {
  const std::size_t bw = v.width / 4, bh = v.height / 4;
  if (pixels.size() != std::size_t{v.width} * v.height) {
    throw std::logic_error("smk writer: picture size differs from the video's");
  }
  std::vector<Block> blocks;
  for (std::size_t by = 0; by < bh; ++by) {
    for (std::size_t bx = 0; bx < bw; ++bx) {
      Block b{};
      // Without a previous picture no block can be void, so every block is coded from its own
      // pixels.
      bool same = prev != nullptr;
      for (std::size_t y = 0; y < 4; ++y) {
        for (std::size_t x = 0; x < 4; ++x) {
          std::size_t at = (by * 4 + y) * v.width + bx * 4 + x;
          b.px[y * 4 + x] = pixels[at];
          if (prev && (*prev)[at] != pixels[at]) same = false;
        }
      }
      std::set<std::uint8_t> colours(b.px.begin(), b.px.end());
      auto row = [&](int y) { return std::vector<std::uint8_t>(&b.px[y * 4], &b.px[y * 4 + 4]); };
      // The order matters: an unchanged block is void whatever its colours, which spares its pixel
      // data.
      if (same) {
        b.kind = 2;
      } else if (colours.size() == 1) {
        b.kind = 3;
        b.form = b.px[0];
      } else if (colours.size() == 2) {
        b.kind = 0;
      } else {
        b.kind = 1;
        bool rowsPaired = row(0) == row(1) && row(2) == row(3);
        // Doubled means each 2x2 square has one colour, so two steps hold the block. Paired rows
        // need four steps and the plain form eight.
        bool doubled = rowsPaired && b.px[0] == b.px[1] && b.px[2] == b.px[3] &&
                       b.px[8] == b.px[9] && b.px[10] == b.px[11];
        b.form = !v.v4 ? 0 : doubled ? 1 : rowsPaired ? 2 : 0;
      }
      blocks.push_back(b);
    }
  }
  std::vector<Op> ops;
  for (std::size_t i = 0; i < blocks.size();) {
    const Block& first = blocks[i];
    std::size_t n = 1;
    // Full blocks must also share the form and solid ones the colour, because the run's type step
    // and raw bits state these once for the whole run.
    while (i + n < blocks.size() && blocks[i + n].kind == first.kind &&
           (first.kind == 0 || first.kind == 2 || blocks[i + n].form == first.form)) {
      ++n;
    }
    // The longest run length of the table that fits.
    std::size_t idx = 0;
    for (std::size_t k = 0; k < kRuns.size(); ++k) {
      if (kRuns[k] <= n) idx = k;
    }
    // A run between two table entries is split: 100 like blocks become 59 and then 41.
    n = kRuns[idx];
    // Kind in bits 0-1, run index in bits 2-7, solid colour in the high byte. Three solid blocks
    // of colour 5 give 0x050B.
    std::uint16_t type = static_cast<std::uint16_t>((idx << 2) | first.kind);
    if (first.kind == 3) type |= static_cast<std::uint16_t>(first.form << 8);
    ops.push_back({kType, type});
    // Version 4 names the form in raw bits: 1 for doubled, 0 1 for paired, 0 0 for plain.
    if (first.kind == 1 && v.v4) {
      if (first.form == 1) {
        ops.push_back({-1, 1});
      } else {
        ops.push_back({-1, 0});
        ops.push_back({-1, static_cast<std::uint16_t>(first.form == 2)});
      }
    }
    for (std::size_t j = i; j < i + n; ++j) {
      const auto& px = blocks[j].px;
      if (first.kind == 0) {
        auto lo = *std::min_element(px.begin(), px.end());
        auto hi = *std::max_element(px.begin(), px.end());
        // Bit p is set where pixel p has the higher colour; if that is the top row alone, the map
        // is 0x000F.
        std::uint16_t map = 0;
        for (int p = 0; p < 16; ++p) {
          if (px[p] == hi) map |= static_cast<std::uint16_t>(1u << p);
        }
        ops.push_back({kColour, pair(lo, hi)});
        ops.push_back({kMap, map});
      } else if (first.kind == 1 && first.form == 0) {
        for (int y = 0; y < 4; ++y) {
          // The right half of a row goes first: 1 2 3 4 gives 0x0403, then 0x0201.
          ops.push_back({kFull, pair(px[y * 4 + 2], px[y * 4 + 3])});
          ops.push_back({kFull, pair(px[y * 4], px[y * 4 + 1])});
        }
      } else if (first.kind == 1 && first.form == 1) {
        ops.push_back({kFull, pair(px[0], px[2])});
        ops.push_back({kFull, pair(px[8], px[10])});
      } else if (first.kind == 1) {
        for (int y = 0; y < 4; y += 2) {
          ops.push_back({kFull, pair(px[y * 4 + 2], px[y * 4 + 3])});
          ops.push_back({kFull, pair(px[y * 4], px[y * 4 + 1])});
        }
      }
    }
    i += n;
  }
  return ops;
}

// Tries a skip, then a copy, then a plain colour at each entry. Copies are matched against the old
// palette, not the one being built. Two equal palettes give two skips of 128 entries, 0xFF 0xFF.
Bytes paletteCommands(const std::array<std::uint8_t, 768>& old,
                      const std::array<std::uint8_t, 768>& next) {
  Bytes out;
  auto same = [&](std::size_t a, std::size_t b) {
    return std::memcmp(&old[a * 3], &next[b * 3], 3) == 0;
  };
  for (std::size_t i = 0; i < 256;) {
    std::size_t n = 0;
    while (i + n < 256 && n < 128 && same(i + n, i + n)) ++n;
    if (n > 0) {
      out.push_back(static_cast<std::uint8_t>(0x80 | (n - 1)));
      i += n;
      continue;
    }
    // The longest copy of two or more entries from elsewhere in the old palette.
    std::size_t bestLen = 0, bestFrom = 0;
    for (std::size_t s = 0; s < 256; ++s) {
      std::size_t len = 0;
      while (len < 64 && s + len < 256 && i + len < 256 && same(s + len, i + len)) ++len;
      if (len > bestLen) bestLen = len, bestFrom = s;
    }
    // The low six bits hold the length less one: three entries copied from entry 10 are 0x42,
    // 0x0A.
    if (bestLen >= 2) {
      out.push_back(static_cast<std::uint8_t>(0x40 | (bestLen - 1)));
      out.push_back(static_cast<std::uint8_t>(bestFrom));
      i += bestLen;
      continue;
    }
    // The mask keeps the top two bits of red clear, which tells a colour from a skip or a copy.
    out.push_back(next[i * 3] & 0x3F);
    out.push_back(next[i * 3 + 1] & 0x3F);
    out.push_back(next[i * 3 + 2] & 0x3F);
    ++i;
  }
  return out;
}

Bytes audioData(const SmkTrack& t, const Bytes& samples) {
  if (!t.compressed) return samples;
  const int channels = t.stereo ? 2 : 1, width = t.bits16 ? 2 : 1;
  const std::size_t frame = static_cast<std::size_t>(channels * width);
  if (samples.size() < frame || samples.size() % frame != 0) {
    throw std::logic_error("smk writer: audio samples are not whole frames");
  }
  std::size_t count = samples.size() / width;
  auto sample = [&](std::size_t i) -> std::uint16_t {
    return t.bits16 ? base::loadU16(&samples[i * 2]) : samples[i];
  };
  std::vector<std::uint16_t> deltas(count);
  // Each sample is taken from the one before it in the same channel. The difference wraps: from
  // 250 to 4 it is 0xFF0A, and an 8-bit track uses just the 0x0A.
  for (std::size_t i = channels; i < count; ++i) {
    deltas[i] = static_cast<std::uint16_t>(sample(i) - sample(i - channels));
  }
  // One tree per channel and sample byte. In 16-bit stereo, trees 0 and 1 are the low and high
  // bytes of channel 0, and 2 and 3 those of channel 1.
  const int streams = channels * width;
  std::vector<std::set<std::uint8_t>> sets(streams);
  for (std::size_t i = channels; i < count; ++i) {
    int c = static_cast<int>(i % channels);
    sets[c * width].insert(static_cast<std::uint8_t>(deltas[i]));
    if (t.bits16) sets[c * width + 1].insert(static_cast<std::uint8_t>(deltas[i] >> 8));
  }
  std::vector<Tree8> trees;
  for (auto& s : sets) trees.emplace_back(s);
  BitWriter w;
  w.bit(1).bit(t.stereo).bit(t.bits16);
  for (auto& tree : trees) tree.write(w);
  // The first sample of each channel is stored whole as the start for its differences, last
  // channel first and high byte before low.
  for (int c = channels - 1; c >= 0; --c) {
    std::uint16_t v = sample(static_cast<std::size_t>(c));
    if (t.bits16) {
      w.bits(v >> 8, 8).bits(v & 0xFF, 8);
    } else {
      w.bits(v, 8);
    }
  }
  for (std::size_t i = channels; i < count; ++i) {
    int c = static_cast<int>(i % channels);
    trees[c * width].encode(w, static_cast<std::uint8_t>(deltas[i]));
    if (t.bits16) trees[c * width + 1].encode(w, static_cast<std::uint8_t>(deltas[i] >> 8));
  }
  ByteWriter out;
  out.u32(static_cast<std::uint32_t>(samples.size())).append(w.bytes());
  return out.take();
}

}  // namespace

Bytes smkFile(const SmkVideo& v) {
  const std::size_t n = v.frames.size();
  // The video data of every frame as steps first, so each tree knows the
  // values it must hold.
  std::vector<std::vector<Op>> ops(n);
  std::array<std::set<std::uint16_t>, 4> used;
  const Bytes* prev = nullptr;
  for (std::size_t k = 0; k < n; ++k) {
    const SmkFrame& f = v.frames[k];
    if (f.video) {
      // The pixels of a frame with ready-made video are not encoded, so the next frame has nothing
      // to compare with and gets no void blocks.
      prev = nullptr;
      continue;
    }
    ops[k] = videoOps(v, f.pixels, prev);
    prev = &f.pixels;
    for (const Op& op : ops[k]) {
      if (op.tree >= 0) used[op.tree].insert(op.value);
    }
  }
  std::vector<Tree16> trees;
  for (const auto& u : used) trees.emplace_back(u, v.escapes);
  BitWriter treeBits;
  for (const auto& t : trees) t.write(treeBits);
  Bytes treeData = treeBits.bytes();

  std::vector<Bytes> frames(n);
  std::vector<std::uint8_t> types(n);
  std::array<std::uint32_t, 7> largest{};
  // The palette in force so far. It starts as all zeros, so black entries in the first palette are
  // skipped.
  std::array<std::uint8_t, 768> pal{};
  for (std::size_t k = 0; k < n; ++k) {
    const SmkFrame& f = v.frames[k];
    ByteWriter out;
    if (f.palette || f.paletteChunk) {
      Bytes cmds = f.paletteChunk ? *f.paletteChunk : paletteCommands(pal, *f.palette);
      // A ready-made chunk is not read back, so pal follows it only when the frame also gives the
      // palette.
      if (f.palette) pal = *f.palette;
      // The length byte counts units of four bytes, itself included: 10 command bytes give 3
      // units, 1 + 10 bytes and one zero.
      std::size_t len = (cmds.size() + 1 + 3) / 4;
      if (len > 255) throw std::logic_error("smk writer: palette chunk too long");
      out.u8(static_cast<std::uint8_t>(len)).append(cmds).zeros(len * 4 - 1 - cmds.size());
      types[k] |= 1;
    }
    for (int t = 0; t < 7; ++t) {
      Bytes data;
      if (f.audioData[t]) {
        data = *f.audioData[t];
      } else if (!f.audio[t].empty()) {
        if (!v.tracks[t]) throw std::logic_error("smk writer: samples for a missing track");
        data = audioData(*v.tracks[t], f.audio[t]);
      } else {
        continue;
      }
      // The size field counts its own four bytes.
      out.u32(static_cast<std::uint32_t>(data.size() + 4)).append(data);
      largest[t] = std::max(largest[t], static_cast<std::uint32_t>(data.size() + 4));
      // Bit 0 marks a palette and bit t + 1 track t, so a palette with track 0 gives 3.
      types[k] |= static_cast<std::uint8_t>(2 << t);
    }
    if (f.video) {
      out.append(*f.video);
    } else {
      // The escape caches start afresh in each frame, so no frame's codes depend on the one
      // before.
      for (auto& t : trees) t.reset();
      BitWriter w;
      for (const Op& op : ops[k]) {
        if (op.tree < 0) {
          w.bit(op.value);
        } else {
          trees[op.tree].encode(w, op.value);
        }
      }
      out.append(w.bytes()).zeros(4);
    }
    out.zeros((4 - out.size() % 4) % 4);
    frames[k] = out.take();
  }

  ByteWriter w;
  w.append(v.v4 ? "SMK4" : "SMK2").u32(v.width).u32(v.height);
  // The ring frame is left out of this count but keeps its size, type and data below: 5 frames
  // with the flag set are stored as 4.
  w.u32(static_cast<std::uint32_t>(n - (v.flags & 1))).i32(v.rate).u32(v.flags);
  for (auto l : largest) w.u32(l);
  w.u32(static_cast<std::uint32_t>(treeData.size()));
  for (const auto& t : trees) w.u32(static_cast<std::uint32_t>(4 * (t.nodes() + 8)));
  for (const auto& t : v.tracks) {
    // A missing track stays 0. The rate fills the low 24 bits and the format the top ones:
    // compressed 8-bit mono at 22050 is 0xC0005622.
    std::uint32_t d = 0;
    if (t) {
      d = 0x40000000u | (t->rate & 0xFFFFFF);
      if (t->compressed) d |= 0x80000000u;
      if (t->bits16) d |= 0x20000000u;
      if (t->stereo) d |= 0x10000000u;
    }
    w.u32(d);
  }
  w.u32(0);
  for (const auto& f : frames) w.u32(static_cast<std::uint32_t>(f.size()));
  for (auto t : types) w.u8(t);
  w.append(treeData);
  for (const auto& f : frames) w.append(f);
  return w.take();
}

}  // namespace starmantle::testkit
