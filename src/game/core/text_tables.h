#pragma once

// The game's text tables: the texts of HESTRNGS.LBX (hStrings), the E
// strings of ESTRINGS.LBX, the technology and hull names of TECHNAME.LBX,
// and the font colour sets built from two colours.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "game/core/cformat.h"

namespace starmantle::game {

struct Game;

inline constexpr int kHStringsMax = 397;
inline constexpr std::size_t kHStringLen = 385;
inline constexpr int kEStrings = 812;

// Reads hStrings once at start: the texts of the first record of entry 0.
Result<void> loadHStrings(Game& g);
// Text n of hStrings, or text 0 when n is out of range (empty when the
// table is).
const std::string& hMessage(const Game& g, int n);

// The 812 E strings, built once from the cached archive and kept while the
// archive and the data they patch in stay the same; a copy.
Result<std::vector<std::string>> eStrings(Game& g);
// E string n; the empty text (logged once per number) when it is missing.
std::string eStr(Game& g, int n);
// E string n as a format, filled with args.
std::string fmtE(Game& g, int n, std::initializer_list<CArg> args);
// The E string that the classic string pointer at address stands for.
Result<std::string> eStringAt(Game& g, std::uint32_t address);
// Text n (from 0) of zero-separated texts: each skip passes the rest of
// the current text and every zero byte after it. nullopt when the bytes end
// first.
std::optional<std::string> nthText(ByteSpan b, int n);

// Technology name n; the empty text when the names end first.
Result<std::string> techName(Game& g, int n);
Result<std::string> hullName(Game& g, int size, bool plural);
// Application name n in the language of the settings.
Result<std::string> techAppName(Game& g, int n);

// A font colour set from colours a..b by kind; a pending
// zelFontColorsOffset is used and cleared.
std::array<std::uint8_t, 8> fontColors2(Game& g, std::int16_t kind, std::uint8_t a, std::uint8_t b);

}  // namespace starmantle::game
