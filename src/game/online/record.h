#pragma once

// The online services' working record of a Game: the update check, the
// crash-report offer, the announcement feed and the announcements shown.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/error.h"
#include "crash/crash.h"
#include "game/core/button_art.h"
#include "game/online/uni_text.h"
#include "update/update.h"

namespace starmantle::announce {
class Feed;
}
namespace starmantle::lobby {
class Conn;
}
namespace lobby::v1 {
class GameJoined;
}

namespace starmantle::game {

struct lobbyHomeScr;
struct lobbyJoinScr;

// A one-place queue between a background thread and the game thread, which
// looks without waiting.
template <class T>
class oneSlot {
 public:
  void put(T v) {
    std::lock_guard lock(mu_);
    if (!v_) v_ = std::move(v);
  }
  std::optional<T> take() {
    std::lock_guard lock(mu_);
    std::optional<T> out = std::move(v_);
    v_.reset();
    return out;
  }

 private:
  std::mutex mu_;
  std::optional<T> v_;
};

struct updateCheck {
  std::shared_ptr<const update::Client> client;
  // The check's result: a release, or none.
  std::shared_ptr<oneSlot<std::optional<update::Release>>> found =
      std::make_shared<oneSlot<std::optional<update::Release>>>();
  bool offered = false;
};

struct crashOffer {
  bool offered = false;
  std::function<Result<void>(const crash::CrashReport&)> send;
};

struct onlineState {
  std::unique_ptr<uniFont> font;         // a font of a test in place of the lobby's
  std::unique_ptr<ButtonArt> buttonArt;  // the lobby buttons' art in the current palette
  std::unique_ptr<updateCheck> update;
  std::unique_ptr<crashOffer> crash;  // present when crash reports are on
  std::shared_ptr<announce::Feed> feed;
  std::set<std::string> announceLobby;  // keys already put into the lobby's chat
  std::set<std::string> announceGame;   // keys already shown in a game
  // Notices of the network game and the announcement feed, queued until the
  // main screen shows them.
  std::vector<std::string> netNotices;

  // The lobby session, kept while a lobby game is played and between visits.
  std::shared_ptr<lobby::Conn> lobbyConn;
  // The lobby game the last visit created or joined.
  std::shared_ptr<::lobby::v1::GameJoined> lobbyGame;
  // The home screen's and the join box's records while they run.
  struct lobbyHomeScr* lobbyScr = nullptr;
  struct lobbyJoinScr* lobbyJoinScr = nullptr;
};

// The game's record, made on first use.
onlineState& online(Game& g);

}  // namespace starmantle::game
