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

Result<void> runHeadless(const GameFunc& game, const Options& options) {
  if (!options.WindowShot.empty()) return fail("a window shot needs a window; drop -headless");
  System system(/*virtualTime=*/true, /*textCapable=*/false);
  if (!options.Control.empty()) {
    if (auto r = system.serveControl(options.Control); !r) return failWrap("control", r.error());
  }
  GameThread thread(system, game);
  Screen shown;
  Result<void> loop;
  // A run without a frame limit whose scripted input is over waits only on
  // the remote control: once nothing came for a while it sleeps until the
  // next request instead of racing through virtual time.
  const bool onControl = !options.Control.empty() && options.Frames <= 0;
  const int scriptedUntil = lastScriptedFrame(options);
  std::uint64_t seen = 0;
  int quietSince = std::max(0, scriptedUntil);  // the game reacts to the last scripted input too
  int i = 0;
  for (; options.Frames <= 0 || i < options.Frames; ++i) {
    // A frame passes only once the game waits for one, so every scripted
    // input and every virtual time falls at the same point of the game.
    while (!thread.done() && !system.awaitWaiting(std::chrono::milliseconds(1))) {
    }
    if (thread.done()) break;
    if (onControl && i > scriptedUntil) {
      auto activity = system.controlActivity();
      if (activity.busy || activity.requests != seen) {
        seen = activity.requests;
        quietSince = i;
      } else if (i - quietSince >= SettleFrames) {
        while (!thread.done() && !system.awaitRequest(seen, std::chrono::seconds(1))) {
        }
        if (thread.done()) break;
        quietSince = i;
        seen = system.controlActivity().requests;
      }
    }
    auto t = system.tick(i, options.Clicks, options.Keys, shown);
    // The remote control's picture is converted only when it changed.
    if (t.NewFrame || i == 0) system.controlShown(shown);
    if (auto r = shotAfterFrame(options, shown, i); !r) {
      loop = r;
      ++i;
      break;
    }
  }
  return endRun(system, thread, options, shown, i, loop);
}

Result<void> Run(const GameFunc& game, const Options& options) {
  if (options.Headless) return runHeadless(game, options);
  return runWindow(game, options);
}

}  // namespace starmantle::host
