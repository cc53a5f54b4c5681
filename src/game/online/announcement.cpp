// The announcements on the main menu, in the lobby's chat and in lobby games.

#include <algorithm>

#include "announce/announce.h"
#include "engine/engine.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/netgame/record.h"
#include "game/netgame/services.h"
#include "game/online/online.h"
#include "game/online/record.h"
#include "game/online/services.h"
#include "game/online/uni_text.h"

namespace starmantle::game {
namespace {

// The warning colours of the classic data.
constexpr std::uint32_t kWarningColours = 0x80AD4;
constexpr int kMaxWidth = 590;

// Without online state or a feed the list is empty, so the callers below need no check of their
// own.
std::vector<announce::Message> active(Game& g) {
  if (!g.online || !g.online->feed) return {};
  return g.online->feed->Active();
}

// A run of blanks is only remembered, and written as one space just before the next character.
// Blanks at either end therefore vanish: "  A \n b " gives "A b".
std::string collapsed(std::string_view s) {
  std::string out;
  bool blank = false;
  for (char ch : s) {
    if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += ch;
  }
  return out;
}

}  // namespace

std::string announceText(const announce::Message& m) {
  std::string out;
  for (std::int32_t r : uniDecode(m.Text)) {
    if (r >= 32 && r <= 126) out += static_cast<char>(r);
  }
  return out;
}

// Unlike announceText, this keeps characters beyond ASCII and drops just the control characters:
// below 32, 127, and 128 to 159.
std::string announceLobbyText(const announce::Message& m) {
  std::vector<std::int32_t> kept;
  for (std::int32_t r : uniDecode(m.Text)) {
    if (r < 32 || r == 127 || (r >= 128 && r <= 159)) continue;
    kept.push_back(r);
  }
  return uniEncode(kept);
}

announcementLine announcementOf(Game& g) {
  announcementLine line;
  std::string joined;
  for (const announce::Message& m : active(g)) {
    // The level is read before the empty text is skipped, so a warning without a printable
    // character still colours the line.
    if (m.Level == "warning") line.warning = true;
    const std::string t = announceText(m);
    if (t.empty()) continue;
    if (!joined.empty()) joined += "  -  ";
    joined += t;
  }
  line.text = collapsed(joined);
  return line;
}

// The dots are appended inside the loop, so a round cuts the three dots of the round before and
// one more character. "word word wo" becomes "word wor...", then "word wo...". The text shrinks by
// at least one byte a round, and the size test keeps the subtraction from wrapping and ends the
// loop at "...".
std::string fitAnnouncement(font::Printer& p, std::string text) {
  while (text.size() > 3 && p.Width(text) > kMaxWidth) {
    text.resize(text.size() - 4);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    text += "...";
  }
  return text;
}

Result<void> drawAnnouncement(Game& g) {
  const announcementLine line = announcementOf(g);
  if (line.text.empty()) return {};
  engine::Engine& e = *g.e;
  if (!e.text) return fail("announce: no font");
  font::Printer& p = e.text->P;
  font::Colors colours{};
  if (line.warning) {
    auto b = g.exe->bytes(kWarningColours, colours.size());
    std::copy_n(b.begin(), colours.size(), colours.begin());
  } else {
    colours.fill(180);
  }
  p.SetStyleShadow(1, colours, 0);
  const std::string text = fitAnnouncement(p, line.text);
  const int d = p.Width(text) / 2;
  const int h = p.Height();
  // The second fill is one pixel smaller on each side and leaves a frame of colour 180. For a text
  // 100 wide, d is 50: the frame runs from 264 to 376 around a text centred on 320.
  e.V.Fill(314 - d, 36, 326 + d, h + 43, 180);
  e.V.Fill(315 - d, 37, 325 + d, h + 42, 0);
  return e.text->PrintCentered(320, 40, text);
}

// The caller's set holds the keys already shown and is updated here. The text function decides
// which messages count as empty, so the same message can be new for the lobby and skipped for a
// game.
std::vector<announce::Message> announceNew(Game& g, std::set<std::string>& shown,
                                           std::string (*text)(const announce::Message&)) {
  std::vector<announce::Message> out;
  for (announce::Message& m : active(g)) {
    if (shown.contains(m.key())) continue;
    if (uniTrim(text(m)).empty()) continue;  // looked at again next time
    // The key is taken before the move, which may leave m without its contents.
    shown.insert(m.key());
    out.push_back(std::move(m));
  }
  return out;
}

void announceToLobby(Game& g, const std::function<void(const std::string&)>& note) {
  for (const announce::Message& m : announceNew(g, online(g).announceLobby, announceLobbyText)) {
    note("Announcement: " + announceLobbyText(m));
  }
}

void announceInGame(Game& g) {
  // Returning before announceNew leaves the set untouched, so announcements seen outside a lobby
  // game are still new once one is played.
  if (!g.net->lobbyPlaying) return;
  for (const announce::Message& m : announceNew(g, online(g).announceGame, announceText)) {
    netNotice(g, "Announcement: " + announceText(m));
  }
}

}  // namespace starmantle::game
