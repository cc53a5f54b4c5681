/*
 * Folds the server's pushes, one at a time, into the client's view of the lobby. State::apply
 * picks the step by the kind of message; public and private lines both end in addLine, private
 * ones after filePrivate has found their conversation. A snapshot clears and refills the lists but
 * leaves the own game, which joined sets and later game updates follow to its end. Me has to be
 * set before private lines are filed, because it decides which party is the other user.
 */
#include "lobby/state.h"

#include <algorithm>

#include "lobbynet/srp/srp.h"

namespace starmantle::lobby {

namespace {

// The count goes on after the list is full, so a new line can still be noticed when the size stays
// at 200.
void addLine(std::vector<Line>& lines, int& said, Line l) {
  lines.push_back(std::move(l));
  if (lines.size() > kMaxLines) lines.erase(lines.begin(), lines.end() - kMaxLines);
  ++said;
}

bool sameName(std::string_view a, std::string_view b) {
  return lobbynet::srp::lowerName(a) == lobbynet::srp::lowerName(b);
}

}  // namespace

void Dialog::add(Line l) { addLine(Lines, Said, std::move(l)); }
void Dialog::Note(std::string text) { add({"", std::move(text), true}); }
void State::add(Line l) { addLine(Chat, Said, std::move(l)); }
void State::Note(std::string text) { add({"", std::move(text), true}); }

Dialog* State::dialog(std::string_view name) {
  for (auto& d : Dialogs)
    if (sameName(d.With, name)) return &d;
  return nullptr;
}

Dialog& State::Open(std::string_view name) {
  if (Dialog* d = dialog(name)) return *d;
  Dialogs.push_back(Dialog{});
  Dialogs.back().With = std::string(name);
  return Dialogs.back();
}

void State::filePrivate(const v1::PrivateLine& line, bool unread) {
  const bool mine = sameName(line.from(), Me);
  const std::string& other = mine ? line.to() : line.from();
  Dialog& d = Open(other);
  // Open matches in any case and keeps the old spelling, so the name is overwritten with that of
  // the latest line.
  d.With = other;
  d.add({line.from(), line.text(), false});
  if (mine) return;
  d.last = std::max(d.last, line.id());
  if (unread)
    ++d.Unread;
  else
    d.read = std::max(d.read, line.id());
}

void State::sortOnline() {
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(Online.size());
  // std::move alone moves nothing, so lowerName still reads the whole name whichever argument is
  // evaluated first.
  for (auto& n : Online) keyed.emplace_back(lobbynet::srp::lowerName(n), std::move(n));
  std::sort(keyed.begin(), keyed.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  Online.clear();
  for (auto& [key, name] : keyed) Online.push_back(std::move(name));
}

void State::noteNames(const v1::GameInfo& game) {
  if (!Names) Names.emplace();
  for (const auto& p : game.players()) (*Names)[p.net_id()] = p.name();
}

void State::joined(const v1::GameJoined& answer) {
  Mine = answer.game();
  MyID = answer.net_id();
  // A new map, so that ids of an earlier game do not keep their old names.
  Names.emplace();
  noteNames(answer.game());
}

bool State::apply(const Envelope& e) {
  switch (e.msg_case()) {
    case Envelope::kSnapshot: {
      const auto& s = e.snapshot();
      Chat.clear();
      Said = 0;
      Online.clear();
      Games.clear();
      Dialogs.clear();
      for (const auto& l : s.chat()) add({l.user(), l.text(), false});
      for (const auto& p : s.private_()) filePrivate(p, p.unread());
      for (const auto& u : s.online()) Online.push_back(u.name());
      sortOnline();
      Games.assign(s.games().begin(), s.games().end());
      return true;
    }
    case Envelope::kChat:
      add({e.chat().user(), e.chat().text(), false});
      return true;
    case Envelope::kPrivate:
      filePrivate(e.private_(), true);
      return true;
    case Envelope::kUserOnline:
      Online.push_back(e.user_online().user().name());
      sortOnline();
      return true;
    case Envelope::kUserOffline: {
      // Compares byte for byte and removes one entry, so a user listed twice stays listed once.
      auto it = std::find(Online.begin(), Online.end(), e.user_offline().user().name());
      if (it != Online.end()) Online.erase(it);
      return true;
    }
    case Envelope::kGameRemoved: {
      auto it = std::find_if(Games.begin(), Games.end(),
                             [&](const auto& g) { return g.id() == e.game_removed().id(); });
      if (it != Games.end()) Games.erase(it);
      return true;
    }
    case Envelope::kGameUpdate: {
      const v1::GameInfo& g = e.game_update().game();
      if (Mine && Mine->id() == g.id()) {
        Mine = g;
        noteNames(g);
        if (g.state() == v1::GAME_STATE_FINISHED) {
          Mine.reset();
          MyID = 0;
        }
      }
      // Computed after the block above: a finished own game has been cleared by now and no longer
      // counts as own.
      const bool own = Mine && Mine->id() == g.id();
      const bool waits = g.state() == v1::GAME_STATE_STARTED && !own;
      if (!waits && !(g.public_() && g.state() == v1::GAME_STATE_OPEN)) return true;
      auto it =
          std::find_if(Games.begin(), Games.end(), [&](const auto& x) { return x.id() == g.id(); });
      // A game already listed is replaced in place and returns here, so its line is not said
      // twice.
      if (it != Games.end()) {
        *it = g;
        return true;
      }
      Games.push_back(g);
      if (waits)
        Note("Your game waits for you to come back: " + g.description());
      else if (!own)
        Note(g.creator() + " created a game: " + g.description());
      return true;
    }
    default:
      return false;
  }
}

}  // namespace starmantle::lobby
