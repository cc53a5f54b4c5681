// Crash reports in the game: the files a fault leaves, and the main menu's
// offer to send the report of the last run through the lobby.

#include <chrono>
#include <thread>

#include "crash/crash.h"
#include "game/core/game.h"
#include "game/core/saved_game.h"
#include "game/core/state.h"
#include "game/core/user_box.h"
#include "game/online/online.h"
#include "game/online/record.h"
#include "game/online/services.h"
#include "host/system.h"

namespace starmantle::game {

// What the options leave out stays unset, and the functions below do nothing without a crash
// offer.
void startOnline(Game& g, const Options& options) {
  if (options.Update) {
    startUpdateCheck(
        g, options.UpdateClient ? options.UpdateClient : std::make_shared<const update::Client>());
  }
  if (options.Feed) online(g).feed = options.Feed;
  if (options.CrashReports) {
    auto offer = std::make_unique<crashOffer>();
    // The directory is captured by value because the sender runs on a detached thread that may
    // outlast the caller.
    offer->send = [dir = g.dir](const crash::CrashReport& r) { return sendCrashReport(dir, r); };
    online(g).crash = std::move(offer);
  }
}

void crashWrite(Game& g) {
  if (!g.online || !g.online->crash) return;
  std::optional<Bytes> save;
  // A save is added only when the state holds stars; otherwise the log lines are written alone.
  if (g.state && g.state->NumStars > 0) {
    try {
      save = encodeSave(g, 9);
    } catch (...) {
      // A state that cannot be saved still leaves its log lines.
    }
  }
  g.logTail->Write(g.dir, save);
}

// True means a box was shown, false that there was nothing to offer. An error means that a screen
// or the wait failed.
Result<bool> offerCrashReport(Game& g) {
  if (!g.online || !g.online->crash) return false;
  crashOffer& offer = *g.online->crash;
  if (offer.offered || !crash::Pending(g.dir)) return false;
  // Set before the question, so one run asks at most once, whatever the answer or outcome.
  offer.offered = true;
  auto yes = confirmationBox(
      g,
      "Starmantle crashed last time.\nSend the crash report to the online lobby? It holds the "
      "version, your system, where it crashed, the game's last log lines and a save of the game.");
  if (!yes) return fail(yes.error());
  if (!*yes) {
    crash::Drop(g.dir);
    return true;
  }
  auto report = crash::Report(g.dir, g.release, update::buildOS() + "/" + update::buildArch());
  if (!report) {
    // An unreadable report is deleted, or it would be offered again at the next start.
    crash::Drop(g.dir);
    if (auto r = doTextBox(g, std::nullopt,
                           "The crash report cannot be read: " + report.error().text(), 0);
        !r) {
      return fail(r.error());
    }
    return true;
  }
  // The thread shares the slot and owns its copy of the sender and the report. If the loop below
  // returns early on an error, the thread can still finish and store its result.
  auto done = std::make_shared<oneSlot<Result<void>>>();
  std::thread([done, send = offer.send, r = std::move(*report)] { done->put(send(r)); }).detach();
  std::optional<Result<void>> sent;
  // The sending is polled about 30 times a second so that the notice keeps being drawn meanwhile.
  while (!(sent = done->take())) {
    if (auto r = updateNotice(g, "Sending the crash report..."); !r) return fail(r.error());
    if (auto r = g.sys->Sleep(std::chrono::nanoseconds(33'333'333)); !r) return fail(r.error());
  }
  std::string text;
  if (*sent) {
    // The files go only after a successful sending; a failure leaves them pending.
    crash::Drop(g.dir);
    text = "Thank you: the crash report went to the lobby.";
  } else {
    text = "The crash report was not sent (" + sent->error().text() +
           "). It is kept for the next start.";
  }
  if (auto r = doTextBox(g, std::nullopt, text, 0); !r) return fail(r.error());
  return true;
}

}  // namespace starmantle::game
