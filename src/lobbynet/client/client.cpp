/*
 * Speaks the lobby protocol as a client: a hello on the bare stream, then one reader thread that
 * sorts what arrives while callers send from their own threads. Each request parks a Place in
 * pending_ under its id; the reader puts the matching answer there, and whatever matches no Place
 * goes to pushes_ for Next. mu_ guards next_, pending_, pushes_ and err_, and is taken before a
 * Place's own mutex. Login, resume and the game calls are built on Request, while SendFrame waits
 * for no answer. When the link ends, the reader records err_ and releases the waiting requests.
 */
#include "lobbynet/client/client.h"

#include <fmt/format.h>

#include "lobbynet/srp/srp.h"
#include "netplay/socket.h"

namespace starmantle::lobbynet::client {

namespace v1 = lobby::v1;

// The header declares these extern, which gives them external linkage; a const at namespace scope
// is otherwise private to its source file.
const Error ErrLobbyConnectionLost = Error::sentinel("lobby: connection lost");
const Error VersionError = Error::sentinel("lobby: version refused");
const Error ServerError = Error::sentinel("lobby: refused");

namespace {

// A push queue this long means nobody takes them: the connection ends.
constexpr std::size_t kMaxPushes = 16384;
// Bounds the TLS connect and then, counted anew, the wait for the answer to the hello.
constexpr auto kHello = std::chrono::seconds(10);

// One marker per reason of a refused login, so that the reason survives in
// an Error.
const Error& reasonMarker(v1::LoginFailure reason) {
  static const Error markers[] = {
      Error::sentinel(""), Error::sentinel(""), Error::sentinel(""),
      Error::sentinel(""), Error::sentinel(""), Error::sentinel(""),
  };
  // A reason outside 0 to 5 shares marker 0, so the index stays in the array and loginReason
  // reports such a reason as 0.
  const int i = reason >= 0 && reason <= 5 ? reason : 0;
  return markers[i];
}

// Go's form of a whole number of minutes: 0s, 5m0s, 2h0m0s.
std::string minutesText(std::int64_t minutes) {
  if (minutes == 0) return "0s";
  if (minutes < 60) return fmt::format("{}m0s", minutes);
  // 90 minutes give 90 / 60 = 1 and 90 % 60 = 30, so 1h30m0s. Hours run on past 24.
  return fmt::format("{}h{}m0s", minutes / 60, minutes % 60);
}

// A base::Conn shared with its maker.
class SharedConn : public base::Conn {
 public:
  // Fits the connection from DialTLS, held by shared pointer, to over, which takes a unique_ptr.
  explicit SharedConn(std::shared_ptr<base::Conn> c) : c_(std::move(c)) {}
  Result<std::size_t> read(std::span<std::uint8_t> buf) override { return c_->read(buf); }
  Result<void> write(ByteSpan data) override { return c_->write(data); }
  Result<void> close() override { return c_->close(); }
  Result<void> setReadDeadline(Deadline t) override { return c_->setReadDeadline(t); }
  Result<void> setWriteDeadline(Deadline t) override { return c_->setWriteDeadline(t); }
  std::string localAddr() const override { return c_->localAddr(); }
  std::string remoteAddr() const override { return c_->remoteAddr(); }

 private:
  std::shared_ptr<base::Conn> c_;
};

}  // namespace

std::string loginText(v1::LoginFailure reason, std::chrono::milliseconds retryAfter) {
  const std::int64_t ms = retryAfter.count();
  switch (reason) {
    case v1::LOGIN_FAILURE_WRONG:
      return "Wrong username or password.";
    case v1::LOGIN_FAILURE_TOO_MANY:
      // Rounds up, so that the user is not told to come back too early: 1200 ms give 2199 / 1000 =
      // 2 s.
      return fmt::format("Too many attempts. Try again in {} s.", (ms + 999) / 1000);
    case v1::LOGIN_FAILURE_NOT_CONFIRMED:
      return "The account is not confirmed yet: enter the code from the e-mail on the website.";
    case v1::LOGIN_FAILURE_SESSION_GONE:
      return "The session has ended. Log in again.";
    case v1::LOGIN_FAILURE_BANNED:
      // Only an exact 0 leaves the time out of the sentence. Other times round to the nearest
      // minute: 150000 ms give 180000 / 60000 = 3, 149999 ms give 2, and 1 ms still reads as 0s.
      if (ms == 0) return "This account is banned from the lobby.";
      return fmt::format("This account is banned from the lobby for {} more.",
                         minutesText((ms + 30000) / 60000));
    default:
      return "Login failed.";
  }
}

Error loginError(v1::LoginFailure reason, std::chrono::milliseconds retryAfter) {
  // restated swaps the text but still matches the marker under Error::is, which is what
  // loginReason tests.
  return reasonMarker(reason).restated(loginText(reason, retryAfter));
}

std::optional<v1::LoginFailure> loginReason(const Error& e) {
  for (int r = 0; r <= 5; ++r) {
    auto reason = static_cast<v1::LoginFailure>(r);
    if (e.is(reasonMarker(reason))) return reason;
  }
  return std::nullopt;
}

// Where one Request sleeps until the reader sets answer or closed, both guarded by mu. Request and
// pending_ share it.
struct Client::Place {
  std::mutex mu;
  std::condition_variable cv;
  std::optional<Envelope> answer;
  bool closed = false;
};

Client::Client(std::unique_ptr<wire::Conn> w) : w_(std::move(w)) {
  // The hello is over by now, so the reader is the only one to receive from w_.
  reader_ = std::thread([this] { read(); });
}

// Close joins the reader, so the last reference to a Client must not be dropped on the reader's
// thread, for instance inside the wake callback.
Client::~Client() { (void)Close(); }

Result<std::shared_ptr<Client>> Client::Dial(std::string_view address,
                                             const netplay::TlsConfig& tls, std::string_view build,
                                             wire::Timing timing) {
  auto c = netplay::DialTLS(address, kHello, tls);
  if (!c) return fail(c.error());
  return over(std::make_unique<SharedConn>(*c), build, timing);
}

Result<std::shared_ptr<Client>> Client::over(std::unique_ptr<base::Conn> c, std::string_view build,
                                             wire::Timing timing) {
  // The hello reads straight from the stream, so a ping here is an answer.
  auto hello = [&]() -> Result<void> {
    Envelope e;
    e.mutable_hello()->set_protocol(1);
    e.mutable_hello()->set_build(std::string(build));
    if (auto r = c->setWriteDeadline(std::chrono::steady_clock::now() + timing.write); !r) return r;
    if (auto r = wire::Write(*c, e); !r) return r;
    if (auto r = c->setReadDeadline(std::chrono::steady_clock::now() + kHello); !r) return r;
    auto a = wire::Read(*c);
    if (!a) return fail(a.error());
    // The protocol number in the welcome is not compared: the server judges the version and says
    // so with a mismatch.
    if (a->msg_case() == Envelope::kWelcome) return {};
    if (a->msg_case() == Envelope::kVersionMismatch)
      return fail(VersionError.restated(a->version_mismatch().text()));
    return fail("lobby: unexpected answer to hello");
  };
  if (auto r = hello(); !r) {
    (void)c->close();
    return fail(r.error());
  }
  auto w = std::make_unique<wire::Conn>(std::move(c), timing);
  // The constructor is private, which rules out std::make_shared.
  return std::shared_ptr<Client>(new Client(std::move(w)));
}

void Client::read() {
  for (;;) {
    auto e = w_->Recv();
    if (!e) break;
    {
      std::lock_guard lock(mu_);
      // Id 0 marks a push. An answer whose request has already given up finds no entry and is
      // queued like a push, its id intact.
      if (e->id() != 0) {
        if (auto it = pending_.find(e->id()); it != pending_.end()) {
          // Copied before the erase, which destroys the map's own pointer.
          auto place = it->second;
          pending_.erase(it);
          std::lock_guard pl(place->mu);
          place->answer = std::move(*e);
          place->cv.notify_all();
          continue;
        }
      }
      // With 16384 pushes waiting, the next one is dropped and the link closed; those already
      // queued can still be read.
      if (pushes_.size() >= kMaxPushes) {
        (void)w_->Close();
        break;
      }
      pushes_.push_back(std::move(*e));
    }
    // Called with mu_ released, because the callback may itself call Next or Err, which lock mu_.
    wake_();
  }
  {
    std::lock_guard lock(mu_);
    // Setting err_ and closing the Places under one lock leaves no gap: a Request either sees err_
    // before it registers or has its Place closed here.
    err_ = ErrLobbyConnectionLost;
    for (auto& [id, place] : pending_) {
      std::lock_guard pl(place->mu);
      place->closed = true;
      place->cv.notify_all();
    }
    pending_.clear();
  }
  wake_();
}

Result<Envelope> Client::Request(Duration limit, Envelope e) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto place = std::make_shared<Place>();
  std::uint32_t id = 0;
  {
    std::lock_guard lock(mu_);
    if (err_) return fail(*err_);
    // Unsigned overflow wraps to 0, which is kept for pushes, so the count goes on at 1.
    if (++next_ == 0) next_ = 1;
    id = next_;
    e.set_id(id);
    // Registered before the send, since the answer may arrive before Send returns and would
    // otherwise be queued as a push.
    pending_[id] = place;
  }
  if (!w_->Send(e)) {
    (void)w_->Close();
    return fail(ErrLobbyConnectionLost);
  }
  std::unique_lock pl(place->mu);
  // The predicate covers an answer that came before the wait began, as well as a spurious wakeup.
  if (!place->cv.wait_until(pl, deadline, [&] { return place->answer || place->closed; })) {
    // The reader locks mu_ first and the Place second; taking mu_ while still holding the Place
    // could deadlock with it.
    pl.unlock();
    std::lock_guard lock(mu_);
    pending_.erase(id);
    return fail(base::ErrTimeout.restated("lobby: no answer in time"));
  }
  if (!place->answer) return fail(ErrLobbyConnectionLost);
  Envelope a = std::move(*place->answer);
  if (a.msg_case() == Envelope::kError) return fail(ServerError.restated(a.error().text()));
  return a;
}

// The end of the connection does not empty the queue, so pushes received before it can still be
// taken.
std::optional<Envelope> Client::Next() {
  std::lock_guard lock(mu_);
  if (pushes_.empty()) return std::nullopt;
  Envelope e = std::move(pushes_.front());
  pushes_.pop_front();
  return e;
}

std::optional<Error> Client::Err() const {
  std::lock_guard lock(mu_);
  return err_;
}

void Client::setLastID(std::uint32_t id) {
  std::lock_guard lock(mu_);
  next_ = id;
}

// An SRP login in two requests: the name brings back salt, work numbers and b, and then a and m1
// prove the password, which itself goes into no message. The limit holds for each request, so the
// whole call may take twice as long, plus the key derivation.
Result<Session> Client::Login(Duration limit, std::string_view user, std::string_view password) {
  Envelope start;
  start.mutable_login_start()->set_username(std::string(user));
  auto ch = Request(limit, std::move(start));
  if (!ch) return fail(ch.error());
  if (ch->msg_case() == Envelope::kLoginFailed)
    return fail(loginError(ch->login_failed().reason(),
                           std::chrono::milliseconds(ch->login_failed().retry_after_ms())));
  if (ch->msg_case() != Envelope::kLoginChallenge || !ch->login_challenge().has_kdf())
    return fail("lobby: unexpected answer to the login");
  const auto& c = ch->login_challenge();
  const auto& kdf = c.kdf();
  // The server picks these numbers, so they are bounded before srp::X spends the time and memory
  // they ask for.
  if (auto r = srp::checkWork(kdf.time(), kdf.memory_kib(), kdf.threads()); !r)
    return fail(r.error());

  auto s = srp::Client::make(srp::lobbyGroup());
  if (!s) return fail(s.error());
  auto salt =
      base::ByteSpan(reinterpret_cast<const std::uint8_t*>(c.salt().data()), c.salt().size());
  auto x = srp::X(user, password, salt, kdf.time(), kdf.memory_kib(), kdf.threads());
  if (!x) return fail(x.error());
  auto b = base::ByteSpan(reinterpret_cast<const std::uint8_t*>(c.b().data()), c.b().size());
  auto m1 = s->Proof(x->get(), b);
  if (!m1) return fail(m1.error());

  Envelope proof;
  const Bytes a = s->Public();
  proof.mutable_login_proof()->set_a(std::string(a.begin(), a.end()));
  proof.mutable_login_proof()->set_m1(std::string(m1->begin(), m1->end()));
  auto ok = Request(limit, std::move(proof));
  if (!ok) return fail(ok.error());
  if (ok->msg_case() == Envelope::kLoginFailed)
    return fail(loginError(ok->login_failed().reason(),
                           std::chrono::milliseconds(ok->login_failed().retry_after_ms())));
  if (ok->msg_case() != Envelope::kLoginOk) return fail("lobby: unexpected answer to the login");
  const std::string& m2 = ok->login_ok().m2();
  // The proof runs both ways: the session is handed out only once the server's m2 checks out
  // against this exchange.
  if (!s->Check({reinterpret_cast<const std::uint8_t*>(m2.data()), m2.size()}))
    return fail("lobby: the server could not prove it knows the account");
  return Session{ok->login_ok().session(), ok->login_ok().user().name()};
}

Result<std::string> Client::Resume(Duration limit, std::string_view token) {
  Envelope r;
  r.mutable_resume()->set_session(std::string(token));
  auto a = Request(limit, std::move(r));
  if (!a) return fail(a.error());
  if (a->msg_case() == Envelope::kLoginFailed)
    return fail(loginError(a->login_failed().reason(),
                           std::chrono::milliseconds(a->login_failed().retry_after_ms())));
  if (a->msg_case() != Envelope::kLoginOk) return fail("lobby: unexpected answer to the resume");
  return a->login_ok().user().name();
}

// For requests whose answer carries nothing of use: any answer but an error counts as success.
Result<void> Client::plain(Duration limit, Envelope e) {
  auto a = Request(limit, std::move(e));
  if (!a) return fail(a.error());
  return {};
}

Result<void> Client::Logout(Duration limit) {
  Envelope e;
  // Touching the mutable accessor is enough to select this message, which has no fields to fill.
  e.mutable_logout();
  return plain(limit, std::move(e));
}

Result<void> Client::LeaveGame(Duration limit) {
  Envelope e;
  e.mutable_leave_game();
  return plain(limit, std::move(e));
}

Result<void> Client::StartGame(Duration limit) {
  Envelope e;
  e.mutable_start_game();
  return plain(limit, std::move(e));
}

// An answer without its game is refused here, so that callers may read game() unchecked.
Result<v1::GameJoined> Client::joined(Duration limit, Envelope e) {
  auto a = Request(limit, std::move(e));
  if (!a) return fail(a.error());
  if (a->msg_case() != Envelope::kGameJoined || !a->game_joined().has_game())
    return fail("lobby: unexpected answer to a game request");
  return a->game_joined();
}

Result<v1::GameJoined> Client::CreateGame(Duration limit, std::string_view description,
                                          bool isPublic) {
  Envelope e;
  e.mutable_create_game()->set_description(std::string(description));
  e.mutable_create_game()->set_public_(isPublic);
  return joined(limit, std::move(e));
}

Result<v1::GameJoined> Client::JoinGame(Duration limit, std::string_view id) {
  Envelope e;
  e.mutable_join_game()->set_game(std::string(id));
  return joined(limit, std::move(e));
}

// The id stays 0 and no Place is made, so a refusal by the server does not come back through this
// call.
Result<void> Client::SendFrame(std::uint16_t to, std::uint16_t msg, base::ByteSpan payload) {
  if (auto e = Err()) return fail(*e);
  Envelope e;
  auto* f = e.mutable_frame();
  f->set_to(to);
  f->set_msg(msg);
  f->set_payload(std::string(payload.begin(), payload.end()));
  if (!w_->Send(e)) {
    (void)w_->Close();
    return fail(ErrLobbyConnectionLost);
  }
  return {};
}

Result<void> Client::Close() {
  std::lock_guard lock(closeMu_);
  // Closing comes first, as it ends the Recv the reader waits in; the join would hang otherwise.
  // mu_ must not be held here, since the reader needs it to finish. A second call finds nothing
  // left to join.
  auto r = w_->Close();
  if (reader_.joinable()) reader_.join();
  return r;
}

}  // namespace starmantle::lobbynet::client
