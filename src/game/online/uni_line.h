#pragma once

// The lobby's one-line Unicode editor: typed and pasted text and the
// classic editing keys, edited at the end only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/keys.h"

namespace starmantle::game {

struct Game;

// What one key did: not the editor's, handled, accept (Enter), cancel (Escape).
enum uniKey : int { uniKeyNone = 0, uniKeyHandled = 1, uniKeyAccept = 2, uniKeyCancel = 3 };

struct uniLine {
  std::vector<std::int32_t> text;
  int max = 0;         // characters beyond it are dropped
  bool fresh = false;  // a suggestion: the first text, paste or Backspace replaces it
  int blink = 0;

  int key(bool textInput, const host::Key& k);
  std::string String() const;
  void set(std::string_view s);
  void suggest(std::string_view s);
  void insert(std::string_view s);
};

// Draws the line's end that fits from x to the right limit, and the
// blinking cursor behind it.
void drawUniLine(Game& g, uniLine& line, int x, int y, int right, std::uint8_t colour);

// Makes the engine's key hook feed every key to the line; the cell gets 2
// or 3 when the line was accepted or cancelled. The caller keeps the hook
// it replaced and puts it back after one input poll.
std::shared_ptr<int> hookUniLine(Game& g, uniLine& line);

}  // namespace starmantle::game
