#pragma once

// The client's view of the online lobby: the public chat, the users online,
// the games on offer, the own lobby game and the private conversations,
// filled from the server's pushes and from the answers that set or clear
// the own game.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lobby/v1/lobby.pb.h"

namespace starmantle::lobby {

namespace v1 = ::lobby::v1;
using Envelope = v1::Envelope;

// Lists of lines keep this many, the newest.
inline constexpr std::size_t kMaxLines = 200;

struct Line {
  std::string User;  // empty for a system line
  std::string Text;
  bool System = false;
};

struct Dialog {
  std::string With;
  std::vector<Line> Lines;
  int Said = 0;  // lines ever added, trimmed ones included
  int Unread = 0;
  std::uint64_t last = 0;  // the highest line id from the other user
  std::uint64_t read = 0;  // the read mark

  void add(Line l);
  void Note(std::string text);
};

struct State {
  std::vector<Line> Chat;
  int Said = 0;
  std::vector<std::string> Online;
  std::vector<v1::GameInfo> Games;
  std::optional<v1::GameInfo> Mine;
  std::uint32_t MyID = 0;
  std::optional<std::map<std::uint32_t, std::string>> Names;
  std::string Me;
  // A deque, so that a Dialog& stays valid while others are opened.
  std::deque<Dialog> Dialogs;

  // One server push; true for the seven kinds it knows.
  bool apply(const Envelope& e);
  // The conversation with name (any case), opened when there is none.
  Dialog& Open(std::string_view name);
  Dialog* dialog(std::string_view name);
  // Files one private line.
  void filePrivate(const v1::PrivateLine& line, bool unread);
  void sortOnline();
  void add(Line l);
  void Note(std::string text);
  // The own game from a create or join answer.
  void joined(const v1::GameJoined& answer);
  void noteNames(const v1::GameInfo& game);
};

}  // namespace starmantle::lobby
