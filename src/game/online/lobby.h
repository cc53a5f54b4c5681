#pragma once

// The online lobby's screens: the login and entry, the home screen with its
// chat tabs and whispers, and the join box. They run on the game thread
// over one lobby session (lobby::Conn) that outlives a visit while a lobby
// game is played.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/error.h"
#include "game/online/uni_line.h"
#include "lobby/conn.h"
#include "lobby/files.h"

namespace starmantle::game {

struct Game;

// A lobby game chosen on the home screen, and whether it continues a saved
// game (LOAD).
struct lobbyJoined {
  std::optional<lobby::v1::GameJoined> game;
  bool loaded = false;
};

// The host's scancodes of the list and scroll keys.
inline constexpr int kLobbyKeyHome = 74, kLobbyKeyPageUp = 75, kLobbyKeyEnd = 77,
                     kLobbyKeyPageDown = 78, kLobbyKeyDown = 81, kLobbyKeyUp = 82;

// One input poll with the keys offered first to keys (by scancode), then
// to the line: the field chosen, the field under the mouse and what the
// line reported (uniKey).
struct lobbyPolled {
  std::int64_t field = 0;
  std::int64_t hover = 0;
  int line = 0;
};
Result<lobbyPolled> lobbyPoll(Game& g, uniLine& line, const std::function<bool(int)>& keys);
// Applies the session's pushes. While a lobby screen is open the session
// wakes a headless run on the next push, so the run may sleep meanwhile;
// a lost session wakes it no more.
lobby::Conn::Polled lobbyTake(Game& g, lobby::Conn& c);

// The player's sentence for a lobby error; where is the server's address
// while connecting and logging in, "the lobby" once logged in.
std::string lobbyErrorText(std::string_view where, const Error& e);

// A logged-in session and its remembered login; no session when the player
// gave up or the connection could not be made.
struct lobbyLoggedIn {
  std::shared_ptr<lobby::Conn> conn;
  lobby::Remembered rem;
};
Result<lobbyLoggedIn> lobbyLogin(Game& g);
// A one-line notice on the lobby backdrop while the next step runs.
Result<void> lobbyNotice(Game& g, std::string_view text);

// ---- the home screen ----

struct lobbyChatLine {
  std::string text;
  bool system = false;
};

struct lobbyTab {
  std::string label;
  bool unread = false;
  int x1 = 0, x2 = 0;
  int cx1 = 0, cx2 = 0;
};

inline constexpr int kLobbyOnlineRows = 22;
inline constexpr int kLobbyChatRows = 21;

struct lobbyHomeScr {
  std::shared_ptr<lobby::Conn> conn;
  lobby::Remembered rem;
  uniLine line;
  int scroll = 0;
  int said = 0;
  int onlineTop = 0;
  std::int64_t createF = 0, loadF = 0, joinF = 0, logoutF = 0, backF = 0;
  std::int64_t hover = 0;
  std::vector<std::string> tabs;
  int cur = 0;
  std::vector<std::int64_t> tabF, closeF;
  std::array<std::int64_t, kLobbyOnlineRows> onlineF{};
  std::string fieldsSig;

  // The lobby state behind the screen.
  lobby::State& state() { return conn->State; }

  // The tabs as drawn; widths from the game's lobby font.
  std::vector<lobbyTab> tabLayout(Game& g);
  std::string tabSig(Game& g);
  struct shown {
    const std::vector<lobby::Line>* lines = nullptr;
    int said = 0;
  };
  shown source();
  lobby::Dialog* dialog();
  void show(int index);
  void openTab(std::string_view name);
  void addTab(std::string_view name);
  void closeTab(int index);
  void syncTabs();
  void lobbyTabClick(std::int64_t field);
  void say(const std::string& text);
  void followChat(Game& g);
};

// The wrapped form of a conversation, 394 pixels wide.
std::vector<lobbyChatLine> lobbyChatLines(Game& g, const std::vector<lobby::Line>& lines);
// "/w name text" and "/msg name text": the name and the message.
struct whisper {
  std::string name, message;
};
std::optional<whisper> whisperCommand(std::string_view text);

Result<lobbyJoined> lobbyHome(Game& g, std::shared_ptr<lobby::Conn> conn, lobby::Remembered rem);
Result<std::optional<lobby::v1::GameJoined>> lobbyCreate(Game& g, lobbyHomeScr& s, bool load);
Result<std::optional<lobby::v1::GameJoined>> lobbyJoin(Game& g, lobbyHomeScr& s,
                                                       const std::string& id);
Result<void> drawLobbyHome(Game& g, lobbyHomeScr& s);
Result<void> addLobbyHomeFields(Game& g, lobbyHomeScr& s);
Result<void> addLobbyTabFields(Game& g, lobbyHomeScr& s);
void drawLobbyTabs(Game& g, lobbyHomeScr& s);

// ---- the join box ----

inline constexpr int kLobbyJoinRows = 9;

struct lobbyJoinScr {
  uniLine id;
  std::array<std::int64_t, kLobbyJoinRows> rowF{};
  std::int64_t joinF = 0, cancelF = 0;
  std::string sel;
  int top = 0;
  std::int64_t hover = 0;
  std::string note;

  // The list's keys by scancode; true when the key was used.
  bool listKey(const std::vector<lobby::v1::GameInfo>& games, int scancode);
  int picked(const std::vector<lobby::v1::GameInfo>& games) const;
};

Result<std::optional<lobby::v1::GameJoined>> lobbyJoinBox(Game& g, lobbyHomeScr& home);
Result<void> addLobbyJoinFields(Game& g, lobbyJoinScr& box);
Result<void> drawLobbyJoin(Game& g, lobbyHomeScr& home, lobbyJoinScr& box);

}  // namespace starmantle::game
