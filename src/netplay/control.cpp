/*
 * Encodes and decodes the payloads of control frames. Names end with a 0 byte and id lists start
 * with a one-byte count, so the readers walk a payload by offset and check its length before each
 * load. Bytes after the last field are ignored. A malformed WELCOME is an error, while the other
 * readers return nothing and leave the choice to the caller.
 */
#include "netplay/control.h"

#include <algorithm>

#include "netplay/errors.h"

namespace starmantle::netplay {

using base::fits;
using base::loadU16;
using base::loadU32;
namespace {

// The text from off up to the next 0 byte, and the offset after that byte.
std::optional<std::pair<std::string, std::size_t>> cstr(ByteSpan p, std::size_t off) {
  // An offset equal to the size is allowed: the search then finds no 0 byte and gives nothing.
  if (off > p.size()) return std::nullopt;
  auto end = std::find(p.begin() + static_cast<std::ptrdiff_t>(off), p.end(), 0);
  if (end == p.end()) return std::nullopt;
  std::size_t at = static_cast<std::size_t>(end - p.begin());
  return std::pair(std::string(p.begin() + static_cast<std::ptrdiff_t>(off), end), at + 1);
}

void putIDs(ByteWriter& w, const std::vector<std::uint16_t>& ids) {
  // The count is a single byte, so a list can hold at most 255 ids.
  w.u8(static_cast<std::uint8_t>(ids.size()));
  for (auto id : ids) w.u16(id);
}

// A count byte at off and that many ids after it.
std::optional<std::vector<std::uint16_t>> getIDs(ByteSpan p, std::size_t off) {
  if (off >= p.size()) return std::nullopt;
  std::size_t count = p[off];
  // With a count of 3, six bytes must follow the count byte.
  if (!fits(p.size(), off + 1, 2 * count)) return std::nullopt;
  std::vector<std::uint16_t> ids(count);
  for (std::size_t i = 0; i < count; ++i) ids[i] = loadU16(&p[off + 1 + 2 * i]);
  return ids;
}

}  // namespace

Bytes helloPayload(std::uint8_t mode, std::string_view player, std::string_view game) {
  ByteWriter w(0);
  // The 0 bytes mark where each name ends, so a name must not contain one.
  w.u16(ProtocolVersion).u8(mode).append(player).u8(0).append(game).u8(0);
  return w.take();
}

std::optional<Hello> readHello(ByteSpan p) {
  if (p.size() < 3) return std::nullopt;
  Hello h;
  h.version = loadU16(p.data());
  h.mode = p[2];
  auto player = cstr(p, 3);
  if (!player) return std::nullopt;
  auto game = cstr(p, player->second);
  if (!game) return std::nullopt;
  h.player = std::move(player->first);
  h.game = std::move(game->first);
  return h;
}

Bytes welcomePayload(std::uint16_t id, std::uint32_t gen, const GameInfo& info) {
  ByteWriter w(0);
  w.u16(ProtocolVersion).u16(id).u32(gen).u8(info.Open ? 1 : 0).append(info.Name).u8(0);
  putIDs(w, info.Users);
  return w.take();
}

Result<Welcome> readWelcome(ByteSpan p) {
  // Nine bytes are the fixed part: version 2, id 2, gen 4 and the open flag 1.
  if (p.size() < 9) return fail(ErrBadFrame);
  Welcome w;
  w.id = loadU16(&p[2]);
  w.gen = loadU32(&p[4]);
  w.info.Open = p[8] != 0;
  auto name = cstr(p, 9);
  if (!name) return fail(ErrBadFrame);
  // The list begins right after the name's 0 byte. For the name "g" at offset 9, the 0 is at 10
  // and the count at 11.
  auto ids = getIDs(p, name->second);
  if (!ids) return fail(ErrBadFrame);
  w.info.Name = std::move(name->first);
  w.info.Users = std::move(*ids);
  return w;
}

Bytes membersPayload(std::uint32_t gen, bool open, const std::vector<std::uint16_t>& ids) {
  ByteWriter w(0);
  w.u32(gen).u8(open ? 1 : 0);
  putIDs(w, ids);
  return w.take();
}

std::optional<Members> readMembers(ByteSpan p) {
  // Gen 4, open flag 1 and count 1: the shortest report is one with no ids.
  if (p.size() < 6) return std::nullopt;
  auto ids = getIDs(p, 5);
  if (!ids) return std::nullopt;
  return Members{loadU32(p.data()), p[4] != 0, std::move(*ids)};
}

Bytes leftPayload(std::uint16_t id) {
  ByteWriter w(0);
  w.u16(id);
  return w.take();
}

std::optional<std::uint16_t> readLeft(ByteSpan p) {
  if (p.size() < 2) return std::nullopt;
  return loadU16(p.data());
}

}  // namespace starmantle::netplay
