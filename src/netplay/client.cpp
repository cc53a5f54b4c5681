/*
 * Joins or probes a relay: a handshake under one deadline, then, for a join, an endpoint with two
 * threads. The reader turns the relay's control frames into membership changes and queues the rest
 * in the inbox, while the pinger writes when the connection has been quiet. All writes after the
 * handshake share one lock. Any failure closes the connection, which ends the reader, and the
 * reader then stops the pinger and releases Close.
 */
#include "netplay/client.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "netplay/errors.h"
#include "netplay/inbox.h"
#include "netplay/relay.h"
#include "netplay/sync.h"

namespace starmantle::netplay {
namespace {

class client final : public InboxEndpoint, public std::enable_shared_from_this<client> {
 public:
  client(std::shared_ptr<Conn> c, const Config& cfg, std::uint16_t id, std::string game)
      : InboxEndpoint(id, std::move(game)), c_(std::move(c)), cfg_(cfg) {
    // Starts the quiet time now; the initial 0 would look like a very long silence to the pinger.
    noteWrite();
  }

  void start() {
    // Must be assigned before the reader starts, because the reader joins pinger_ when it ends.
    // The callbacks hold a bare this, which the reader's own reference keeps alive until that
    // join.
    pinger_ = startPinger(
        stop_, cfg_.Ping, [this] { return Clock::now() - TimePoint(Duration(wrote_)); },
        [this] {
          return write(Frame{kPing, in_.ID(), 0, {}});
        });
    std::thread([self = shared_from_this()] { self->read(); }).detach();
  }

  Result<void> SetOpen(bool open) override {
    return write(Frame{kSetOpen, in_.ID(), 0, Bytes{static_cast<std::uint8_t>(open ? 1 : 0)}});
  }

  Result<void> Close() override {
    // Comes before the stream is closed, so that ErrClosed is recorded ahead of the
    // ErrConnectionLost the reader reports when its read fails.
    in_.fail(ErrClosed);
    auto r = c_->close();
    // Waits for the reader to finish, so calling Close from the reader or the pinger would block
    // forever.
    done_.wait();
    return r;
  }

 protected:
  Result<void> sendOut(Frame f) override { return write(f); }

 private:
  void noteWrite() { wrote_ = Clock::now().time_since_epoch().count(); }

  Result<void> write(const Frame& f) {
    // Keeps frames from sends, SetOpen and the pinger whole and in turn, each with its own
    // deadline.
    std::lock_guard lock(wmu_);
    (void)c_->setWriteDeadline(Clock::now() + cfg_.Write);
    auto r = WriteFrame(*c_, f);
    noteWrite();
    if (!r) {
      in_.fail(ErrConnectionLost);
      (void)c_->close();
      return fail(ErrConnectionLost);
    }
    return {};
  }

  void read() {
    for (;;) {
      (void)c_->setReadDeadline(Clock::now() + cfg_.Dead);
      auto f = ReadFrame(*c_);
      if (!f) break;
      if (isControl(f->ID)) {
        // Member reports, departures and pings count only from the relay.
        if (f->From != 0) continue;
        if (f->ID == kMembers) {
          if (auto m = readMembers(f->Payload)) in_.setUsers(std::move(m->ids), m->open, m->gen);
          continue;
        }
        if (f->ID == kLeft) {
          if (auto id = readLeft(f->Payload)) in_.lost(*id);
          continue;
        }
        if (f->ID == kPing) continue;
      }
      if (!in_.push(std::move(*f))) break;
    }
    in_.fail(ErrConnectionLost);
    (void)c_->close();
    // The pinger must be told to stop before the join, and done_ comes last because Close returns
    // on it.
    stop_->close();
    if (pinger_.joinable()) pinger_.join();
    done_.close();
  }

  std::shared_ptr<Conn> c_;
  Config cfg_;
  std::mutex wmu_;
  // Atomic because the pinger reads it without wmu_.
  std::atomic<Clock::rep> wrote_{0};
  Signal done_;
  std::shared_ptr<Signal> stop_ = std::make_shared<Signal>();
  std::thread pinger_;
};

}  // namespace

Result<Welcome> hello(Conn& c, std::uint8_t mode, std::string_view game, std::string_view player,
                      Duration timeout) {
  (void)c.setDeadline(Clock::now() + timeout);
  // Resets the deadline on every way out, so the handshake's limit does not stay on the
  // connection.
  struct Clear {
    Conn& c;
    ~Clear() { (void)c.setDeadline({}); }
  } clear{c};
  if (auto w = WriteFrame(c, Frame{kHello, 0, 0, helloPayload(mode, player, game)}); !w) {
    return fail(w.error());
  }
  auto f = ReadFrame(c);
  if (!f) return fail(f.error());
  if (f->ID == kRefuse) {
    return fail(refusedBecause(
        std::string_view(reinterpret_cast<const char*>(f->Payload.data()), f->Payload.size())));
  }
  if (f->ID == kWelcome) return readWelcome(f->Payload);
  return fail(ErrBadFrame);
}

Result<std::shared_ptr<Endpoint>> startClient(std::shared_ptr<Conn> c, std::uint8_t mode,
                                              std::string_view game, std::string_view player,
                                              Config cfg) {
  cfg = orDefaults(cfg);
  auto w = hello(*c, mode, game, player, cfg.Handshake);
  if (!w) {
    (void)c->close();
    return fail(w.error());
  }
  auto cl = std::make_shared<client>(c, cfg, w->id, w->info.Name);
  // Goes in before the reader starts, so a newer member report cannot be overwritten by the
  // welcome's list.
  cl->box().setUsers(w->info.Users, w->info.Open, w->gen);
  cl->start();
  return std::shared_ptr<Endpoint>(cl);
}

Result<std::shared_ptr<Endpoint>> DialConfig(std::string_view addr, std::string_view game,
                                             std::string_view player, Config cfg) {
  cfg = orDefaults(cfg);
  auto c = DialTCP(addr, cfg.Dial);
  if (!c) return fail(c.error());
  keepAlive(**c, cfg.Dead / 2);
  return startClient(*c, ModeJoin, game, player, cfg);
}

Result<GameInfo> probeConn(std::shared_ptr<Conn> c, Config cfg) {
  cfg = orDefaults(cfg);
  // The connection is closed before the result is looked at, so both outcomes leave it closed.
  auto w = hello(*c, ModeProbe, "", "", cfg.Handshake);
  (void)c->close();
  if (!w) return fail(w.error());
  return w->info;
}

Result<GameInfo> Probe(std::string_view addr, Config cfg) {
  cfg = orDefaults(cfg);
  auto c = DialTCP(addr, cfg.Dial);
  if (!c) return fail(c.error());
  return probeConn(*c, cfg);
}

}  // namespace starmantle::netplay
