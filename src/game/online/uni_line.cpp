/*
 * Keeps one line of text as code points and turns key events into edits at its end. Incoming text
 * passes through insert, which cleans and limits it, so setting, suggesting, typing and pasting
 * share the same rules. hookUniLine routes the engine's keys into the line and reports the outcome
 * through a shared cell, while drawUniLine prints the tail that fits and advances the blink count.
 */
#include "game/online/uni_line.h"

#include "engine/engine.h"
#include "engine/text_input.h"
#include "game/core/game.h"
#include "game/online/uni_text.h"
#include "host/system.h"

namespace starmantle::game {

void uniLine::insert(std::string_view s) {
  for (std::int32_t r : uniDecode(s)) {
    if (r == '\n' || r == '\r' || r == '\t') r = ' ';
    // Tabs and line breaks have become spaces by now, so this drops the remaining C0 controls, DEL
    // and the C1 range.
    if (r < 32 || (r >= 127 && r <= 159)) continue;
    if (static_cast<int>(text.size()) < max) text.push_back(r);
  }
}

std::string uniLine::String() const { return uniEncode(text); }

void uniLine::set(std::string_view s) {
  text.clear();
  fresh = false;
  insert(s);
}

void uniLine::suggest(std::string_view s) {
  set(s);
  fresh = true;
}

int uniLine::key(bool textInput, const host::Key& k) {
  auto unfresh = [this] {
    if (!fresh) return;
    text.clear();
    fresh = false;
  };
  if (!k.Text.empty()) {
    unfresh();
    insert(k.Text);
    return uniKeyHandled;
  }
  if (!k.Paste.empty()) {
    std::vector<std::int32_t> p = uniDecode(k.Paste);
    std::size_t a = 0, b = p.size();
    while (a < b && uniSpace(p[a])) ++a;
    while (b > a && uniSpace(p[b - 1])) --b;
    // The suggestion goes even when the trimmed paste is empty, which leaves an empty line.
    unfresh();
    insert(uniEncode(
        {p.begin() + static_cast<std::ptrdiff_t>(a), p.begin() + static_cast<std::ptrdiff_t>(b)}));
    return uniKeyHandled;
  }
  const int ch = engine::biosWord(k) & 0xFF;
  switch (ch) {
    case 13:
      return uniKeyAccept;
    case 27:
      return uniKeyCancel;
    case 8:
      if (fresh) {
        unfresh();
      } else if (!text.empty()) {
        text.pop_back();
      }
      return uniKeyHandled;
    default:
      break;
  }
  if (ch < 32 || ch > 126) return uniKeyNone;
  // With the system's text input on, the same character comes as text.
  if (textInput) return uniKeyHandled;
  unfresh();
  insert(std::string(1, static_cast<char>(ch)));
  return uniKeyHandled;
}

void drawUniLine(Game& g, uniLine& line, int x, int y, int right, std::uint8_t colour) {
  ++line.blink;
  uniFont& f = uniFontOf(g);
  std::vector<std::int32_t> shown = line.text;
  const int cursor = uniWidth("_", f);
  std::size_t from = 0;
  int width = uniWidth(uniEncode(shown), f);
  // Characters leave from the front until the rest and the cursor fit. The cursor's room is kept
  // even while it is blinked off, so the text does not shift.
  while (from < shown.size() && right - x < cursor + width) {
    width -= f.glyph(shown[from]).adv;
    ++from;
  }
  shown.erase(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(from));
  const int end = uniPrintStyle(g, x, y, right, uniEncode(shown), colour, 0);
  if ((line.blink / 24) % 2 == 0) uniPrintStyle(g, end, y, right, "_", colour, 0);
}

std::shared_ptr<int> hookUniLine(Game& g, uniLine& line) {
  auto cell = std::make_shared<int>(0);
  host::System* sys = g.sys;
  // The hook holds the line by reference, so the line has to outlive it; the cell is shared and
  // has no such limit.
  g.e->KeyHook = [cell, sys, &line](const host::Key& k) {
    const int r = line.key(sys && sys->TextInput(), k);
    if (r == uniKeyAccept || r == uniKeyCancel) *cell = r;
    return r != uniKeyNone;
  };
  return cell;
}

}  // namespace starmantle::game
