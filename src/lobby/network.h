#pragma once

// A lobby game as the network game's transport: the lobby server relays the
// frames between the members and tells who is in the game. Network and its
// endpoint speak the transport's Network and Endpoint over the lobby
// session.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lobby/conn.h"
#include "netplay/endpoint.h"

namespace starmantle::lobby {

// The short name of a lobby game as the network screens show it.
std::string gameName(const v1::GameInfo& g);

class endpoint : public netplay::Endpoint {
 public:
  endpoint(std::shared_ptr<Conn> conn, const v1::GameJoined& game);

  std::uint16_t ID() const override { return id_; }
  std::vector<std::uint16_t> Users() const override;
  std::vector<std::uint16_t> Dropped() const override;
  netplay::GameInfo Game() const override;
  Result<void> Send(std::uint16_t to, std::uint16_t id, ByteSpan payload) override;
  std::optional<netplay::Frame> Recv() override;
  Result<void> SetOpen(bool open) override;
  std::optional<Error> Err() const override;
  Result<void> Close() override;
  // The member's name in the own game; empty when unknown.
  std::string UserName(std::uint16_t id) const override;
  // Every push of the session wakes: Recv applies them all.
  bool SetWake(std::function<void()> wake) override;

  // One push of the own game's room.
  void handle(const Envelope& e);
  // Records err unless one is recorded.
  void fail(Error err);

 private:
  std::shared_ptr<Conn> conn_;
  const std::uint16_t id_;
  const std::string name_;
  const bool creator_;
  mutable std::mutex mu_;
  bool started_ = false;
  std::deque<netplay::Frame> frames_;
  std::vector<std::uint16_t> users_;
  std::vector<std::uint16_t> dropped_;
  bool open_ = false;
  std::uint32_t gen_ = 0;
  std::optional<Error> err_;
};

class Network : public netplay::Network {
 public:
  Network(std::shared_ptr<Conn> conn, v1::GameJoined game)
      : conn_(std::move(conn)), game_(std::move(game)) {}

  // The lobby game is already made or joined: both hand out its endpoint.
  Result<std::shared_ptr<netplay::Endpoint>> Create(std::string_view game,
                                                    std::string_view player) override;
  Result<std::shared_ptr<netplay::Endpoint>> Join(std::string_view game,
                                                  std::string_view player) override;
  Result<std::vector<netplay::GameInfo>> Games() override;

  // Tells the lobby which earlier game a loaded save continues.
  Result<void> Continue(std::string_view previous);
  std::string GameID() const { return game_.game().id(); }
  // This machine's member id in the game; the creator's is 1.
  std::uint16_t MemberID() const { return static_cast<std::uint16_t>(game_.net_id()); }
  std::string JoinedGame() const { return gameName(game_.game()); }

  using Done = std::function<void(Result<void>)>;
  // Sends a desync report on a thread of its own; done, when given, gets
  // the result there.
  void ReportDesync(std::uint32_t stardate, std::uint32_t other, ByteSpan hash, ByteSpan otherHash,
                    const std::string& build, ByteSpan save, Done done);

 private:
  Result<std::shared_ptr<netplay::Endpoint>> endpoint();

  std::shared_ptr<Conn> conn_;
  v1::GameJoined game_;
};

}  // namespace starmantle::lobby
