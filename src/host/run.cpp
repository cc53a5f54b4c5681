#include "host/run.h"

#include <algorithm>
#include <exception>

#include "host/window.h"

namespace starmantle::host {

GameThread::GameThread(System& system, GameFunc game) {
  thread_ = std::thread([this, &system, game = std::move(game)] {
    Result<void> r;
    try {
      r = game(system);
    } catch (const Fatal& e) {
      r = fail(errorf("fatal: {}", e.what()));
    }
    result_ = std::move(r);
    done_.store(true, std::memory_order_release);
    system.wakeMain();
  });
}

GameThread::~GameThread() {
  if (thread_.joinable()) thread_.join();
}

Result<void> GameThread::wait() {
  if (thread_.joinable()) thread_.join();
  return result_.value_or(Result<void>{});
}

namespace {

bool quietEnd(const Result<void>& r) { return r || r.error().is(ErrWindowClosed); }

}  // namespace

Result<void> shotAfterFrame(const Options& options, const Screen& shown, int i) {
  auto it = options.ShotsAt.find(i + 1);
  if (it == options.ShotsAt.end()) return {};
  return shown.SavePNG(it->second);
}

Result<void> endRun(System& system, GameThread& game, const Options& options, const Screen& shown,
                    int framesDone, Result<void> loopResult) {
  Result<void> shots;
  for (auto it = options.ShotsAt.upper_bound(framesDone); it != options.ShotsAt.end(); ++it) {
    auto r = shown.SavePNG(it->second);
    if (!r && shots) shots = r;
  }
  Result<void> shot;
  if (!options.Shot.empty()) shot = shown.SavePNG(options.Shot);
  system.close();
  Result<void> gameResult = game.wait();
  if (!loopResult) return loopResult;
  if (!shots) return shots;
  if (!shot) return shot;
  if (!quietEnd(gameResult)) return gameResult;
  return {};
}

namespace {

// The last host frame that scripted input of the command line touches.
int lastScriptedFrame(const Options& options) {
  int last = -1;
  for (const Click& c : options.Clicks) last = std::max(last, c.Frame + (c.Drag ? 14 : 4));
  for (const ScriptedKey& k : options.Keys) last = std::max(last, k.Frame);
  return last;
}

// Virtual frames a run driven only by the remote control keeps playing after
// the last request, so that the game settles (fades, loads, its answers)
// before it sleeps.
constexpr int SettleFrames = 600;

}  // namespace

HeadlessFrames::HeadlessFrames(System& system, const Options& options)
    : system_(system),
      options_(options),
      // A run without a frame limit whose scripted input is over waits only
      // on the remote control: once nothing came for a while it sleeps until
      // the next request instead of racing through virtual time.
      onControl_(!options.Control.empty() && options.Frames <= 0),
      scriptedUntil_(lastScriptedFrame(options)),
      // The game reacts to the last scripted input too.
      quietSince_(std::max(0, scriptedUntil_)) {}

bool HeadlessFrames::step() {
  if (options_.Frames > 0 && i_ >= options_.Frames) return false;
  if (onControl_ && i_ > scriptedUntil_) {
    auto activity = system_.controlActivity();
    if (activity.busy || activity.requests != seen_) {
      seen_ = activity.requests;
      quietSince_ = i_;
    } else if (i_ - quietSince_ >= SettleFrames) {
      // Wakes for a request, or when the run is closed, and not before: a
      // periodic look would cost an idle run a wake-up every time.
      system_.awaitRequest(seen_);
      if (system_.Closed()) return false;
      quietSince_ = i_;
      seen_ = system_.controlActivity().requests;
    }
  }
  auto t = system_.tick(i_, options_.Clicks, options_.Keys, shown_);
  // The remote control's picture is converted only when it changed.
  if (t.NewFrame || i_ == 0) system_.controlShown(shown_);
  auto shot = shotAfterFrame(options_, shown_, i_);
  ++i_;
  if (!shot) {
    loop_ = shot;
    return false;
  }
  return true;
}

Result<void> runHeadless(const GameFunc& game, const Options& options) {
  if (!options.WindowShot.empty()) return fail("a window shot needs a window; drop -headless");
  System system(/*virtualTime=*/true, /*textCapable=*/false);
  if (!options.Control.empty()) {
    if (auto r = system.serveControl(options.Control); !r) return failWrap("control", r.error());
  }
  // A frame passes only when the game waits for one, so every scripted
  // input and every virtual time falls at the same point of the game; the
  // game thread plays the frame itself there.
  HeadlessFrames frames(system, options);
  system.driveFrames([&frames] { return frames.step(); });
  GameThread thread(system, game);
  // The game's own result is taken again by endRun.
  static_cast<void>(thread.wait());
  return endRun(system, thread, options, frames.shown(), frames.played(), frames.result());
}

Result<void> Run(const GameFunc& game, const Options& options) {
  if (options.Headless) return runHeadless(game, options);
  return runWindow(game, options);
}

}  // namespace starmantle::host
