// The update check at start and the main menu's offer to install a newer
// release, with the notice box that the crash-report offer shares.

#include <atomic>
#include <chrono>
#include <thread>

#include "base/log.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "game/core/button_art.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/main_menu.h"
#include "game/core/user_box.h"
#include "game/online/online.h"
#include "game/online/record.h"
#include "gfx/picture.h"
#include "host/system.h"

namespace starmantle::game {

namespace {

// About 30 redraws of the progress notice a second.
constexpr std::chrono::nanoseconds kNoticePoll{33'333'333};

}  // namespace

// Starts the check on a detached thread and returns at once; offerUpdate later picks the answer
// out of the shared slot. Without a client, or when the current version does not parse, no check
// exists and nothing is offered.
void startUpdateCheck(Game& g, std::shared_ptr<const update::Client> client) {
  if (!client || !update::parseVersion(client->current())) return;
  auto check = std::make_unique<updateCheck>();
  check->client = client;
  // The slot is taken before check is moved into the online record, because the thread needs its
  // own share of it.
  auto found = check->found;
  online(g).update = std::move(check);
  // The thread owns what it touches, so a run that ends first loses
  // nothing but the answer.
  std::thread([client, found] {
    // The timeout is capped on a copy, so the client that later installs the release keeps its own
    // setting. A 60-second timeout becomes 15, a 5-second one stays.
    update::Client c = *client;
    update::HttpClient http = c.HTTP ? *c.HTTP : update::HttpClient{};
    http.Timeout = std::min<std::chrono::milliseconds>(http.Timeout, std::chrono::seconds(15));
    c.HTTP = http;
    auto r = update::Latest(c);
    if (!r) {
      base::log("update: " + r.error().text());
      // An empty answer is still an answer: it tells offerUpdate that the check has ended with
      // nothing to offer.
      found->put(std::nullopt);
      return;
    }
    found->put(*r);
  }).detach();
}

Result<void> updateNotice(Game& g, std::string_view text) {
  engine::Engine& e = *g.e;
  engine::ClearFields(e);
  e.V.SetPageOff();
  e.V.Fill(0, 0, engine::kPageWidth - 1, engine::kPageHeight - 1, 0);
  if (g.mainMenu && g.mainMenu->background) {
    if (auto r = engine::Draw(e, 0, 0, *g.mainMenu->background); !r) return r;
  }
  const int w = uniBoldWidth(text, uniFontOf(g));
  // The box is the text plus 32 pixels, centred on the page: a text 200 wide gives a = 204 and b =
  // 435, leaving 204 columns on either side. The text starts 16 pixels in.
  const int a = (608 - w) / 2;
  const int b = a + w + 31;
  const auto& pal = e.V.Palette;
  e.V.Fill(a, 216, b, 245, nearestColor(pal, 4, 4, 6));
  const std::uint8_t edge = nearestColor(pal, 36, 36, 36);
  e.V.Fill(a, 216, b, 216, edge);
  e.V.Fill(a, 245, b, 245, edge);
  e.V.Fill(a, 216, a, 245, edge);
  e.V.Fill(b, 216, b, 245, edge);
  uniPrintStyle(g, a + 16, 224, a + w + 23, text, nearestColor(pal, 60, 60, 60), 1);
  return engine::TogglePages(e);
}

Result<bool> offerUpdate(Game& g) {
  if (!g.online || !g.online->update) return false;
  updateCheck& check = *g.online->update;
  if (check.offered) return false;
  auto found = check.found->take();
  // The check has not answered yet. offered stays false, so a later visit to the menu looks again.
  if (!found) return false;
  check.offered = true;
  if (!*found) return false;
  const update::Release rel = **found;
  const std::string current = check.client->current();
  auto yes = confirmationBox(g, fmt::format("Starmantle {} is out (this is {}).\nDownload and "
                                            "install it now?",
                                            rel.Version, current));
  if (!yes || !*yes) return true;

  // Shared by the install thread and the drawing loop. The counters are atomic because both sides
  // use them at once, and total is -1 until the first report, which shows the text without a
  // percentage.
  struct progress {
    std::atomic<std::int64_t> got{0};
    std::atomic<std::int64_t> total{-1};
    oneSlot<Result<void>> done;
  };
  auto p = std::make_shared<progress>();
  // The thread holds its own shares and copies, so the error returns in the loop below can leave
  // while it still runs.
  std::thread([p, client = check.client, rel] {
    p->done.put(update::Install(*client, rel, [p](std::int64_t got, std::int64_t total) {
      p->got = got;
      p->total = total;
    }));
  }).detach();
  std::optional<Result<void>> result;
  while (!(result = p->done.take())) {
    const std::int64_t total = p->total, got = p->got;
    const std::string text = total <= 0 ? "Downloading Starmantle " + rel.Version + "..."
                                        : fmt::format("Downloading Starmantle {}... {}%",
                                                      rel.Version, got * 100 / total);
    if (auto r = updateNotice(g, text); !r) return fail(r.error());
    if (auto r = g.sys->Sleep(kNoticePoll); !r) return fail(r.error());
  }
  // A failed install is told to the player and the game goes on; the result is true because the
  // offer was shown.
  if (!*result) {
    if (auto r = doTextBox(g, std::nullopt, "The update failed: " + result->error().text(), 0);
        !r) {
      return fail(r.error());
    }
    return true;
  }
  if (auto r = doTextBox(g, std::nullopt,
                         "Starmantle " + rel.Version + " is installed. The game starts again.", 0);
      !r) {
    return fail(r.error());
  }
  // A finished install leaves through the error path, so callers must tell ErrUpdateInstalled from
  // a real failure.
  return fail(update::ErrUpdateInstalled);
}

}  // namespace starmantle::game
