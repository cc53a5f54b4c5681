// The network next-turn screen over the main screen: the animated title,
// one slot per human in play (his banner, or the done mark once he ended
// the turn), the chat of 14 lines and its entry. Each pass of its input
// loop is one step of every wait of the network turn.
#include <algorithm>
#include <chrono>
#include <thread>

#include "base/index.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/text.h"
#include "engine/text_input.h"
#include "game/core/cformat.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/galaxy/fleetbox.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/services.h"
#include "game/galaxy/stars.h"
#include "game/netgame/hotseat.h"
#include "game/netgame/net_message.h"
#include "game/netgame/net_setup.h"
#include "game/netgame/net_turn.h"
#include "game/netgame/record.h"
#include "game/netgame/services.h"
#include "gfx/picture.h"
#include "host/system.h"
#include "save/records.h"

namespace starmantle::game {
namespace {

// The Objective value that marks a human player, both when messages are sent and when the slots
// are drawn.
constexpr std::uint8_t kNextturnScreenHuman = 100;
// Width shared by the prompt and the entry after it: a prompt 60 wide leaves 507 for typing.
constexpr int kChatField = 567;
constexpr int kNameMaxWidth = 152;
// The formats of the prompt, a chat line and a news line.
constexpr const char* kPromptFormat = "%s:";
constexpr const char* kChatFormat = "%s: %s";
constexpr const char* kNewsFormat = "%s";

// Bounds the player loops by the table, so a NumPlayers out of range can't index past Players.
int nextturnScreenPlayers(const State& s) { return std::clamp<int>(s.NumPlayers, 0, kMaxPlayers); }
// An id of -1 would turn into 65535 here, so the caller has to rule it out first.
std::uint16_t nextturnScreenMember(std::int16_t id) { return static_cast<std::uint16_t>(id); }

// Needs hs->mp to be set, which loadNetNextTurnScreen does; chatBoxInputLoop tests for it before
// coming here.
mpScreen& nextturnScreenScr(Game& g) { return *g.hs->mp; }

std::string emperor(Game& g, int p) {
  return save::CString(g.state->Players[u(p & 7)].EmperorName);
}

// An offset of 0 or more is stored in the Game before the colours are built and stays there for
// later calls; a negative one keeps whatever was set last.
fontColours colours(Game& g, int style, int first, int last, int offset) {
  if (offset >= 0) g.zelFontColorsOffset = static_cast<std::uint8_t>(offset);
  return fontColors2(g, static_cast<std::int16_t>(style), static_cast<std::uint8_t>(first),
                     static_cast<std::uint8_t>(last));
}

// For player colour 3, whose triple is 10, 14, 23, this asks for the range 11 to 16 with offset
// 24.
fontColours chatColours(Game& g, int p) {
  const colourTriple t = getMainPaletteBaseColors(g, p);
  return colours(g, 2, t.t0 + 1, t.t2 + 2, t.t1 + 1);
}

std::string prompt(Game& g) { return cSprintf(kPromptFormat, {emperor(g, g.state->PlayerNum)}); }

}  // namespace

// Colours 3 and 4 have triples of their own; the others are derived from one table entry, so a
// base of 20 gives 20, 22, 23. Both masks keep the indexes within 0..7.
colourTriple getMainPaletteBaseColors(Game& g, int player) {
  const int c = g.state->Players[u(player & 7)].Color & 7;
  if (c == 3) return {10, 14, 23};
  if (c == 4) return {59, 60, 61};
  const int b = kPlayerBaseColour[u(c)];
  return {b, b + 2, b + 3};
}

std::string netPeerText(ByteSpan payload, std::size_t max) {
  std::string s;
  // The size is tested before the byte is read, so an empty payload or one without a closing zero
  // ends cleanly at its last byte.
  for (std::size_t i = 0; i < payload.size() && payload[i] != 0 && s.size() < max; ++i)
    s.push_back(payload[i] < 32 ? ' ' : static_cast<char>(payload[i]));
  return s;
}

// A line that arrives while no chat exists is dropped. With 14 lines held, the oldest is pushed
// out and the new one takes the last place, so count never passes kChatLines.
void receiveChatMsg(Game& g, int sender, ByteSpan text) {
  netGame& n = net(g);
  if (!n.chat) return;
  netChat& c = *n.chat;
  if (c.count >= kChatLines) {
    std::move(c.text + 1, c.text + kChatLines, c.text);
    std::move(c.speaker + 1, c.speaker + kChatLines, c.speaker);
    c.count = kChatLines - 1;
  }
  // Keeps a stored speaker within 0..8: a sender of 9 or -1 is filed as news, so the drawing code
  // never takes it for a player.
  c.speaker[c.count] = static_cast<std::uint8_t>(sender < 0 || sender > 7 ? kNewsSpeaker : sender);
  c.text[c.count] = netPeerText(text, kChatLineMax);
  ++c.count;
}

namespace {

// A text up to its first zero byte, cut to max bytes, as message number
// to the machine of every human from the last player to the first.
void sendToHumans(Game& g, std::uint16_t number, const std::string& text, std::size_t max) {
  const State& s = *g.state;
  Bytes b(text.begin(), std::find(text.begin(), text.end(), '\0'));
  if (b.size() > max) b.resize(max);
  // Added after the cut, so the payload can be one byte longer than max: 80 characters of news
  // travel as 81 bytes.
  b.push_back(0);
  for (int p = nextturnScreenPlayers(s) - 1; p >= 0; --p) {
    const Player& pl = s.Players[u(p)];
    if (pl.Objective != kNextturnScreenHuman || pl.NetID == -1) continue;
    zelSendMessageStale(g, nextturnScreenMember(pl.NetID), number, b);
    if (g.e) engine::ZelUpdate(*g.e);
  }
}

}  // namespace

// No cut is made here; receiveChatMsg shortens the line to kChatLineMax on arrival. News is
// already cut before it is sent.
void sendChatMsg(Game& g, const std::string& text) { sendToHumans(g, 39, text, std::string::npos); }

void sendGNNChatMsg(Game& g, const std::string& text) { sendToHumans(g, 45, text, kChatLineMax); }

// Without an engine this succeeds and makes no screen record, and chatBoxInputLoop then only
// serves the network. Otherwise the pictures must all be in place before the layout, which is
// computed from their sizes, and before the draw function is installed.
Result<void> loadNetNextTurnScreen(Game& g, bool fade) {
  netGame& n = net(g);
  if (!g.e) return {};
  engine::Engine& e = *g.e;
  engine::ZelUpdate(e);
  n.chatString.fill(0);
  g.hs->mp = std::make_shared<mpScreen>();
  mpScreen& m = nextturnScreenScr(g);
  auto top = cached(g, kNetArchive, 42);
  if (!top) return fail(top.error());
  auto mid = cached(g, kNetArchive, 43);
  if (!mid) return fail(mid.error());
  auto back = cached(g, kNetArchive, 40);
  if (!back) return fail(back.error());
  auto fill = cached(g, kNetArchive, 45);
  if (!fill) return fail(fill.error());
  m.top = *top;
  m.mid = *mid;
  m.back = *back;
  m.fill = *fill;
  m.x = (640 - m.top->Width) / 2;
  m.boxH = m.top->Height + m.mid->Height;
  m.fontMode = 2;
  // Centres the whole stack of panels; a stack taller than 480 starts at the top edge instead of
  // above it.
  m.y = std::max(0, (480 - (m.boxH + m.back->Height)) / 2);
  m.first = true;
  e.f.AssignAutoFunction([&g] { return drawNetNextTurnScreen(g); }, 1);
  e.f.ActivateAutoFunction();
  // Must be set before the fade, whose drawing uses it to paint the main screen behind the panels.
  g.fullDrawScreen = true;
  engine::ClearFields(e);
  if (fade) {
    if (auto r = fadeIntoScreen(
            g, [&g] { return drawNetNextTurnScreen(g); }, 0);
        !r)
      return r;
  }
  return addNetNextTurnFields(g);
}

Result<void> addNetNextTurnFields(Game& g) {
  engine::Engine& e = *g.e;
  netGame& n = net(g);
  mpScreen& m = nextturnScreenScr(g);
  engine::ClearFields(e);
  const colourTriple t = getMainPaletteBaseColors(g, g.state->PlayerNum);
  const fontColours normal = colours(g, 2, t.t0 + 1, t.t2 + 2, t.t1 + 1);
  const fontColours special = colours(g, 2, t.t0 + 1, t.t2 + 4, t.t1 + 3);
  font::Printer& p = e.text->P;
  // The font has to be chosen before the prompt is measured, because the entry starts where the
  // prompt ends.
  p.SetStyleShadow(m.fontMode, normal, 0);
  e.text->SetSpecialColors(special);
  e.f.listNormal = normal;
  e.f.listSpecial = special;
  const int w = p.Width(prompt(g));
  n.chatString.fill(0);
  auto chat = engine::AddContinuousStringInputField(
      e, m.x + 25 + w, m.y + m.boxH + 187, kChatField - w, 17, n.chatString,
      static_cast<std::int64_t>(kChatLineMax), 0, nullptr, 41, 0);
  if (!chat) return fail(chat.error());
  m.chatField = *chat;
  // Covers the whole screen; chatBoxInputLoop treats its result like that of the entry itself.
  auto hidden = engine::AddHiddenField(e, 0, 0, 639, 479, "C", 41);
  if (!hidden) return fail(hidden.error());
  m.hiddenField = *hidden;
  // The old field ids are gone after ClearFields, so the next pass of chatBoxInputLoop has to
  // activate the new entry.
  m.chatOn = false;
  return {};
}

// Even players stand in the left column and odd ones in the right, 36 pixels a row: player 5 lands
// at x + 334, y + 137.
Result<void> drawFillSeg(Game& g, int j) {
  mpScreen& m = nextturnScreenScr(g);
  return engine::Draw(*g.e, m.x + 40 + 294 * (j % 2), m.y + 65 + 36 * (j / 2), *m.fill);
}

Result<void> drawNetNextTurnScreen(Game& g) {
  engine::Engine& e = *g.e;
  const State& s = *g.state;
  netGame& n = net(g);
  mpScreen& m = nextturnScreenScr(g);
  ++m.frame;
  if (g.fullDrawScreen) {
    e.V.SetPageOff();
    g.ms->dontDrawToBack = true;
    e.V.Fill(0, 0, 639, 479, 0);
    if (auto r = drawMiniMainScreen(g); !r) return r;
    g.fullDrawScreen = false;
    m.first = true;
  }
  gfx::Picture& top = *m.top;
  // Each pass draws the title's frames from 0 up to the current one, in order: the third pass
  // draws 0, 1 and 2. After the last frame the count starts over.
  for (int i = 0; i < m.frame; ++i) {
    top.CurrentFrame = std::min(i, std::max(0, top.Frames - 1));
    if (auto r = engine::Draw(e, m.x, m.y, top); !r) return r;
  }
  if (m.frame >= top.Frames) m.frame = 0;
  const int panelY = m.y + m.top->Height + m.mid->Height;
  if (m.first) {
    if (auto r = engine::Draw(e, m.x, m.y + m.top->Height, *m.mid); !r) return r;
    if (auto r = engine::Draw(e, m.x, panelY, *m.back); !r) return r;
  }
  font::Printer& p = e.text->P;
  for (int j = 0; j < nextturnScreenPlayers(s); ++j) {
    const Player& pl = s.Players[u(j)];
    // A skipped player leaves his place empty, since a slot's position follows from the player
    // number.
    if (pl.Objective != kNextturnScreenHuman || pl.Eliminated) continue;
    const bool done = n.turnEnded(j) != 0;
    if (done) {
      if (auto r = drawFillSeg(g, j); !r) return r;
    } else {
      if (auto r = drawMultiPlayerBanner(g, j, 0, true); !r) return r;
    }
    const colourTriple t = getMainPaletteBaseColors(g, j);
    const fontColours c =
        done ? colours(g, 4, t.t0, t.t2, t.t1) : colours(g, 4, t.t0 + 1, t.t2 + 2, t.t1 + 1);
    p.SetStyleShadow(4, c, 0);
    p.SetSpacing(1);
    const std::string name = emperor(g, j);
    const int x = m.x + 294 * (j % 2);
    const int y = m.y + 63 + 36 * (j / 2) + (29 - p.Height()) / 2;
    if (auto r = e.text->Print(x + 92, y, name); !r) return r;
    // A name 152 wide or more leaves no room for the race, which is then left out. The width is
    // measured with the letter spacing of 1 still set.
    if (p.Width(name) < kNameMaxWidth) {
      if (auto r = e.text->PrintRight(x + 297, y, raceName(g, j)); !r) return r;
    }
    p.SetSpacing(0);
  }
  if (n.chat) {
    const netChat& c = *n.chat;
    for (int l = 0; l < c.count; ++l) {
      const int y = panelY + 14 + 12 * l;
      if (l == 0) {
        e.V.SetWindow(std::max(m.x + 24, 0), std::max(y, 0), std::min(m.x + 594, 639),
                      std::min(y + 11, 479));
        e.V.ClipOn();
        // The result is looked at only after clipping is off and the window reset, so a failed
        // draw doesn't leave later drawing confined to this strip.
        auto r = engine::drawClipped(e, m.x, panelY, *m.back);
        e.V.ClipOff();
        e.V.ResetWindow();
        if (!r) return r;
      }
      const int speaker = c.speaker[l];
      std::string line;
      // News has to be split off before emperor is called, whose mask would turn speaker 8 into
      // player 0.
      if (speaker > 7) {
        p.SetStyleShadow(m.fontMode, colours(g, 2, 12, 23, 16), 0);
        line = cSprintf(kNewsFormat, {c.text[l]});
      } else {
        p.SetStyleShadow(m.fontMode, chatColours(g, speaker), 0);
        line = cSprintf(kChatFormat, {emperor(g, speaker), c.text[l]});
      }
      if (auto r = e.text->Print(m.x + 24, y, line); !r) return r;
    }
  }
  const colourTriple own = getMainPaletteBaseColors(g, s.PlayerNum);
  p.SetStyleShadow(m.fontMode, colours(g, 4, own.t0 + 1, own.t2 + 2, -1), 0);
  if (auto r = e.text->Print(m.x + 25, m.y + m.boxH + 190, prompt(g)); !r) return r;
  if (m.first) {
    e.V.CopyOffToBack();
    e.V.SetRefreshStencil();
  }
  // Cleared only at the end, so a pass that returned early with an error draws the fixed panels
  // again next time.
  m.first = false;
  return {};
}

Result<void> chatBoxInputLoop(Game& g) {
  netGame& n = net(g);
  // Tested before input and drawing, so a restart flagged during one pass ends the wait at the
  // start of the next. The flag isn't cleared here.
  if (n.restart) throw netRestartTurn{};
  if (!g.e || !g.hs->mp) {
    // A Game without the screen (rules, tests) only keeps the network going.
    zelNetUpdate(g);
    if (g.sys) {
      (void)g.sys->KeyWaiting();
      if (g.sys->Closed()) return fail(host::ErrWindowClosed);
    }
    // Keeps a waiting loop from spinning at full speed when there is no engine.
    if (!g.e) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return {};
  }
  engine::Engine& e = *g.e;
  mpScreen& m = nextturnScreenScr(g);
  auto in = engine::getInput(e);
  if (!in) return fail(in.error());
  if (!m.chatOn) {
    n.chatString.fill(0);
    engine::ActivateInputField(e.f, m.chatField);
    m.chatOn = true;
  }
  if (*in == m.chatField || *in == m.hiddenField) {
    // Reads up to the first zero: the 96-byte buffer is zeroed beforehand and the entry is limited
    // to 80.
    const std::string text(n.chatString.data());
    if (!text.empty()) {
      sendChatMsg(g, text);
      n.chatString.fill(0);
    }
    // Done after an empty line too, so the player can go on typing at once.
    engine::ActivateInputField(e.f, m.chatField);
  }
  e.V.SetPageOff();
  if (auto r = drawNetNextTurnScreen(g); !r) return r;
  return engine::TogglePages(e);
}

}  // namespace starmantle::game
