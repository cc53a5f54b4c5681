#pragma once

// The lobby protocol over one framed TLS connection: the hello, one reader
// thread that matches answers to their requests by id and queues the rest
// as pushes, requests bounded by the caller's time limit, the password
// login and the resume, game frames and the game requests.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/error.h"
#include "lobbynet/wire/wire.h"
#include "netplay/tls.h"
#include "netplay/waker.h"

namespace starmantle::lobbynet::client {

using Envelope = lobby::v1::Envelope;
using Duration = std::chrono::steady_clock::duration;

// The connection has ended: "lobby: connection lost".
extern const Error ErrLobbyConnectionLost;
// The kinds of refusal a caller tells apart (with Error::is); each error's
// text is the sentence the user reads: the server's own text for these two,
// the sentence of loginText for a refused login (told by loginReason).
extern const Error VersionError;
extern const Error ServerError;

// The sentence of a refused login, as the user reads it.
std::string loginText(lobby::v1::LoginFailure reason, std::chrono::milliseconds retryAfter);
// A refused login or resume, whose reason loginReason gives back.
Error loginError(lobby::v1::LoginFailure reason, std::chrono::milliseconds retryAfter);
// The reason of a refused login or resume; nothing for other errors.
std::optional<lobby::v1::LoginFailure> loginReason(const Error& e);

struct Session {
  std::string token;
  std::string user;  // as the server spells it; empty when it named none
};

class Client {
 public:
  // Connects with TLS (connect and handshake within 10 s, the certificate
  // checked against the host) and runs the hello.
  static Result<std::shared_ptr<Client>> Dial(std::string_view address,
                                              const netplay::TlsConfig& tls, std::string_view build,
                                              wire::Timing timing = {});
  // The hello over a connection already made; the client owns it after.
  static Result<std::shared_ptr<Client>> over(std::unique_ptr<base::Conn> c, std::string_view build,
                                              wire::Timing timing = {});

  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Sends e under a fresh id and waits up to limit for its answer; an error
  // answer is a ServerError, any other is returned whole.
  Result<Envelope> Request(Duration limit, Envelope e);
  // The oldest queued push; never waits.
  std::optional<Envelope> Next();
  // Called from the reader whenever a push is queued and when the
  // connection ends, so that a game asleep between frames takes them;
  // empty to stop. Answers to requests and pings are no pushes.
  void SetWake(std::function<void()> wake) { wake_.set(std::move(wake)); }
  // Nothing while the connection lives, then ErrLobbyConnectionLost.
  std::optional<Error> Err() const;

  Result<Session> Login(Duration limit, std::string_view user, std::string_view password);
  // The user name as the server spells it.
  Result<std::string> Resume(Duration limit, std::string_view token);
  Result<void> Logout(Duration limit);
  Result<void> LeaveGame(Duration limit);
  Result<void> StartGame(Duration limit);
  Result<lobby::v1::GameJoined> CreateGame(Duration limit, std::string_view description,
                                           bool isPublic);
  Result<lobby::v1::GameJoined> JoinGame(Duration limit, std::string_view id);
  // One game frame; waits for nothing.
  Result<void> SendFrame(std::uint16_t to, std::uint16_t msg, base::ByteSpan payload);
  // Closes the connection and waits for the reader; not from the reader.
  Result<void> Close();

  // For tests: the last id given out.
  void setLastID(std::uint32_t id);

 private:
  struct Place;
  explicit Client(std::unique_ptr<wire::Conn> w);
  void read();
  Result<void> plain(Duration limit, Envelope e);
  Result<lobby::v1::GameJoined> joined(Duration limit, Envelope e);

  std::unique_ptr<wire::Conn> w_;
  mutable std::mutex mu_;
  std::uint32_t next_ = 0;
  std::map<std::uint32_t, std::shared_ptr<Place>> pending_;
  std::deque<Envelope> pushes_;
  std::optional<Error> err_;
  netplay::Waker wake_;
  std::mutex closeMu_;
  std::thread reader_;
};

}  // namespace starmantle::lobbynet::client
