// The end of a game: the score screen, the hall-of-fame entry and the hall
// of fame.
#include "game/report/hiscore.h"

#include <algorithm>
#include <functional>
#include <vector>

#include <fmt/format.h>

#include "clib/qsort.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/glass.h"
#include "engine/input_scan.h"
#include "engine/line.h"
#include "engine/palette.h"
#include "engine/remap.h"
#include "engine/text.h"
#include "game/colony/colony_helpers.h"
#include "game/colony/colony_pop.h"
#include "game/core/box_draw.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/report/hof.h"
#include "game/report/report_text.h"
#include "game/report/services.h"
#include "game/turn/random_helpers.h"
#include "gfx/picture.h"
#include "save/file.h"

namespace starmantle::game {
namespace {

// These constants are positions in the executable's image, not the texts themselves. g.exe reads a
// string at most of them, and a single byte at the one for the key.
constexpr std::uint32_t kEscapeKey = 0x179BAA;
constexpr std::uint32_t kModifierFraction = 0x179BB1;  // ".%d"
constexpr std::uint32_t kModifierWhole = 0x179BB5;     // "%d.%d"
constexpr std::uint32_t kTotalFormat = 0x179BBB;       // "(%d x %s) %d"
constexpr std::uint32_t kDot = 0x179BCB;
constexpr std::uint32_t kRaceIconName = 0x1829A9;
constexpr int kScorePalette = 12;
// One less than kIconRaces: race 13 is counted among the colonist icons but has no portrait of its
// own, so the portrait row clamps it to picture 12.
constexpr int kRacePictures = 13;
// The limit for both icon rows, the empire's own colonists and the captured ones. The icon arrays
// are filled up to it and drawPop clamps to it again.
constexpr int kHiscoreMaxIcons = 16;
constexpr int kIconRaces = 14;  // races 0..13 get icons
// Lies above the races that get icons, so the test against kIconRaces also drops colonists without
// an empire.
constexpr std::uint8_t kNoRace = 255;
constexpr int kDifficultySetting = 212;
// The classic outline colour 258 kept as its low byte.
constexpr std::uint8_t kPortraitOutline = 258 & 0xFF;

std::string line(Game& g, int n, std::int64_t value) {
  return cSprintf(cFormat(hMessage(g, n)), {value});
}

std::string number(std::int64_t v) { return std::to_string(v); }

// Text, dots and the right-aligned value of one score line.
Result<void> printScoreString(Game& g, int x, int y, std::int64_t value, const std::string& text) {
  // The font style is taken as the caller left it and only the colours change, so the caller has
  // to set the style first. The dots start one step after the text and stop before the value. With
  // x 140, a text 100 wide, a dot step of 3 and a value 20 wide, they run from 247 to below 476.
  engine::Engine& e = *g.e;
  font::Printer& P = e.text->P;
  hofState& h = hofRec(g);
  const engine::ColorSet dots = fontColors2(g, 4, 208, 209);
  const std::string v = number(value);
  const std::string dot = g.exe->cstring(kDot);
  P.SetStyleShadow(P.Style, h.colors, 0);
  if (auto r = e.text->Print(x + 4, y + 4, text); !r) return r;
  const int step = P.Width(dot);
  const int end = 496 - P.Width(v);
  P.SetStyleShadow(P.Style, dots, 0);
  // A dot without width would keep the loop in place for ever; the test of step leaves the dots
  // out instead.
  for (int at = x + 4 + P.Width(text) + step; step > 0 && at < end; at += step) {
    if (auto r = e.text->Print(at, y + 4, dot); !r) return r;
  }
  // Back from the dot colours, both for the value and for whatever is printed next.
  P.SetStyleShadow(P.Style, h.colors, 0);
  return e.text->PrintRight(499, y + 4, v);
}

Result<void> drawGenericScore(Game& g, std::int64_t value, const std::string& text,
                              const std::function<Result<void>()>& then = {}) {
  // h.y is the cursor down the screen that the rows share. The row is printed at the cursor, which
  // then moves below the text before the optional callback draws, so icons or portraits land under
  // their line and can push the cursor on themselves.
  engine::Engine& e = *g.e;
  hofState& h = hofRec(g);
  e.text->P.SetStyleShadow(4, h.colors, 0);
  e.text->P.SetSpacing(1);
  if (auto r = printScoreString(g, 140, h.y, value, text); !r) return r;
  h.y = static_cast<std::int16_t>(h.y + e.text->P.Height() + 2);
  return then ? then() : Result<void>{};
}

Result<void> drawTimeScore(Game& g) {
  engine::Engine& e = *g.e;
  hofState& h = hofRec(g);
  e.text->P.SetStyleShadow(4, h.colors, 0);
  e.text->P.SetSpacing(1);
  // Games start at stardate 35000 and a turn adds one, so 35017 is shown as 17 turns.
  const std::int64_t turns = static_cast<std::int64_t>(g.state->Stardate) - 35000;
  if (auto r = printScoreString(g, 140, 139, h.h.time, line(g, 350, turns)); !r) return r;
  // Sets the cursor outright where the other rows add to it. This row must therefore come first in
  // a frame; without it each redraw would start further down than the last.
  h.y = static_cast<std::int16_t>(e.text->P.Height() + 146);
  return {};
}

Result<void> drawPop(Game& g, bool captured, int count) {
  engine::Engine& e = *g.e;
  hofState& h = hofRec(g);
  auto palette = cAnims(g, 13);
  if (!palette) return fail(palette.error());
  // A picture without its palette chunk leaves the table as it is.
  if (*palette && (*palette)->Palette) {
    if (auto r = engine::CalculatePictureRemapColors(e, **palette); !r) return r;
  }
  // The wrap after 25 icons in the position below is not reached, since at most 16 are drawn.
  count = std::clamp(count, 0, kHiscoreMaxIcons);
  for (int i = 0; i < count; ++i) {
    // A captured colonist is known by race alone and takes picture 12 of that race's block of 13,
    // so race 2 reads picture 38. The empire's own are looked up by colony and slot, so the state
    // must not change between choosing and drawing them.
    const auto k = static_cast<std::size_t>(i);
    auto pic = captured ? cached(g, g.exe->cstring(kRaceIconName), 13 * h.capRaces[k] + 12)
                        : colonyPopAnim(g, h.popIcons[k].first, h.popIcons[k].second);
    if (!pic) return fail(pic.error());
    // The position comes from the index, so a missing picture leaves a gap and the others stay in
    // place.
    if (!*pic) continue;
    if (auto r = remapDraw(e, 140 + 22 * (i % 25), h.y + 22 * (i / 25), **pic); !r) return r;
  }
  h.y = static_cast<std::int16_t>(h.y + (count > 0 ? 28 : 3));
  return {};
}

Result<void> drawEliminatedRacePictures(Game& g, int player) {
  engine::Engine& e = *g.e;
  font::Printer& P = e.text->P;
  hofState& h = hofRec(g);
  const State& s = *g.state;
  const save::Player& me = s.player(player);
  const int Y = h.y;
  int x = 142, lastHeight = -1;
  for (int i = 0; i < std::clamp<int>(s.NumPlayers, 0, kMaxPlayers); ++i) {
    // Stardates from 35000 on do not fit a signed 16-bit number, hence the unsigned type. Zero
    // means that this player did not eliminate empire i.
    const auto date = static_cast<std::uint16_t>(me.Eliminations[static_cast<std::size_t>(i)]);
    if (date == 0) continue;
    const auto race = std::min<std::size_t>(s.player(i).Race, kRacePictures - 1);
    const std::shared_ptr<gfx::Picture>& pic = h.racePics[race];
    if (!pic) continue;
    const int w = pic->Width, ht = pic->Height;
    if (auto r = engine::Draw(e, x, Y + 2, *pic); !r) return r;
    // Clips to the portrait, so that a long emperor name is cut at its edge and does not run into
    // the next one.
    e.V.SetWindow(x, Y + 2, x + w - 1, Y + 2 + ht - 1);
    e.V.ClipOn();
    P.SetStyleShadow(1, h.colors, 4);
    P.SetOutlineColor(kPortraitOutline, kPortraitOutline);
    P.SetSpacing(1);
    // The last digit goes behind the point: 35217 becomes 3521.7.
    const std::string when = cSprintf(cFormat(g.exe->cstring(kModifierWhole)),
                                      {std::int64_t{date / 10}, std::int64_t{date % 10}});
    auto printed = e.text->PrintCentered(x + w / 2, Y + 3, when);
    const std::string name = save::CString(s.player(i).EmperorName);
    const int nameY = Y + ht - P.Height() + 1;
    if (printed) {
      // A name too wide for the portrait starts at the left edge, so its beginning stays readable
      // and its end is clipped; centring would cut both ends.
      printed = P.Width(name) > w ? e.text->Print(x + 1, nameY, name)
                                  : e.text->PrintCentered(x + w / 2, nameY, name);
    }
    // A print error is held back until clipping is off and the window is reset, or the rest of the
    // screen would stay confined to this portrait.
    e.V.ClipOff();
    e.V.ResetWindow();
    if (!printed) return printed;
    if (h.elimFrame) {
      if (auto r = engine::Draw(e, x - 1, Y + 1, *h.elimFrame); !r) return r;
    }
    engine::Box(e.V, x - 2, Y, w + 3, ht + 3, 1, 75);
    engine::Box(e.V, x - 1, Y + 1, w + 1, ht + 1, 1, 15);
    x += w + 4;
    lastHeight = ht;
  }
  // lastHeight is still -1 when no portrait was drawn, and the cursor then stays where it is.
  if (lastHeight >= 0) h.y = static_cast<std::int16_t>(h.y + lastHeight + 4);
  return {};
}

Result<void> drawTotalScore(Game& g) {
  engine::Engine& e = *g.e;
  font::Printer& P = e.text->P;
  hofState& h = hofRec(g);
  const std::string value = totalScoreText(g, h.h.total, h.h.modifier, h.h.final_);
  P.SetStyleShadow(4, h.colors, 0);
  P.SetSpacing(1);
  // The style has to be set before this, as the width decides where the rule above the total and
  // the dots end.
  const int w = P.Width(value);
  const int end = 498 - w;
  const auto y = static_cast<std::int16_t>(h.y);
  engine::Line(e.V, static_cast<std::int16_t>(end), y + 6, 498, y + 6, 209);
  engine::Line(e.V, static_cast<std::int16_t>(end), y + 7, 498, y + 7, 210);
  engine::Line(e.V, static_cast<std::int16_t>(end), y + 8, 498, y + 8, 209);
  const std::string label = hMessage(g, 343);
  if (auto r = e.text->Print(144, y + 10, label); !r) return r;
  const std::string dot = g.exe->cstring(kDot);
  const engine::ColorSet dots = fontColors2(g, 4, 208, 209);
  const int step = P.Width(dot);
  int at = 144 + P.Width(label) + step;
  P.SetStyleShadow(4, dots, 0);
  for (; step > 0 && at < end; at += step) {
    if (auto r = e.text->Print(at, y + 10, dot); !r) return r;
  }
  P.SetStyleShadow(4, h.colors, 0);
  // The value starts where the dots stopped, the first position at or past end. With a label 60
  // wide, a step of 4 and a value 40 wide, end is 458, the last dot is at 456 and the value begins
  // at 460.
  return e.text->Print(at, y + 10, value);
}

Result<void> enterScore(Game& g, int player, std::int16_t score);

}  // namespace

std::uint8_t playerRaceAnyIndex(Game& g, int code) {
  if (code < 0 || code >= kMaxPlayers) return kNoRace;
  return g.state->player(code).Race;
}

std::string totalScoreText(Game& g, std::int16_t total, std::int16_t modifier,
                           std::int16_t final_) {
  // When the modifier changed nothing the plain number is enough. Otherwise the sum is spelled out
  // with the modifier in hundredths: a total of 200, a modifier of 150 and a final score of 300
  // give "(200 x 1.50) 300", and a modifier of 50 is written ".50".
  if (final_ == total) return number(final_);
  const std::string mod =
      modifier > 99
          ? cSprintf(cFormat(g.exe->cstring(kModifierWhole)),
                     {std::int64_t{modifier / 100}, std::int64_t{modifier % 100}})
          : cSprintf(cFormat(g.exe->cstring(kModifierFraction)), {std::int64_t{modifier}});
  return cSprintf(cFormat(g.exe->cstring(kTotalFormat)),
                  {std::int64_t{total}, mod, std::int64_t{final_}});
}

// Chooses up to 16 of the player's colonists to stand for the population, each race in proportion
// to its numbers. The colonists are listed and shuffled, then taken race by race. The shuffle
// advances the game's random sequence, which the caller has to put back.
void setHiScorePopIconIds(Game& g, int player) {
  struct listed {
    std::int16_t colony, slot;
    std::uint8_t race;
    bool used = false;
  };
  const State& s = *g.state;
  hofState& h = hofRec(g);
  std::vector<listed> list;
  std::array<int, kIconRaces> perRace{};
  for (int c = 0; c < std::clamp<int>(s.NumColonies, 0, kMaxColonies); ++c) {
    const save::Colony& col = s.colony(c);
    if (col.Owner != player) continue;
    for (int k = 0; k < std::min<int>(col.PopCount, kMaxColonists); ++k) {
      const std::uint8_t race =
          playerRaceAnyIndex(g, col.Colonists[static_cast<std::size_t>(k)].RaceSlot());
      // A colonist no empire owns has no race to be counted under.
      if (race >= kIconRaces) continue;
      list.push_back({static_cast<std::int16_t>(c), static_cast<std::int16_t>(k), race});
      ++perRace[race];
    }
  }
  const auto a = static_cast<std::uint32_t>(list.size());
  random::Source& rnd = g.state->Random;
  for (std::uint32_t n = 0; n < a; ++n) {
    // Random(a) is used as a number from 1 to a, hence the -1 on both indexes. With an empty list
    // the loop does not run and nothing is drawn.
    const std::uint32_t c = rnd.Random(a), d = rnd.Random(a);
    std::swap(list[c - 1], list[d - 1]);
  }
  h.popCount = 0;
  for (int r = 0; r < kIconRaces && a > 0; ++r) {
    const int nr = perRace[static_cast<std::size_t>(r)];
    if (nr <= 0) continue;
    // Rounds 16 * nr / a to the nearest whole in tenths. Of 30 colonists, 20 give 3200 / 30 = 106,
    // plus 5 is 111, so 11 icons; the other 10 give 53, then 58, so 5. A race with 2 of 100 gets
    // none.
    int n = (nr * 160 / static_cast<int>(a) + 5) / 10;
    if (n + h.popCount > kHiscoreMaxIcons && n > 1) n = kHiscoreMaxIcons - h.popCount;
    for (int k = 0; k < n && h.popCount < kHiscoreMaxIcons; ++k) {
      auto it = std::find_if(list.begin(), list.end(),
                             [r](const listed& l) { return !l.used && l.race == r; });
      // Happens in small empires: 4 colonists of one race are due 16 icons, but after the fourth
      // there is no unused one left.
      if (it == list.end()) break;
      it->used = true;
      h.popIcons[static_cast<std::size_t>(h.popCount)] = {it->colony, it->slot};
      ++h.popCount;
    }
  }
}

void buildCapturedColonistsArray(Game& g, int player) {
  State& s = *g.state;
  hofState& h = hofRec(g);
  // The captured colonists' races are not looked up but drawn, for display, so the random sequence
  // is put back at the end and the screen leaves the game's later draws untouched.
  const std::uint32_t saved = s.Random.Get();
  const save::Player& me = s.player(player);
  std::array<std::uint16_t, kMaxPlayers> weights{};
  for (std::size_t i = 0; i < weights.size(); ++i) {
    // An empire at war with the player weighs 2 and one the player eliminated weighs 5, which
    // overrides the 2; the others weigh nothing. With one of each, the eliminated empire carries 5
    // of 7.
    if (static_cast<int>(i) != player && me.WarDeclared[i] == 1) weights[i] = 2;
    if (me.Eliminations[i] != 0) weights[i] = 5;
  }
  const int want = std::clamp<int>(h.h.capturedPop, 0, kHiscoreMaxIcons);
  std::vector<std::uint8_t> races;
  for (int n = 0; n < want; ++n) {
    const int k = getWeightedChoiceShort(s.Random, weights);
    // A draw that hits no existing empire, or the player, is dropped and not repeated, so there
    // may be fewer icons than asked for.
    if (k >= 0 && k < std::min<int>(s.NumPlayers, kMaxPlayers) && k != player)
      races.push_back(s.player(k).Race);
  }
  // Sorting by race number puts icons of the same race side by side.
  clib::Qsort(std::span<std::uint8_t>(races), 1,
              [](std::uint8_t a, std::uint8_t b) { return int{a} - int{b}; });
  h.capRaces = {};
  std::copy(races.begin(), races.end(), h.capRaces.begin());
  h.capCount = static_cast<std::int16_t>(races.size());
  s.Random.Set(saved);
}

void getHiScoreColors(Game& g) {
  hofState& h = hofRec(g);
  h.colors = fontColors2(g, 4, 208, 210);
  h.colors80 = h.colors;
}

Result<void> loadHiScoreScreen(Game& g) {
  hofState& h = hofRec(g);
  clearHofScreen(h);
  const std::string name = scoreArchive(g);
  // The order of the slots is the order of the pictures in the archive: 0 the background, 1 the
  // frame, then the portraits, so race 5 is picture 7.
  std::array<std::shared_ptr<gfx::Picture>*, 2 + kRacePictures> slots{&h.background, &h.elimFrame};
  for (int r = 0; r < kRacePictures; ++r)
    slots[static_cast<std::size_t>(2 + r)] = &h.racePics[static_cast<std::size_t>(r)];
  for (std::size_t k = 0; k < slots.size(); ++k) {
    auto pic = picture(g, name, static_cast<int>(k));
    if (!pic) return fail(pic.error());
    *slots[k] = *pic;
  }
  return {};
}

Result<void> drawHiScoreScreen(Game& g) {
  engine::Engine& e = *g.e;
  hofState& h = hofRec(g);
  const hiScore& sc = h.h;
  const int player = h.player;
  e.V.SetPageOff();
  // Set once before the screen fades in; the first frame wipes the whole page and clears the flag,
  // and later frames draw over the old one.
  if (h.flag6b != 0) {
    e.V.Fill(0, 0, engine::kPageWidth - 1, engine::kPageHeight - 1, 0);
    h.flag6b = 0;
  }
  if (h.background) {
    if (auto r = engine::Draw(e, 0, 0, *h.background); !r) return r;
  }
  if (auto r = drawTimeScore(g); !r) return r;
  if (auto r = drawGenericScore(g, sc.popScore, line(g, 348, sc.pop),
                                [&] { return drawPop(g, false, h.popCount); });
      !r)
    return r;
  // Separate messages for none, one and several, as the wording changes with the number.
  const int elim = sc.eliminated == 0 ? 344 : sc.eliminated == 1 ? 345 : 346;
  if (auto r = drawGenericScore(g, sc.elimination, line(g, elim, sc.eliminated),
                                [&] { return drawEliminatedRacePictures(g, player); });
      !r)
    return r;
  if (auto r =
          drawGenericScore(g, sc.captured, line(g, sc.capturedPop == 1 ? 340 : 341, sc.capturedPop),
                           [&] { return drawPop(g, true, h.capCount); });
      !r)
    return r;
  if (auto r = drawGenericScore(g, sc.tech, hMessage(g, 349)); !r) return r;
  if (auto r = drawGenericScore(g, sc.kyrse, hMessage(g, 347)); !r) return r;
  if (auto r = drawGenericScore(g, sc.veydres, hMessage(g, 339)); !r) return r;
  // The one row that is left out when it scores nothing; the total then moves up, since it is
  // placed by the cursor.
  if (sc.council > 0) {
    if (auto r = drawGenericScore(g, sc.council, hMessage(g, 342)); !r) return r;
  }
  return drawTotalScore(g);
}

Result<std::int16_t> hiScoreScreen(Game& g, int player) {
  engine::Engine& e = *g.e;
  hofState& h = hofRec(g);
  e.f.DeactivateHelpList();
  // A file of another version would be replaced by the default table when
  // the hall of fame opens, losing the score entered here: it gives way
  // before the score is placed.
  if (!readHOFFile(g) || hofVersion(h.file) != kHofVersion) {
    createDefaultHOFFile(g);
    moveSortedHOFData(h.file, sortHOFScores(h.file));
  }
  h.player = static_cast<std::int16_t>(player);
  e.f.AssignAutoFunction([&g] { return drawHiScoreScreen(g); }, 1);
  engine::ClearFields(e);
  // Ends the automatic redraw on each return from here on, including the error returns, so that it
  // does not go on drawing a screen that has been left.
  struct leave {
    engine::Engine& e;
    hofState& h;
    ~leave() {
      h.showing = 0;
      e.f.DeactivateAutoFunction();
    }
  } onExit{e, h};
  if (auto r = loadHiScoreScreen(g); !r) return fail(r.error());
  h.h.modifierPlayer = static_cast<std::uint8_t>(player);
  if (auto r = calculateHiScores(g, player, h.h); !r) return fail(r.error());
  getHiScoreColors(g);
  const std::string escape(1, static_cast<char>(g.exe->u8(kEscapeKey)));
  // The hidden field covers the whole 640 by 480 screen, so a click anywhere closes the screen
  // just as the key does.
  auto esc = engine::AddHiddenField(e, 0, 0, 639, 479, escape, 41);
  if (!esc) return fail(esc.error());
  h.escField = *esc;
  // setHiScorePopIconIds does not restore the random sequence itself, unlike
  // buildCapturedColonistsArray, so it is done around the call. Both have to run before the fade,
  // which already draws the icons.
  const std::uint32_t saved = g.state->Random.Get();
  setHiScorePopIconIds(g, player);
  g.state->Random.Set(saved);
  buildCapturedColonistsArray(g, player);
  h.flag6b = 1;
  if (auto r = fadeIntoScreen(
          g, [&g] { return drawHiScoreScreen(g); }, kScorePalette);
      !r)
    return fail(r.error());
  engine::UpdateGlassRemapColors(e);
  h.showing = 1;
  for (;;) {
    engine::MarkTime(e);
    auto in = engine::getInput(e);
    if (!in) return fail(in.error());
    if (*in == h.escField) break;
    if (auto r = drawHiScoreScreen(g); !r) return fail(r.error());
    if (auto r = engine::TogglePages(e); !r) return fail(r.error());
    if (auto r = engine::ReleaseTime(e, 1); !r) return fail(r.error());
  }
  h.showing = 0;
  if (auto r = drawHiScoreScreen(g); !r) return fail(r.error());
  e.V.CopyOffToBack();
  // endOfGameHiScore overwrites this with the main menu once the hall of fame has been shown.
  g.currentScreen = g.returnScreen;
  engine::ClearFields(e);
  e.f.DeactivateAutoFunction();
  return h.h.final_;
}

namespace {

// Enters a score that reaches the hall of fame, after the message that
// says so; a cheater's score is only told. The place, -1 below all ten.
Result<int> placeScore(Game& g, int player, std::int16_t score, bool tell) {
  hofState& h = hofRec(g);
  const save::Player& p = g.state->player(player);
  std::int16_t best = 0;
  // The best score is read before the new one goes in, as it chooses the message. With 500 at the
  // top, 499 gets message 40, while 500 itself gets 39.
  for (int k = 0; k < kHofEntries; ++k) best = std::max(best, hofScore(h.file, k));
  const int pos = hofPlace(h.file, score);
  if (pos < 0) return pos;
  if (tell) {
    const std::string text = p.Cheated != 0 ? hMessage(g, 23)
                                            : cSprintf(cFormat(hMessage(g, score < best ? 40 : 39)),
                                                       {save::CString(p.EmperorName)});
    g.ub->warningBox = true;
    if (auto r = messageBoxExploding(g, text); !r) return fail(r.error());
    if (p.Cheated != 0) engine::SetMouseList(*g.e, engine::defaultPointerList());
  }
  // A cheater's score is neither entered nor written to the file, but the place it would have had
  // is still returned and passed on to the hall of fame.
  if (p.Cheated != 0) {
    Logf(g, "hall of fame: player {} cheated; score {} not entered", player, score);
    return pos;
  }
  enterHOFScore(h.file, pos, p.EmperorName, score, p.Race, g.settings.Data[kDifficultySetting],
                p.RaceName);
  writeHOFFile(g);
  Logf(g, "hall of fame: {} entered at place {} with {}", save::CString(p.EmperorName), pos, score);
  return pos;
}

Result<void> enterScore(Game& g, int player, std::int16_t score) {
  // Without the message no engine is touched here, which lets a game without a screen use it.
  auto pos = placeScore(g, player, score, false);
  if (!pos) return fail(pos.error());
  return {};
}

}  // namespace

Result<void> endOfGameHiScore(Game& g, int player) {
  State& s = *g.state;
  if (player < 0 || player >= std::min<int>(s.NumPlayers, kMaxPlayers)) {
    logOnce(g, fmt::format("End_Of_Game_HiScore_: player {} does not exist", player));
    g.currentScreen = kScreenMainMenu;
    return {};
  }
  if (!g.e) {
    // A game without a screen (a rules run) still records its score.
    hofState& h = hofRec(g);
    if (!readHOFFile(g) || hofVersion(h.file) != kHofVersion) {
      createDefaultHOFFile(g);
      moveSortedHOFData(h.file, sortHOFScores(h.file));
    }
    // Starts from an empty score, so nothing from an earlier calculation in the shared record is
    // carried into this one.
    h.h = hiScore{};
    h.h.modifierPlayer = static_cast<std::uint8_t>(player);
    if (auto r = calculateHiScores(g, player, h.h); !r) return r;
    if (auto r = enterScore(g, player, h.h.final_); !r) return r;
    g.currentScreen = kScreenMainMenu;
    g.previousScreen = kScreenHallOfFame;
    return {};
  }
  auto score = hiScoreScreen(g, player);
  if (!score) return fail(score.error());
  Logf(g, "score screen: player {} scored {}", player, *score);
  // Puts a function that does nothing in place of the score screen's redraw while the message box
  // and the hall of fame follow.
  g.e->f.AssignAutoFunction([] { return Result<void>{}; }, 1);
  auto pos = placeScore(g, player, *score, true);
  if (!pos) return fail(pos.error());
  if (auto r = hallOfFameScreen(g, *pos); !r) return r;
  // Set last, over the return screen that hiScoreScreen has put there.
  g.currentScreen = kScreenMainMenu;
  g.previousScreen = kScreenHallOfFame;
  return {};
}
}  // namespace starmantle::game
