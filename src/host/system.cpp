/*
 * Carries frames, input and time between the game thread and the main thread under the mutex mu_.
 * Flip and FlipLatest put a picture in frame_; tick moves it out to the main thread, plays
 * scripted and remote-control input, then advances frames_ and wakes waiters. On virtual time
 * frames_ is the clock, and the game's waits go through waitFrame, which sleeps until a tick or
 * runs the host's step itself. The private helpers expect mu_ to be held by their caller.
 */
#include "host/system.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "base/log.h"
#include "host/control_state.h"

namespace starmantle::host {

const Error ErrWindowClosed = Error::sentinel("window closed");

namespace {

// Counted input and clock calls a virtual-time game may make before countPoll has it wait for a
// frame; tick sets the count back to 0.
constexpr int PollLimit = 4000;

int clampX(int x) { return std::clamp(x, 0, ScreenWidth - 1); }
int clampY(int y) { return std::clamp(y, 0, ScreenHeight - 1); }

// Multiplies before dividing, so whole seconds stay exact: 60 frames give 1,000,000,000 ns, though
// a single frame is cut to 16,666,666.
std::int64_t framesToNs(std::int64_t frames) { return frames * 1'000'000'000 / 60; }

// The pixels change hands by reference; nobody writes a frame once it is
// handed over.
void shareScreen(const Screen& from, Screen& to) {
  to.Pix = from.Pix;
  to.Palette = from.Palette;
  to.Cursor = from.Cursor;
}

}  // namespace

System::System(bool virtualTime, bool textCapable)
    : start_(std::chrono::steady_clock::now()), virtual_(virtualTime), textCapable_(textCapable) {}

System::~System() {
  Lock lock(mu_);
  if (control_) stopControl(*control_, lock);
  lock.unlock();
  control_.reset();
}

// ---- game thread ----

void System::waitFrame(Lock& lock) {
  // Here the game thread plays the frame itself. The lock must be let go first, because the step
  // calls tick, which locks mu_ again. Once closed, control falls through to the wait below, which
  // returns at once.
  if (step_ && !closed_) {
    waiting_ = true;
    waitAt_ = frames_;
    lock.unlock();
    const bool more = step_();
    lock.lock();
    waiting_ = false;
    if (!more) {
      closed_ = true;
      cond_.notify_all();
      mainCond_.notify_all();
    }
    return;
  }
  waiting_ = true;
  waitAt_ = frames_;
  mainCond_.notify_all();
  // Comparing frames_ with the count noted above keeps a spurious wake-up from passing as a frame.
  // Closing ends the wait too, so callers must look at closed_ again.
  cond_.wait(lock, [&] { return closed_ || frames_ != waitAt_; });
  waiting_ = false;
}

void System::countPoll(Lock& lock) {
  if (!virtual_ || closed_) return;
  if (++polls_ >= PollLimit) waitFrame(lock);
}

Result<void> System::Flip(const Screen& screen) {
  Lock lock(mu_);
  // On virtual time this waits for the next tick; with a window it naps for 1 ms at a time,
  // unlocked so that tick can take the frame. After a close the picture is not stored.
  while (fresh_ && !closed_) {
    if (virtual_) {
      waitFrame(lock);
    } else {
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      lock.lock();
    }
  }
  if (closed_) return fail(ErrWindowClosed);
  shareScreen(screen, frame_);
  fresh_ = true;
  return {};
}

Result<void> System::FlipLatest(const Screen& screen) {
  if (virtual_) return Flip(screen);
  Lock lock(mu_);
  if (closed_) return fail(ErrWindowClosed);
  shareScreen(screen, frame_);
  fresh_ = true;
  return {};
}

MouseState System::Mouse() {
  Lock lock(mu_);
  countPoll(lock);
  return {mx_, my_, buttons_};
}

bool System::MouseBuffer() {
  Lock lock(mu_);
  // Counted before the flag is read: if this poll makes the game wait, a press from the frame just
  // played is returned by this same call.
  countPoll(lock);
  return std::exchange(pressA_, false);
}

bool System::MouseBuffer2() {
  Lock lock(mu_);
  countPoll(lock);
  return std::exchange(pressB_, false);
}

Press System::BufferedPress() {
  Lock lock(mu_);
  countPoll(lock);
  return press_;
}

void System::WarpMouse(int x, int y) {
  Lock lock(mu_);
  setPointer(x, y);
  warp_ = true;
}

bool System::KeyWaiting() {
  Lock lock(mu_);
  countPoll(lock);
  return !keys_.empty();
}

std::optional<Key> System::PopKey() {
  Lock lock(mu_);
  countPoll(lock);
  if (keys_.empty()) return std::nullopt;
  Key k = std::move(keys_.front());
  keys_.pop_front();
  return k;
}

std::optional<Key> System::PeekKey() {
  Lock lock(mu_);
  countPoll(lock);
  if (keys_.empty()) return std::nullopt;
  return keys_.front();
}

int System::Wheel() {
  Lock lock(mu_);
  countPoll(lock);
  // Cut toward zero, so both directions keep their rest: 1.2 returns 1 and leaves 0.2, -1.5
  // returns -1 and leaves -0.5.
  float whole = std::trunc(wheel_);
  wheel_ -= whole;
  return static_cast<int>(whole);
}

std::chrono::nanoseconds System::Elapsed() {
  if (!virtual_) return std::chrono::steady_clock::now() - start_;
  Lock lock(mu_);
  countPoll(lock);
  return std::chrono::nanoseconds(framesToNs(frames_));
}

Result<void> System::Sleep(std::chrono::nanoseconds d) {
  if (virtual_) {
    Lock lock(mu_);
    // A virtual sleep ends on the first frame at or past the target: 16 ms from frame 0 takes one
    // frame. Zero returns at once, but a closed run fails even then.
    std::int64_t target = d.count() + framesToNs(frames_);
    while (!closed_) {
      if (framesToNs(frames_) >= target) return {};
      waitFrame(lock);
    }
    return fail(ErrWindowClosed);
  }
  auto deadline = std::chrono::steady_clock::now() + d;
  while (!Closed()) {
    auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::nanoseconds::zero()) return {};
    std::this_thread::sleep_for(
        std::min<std::chrono::nanoseconds>(left, std::chrono::milliseconds(5)));
  }
  return fail(ErrWindowClosed);
}

bool System::Closed() {
  Lock lock(mu_);
  return closed_;
}

void System::SetTextInput(bool on) {
  Lock lock(mu_);
  textWanted_ = on;
}

bool System::TextInput() {
  Lock lock(mu_);
  return textWanted_ && textCapable_;
}

void System::SetClipboard(std::string text) {
  Lock lock(mu_);
  clipboard_ = std::move(text);
  clipboardSent_ = false;
}

int System::AnimSpeed() {
  Lock lock(mu_);
  return animSpeed_;
}

void System::SetAnimSpeedKeys(bool on) {
  Lock lock(mu_);
  animKeysOff_ = !on;
}

// ---- remote-control hand-over ----

bool System::Controlled() {
  Lock lock(mu_);
  return control_ != nullptr;
}

void System::PublishFields(std::vector<ControlField> fields) {
  Lock lock(mu_);
  if (control_) control_->fields = std::move(fields);
}

bool System::StateWanted() {
  Lock lock(mu_);
  return control_ && control_->stateWanted;
}

void System::PublishState(nlohmann::ordered_json value) {
  Lock lock(mu_);
  if (!control_ || !control_->stateWanted) return;
  control_->stateWanted = false;
  if (control_->state) return;  // the one place is taken: dropped
  control_->state = std::move(value);
  control_->wake.notify_all();
}

std::optional<std::string> System::TakeAct() {
  Lock lock(mu_);
  if (!control_ || !control_->act) return std::nullopt;
  std::optional<std::string> body = std::move(control_->act);
  // A moved-from optional still holds a value; without the reset the next call would return a
  // leftover request.
  control_->act.reset();
  return body;
}

void System::ActDone(ActAnswer answer) {
  Lock lock(mu_);
  if (!control_ || !control_->actDone || control_->actDone->answer) return;
  control_->actDone->answer = std::move(answer);
  control_->wake.notify_all();
}

// ---- main thread ----

void System::setPointer(int x, int y) {
  mx_ = clampX(x);
  my_ = clampY(y);
}

void System::recordPress(int x, int y) {
  // buttons_ must already hold the new state. Both flags are raised, since MouseBuffer and
  // MouseBuffer2 each clear their own.
  press_ = {x, y, buttons_ & 3};
  pressA_ = true;
  pressB_ = true;
}

void System::queueKey(Key key) {
  if (keys_.size() >= MaxKeys) {
    logOnce("host: the key queue is full; keys are dropped");
    return;
  }
  bool plain = !key.Ctrl && !key.Alt;
  int code = key.Scancode;
  keys_.push_back(std::move(key));
  // Ctrl or Alt leaves the speed alone. A page key that changes it stays queued for the game as
  // well.
  if (!plain || animKeysOff_) return;
  if (code == ScancodePageUp) animSpeed_ = std::min(animSpeed_ + 1, 3);
  if (code == ScancodePageDown) animSpeed_ = std::max(animSpeed_ - 1, -3);
}

TickResult System::tick(int i, const std::vector<Click>& clicks,
                        const std::vector<ScriptedKey>& keys, Screen& shown) {
  Lock lock(mu_);
  polls_ = 0;
  const bool fresh = fresh_;
  if (fresh_) {
    // The frame moves on: the waiting place keeps no hold on its pixels,
    // so the game can reuse the previous frame's buffer.
    shown.Pix = std::move(frame_.Pix);
    frame_.Pix.reset();
    shown.Palette = frame_.Palette;
    std::swap(shown.Cursor, frame_.Cursor);
    fresh_ = false;
  }
  for (const ScriptedKey& k : keys) {
    if (k.Frame == i) queueKey(k.Key);
  }
  for (const Click& c : clicks) {
    int bit = c.Right ? ButtonRight : ButtonLeft;
    int f = c.Frame;
    if (i == f) {
      setPointer(c.X, c.Y);
      buttons_ |= bit;
      recordPress(mx_, my_);
    } else if (c.Drag && f + 2 < i && i <= f + 12) {
      // Frames f+3 to f+12 each move a tenth of the way: from 100 to 200, f+3 gives 110 and f+12
      // gives 200. No press is recorded here, so press_ keeps the start point. The button comes up
      // at f+14, or at f+4 for a plain click.
      setPointer(c.X + (c.ToX - c.X) * (i - f - 2) / 10, c.Y + (c.ToY - c.Y) * (i - f - 2) / 10);
    } else if (i == f + (c.Drag ? 14 : 4)) {
      buttons_ &= ~bit;
    }
  }
  controlTick();
  TickResult r{mx_, my_, warp_, fresh};
  warp_ = false;
  // Counted under the same lock as the input above, so a waiter released by the new count finds
  // this frame's input in place.
  ++frames_;
  cond_.notify_all();
  return r;
}

void System::controlTick() {
  if (!control_) return;
  ControlState& c = *control_;
  if (c.steps.empty()) {
    // Finished gestures are reported after SettleFrames ticks in a row without a step, so the game
    // gets those frames to take the input in.
    if (++c.idle >= ControlState::SettleFrames && !c.done.empty()) {
      for (auto& s : c.done) s->fired = true;
      c.done.clear();
      c.wake.notify_all();
    }
    return;
  }
  GestureStep step = std::move(c.steps.front());
  c.steps.pop_front();
  c.idle = 0;
  if (step.key) {
    queueKey(std::move(*step.key));
    return;
  }
  setPointer(step.x, step.y);
  int before = buttons_;
  buttons_ = step.buttons;
  // Picks out buttons that just went down: from 1 to 3 leaves 2 and records a press, while staying
  // at 1 or going from 3 to 1 leaves 0.
  if (buttons_ & ~before) recordPress(mx_, my_);
}

std::optional<std::string> System::takeClipboard() {
  Lock lock(mu_);
  if (clipboardSent_ || clipboard_.empty()) return std::nullopt;
  clipboardSent_ = true;
  return clipboard_;
}

std::optional<bool> System::textChange() {
  Lock lock(mu_);
  if (textWanted_ == textOn_) return std::nullopt;
  textOn_ = textWanted_;
  return textOn_;
}

void System::controlShown(const Screen& shown) {
  ControlState* c;
  {
    Lock lock(mu_);
    c = control_.get();
  }
  if (!c) return;
  std::lock_guard shotLock(c->shotMu);
  c->shotPix = shown.Pix;
  c->shotPalette = shown.Palette;
}

int System::controlPort() {
  Lock lock(mu_);
  return control_ ? control_->port : 0;
}

void System::close() {
  Lock lock(mu_);
  closed_ = true;
  cond_.notify_all();
  mainCond_.notify_all();
}

bool System::waitingForFrame() {
  Lock lock(mu_);
  // After a tick, waiting_ stays true until the game thread gets to run; the count check keeps
  // that stale flag from passing as a new wait.
  return waiting_ && waitAt_ == frames_;
}

bool System::awaitWaiting(std::chrono::microseconds timeout) {
  Lock lock(mu_);
  return mainCond_.wait_for(lock, timeout, [&] { return waiting_ && waitAt_ == frames_; });
}

void System::wakeMain() {
  Lock lock(mu_);
  mainCond_.notify_all();
}

System::ControlActivity System::controlActivity() {
  Lock lock(mu_);
  if (!control_) return {};
  const ControlState& c = *control_;
  return {c.requests + wakes_, c.busy() || awake_};
}

void System::keepAwake(bool on) {
  Lock lock(mu_);
  awake_ = on;
  if (on) ++wakes_;
  mainCond_.notify_all();
}

bool System::requestAfter(std::uint64_t seen) const {
  // Compares sums, so a wake that came and went before the wait began still ends it: seen 5
  // against a sum of 6 returns at once.
  return closed_ || awake_ ||
         (control_ && (control_->requests + wakes_ != seen || control_->busy()));
}

bool System::awaitRequest(std::uint64_t seen, std::chrono::milliseconds timeout) {
  Lock lock(mu_);
  return mainCond_.wait_for(lock, timeout, [&] { return requestAfter(seen); });
}

void System::awaitRequest(std::uint64_t seen) {
  Lock lock(mu_);
  mainCond_.wait(lock, [&] { return requestAfter(seen); });
}

void System::pushKey(Key key) {
  Lock lock(mu_);
  queueKey(std::move(key));
}

void System::pointerMoved(int x, int y) {
  Lock lock(mu_);
  setPointer(x, y);
  if (buttons_ != 0) recordPress(mx_, my_);
}

void System::buttonChanged(int x, int y, int button, bool down) {
  Lock lock(mu_);
  setPointer(x, y);
  if (down) {
    buttons_ |= button;
    recordPress(mx_, my_);
  } else {
    buttons_ &= ~button;
  }
}

void System::addWheel(float steps) {
  Lock lock(mu_);
  wheel_ += steps;
}

}  // namespace starmantle::host
