// The information screen's history page: one curve per listed empire over
// the recorded turns, the sum of the series the four toggles choose.
#include <algorithm>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/line.h"
#include "engine/text.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/diplomacy/services.h"
#include "game/report/info.h"
#include "game/report/news.h"
#include "game/report/services.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

// Draws the history page and runs its input loop. The four toggles live as the low four bits of
// the player's InfoButtons. Each draw turns those bits into one row of totals per listed empire,
// smooths the rows, picks one value scale for all of them and plots them over the axes. The axis
// step must come before the curves, because it returns the pixels per turn that the curves are
// spaced by. The empire list and the colour sets must be in place before the first draw.
constexpr std::uint32_t kInfoHistoryNormalColours = 0x183B1E;
constexpr std::uint32_t kAreas = 0x183C41;
constexpr std::uint32_t kTickLengths = 0x183D95;
constexpr std::uint32_t kButtonX = 0x183D9F;
constexpr const char* kInfoHistoryVosktext = "vosktext.lbx";
// Turns the ring of recorded values holds. At one pixel per turn a full ring is also as wide as
// the plot, 350 pixels.
constexpr int kRing = 350;
constexpr std::int32_t kFirstStardate = 35000;
constexpr std::uint8_t kDark = 177, kLight = 185;
// Toggle bit i adds series kSeriesOfBit[i], whose scale stands at byte
// kScaleOfBit[i] of VoskSavegame.
constexpr std::array<int, 4> kSeriesOfBit = {2, 3, 0, 1};
constexpr std::array<int, 4> kScaleOfBit = {4, 6, 8, 10};

std::int16_t turnsPlayed(const State& s) {
  return static_cast<std::int16_t>(static_cast<std::int32_t>(s.Stardate) - kFirstStardate);
}

void line(engine::Engine& e, int x1, int y1, int x2, int y2, std::uint8_t c) {
  engine::Line(e.V, static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
               static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2), c);
}

}  // namespace

// Picks the widest spacing at which the turns still fit 350 pixels: 35 turns at 10, 70 at 5, 175
// at 2, otherwise 1. In each case pixels times step is 50, the fixed distance between the axis
// labels, so change the two only together.
historyScale historyTimeScale(std::uint32_t stardate) {
  const int n = static_cast<std::int16_t>(static_cast<std::int32_t>(stardate) - kFirstStardate);
  historyScale sc{1, 50, kFirstStardate};
  if (n <= 35) {
    sc = {10, 5, kFirstStardate};
  } else if (n <= 70) {
    sc = {5, 10, kFirstStardate};
  } else if (n <= 175) {
    sc = {2, 25, kFirstStardate};
  }
  // Once the ring has wrapped, the axis no longer starts at the first stardate. The new start is
  // rounded down to a multiple of ten: 35407 gives 35062, then 35060.
  if (n > kRing) sc.first = (static_cast<std::int32_t>(stardate) - 345) / 10 * 10;
  return sc;
}

std::string historyLabel(Game& g, std::uint32_t value) {
  const std::int32_t v = static_cast<std::int32_t>(value);
  // Only an odd multiple of five shows its tenth: 35010 gives "3501", 35005 goes through
  // stardateText as 3500.5. Any other value loses its last digit.
  if (v % 10 == 0 || v % 5 != 0) return std::to_string(v / 10);
  return stardateText(g, v);
}

void smoothHistory(std::vector<std::uint32_t>& t) {
  const std::size_t n = t.size();
  if (n < 2) return;
  for (int pass = 0; pass < 10; ++pass) {
    // Works in place, so the left neighbour is already smoothed when it is used. The first value
    // never changes, and the last one, having no right neighbour, counts its left one twice. One
    // pass over 0, 0, 9 gives 0, 3, 5.
    for (std::size_t l = 0; l + 1 < n; ++l) {
      const std::uint32_t right = l + 2 < n ? t[l + 2] : t[l];
      t[l + 1] = (t[l] + t[l + 1] + right) / 3;
    }
  }
}

// The result is strictly greater than top: 25 gives 50, and 2000 gives 4000. It is at least 25
// even when all totals are zero, which keeps the divisor in drawHistories above zero.
std::uint32_t historyValueScale(std::uint32_t top) {
  static constexpr std::array<std::uint32_t, 7> kSteps = {25, 50, 100, 250, 500, 1000, 2000};
  std::size_t k = 0;
  std::uint32_t c = kSteps[0];
  while (c <= top) c = ++k < kSteps.size() ? kSteps[k] : c + 2000;
  return c;
}

std::vector<std::vector<std::uint32_t>> historyTotals(Game& g,
                                                      std::span<const std::uint8_t> players,
                                                      int count, int firstSlot, unsigned series) {
  const State& s = *g.state;
  std::vector<std::vector<std::uint32_t>> out;
  for (const std::uint8_t p : players) {
    std::vector<std::uint32_t> total(static_cast<std::size_t>(std::max(count, 0)), 0);
    const Player& pl = s.player(p);
    for (int j = 0; j < count; ++j) {
      // Column j is a turn in time order, while the slot wraps at the end of the ring: from first
      // slot 348, columns 0 to 3 read slots 348, 349, 0 and 1.
      const int slot = (firstSlot + j) % kRing;
      for (std::size_t b = 0; b < 4; ++b) {
        if ((series & (1u << b)) == 0) continue;
        const std::uint32_t scale = base::loadU16(&s.VoskSavegame[kScaleOfBit[b]]);
        total[static_cast<std::size_t>(j)] +=
            pl.History[static_cast<std::size_t>(kSeriesOfBit[b])][static_cast<std::size_t>(slot)] *
            scale;
      }
    }
    smoothHistory(total);
    out.push_back(std::move(total));
  }
  return out;
}

Result<void> displayGraphedPlayersNames(Game& g) {
  engine::Text& text = *g.e->text;
  const infoState& in = infoRec(g);
  const int n = std::min<int>(activePlayers(g).count, 8);
  // Names fill columns of three from top to bottom, and the start and step depend on how many
  // columns are needed. With eight names the last, k = 7, stands in the third column at x 233 + 2
  // * 122 = 477 and y 64 + 19 = 83.
  const int x0 = n >= 7 ? 233 : n >= 4 ? 295 : 351;
  const int step = n >= 7 ? 122 : 150;
  for (int k = 0; k < n; ++k) {
    const int p = activePlayers(g).player[static_cast<std::size_t>(k)];
    text.P.SetStyleShadow(4, in.histPal[static_cast<std::size_t>(p & 7)], 0);
    const std::string race = save::CString(g.state->player(p).RaceName);
    if (auto r = text.Print(x0 + k / 3 * step, 64 + 19 * (k % 3), race); !r) return r;
  }
  return {};
}

Result<int> drawTheHistoryGraph(Game& g) {
  engine::Engine& e = *g.e;
  const auto ticks = g.exe->bytes(kTickLengths, 10);
  const std::array<std::uint8_t, 10> lengths = [&] {
    std::array<std::uint8_t, 10> a{};
    std::copy(ticks.begin(), ticks.end(), a.begin());
    return a;
  }();
  int k = 0;
  for (int x = 237; x <= 588; x += 10, ++k) {
    const int l = lengths[static_cast<std::size_t>(k % 10)];
    line(e, x, 389, x, 390 + l, kDark);
    line(e, x + 1, 389, x + 1, 390 + l, kLight);
  }
  line(e, 232, 390, 588, 390, kLight);
  line(e, 237, 140, 237, 396, kDark);
  line(e, 238, 140, 238, 396, kLight);
  k = 0;
  // The value axis is 250 pixels high, from 390 up to 140. drawHistories scales its curves to the
  // same height.
  for (int y = 390; y > 139; y -= 10, ++k) {
    const int l = lengths[static_cast<std::size_t>(k % 10)];
    engine::Dot(e.V, 237 - l, y, kDark);
    line(e, 238 - l, y, 239, y, kLight);
  }
  const historyScale sc = historyTimeScale(g.state->Stardate);
  e.text->P.SetStyleShadow(1, colourSetAt(g, kInfoHistoryNormalColours), 0);
  for (int j = 0; j < 8; ++j) {
    const std::string label = historyLabel(g, static_cast<std::uint32_t>(sc.first + j * sc.step));
    if (auto r = e.text->PrintCentered(239 + 50 * j, 400, label); !r) return fail(r.error());
  }
  return sc.pixels;
}

Result<void> drawHistories(Game& g, int pixels) {
  engine::Engine& e = *g.e;
  const State& s = *g.state;
  const unsigned series = s.player(s.PlayerNum).InfoButtons & 0xFu;
  if (series == 0) return {};
  int count = std::max<int>(turnsPlayed(s), 0);
  int first = 0;
  // Up to 350 turns the slots are in time order from 0. After that the oldest turn can stand
  // anywhere, and its slot is read from the saved game.
  if (count > kRing) {
    count = kRing;
    first = static_cast<std::int16_t>(base::loadU16(&s.VoskSavegame[2]));
    if (first < 0 || first >= kRing) {
      logOnce(g, fmt::format("history: ring slot {} is outside the ring", first));
      first = 0;
    }
  }
  const std::span<const std::uint8_t> players(
      activePlayers(g).player.data(),
      static_cast<std::size_t>(std::clamp<int>(activePlayers(g).count, 0, 8)));
  auto totals = historyTotals(g, players, count, first, series);
  std::uint32_t top = 0;
  for (const auto& t : totals)
    for (const std::uint32_t v : t) top = std::max(top, v);
  const std::uint32_t c = historyValueScale(top);
  // Turns a value into a height of 250 * v / c pixels: v = 20 with c = 25 gives 2000 / 10 = 200.
  // As c is greater than every value, no curve reaches the full 250.
  for (auto& t : totals)
    for (std::uint32_t& v : t) v = v * 100 / (c * 100 / 250);
  e.text->P.SetStyleShadow(1, colourSetAt(g, kInfoHistoryNormalColours), 0);
  if (auto r = e.text->Print(246, 138, std::to_string(c)); !r) return r;
  const infoState& in = infoRec(g);
  // Goes through the list backwards so that its first empire is drawn last and lies on top where
  // curves cross.
  for (std::size_t k = totals.size(); k-- > 0;) {
    const auto& t = totals[k];
    const std::uint8_t colour = in.histPal[players[k] & 7u][7];
    // A segment joins two turns, so with fewer than two recorded turns nothing is plotted.
    for (int l = 0; l + 1 < count; ++l) {
      const int x0 = 238 + l * pixels, x1 = x0 + pixels;
      const int y0 = static_cast<int>(t[static_cast<std::size_t>(l)]);
      const int y1 = static_cast<int>(t[static_cast<std::size_t>(l + 1)]);
      line(e, x0 + 1, 391 - y0, x1 + 1, 391 - y1, kDark);
      line(e, x0, 390 - y0, x1, 390 - y1, colour);
    }
  }
  return {};
}

Result<std::int64_t> historySubscreen(Game& g, std::int64_t base) {
  engine::Engine& e = *g.e;
  infoState& in = infoRec(g);
  State& s = *g.state;
  Player& me = s.Players[static_cast<std::size_t>(s.PlayerNum)];
  auto title = textMessage(g, kInfoHistoryVosktext, 5, 40);
  if (!title) return fail(title.error());
  if (auto r = e.text->PrintCentered(416, 31, *title); !r) return fail(r.error());
  setUpPlayerColors(g);
  activePlayers(g).player[0] = static_cast<std::uint8_t>(s.PlayerNum);
  getPlayersAliveOrOmniscient(g, 1, false);
  for (std::size_t i = 0; i < 4; ++i) in.series[i] = (me.InfoButtons >> i) & 1;
  // With all toggles off there would be no curve, so entering the page switches all four on.
  // Switching them all off while the page is open is still possible and leaves the graph empty.
  if ((me.InfoButtons & 0xF) == 0) {
    in.series.fill(1);
    me.InfoButtons |= 0xF;
  }
  for (std::uint32_t i = 0; i < 4; ++i) {
    auto f = engine::AddRadioButtonField(e, g.exe->i16(kButtonX + 2 * i), 427, "",
                                         in.pics[8 + i].get(), &in.series[i], "", 40);
    if (!f) return fail(f.error());
  }
  e.f.AssignAutoFunction([] { return Result<void>{}; }, 2);
  // Used for the first showing and again after each toggle, so it rebuilds everything from the
  // drop areas up and reads the series from InfoButtons, not from in.series.
  const auto draw = [&]() -> Result<void> {
    for (std::uint32_t k = 0; k < 2; ++k) {
      if (auto r = drawDropArea(g, kAreas + 17 * k); !r) return r;
    }
    if (auto r = displayGraphedPlayersNames(g); !r) return r;
    auto pixels = drawTheHistoryGraph(g);
    if (!pixels) return fail(pixels.error());
    if (auto r = drawHistories(g, *pixels); !r) return r;
    e.V.CopyOffToBack();
    return introduceSubscreen(g);
  };
  if (auto r = draw(); !r) return fail(r.error());
  for (;;) {
    engine::MarkTime(e);
    auto polled = engine::getInput(e);
    if (!polled) return fail(polled.error());
    const std::int64_t n = *polled;
    if (g.fullDrawScreen) return 0;
    if (n >= base) {
      // The buttons change in.series only. Their states are packed back into the low four bits
      // before the redraw, and the upper four bits are kept as they are.
      std::uint8_t bits = me.InfoButtons & 0xF0;
      for (std::size_t i = 0; i < 4; ++i) {
        if (in.series[i] != 0) bits |= static_cast<std::uint8_t>(1u << i);
      }
      me.InfoButtons = bits;
      if (auto r = draw(); !r) return fail(r.error());
    } else if (n == 0) {
      if (auto r = engine::TogglePages(e); !r) return fail(r.error());
      if (auto r = engine::ReleaseTime(e, 2); !r) return fail(r.error());
    } else {
      return n;
    }
  }
}

}  // namespace starmantle::game
