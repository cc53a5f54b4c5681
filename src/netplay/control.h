#pragma once

// The transport's control frames 0xFF01..0xFF07 and their payloads.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "netplay/endpoint.h"

namespace starmantle::netplay {

enum : std::uint16_t {
  kHello = 0xFF01,
  kWelcome = 0xFF02,
  kRefuse = 0xFF03,
  kMembers = 0xFF04,
  kLeft = 0xFF05,
  kPing = 0xFF06,
  kSetOpen = 0xFF07,
};

inline bool isControl(std::uint16_t id) { return id >= kHello && id <= kSetOpen; }

inline constexpr std::uint16_t ProtocolVersion = 1;

enum Mode : std::uint8_t { ModeJoin = 0, ModeProbe = 1, ModeCreate = 2 };

struct Hello {
  std::uint16_t version = 0;
  std::uint8_t mode = 0;
  std::string player;
  std::string game;
};

struct Welcome {
  std::uint16_t id = 0;
  std::uint32_t gen = 0;
  GameInfo info;
};

struct Members {
  std::uint32_t gen = 0;
  bool open = false;
  std::vector<std::uint16_t> ids;
};

Bytes helloPayload(std::uint8_t mode, std::string_view player, std::string_view game);
// Nothing for a payload under 3 bytes or without its two 0 bytes.
std::optional<Hello> readHello(ByteSpan p);

Bytes welcomePayload(std::uint16_t id, std::uint32_t gen, const GameInfo& info);
// ErrBadFrame for a payload under 9 bytes, without the name's 0 byte, or
// with fewer ids than its count promises.
Result<Welcome> readWelcome(ByteSpan p);

Bytes membersPayload(std::uint32_t gen, bool open, const std::vector<std::uint16_t>& ids);
// Nothing for a payload under 6 bytes or with fewer ids than its count.
std::optional<Members> readMembers(ByteSpan p);

Bytes leftPayload(std::uint16_t id);
std::optional<std::uint16_t> readLeft(ByteSpan p);

}  // namespace starmantle::netplay
