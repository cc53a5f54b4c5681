// The combat screen's inputs and panels: the hot keys of its fields, the
// short texts and arc letters of its panels, the panel label colours and
// the radar's pulse.
#include "fakegame/classic.h"

namespace starmantle::fakegame {
namespace {

// One-letter hot-key texts, two bytes apart.
Bytes hotKeys() {
  Bytes b{0, 0, 0};  // the fields' empty label
  for (char c : {'a', 's', 'b', 'r', 'w', 'd', 't', 'z', 'O', '\x1b', 'c'}) {
    b.push_back(static_cast<std::uint8_t>(c));
    b.push_back(0);
  }
  return b;
}

Bytes letters(std::string_view s) {
  Bytes b;
  for (char c : s) {
    b.push_back(static_cast<std::uint8_t>(c));
    b.push_back(0);
  }
  return b;
}

}  // namespace

std::vector<ClassicValue> combatPanelValues() {
  // clang-format off
  return {
      {0x178E18, hotKeys(), "the combat fields' empty label and hot keys A S B R W D T Z O Esc C"},
      {0x178C4F, text("  "),  "the planet panel's separator"},
      {0x178C52, text(" "),   "a weapon line's space"},
      {0x178C54, text(" x"),  "a weapon line's ammunition mark"},
      {0x178C57, text(" ("),  "a weapon line's arc opening"},
      {0x178C5A, text("360"), "a weapon line's arc all round"},
      {0x178C5E, text(")"),   "a weapon line's arc closing"},
      {0x178CA1, letters("VDAI"), "the shield arcs' letters of language 4"},
      {0x178CA9, letters("FRBL"), "the shield arcs' letters: front, right, back, left"},
      {0x178D8B, text(" "),   "the salvo panel's space before the fighters' name"},
      {0x17D879, Bytes{57, 59, 59, 59, 59, 59, 59, 59}, "the combat panels' label colours"},
      {0x2C54D, le16s({0, 3, 6, 3}), "the radar's pulse of the current ship"},
  };
  // clang-format on
}

}  // namespace starmantle::fakegame
