#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audio/mixer.h"
#include "base/error.h"
#include "host/keys.h"
#include "host/screen.h"

namespace starmantle::host {

// The condition "window closed": every waiting call of the game thread
// returns it once the run is over, and the game ends quietly on it.
extern const Error ErrWindowClosed;

// One scripted mouse gesture of the command line: a left click (or a right
// one with Right) at host frame Frame, or a left-button drag to (ToX, ToY).
struct Click {
  int X = 0;
  int Y = 0;
  int Frame = 0;
  bool Drag = false;
  int ToX = 0;
  int ToY = 0;
  bool Right = false;
};

// The last mouse press; Buttons bit 0 left, bit 1 right.
struct Press {
  int X = 0;
  int Y = 0;
  int Buttons = 0;
  bool operator==(const Press&) const = default;
};

struct MouseState {
  int X = 0;
  int Y = 0;
  int Buttons = 0;
  bool operator==(const MouseState&) const = default;
};

inline constexpr int ButtonLeft = 1;
inline constexpr int ButtonRight = 2;

// One input field as the remote control lists it.
struct ControlField {
  int N = 0;  // number in the engine's field table, from 1
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  int Type = 0;
  std::uint8_t Hotkey = 0;  // 0: none
  std::string Label;        // classic bytes
};

// The game's answer to an act request: the HTTP status and the text.
struct ActAnswer {
  ActAnswer(std::string answer, int code = 200) : text(std::move(answer)), status(code) {}
  std::string text;
  int status = 200;
};

// The host's options for one run.
struct Options {
  std::string Title;
  int Scale = 0;  // first window size in multiples of 640x480; 0 or less fits the screen
  std::vector<Click> Clicks;
  std::vector<ScriptedKey> Keys;
  std::string WindowShot;  // BMP of the window's last picture, when Frames ends the run
  int Frames = 0;          // end after this many host frames; 0 or less runs until closed
  bool HideCursor = false;
  std::string Control;  // listening address of the remote control; empty runs none
  std::string Shot;     // PNG of the last frame shown, written at the end
  // PNG pictures of the shown frame after host frame N (the key); those not
  // reached are saved at the end.
  std::map<int, std::string> ShotsAt;
  bool Headless = false;
};

// The result of one host frame for the window loop.
struct TickResult {
  int X = 0;
  int Y = 0;
  bool Warp = false;
  bool NewFrame = false;  // shown took a frame the game handed over
};

struct ControlState;

// Where the game thread and the main thread meet. The game thread hands over
// frames and reads input and time; the main thread takes frames, writes input
// and (headless) advances virtual time. One mutex guards everything; a
// headless run adds a condition variable on it.
class System {
 public:
  // virtualTime: a headless run on virtual time. textCapable: the host can
  // give text input (a window).
  System(bool virtualTime, bool textCapable);
  ~System();
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  // ---- game thread ----

  // Waits while the previous frame is untaken, then copies the frame in.
  Result<void> Flip(const Screen& screen);
  // With a window copies at once, replacing an untaken frame; headless as Flip.
  Result<void> FlipLatest(const Screen& screen);
  MouseState Mouse();
  bool MouseBuffer();   // a press since the last call
  bool MouseBuffer2();  // the same, with a flag of its own
  Press BufferedPress();
  void WarpMouse(int x, int y);
  bool KeyWaiting();
  std::optional<Key> PopKey();
  std::optional<Key> PeekKey();
  int Wheel();  // whole wheel steps; the fraction stays
  std::chrono::nanoseconds Elapsed();
  Result<void> Sleep(std::chrono::nanoseconds d);
  bool Closed();
  void SetTextInput(bool on);
  bool TextInput();
  void SetClipboard(std::string text);
  int AnimSpeed();
  void SetAnimSpeedKeys(bool on);
  bool Virtual() const { return virtual_; }
  // The run's one mixer; the game adds its sounds here. It has a lock of its
  // own, and nothing drains it in a headless run.
  audio::Mixer Audio;

  // Remote-control hand-over, called from the engine's input scan.
  bool Controlled();
  void PublishFields(std::vector<ControlField> fields);
  bool StateWanted();
  void PublishState(nlohmann::ordered_json value);
  std::optional<std::string> TakeAct();
  void ActDone(ActAnswer answer);

  // ---- main thread ----

  // One host frame: i is the frame index (0 first); shown is the main
  // thread's own frame, which takes a fresh frame when one waits.
  TickResult tick(int i, const std::vector<Click>& clicks, const std::vector<ScriptedKey>& keys,
                  Screen& shown);
  // A clipboard text the game wants set, once.
  std::optional<std::string> takeClipboard();
  // The text-input state to apply to the window, when it changed.
  std::optional<bool> textChange();
  // Keeps the remote control's copy of the shown picture.
  void controlShown(const Screen& shown);
  // Starts the remote-control server on address ("host:port" or ":port");
  // callers wrap its error as "control: ...".
  Result<void> serveControl(const std::string& address);
  // The port the remote control listens on; 0 without a server.
  int controlPort();
  // Ends the run: every wait of the game thread returns ErrWindowClosed.
  void close();
  // Headless: the host's work of one frame, run by the game thread itself
  // wherever it would wait for the next host frame, instead of waking the
  // main thread and sleeping until it ticked: the same frames at the same
  // points of the game, without two thread switches a frame. The step ticks
  // once; false ends the run (the System closes). Set before the game
  // thread starts.
  using FrameStep = std::function<bool()>;
  void driveFrames(FrameStep step) { step_ = std::move(step); }
  // Headless: the game thread waits for the next host frame.
  bool waitingForFrame();
  // Headless: waits up to timeout for the game thread to wait for a frame.
  bool awaitWaiting(std::chrono::microseconds timeout);
  // Wakes awaitWaiting early (the game thread finished).
  void wakeMain();
  // Headless: how many remote-control requests and wakes (keepAwake(true))
  // came, and whether a request is still being played or answered by the
  // game or the run is kept awake. Zero and false without a server.
  struct ControlActivity {
    std::uint64_t requests = 0;
    bool busy = false;
  };
  ControlActivity controlActivity();
  // Headless: while kept awake, a run on the remote control does not sleep
  // for want of requests; a network game's peers drive it as well. Each
  // wake counts as a request, also when the game lets go again before the
  // run looked: what woke it may take the game a few frames more.
  void keepAwake(bool on);
  // Headless: waits up to timeout for a request or wake after the first
  // seen ones, work of one for the game, or the end of the run; false on
  // the time-out.
  bool awaitRequest(std::uint64_t seen, std::chrono::milliseconds timeout);
  // The same without a time-out: an idle run wakes for nothing else, since
  // every one of those changes is signalled.
  void awaitRequest(std::uint64_t seen);

  // Window input, each under the lock: a key (which also goes through the
  // animation-speed rule), the pointer moved to a screen pixel, a button
  // (ButtonLeft, ButtonRight or 0 for another) went down or up there, and
  // wheel steps.
  void pushKey(Key key);
  void pointerMoved(int x, int y);
  void buttonChanged(int x, int y, int button, bool down);
  void addWheel(float steps);

  // Bounds of the key queue and of the remote control's step queue: input
  // beyond them is dropped rather than growing without end.
  static constexpr std::size_t MaxKeys = 4096;

 private:
  friend struct ControlServer;
  using Lock = std::unique_lock<std::mutex>;

  void countPoll(Lock& lock);
  // Under the lock: a request or wake after the first seen ones, work for
  // the game, or the end of the run.
  bool requestAfter(std::uint64_t seen) const;
  void waitFrame(Lock& lock);
  void queueKey(Key key);
  void setPointer(int x, int y);
  void recordPress(int x, int y);
  void controlTick();

  std::mutex mu_;
  Screen frame_;
  bool fresh_ = false;
  int mx_ = 0, my_ = 0;
  int buttons_ = 0;
  std::deque<Key> keys_;
  std::unique_ptr<ControlState> control_;
  float wheel_ = 0;
  bool closed_ = false;
  bool awake_ = false;
  std::uint64_t wakes_ = 0;  // calls of keepAwake(true)
  std::chrono::steady_clock::time_point start_;
  std::int64_t frames_ = 0;
  int animSpeed_ = 0;
  bool animKeysOff_ = false;
  Press press_;
  bool pressA_ = false, pressB_ = false;
  bool warp_ = false;
  const bool virtual_;
  std::condition_variable cond_;
  bool waiting_ = false;
  std::int64_t waitAt_ = 0;
  int polls_ = 0;
  std::string clipboard_;
  bool clipboardSent_ = false;
  bool textWanted_ = false;
  bool textOn_ = false;
  const bool textCapable_;
  std::condition_variable mainCond_;  // headless: the game thread began to wait
  FrameStep step_;                    // headless: frames played on the game thread
};

}  // namespace starmantle::host
