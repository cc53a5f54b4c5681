// The lobby chat's tab row (the public chat and one tab per private
// conversation) and where what the player says goes: the public chat or a
// whisper, by the shown tab or the "/w" and "/msg" commands.
#include <fmt/format.h>

#include <algorithm>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "game/core/game.h"
#include "game/online/lobby.h"
#include "game/online/uni_text.h"
#include "lobbynet/srp/srp.h"

namespace starmantle::game {
namespace {

constexpr int kTabsStart = 52;
constexpr int kTabsRight = 452;  // tabs starting right of it are neither drawn nor fielded
constexpr int kTabTop = 45, kTabBottom = 59;
constexpr int kLobbyTabsSound = 40;

// Both sides go through lowerName, so "Ann" and "ann" share one tab. Compare names with this and
// not with ==, or a second tab appears for the same player.
bool sameName(std::string_view a, std::string_view b) {
  return lobbynet::srp::lowerName(a) == lobbynet::srp::lowerName(b);
}

// Splits at the first space: the part before it and the rest after it.
std::pair<std::string_view, std::string_view> cut(std::string_view s) {
  const std::size_t at = s.find(' ');
  if (at == std::string_view::npos) return {s, {}};
  return {s.substr(0, at), s.substr(at + 1)};
}

}  // namespace

// The command word is case-sensitive. "/msg  ann   hi  there" gives the name "ann" and the message
// "hi  there": outer spaces go, inner ones stay. A command without a name gives nothing, so say
// sends it as ordinary chat; a name without a message is valid.
std::optional<whisper> whisperCommand(std::string_view text) {
  auto [command, rest] = cut(text);
  if (command != "/w" && command != "/msg") return std::nullopt;
  // Kept in a local because name and message are views into it.
  const std::string r = uniTrim(rest);
  auto [name, message] = cut(r);
  if (name.empty()) return std::nullopt;
  return whisper{std::string(name), uniTrim(message)};
}

// Entry 0 is the public chat, so tabs[i] is entry i + 1. With "ALL" 19 pixels wide, its tab runs
// from 52 to 78 (52 + 19 + 7) and the next starts at 81. A 16-pixel label then ends at 104, and a
// 6-pixel "x" has its area from 105 to 118.
std::vector<lobbyTab> lobbyHomeScr::tabLayout(Game& g) {
  uniFont& f = uniFontOf(g);
  std::vector<lobbyTab> out;
  int pos = kTabsStart;
  lobbyTab all;
  all.label = "ALL";
  all.x1 = pos;
  all.x2 = all.x1 + uniBoldWidth(all.label, f) + 7;
  pos = all.x2 + 3;
  out.push_back(all);
  for (const std::string& name : tabs) {
    lobbyTab t;
    t.label = name;
    if (const lobby::Dialog* d = state().dialog(name)) {
      t.label = d->With;
      if (d->Unread > 0) {
        t.label += fmt::format(" ({})", d->Unread);
        t.unread = true;
      }
    }
    t.x1 = pos;
    t.x2 = t.x1 + uniBoldWidth(t.label, f) + 7;
    t.cx1 = t.x2 + 1;
    t.cx2 = t.cx1 + uniBoldWidth("x", f) + 7;
    pos = t.cx2 + 3;
    out.push_back(std::move(t));
  }
  return out;
}

// Changes whenever a click area moves, for example when an unread count widens a label, and so
// tells whether the fields still fit the drawn tabs.
std::string lobbyHomeScr::tabSig(Game& g) {
  std::string sig;
  for (const lobbyTab& t : tabLayout(g)) sig += fmt::format("{},{},{};", t.x1, t.x2, t.cx2);
  return sig;
}

Result<void> addLobbyTabFields(Game& g, lobbyHomeScr& s) {
  engine::Engine& e = *g.e;
  s.tabF.clear();
  s.closeF.clear();
  const std::vector<lobbyTab> layout = s.tabLayout(g);
  // Positions grow from left to right, so the first tab starting past the edge ends the loop.
  // drawLobbyTabs uses the same condition, which keeps drawn tabs and fields in step.
  for (std::size_t i = 0; i < layout.size() && layout[i].x1 <= kTabsRight; ++i) {
    const lobbyTab& t = layout[i];
    auto f = engine::AddHiddenField(e, t.x1, kTabTop + 1, t.x2, kTabBottom, "", kLobbyTabsSound);
    if (!f) return fail(f.error());
    s.tabF.push_back(*f);
    // The public chat cannot be closed, so closeF[i - 1] belongs to tabF[i].
    if (i == 0) continue;
    auto c = engine::AddHiddenField(e, t.cx1, kTabTop + 1, t.cx2, kTabBottom, "", kLobbyTabsSound);
    if (!c) return fail(c.error());
    s.closeF.push_back(*c);
  }
  // Rows are 14 pixels apart: row 0 covers y 60 to 73, row 1 covers 74 to 87. Rows without a
  // player get a field too; lobbyTabClick ignores them.
  for (int i = 0; i < kLobbyOnlineRows; ++i) {
    auto f = engine::AddHiddenField(e, 466, 60 + 14 * i, 584, 73 + 14 * i, "", kLobbyTabsSound);
    if (!f) return fail(f.error());
    s.onlineF[static_cast<std::size_t>(i)] = *f;
  }
  s.fieldsSig = s.tabSig(g);
  return {};
}

void drawLobbyTabs(Game& g, lobbyHomeScr& s) {
  engine::Video& v = g.e->V;
  const std::vector<lobbyTab> layout = s.tabLayout(g);
  for (std::size_t i = 0; i < layout.size() && layout[i].x1 <= kTabsRight; ++i) {
    const lobbyTab& t = layout[i];
    const bool open = static_cast<int>(i) == s.cur;
    // The last tab may cross the right edge; its fill, border and text are cut there.
    const int b = std::min(i == 0 ? t.x2 : t.cx2, kTabsRight);
    if (open) v.Fill(t.x1, kTabTop, b, kTabBottom, 125);
    v.Fill(t.x1, kTabTop, t.x1, kTabBottom, 126);
    v.Fill(b, kTabTop, b, kTabBottom, 126);
    const bool lit = open || t.unread;
    uniPrintStyle(g, t.x1 + 4, 46, b, t.label, lit ? 129 : 128, lit ? 1 : 0);
    if (i > 0 && t.cx1 < kTabsRight) {
      // The size check covers tabs added since the fields were made, and a hover of 0 matches no
      // field.
      const bool over = i - 1 < s.closeF.size() && s.hover != 0 && s.hover == s.closeF[i - 1];
      uniPrintStyle(g, t.cx1 + 4, 46, b, "x", over ? 129 : 128, 1);
    }
  }
  v.Fill(49, 60, 455, 60, 126);
}

lobbyHomeScr::shown lobbyHomeScr::source() {
  if (lobby::Dialog* d = dialog()) return {&d->Lines, d->Said};
  return {&state().Chat, state().Said};
}

// cur counts from 1 for private tabs; 0 is the public chat and gives null, as does an index past
// the end.
lobby::Dialog* lobbyHomeScr::dialog() {
  if (cur <= 0 || cur > static_cast<int>(tabs.size())) return nullptr;
  return &state().Open(tabs[static_cast<std::size_t>(cur - 1)]);
}

void lobbyHomeScr::show(int index) {
  if (index == cur) return;
  cur = index;
  scroll = 0;
  // Takes the new source's count as the baseline, or followChat would compare it with the other
  // tab's and move the view.
  said = source().said;
}

void lobbyHomeScr::openTab(std::string_view name) {
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    if (sameName(tabs[i], name)) {
      show(static_cast<int>(i) + 1);
      return;
    }
  }
  addTab(name);
  // addTab appends, so the new tab's index equals the size, even if an older tab was closed to
  // make room.
  show(static_cast<int>(tabs.size()));
}

// From eight tabs on, the first one neither shown nor unread is closed. With u1 shown and u2
// unread, u3 goes; if none qualifies, the row grows to nine.
void lobbyHomeScr::addTab(std::string_view name) {
  if (tabs.size() >= 8) {
    for (std::size_t i = 0; i < tabs.size(); ++i) {
      const lobby::Dialog* d = state().dialog(tabs[i]);
      if (static_cast<int>(i) + 1 != cur && !(d && d->Unread > 0)) {
        closeTab(static_cast<int>(i) + 1);
        break;
      }
    }
  }
  tabs.emplace_back(name);
}

void lobbyHomeScr::closeTab(int index) {
  if (index <= 0 || index > static_cast<int>(tabs.size())) return;
  // Marked read before the tab goes, because syncTabs would bring back a conversation that still
  // has unread lines.
  if (lobby::Dialog* d = state().dialog(tabs[static_cast<std::size_t>(index - 1)]);
      d && d->Unread > 0)
    (void)conn->MarkRead(*d);
  tabs.erase(tabs.begin() + (index - 1));
  if (index == cur) {
    cur = 0;
    scroll = 0;
    said = state().Said;
  } else if (index < cur) {
    // Tabs right of the closed one move down by one: with tab 3 shown, closing tab 1 makes it tab
    // 2, and the view and scroll stay.
    --cur;
  }
}

void lobbyHomeScr::syncTabs() {
  for (const lobby::Dialog& d : state().Dialogs) {
    if (d.Unread <= 0) continue;
    const bool tabbed =
        std::any_of(tabs.begin(), tabs.end(), [&](const auto& t) { return sameName(t, d.With); });
    if (!tabbed) addTab(d.With);
  }
  // Runs after the tabs are added and reads only the shown conversation; the others keep their
  // counts. A failure is noted in the conversation itself.
  if (lobby::Dialog* d = dialog(); d && d->Unread > 0) {
    if (auto r = conn->MarkRead(*d); !r) d->Note(lobbyErrorText("the lobby", r.error()));
  }
}

void lobbyHomeScr::lobbyTabClick(std::int64_t field) {
  if (field <= 0) return;
  for (std::size_t i = 0; i < tabF.size(); ++i) {
    if (tabF[i] == field) {
      show(static_cast<int>(i));
      return;
    }
  }
  for (std::size_t i = 0; i < closeF.size(); ++i) {
    if (closeF[i] == field) {
      closeTab(static_cast<int>(i) + 1);
      return;
    }
  }
  for (int r = 0; r < kLobbyOnlineRows; ++r) {
    if (onlineF[static_cast<std::size_t>(r)] != field) continue;
    const std::size_t at = static_cast<std::size_t>(onlineTop + r);
    // The clicked row may lie below the end of a short list.
    if (at >= state().Online.size()) return;
    const std::string name = state().Online[at];
    if (!sameName(name, state().Me)) openTab(name);
    return;
  }
}

void lobbyHomeScr::say(const std::string& text) {
  auto whisperTo = [this](lobby::Dialog& d, const std::string& message) {
    if (auto r = conn->Whisper(d.With, message); !r) d.Note(lobbyErrorText("the lobby", r.error()));
  };
  // In a private tab the whole text goes to that player, even if it begins with "/w".
  if (lobby::Dialog* d = dialog()) {
    whisperTo(*d, text);
    return;
  }
  const std::optional<whisper> w = whisperCommand(text);
  if (!w) {
    if (auto r = conn->Say(text); !r) state().Note(lobbyErrorText("the lobby", r.error()));
    return;
  }
  if (sameName(w->name, state().Me)) {
    state().Note("That is you.");
    return;
  }
  // Opened before the message is checked, so "/w ann" alone just shows the tab.
  openTab(w->name);
  if (w->message.empty()) return;
  if (lobby::Dialog* d = dialog()) whisperTo(*d, w->message);
}

std::vector<lobbyChatLine> lobbyChatLines(Game& g, const std::vector<lobby::Line>& lines) {
  uniFont& f = uniFontOf(g);
  std::vector<lobbyChatLine> out;
  for (const lobby::Line& l : lines) {
    // Skipped before wrapping, so an empty system line takes no row and does not count in
    // followChat.
    if (l.System && l.Text.empty()) continue;
    const std::string text = l.System ? l.Text : l.User + ": " + l.Text;
    for (std::string& piece : uniWrap(text, 394, f)) out.push_back({std::move(piece), l.System});
  }
  return out;
}

// scroll counts wrapped rows up from the newest. A view at 11 moves to 13 when a line wrapping in
// two arrives, so the same text stays in sight; at 0 it follows the chat. A count that fell means
// the conversation was rebuilt, and the view returns to the newest.
void lobbyHomeScr::followChat(Game& g) {
  const shown now = source();
  const int added = now.said - said;
  said = now.said;
  if (added < 0) {
    scroll = 0;
    return;
  }
  if (scroll <= 0 || added == 0) return;
  const std::vector<lobby::Line>& lines = *now.lines;
  // The count of lines said can grow by more than the lines held, so the step back from the end is
  // limited.
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(added), lines.size());
  const std::vector<lobby::Line> newest(lines.end() - static_cast<std::ptrdiff_t>(n), lines.end());
  scroll += static_cast<int>(lobbyChatLines(g, newest).size());
}

}  // namespace starmantle::game
