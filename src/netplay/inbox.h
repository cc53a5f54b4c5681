#pragma once

// The record behind every endpoint: received frames, the last member
// report, the lost ids and the first failure, under one lock. The game
// thread reads it; the transport's threads fill it.

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "netplay/endpoint.h"
#include "netplay/waker.h"

namespace starmantle::netplay {

// Received payload bytes an endpoint holds at most; past it the endpoint
// fails with ErrConnectionLost rather than grow without end.
inline constexpr std::size_t MaxQueuedBytes = std::size_t{64} << 20;

class inbox {
 public:
  // wake, when given, is told of every change after it is made.
  inbox(std::uint16_t id, std::string game, const Waker* wake = nullptr)
      : id_(id), game_(std::move(game)), wake_(wake) {}

  // Queues f unless the endpoint has failed (then f is dropped). False when
  // f would take the queue past MaxQueuedBytes: the endpoint has failed.
  bool push(Frame f);
  std::optional<Frame> pop();
  // Applies the report unless its generation is older than the stored one.
  void setUsers(std::vector<std::uint16_t> ids, bool open, std::uint32_t gen);
  void lost(std::uint16_t id);
  // Keeps the first failure only.
  void fail(Error e);
  std::pair<std::optional<Error>, std::vector<std::uint16_t>> state() const;
  // The failure; else ErrNoSuchUser for a destination that is neither a
  // member nor Broadcast.
  Result<void> checkSend(std::uint16_t to) const;

  std::uint16_t ID() const { return id_; }
  // Before the endpoint is handed out only.
  void setID(std::uint16_t id) { id_ = id; }
  std::vector<std::uint16_t> Users() const;
  std::vector<std::uint16_t> Dropped() const;
  std::optional<Error> Err() const;
  GameInfo Game() const;

 private:
  mutable std::mutex mu_;
  std::uint16_t id_;  // fixed once the endpoint is handed out
  std::string game_;
  bool open_ = false;
  std::deque<Frame> q_;
  std::size_t queued_ = 0;
  std::vector<std::uint16_t> users_;
  std::uint32_t gen_ = 0;
  std::vector<std::uint16_t> dropped_;
  std::optional<Error> err_;
  const Waker* wake_;
};

// An Endpoint over an inbox: everything but the way a frame for another
// member leaves (sendOut), opening the game and closing.
class InboxEndpoint : public Endpoint {
 public:
  InboxEndpoint(std::uint16_t id, std::string game) : in_(id, std::move(game), &wake_) {}

  // Pings are no arrival.
  bool SetWake(std::function<void()> wake) override {
    wake_.set(std::move(wake));
    return true;
  }

  std::uint16_t ID() const override { return in_.ID(); }
  std::vector<std::uint16_t> Users() const override { return in_.Users(); }
  std::vector<std::uint16_t> Dropped() const override { return in_.Dropped(); }
  GameInfo Game() const override { return in_.Game(); }
  std::optional<Frame> Recv() override { return in_.pop(); }
  std::optional<Error> Err() const override { return in_.Err(); }
  // Checks the destination, copies the payload and queues a frame for the
  // own id here; the rest goes to sendOut with From the own id.
  Result<void> Send(std::uint16_t to, std::uint16_t id, ByteSpan payload) override;

  inbox& box() { return in_; }

 protected:
  virtual Result<void> sendOut(Frame f) = 0;
  Waker wake_;  // before in_, which points to it
  inbox in_;
};

}  // namespace starmantle::netplay
