/*
 * Draws the stars of the galaxy map, their names, the black holes, the links between stars and the
 * icons beside them, limited to what the local player may see. For a name, starName decides
 * whether it shows and how it reads, and leaves the colours in the shared text printer, so the
 * print has to follow before anything else restyles that printer. Single-coloured names drawn by
 * printStarNames are kept as pixels, one entry per star, and replayed until part of their key
 * changes; the highlighted name bypasses that store. Drawing also advances the twinkle and black
 * hole counters, so these animations run by draws and not by time.
 */
#include "game/galaxy/stars.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <optional>
#include <vector>

#include "engine/engine.h"
#include "engine/line.h"
#include "engine/text.h"
#include "engine/video.h"
#include "font/font.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/mapview.h"
#include "gfx/picture.h"
#include "save/records.h"

namespace starmantle::game {
namespace {

constexpr const char* kStarsButtons = "BUFFER0.LBX";
constexpr int kStarsBlackHole = 6;
constexpr std::array<std::uint8_t, 8> kUnderlineColour{128, 123, 120, 44, 134, 159, 131, 126};
// The same four colours twice over, so the moving pattern joins up without a seam.
constexpr std::array<std::uint8_t, 8> kRelocationColours{110, 111, 112, 112, 110, 111, 112, 112};

const Star& starOf(const State& s, int i) { return s.Stars[static_cast<std::size_t>(i)]; }

// The style follows the map scale: 10 gives 3, 15 and 20 give 2, any other scale gives 1.
int nameStyle(const State& s) {
  return s.CurMapScale == 10 ? 3 : s.CurMapScale == 15 || s.CurMapScale == 20 ? 2 : 1;
}

// Visited holds one bit per player; the shift binds tighter than the &, so player 2 tests bit 2.
bool visited(const State& s, const Star& st) { return (st.Visited >> s.PlayerNum & 1) != 0; }

// One star's name as last printed: everything the print depends on, and
// the page pixels it left (offset and colour).
struct keptName {
  // Set only once capture has filled the pixels; a fresh key from printKey leaves it false.
  bool valid = false;
  // Keys compare fonts by pointer, and holding the font here stops a later font from turning up at
  // the same address and matching by accident.
  std::shared_ptr<const font::Font> font;
  std::string text;
  int x = 0, y = 0, style = 0, spacing = 0, spaceWidth = 0, height = 0, shadow = 0;
  std::uint8_t outline = 0, alias = 0;
  // after is a result and not part of the key: the printer's current colours when the print ended,
  // put back on a replay.
  font::Colors current{}, normal{}, highlight{}, special{}, after{};
  std::optional<font::Window> clip;
  // Offsets count from the start of the page, row times page width plus column.
  std::vector<std::pair<std::uint32_t, std::uint8_t>> pixels;
};

// Two absent windows count as equal, and an absent one never equals a present one.
bool sameWindow(const std::optional<font::Window>& a, const std::optional<font::Window>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->X1 == b->X1 && a->Y1 == b->Y1 && a->X2 == b->X2 && a->Y2 == b->Y2);
}

}  // namespace

// Stands outside the unnamed namespace because the header declares it; the shared_ptr there can
// hold it while the type is still incomplete.
struct keptStarNames {
  std::array<keptName, kMaxStars> names;
};

namespace {

// What the printer and the page would print now, as a key.
keptName printKey(font::Printer& p, const engine::Video& v, int x, int y, std::string_view text) {
  keptName k;
  k.font = p.Font;
  k.text = text;
  k.x = x;
  k.y = y;
  k.style = p.Style;
  k.spacing = p.Spacing;
  k.spaceWidth = p.SpaceWidth();
  k.height = p.Height();
  k.shadow = p.Shadow;
  k.outline = p.OutlineColor;
  k.alias = p.AliasOutlineColor;
  k.current = p.Current;
  k.normal = p.Normal;
  k.highlight = p.Highlight;
  k.special = p.Special;
  // The window matters only while clipping is on, so with clipping off a moved window does not
  // invalidate a kept name.
  if (v.Clipping)
    k.clip = font::Window{static_cast<int>(v.WinX1), static_cast<int>(v.WinY1),
                          static_cast<int>(v.WinX2), static_cast<int>(v.WinY2)};
  return k;
}

// Only a has to be valid: it is the kept entry, while b is a fresh key that has no pixels yet. Any
// new input that affects a print must be added both here and in printKey, or stale pixels would be
// replayed.
bool samePrint(const keptName& a, const keptName& b) {
  return a.valid && a.font == b.font && a.text == b.text && a.x == b.x && a.y == b.y &&
         a.style == b.style && a.spacing == b.spacing && a.spaceWidth == b.spaceWidth &&
         a.height == b.height && a.shadow == b.shadow && a.outline == b.outline &&
         a.alias == b.alias && a.current == b.current && a.normal == b.normal &&
         a.highlight == b.highlight && a.special == b.special && sameWindow(a.clip, b.clip);
}

// Prints the text as the engine's text display does, into the band of page
// rows the print can reach, and keeps which pixels it wrote: two prints
// over different fillings agree exactly where a pass wrote.
bool capture(font::Printer& p, keptName& k) {
  // A clipped glyph draws the printer's height in rows, an unclipped one its
  // style's.
  int tallest = std::max(k.height, 0);
  for (const font::Style& st : k.font->Styles) tallest = std::max(tallest, st.Height);
  // The outline passes reach one row above and two below the glyphs.
  const int top = std::clamp(k.y - 3, 0, engine::kPageHeight);
  // The lower limit of the clamp is top, so the band never gets a negative height. With y = 100
  // and a tallest style of 12, it covers rows 97 to 115.
  const int bottom = std::clamp(k.y + tallest + 4, top, engine::kPageHeight);
  // A name wholly above or below the page has no band; the caller then prints it directly.
  if (bottom <= top) return false;
  const auto band = static_cast<std::size_t>((bottom - top) * engine::kPageWidth);
  std::optional<font::Window> clip = k.clip;
  // The window is in page rows but the band starts at row top, so the window moves up with the
  // text.
  if (clip) clip->Y1 -= top, clip->Y2 -= top;
  // An untouched pixel ends as 0 in one band and 255 in the other; one printed in colour 5 ends as
  // 5 in both.
  Bytes a(band, 0), b(band, 0xFF);
  for (Bytes* page : {&a, &b}) {
    // Both passes must start from the same colours, or the two bands would differ where text was
    // written and those pixels would be lost.
    p.Current = k.current;
    p.Clip = clip;
    font::Target t{*page, engine::kPageWidth, engine::kPageHeight - top};
    auto r = p.Display(t, k.x, k.y - top, k.text);
    p.Clip.reset();
    if (!r) {
      // Gives the colours back, so the direct print that follows a failure starts from the state
      // the caller had set.
      p.Current = k.current;
      return false;
    }
  }
  k.after = p.Current;
  k.pixels.clear();
  // Turns band offsets into page offsets: on a page 640 wide, a band starting at row 97 adds
  // 62080.
  const auto base = static_cast<std::uint32_t>(top * engine::kPageWidth);
  for (std::size_t i = 0; i < band; ++i) {
    if (a[i] == b[i]) k.pixels.emplace_back(base + static_cast<std::uint32_t>(i), a[i]);
  }
  k.valid = true;
  return true;
}

// A star name printed at (x, y) as Text::Print prints it, its pixels kept
// for the following frames: the names are the same frame after frame and
// their outline passes cost more than the rest of the map.
Result<void> printKeptName(Game& g, int star, int x, int y, const std::string& text) {
  engine::Text& t = *g.e->text;
  engine::Video& v = g.e->V;
  font::Printer& p = t.P;
  // The star number indexes the store and capture dereferences the font, so without a valid number
  // and a font the name is printed directly.
  if (star < 0 || star >= kMaxStars || !p.Font) return t.Print(x, y, text);
  auto& kept = g.nameHL->kept;
  if (!kept) kept = std::make_shared<keptStarNames>();
  keptName& k = kept->names[static_cast<std::size_t>(star)];
  keptName now = printKey(p, v, x, y, text);
  if (!samePrint(k, now)) {
    // The key moves in first because capture reads its settings from the entry and adds the pixels
    // to it.
    k = std::move(now);
    if (!capture(p, k)) {
      // The entry stays invalid, so the next frame tries the capture again.
      k.valid = false;
      return t.Print(x, y, text);
    }
  }
  std::uint8_t* page = v.Current();
  // Runs after a fresh capture too, since capture writes only to its own bands. Only the printed
  // pixels are set, so the map shows between the letters.
  for (const auto& [at, colour] : k.pixels) page[at] = colour;
  // Leaves the printer's current colours as a real print would have left them.
  p.Current = k.after;
  // The pixels were written straight to the page, so the changed area has to be reported by hand.
  // It is widened by the shadow's reach d: at (100, 50) with width 40, height 12 and shadow 4, it
  // runs from (99, 49) to (141, 63).
  if (v.marking()) {
    const std::int64_t d = p.Shadow == 0 ? 0 : (p.Shadow == 3 || p.Shadow == 5) ? 2 : 1;
    const std::int64_t right = x + d + p.Width(text);
    v.AddSquare(std::max<std::int64_t>(x - d, 0), std::max<std::int64_t>(y - d, 0),
                std::min<std::int64_t>(right, engine::kPageWidth - 1),
                std::min<std::int64_t>(y + d + p.Height(), engine::kPageHeight - 1));
  }
  return {};
}

// The neutral colours of unowned stars' names, pulsed by the highlight.
void setNeutralFontStyle(Game& g, bool pulse) {
  const State& s = *g.state;
  const int style = nameStyle(s);
  fontColours c = fontColors2(g, static_cast<std::int16_t>(style), 1, 12);
  const int p = pulse ? g.ms->selectedStarColorOffset : 0;
  if (p > 0) {
    // Entry 0 is never raised and serves as the floor for the others, with 16 as the ceiling. An
    // offset of 5 adds 9, so an entry of 8 would reach 17 and is held at 16.
    for (std::size_t i = 1; i < 8; ++i) {
      auto v = static_cast<std::uint8_t>(c[i] + 9 * p / 5);
      if (v < c[0]) v = c[0];
      c[i] = std::min<std::uint8_t>(v, 16);
    }
  }
  g.e->text->P.SetStyle(style, c);
}

// Darkens entries 1 to 7, stopping at 0, and copies them to Normal so that both sets agree. Call
// it after the style is set, as it works on the printer's present colours.
void lowerColours(Game& g, int by) {
  font::Printer& p = g.e->text->P;
  for (std::size_t i = 1; i < 8; ++i) {
    p.Current[i] = static_cast<std::uint8_t>(std::max(0, p.Current[i] - by));
    p.Normal[i] = p.Current[i];
  }
}

// Changes only the letters A to Z, whatever the locale; other bytes of the name pass through.
std::string lowered(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

bool seesAll(const State& s) {
  const Player& p = s.player(s.PlayerNum);
  return p.GalacticLore != 0 || p.Picks[27] != 0;
}

// For example 258 is 0x0102: outline colour 2, edge colour 1.
void setOutlineColour16(Game& g, std::uint16_t v) {
  g.e->text->P.SetOutlineColor(static_cast<std::uint8_t>(v & 0xFF),
                               static_cast<std::uint8_t>(v >> 8));
}

// Tests the star's centre alone, limits included; the size of its picture plays no part.
bool starOnScreen(Game& g, int star) {
  const State& s = *g.state;
  const Star& st = starOf(s, star);
  const int sx = mapScreenX(s, st.X), sy = mapScreenY(s, st.Y);
  return sx >= 22 && sx <= 526 && sy >= 22 && sy <= 420;
}

// Zoom and size add up, so zoom 1 with size 1 and zoom 2 with size 0 share a picture. Class 2 at
// zoom 1 and size 1 gives 148 + 12 + 1 + 1 = 162. A black hole ignores size and gives 184 plus the
// zoom.
Result<std::shared_ptr<gfx::Picture>> starPicture(Game& g, int spectralClass, int size) {
  const int z = zoomLevel(*g.state);
  return cached(g, kStarsButtons,
                148 + 6 * spectralClass + z + (spectralClass == kStarsBlackHole ? 0 : size));
}

Result<void> drawStars(Game& g) {
  State& s = *g.state;
  g.ms->nTwinklingStars = 0;
  for (int i = 0; i < s.NumStars; ++i) {
    // A star that is skipped here does not advance its twinkle; black holes are drawn by
    // drawBlackHoles.
    if (starOf(s, i).SpectralClass == kStarsBlackHole || !starOnScreen(g, i)) continue;
    if (auto r = drawAStar(g, i); !r) return r;
  }
  return {};
}

Result<void> drawAStar(Game& g, int star) {
  State& s = *g.state;
  Star& st = s.Stars[static_cast<std::size_t>(star)];
  const int d = starDiameter(zoomLevel(s) + st.Size);
  auto pic = starPicture(g, st.SpectralClass, st.Size);
  if (!pic) return fail(pic.error());
  gfx::Picture& p = **pic;
  int frame = 0;
  // A negative TwinkleFrame means the star is not twinkling, and frame 0 is shown.
  if (st.TwinkleFrame >= 0) {
    const int t = ++st.TwinkleFrame;
    if (t >= st.TwinkleEnd) {
      g.ms->nTwinklingStars = static_cast<std::int16_t>(std::max(0, g.ms->nTwinklingStars - 1));
      // Ends the twinkle for the following draws; t still holds the old count, so this draw picks
      // its frame as usual.
      st.TwinkleFrame = st.TwinkleEnd = -1;
    }
    // A frame stays for two draws and then the sequence wraps: with 5 frames, t = 7 shows frame 3
    // and t = 10 frame 0. A picture without frames must not reach the modulo.
    frame = std::min(p.Frames > 0 ? (t / 2) % p.Frames : 0, std::max(p.Frames - 1, 0));
  }
  // Stars of the same look share one cached picture, so the frame has to be set right before the
  // draw.
  p.CurrentFrame = frame;
  return engine::Draw(*g.e, mapScreenX(s, st.X) - d / 2, mapScreenY(s, st.Y) - d / 2, p);
}

Result<void> drawBlackHoles(Game& g) {
  static constexpr std::array<int, 4> kDiameter{39, 33, 33, 24};
  State& s = *g.state;
  clipScope clip(g.e->V, kMapX1, kMapY1, kMapX2, kMapY2);
  const int z = zoomLevel(s);
  int k = 0;
  for (int i = 0; i < s.NumStars; ++i) {
    const Star& st = starOf(s, i);
    if (st.SpectralClass != kStarsBlackHole) continue;
    const int e = kDiameter[static_cast<std::size_t>(std::clamp(z, 0, 3))];
    auto pic = starPicture(g, kStarsBlackHole, st.Size);
    if (!pic) return fail(pic.error());
    gfx::Picture& p = **pic;
    // k counts black holes off the screen as well, so a hole keeps its counter while the map
    // scrolls. From the eleventh on they share slot 10.
    std::uint8_t& anim = g.ms->blackHoleAnim[static_cast<std::size_t>(std::min(k, 10))];
    const int frames = std::max(p.Frames, 1);
    // The counter runs over twice the frame count and is halved below, so a frame lasts two steps.
    anim = static_cast<std::uint8_t>((anim + 1) % (2 * frames));
    p.CurrentFrame = std::min(anim / 2, frames - 1);
    if (auto r = engine::Draw(*g.e, mapScreenX(s, st.X) - e / 2, mapScreenY(s, st.Y) - e / 2, p);
        !r)
      return r;
    ++k;
  }
  return {};
}

// Negative entries are empty planet slots or planets without a colony. The player's own colonies
// get no special case: they count only if the player's own Contact entry is set.
bool contactWithOneColony(const State& s, int star) {
  const Player& me = s.player(s.PlayerNum);
  for (std::int16_t pl : starOf(s, star).Planets) {
    if (pl < 0) continue;
    const int c = s.planet(pl).Colony;
    if (c < 0) continue;
    const int o = s.colony(c).Owner;
    if (o >= 0 && o < s.NumPlayers && me.Contact[static_cast<std::size_t>(o)] != 0) return true;
  }
  return false;
}

bool starIsOutpostStar(const State& s, int star) {
  bool any = false;
  for (std::int16_t pl : starOf(s, star).Planets) {
    if (pl < 0) continue;
    const int c = s.planet(pl).Colony;
    if (c < 0) continue;
    // One full colony settles it; a star without colonies falls through and returns false.
    if (s.colony(c).IsOutpost == 0) return false;
    any = true;
  }
  return any;
}

int nColonyOwners(const State& s, int star) {
  unsigned seen = 0;
  for (std::int16_t pl : starOf(s, star).Planets) {
    if (pl < 0) continue;
    const int c = s.planet(pl).Colony;
    if (c < 0) continue;
    const int o = s.colony(c).Owner;
    // One bit per empire makes repeats harmless: owners 2, 2 and 5 set two bits and give 2. Owners
    // outside 0 to 7 are not counted.
    if (o >= 0 && o < 8) seen |= 1u << o;
  }
  return std::popcount(seen);
}

// Picks a colour range by owner, has fontColors2 spread it over the eight entries, then brightens
// entries 1 to 7 by the pulse. Owners 8 to 14 share one range, and any other number outside 0 to 7
// gets the range 1 to 14.
fontColours playerFontColors(Game& g, int owner, int kind, bool pulse) {
  const State& s = *g.state;
  const int p = pulse ? g.ms->selectedStarColorOffset : 0;
  int first = 0, last = 0, mode = 0;
  const int c = owner >= 0 && owner < 8 ? s.player(owner).Color % 8 : 0;
  if (owner >= 8 && owner <= 14) {
    first = 4, last = 11, mode = 1;
  } else if (owner >= 0 && owner < 8 && c == 3) {
    // Banner colour 3 has its own wide range instead of the one built from its base colour.
    first = 12, last = 22, mode = 2;
  } else if (owner < 0 || owner >= 15) {
    first = 1, last = 14;
  } else {
    const int b = kPlayerBaseColour[static_cast<std::size_t>(c)];
    // The range starts just above the base: colour 0 gives 74 to 79, while colour 4 is one
    // shorter, 63 to 67.
    first = b + 1, last = b + (c == 4 ? 5 : 6);
  }
  fontColours out = fontColors2(g, static_cast<std::int16_t>(kind),
                                static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(last));
  // The pulse is scaled to the range: an offset of 4 raises by 4, 7 or 6.
  const int raise = mode == 1 ? p : mode == 2 ? 7 * p / 4 : 3 * p / 2;
  for (std::size_t i = 1; i < 8; ++i) {
    const auto v = static_cast<std::uint8_t>(out[i] + raise);
    // A pulse may pass the end of the range by at most 8, so 74 to 79 stops at 87.
    out[i] = v > last + 8 ? static_cast<std::uint8_t>(last + 8) : v;
  }
  return out;
}

fontColours setPlayerFontStyle(Game& g, int owner, bool pulse) {
  const int style = nameStyle(*g.state);
  const fontColours c = playerFontColors(g, owner, style, pulse);
  g.e->text->P.SetStyle(style, c);
  return c;
}

// When shown is true the printer has been restyled for this name; when it is false the printer is
// untouched.
starNameResult starName(Game& g, int star, bool pulse) {
  const State& s = *g.state;
  const Star& st = starOf(s, star);
  const int w = st.Owner;
  const std::string name = save::CString(st.Name);
  const bool outpost = starIsOutpostStar(s, star);
  const bool all = seesAll(s);
  starNameResult out;
  // Without full sight, a star with no owner from 0 to 7 or no colony of a contacted empire is
  // named only if visited, and in neutral colours, so the name gives away no owner.
  if (!all && (w < 0 || w > 7 || !contactWithOneColony(s, star))) {
    if (!visited(s, st)) return out;
    setNeutralFontStyle(g, pulse);
    out.text = name;
    if (outpost) {
      lowerColours(g, 2);
      out.text = lowered(name);
    }
    out.shown = true;
    return out;
  }
  // Brackets mark a name known only through full sight: not the player's own star and never
  // visited.
  out.text = all && st.Owner != s.PlayerNum && !visited(s, st) ? "(" + name + ")" : name;
  if (w >= 0 && w < 8) {
    setPlayerFontStyle(g, w, pulse);
  } else {
    setNeutralFontStyle(g, pulse);
  }
  if (outpost) {
    lowerColours(g, 1);
    out.text = lowered(out.text);
  }
  // Has to come after the colours are lowered, because the bitmap's recolouring looks for the
  // printer's present colours. It may still return null, and the name is then printed in one
  // colour.
  if (nColonyOwners(s, star) > 1) out.bitmap = printStarNameToBitmap(g, star, out.text);
  out.shown = true;
  return out;
}

std::pair<int, int> bitmapStringRange(Game& g, int count, int total, const std::string& text) {
  font::Printer& p = g.e->text->P;
  const int width = p.Width(text);
  // The share of one colony is cut to tenths and then rounded up: width 50 over 3 colonies gives
  // 166 tenths, so 17 pixels, and an empire with 2 of them gets 34. A total of zero gives the
  // whole width.
  const int unit = total > 0 ? (width * 10 / total + 9) / 10 : width;
  return {std::min(width, count * unit), p.Height()};
}

// Prints the name once in the printer's colours, then repaints it in vertical strips from left to
// right, one per empire in order of player number, each as wide as its share of colonies.
std::shared_ptr<gfx::Picture> printStarNameToBitmap(Game& g, int star, const std::string& text) {
  const State& s = *g.state;
  const State::Owners owners = s.colonyOwners(star, !seesAll(s));
  // The count here depends on what the player can see, so it can be lower than that of
  // nColonyOwners.
  if (owners.distinct < 2) return nullptr;
  int total = 0;
  for (int c : owners.counts) total += c;
  font::Printer& p = g.e->text->P;
  // Copied before the print, which may change Current; the strips below are matched against these
  // colours.
  const fontColours kept = p.Current;
  // The same spacing as for a plain name, set before the strips are measured so that their widths
  // fit the printed text.
  p.SetSpacing(1);
  constexpr int kW = 200, kH = 20;
  Bytes pixels(kW * kH, 0);
  font::Target target{pixels, kW, kH};
  if (!p.Display(target, 0, 0, text)) return nullptr;
  int x = 0;
  for (int o = 0; o < 8; ++o) {
    const int count = owners.counts[static_cast<std::size_t>(o)];
    if (count <= 0) continue;
    const auto [width, height] = bitmapStringRange(g, count, total, text);
    const fontColours theirs = playerFontColors(g, o, p.Style, false);
    for (int row = 0; row < std::min(height, kH); ++row) {
      for (int col = x; col < std::min(x + width, kW); ++col) {
        std::uint8_t& px = pixels[static_cast<std::size_t>(row * kW + col)];
        for (std::size_t i = 0; i < 8; ++i) {
          // Swaps a colour for the entry of the same index, which keeps the letter's shading; 0 is
          // background and stays. The break keeps the new colour from being matched again against
          // a later entry.
          if (px != 0 && px == kept[i]) {
            px = theirs[i];
            break;
          }
        }
      }
    }
    x += width;
  }
  return std::make_shared<gfx::Picture>(gfx::NewBitmap(kW, kH, pixels));
}

namespace {

// Expects the printer as starName left it for this star. With keep the text goes through the
// stored pixels, otherwise it is printed afresh.
Result<void> printStarName(Game& g, int star, const std::shared_ptr<gfx::Picture>& bitmap,
                           const std::string& text, bool keep) {
  const State& s = *g.state;
  const Star& st = starOf(s, star);
  engine::Text& t = *g.e->text;
  font::Printer& p = t.P;
  const int sx = mapScreenX(s, st.X), sy = mapScreenY(s, st.Y);
  const int d = starDiameter(zoomLevel(s) + st.Size);
  const int y = sy + d / 2 - st.Size, x = sx + 1;
  const int style = nameStyle(s);
  if (bitmap) {
    bitmap->CurrentFrame = 0;
    // Centred by the width of the text, as the bitmap itself is a fixed 200 pixels wide.
    if (auto r = engine::Draw(*g.e, x - p.Width(text) / 2, y, *bitmap); !r) return r;
  } else {
    // Sets the style again with a shadow in the same colours; the width is taken only after style
    // and spacing are in place, since it depends on them.
    const fontColours colours = p.Current;
    p.SetStyleShadow(style, colours, 4);
    setOutlineColour16(g, 258);
    p.SetSpacing(1);
    const int w = p.Width(text);
    int left = x - w / 2;
    // Only at the largest scale is a name pushed inward to stay whole, its last column on kMapX2;
    // at other scales the clip window may cut it.
    if (s.CurMapScale == s.MaxMapScale) {
      if (x - w / 2 < kMapX1) {
        left = kMapX1;
      } else if (x - w / 2 + w > kMapX2) {
        left = kMapX2 - w + 1;
      }
    }
    auto r = keep ? printKeptName(g, star, left, y, text) : t.Print(left, y, text);
    if (!r) return r;
  }
  const int c = st.SurrenderTo[static_cast<std::size_t>(s.PlayerNum & 7)];
  if (c >= 0 && c < 8) {
    // The colours of player 0 do not matter: from here on the printer only supplies the width and
    // height for the underline.
    setPlayerFontStyle(g, 0, false);
    const int w = p.Width(text);
    const int index = s.player(c).Color % 8;
    const int colour = kUnderlineColour[static_cast<std::size_t>(index)];
    const int lineY = y + p.Height();
    engine::Line(g.e->V, static_cast<std::int16_t>(sx - w / 2), static_cast<std::int16_t>(lineY),
                 static_cast<std::int16_t>(sx - w / 2 + w), static_cast<std::int16_t>(lineY),
                 static_cast<std::uint8_t>(colour));
    if (s.CurMapScale < 30) {
      // Colours 3 and 5 end their ramps, so their second line goes darker.
      const int second = index == 3 || index == 5 ? colour - 3 : colour + 1;
      engine::Line(g.e->V, static_cast<std::int16_t>(sx - w / 2),
                   static_cast<std::int16_t>(lineY + 1), static_cast<std::int16_t>(sx - w / 2 + w),
                   static_cast<std::int16_t>(lineY + 1), static_cast<std::uint8_t>(second));
    }
  }
  return {};
}

}  // namespace

Result<void> printAStarName(Game& g, int star, const std::shared_ptr<gfx::Picture>& bitmap,
                            const std::string& text) {
  // Not kept: the pulsing colours would replace the star's stored entry and force a new capture at
  // the next plain print.
  return printStarName(g, star, bitmap, text, false);
}

Result<void> printStarNames(Game& g) {
  const State& s = *g.state;
  clipScope clip(g.e->V, kMapX1, kMapY1, kMapX2, kMapY2);
  for (int i = 0; i < s.NumStars; ++i) {
    if (starOf(s, i).SpectralClass == kStarsBlackHole) continue;
    // Name and print stay paired within one pass, because the next call to starName restyles the
    // printer.
    const starNameResult n = starName(g, i, false);
    if (!n.shown || n.text.empty()) continue;
    if (auto r = printStarName(g, i, n.bitmap, n.text, true); !r) return r;
  }
  return {};
}

Result<void> printHighlightedStarName(Game& g, int star) {
  clipScope clip(g.e->V, kMapX1, kMapY1, kMapX2, kMapY2);
  const starNameResult n = starName(g, star, true);
  if (!n.shown || n.text.empty()) return {};
  if (n.bitmap) {
    starNameHighlight& hl = *g.nameHL;
    // The bitmap was made just now for this call, so the tint does not build up from frame to
    // frame.
    for (std::uint8_t& px : n.bitmap->MutablePixels()) {
      if (px != 0) px = static_cast<std::uint8_t>(px + hl.value);
    }
    hl.value = static_cast<std::int8_t>(hl.value + hl.direction);
    // Turns round at both ends, so the tint runs 0, 1, 2, 3, 2, 1 and repeats after six calls.
    // Single-coloured names pulse through the colours that starName sets instead.
    if (hl.value == 0 || hl.value == 3) hl.direction = static_cast<std::int8_t>(-hl.direction);
  }
  return printAStarName(g, star, n.bitmap, n.text);
}

void drawWormholeLinks(Game& g) {
  const State& s = *g.state;
  clipScope clip(g.e->V, kMapX1, kMapY1, kMapX2, kMapY2);
  const bool all = seesAll(s);
  for (int i = 0; i < s.NumStars; ++i) {
    const Star& st = starOf(s, i);
    // Knowing the near end is enough, so the line can lead to a star the player has not visited.
    if (st.WormholeTo < 0 || st.WormholeTo >= s.NumStars || (!all && !visited(s, st))) continue;
    const Star& to = starOf(s, st.WormholeTo);
    engine::Line(g.e->V, static_cast<std::int16_t>(mapScreenX(s, st.X)),
                 static_cast<std::int16_t>(mapScreenY(s, st.Y)),
                 static_cast<std::int16_t>(mapScreenX(s, to.X)),
                 static_cast<std::int16_t>(mapScreenY(s, to.Y)), 4);
  }
}

void drawRelocationLinks(Game& g) {
  const State& s = *g.state;
  if (g.settings.Data[8] == 0) return;
  clipScope clip(g.e->V, kMapX1, kMapY1, kMapX2, kMapY2);
  for (int i = 0; i < s.NumStars; ++i) {
    const Star& st = starOf(s, i);
    const int r = st.Relocation[static_cast<std::size_t>(s.PlayerNum & 7)];
    if (r < 0 || r >= s.NumStars) continue;
    const Star& to = starOf(s, r);
    // The colours run along the line from the star to its target; the start offset is only read
    // here, so the pattern moves when that value changes elsewhere.
    engine::DirectionalMultiColoredLine(g.e->V, static_cast<std::int16_t>(mapScreenX(s, st.X)),
                                        static_cast<std::int16_t>(mapScreenY(s, st.Y)),
                                        static_cast<std::int16_t>(mapScreenX(s, to.X)),
                                        static_cast<std::int16_t>(mapScreenY(s, to.Y)),
                                        g.ms->multiColoredLineStart, kRelocationColours);
  }
}

Result<void> drawAGateIcon(Game& g, int star) {
  const State& s = *g.state;
  const Star& st = starOf(s, star);
  // Full sight does not help here: the player must have visited the star.
  if (!visited(s, st)) return {};
  const int z = zoomLevel(s);
  const bool portal = (st.DimensionalPortal >> s.PlayerNum & 1) != 0;
  const bool net = (st.ArtemisNet >> s.PlayerNum & 1) != 0;
  if (!portal && !net) return {};
  std::vector<std::pair<std::shared_ptr<gfx::Picture>, bool>> icons;
  if (portal) {
    auto p = cached(g, kStarsButtons, z == 0 ? 21 : 22);
    if (!p) return fail(p.error());
    icons.emplace_back(*p, true);
  }
  if (net) {
    auto p = cached(g, kStarsButtons, z == 0 ? 33 : 34);
    if (!p) return fail(p.error());
    icons.emplace_back(*p, false);
  }
  int h = 0;
  for (const auto& [pic, isPortal] : icons) h = std::max(h, std::min(pic->Height, 18));
  const int sx = mapScreenX(s, st.X), sy = mapScreenY(s, st.Y);
  // Sets the top of the tallest icon, its height capped at 18, so that it ends at the star's lower
  // edge.
  const int c = sy + starDiameter(z + st.Size) / 2 - h;
  for (const auto& [pic, isPortal] : icons) {
    // The width of the icon's drawn pixels, as the copy into 18 x 18 crops.
    int w = 0;
    pic->CurrentFrame = 0;
    (void)pic->Render(0, [&](int x, int y, std::uint8_t v) {
      // The rightmost drawn column plus one, so empty columns on the right do not widen the gap to
      // the star.
      if (v != 0 && x < 18 && y < 18) w = std::max(w, x + 1);
    });
    // Leaves four pixels free: at sx = 200 a width of 10 starts at 186 and ends at 195. When both
    // icons show, the net moves to the right of the star.
    int x = sx - w - 4;
    if (icons.size() == 2 && !isPortal) x = sx + 4;
    pic->CurrentFrame = 0;
    if (auto r = engine::Draw(*g.e, x, isPortal ? c + 2 : c, *pic); !r) return r;
  }
  return {};
}

}  // namespace starmantle::game
