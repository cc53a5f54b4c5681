#pragma once

// The lobby session: the program's one logged-in connection to the online
// lobby. Each operation is one request with its own time-out; answers that
// set or clear the own game change the State, and Poll applies the pushes
// and routes those of the own game's room to its network endpoint.

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lobby/files.h"
#include "lobby/state.h"
#include "lobbynet/client/client.h"

namespace starmantle::lobby {

using namespace std::chrono_literals;

class endpoint;

// The time-outs of the session's requests.
inline constexpr auto kLoginTime = 30s;
inline constexpr auto kRequestTime = 15s;
inline constexpr auto kReportTime = 60s;

// The build name the hello carries.
inline constexpr std::string_view kBuild = "starmantle";

class Conn {
 public:
  // Connects and runs the hello; not yet logged in.
  static Result<std::shared_ptr<Conn>> Dial(const Settings& s);
  explicit Conn(std::shared_ptr<lobbynet::client::Client> c) : c_(std::move(c)) {}
  ~Conn();
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;

  // The session token.
  Result<std::string> Login(std::string_view user, std::string_view password);
  Result<void> Resume(std::string_view token);
  Result<void> Logout();
  Result<void> Say(std::string_view text);
  Result<void> Whisper(std::string_view user, std::string_view text);
  Result<void> MarkRead(Dialog& d);
  Result<v1::GameJoined> CreateGame(std::string_view description, bool isPublic);
  Result<v1::GameJoined> JoinGame(std::string_view id);
  Result<void> LeaveGame();
  Result<void> ContinueGame(std::string_view previous);
  Result<void> StartGame();
  Result<void> SetOpen(bool open);
  Result<void> ReportCrash(const v1::CrashReport& report);

  struct Polled {
    bool changed = false;
    std::optional<Error> err;
  };
  // Applies every queued push; never waits.
  Polled Poll();
  bool Alive() const { return c_ && !c_->Err(); }
  // Closes the connection once the reader has ended.
  Result<void> Close() { return c_->Close(); }

  const std::shared_ptr<lobbynet::client::Client>& client() const { return c_; }

  std::string User;
  lobby::State State;

 private:
  friend class endpoint;
  friend class Network;
  Result<void> plain(std::chrono::seconds limit, Envelope e);
  void setMine(const v1::GameJoined& answer);

  std::shared_ptr<lobbynet::client::Client> c_;
  std::weak_ptr<endpoint> ep_;
  std::deque<Envelope> roomQ_;
};

// Sends one crash report with the remembered login of the game directory,
// outside any lobby screen; tls, when given, replaces the settings' own.
Result<void> SendCrash(const fs::path& dir, const std::optional<netplay::TlsConfig>& tls,
                       const v1::CrashReport& report);

}  // namespace starmantle::lobby
