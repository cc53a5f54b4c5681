#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace starmantle::host {

// One queued key event. A key that carries Paste or Text carries nothing else.
struct Key {
  // The key's character (13 Enter, 27 Escape, 'a' ...) or the window
  // system's code for keys without one; scripted and remote keys carry the
  // character of a one-character name, else 0.
  std::uint32_t Code = 0;
  // The physical key, USB HID usage numbering (4..29 letters, 40 Enter, 41
  // Escape, 58..69 F1..F12, 75 Page Up, 78 Page Down).
  int Scancode = 0;
  bool Shift = false;
  bool Ctrl = false;
  bool Alt = false;
  std::string Paste;  // text pasted from the clipboard
  std::string Text;   // text typed through the system's text input (UTF-8)

  bool operator==(const Key&) const = default;
};

inline constexpr int ScancodePageUp = 75;
inline constexpr int ScancodePageDown = 78;

// A key of the command line, queued at host frame Frame.
struct ScriptedKey {
  host::Key Key;
  int Frame = 0;
};

// The scancode of a key name ("enter", "esc", "f10", "a", "7", " " ...).
std::optional<int> scancode(std::string_view name);

// The keys of a spec: lower-cased, any leading "alt+", "shift+", "ctrl+"
// apply to every key made; the rest is one key name or a run of
// one-character names. Fails with "unknown key %q" on the first character
// or name that is not a key.
Result<std::vector<Key>> ParseKeys(std::string_view spec);

// Text in double quotes with the escapes of Go's %q: \" \\ \n \t \r, \xNN
// for other bytes outside printable ASCII.
std::string quote(std::string_view text);

}  // namespace starmantle::host
