/*
 * Drives the client against a test lobby over TLS, and checks the hello alone against bytes held
 * in memory. One lobby serves the whole ClientTest suite, with accounts built to provoke each kind
 * of refusal, so tests must expect pushes caused by other sessions. Chat lines that begin with an
 * exclamation mark steer the lobby: they make it push a given envelope, answer late, stay silent,
 * cut the link or flood it. Since pushes arrive on the client's reader thread, tests poll Next
 * through eventually instead of reading once.
 */
#include "lobbynet/client/client.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <future>
#include <thread>

#include "lobbynet/srp/srp.h"
#include "netplay/testpeer.h"
#include "netplay/tls.h"
#include "test_lobby.h"
#include "testkit/memory_conn.h"
#include "testkit/temp_dir.h"

namespace starmantle::lobbynet::client {
namespace {

using netplay::testing::eventually;
using namespace std::chrono_literals;
using starmantle::testing::account;
using starmantle::testing::pushScript;
using starmantle::testing::TestLobby;
namespace v1 = lobby::v1;

// How long a request waits for the test lobby's answer before it gives up:
// the server is a Python program that a loaded machine may starve for
// seconds.
constexpr auto kWait = 2min;

// A chat line needs a login, and the lobby answers it under the request's id, which makes it the
// handiest request to test with.
Envelope say(const std::string& text) {
  Envelope e;
  e.mutable_say()->set_text(text);
  return e;
}

std::shared_ptr<Client> dial(const TestLobby& s) {
  auto c = Client::Dial(s.addr(), s.tls(), "starmantle");
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
  // function that returns one. Callers check for null instead.
  EXPECT_TRUE(c) << c.error().text();
  return c ? *c : nullptr;
}

nlohmann::json accounts() {
  nlohmann::json a = {{"Ama", account("kessarin sky")}, {"Bex", account("bex")}};
  // Gives an account a refusal that the lobby sends in place of a login, with the reason and wait
  // given here.
  auto failing = [&](const char* name, v1::LoginFailure r, int ms) {
    a[name] = account("x");
    a[name]["fail"] = {{"reason", r}, {"retry_after_ms", ms}};
  };
  // These two lie on either side of a half minute: 90000 ms round to 2 minutes, 89999 ms to 1.
  failing("Ban90000", v1::LOGIN_FAILURE_BANNED, 90000);
  failing("Ban89999", v1::LOGIN_FAILURE_BANNED, 89999);
  failing("Ban0", v1::LOGIN_FAILURE_BANNED, 0);
  // One millisecond over a full second, so the text must say 2 s.
  failing("Busy", v1::LOGIN_FAILURE_TOO_MANY, 1001);
  a["Threads255"] = account("p");
  // The three numbers are time, memory in KiB and threads. This account and Time100 sit exactly on
  // a limit and must still log in.
  a["Threads255"]["kdf"] = {1, 2048, 255};
  a["Time100"] = account("p");
  a["Time100"]["kdf"] = {100, 8, 1};
  // Each of these is one step past a limit: 256 threads against 255, 1048577 KiB against 1048576,
  // time 101 against 100. The client has to stop at the challenge, before it derives a key.
  for (auto [name, kdf] : {std::pair{"Threads256", nlohmann::json{1, 8, 256}},
                           {"Memory", nlohmann::json{1, 1048577, 1}},
                           {"Time101", nlohmann::json{101, 8, 1}}}) {
    a[name] = account("p");
    a[name]["fake_kdf"] = kdf;
  }
  a["Liar"] = account("p");
  // Lets the login run to its last step, where the client's check of m2 must fail.
  a["Liar"]["bad_m2"] = true;
  a["Nameless"] = account("p");
  a["Nameless"]["no_user"] = true;
  return a;
}

class ClientTest : public ::testing::Test {
 protected:
  // Started once, since every test can share it; state such as logged-in users carries over from
  // one test to the next.
  static void SetUpTestSuite() { server = new TestLobby(accounts()); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  static TestLobby* server;
};
TestLobby* ClientTest::server = nullptr;

TEST_F(ClientTest, LoginGivesTheTokenAndTheServersSpellingAndTheLogHoldsNoSecret) {
  ASSERT_TRUE(server->running());
  ::testing::internal::CaptureStderr();
  // The dial comes after the capture of stderr has begun, so the log searched below covers the
  // connection from its first step.
  auto c = dial(*server);
  ASSERT_TRUE(c);
  // Typed in capitals on purpose: the name that comes back must be the account's own spelling.
  auto s = c->Login(kWait, "AMA", "kessarin sky");
  ASSERT_TRUE(s) << s.error().text();
  EXPECT_EQ(s->user, "Ama");
  EXPECT_EQ(s->token.size(), 32u);

  // Resumes on a second connection while the first is still open, with nothing but the token.
  auto again = dial(*server);
  ASSERT_TRUE(again);
  auto name = again->Resume(kWait, s->token);
  ASSERT_TRUE(name) << name.error().text();
  EXPECT_EQ(*name, "Ama");
  const std::string log = ::testing::internal::GetCapturedStderr();
  // Neither the password nor the token may turn up in what was written to stderr.
  EXPECT_EQ(log.find("kessarin sky"), std::string::npos);
  EXPECT_EQ(log.find(s->token), std::string::npos);

  // The session's own pushes: its snapshot, then Ama seeing herself again.
  ASSERT_TRUE(eventually([&] { return c->Next().has_value(); }));
}

TEST_F(ClientTest, RefusedLoginsReadAsTheUserIsTold) {
  // An unknown name and a wrong password must read the same, so that the text does not tell which
  // names exist.
  const struct {
    const char* user;
    const char* password;
    const char* text;
    // Nothing where the client itself gives up, on too much work or a bad server proof: no
    // LoginFailure stands behind those.
    std::optional<v1::LoginFailure> reason;
  } cases[] = {
      {"Ama", "wrong", "Wrong username or password.", v1::LOGIN_FAILURE_WRONG},
      {"Nobody", "x", "Wrong username or password.", v1::LOGIN_FAILURE_WRONG},
      {"Ban90000", "x", "This account is banned from the lobby for 2m0s more.",
       v1::LOGIN_FAILURE_BANNED},
      {"Ban89999", "x", "This account is banned from the lobby for 1m0s more.",
       v1::LOGIN_FAILURE_BANNED},
      {"Ban0", "x", "This account is banned from the lobby.", v1::LOGIN_FAILURE_BANNED},
      {"Busy", "x", "Too many attempts. Try again in 2 s.", v1::LOGIN_FAILURE_TOO_MANY},
      {"Threads256", "p", "lobby: the server asks for too much work", std::nullopt},
      {"Memory", "p", "lobby: the server asks for too much work", std::nullopt},
      {"Time101", "p", "lobby: the server asks for too much work", std::nullopt},
      {"Liar", "p", "lobby: the server could not prove it knows the account", std::nullopt},
  };
  // One connection serves all the cases, which also shows that a refused login does not spoil the
  // next one.
  auto c = dial(*server);
  ASSERT_TRUE(c);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.user);
    auto s = c->Login(kWait, k.user, k.password);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().text(), k.text);
    EXPECT_EQ(loginReason(s.error()), k.reason);
  }
  // The connection lives on after every refusal.
  EXPECT_FALSE(c->Err());
}

TEST_F(ClientTest, TheWorkLimitsThemselvesAreAccepted) {
  for (const char* user : {"Threads255", "Time100"}) {
    // The test lobby derives the key of 255 lanes on a thread each before it
    // answers, and sends nothing meanwhile (not even its pings); on a loaded
    // machine that takes minutes, so both the request and the connection's
    // read wait long.
    wire::Timing patient;
    // Only the read limit is raised; the other timings keep their defaults.
    patient.read = 15min;
    auto c = Client::Dial(server->addr(), server->tls(), "starmantle", patient);
    ASSERT_TRUE(c) << c.error().text();
    auto s = (*c)->Login(15min, user, "p");
    EXPECT_TRUE(s) << user << ": " << s.error().text();
  }
  // All three limits at once are only put to the check: a real login would need 1048576 KiB, a
  // full GiB, for its key.
  EXPECT_TRUE(srp::checkWork(100, 1048576, 255));
}

TEST_F(ClientTest, ALoginOkWithoutUserGivesAnEmptyNameAndAGoneSessionAsksForThePassword) {
  auto c = dial(*server);
  ASSERT_TRUE(c);
  auto s = c->Login(kWait, "Nameless", "p");
  ASSERT_TRUE(s) << s.error().text();
  // The answer holds no user at all; reading the unset message gives protobuf's default, an empty
  // name.
  EXPECT_EQ(s->user, "");

  // A token the lobby does not know is reported like a session that has ended, so the user is sent
  // back to the password.
  auto gone = c->Resume(kWait, "no such token");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().text(), "The session has ended. Log in again.");
  EXPECT_EQ(loginReason(gone.error()), v1::LOGIN_FAILURE_SESSION_GONE);
}

TEST(LoginText, BanTimesRoundToTheMinuteAndWaitsRoundUpToTheSecond) {
  // 29999 ms give 59999 / 60000 = 0 minutes and 30000 ms give 1. 91800000 ms are 1530 minutes, or
  // 25h30m: hours are not folded into days. The 77 is no known reason and takes the default
  // sentence.
  const struct {
    v1::LoginFailure reason;
    int ms;
    const char* text;
  } cases[] = {
      {v1::LOGIN_FAILURE_BANNED, 29999, "This account is banned from the lobby for 0s more."},
      {v1::LOGIN_FAILURE_BANNED, 30000, "This account is banned from the lobby for 1m0s more."},
      {v1::LOGIN_FAILURE_BANNED, 3600000, "This account is banned from the lobby for 1h0m0s more."},
      {v1::LOGIN_FAILURE_BANNED, 91800000,
       "This account is banned from the lobby for 25h30m0s more."},
      {v1::LOGIN_FAILURE_TOO_MANY, 0, "Too many attempts. Try again in 0 s."},
      {v1::LOGIN_FAILURE_TOO_MANY, 1000, "Too many attempts. Try again in 1 s."},
      {v1::LOGIN_FAILURE_NOT_CONFIRMED, 0,
       "The account is not confirmed yet: enter the code from the e-mail on the website."},
      {static_cast<v1::LoginFailure>(77), 0, "Login failed."},
  };
  for (const auto& k : cases)
    EXPECT_EQ(loginText(k.reason, std::chrono::milliseconds(k.ms)), k.text) << k.ms;
}

// The link's read limit ends a connection that hears nothing: the lobby
// pings one that is idle after its welcome, as the real lobby does.
TEST_F(ClientTest, TheLobbyPingsAnIdleConnection) {
  // Talks to the wire directly, because a Client keeps pings to itself and would not show them
  // here.
  auto c = netplay::DialTLS(server->addr(), 1min, server->tls());
  ASSERT_TRUE(c) << c.error().text();
  Envelope hello;
  hello.mutable_hello()->set_protocol(1);
  ASSERT_TRUE(wire::Write(**c, hello));
  // The deadline is a point in time, so this one setting spans both reads below.
  ASSERT_TRUE((*c)->setReadDeadline(std::chrono::steady_clock::now() + kWait));
  auto welcome = wire::Read(**c);
  ASSERT_TRUE(welcome) << welcome.error().text();
  EXPECT_EQ(welcome->msg_case(), Envelope::kWelcome);
  // Nothing was sent since the hello, so what comes next is the lobby's own doing.
  auto next = wire::Read(**c);
  ASSERT_TRUE(next) << next.error().text();
  EXPECT_EQ(next->msg_case(), Envelope::kPing);
}

TEST_F(ClientTest, RequestIdsStartAtOneAndSkipZero) {
  auto c = dial(*server);
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->Login(kWait, "Bex", "bex"));
  auto c2 = dial(*server);
  ASSERT_TRUE(c2);
  auto first = c2->Request(kWait, say("hi"));
  // Not logged in: an error answer, carrying the server's text.
  ASSERT_FALSE(first);
  // The kind is checked apart from the text: callers branch on ServerError, while the user reads
  // the sentence.
  EXPECT_TRUE(first.error().is(ServerError));
  EXPECT_EQ(first.error().text(), "Log in first.");

  auto a = c->Request(kWait, say("hello"));
  ASSERT_TRUE(a) << a.error().text();
  EXPECT_EQ(a->id(), 3u);  // after login_start and login_proof
  // The next increment wraps 0xFFFFFFFF to 0, which Request replaces with 1.
  c->setLastID(0xFFFFFFFFu);
  a = c->Request(kWait, say("again"));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->id(), 1u);
}

TEST_F(ClientTest, PushesAndLateAnswersQueueInOrder) {
  auto c = dial(*server);
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->Login(kWait, "Bex", "bex"));
  // Takes what the login has pushed so far, so that it does not mix with the pushes under test.
  while (c->Next()) {
  }
  Envelope chat;
  chat.mutable_chat()->set_text("pushed");
  Envelope stray;
  // Ids here count up from 1 and stay in single digits, so 999 matches no waiting request and must
  // land in the queue.
  stray.set_id(999);
  stray.mutable_ok();
  ASSERT_TRUE(c->Request(kWait, say(pushScript(chat))));
  ASSERT_TRUE(c->Request(kWait, say(pushScript(stray))));

  // The limit of 200 ms runs out before the delayed answer comes. By then its entry in pending_ is
  // gone, so the answer is queued as the third push.
  auto late = c->Request(200ms, say("!late 700"));
  ASSERT_FALSE(late);
  EXPECT_TRUE(late.error().is(base::ErrTimeout));
  std::vector<Envelope> got;
  // Others coming and going push too; those are left out.
  ASSERT_TRUE(eventually([&] {
    while (auto e = c->Next())
      if (!e->has_user_online() && !e->has_user_offline() && !e->has_snapshot()) got.push_back(*e);
    return got.size() >= 3;
  }));
  EXPECT_EQ(got[0].chat().text(), "pushed");
  EXPECT_EQ(got[0].id(), 0u);
  EXPECT_EQ(got[1].id(), 999u);
  EXPECT_TRUE(got[2].has_ok());
  // A nonzero id tells the late answer from a true push, which carries 0.
  EXPECT_NE(got[2].id(), 0u);
}

TEST_F(ClientTest, ACutLinkEndsEveryWaitingRequestAndTheQueueStaysReadable) {
  auto c = dial(*server);
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->Login(kWait, "Bex", "bex"));
  // Request blocks its caller, so each silent one needs a thread of its own.
  auto w1 = std::async(std::launch::async, [&] { return c->Request(kWait, say("!silent")); });
  auto w2 = std::async(std::launch::async, [&] { return c->Request(kWait, say("!silent")); });
  // Gives both requests time to register and be sent, so that the cut finds them waiting.
  std::this_thread::sleep_for(200ms);
  auto cut = c->Request(kWait, say("!cut"));
  for (auto* r : {&cut}) {
    ASSERT_FALSE(*r);
    EXPECT_TRUE(r->error().is(ErrLobbyConnectionLost));
  }
  for (auto* f : {&w1, &w2}) {
    // Both must end through the cut: a request that merely ran out of time would carry the timeout
    // text instead.
    auto r = f->get();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "lobby: connection lost");
  }
  ASSERT_TRUE(c->Err());
  EXPECT_TRUE(c->Err()->is(ErrLobbyConnectionLost));
  EXPECT_TRUE(c->Next().has_value());  // the snapshot came before the cut
  // Refused by the check of Err at the top of SendFrame, before anything is sent.
  EXPECT_FALSE(c->SendFrame(1, 2, {}));
  EXPECT_TRUE(c->Close());
}

// A game asleep between frames is woken by every push and by the end of
// the connection; a cleared wake is no longer called.
TEST_F(ClientTest, PushesAndTheConnectionsEndWakeTheGame) {
  auto c = dial(*server);
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->Login(kWait, "Bex", "bex"));
  // Atomic, because the callback runs on the client's reader thread while the test reads the
  // values here.
  std::atomic<int> wakes{0};
  std::atomic<bool> endWoke{false};
  c->SetWake([&] {
    ++wakes;
    // Calling Err from inside the callback works only because the reader releases mu_ before it
    // wakes; otherwise this would deadlock.
    if (c->Err()) endWoke = true;
  });
  Envelope chat;
  chat.mutable_chat()->set_text("pushed");
  ASSERT_TRUE(c->Request(kWait, say(pushScript(chat))));
  bool pushed = false;
  ASSERT_TRUE(eventually([&] {
    while (auto e = c->Next()) pushed = pushed || e->chat().text() == "pushed";
    return pushed;
  }));
  // At least one, not exactly one: other sessions coming and going wake the client too.
  EXPECT_GE(wakes, 1);
  EXPECT_FALSE(c->Request(kWait, say("!cut")));
  EXPECT_TRUE(eventually([&] { return endWoke.load(); }));
  // The callback refers to locals that are destroyed before c, so it is taken out while they still
  // exist.
  c->SetWake(nullptr);

  auto d = dial(*server);
  ASSERT_TRUE(d);
  ASSERT_TRUE(d->Login(kWait, "Bex", "bex"));
  std::atomic<int> cleared{0};
  d->SetWake([&] { ++cleared; });
  d->SetWake(nullptr);
  ASSERT_TRUE(d->Request(kWait, say(pushScript(chat))));
  ASSERT_TRUE(eventually([&] { return d->Next().has_value(); }));
  EXPECT_EQ(cleared, 0);
}

TEST_F(ClientTest, AnUntakenFloodOfPushesEndsTheConnection) {
  auto c = dial(*server);
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->Login(kWait, "Bex", "bex"));
  Envelope chat;
  chat.mutable_chat()->set_text("spam");
  auto s = pushScript(chat);
  // 16400 is a little over the queue's limit of 16384. substr(6) drops the first six characters of
  // the push script, and the rest follows the flood's count.
  ASSERT_TRUE(c->Request(kWait, say("!flood 16400 " + s.substr(6))));
  ASSERT_TRUE(eventually([&] { return c->Err().has_value(); }));
  int n = 0;
  while (c->Next()) ++n;
  // Exactly the limit: the push that found the queue full was dropped, and those before it stayed
  // readable.
  EXPECT_EQ(n, 16384);
}

TEST_F(ClientTest, GameRequestsAndFramesBetweenTwoClients) {
  auto ama = dial(*server), bex = dial(*server);
  ASSERT_TRUE(ama && bex);
  ASSERT_TRUE(ama->Login(kWait, "Ama", "kessarin sky"));
  ASSERT_TRUE(bex->Login(kWait, "Bex", "bex"));
  auto made = ama->CreateGame(kWait, "Mantle Deep", true);
  ASSERT_TRUE(made) << made.error().text();
  // The maker of a game gets net id 1 and the next to join gets 2; the frames below use these
  // numbers.
  EXPECT_EQ(made->net_id(), 1u);
  EXPECT_EQ(made->game().description(), "Mantle Deep");
  auto joined = bex->JoinGame(kWait, made->game().id());
  ASSERT_TRUE(joined) << joined.error().text();
  EXPECT_EQ(joined->net_id(), 2u);
  EXPECT_EQ(joined->members_size(), 2);

  auto none = bex->JoinGame(kWait, "no such game");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text(), "There is no such game.");

  while (ama->Next()) {
  }
  const Bytes payload = {1, 2, 3};
  ASSERT_TRUE(bex->SendFrame(1, 300, payload));
  // An empty payload must arrive as a frame too. Ama receives this one as well, though it is not
  // addressed to her net id.
  ASSERT_TRUE(bex->SendFrame(32766, 301, {}));
  std::vector<v1::GameFrame> frames;
  ASSERT_TRUE(eventually([&] {
    while (auto e = ama->Next())
      if (e->has_frame()) {
        EXPECT_EQ(e->id(), 0u);
        frames.push_back(e->frame());
      }
    return frames.size() == 2;
  }));
  // The sender is filled in on the way: SendFrame sets only to, msg and payload.
  EXPECT_EQ(frames[0].from(), 2u);
  EXPECT_EQ(frames[0].msg(), 300u);
  // Comparing with a plain literal works because the payload has no zero byte, where the literal
  // would end.
  EXPECT_EQ(frames[0].payload(), "\x01\x02\x03");
  EXPECT_EQ(frames[1].msg(), 301u);

  // Bex leaves before Ama starts the game, and the logout comes last, since the other two calls
  // need a login.
  EXPECT_TRUE(bex->LeaveGame(15s));
  EXPECT_TRUE(ama->StartGame(15s));
  EXPECT_TRUE(ama->Logout(15s));
}

TEST(Hello, OnlyAWelcomeOrAVersionRefusalAnswersIt) {
  // Builds a frame by hand: a length of four bytes, highest first, then the message. Only the last
  // byte is filled, so the body must stay under 256 bytes.
  auto frame = [](const Envelope& e) {
    std::string body = e.SerializeAsString();
    Bytes out = {0, 0, 0, static_cast<std::uint8_t>(body.size())};
    out.insert(out.end(), body.begin(), body.end());
    return out;
  };
  Envelope welcome, ping, mismatch, chat;
  // The client announced protocol 1; a welcome that names 7 must still be accepted.
  welcome.mutable_welcome()->set_protocol(7);
  // After the hello a ping is handled out of sight, but in place of the welcome it is a wrong
  // answer.
  ping.mutable_ping();
  mismatch.mutable_version_mismatch()->set_server_protocol(2);
  mismatch.mutable_version_mismatch()->set_text("Update the game.");
  chat.mutable_chat();
  const struct {
    const char* name;
    Bytes input;
    const char* error;  // empty: success
  } cases[] = {
      {"welcome of any protocol", frame(welcome), ""},
      {"ping", frame(ping), "lobby: unexpected answer to hello"},
      {"other kind", frame(chat), "lobby: unexpected answer to hello"},
      {"version refused", frame(mismatch), "Update the game."},
      {"nothing", {}, "EOF"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto c = Client::over(std::make_unique<testkit::MemoryConn>(k.input), "starmantle");
    // Tests for the empty text through its first character, the terminating zero.
    if (*k.error == 0) {
      ASSERT_TRUE(c) << c.error().text();
      (void)(*c)->Close();
    } else {
      ASSERT_FALSE(c);
      EXPECT_EQ(c.error().text(), k.error);
    }
  }
  // The table compares texts only; this checks that the refusal can also be told by its kind.
  auto c = Client::over(std::make_unique<testkit::MemoryConn>(frame(mismatch)), "starmantle");
  EXPECT_TRUE(c.error().is(VersionError));
}

TEST_F(ClientTest, AWrongCertificateAuthorityOrHostFailsTheDial) {
  // A second set of keys with an authority of its own, which did not sign the lobby's certificate.
  testkit::TestKeys other;
  netplay::TlsConfig wrongCA;
  wrongCA.rootsPEM = server->tls().rootsPEM;
  {
    std::ifstream in(other.caFile());
    wrongCA.rootsPEM.assign(std::istreambuf_iterator<char>(in), {});
  }
  auto c = Client::Dial(server->addr(), wrongCA, "starmantle");
  ASSERT_FALSE(c);
  EXPECT_NE(c.error().text().find("certificate"), std::string::npos) << c.error().text();

  netplay::TlsConfig wrongHost = server->tls();
  // The authority stays the right one here, so only the host name can make the check fail.
  wrongHost.serverName = "lobby.starmantle.invalid";
  c = Client::Dial(server->addr(), wrongHost, "starmantle");
  ASSERT_FALSE(c);
  // Only the word is looked for, which leaves the rest of the TLS library's message free to vary.
  EXPECT_NE(c.error().text().find("certificate"), std::string::npos) << c.error().text();

  // The same against a TLS server that is no lobby at all. Its standard
  // input stays open: at its end it would drop the connections.
  const auto& k = server->keys();
  // One pipe feeds the server's standard input, the other brings back its output, from which the
  // port is read.
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    // Port 0 lets the system choose a free one. With -naccept 2 the server ends after two
    // connections, one for each configuration tried below.
    execlp("openssl", "openssl", "s_server", "-naccept", "2", "-accept", "127.0.0.1:0", "-cert",
           k.certFile().c_str(), "-key", k.keyFile().c_str(), nullptr);
    // Reached only if openssl could not be started; _exit keeps the child from running the test
    // program's own exit handlers.
    _exit(127);
  }
  close(in[0]);
  // With the parent's copy of the write end closed, fgets sees the end of the output if the child
  // dies, instead of waiting for ever.
  close(out[1]);
  FILE* p = fdopen(out[0], "r");
  std::string addr;
  char line[256];
  while (addr.empty() && fgets(line, sizeof line, p)) {
    std::string l(line);
    // Cuts off the word and the line end. For "ACCEPT host:4433" and a newline the last kept index
    // is 15, and 15 - 6 = 9 is the length of host:4433.
    if (l.rfind("ACCEPT ", 0) == 0) addr = l.substr(7, l.find_last_not_of("\r\n") - 6);
  }
  EXPECT_FALSE(addr.empty());
  // This server speaks no lobby protocol, so an error about the certificate shows that the dial
  // failed in the handshake, before any hello.
  for (const auto* cfg : {&wrongCA, &wrongHost}) {
    c = Client::Dial(addr, *cfg, "starmantle");
    ASSERT_FALSE(c);
    EXPECT_NE(c.error().text().find("certificate"), std::string::npos) << c.error().text();
  }
  kill(pid, SIGTERM);
  // Collects the child, so that no zombie process is left behind.
  waitpid(pid, nullptr, 0);
  close(in[1]);
  fclose(p);
}

}  // namespace
}  // namespace starmantle::lobbynet::client
