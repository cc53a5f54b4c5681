#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "host/control_state.h"
#include "host/run.h"
#include "host/system.h"

namespace starmantle::host {
namespace {

using namespace std::chrono_literals;

constexpr const char* Form = "application/x-www-form-urlencoded";

httplib::Client client(int port) {
  httplib::Client c("127.0.0.1", port);
  c.set_read_timeout(60s);
  return c;
}

// A system with a control server and no frames played.
TEST(Control, ReadsBeforeTheGameStarts) {
  System s(true, false);
  ASSERT_TRUE(s.serveControl("127.0.0.1:0"));
  EXPECT_TRUE(s.Controlled());
  auto c = client(s.controlPort());

  auto png = c.Get("/screen.png");
  ASSERT_TRUE(png);
  EXPECT_EQ(png->status, 503);
  EXPECT_EQ(png->body, "no frame shown yet\n");

  auto fields = c.Get("/fields");
  ASSERT_TRUE(fields);
  EXPECT_EQ(fields->status, 200);
  EXPECT_EQ(fields->body, "null\n");

  s.PublishFields(
      {ControlField{
           .N = 1, .X1 = 1, .Y1 = 2, .X2 = 3, .Y2 = 4, .Type = 5, .Hotkey = 'q', .Label = "Quit"},
       ControlField{.N = 2, .Hotkey = 0xE9}});
  fields = c.Get("/fields");
  ASSERT_TRUE(fields);
  EXPECT_EQ(fields->get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(fields->body,
            "[{\"n\":1,\"rect\":[1,2,3,4],\"type\":5,\"hotkey\":\"q\",\"label\":\"Quit\"},"
            "{\"n\":2,\"rect\":[0,0,0,0],\"type\":0,\"hotkey\":\"\xc3\xa9\"}]\n");

  Screen shown;
  shown.Palette[7] = {10, 20, 30, 0};
  shown.Pix.edit()[641] = 7;
  s.controlShown(shown);
  png = c.Get("/screen.png");
  ASSERT_TRUE(png);
  EXPECT_EQ(png->status, 200);
  EXPECT_EQ(png->get_header_value("Content-Type"), "image/png");
  auto pic = decodePNG(
      base::ByteSpan(reinterpret_cast<const std::uint8_t*>(png->body.data()), png->body.size()));
  ASSERT_TRUE(pic) << pic.error().text();
  EXPECT_EQ(pic->width, 640);
  EXPECT_EQ(pic->height, 480);
  EXPECT_EQ(pic->rgba[4 * 641], 10);
  EXPECT_EQ(pic->rgba[4 * 641 + 2], 30);
  EXPECT_EQ(pic->rgba[4 * 641 + 3], 255);
}

TEST(Control, RefusesForeignSitesAndUnknownRoutes) {
  System s(true, false);
  ASSERT_TRUE(s.serveControl(":0"));
  int port = s.controlPort();
  auto c = client(port);
  struct Case {
    httplib::Headers headers;
    int status;
  } cases[] = {
      {{{"Origin", "http://evil.example"}}, 403},
      {{{"Origin", "null"}}, 403},
      {{{"Origin", "http://127.0.0.1:1"}}, 403},
      {{{"Host", "evil.example"}}, 403},
      {{{"Host", fmt::format("evil.example:{}", port)}}, 403},
      {{{"Host", fmt::format("localhost:{}", port)}}, 200},
      {{{"Origin", fmt::format("http://127.0.0.1:{}", port)}}, 200},
      {{}, 200},
  };
  for (const auto& k : cases) {
    auto r = c.Get("/fields", k.headers);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, k.status) << (k.headers.empty() ? "" : k.headers.begin()->second);
  }
  auto missing = c.Get("/nothing");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  auto method = c.Get("/click");
  ASSERT_TRUE(method);
  EXPECT_EQ(method->status, 405);
}

TEST(Control, RefusalRule) {
  struct Case {
    const char* listening;
    const char* host;
    std::optional<std::string> origin;
    bool served;
  } cases[] = {
      {"127.0.0.1", "127.0.0.1:7777", {}, true},
      {"127.0.0.1", "LOCALHOST:7777", {}, true},
      {"127.0.0.1", "[::1]:7777", {}, true},
      {"127.0.0.1", "[::1]", {}, true},
      {"127.0.0.1", "127.0.0.1", {}, true},
      {"127.0.0.1", "127.1.2.3:7777", {}, true},
      // Names a rebinding page can resolve to this machine.
      {"127.0.0.1", "127.evil.example:7777", {}, false},
      {"127.0.0.1", "127.0.0.1.nip.io:7777", {}, false},
      {"127.0.0.1", "127.1:7777", {}, false},
      {"127.0.0.1", "127.0.0.1:7777", "http://127.0.0.1.nip.io:7777", false},
      {"127.0.0.1", "", {}, false},
      {"127.0.0.1", "rebound.example:7777", {}, false},
      {"127.0.0.1", "192.168.1.5:7777", {}, false},
      {"box.lan", "box.lan:7777", {}, true},
      {"box.lan", "other.lan:7777", {}, false},
      {"0.0.0.0", "192.168.1.5:7777", {}, true},
      {"0.0.0.0", "rebound.example:7777", {}, false},
      {"127.0.0.1", "127.0.0.1:7777", "http://127.0.0.1:7777", true},
      {"127.0.0.1", "127.0.0.1:7777", "http://localhost:7777", true},
      {"127.0.0.1", "127.0.0.1:7777", "http://127.0.0.1:8080", false},
      {"127.0.0.1", "127.0.0.1:7777", "https://127.0.0.1:7777", false},
      {"127.0.0.1", "127.0.0.1:7777", "http://evil.example", false},
      {"127.0.0.1", "127.0.0.1:7777", "null", false},
  };
  for (const auto& c : cases) {
    auto why = controlRefusal(c.listening, 7777, c.host, c.origin);
    EXPECT_EQ(!why.has_value(), c.served)
        << c.listening << " " << c.host << " " << c.origin.value_or("");
  }
}

TEST(Control, ListenFailures) {
  System a(true, false), b(true, false);
  ASSERT_TRUE(a.serveControl("127.0.0.1:0"));
  auto r = b.serveControl(fmt::format("127.0.0.1:{}", a.controlPort()));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().text().starts_with("listen tcp 127.0.0.1:")) << r.error().text();
  EXPECT_FALSE(b.Controlled());
  auto bad = b.serveControl("7777");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(), "address \"7777\": want host:port or :port");
}

// What the game saw in one host frame.
struct Seen {
  MouseState mouse;
  bool pressed = false;
  std::optional<Key> key;
};

// A headless run whose game records its input every frame and answers state
// and act requests, until the test closes it (as closing a window would: a
// run asleep between requests plays no frame that could notice a flag).
class LiveRun {
 public:
  LiveRun() {
    std::promise<int> port;
    auto portReady = port.get_future();
    thread_ = std::thread([this, port = std::move(port)]() mutable {
      Options o{.Control = "127.0.0.1:0", .Headless = true};
      result_ = runHeadless(
          [&](System& s) -> Result<void> {
            system_ = &s;
            port.set_value(s.controlPort());
            for (;;) {
              Seen seen{s.Mouse(), s.MouseBuffer(), s.PopKey()};
              if (s.StateWanted()) s.PublishState({{"screen", "test"}, {"frame", frames()}});
              if (auto act = s.TakeAct()) {
                // The game's answer carries its status.
                if (*act == "refuse") {
                  s.ActDone(ActAnswer("refused", 409));
                } else {
                  s.ActDone(fmt::format("{} bytes", act->size()));
                }
              }
              {
                std::lock_guard lock(mu_);
                log_.push_back(seen);
              }
              if (auto r = s.Sleep(1ns); !r) return r;
            }
          },
          o);
    });
    port_ = portReady.get();
  }
  // The game ends only once closed, so the system is still there.
  ~LiveRun() {
    system_->close();
    thread_.join();
  }
  int port() const { return port_; }
  System& system() { return *system_; }
  int frames() {
    std::lock_guard lock(mu_);
    return static_cast<int>(log_.size());
  }
  std::vector<Seen> log() {
    std::lock_guard lock(mu_);
    return log_;
  }

 private:
  std::thread thread_;
  System* system_ = nullptr;
  std::mutex mu_;
  std::vector<Seen> log_;
  int port_ = 0;
  Result<void> result_;
};

TEST(Control, ClickIsAnsweredAfterItsFrames) {
  LiveRun run;
  auto c = client(run.port());
  auto r = c.Post("/click", "x=100&y=50", Form);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "ok\n");
  auto log = run.log();
  int press = -1, release = -1;
  for (int i = 0; i < static_cast<int>(log.size()); ++i) {
    if (press < 0 && log[i].pressed) press = i;
    if (press >= 0 && i > press && log[i].mouse.Buttons == 0) {
      release = i;
      break;
    }
  }
  ASSERT_GE(press, 0);
  EXPECT_EQ(log[press].mouse, (MouseState{100, 50, ButtonLeft}));
  EXPECT_EQ(release - press, 12);
  EXPECT_EQ(log[release].mouse, (MouseState{100, 50, 0}));
  EXPECT_GE(static_cast<int>(log.size()) - release, 12);
  // The pointer stood still for 3 frames before the press.
  for (int i = press - 3; i < press; ++i) EXPECT_EQ(log[i].mouse, (MouseState{100, 50, 0}));
}

TEST(Control, GlideStepsAreCapped) {
  LiveRun run;
  auto c = client(run.port());
  struct Case {
    int x, steps;
  } cases[] = {{600, 30}, {610, 4}};
  for (const auto& k : cases) {
    std::size_t before = run.log().size();
    auto r = c.Post("/move", fmt::format("x={}&y=0", k.x), Form);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    auto log = run.log();
    std::vector<int> xs;
    for (std::size_t i = before; i < log.size(); ++i) {
      if (xs.empty() ? log[i].mouse.X != k.x - (k.x == 600 ? 600 : 10)
                     : log[i].mouse.X != xs.back()) {
        xs.push_back(log[i].mouse.X);
      }
    }
    EXPECT_EQ(static_cast<int>(xs.size()), k.steps) << k.x;
    EXPECT_EQ(xs.back(), k.x);
  }
}

TEST(Control, KeysAndTexts) {
  LiveRun run;
  auto c = client(run.port());
  auto keysAfter = [&](std::size_t before) {
    std::vector<Key> keys;
    auto log = run.log();
    for (std::size_t i = before; i < log.size(); ++i) {
      if (log[i].key) keys.push_back(*log[i].key);
    }
    return keys;
  };
  std::size_t before = run.log().size();
  auto r = c.Post("/key", "name=alt%2Bx", Form);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "ok\n");
  auto keys = keysAfter(before);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], (Key{.Code = 'x', .Scancode = 27, .Alt = true}));

  before = run.log().size();
  r = c.Post("/text", "s=Hi+2", Form);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "ok\n");
  keys = keysAfter(before);
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0].Code, 'h');
  EXPECT_EQ(keys[2].Scancode, 44);
  EXPECT_EQ(keys[3].Code, '2');

  struct Bad {
    const char* path;
    const char* body;
    int status;
    const char* answer;
  } bad[] = {
      {"/key", "name=%25", 400, "unknown key \"%\"\n"},
      {"/text", "s=a.b", 400, "unknown key \".\"\n"},
      {"/click", "x=abc&y=1", 400, "x: parsing \"abc\": invalid syntax\n"},
      {"/drag", "x=1&y=1&tox=2", 400, "toy: parsing \"\": invalid syntax\n"},
      // Off the screen: far off it the glide's arithmetic would overflow.
      {"/click", "x=-2147483648&y=-2147483648", 400,
       "x: -2147483648 is off the screen (0 to 639)\n"},
      {"/move", "x=2147483647&y=0", 400, "x: 2147483647 is off the screen (0 to 639)\n"},
      {"/press", "x=639&y=480", 400, "y: 480 is off the screen (0 to 479)\n"},
      {"/drag", "x=0&y=0&tox=640&toy=0", 400, "tox: 640 is off the screen (0 to 639)\n"},
  };
  for (const auto& b : bad) {
    auto res = c.Post(b.path, b.body, Form);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, b.status) << b.path;
    EXPECT_EQ(res->body, b.answer) << b.path;
  }

  before = run.log().size();
  r = c.Post("/paste?s=hello", "", Form);
  ASSERT_TRUE(r);
  keys = keysAfter(before);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], (Key{.Paste = "hello"}));
}

TEST(Control, StateAndActGoThroughTheGame) {
  LiveRun run;
  auto c = client(run.port());
  auto state = c.Get("/state");
  ASSERT_TRUE(state);
  EXPECT_EQ(state->status, 200);
  EXPECT_EQ(state->get_header_value("Content-Type"), "application/json");
  auto value = nlohmann::json::parse(state->body);
  EXPECT_EQ(value["screen"], "test");
  EXPECT_TRUE(state->body.starts_with("{\n \"screen\": \"test\",\n \"frame\": "));
  EXPECT_TRUE(state->body.ends_with("\n}\n"));

  // A body up to the limit reaches the game whole; a longer one none of it.
  auto act = c.Post("/act", std::string(65536, 'x'), "application/json");
  ASSERT_TRUE(act);
  EXPECT_EQ(act->status, 200);
  EXPECT_EQ(act->body, "65536 bytes\n");
  act = c.Post("/act", "refuse", "application/json");
  ASSERT_TRUE(act);
  EXPECT_EQ(act->status, 409);
  EXPECT_EQ(act->body, "refused\n");
  act = c.Post("/act", std::string(70000, 'x'), "application/json");
  ASSERT_TRUE(act);
  EXPECT_EQ(act->status, 413);
}

// Frames a LiveRun shows once nothing is asked of it: the one before the
// first frame, then 600 after each wake (the run plays on after the last
// request so that the game settles, then sleeps).
constexpr int SettledFrames = 601;
constexpr int FramesPerWake = 600;

// Waits until the run played n frames (giving up after a minute); gives
// the count.
int awaitFrames(LiveRun& run, int n) {
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (run.frames() < n && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(1ms);
  }
  return run.frames();
}

TEST(Control, AnIdleHeadlessRunSleepsUntilARequest) {
  LiveRun run;
  ASSERT_EQ(awaitFrames(run, SettledFrames), SettledFrames);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(run.frames(), SettledFrames);
  // Any request wakes it, for as long again.
  auto c = client(run.port());
  ASSERT_TRUE(c.Get("/fields"));
  ASSERT_EQ(awaitFrames(run, SettledFrames + FramesPerWake), SettledFrames + FramesPerWake);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(run.frames(), SettledFrames + FramesPerWake);
}

TEST(Control, ARunKeptAwakePlaysOnWithoutRequestsAndSleepsOnceLetGo) {
  LiveRun run;
  ASSERT_EQ(awaitFrames(run, SettledFrames), SettledFrames);
  run.system().keepAwake(true);
  // Past what a request's wake would give.
  const int awake = SettledFrames + 2 * FramesPerWake;
  EXPECT_GE(awaitFrames(run, awake), awake);
  run.system().keepAwake(false);
  int before = -1;
  for (int tries = 0; tries < 100 && run.frames() != before; ++tries) {
    before = run.frames();
    std::this_thread::sleep_for(300ms);
  }
  EXPECT_EQ(run.frames(), before);
}

// A network arrival that the game takes and lets go of before the sleeping
// run looks still wakes it as a request does: the game's answer to it may
// need frames after the letting go (a host that saw a joiner come offers
// him the empires on its next pass).
TEST(Control, AWakeLetGoAtOnceStillWakesTheRunAsARequestDoes) {
  LiveRun run;
  ASSERT_EQ(awaitFrames(run, SettledFrames), SettledFrames);
  std::this_thread::sleep_for(100ms);
  ASSERT_EQ(run.frames(), SettledFrames);
  run.system().keepAwake(true);
  run.system().keepAwake(false);
  // The run plays its wake's frames after the last one that saw it kept
  // awake; a test thread held up between the two calls leaves it awake for
  // those frames too, so the count it sleeps at lies between the two.
  const int letGo = run.frames();
  EXPECT_GE(awaitFrames(run, SettledFrames + FramesPerWake), SettledFrames + FramesPerWake);
  int before = -1;
  for (int tries = 0; tries < 100 && run.frames() != before; ++tries) {
    before = run.frames();
    std::this_thread::sleep_for(300ms);
  }
  EXPECT_EQ(run.frames(), before);
  EXPECT_LE(before, letGo + FramesPerWake);
}

// A connection to the server that sends what it is given and reads what
// comes back until the server closes it (giving up after a minute).
class RawConnection {
 public:
  explicit RawConnection(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    timeval t{60, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
  }
  ~RawConnection() { ::close(fd_); }
  bool connected() const { return connected_; }
  void send(std::string_view s) { ASSERT_EQ(::write(fd_, s.data(), s.size()), ssize_t(s.size())); }
  // One more byte, as a slow client sends it; false once the server closed.
  bool drip(char c) { return ::send(fd_, &c, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1; }
  bool closedByServer() {
    char b;
    ssize_t n = ::recv(fd_, &b, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  }
  std::string answer() {
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;) out.append(buf, std::size_t(n));
    return out;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

// A request is counted as soon as its headers arrive, its work only once
// its body is read: the run that fell asleep in between still plays it.
TEST(Control, WorkArrivingAfterTheRunFellAsleepIsPlayed) {
  // Each body ends in padding (a parameter the click ignores, blanks after
  // the act's text) that goes a byte at a time while the run plays out its
  // wake, so that the server's read time-out never falls between two bytes
  // however slowly the frames go; the last byte comes once it sleeps.
  const std::string pad(2000, ' ');
  struct Case {
    const char* path;
    std::string body;
    std::string answer;
  } cases[] = {
      {"/click", "x=5&y=6&pad=" + std::string(pad.size(), 'p'), "ok\n"},
      {"/act", "{}" + pad, fmt::format("{} bytes\n", 2 + pad.size())},
  };
  for (const auto& k : cases) {
    LiveRun run;
    awaitFrames(run, SettledFrames);
    RawConnection raw(run.port());
    ASSERT_TRUE(raw.connected());
    raw.send(
        fmt::format("POST {} HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: {}\r\n"
                    "Content-Length: {}\r\nConnection: close\r\n\r\n",
                    k.path, Form, k.body.size()));
    // The headers woke the run; it sleeps again once it played its wake.
    std::size_t sent = 0;
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (run.frames() < SettledFrames + FramesPerWake && sent + 1 < k.body.size() &&
           std::chrono::steady_clock::now() < end) {
      raw.send(std::string_view(k.body).substr(sent++, 1));
      std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(run.frames(), SettledFrames + FramesPerWake) << k.path;
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(run.frames(), SettledFrames + FramesPerWake) << k.path;
    raw.send(std::string_view(k.body).substr(sent));
    const std::string got = raw.answer();
    EXPECT_TRUE(got.starts_with("HTTP/1.1 200 ")) << k.path << ": " << got;
    EXPECT_TRUE(got.ends_with(k.answer)) << k.path << ": " << got;
  }
}

// The watchdog holds on between choosing a slow connection and closing it
// while that connection's request arrives whole and its handler starts: the
// handler must leave the game alone, since its answer is lost with the
// connection and a client would send the click again.
TEST(Control, AHandlerStartingAsItsConnectionIsClosedPlaysNothing) {
  struct Order {
    std::mutex mu;
    std::condition_variable cond;
    bool chosen = false, entering = false, cut = false, handled = false;
    void set(bool Order::*flag) {
      {
        std::lock_guard lock(mu);
        this->*flag = true;
      }
      cond.notify_all();
    }
    bool await(bool Order::*flag) {
      std::unique_lock lock(mu);
      return cond.wait_for(lock, 60s, [&] { return this->*flag; });
    }
  } order;
  controlHooks.beforeCut = [&] {
    order.set(&Order::chosen);
    order.await(&Order::cut);
  };
  controlHooks.entering = [&] { order.set(&Order::entering); };
  controlHooks.handled = [&] { order.set(&Order::handled); };
  struct Unhook {
    ~Unhook() { controlHooks = {}; }
  } unhook;
  LiveRun run;
  struct Release {
    Order& o;
    ~Release() { o.set(&Order::cut); }  // never leave the watchdog held
  } release{order};
  RawConnection raw(run.port());
  ASSERT_TRUE(raw.connected());
  const std::string body = "x=100&y=50";
  raw.send(fmt::format("POST /click HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: {}\r\n"
                       "Content-Length: {}\r\nX-Slow: ",
                       Form, body.size()));
  // A header that never ends, a byte at a time well within the read
  // time-out, until the watchdog finds the connection slow.
  for (int i = 0; i < 600; ++i) {
    std::unique_lock lock(order.mu);
    if (order.cond.wait_for(lock, 100ms, [&] { return order.chosen; })) break;
    lock.unlock();
    ASSERT_TRUE(raw.drip('a')) << "the server closed the connection before the watchdog chose it";
  }
  ASSERT_TRUE(order.await(&Order::chosen));
  raw.send("\r\n\r\n" + body);
  ASSERT_TRUE(order.await(&Order::entering));
  order.set(&Order::cut);
  ASSERT_TRUE(order.await(&Order::handled));
  EXPECT_EQ(raw.answer(), "");
  for (const Seen& f : run.log()) ASSERT_FALSE(f.pressed) << "the lost click was played";
  // The server goes on serving other connections.
  auto c = client(run.port());
  auto r = c.Post("/click", "x=200&y=100", Form);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  int presses = 0;
  for (const Seen& f : run.log()) {
    if (!f.pressed) continue;
    ++presses;
    EXPECT_EQ(f.mouse, (MouseState{200, 100, ButtonLeft}));
  }
  EXPECT_GT(presses, 0);
}

// A handler that returned has not been answered yet: the library writes its
// answer afterwards, and a connection closed in between would lose the
// answer to a request that was played.
TEST(Control, AnAnswerBeingWrittenIsNotCutShort) {
  using Clock = std::chrono::steady_clock;
  struct Order {
    std::mutex mu;
    std::condition_variable cond;
    std::optional<Clock::time_point> returned, lastSweep;
    bool released = false;
  } order;
  controlHooks.handled = [&] {
    std::unique_lock lock(order.mu);
    order.returned = Clock::now();
    // Held until the watchdog has looked after a whole request's time
    // (5 s) has passed, with a margin.
    order.cond.wait_for(lock, 60s, [&] {
      return order.released || (order.lastSweep && *order.lastSweep >= *order.returned + 6s);
    });
  };
  controlHooks.swept = [&](Clock::time_point now) {
    {
      std::lock_guard lock(order.mu);
      order.lastSweep = now;
    }
    order.cond.notify_all();
  };
  struct Unhook {
    Order& o;
    ~Unhook() {
      {
        std::lock_guard lock(o.mu);
        o.released = true;
      }
      o.cond.notify_all();
      controlHooks = {};
    }
  };
  System s(true, false);
  Unhook unhook{order};
  ASSERT_TRUE(s.serveControl(":0"));
  RawConnection raw(s.controlPort());
  ASSERT_TRUE(raw.connected());
  raw.send("GET /fields HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  const std::string got = raw.answer();
  EXPECT_TRUE(got.starts_with("HTTP/1.1 200 ")) << "answer: " << got;
  std::lock_guard lock(order.mu);
  ASSERT_TRUE(order.returned && order.lastSweep && *order.lastSweep >= *order.returned + 6s)
      << "the watchdog never looked at the held answer";
}

TEST(Control, PostWithoutALengthIsRefused) {
  System s(true, false);
  ASSERT_TRUE(s.serveControl(":0"));
  RawConnection raw(s.controlPort());
  ASSERT_TRUE(raw.connected());
  raw.send("POST /click?x=1&y=2 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  const std::string got = raw.answer();
  EXPECT_TRUE(got.starts_with("HTTP/1.1 411 ")) << got;
  EXPECT_TRUE(got.ends_with("\r\n\r\na POST needs a Content-Length (send an empty body: -d '')\n"))
      << got;
}

TEST(Control, IdleAndHalfSentConnectionsDoNotBlockOthers) {
  System s(true, false);
  ASSERT_TRUE(s.serveControl(":0"));
  // More connections than the server has workers: some say nothing, some
  // stop inside their headers.
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int i = 0; i < 40; ++i) {
    idle.push_back(std::make_unique<RawConnection>(s.controlPort()));
    ASSERT_TRUE(idle.back()->connected());
    if (i % 2 == 1) idle.back()->send("GET /fields HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  }
  httplib::Client c("127.0.0.1", s.controlPort());
  // Blocked behind the others, it would wait for as long as they hold on;
  // a loaded machine may take seconds to answer at all.
  c.set_read_timeout(20s);
  auto fields = c.Get("/fields");
  ASSERT_TRUE(fields);
  EXPECT_EQ(fields->status, 200);
}

// Clients sending a byte now and then, more than there are workers: a
// normal request is still answered while they go on, and none of them is
// kept past the bound of a whole request.
TEST(Control, SlowClientsGiveWayAndAreBoundedInTime) {
  System s(true, false);
  ASSERT_TRUE(s.serveControl(":0"));
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 40; ++i) {
    slow.push_back(std::make_unique<RawConnection>(s.controlPort()));
    ASSERT_TRUE(slow.back()->connected());
  }
  std::atomic<int> rounds{0};
  std::atomic<bool> stop{false};
  std::thread drip([&] {
    const std::string line = "GET /fields HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    // At most 40 s of it.
    for (std::size_t i = 0; !stop && i < 130; ++i) {
      for (auto& c : slow) (void)c->drip(i < line.size() ? line[i] : 'a');
      ++rounds;
      std::this_thread::sleep_for(300ms);
    }
  });
  while (rounds < 4) std::this_thread::sleep_for(10ms);
  httplib::Client c("127.0.0.1", s.controlPort());
  // Blocked behind the others, it would wait for as long as they hold on;
  // a loaded machine may take seconds to answer at all.
  c.set_read_timeout(20s);
  auto fields = c.Get("/fields");
  ASSERT_TRUE(fields);
  EXPECT_EQ(fields->status, 200);
  int open = 0;
  for (int tries = 0; tries < 200; ++tries) {
    open = 0;
    for (auto& k : slow) open += !k->closedByServer();
    if (open == 0) break;
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(open, 0);
  stop = true;
  drip.join();
}

}  // namespace
}  // namespace starmantle::host
