/*
 * Lets the player pick a tax rate in a popup that holds control until OK is pressed. The rate
 * buttons write their percentage into the shared record's rate, and evaluateTaxRateInput copies it
 * to the player and has the colonies recalculated. That raises fullDraw, so the next pass of the
 * loop repaints the map and the popup over it. The pictures must be loaded first, because both the
 * popup setup and the buttons use them.
 */
#include "game/galaxy/taxrate.h"

#include <algorithm>
#include <string>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/text.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/popup_frame.h"
#include "game/galaxy/services.h"
#include "game/turn/services.h"
#include "gfx/picture.h"

namespace starmantle::game {

namespace {

constexpr const char* kTaxrateMainPups = "MAINPUPS.LBX";
constexpr std::uint32_t kTaxrateLabelColours = 0xC6E6E;
constexpr std::uint32_t kTaxHelp = 0x183510;
// Button i stands for 10 * i percent, so x 275 belongs to 30 percent. The pictures and help keys
// follow the same order.
constexpr std::array<int, 6> kRateX{147, 193, 234, 275, 316, 357};
constexpr std::array<int, 6> kRateKeys{142, 147, 149, 151, 153, 155};

// Made on demand, so each function here can be the first to need the record.
taxPopup& tax(Game& g) {
  if (!g.tax) g.tax = newRecord<taxPopup>();
  return *g.tax;
}

// PlayerNum is checked when a game is loaded.
Player& taxPlayer(Game& g) { return *g.state->playerAt(g.state->PlayerNum); }

Result<void> taxrateFrameDraw(Game& g) {
  if (auto r = drawTaxRatePopup(g); !r) return r;
  return engine::TogglePages(*g.e);
}

}  // namespace

Result<void> loadTaxRatePopup(Game& g) {
  taxPopup& t = tax(g);
  for (int i = 0; i < 6; ++i) {
    auto p = picture(g, kTaxrateMainPups, 62 + i);
    if (!p) return fail(p.error());
    t.rates[static_cast<std::size_t>(i)] = *p;
  }
  auto ok = picture(g, kTaxrateMainPups, 68);
  if (!ok) return fail(ok.error());
  t.ok = *ok;
  auto bg = picture(g, kTaxrateMainPups, 69);
  if (!bg) return fail(bg.error());
  t.bg = *bg;
  return {};
}

Result<void> addTaxRateFields(Game& g) {
  engine::Engine& e = *g.e;
  taxPopup& t = tax(g);
  const std::string label = eStr(g, 12);
  // The button gets a bare pointer to its picture; the shared pointer in the record has to keep
  // that picture alive while the field exists.
  auto ok = engine::AddButtonField(e, 237, 254, label, t.ok.get(), eStr(g, 135), 40);
  if (!ok) return fail(ok.error());
  t.okF = *ok;
  for (std::size_t i = 0; i < 6; ++i) {
    // All six buttons share t.rate as their group variable, so it must stay at one address while
    // the fields exist.
    auto f =
        engine::AddMultiButtonField(e, kRateX[i], 198, label, t.rates[i].get(), &t.rate,
                                    static_cast<std::int16_t>(10 * i), 41, eStr(g, kRateKeys[i]));
    if (!f) return fail(f.error());
    t.rateF[i] = *f;
  }
  return {};
}

Result<void> drawTaxRatePopup(Game& g) {
  engine::Engine& e = *g.e;
  mainPopups& mp = *g.mp;
  taxPopup& t = tax(g);
  // Without a request for a full redraw this does nothing. Otherwise the map is drawn first and
  // the popup's background over it.
  if (mp.fullDraw || g.fullDrawScreen) {
    g.ms->drawToBack = true;
    if (auto r = mainpupsTestedExecuteAutofunction(g); !r) return r;
    mp.fullDraw = true;
    if (t.bg) {
      if (auto r = engine::Draw(e, 0, 0, *t.bg); !r) return r;
    }
    e.V.CopyOffToBack();
    mp.fullDraw = false;
  }
  return {};
}

void evaluateTaxRateInput(Game& g, std::int64_t input, bool& done) {
  taxPopup& t = tax(g);
  Player& p = taxPlayer(g);
  // OK stores the rate without recalculating, since picking a rate has already done that. Any
  // other nonzero input, even one that is no rate button, stores and recalculates; 0 changes
  // nothing.
  if (input == t.okF) {
    done = true;
    p.TaxRate = static_cast<std::uint8_t>(t.rate);
  } else if (input != 0) {
    p.TaxRate = static_cast<std::uint8_t>(t.rate);
    doPlayerColonyCalculations(g, g.state->PlayerNum);
    g.mp->fullDraw = true;
  }
  if (g.fullDrawScreen) g.mp->fullDraw = true;
}

Result<void> taxRatePopup(Game& g) {
  engine::Engine& e = *g.e;
  mainPopups& mp = *g.mp;
  taxPopup& t = tax(g);
  auto c = g.exe->bytes(kTaxrateLabelColours, 8);
  engine::ColorSet colours{};
  std::copy_n(c.begin(), std::min<std::size_t>(c.size(), 8), colours.begin());
  // Starting from the player's present rate means that OK at once writes back the same value.
  t.rate = taxPlayer(g).TaxRate;
  mp.lastScanned = -1;
  if (e.text) e.text->P.SetStyleShadow(1, colours, 1);
  if (auto r = loadTaxRatePopup(g); !r) return r;
  if (auto r = doPopupSetup(g, -1, *t.bg); !r) return r;
  e.f.SetHelpList(helpListAt(g, kTaxHelp, 1));
  e.f.AssignAutoFunction([&g] { return drawTaxRatePopup(g); }, 1);
  // Saved before the popup adds its own fields, so that the entry holds those of the screen
  // beneath.
  mp.fieldSaves.push_back(engine::SaveFieldStats(e));
  if (auto r = addTaxRateFields(g); !r) return r;
  if (auto r = taxrateFrameDraw(g); !r) return r;
  e.V.SetRefreshDifferential();
  bool done = false;
  while (!done) {
    auto in = engine::getInput(e);
    if (!in) return fail(in.error());
    auto scanned = engine::ScanInput(e);
    if (!scanned) return fail(scanned.error());
    evaluateTaxRateInput(g, *in, done);
    e.V.SetPageOff();
    if (auto r = taxrateFrameDraw(g); !r) return r;
  }
  doPopupCleanup(g);
  return {};
}

}  // namespace starmantle::game
