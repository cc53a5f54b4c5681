/*
 * Keeps what has arrived for one endpoint and lets the game thread take it out. The transport's
 * threads put in frames, member reports, losses and failures; each of these changes happens under
 * the lock and is followed by a wake call. InboxEndpoint::Send checks a frame against this record,
 * then queues it here if it is for the own id or hands it to sendOut.
 */
#include "netplay/inbox.h"

#include <algorithm>

#include "base/log.h"
#include "netplay/errors.h"

namespace starmantle::netplay {

namespace {

// Wakes the game once the caller's change is in and the lock is released.
struct WakeAfter {
  const Waker* w;
  ~WakeAfter() {
    if (w) (*w)();
  }
};

}  // namespace

bool inbox::push(Frame f) {
  // Declared before the lock so that it is destroyed after it: the wake call then runs unlocked,
  // and a waker that leads back into the inbox cannot deadlock. It also runs on the early returns.
  WakeAfter wake{wake_};
  std::lock_guard lock(mu_);
  if (err_) return true;
  // queued_ never exceeds the limit, so the subtraction cannot wrap. With 10 bytes of room left a
  // payload of 10 still fits and one of 11 fails the endpoint.
  if (f.Payload.size() > MaxQueuedBytes - queued_) {
    err_ = ErrConnectionLost;
    logOnce(
        "netplay: more than 64 MiB of frames waiting to be received; the connection is dropped");
    return false;
  }
  queued_ += f.Payload.size();
  q_.push_back(std::move(f));
  return true;
}

// Does not look at err_: frames queued before a failure can still be received after it.
std::optional<Frame> inbox::pop() {
  std::lock_guard lock(mu_);
  if (q_.empty()) return std::nullopt;
  Frame f = std::move(q_.front());
  q_.pop_front();
  queued_ -= f.Payload.size();
  return f;
}

void inbox::setUsers(std::vector<std::uint16_t> ids, bool open, std::uint32_t gen) {
  WakeAfter wake{wake_};
  std::lock_guard lock(mu_);
  if (gen < gen_) return;
  users_ = std::move(ids);
  open_ = open;
  gen_ = gen;
}

void inbox::lost(std::uint16_t id) {
  WakeAfter wake{wake_};
  std::lock_guard lock(mu_);
  dropped_.push_back(id);
}

void inbox::fail(Error e) {
  WakeAfter wake{wake_};
  std::lock_guard lock(mu_);
  if (!err_) err_ = std::move(e);
}

// Both values come from one locked moment, which separate calls of Err and Users could not
// promise.
std::pair<std::optional<Error>, std::vector<std::uint16_t>> inbox::state() const {
  std::lock_guard lock(mu_);
  return {err_, users_};
}

Result<void> inbox::checkSend(std::uint16_t to) const {
  std::lock_guard lock(mu_);
  // Qualified because the member function fail hides the free one in here.
  if (err_) return starmantle::fail(*err_);
  if (to != Broadcast && std::find(users_.begin(), users_.end(), to) == users_.end()) {
    return starmantle::fail(ErrNoSuchUser);
  }
  return {};
}

std::vector<std::uint16_t> inbox::Users() const {
  std::lock_guard lock(mu_);
  return users_;
}

std::vector<std::uint16_t> inbox::Dropped() const {
  std::lock_guard lock(mu_);
  return dropped_;
}

std::optional<Error> inbox::Err() const {
  std::lock_guard lock(mu_);
  return err_;
}

GameInfo inbox::Game() const {
  std::lock_guard lock(mu_);
  return GameInfo{game_, open_, users_};
}

Result<void> InboxEndpoint::Send(std::uint16_t to, std::uint16_t id, ByteSpan payload) {
  if (auto r = in_.checkSend(to); !r) return r;
  // A frame too long for the wire is the caller's fault: refused here
  // rather than costing the connection or a member of the game.
  if (payload.size() > MaxPayload) return failf("netplay: payload of {} bytes", payload.size());
  Frame f{id, in_.ID(), to, Bytes(payload.begin(), payload.end())};
  // The own id has passed checkSend only if the last member report contains it. An overflow in
  // push is not returned here; it shows in Err.
  if (to == in_.ID()) {
    in_.push(std::move(f));
    return {};
  }
  return sendOut(std::move(f));
}

}  // namespace starmantle::netplay
