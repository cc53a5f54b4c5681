/*
 * Puts envelopes on a byte stream as length-prefixed frames and keeps a connection alive over
 * them. Callers and the pinger thread both send through Send, whose lock guards the writes and the
 * time of the last send; Recv works without it. The pinger runs from construction until Close
 * raises the signal it sleeps on.
 */
#include "lobbynet/wire/wire.h"

#include <array>

namespace starmantle::lobbynet::wire {

Result<void> Write(base::Stream& w, const Envelope& e) {
  std::size_t n = e.ByteSizeLong();
  if (n > kMaxFrame) return failf("wire: frame of {} bytes", n);
  base::Bytes buf(4 + n);
  buf[0] = static_cast<std::uint8_t>(n >> 24);
  buf[1] = static_cast<std::uint8_t>(n >> 16);
  buf[2] = static_cast<std::uint8_t>(n >> 8);
  buf[3] = static_cast<std::uint8_t>(n);
  // Uses the sizes cached by ByteSizeLong above, so the envelope must not change between the two
  // calls.
  if (!e.SerializeWithCachedSizesToArray(buf.data() + 4))
    return fail("wire: cannot encode the envelope");
  return w.write(buf);
}

Result<Envelope> Read(base::Stream& r) {
  std::array<std::uint8_t, 4> head{};
  if (auto ok = base::readFull(r, head); !ok) return fail(ok.error());
  std::uint32_t n = (std::uint32_t{head[0]} << 24) | (std::uint32_t{head[1]} << 16) |
                    (std::uint32_t{head[2]} << 8) | std::uint32_t{head[3]};
  // Checked before the body is allocated, so an announced length cannot ask for more than
  // kMaxFrame bytes.
  if (n > kMaxFrame) return failf("wire: frame of {} bytes", n);
  base::Bytes body(n);
  if (auto ok = base::readFull(r, body); !ok) {
    // The frame was begun: an end here is inside it.
    if (ok.error().is(base::ErrEOF)) return fail(base::ErrUnexpectedEOF);
    return fail(ok.error());
  }
  Envelope e;
  if (!e.ParseFromArray(body.data(), static_cast<int>(body.size())))
    return failWrap("wire", Error("cannot parse invalid wire-format data"));
  return e;
}

Conn::Conn(std::unique_ptr<base::Conn> c, Timing t, std::shared_ptr<Clock> clock)
    : c_(std::move(c)), timing_(t), clock_(std::move(clock)), last_(clock_->now()) {
  pinger_ = std::thread([this] { pinger(); });
}

Conn::~Conn() {
  (void)Close();
  // The join is here and not in Close because the pinger calls Close itself and cannot join its
  // own thread.
  if (pinger_.joinable()) pinger_.join();
}

Result<void> Conn::Send(const Envelope& e) {
  std::lock_guard lock(mu_);
  auto now = clock_->now();
  if (auto r = c_->setWriteDeadline(now + timing_.write); !r) return r;
  // A failed write counts as a send too.
  last_ = now;
  return Write(*c_, e);
}

Result<Envelope> Conn::Recv() {
  for (;;) {
    // Set again for each frame, so a dropped ping also extends the wait.
    if (auto r = c_->setReadDeadline(clock_->now() + timing_.read); !r) return fail(r.error());
    auto e = Read(*c_);
    if (!e || e->msg_case() != Envelope::kPing) return e;
  }
}

std::string Conn::RemoteAddr() const { return c_->remoteAddr(); }

Result<void> Conn::Close() {
  if (closed_.exchange(true)) return {};
  done_.raise();
  return c_->close();
}

void Conn::pinger() {
  Clock::time_point next;
  {
    std::lock_guard lock(mu_);
    next = last_;
  }
  for (;;) {
    // Counted from the previous tick, not from now, so a slow send does not shift later ticks.
    next += timing_.tick;
    if (!clock_->sleepUntil(next, done_)) return;
    Clock::time_point last;
    {
      std::lock_guard lock(mu_);
      last = last_;
    }
    // After a send at 21 s, the tick at 30 s sees 9 s and goes on; the one at 32.5 s sees 11.5 s
    // and pings.
    if (clock_->now() - last < timing_.quiet) continue;
    Envelope ping;
    ping.mutable_ping();
    if (!Send(ping)) {
      (void)Close();
      return;
    }
  }
}

}  // namespace starmantle::lobbynet::wire
