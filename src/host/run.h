#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>

#include "base/error.h"
#include "host/system.h"

namespace starmantle::host {

// Runs the game on its own thread with the System; the host ends the run by
// closing the System, after which the game meets ErrWindowClosed.
using GameFunc = std::function<Result<void>(System&)>;

// Runs the game: headless (runHeadless) when options.Headless, else in a
// window (runWindow).
Result<void> Run(const GameFunc& game, const Options& options);

// The game on virtual time with no window, sound or real input.
Result<void> runHeadless(const GameFunc& game, const Options& options);

// The host frames of a headless run, played one by one on the game thread
// (System::driveFrames): scripted input, the remote control's idle sleep,
// its picture, the ShotsAt pictures and the frame limit.
class HeadlessFrames {
 public:
  HeadlessFrames(System& system, const Options& options);
  // One host frame; false once the run is to end (the frame limit, or a
  // picture that could not be saved: see result()).
  bool step();
  const Screen& shown() const { return shown_; }
  int played() const { return i_; }
  const Result<void>& result() const { return loop_; }

 private:
  System& system_;
  const Options& options_;
  Screen shown_;
  Result<void> loop_;
  bool onControl_;
  int scriptedUntil_;
  std::uint64_t seen_ = 0;
  int quietSince_;
  int i_ = 0;
};

// The game thread and its one-place result slot. A Fatal thrown by the game
// becomes its error.
class GameThread {
 public:
  GameThread(System& system, GameFunc game);
  ~GameThread();  // joins
  GameThread(const GameThread&) = delete;
  GameThread& operator=(const GameThread&) = delete;

  // The game has returned.
  bool done() const { return done_.load(std::memory_order_acquire); }
  // Waits for the game to return and gives its result.
  Result<void> wait();

 private:
  std::optional<Result<void>> result_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// The end of a run, shared by the window and the headless loop: the ShotsAt
// pictures still due, the Shot, closing the System and collecting the game's
// result. framesDone is the number of host frames played. The result is the
// first error of loopResult, the pictures and the game (unless the game's is
// ErrWindowClosed or wraps it).
Result<void> endRun(System& system, GameThread& game, const Options& options, const Screen& shown,
                    int framesDone, Result<void> loopResult);

// Saves the ShotsAt picture due after host frame index i, if any.
Result<void> shotAfterFrame(const Options& options, const Screen& shown, int i);

}  // namespace starmantle::host
