#pragma once

// The two interfaces through which the game reaches any transport:
// Network (list, create and join games) and Endpoint (one machine's place
// in a game).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "netplay/frame.h"

namespace starmantle::netplay {

struct GameInfo {
  std::string Name;
  bool Open = false;
  std::vector<std::uint16_t> Users;  // member ids, ascending
};

// One machine's place in a game. The game thread calls every operation;
// none of them waits for the network except Close.
class Endpoint {
 public:
  virtual ~Endpoint() = default;
  virtual std::uint16_t ID() const = 0;
  // The member ids of the last member report, own id included.
  virtual std::vector<std::uint16_t> Users() const = 0;
  // Every id reported lost so far, oldest first; the list only grows.
  virtual std::vector<std::uint16_t> Dropped() const = 0;
  virtual GameInfo Game() const = 0;
  // To one member, to the own id (queued here) or to Broadcast.
  virtual Result<void> Send(std::uint16_t to, std::uint16_t id, ByteSpan payload) = 0;
  // The oldest queued frame, or nothing; never waits.
  virtual std::optional<Frame> Recv() = 0;
  virtual Result<void> SetOpen(bool open) = 0;
  // Nothing while healthy, afterwards the first failure.
  virtual std::optional<Error> Err() const = 0;
  virtual Result<void> Close() = 0;
  // The user name of a member, where the transport knows names (the
  // lobby's); empty otherwise.
  virtual std::string UserName(std::uint16_t) const { return {}; }
  // Has the transport's threads call wake whenever a frame, a member
  // report, a loss or a failure arrives (empty to stop); false where the
  // transport cannot tell, so the game has to keep looking.
  virtual bool SetWake(std::function<void()>) { return false; }
};

class Network {
 public:
  virtual ~Network() = default;
  virtual Result<std::shared_ptr<Endpoint>> Create(std::string_view game,
                                                   std::string_view player) = 0;
  virtual Result<std::vector<GameInfo>> Games() = 0;
  virtual Result<std::shared_ptr<Endpoint>> Join(std::string_view game,
                                                 std::string_view player) = 0;
};

}  // namespace starmantle::netplay
