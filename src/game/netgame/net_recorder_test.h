#pragma once

// An endpoint for the network game's tests: it records what is sent and
// hands out queued frames; a hook may answer a send by queuing frames, as
// a peer would.
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "netplay/endpoint.h"

namespace starmantle::game {

struct sent {
  std::uint16_t to, id;
  Bytes payload;
  bool operator==(const sent&) const = default;
};

struct recorder : netplay::Endpoint {
  std::uint16_t id = 1;
  std::vector<std::uint16_t> users{1, 2, 3};
  std::vector<sent> sends;
  std::deque<netplay::Frame> inbox;
  std::optional<Error> failWith;
  int closes = 0;
  std::function<void(recorder&, const sent&)> onSend;

  std::uint16_t ID() const override { return id; }
  std::vector<std::uint16_t> Users() const override { return users; }
  std::vector<std::uint16_t> Dropped() const override { return {}; }
  netplay::GameInfo Game() const override { return {}; }
  Result<void> Send(std::uint16_t to, std::uint16_t msg, ByteSpan p) override {
    if (failWith) return fail(*failWith);
    sends.push_back({to, msg, Bytes(p.begin(), p.end())});
    if (onSend) onSend(*this, sends.back());
    return {};
  }
  std::optional<netplay::Frame> Recv() override {
    if (inbox.empty()) return std::nullopt;
    auto f = std::move(inbox.front());
    inbox.pop_front();
    return f;
  }
  Result<void> SetOpen(bool) override { return {}; }
  std::optional<Error> Err() const override { return std::nullopt; }
  Result<void> Close() override {
    ++closes;
    return {};
  }
  // A message from the member, taken in at the next drain.
  void queue(std::uint16_t from, std::uint16_t msg, Bytes payload = {}) {
    netplay::Frame f;
    f.ID = msg;
    f.From = from;
    f.To = id;
    f.Payload = std::move(payload);
    inbox.push_back(std::move(f));
  }
};

}  // namespace starmantle::game
