/*
 * Runs a game's relay: it accepts connections, admits machines by their first frame and passes
 * frames between members by id. Each connection gets a thread in serve, which enters the machine
 * in the hub's table and routes its frames until a read fails. The creator sits in the same table,
 * but its frames go straight into an inbox. Each change of the table raises a generation number
 * and is reported to the members, who can so tell an old report from a new one. Where both locks
 * are held, the relay's mu_ is taken before the hub's mu.
 */
#include "netplay/relay.h"

#include <algorithm>
#include <map>
#include <system_error>
#include <utility>
#include <vector>

#include "base/log.h"

#include "netplay/control.h"
#include "netplay/errors.h"
#include "netplay/inbox.h"

namespace starmantle::netplay {

// One member as the member table reaches it: the creator's own endpoint or
// a connected machine.
class member {
 public:
  virtual ~member() = default;
  virtual Result<void> deliver(const Frame& f) = 0;
  virtual void drop(Error e) = 0;
  virtual void left(std::uint16_t id) = 0;
  virtual void members(const std::vector<std::uint16_t>& ids, bool open, std::uint32_t gen) = 0;
};

// The member table. Its lock is never held while a member is called: the
// callers work on a snapshot.
struct hub {
  using snap = std::vector<std::pair<std::uint16_t, std::shared_ptr<member>>>;

  explicit hub(std::string name) : game(std::move(name)) {}

  std::mutex mu;
  std::string game;
  bool open = true;
  std::uint16_t next = 1;
  std::map<std::uint16_t, std::shared_ptr<member>> table;
  std::uint32_t gen = 0;
  bool closed = false;

  snap snapshot() const { return snap(table.begin(), table.end()); }
  // Needs mu held. The map is ordered by id, so the list comes out ascending, as GameInfo wants
  // it.
  std::vector<std::uint16_t> idsLocked() const {
    std::vector<std::uint16_t> ids;
    for (const auto& [id, m] : table) ids.push_back(id);
    return ids;
  }

  Result<std::pair<std::uint16_t, std::vector<std::uint16_t>>> add(std::shared_ptr<member> m) {
    std::uint16_t id;
    std::vector<std::uint16_t> ids;
    snap s;
    bool o;
    std::uint32_t g;
    {
      std::lock_guard lock(mu);
      if (closed) return fail(ErrClosed);
      if (!open) return fail("game closed to new players");
      // Ids are never given twice; a relay that has used them all is full.
      if (table.size() >= MaxMembers || next == 0) return fail("game full");
      // After 0x7FFD the counter would reach 0x7FFE, which is Broadcast, and moves on to 0x7FFF.
      // After 65,535 it wraps to 0, and from then on the check above refuses everyone.
      id = next++;
      if (next == Broadcast) ++next;
      table[id] = std::move(m);
      ++gen;
      ids = idsLocked();
      s = snapshot();
      o = open;
      g = gen;
    }
    for (auto& [mid, other] : s) {
      // The newcomer is left out: its serving thread holds the member's write lock during this
      // call, so a report to it would deadlock. It learns the members from its WELCOME instead.
      if (mid != id) other->members(ids, o, g);
    }
    return std::pair(id, ids);
  }

  void remove(std::uint16_t id) {
    std::vector<std::uint16_t> ids;
    snap s;
    bool o;
    std::uint32_t g;
    {
      std::lock_guard lock(mu);
      // A member can be removed twice, by a failed delivery in route and by its own serving
      // thread. The second call finds nothing and returns, so a loss is reported once.
      if (table.erase(id) == 0) return;
      ++gen;
      ids = idsLocked();
      s = snapshot();
      o = open;
      g = gen;
    }
    for (auto& [mid, m] : s) {
      m->left(id);
      m->members(ids, o, g);
    }
  }

  void setOpen(bool v) {
    std::vector<std::uint16_t> ids;
    snap s;
    std::uint32_t g;
    {
      std::lock_guard lock(mu);
      open = v;
      ++gen;
      ids = idsLocked();
      s = snapshot();
      g = gen;
    }
    for (auto& [mid, m] : s) m->members(ids, v, g);
  }

  std::size_t count() {
    std::lock_guard lock(mu);
    return table.size();
  }

  std::pair<GameInfo, std::uint32_t> infoGen() {
    std::lock_guard lock(mu);
    return {GameInfo{game, open && !closed, idsLocked()}, gen};
  }

  // Sends f to its receiver, or to all but the sender for Broadcast. An unknown receiver is an
  // error, while a failed delivery costs that receiver its place and still counts as success for
  // the sender.
  Result<void> route(const Frame& f) {
    // The relay's own frame numbers never pass between members, so no
    // member can fake a member report or a departure.
    if (isControl(f.ID)) return {};
    snap targets;
    {
      std::lock_guard lock(mu);
      if (f.To == Broadcast) {
        for (const auto& [id, m] : table) {
          if (id != f.From) targets.emplace_back(id, m);
        }
      } else {
        auto it = table.find(f.To);
        if (it == table.end()) return fail(ErrNoSuchUser);
        targets.emplace_back(it->first, it->second);
      }
    }
    // Runs without the lock, because deliver may block on a slow connection and remove takes the
    // lock itself.
    for (auto& [id, m] : targets) {
      if (!m->deliver(f)) remove(id);
    }
    return {};
  }

  void close() {
    snap s;
    {
      std::lock_guard lock(mu);
      if (closed) return;
      closed = true;
      s = snapshot();
      // Emptied before the members are dropped: the remove calls of the ending threads then find
      // nothing and send no departures.
      table.clear();
    }
    for (auto& [id, m] : s) m->drop(ErrConnectionLost);
  }
};

// The creator's endpoint: a member whose deliveries go straight into its
// inbox.
class local final : public InboxEndpoint, public member {
 public:
  // The id is 0 only until ListenConfig has the real one from the hub.
  local(std::shared_ptr<hub> h, std::string game) : InboxEndpoint(0, std::move(game)), h_(h) {}

  Result<void> deliver(const Frame& f) override {
    // Success even if push fails the inbox, so route does not remove the creator for it; the
    // creator sees the failure in Err.
    in_.push(f);
    return {};
  }
  void drop(Error e) override { in_.fail(std::move(e)); }
  void left(std::uint16_t id) override { in_.lost(id); }
  void members(const std::vector<std::uint16_t>& ids, bool open, std::uint32_t gen) override {
    in_.setUsers(ids, open, gen);
  }

  Result<void> SetOpen(bool open) override {
    h_->setOpen(open);
    return {};
  }

  Result<void> Close() override {
    // Set before the relay is told, so that ErrClosed is the failure that stays even if the relay
    // then shuts down and drops this member. Repeated calls run onClose once.
    in_.fail(ErrClosed);
    std::call_once(closeOnce_, [&] {
      if (onClose) onClose();
    });
    return {};
  }

  std::function<void()> onClose;

 protected:
  Result<void> sendOut(Frame f) override { return h_->route(f); }

 private:
  std::shared_ptr<hub> h_;
  std::once_flag closeOnce_;
};

namespace {

// The time is stored as a bare tick count in an atomic, so the pinger can read it without waiting
// for the write lock.
Duration since(const std::atomic<Clock::rep>& t) { return Clock::now() - TimePoint(Duration(t)); }

// A connected machine as the relay sees it.
class remote final : public member {
 public:
  remote(std::shared_ptr<Conn> c, const Config& cfg) : c_(std::move(c)), cfg_(cfg) {
    wrote_ = Clock::now().time_since_epoch().count();
  }

  std::mutex mu;  // one frame at a time onto the connection

  // With mu held.
  Result<void> writeLocked(const Frame& f) {
    (void)c_->setWriteDeadline(Clock::now() + cfg_.Write);
    auto r = WriteFrame(*c_, f);
    wrote_ = Clock::now().time_since_epoch().count();
    // A failed write may have left half a frame on the stream, after which nothing more can be
    // read from it correctly. Closing also lets the serving thread's read end.
    if (!r) (void)c_->close();
    return r;
  }
  Result<void> write(const Frame& f) {
    std::lock_guard lock(mu);
    return writeLocked(f);
  }
  Duration sinceWrite() const { return since(wrote_); }

  Result<void> deliver(const Frame& f) override { return write(f); }
  void drop(Error) override { (void)c_->close(); }
  void left(std::uint16_t id) override { (void)write(Frame{kLeft, 0, 0, leftPayload(id)}); }
  void members(const std::vector<std::uint16_t>& ids, bool open, std::uint32_t gen) override {
    (void)write(Frame{kMembers, 0, 0, membersPayload(gen, open, ids)});
  }

 private:
  std::shared_ptr<Conn> c_;
  Config cfg_;
  std::atomic<Clock::rep> wrote_;
};

Frame refuse(std::string_view reason) {
  return Frame{kRefuse, 0, 0, Bytes(reason.begin(), reason.end())};
}

}  // namespace

std::thread startPinger(std::shared_ptr<Signal> stop, Duration period,
                        std::function<Duration()> sinceWrite, std::function<Result<void>()> ping) {
  return std::thread([stop, period, sinceWrite = std::move(sinceWrite), ping = std::move(ping)] {
    // Looks twice per period, so a ping leaves at most about one and a half periods after the last
    // write. With a period of 2 s and a write at 0.1 s, the look at 2 s finds 1.9 s and waits; the
    // one at 3 s pings.
    Duration tick = std::max<Duration>(period / 2, std::chrono::milliseconds(1));
    while (!stop->waitFor(tick)) {
      if (sinceWrite() >= period && !ping()) return;
    }
  });
}

Result<std::shared_ptr<Relay>> ListenConfig(std::string_view addr, std::string_view game,
                                            Config cfg) {
  auto ln = ListenTCP(addr);
  if (!ln) return fail(ln.error());
  std::shared_ptr<Relay> r(new Relay());
  r->cfg_ = orDefaults(cfg);
  r->h_ = std::make_shared<hub>(std::string(game));
  r->ln_ = std::move(*ln);
  auto loc = std::make_shared<local>(r->h_, std::string(game));
  auto added = r->h_->add(loc);
  if (!added) {
    (void)r->ln_->Close();
    return fail(added.error());
  }
  loc->box().setID(added->first);
  // add does not report to the newcomer itself, so the creator's first member list is stored by
  // hand.
  auto [info, gen] = r->h_->infoGen();
  loc->box().setUsers(info.Users, info.Open, gen);
  // Weak, because the relay owns the endpoint through local_; a strong pointer would keep both
  // alive for good.
  std::weak_ptr<Relay> weak = r;
  loc->onClose = [weak] {
    if (auto self = weak.lock()) self->creatorLeft();
  };
  r->local_ = loc;
  // Counted before the thread exists, so that Close cannot finish waiting too early. The thread
  // holds the relay itself, which therefore lives at least until accept returns.
  r->wg_.add();
  try {
    std::thread([r] {
      r->accept();
      r->wg_.done();
    }).detach();
  } catch (const std::system_error& e) {
    r->wg_.done();
    (void)r->Close();
    return failf("relay: cannot start: {}", e.what());
  }
  return r;
}

Relay::~Relay() {
  // Destroying a joinable std::thread would end the program. After Close it is already joined and
  // nothing happens here.
  if (answerer_.joinable()) answerer_.detach();
}

std::shared_ptr<Endpoint> Relay::Local() const { return local_; }

std::string Relay::Addr() const { return ln_->Addr(); }

int Relay::Members() const { return static_cast<int>(h_->count()); }

void Relay::accept() {
  for (;;) {
    auto c = ln_->Accept();
    if (c) {
      take(std::move(*c));
      continue;
    }
    {
      // closing_ is set before the listener is closed, so an error caused by Close ends the loop
      // here instead of being logged and retried.
      std::lock_guard lock(mu_);
      if (closing_) return;
    }
    if (c.error().is(ErrClosedConn)) return;
    // Out of descriptors or memory for a moment: the listener stays good,
    // and connections ending free what is short.
    logOnce(fmt::format("relay: {}; connections wait", c.error().text()));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Serves a new connection on a thread of its own; the oldest connection not
// logged in yet gives way once there are too many, and a connection that
// cannot get a thread is closed. Either is logged, at most once a second.
void Relay::take(std::shared_ptr<Conn> c) {
  std::shared_ptr<Conn> evicted;
  {
    std::lock_guard lock(mu_);
    // A connection accepted while Close runs is turned away here; once in conns_, it is closed by
    // Close.
    if (closing_) {
      (void)c->close();
      return;
    }
    conns_.insert(c);
    pending_.push_back(c);
    if (pending_.size() > MaxPending) {
      evicted = pending_.front();
      pending_.erase(pending_.begin());
    }
  }
  bool served = true;
  wg_.add();
  try {
    std::thread([self = shared_from_this(), c] {
      self->serve(c);
      self->wg_.done();
    }).detach();
  } catch (const std::system_error&) {
    served = false;
    wg_.done();
    (void)c->close();
    std::lock_guard lock(mu_);
    conns_.erase(c);
    std::erase(pending_, c);
  }
  // Closed outside the lock. Its own thread then leaves serve and clears the remaining entry in
  // conns_.
  if (evicted) (void)evicted->close();
  if (!evicted && served) return;
  std::lock_guard lock(mu_);
  ++dropped_;
  auto now = Clock::now();
  // Drops within a second of the last line are only counted: after a line at 0 s, drops at 0.3,
  // 0.6 and 1.2 s give one line at 1.2 s that says 3.
  if (now - droppedLogged_ < std::chrono::seconds(1)) return;
  logf("relay: {} connection(s) dropped before logging in (too many waiting{})", dropped_,
       served ? "" : ", or no thread to serve them");
  dropped_ = 0;
  droppedLogged_ = now;
}

void Relay::loggedIn(const std::shared_ptr<Conn>& c) {
  std::lock_guard lock(mu_);
  std::erase(pending_, c);
}

// Handles one connection from first frame to last. The two guards below undo its entries on every
// return, in reverse order: first the member leaves the table, then the connection is closed and
// forgotten.
void Relay::serve(std::shared_ptr<Conn> c) {
  struct Forget {
    Relay* r;
    std::shared_ptr<Conn> c;
    ~Forget() {
      (void)c->close();
      std::lock_guard lock(r->mu_);
      r->conns_.erase(c);
      std::erase(r->pending_, c);
    }
  } forget{this, c};

  keepAlive(*c, cfg_.Dead / 2);
  auto rm = std::make_shared<remote>(c, cfg_);
  (void)c->setReadDeadline(Clock::now() + cfg_.Hello);
  auto first = ReadFrame(*c);
  // A silent, cut or foreign connection is closed without an answer; refusals go only to those who
  // sent a readable hello.
  if (!first || first->ID != kHello || first->Payload.size() < 3) return;
  (void)c->setReadDeadline({});
  auto hello = readHello(first->Payload);
  if (!hello) return;
  if (hello->version != ProtocolVersion) {
    (void)rm->write(refuse("incompatible versions"));
    return;
  }
  if (hello->mode == ModeProbe) {
    // A probe gets the game's data under id 0 and never enters the table, so the members do not
    // hear of it.
    auto [info, gen] = h_->infoGen();
    (void)rm->write(Frame{kWelcome, 0, 0, welcomePayload(0, gen, info)});
    return;
  }
  if (hello->mode != ModeJoin || hello->game != h_->game) {
    (void)rm->write(refuse("no such game"));
    return;
  }

  // The WELCOME is the first frame on the connection: member reports and
  // routed frames for the new member wait for its write lock.
  std::unique_lock wl(rm->mu);
  auto added = h_->add(rm);
  if (!added) {
    (void)rm->writeLocked(refuse(added.error().text()));
    return;
  }
  const std::uint16_t id = added->first;
  // From here on the connection can no longer be evicted to make room for newer ones.
  loggedIn(c);
  auto stop = std::make_shared<Signal>();
  std::thread pinger;
  struct Leave {
    Relay* r;
    std::uint16_t id;
    std::shared_ptr<Signal> stop;
    // A reference, since the thread is started only later. It is joined before remove, and the
    // join on an unstarted thread is skipped.
    std::thread& pinger;
    ~Leave() {
      stop->close();
      if (pinger.joinable()) pinger.join();
      r->h_->remove(id);
      r->closeIfAbandoned();
    }
  } leave{this, id, stop, pinger};

  // Read anew after add, so it includes changes made in between and carries their generation.
  auto [info, gen] = h_->infoGen();
  auto welcomed = rm->writeLocked(Frame{kWelcome, 0, 0, welcomePayload(id, gen, info)});
  // Must come before any return below: the pinger and the reports of other threads need this lock.
  wl.unlock();
  if (!welcomed) return;
  try {
    pinger = startPinger(
        stop, cfg_.Ping, [rm] { return rm->sinceWrite(); },
        [rm] {
          return rm->write(Frame{kPing, 0, 0, {}});
        });
  } catch (const std::system_error& e) {
    logf("relay: member {} dropped: no thread for its keep-alive: {}", id, e.what());
    return;
  }

  for (;;) {
    (void)c->setReadDeadline(Clock::now() + cfg_.Dead);
    auto f = ReadFrame(*c);
    if (!f) return;
    // Receiver 0 is the relay itself. Of such frames only a one-byte kSetOpen has an effect; the
    // others, pings among them, just renew the read deadline.
    if (f->To != 0) {
      f->From = id;  // the sender's own claim is never trusted
      (void)h_->route(*f);
    } else if (f->ID == kSetOpen && f->Payload.size() == 1) {
      h_->setOpen(f->Payload[0] != 0);
    }
  }
}

// The relay outlives its creator while machines are still connected. The last one to leave then
// closes it through the same check in closeIfAbandoned.
void Relay::creatorLeft() {
  h_->remove(local_->ID());
  {
    std::lock_guard lock(mu_);
    orphan_ = true;
  }
  closeIfAbandoned();
}

void Relay::closeIfAbandoned() {
  std::lock_guard lock(mu_);
  if (!orphan_ || closing_ || h_->count() != 0) return;
  // Close waits for the serving threads, and the caller may be one.
  try {
    std::thread([self = shared_from_this()] { (void)self->Close(); }).detach();
  } catch (const std::system_error& e) {
    logf("relay: cannot close the abandoned relay: {}", e.what());
  }
}

// Closes in stages: closing_ stops new connections, the hub drops its members, and the rest of
// conns_ is closed, so that the threads can end before wg_ is waited for. Must not run on a thread
// counted in wg_, which would wait for itself. Later callers get the first call's result.
Result<void> Relay::Close() {
  std::call_once(once_, [&] {
    {
      std::lock_guard lock(mu_);
      closing_ = true;
    }
    closeErr_ = ln_->Close();
    h_->close();
    {
      // Machines that have not finished their handshake are no members yet.
      std::lock_guard lock(mu_);
      for (const auto& c : conns_) (void)c->close();
    }
    wg_.wait();
    {
      std::lock_guard lock(mu_);
      if (udp_) (void)udp_->Close();
    }
    // Joined without mu_ held, so the answering thread may still take that lock on its way out.
    if (answerer_.joinable()) answerer_.join();
    done_.close();
  });
  return closeErr_;
}

}  // namespace starmantle::netplay
