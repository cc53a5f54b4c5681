/*
 * Fills a zeroed save image block by block. The setters turn their values into bytes and pass them
 * to block(), which looks the name up, checks the fit and copies. Each returns the builder, so
 * calls can be chained.
 */
#include "testkit/save_writer.h"

#include <algorithm>

namespace starmantle::testkit {

SaveBuilder::SaveBuilder() : data_(save::kSaveSize, 0) { u32("version", save::kSaveVersion); }

SaveBuilder& SaveBuilder::block(std::string_view name, ByteSpan bytes, std::size_t offset) {
  save::BlockRange r;
  if (!save::findBlock(name, &r)) throw Fatal(fmt::format("testkit: no save block {}", name));
  // The offset counts from the block's start. A write that would run past the block's end throws
  // before a byte of the image changes.
  if (!base::fits(r.size, offset, bytes.size())) {
    throw Fatal(
        fmt::format("testkit: {} bytes at {} do not fit block {}", bytes.size(), offset, name));
  }
  std::copy(bytes.begin(), bytes.end(),
            data_.begin() + static_cast<std::ptrdiff_t>(r.offset + offset));
  return *this;
}

SaveBuilder& SaveBuilder::u8(std::string_view name, std::uint8_t v) {
  return block(name, ByteSpan(&v, 1));
}

SaveBuilder& SaveBuilder::u16(std::string_view name, std::uint16_t v) {
  ByteWriter w;
  w.u16(v);
  return block(name, w.bytes());
}

SaveBuilder& SaveBuilder::u32(std::string_view name, std::uint32_t v) {
  ByteWriter w;
  w.u32(v);
  return block(name, w.bytes());
}

SaveBuilder& SaveBuilder::description(std::string_view text) {
  ByteWriter w;
  w.fixedString(text, 37);
  return block("save_game_description", w.bytes());
}

}  // namespace starmantle::testkit
