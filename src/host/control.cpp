// The remote-control server: gestures become steps that the main thread plays
// one per host frame, reads answer from what the host already holds, and
// state and act requests are handed to the game thread's next input read.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <httplib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <thread>

#include "base/log.h"
#include "host/control_state.h"

namespace starmantle::host {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t MaxActBody = 65536;
constexpr std::size_t MaxGestureBody = 4096;
constexpr std::size_t MaxPayload = 256 * 1024;
constexpr auto GestureWait = 30s;
constexpr auto GameWait = 5s;
// Gestures wait for their frames and state requests for the game, each on
// a worker of its own; a client that connects and then sends nothing holds
// one only until the read time-out.
constexpr std::size_t Workers = 32;
constexpr time_t ReadTimeoutSeconds = 1;
// A connection's time outside the handlers (reading a request, writing the
// answer, waiting for the next request) is bounded as a whole, so a client
// sending a byte now and then cannot keep a worker; while connections wait
// for a worker, the ones that have been at it longer than Grace give way.
constexpr auto RequestBudget = 5s;
constexpr auto Grace = 1s;
constexpr auto WatchTick = 100ms;

constexpr const char* BusyState =
    "the game does not poll input now (busy, or a screen without input)";
constexpr const char* BusyAct = "the game does not poll input now";

void answer(httplib::Response& res, int status, std::string_view text) {
  res.status = status;
  std::string body(text);
  body.push_back('\n');
  res.set_content(body, "text/plain; charset=utf-8");
}

std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// A decimal integer, with the error text of a parser that names the input.
Result<int> parseInt(std::string_view s) {
  std::string_view digits = s;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  int v = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (digits.empty() || ec == std::errc::invalid_argument || end != digits.data() + digits.size()) {
    return failf("parsing {}: invalid syntax", quote(s));
  }
  if (ec == std::errc::result_out_of_range)
    return failf("parsing {}: value out of range", quote(s));
  return v;
}

// "host:port", "[v6]:port" or ":port" split into host (without brackets)
// and port.
struct HostPort {
  std::string host;
  std::string port;
};

std::optional<HostPort> splitHostPort(std::string_view addr) {
  if (addr.starts_with('[')) {
    auto close = addr.find(']');
    if (close == std::string_view::npos || close + 1 >= addr.size() || addr[close + 1] != ':') {
      return std::nullopt;
    }
    return HostPort{std::string(addr.substr(1, close - 1)), std::string(addr.substr(close + 2))};
  }
  auto colon = addr.rfind(':');
  if (colon == std::string_view::npos || addr.find(':') != colon) return std::nullopt;
  return HostPort{std::string(addr.substr(0, colon)), std::string(addr.substr(colon + 1))};
}

bool isIPLiteral(const std::string& host) {
  in6_addr a6;
  in_addr a4;
  return inet_pton(AF_INET, host.c_str(), &a4) == 1 || inet_pton(AF_INET6, host.c_str(), &a6) == 1;
}

bool isWildcard(const std::string& host) { return host == "0.0.0.0" || host == "::"; }

// A 127.x name counts only as a dotted address: "127.evil.example" is a
// name any page's site can resolve to this machine.
bool isLoopbackName(const std::string& host) {
  in_addr a4;
  return host == "localhost" || host == "::1" || host == "[::1]" ||
         (host.starts_with("127.") && inet_pton(AF_INET, host.c_str(), &a4) == 1);
}

std::string joinHostPort(const std::string& host, int port) {
  if (host.find(':') != std::string::npos) return fmt::format("[{}]:{}", host, port);
  return fmt::format("{}:{}", host, port);
}

// The hot key as a one-character text: its byte value taken as a character
// code, written in UTF-8.
std::string hotkeyText(std::uint8_t b) {
  std::string s;
  if (b < 0x80) {
    s.push_back(static_cast<char>(b));
  } else {
    s.push_back(static_cast<char>(0xC0 | (b >> 6)));
    s.push_back(static_cast<char>(0x80 | (b & 0x3F)));
  }
  return s;
}

bool allowedHost(const std::string& listening, const std::string& h) {
  std::string name = lower(h);
  // On every interface, clients name the machine by any of its addresses;
  // an address (unlike a name) cannot be rebound to this server by a page.
  return isLoopbackName(name) || name == listening || (isWildcard(listening) && isIPLiteral(name));
}

}  // namespace

ControlHooks controlHooks;

// A browser names the page's site in Origin and the address it connected
// to in Host; refusing foreign ones keeps web pages (and DNS rebinding)
// from driving the game.
std::optional<std::string> controlRefusal(const std::string& listening, int port,
                                          const std::string& hostHeader,
                                          const std::optional<std::string>& origin) {
  auto hp = splitHostPort(hostHeader);
  std::string name = hp ? hp->host : hostHeader;
  if (hostHeader.empty() || !allowedHost(listening, name)) {
    return "forbidden: this server answers only requests to its own address";
  }
  if (!origin) return std::nullopt;
  constexpr std::string_view scheme = "http://";
  bool same = false;
  if (std::string_view(*origin).starts_with(scheme)) {
    std::string rest = origin->substr(scheme.size());
    auto op = splitHostPort(rest);
    std::string oname = op ? op->host : rest;
    std::string oport = op ? op->port : "80";
    same = allowedHost(listening, oname) && oport == std::to_string(port);
  }
  if (!same) return "forbidden: requests from web pages of other sites are refused";
  return std::nullopt;
}

// The server's workers; the watchdog reads how many connections wait for
// one.
struct PoolState {
  std::mutex mu;
  std::condition_variable cond;
  std::deque<std::function<void()>> jobs;
  std::size_t running = 0;
  bool down = false;
  std::function<void()> onWork;  // called on every new connection
};

class Pool final : public httplib::TaskQueue {
 public:
  Pool(std::shared_ptr<PoolState> st, std::size_t n) : st_(std::move(st)) {
    for (std::size_t i = 0; i < n; ++i) threads_.emplace_back([this] { work(); });
  }
  void enqueue(std::function<void()> fn) override {
    {
      std::lock_guard lock(st_->mu);
      st_->jobs.push_back(std::move(fn));
    }
    st_->cond.notify_one();
    if (st_->onWork) st_->onWork();
  }
  void shutdown() override {
    {
      std::lock_guard lock(st_->mu);
      st_->down = true;
    }
    st_->cond.notify_all();
    for (auto& t : threads_) t.join();
  }

 private:
  void work() {
    std::unique_lock lock(st_->mu);
    for (;;) {
      st_->cond.wait(lock, [&] { return !st_->jobs.empty() || st_->down; });
      if (st_->jobs.empty()) return;
      auto fn = std::move(st_->jobs.front());
      st_->jobs.pop_front();
      ++st_->running;
      lock.unlock();
      fn();
      lock.lock();
      --st_->running;
    }
  }

  std::shared_ptr<PoolState> st_;
  std::vector<std::thread> threads_;
};

// "address:port" of a socket's peer, as the library writes a request's.
std::optional<std::string> peerOf(int fd, int localPort) {
  sockaddr_storage local{}, peer{};
  socklen_t ln = sizeof local, pn = sizeof peer;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &ln) != 0 ||
      getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &pn) != 0) {
    return std::nullopt;
  }
  auto port = [](const sockaddr_storage& a) {
    return a.ss_family == AF_INET6 ? ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port)
                                   : ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
  };
  if ((local.ss_family != AF_INET && local.ss_family != AF_INET6) || port(local) != localPort) {
    return std::nullopt;
  }
  char text[INET6_ADDRSTRLEN] = {};
  const void* addr =
      peer.ss_family == AF_INET6
          ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6&>(peer).sin6_addr)
          : static_cast<const void*>(&reinterpret_cast<sockaddr_in&>(peer).sin_addr);
  if (!inet_ntop(peer.ss_family, addr, text, sizeof text)) return std::nullopt;
  return fmt::format("{}:{}", text, port(peer));
}

// Closes the connections that took too long outside the handlers. The
// library hands its sockets to no hook, so the watchdog finds the server's
// connections among the process's descriptors, each known by its socket's
// inode, and cuts one through a duplicate whose inode it checked.
class Watchdog {
 public:
  Watchdog(std::shared_ptr<PoolState> pool, int port) : pool_(std::move(pool)), port_(port) {
    pool_->onWork = [this] { wake(); };
    thread_ = std::thread([this] { run(); });
  }
  ~Watchdog() {
    {
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    cond_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // A handler runs for the peer: its time, waiting on the game too, is
  // not counted. False when the peer's connection was closed (or is being
  // closed: that happens under the same lock): the handler must not act,
  // since its answer could never reach the client, which may send the
  // request again.
  bool enter(const std::string& peer) {
    if (controlHooks.entering) controlHooks.entering();
    std::lock_guard lock(mu_);
    if (auto c = cut_.find(peer); c != cut_.end()) {
      if (c->second.open()) return false;
      // That connection is gone; this one only reuses its address.
      cut_.erase(c);
    }
    ++inHandler_[peer].count;
    return true;
  }
  // The handler's answer was written: the connection's own time starts
  // again.
  void leave(const std::string& peer) {
    std::lock_guard lock(mu_);
    auto& h = inHandler_[peer];
    --h.count;
    h.since = std::chrono::steady_clock::now();
  }

 private:
  using TimePoint = std::chrono::steady_clock::time_point;
  struct Handler {
    int count = 0;
    TimePoint since{};
  };
  struct Conn {
    std::string peer;
    TimePoint seen;
  };
  // A connection closed by the watchdog, until the library lets go of its
  // socket.
  struct Cut {
    int fd;
    ino_t ino;
    bool open() const {
      struct stat st {};
      return fstat(fd, &st) == 0 && st.st_ino == ino;
    }
  };

  void wake() {
    {
      std::lock_guard lock(mu_);
      work_ = true;
    }
    cond_.notify_all();
  }

  std::size_t waiting() {
    std::lock_guard lock(pool_->mu);
    return pool_->jobs.size();
  }
  bool idle() {
    std::lock_guard lock(pool_->mu);
    return pool_->jobs.empty() && pool_->running == 0;
  }

  void run() {
    std::unique_lock lock(mu_);
    while (!stop_) {
      // Asleep while nobody is connected: an idle server costs nothing.
      lock.unlock();
      bool none = idle();
      lock.lock();
      if (none && !work_) {
        conns_.clear();
        inHandler_.clear();
        cut_.clear();
        cond_.wait(lock, [&] { return stop_ || work_; });
        continue;
      }
      work_ = false;
      lock.unlock();
      sweep();
      lock.lock();
      cond_.wait_for(lock, WatchTick, [&] { return stop_; });
    }
  }

  void sweep() {
    const TimePoint now = std::chrono::steady_clock::now();
    std::map<ino_t, Conn> current;
    std::map<ino_t, int> fds;
    if (DIR* d = opendir("/proc/self/fd")) {
      while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        const int fd = std::atoi(e->d_name);
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
        auto peer = peerOf(fd, port_);
        if (!peer) continue;
        auto old = conns_.find(st.st_ino);
        current[st.st_ino] = old != conns_.end() ? old->second : Conn{*peer, now};
        fds[st.st_ino] = fd;
      }
      closedir(d);
    }
    std::vector<std::pair<TimePoint, ino_t>> slow;  // outside a handler since
    std::size_t queued = waiting();
    // Deciding and closing under one lock: a handler starting on a chosen
    // connection in between would play its request and lose the answer.
    std::lock_guard lock(mu_);
    conns_ = std::move(current);
    for (auto it = inHandler_.begin(); it != inHandler_.end();) {
      bool gone = it->second.count == 0 &&
                  std::none_of(conns_.begin(), conns_.end(),
                               [&](const auto& c) { return c.second.peer == it->first; });
      it = gone ? inHandler_.erase(it) : std::next(it);
    }
    // Kept until the library closes the socket, whatever the connection's
    // state: until then a handler may still start on it.
    std::erase_if(cut_, [](const auto& c) { return !c.second.open(); });
    for (const auto& [ino, c] : conns_) {
      TimePoint since = c.seen;
      if (auto h = inHandler_.find(c.peer); h != inHandler_.end()) {
        if (h->second.count > 0) continue;
        since = std::max(since, h->second.since);
      }
      slow.emplace_back(since, ino);
    }
    std::sort(slow.begin(), slow.end());
    for (const auto& [since, ino] : slow) {
      const bool over = now - since >= RequestBudget;
      const bool makeRoom = queued > 0 && now - since >= Grace;
      if (!over && !makeRoom) continue;
      if (!over) --queued;
      if (controlHooks.beforeCut) controlHooks.beforeCut();
      if (cut(fds[ino], ino)) cut_.insert_or_assign(conns_[ino].peer, Cut{fds[ino], ino});
    }
    if (controlHooks.swept) controlHooks.swept(now);
  }

  // True when the connection was closed (it was still the one checked).
  static bool cut(int fd, ino_t ino) {
    int dup = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (dup < 0) return false;
    struct stat st {};
    const bool same = fstat(dup, &st) == 0 && st.st_ino == ino;
    if (same) {
      ::shutdown(dup, SHUT_RDWR);
      logOnce("control: a connection that took too long with its request was closed");
    }
    ::close(dup);
    return same;
  }

  std::shared_ptr<PoolState> pool_;
  int port_;
  std::mutex mu_;
  std::condition_variable cond_;
  bool stop_ = false;
  bool work_ = false;
  std::map<ino_t, Conn> conns_;
  std::map<std::string, Handler> inHandler_;
  std::map<std::string, Cut> cut_;  // by peer
  std::thread thread_;
};

// The handler whose answer this worker is writing: it stays counted until
// the library has written the answer, which it logs right after. A
// connection closed in between would lose an answer to a request that was
// played.
struct Answering {
  Watchdog* w = nullptr;
  std::string peer;
};
thread_local Answering answering;

void answerWritten() {
  if (!answering.w) return;
  answering.w->leave(answering.peer);
  answering.w = nullptr;
}

struct ControlServer {
  System& sys;
  ControlState& c;
  httplib::Server server;
  std::thread thread;
  std::string host;  // the listening host, lower case, without brackets
  int port = 0;
  std::mutex actMu;  // one act request at a time
  std::atomic<bool> finished{false};
  std::shared_ptr<PoolState> pool = std::make_shared<PoolState>();
  std::unique_ptr<Watchdog> watchdog;

  ControlServer(System& s, ControlState& state) : sys(s), c(state) {}

  // A handler at work: its time is the game's, not the client's. Not
  // admitted when the watchdog closed its connection: the handler then
  // leaves the game alone.
  struct InHandler {
    Watchdog* w;
    std::string peer;
    bool admitted = true;
    InHandler(ControlServer& s, const httplib::Request& req)
        : w(s.watchdog.get()), peer(fmt::format("{}:{}", req.remote_addr, req.remote_port)) {
      if (w) admitted = w->enter(peer);
    }
    ~InHandler() {
      if (w && admitted) answering = {w, std::move(peer)};
      if (controlHooks.handled) controlHooks.handled();
    }
    InHandler(const InHandler&) = delete;
    InHandler& operator=(const InHandler&) = delete;
  };

  // The answer of a handler whose connection was closed: nobody reads it.
  static void closedAnswer(httplib::Response& res) {
    answer(res, 503, "the connection took too long and was closed");
    res.set_header("Connection", "close");
  }

  // A route's handler, run only while its connection stays open.
  template <class F>
  httplib::Server::Handler handled(F f) {
    return [this, f = std::move(f)](const httplib::Request& req, httplib::Response& res) {
      answerWritten();  // an earlier answer the library did not log
      InHandler handling(*this, req);
      if (!handling.admitted) return closedAnswer(res);
      f(req, res);
    };
  }

  std::optional<std::string> refusal(const httplib::Request& req) const {
    std::optional<std::string> origin;
    if (req.has_header("Origin")) origin = req.get_header_value("Origin");
    return controlRefusal(host, port, req.get_header_value("Host"), origin);
  }

  // A handler waits on the game: counted (under the System's lock, held by
  // the caller) so that a sleeping headless run wakes to play or answer it.
  struct GameWork {
    ControlServer& s;
    explicit GameWork(ControlServer& server) : s(server) {
      ++s.c.waiting;
      s.sys.mainCond_.notify_all();
    }
    ~GameWork() { --s.c.waiting; }
    GameWork(const GameWork&) = delete;
    GameWork& operator=(const GameWork&) = delete;
  };

  // ---- gestures ----

  MouseState pointer() {
    std::lock_guard lock(sys.mu_);
    return {sys.mx_, sys.my_, sys.buttons_};
  }

  static void glideFrom(std::vector<GestureStep>& out, int x0, int y0, int x1, int y1, int buttons,
                        int n) {
    for (int j = 1; j <= n; ++j) {
      double t = static_cast<double>(j) / n;
      double s = t * t * (3 - 2 * t);
      int x = x0 + static_cast<int>(std::lround(s * (x1 - x0)));
      int y = y0 + static_cast<int>(std::lround(s * (y1 - y0)));
      out.push_back({x, y, buttons, std::nullopt});
    }
  }

  void glide(std::vector<GestureStep>& out, int x, int y, int buttons) {
    MouseState m = pointer();
    double dist = std::hypot(static_cast<double>(x - m.X), static_cast<double>(y - m.Y));
    int n = std::clamp(static_cast<int>(dist / 12), 4, 30);
    glideFrom(out, m.X, m.Y, x, y, buttons, n);
  }

  static void hold(std::vector<GestureStep>& out, int x, int y, int buttons, int frames) {
    for (int j = 0; j < frames; ++j) out.push_back({x, y, buttons, std::nullopt});
  }

  void keySteps(std::vector<GestureStep>& out, std::vector<Key> keys) {
    MouseState m = pointer();
    for (Key& k : keys) {
      out.push_back({0, 0, 0, std::move(k)});
      out.push_back({m.X, m.Y, m.Buttons, std::nullopt});
    }
  }

  // Queues the steps and answers once they were played and the queue stayed
  // empty long enough for the game to react.
  void enqueue(std::vector<GestureStep> steps, httplib::Response& res) {
    auto signal = std::make_shared<Signal>();
    std::unique_lock lock(sys.mu_);
    if (c.steps.size() + steps.size() > ControlState::MaxSteps) {
      lock.unlock();
      answer(res, 503, "too many gestures queued; wait for the game to play them");
      return;
    }
    for (auto& s : steps) c.steps.push_back(std::move(s));
    c.done.push_back(signal);
    {
      GameWork work(*this);
      c.wake.wait_for(lock, GestureWait, [&] { return signal->fired || c.ending; });
    }
    lock.unlock();
    answer(res, 200, "ok");
  }

  // Reads the named coordinates; answers 400 and gives false when one is
  // missing, malformed or off the screen (the glide arithmetic would
  // overflow on values far off it).
  bool coords(const httplib::Request& req, httplib::Response& res,
              std::initializer_list<std::pair<const char*, int*>> want) {
    for (auto [name, out] : want) {
      auto v = parseInt(req.get_param_value(name));
      if (!v) {
        answer(res, 400, fmt::format("{}: {}", name, v.error().text()));
        return false;
      }
      int limit = std::string_view(name).ends_with('x') ? ScreenWidth : ScreenHeight;
      if (*v < 0 || *v >= limit) {
        answer(res, 400, fmt::format("{}: {} is off the screen (0 to {})", name, *v, limit - 1));
        return false;
      }
      *out = *v;
    }
    return true;
  }

  static int button(const httplib::Request& req) {
    return req.get_param_value("button") == "right" ? ButtonRight : ButtonLeft;
  }

  static bool smallForm(const httplib::Request& req, httplib::Response& res) {
    if (req.body.size() <= MaxGestureBody) return true;
    answer(res, 413, "request too large");
    return false;
  }

  void routes() {
    using httplib::Request;
    using httplib::Response;
    server.Post("/move", handled([this](const Request& req, Response& res) {
      int x, y;
      if (!smallForm(req, res) || !coords(req, res, {{"x", &x}, {"y", &y}})) return;
      std::vector<GestureStep> steps;
      glide(steps, x, y, 0);
      enqueue(std::move(steps), res);
    }));
    server.Post("/click", handled([this](const Request& req, Response& res) {
      int x, y;
      if (!smallForm(req, res) || !coords(req, res, {{"x", &x}, {"y", &y}})) return;
      std::vector<GestureStep> steps;
      glide(steps, x, y, 0);
      hold(steps, x, y, 0, 3);
      hold(steps, x, y, button(req), 12);
      hold(steps, x, y, 0, 1);
      enqueue(std::move(steps), res);
    }));
    server.Post("/drag", handled([this](const Request& req, Response& res) {
      int x, y, tox, toy;
      if (!smallForm(req, res) ||
          !coords(req, res, {{"x", &x}, {"y", &y}, {"tox", &tox}, {"toy", &toy}})) {
        return;
      }
      std::vector<GestureStep> steps;
      glide(steps, x, y, 0);
      hold(steps, x, y, ButtonLeft, 12);
      glideFrom(steps, x, y, tox, toy, ButtonLeft, 40);
      hold(steps, tox, toy, ButtonLeft, 12);
      hold(steps, tox, toy, 0, 12);
      enqueue(std::move(steps), res);
    }));
    server.Post("/press", handled([this](const Request& req, Response& res) {
      int x, y;
      if (!smallForm(req, res) || !coords(req, res, {{"x", &x}, {"y", &y}})) return;
      int held = pointer().Buttons;
      std::vector<GestureStep> steps;
      glide(steps, x, y, held);
      hold(steps, x, y, held | button(req), 12);
      enqueue(std::move(steps), res);
    }));
    server.Post("/release", handled([this](const Request& req, Response& res) {
      if (!smallForm(req, res)) return;
      MouseState m = pointer();
      std::vector<GestureStep> steps;
      hold(steps, m.X, m.Y, 0, 12);
      enqueue(std::move(steps), res);
    }));
    server.Post("/key", handled([this](const Request& req, Response& res) {
      if (!smallForm(req, res)) return;
      auto keys = ParseKeys(req.get_param_value("name"));
      if (!keys) return answer(res, 400, keys.error().text());
      std::vector<GestureStep> steps;
      keySteps(steps, std::move(*keys));
      enqueue(std::move(steps), res);
    }));
    server.Post("/text", handled([this](const Request& req, Response& res) {
      if (!smallForm(req, res)) return;
      std::string s = req.get_param_value("s");
      std::vector<GestureStep> steps;
      if (sys.TextInput()) {
        steps.push_back({0, 0, 0, Key{.Text = s}});
      } else {
        std::vector<Key> keys;
        for (char ch : lower(s)) {
          auto k = ParseKeys(std::string_view(&ch, 1));
          if (!k) return answer(res, 400, k.error().text());
          keys.insert(keys.end(), k->begin(), k->end());
        }
        keySteps(steps, std::move(keys));
      }
      enqueue(std::move(steps), res);
    }));
    server.Post("/paste", handled([this](const Request& req, Response& res) {
      if (!smallForm(req, res)) return;
      std::vector<GestureStep> steps;
      steps.push_back({0, 0, 0, Key{.Paste = req.get_param_value("s")}});
      enqueue(std::move(steps), res);
    }));
    server.Get("/state", handled([this](const Request&, Response& res) {
      state(res);
    }));
    server.Get("/fields", handled([this](const Request&, Response& res) {
      fields(res);
    }));
    server.Get("/screen.png", handled([this](const Request&, Response& res) {
      screen(res);
    }));
    server.Post("/act", [this](const Request& req, Response& res,
                               const httplib::ContentReader& read) { act(req, res, read); });
    // Unknown paths and methods: an empty body is filled in here; answers
    // that carry their own text keep it.
    server.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const Request& req, Response& res) -> httplib::Server::HandlerResponse {
          if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
          static constexpr std::string_view known[] = {
              "/move", "/click", "/drag",  "/press",  "/release",    "/key",
              "/text", "/paste", "/state", "/fields", "/screen.png", "/act"};
          if (res.status == 404 &&
              std::find(std::begin(known), std::end(known), req.path) != std::end(known)) {
            answer(res, 405, "method not allowed");
          } else {
            answer(res, res.status, res.status == 404 ? "404 page not found" : "bad request");
          }
          return httplib::Server::HandlerResponse::Handled;
        }));
    server.set_pre_routing_handler(
        [this](const Request& req, Response& res) -> httplib::Server::HandlerResponse {
          if (auto why = refusal(req)) {
            answer(res, 403, *why);
            return httplib::Server::HandlerResponse::Handled;
          }
          {
            std::lock_guard lock(sys.mu_);
            ++c.requests;
            sys.mainCond_.notify_all();
          }
          // Without a length (or chunks) a body could only end when the
          // client closes; say so at once instead of waiting for it.
          if (req.method == "POST" && !req.has_header("Content-Length") &&
              req.get_header_value("Transfer-Encoding").find("chunked") == std::string::npos) {
            answer(res, 411, "a POST needs a Content-Length (send an empty body: -d '')");
            res.set_header("Connection", "close");
            return httplib::Server::HandlerResponse::Handled;
          }
          return httplib::Server::HandlerResponse::Unhandled;
        });
  }

  // ---- hand-over to the game ----

  void state(httplib::Response& res) {
    std::unique_lock lock(sys.mu_);
    c.stateWanted = true;
    {
      GameWork work(*this);
      c.wake.wait_for(lock, GameWait, [&] { return c.state.has_value() || c.ending; });
    }
    if (!c.state) {
      lock.unlock();
      return answer(res, 503, BusyState);
    }
    nlohmann::ordered_json value = std::move(*c.state);
    c.state.reset();
    lock.unlock();
    // A state is an object: a string is its text, written by the game.
    std::string text = value.is_string()
                           ? std::move(value.get_ref<std::string&>())
                           : value.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
    text += '\n';
    res.set_content(std::move(text), "application/json");
  }

  void act(const httplib::Request& req, httplib::Response& res,
           const httplib::ContentReader& read) {
    std::string body;
    bool over = false;
    bool ok = read([&](const char* data, std::size_t n) {
      // The rest is read and dropped: a cut JSON text would only mislead
      // the game.
      std::size_t room = MaxActBody - body.size();
      if (n > room) over = true;
      body.append(data, std::min(n, room));
      return true;
    });
    if (!ok) return answer(res, 400, "act: the request body could not be read");
    if (over) return answer(res, 413, "request too large");
    // The body is read before the one act's turn is taken: a slow sender
    // holds no other act up.
    InHandler handling(*this, req);
    if (!handling.admitted) return closedAnswer(res);
    std::lock_guard actLock(actMu);
    auto slot = std::make_shared<ActSlot>();
    std::unique_lock lock(sys.mu_);
    c.actDone = slot;
    c.act = std::move(body);
    {
      GameWork work(*this);
      c.wake.wait_for(lock, GameWait, [&] { return slot->answer.has_value() || c.ending; });
    }
    if (!slot->answer) {
      c.act.reset();
      lock.unlock();
      return answer(res, 503, BusyAct);
    }
    ActAnswer done = std::move(*slot->answer);
    lock.unlock();
    answer(res, done.status, done.text);
  }

  void fields(httplib::Response& res) {
    std::optional<std::vector<ControlField>> list;
    {
      std::lock_guard lock(sys.mu_);
      list = c.fields;
    }
    if (!list) return res.set_content("null\n", "application/json");
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const ControlField& f : *list) {
      nlohmann::ordered_json o;
      o["n"] = f.N;
      o["rect"] = {f.X1, f.Y1, f.X2, f.Y2};
      o["type"] = f.Type;
      if (f.Hotkey != 0) o["hotkey"] = hotkeyText(f.Hotkey);
      if (!f.Label.empty()) o["label"] = f.Label;
      out.push_back(std::move(o));
    }
    res.set_content(out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n",
                    "application/json");
  }

  void screen(httplib::Response& res) {
    Screen shown;
    {
      std::lock_guard lock(c.shotMu);
      shown.Pix = c.shotPix;
      shown.Palette = c.shotPalette;
    }
    if (shown.Pix.empty()) return answer(res, 503, "no frame shown yet");
    std::vector<std::uint8_t> rgba(4 * shown.Pix.size());
    toRGBA(shown, rgba);
    auto png = encodePNG(rgba, ScreenWidth, static_cast<int>(shown.Pix.size() / ScreenWidth));
    if (!png) return answer(res, 500, png.error().text());
    res.set_content(std::string(png->begin(), png->end()), "image/png");
  }
};

ControlState::ControlState() = default;
ControlState::~ControlState() = default;

void stopControl(ControlState& control, std::unique_lock<std::mutex>& lock) {
  control.ending = true;
  for (auto& s : control.done) s->fired = true;
  control.done.clear();
  control.wake.notify_all();
  if (!control.server) return;
  // Handlers take the System's lock to finish; stopping waits for them.
  lock.unlock();
  control.server->server.stop();
  if (control.server->thread.joinable()) control.server->thread.join();
  control.server->watchdog.reset();
  lock.lock();
}

Result<void> System::serveControl(const std::string& address) {
  auto hp = splitHostPort(address);
  if (!hp) return failf("address {}: want host:port or :port", quote(address));
  auto port = parseInt(hp->port);
  if (!port || *port < 0 || *port > 65535) {
    return failf("address {}: bad port", quote(address));
  }
  // Without a host the control listens on this machine only; another host is
  // used only when written out.
  std::string host = hp->host.empty() ? "127.0.0.1" : lower(hp->host);
  auto state = std::make_unique<ControlState>();
  auto server = std::make_unique<ControlServer>(*this, *state);
  server->host = host;
  server->server.set_payload_max_length(MaxPayload);
  server->server.set_keep_alive_timeout(1);
  server->server.set_read_timeout(ReadTimeoutSeconds, 0);
  server->server.new_task_queue = [pool = server->pool] { return new Pool(pool, Workers); };
  // SO_REUSEADDR only: the library's default also sets SO_REUSEPORT, which
  // would let a second program share the port and take some of the requests.
  server->server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  server->server.set_logger([](const httplib::Request&, const httplib::Response&) { answerWritten(); });
  server->routes();
  errno = 0;
  int bound = *port;
  bool ok;
  if (*port == 0) {
    bound = server->server.bind_to_any_port(host);
    ok = bound > 0;
  } else {
    ok = server->server.bind_to_port(host, *port);
  }
  if (!ok) {
    const char* why = errno != 0 ? std::strerror(errno) : "cannot listen";
    return failf("listen tcp {}: {}", joinHostPort(host, *port), why);
  }
  server->port = bound;
  state->port = bound;
  server->watchdog = std::make_unique<Watchdog>(server->pool, bound);
  if (!isLoopbackName(host)) {
    logf("control: listening on {}; anyone who can reach that address can play this game",
         joinHostPort(host, bound));
  }
  logf("control: remote control on http://{}", joinHostPort(host, bound));
  ControlServer* s = server.get();
  state->server = std::move(server);
  {
    Lock lock(mu_);
    control_ = std::move(state);
  }
  s->thread = std::thread([s] {
    s->server.listen_after_bind();
    s->finished = true;
  });
  while (!s->server.is_running() && !s->finished) std::this_thread::sleep_for(1ms);
  return {};
}

}  // namespace starmantle::host
