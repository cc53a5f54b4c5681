#pragma once

// The remote control's share of the System: what the server threads, the
// main thread and the game thread hand each other. Private to the host.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "host/keys.h"
#include "host/system.h"

namespace starmantle::host {

// One frame of a gesture: a key to queue, or the pointer and buttons to set.
struct GestureStep {
  int x = 0;
  int y = 0;
  int buttons = 0;
  std::optional<Key> key;
};

// A gesture request's completion; fired under the System's lock.
struct Signal {
  bool fired = false;
};

// The one-place answer queue of one act request.
struct ActSlot {
  std::optional<ActAnswer> answer;
};

struct ControlServer;

// Everything but shot is guarded by the System's lock; shot by shotMu.
struct ControlState {
  ControlState();
  ~ControlState();

  std::deque<GestureStep> steps;
  std::vector<std::shared_ptr<Signal>> done;
  int idle = 0;
  std::mutex shotMu;
  // The newest frame shown, shared with the host in its 8-bit form and
  // converted only when a picture is asked for: converting every frame
  // would hold a headless run to the converter's pace. Empty until the
  // first frame.
  Pixels shotPix{std::vector<std::uint8_t>{}};
  Palette shotPalette{};
  std::optional<std::vector<ControlField>> fields;
  bool stateWanted = false;
  // The game's state: a document, or a string that is its JSON text already
  // written (sent as it is).
  std::optional<nlohmann::ordered_json> state;
  std::optional<std::string> act;
  std::shared_ptr<ActSlot> actDone;
  // Wakes the request handlers (on the System's lock) when a signal fires,
  // a state or an act answer arrives, or the run ends.
  std::condition_variable wake;
  bool ending = false;
  // Requests served so far; a headless run that sleeps while nobody drives
  // it wakes when this changes.
  std::uint64_t requests = 0;
  // Handlers waiting on the game (gestures, state, act). Counted where their
  // work is queued, under the same lock, so that a run about to sleep cannot
  // miss work that arrived after the request was counted.
  int waiting = 0;
  int port = 0;
  std::unique_ptr<ControlServer> server;

  // Something for the game to play or answer: a headless run does not sleep.
  bool busy() const { return waiting > 0 || !steps.empty(); }

  // Steps beyond this are refused, so that requests cannot grow the queue
  // without end.
  static constexpr std::size_t MaxSteps = 20000;
  // Host frames after the queue ran empty before gestures are answered.
  static constexpr int SettleFrames = 12;
};

// Why a request must be refused, given the listening host (lower case,
// without brackets) and port, its Host header and its Origin header; nullopt
// when it may be served.
std::optional<std::string> controlRefusal(const std::string& listening, int port,
                                          const std::string& hostHeader,
                                          const std::optional<std::string>& origin);

// Points where a test may hold the server's threads to force an order of
// events; empty in the program. Set them only while no server runs.
struct ControlHooks {
  // The watchdog chose a connection to close and has not closed it yet.
  std::function<void()> beforeCut;
  // A handler is about to ask the watchdog whether it may act.
  std::function<void()> entering;
  // A handler returned (after acting or after being refused); the library
  // has not written its answer yet.
  std::function<void()> handled;
  // The watchdog looked at every connection at the time given.
  std::function<void(std::chrono::steady_clock::time_point)> swept;
};
extern ControlHooks controlHooks;

// Stops the server and releases every waiting handler; the System calls it
// before it goes away.
void stopControl(ControlState& control, std::unique_lock<std::mutex>& lock);

}  // namespace starmantle::host
