// The slider popup and the freighter scrapping of screen 35.
#include "game/core/slider_popup.h"

#include <fmt/format.h>
#include <algorithm>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/line.h"
#include "engine/remap.h"
#include "engine/text.h"
#include "game/core/box_draw.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/saved_game.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/popup_frame.h"
#include "game/galaxy/services.h"
#include "game/turn/services.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

// This and kMinSpace are addresses in the executable image, where the drawing code reads eight and
// six bytes.
constexpr std::uint32_t kTextColours = 0xC6E56;
constexpr std::uint32_t kMinSpace = 0x183684;
constexpr std::uint32_t kScrapHelp = 0x1819F2;
// Shared by the scroll field and the knob's position, so that the clickable track and the drawing
// agree.
constexpr int kSliderWidth = 207;
// One colour for each pixel column of the knob, from left to right.
constexpr std::array<std::uint8_t, 5> kKnobColours{32, 36, 40, 36, 32};

// Made on first use and then kept in Game. The scroll field holds the address of its value, so the
// record must not be replaced while the popup's fields exist.
sliderPopup& slider(Game& g) {
  if (!g.slider) g.slider = newRecord<sliderPopup>();
  return *g.slider;
}

// Text n of hStrings with "freighter" or "freighters" after a count.
std::string word(Game& g, int count) { return hMessage(g, count == 1 ? 240 : 241); }

}  // namespace

// Scales the distance from min to the track and drops the fraction: 3 in 2 to 5 gives 1 * 207 / 3
// = 69. A value outside the range gives an offset beyond the track's ends.
std::int64_t sliderKnob(std::int16_t value, std::int16_t min, std::int16_t max) {
  if (max == min) return 0;  // no range: the knob stays at the left end
  return (static_cast<std::int64_t>(value) - min) * kSliderWidth / (max - min);
}

// Each settler ties up five freighters: 12 in total with 2 settlers leaves 2. The result can be
// zero or negative, so callers test for more than 0.
int nFreightersPlayerCanScrap(const Game& g) {
  const State& s = *g.state;
  const Player& me = s.player(s.PlayerNum);
  return me.FreightersTotal - 5 * me.SettlersCount;
}

// Must succeed before the popup is set up, its fields added or anything drawn, because those steps
// dereference the pictures.
Result<void> loadSliderPopup(Game& g) {
  sliderPopup& sp = slider(g);
  const std::pair<std::shared_ptr<gfx::Picture>*, int> pictures[] = {
      {&sp.bg, 52}, {&sp.minusPic, 74}, {&sp.plusPic, 75}, {&sp.cancelPic, 76}, {&sp.okPic, 77}};
  for (const auto& [into, entry] : pictures) {
    auto p = picture(g, "MAINPUPS.LBX", entry);
    if (!p) return fail(p.error());
    *into = std::move(*p);
  }
  return {};
}

Result<void> addSliderFields(Game& g) {
  engine::Engine& e = *g.e;
  sliderPopup& sp = slider(g);
  mainPopups& mp = *g.mp;
  const std::int64_t x = mp.x, y = mp.y;
  const std::string okKey = eStr(g, 12);
  // The field gets the address of sp.value together with the limits. The upper bound is max + 1 in
  // 16 bits, so max may be at most 32766; 32767 would turn into -32768.
  auto scroll =
      engine::AddScrollField(e, x + 37, y + 149, sp.min, static_cast<std::int16_t>(sp.max + 1),
                             sp.min, sp.max, kSliderWidth, 13, &sp.value, okKey, 0);
  if (!scroll) return fail(scroll.error());
  sp.scroll = *scroll;
  struct Button {
    std::int64_t* field;
    gfx::Picture* pic;
    std::int64_t x, y;
    int key;  // E string of the hot key
  };
  // Positions are relative to the popup's corner. The field numbers land in the slider record,
  // where the dialog loop compares them with the input.
  const Button buttons[] = {{&sp.minus, sp.minusPic.get(), x + 15, y + 154, 137},
                            {&sp.plus, sp.plusPic.get(), x + 256, y + 154, 11},
                            {&sp.cancel, sp.cancelPic.get(), x + 15, y + 174, 135},
                            {&sp.ok, sp.okPic.get(), x + 208, y + 174, 12}};
  for (const Button& b : buttons) {
    auto n = engine::AddButtonField(e, b.x, b.y, okKey, b.pic, eStr(g, b.key), 40);
    if (!n) return fail(n.error());
    *b.field = *n;
  }
  // Covers the whole 640 by 480 screen. The dialog loop acts on the four buttons only, so a hit on
  // this field changes nothing there.
  auto hidden = engine::AddHiddenField(e, 0, 0, 639, 479, okKey, 0);
  if (!hidden) return fail(hidden.error());
  mp.hiddenField = *hidden;
  return {};
}

// Called both by the engine as the auto function and directly by the dialog loop. The background
// and question are drawn only on a full draw; the numbers and the knob are drawn on every call.
Result<void> drawSliderPopup(Game& g) {
  engine::Engine& e = *g.e;
  sliderPopup& sp = slider(g);
  mainPopups& mp = *g.mp;
  const std::int64_t x = mp.x, y = mp.y;
  if (e.text) {
    const engine::ColorTable& remap = engine::PictureRemap(e);
    auto colours = g.exe->bytes(kTextColours, 8);
    font::Colors mapped{};
    // The colours pass through the picture remap table, which the dialog calculates from sp.bg
    // before its first draw.
    for (std::size_t i = 0; i < mapped.size(); ++i) mapped[i] = remap[colours[i]];
    e.text->P.SetStyle(2, mapped);
  }
  if (mp.fullDraw || g.fullDrawScreen) {
    if (auto r = mainpupsTestedExecuteAutofunction(g); !r) return r;
    if (auto r = remapDraw(e, x, y, *sp.bg); !r) return r;
    if (e.text) {
      auto minSpace = g.exe->bytes(kMinSpace, 6);
      if (auto r = e.text->SqueezePrintFormattedParagraph(x + 19, y + 65, 252, 92, sp.msg, 2, true,
                                                          minSpace);
          !r)
        return r;
    }
    // Copied before the numbers and knob are drawn, so the copy holds only the parts that stay the
    // same.
    e.V.CopyOffToBack();
    mp.fullDraw = false;
  }
  if (e.text) {
    if (auto r = e.text->PrintCentered(x + 32, y + 132, std::to_string(sp.min)); !r) return r;
    if (auto r = e.text->PrintCentered(x + 145, y + 130, std::to_string(sp.value)); !r) return r;
    if (auto r = e.text->PrintCentered(x + 257, y + 132, std::to_string(sp.max)); !r) return r;
  }
  // The 37 below is the scroll field's left edge. Value 1 in 0 to 2 gives 103, so the knob fills
  // columns x + 140 to x + 144.
  const std::int64_t p = sliderKnob(sp.value, sp.min, sp.max);
  for (std::size_t j = 0; j < kKnobColours.size(); ++j) {
    const auto lx = static_cast<std::int16_t>(x + 37 + p + static_cast<std::int64_t>(j));
    engine::Line(e.V, lx, static_cast<std::int16_t>(y + 153), lx,
                 static_cast<std::int16_t>(y + 164), kKnobColours[j]);
  }
  return {};
}

// Cancel is reported as -1, so a caller with a negative min could not tell it from a choice.
Result<std::int16_t> sliderPopupDialog(Game& g, std::int16_t min, std::int16_t max,
                                       std::int16_t start, const std::string& question, int star) {
  engine::Engine& e = *g.e;
  mainPopups& mp = *g.mp;
  sliderPopup& sp = slider(g);
  mp.lastScanned = -1;
  sp.min = min;
  sp.max = max;
  sp.value = start;
  sp.msg = question;
  if (auto r = loadSliderPopup(g); !r) return fail(r.error());
  if (auto r = doPopupSetup(g, star, *sp.bg); !r) return fail(r.error());
  // Every way out closes the popup frame again.
  struct Close {
    Game& g;
    // The guard is built only after doPopupSetup succeeded; a failed load or setup returns without
    // this cleanup.
    ~Close() {
      doPopupCleanup(g);
      g.mp->showing.clear();
    }
  } close{g};
  if (auto r = engine::CalculatePictureRemapColors(e, *sp.bg); !r) return fail(r.error());
  e.f.AssignAutoFunction([&g] { return drawSliderPopup(g); }, 1);
  // Saved before the slider adds fields of its own.
  mp.fieldSaves.push_back(engine::SaveFieldStats(e));
  if (auto r = addSliderFields(g); !r) return fail(r.error());
  if (auto r = drawSliderPopup(g); !r) return fail(r.error());
  if (auto r = engine::TogglePages(e); !r) return fail(r.error());
  mp.showing = "slider";
  for (;;) {
    auto polled = engine::getInput(e);
    if (!polled) return fail(polled.error());
    const std::int64_t v = *polled;
    auto scanned = engine::ScanInput(e);
    if (!scanned) return fail(scanned.error());
    mp.lastScanned = *scanned;
    e.V.SetPageOff();
    // Drawn before the input is acted on, so a step by plus or minus shows on the next pass.
    if (auto r = drawSliderPopup(g); !r) return fail(r.error());
    if (auto r = engine::TogglePages(e); !r) return fail(r.error());
    if (v == sp.cancel) {
      sp.value = -1;
      break;
    }
    // No limit is applied in these two steps; the scroll field was given min and max along with
    // the address of sp.value.
    if (v == sp.plus) sp.value = static_cast<std::int16_t>(sp.value + 1);
    if (v == sp.minus) sp.value = static_cast<std::int16_t>(sp.value - 1);
    if (v == sp.ok) break;
  }
  // The value is copied for the caller before the guard closes the popup.
  return sp.value;
}

// Asks for a number, confirms it if it would use up the free freighters, then lowers the total and
// recomputes the player's colonies. With nothing to scrap it only shows a warning. Either way the
// screen goes to g.returnScreen.
Result<void> scrapFreighters(Game& g) {
  engine::Engine& e = *g.e;
  State& s = *g.state;
  mainScreenState& ms = *g.ms;
  // Both are read now because Content is cleared below, and the end of the function decides from
  // the old values.
  const std::int16_t offFlag = ms.boxOffFlag[2];
  const std::int16_t content = s.MoveableBoxes[2].Content;
  const int n = nFreightersPlayerCanScrap(g);
  Player* me = s.playerAt(s.PlayerNum);
  if (me == nullptr) return failf("scrapFreighters: no player {}", s.PlayerNum);
  if (n > 0) {
    e.f.AssignAutoFunction([&g] { return drawMiniMainScreen(g); }, 1);
    e.f.ActivateAutoFunction();
    e.f.SetHelpList(helpListAt(g, kScrapHelp, 1));
    engine::ClearFields(e);
    s.MoveableBoxes[2].Content = 0;
    e.f.DisableDrawAllFields();
    e.V.SetPageOff();
    e.V.Fill(0, 0, 639, 479, 0);
    if (auto r = drawMiniMainScreen(g); !r) return r;
    if (auto r = engine::TogglePages(e); !r) return r;
    e.f.EnableDrawAllFields();
    // 32766 is the largest maximum the slider takes, as its scroll field adds 1 in 16 bits.
    auto c = sliderPopupDialog(g, 0, static_cast<std::int16_t>(std::min(n, 32766)), 0,
                               hMessage(g, 237), 0);
    if (!c) return fail(c.error());
    bool cancelled = false;
    // Equality counts too: taking 1 of 1 free asks, 2 of 5 does not. The -1 of Cancel skips both
    // this and the scrapping.
    if (*c >= 0 && (*c >= me->FreightersTotal || *c >= me->FreightersFree)) {
      const std::string ask = cSprintf(
          cFormat(hMessage(g, 238)), {std::int64_t{me->FreightersFree}, word(g, me->FreightersFree),
                                      std::int64_t{*c}, word(g, *c)});
      bool redraw = false;
      auto yes = userBox(g, redraw, ask, 1);
      if (!yes) return fail(yes.error());
      cancelled = *yes != 1;
    }
    if (!cancelled && *c > 0) {
      const std::string told = cSprintf(cFormat(hMessage(g, 239)), {std::int64_t{*c}, word(g, *c)});
      bool redraw = false;
      if (auto r = userBox(g, redraw, told, 0); !r) return fail(r.error());
      me->FreightersTotal = static_cast<std::int16_t>(std::max(me->FreightersTotal - *c, 0));
      // Has to follow the new total, since the free count is worked out again here: 10 left with 2
      // settlers gives 0 free.
      doPlayerColonyCalculations(g, s.PlayerNum);
    }
  } else {
    bool redraw = false;
    if (auto r = userBox(g, redraw, hMessage(g, 230), 3); !r) return fail(r.error());
  }
  g.currentScreen = g.returnScreen;
  // Content returns to 1 only if the saved flag was below it: flag 0 with content 1 does, flag 1
  // with content 1 does not.
  if (offFlag < content) s.MoveableBoxes[2].Content = 1;
  engine::ClearFields(e);
  e.f.DeactivateAutoFunction();
  return {};
}

}  // namespace starmantle::game
