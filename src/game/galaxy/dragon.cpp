/*
 * Runs the popup in which a player may pay the dragon's bribe and pick another star for it on a
 * small map. dragonNewStarPopup chooses who answers; dragonPopupRun sets up pictures and fields,
 * then alternates between reading input, evaluating it and drawing a frame until a step is done.
 * The popup's state decides the text and what input means: 0 is the offer, 1 the choice of a star,
 * 2 too little money. The state, the hovered star and the field numbers live in g.drag, and the
 * asking player in g.mp.
 */
#include "game/galaxy/dragon.h"

#include <algorithm>
#include <optional>
#include <string>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/text.h"
#include "game/combat/services.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/fleet/services.h"
#include "game/galaxy/galaxymap.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/popup_frame.h"
#include "game/galaxy/services.h"
#include "game/netgame/services.h"
#include "gfx/picture.h"

namespace starmantle::game {

namespace {

constexpr const char* kMainPups = "MAINPUPS.LBX";
constexpr std::uint32_t kTextColours = 0xC6E76;
constexpr std::uint32_t kHelp = 0x18351A;
constexpr std::uint32_t kMinSpace = 0x183684;
// The small map inside the popup.
constexpr int kMapX = 302, kMapY = 156, kMapW = 148, kMapH = 94;

// The record is made on first use and then kept, so a new run has to reset what it depends on.
dragonPopup& drag(Game& g) {
  if (!g.drag) g.drag = newRecord<dragonPopup>();
  return *g.drag;
}

// This reads the player from mp.playerN, which must be set before a frame is drawn.
std::string emperorName(Game& g) {
  return save::CString(g.state->player(g.mp->playerN).EmperorName);
}

std::string starName(Game& g, int star) { return save::CString(g.state->star(star).Name); }

Result<void> frameDraw(Game& g) {
  if (auto r = drawDragonNewStarPopup(g); !r) return r;
  return engine::TogglePages(*g.e);
}

}  // namespace

std::int16_t dragonNewStarPopup(Game& g, int player, int star) {
  // During combat the combat interface answers, and the galaxy popup is not opened.
  if (g.combatUI) return static_cast<std::int16_t>(g.combatUI->dragonBribe(player, star));
  if (!g.e) {
    Logf(g, "Dragon_New_Star_Popup_ without a screen (step harness): no bribe");
    return -1;
  }
  auto r = dragonPopupRun(g, player, star);
  if (!r) raiseRunError(r.error());
  // Reading the value relies on raiseRunError not returning when the run has failed.
  return static_cast<std::int16_t>(*r);
}

Result<int> dragonPopupRun(Game& g, int player, int star) {
  engine::Engine& e = *g.e;
  mainPopups& mp = *g.mp;
  dragonPopup& d = drag(g);
  // The record outlives the popup, so the offer, star and hover of an earlier run must be cleared
  // before the first frame.
  d.state = 0;
  d.star = star;
  mp.playerN = player;
  d.hover = -1;
  // Every way out leaves the popup unnamed and no player asked.
  struct Leave {
    Game& g;
    ~Leave() {
      g.mp->showing.clear();
      g.mp->playerN = -1;
    }
  } leave{g};

  if (e.text) {
    auto c = g.exe->bytes(kTextColours, 8);
    engine::ColorSet colours{};
    // A short read copies fewer than eight bytes and leaves the other colours at zero.
    std::copy_n(c.begin(), std::min<std::size_t>(c.size(), 8), colours.begin());
    e.text->P.SetStyleShadow(1, colours, 1);
  }
  // The pictures come first because doPopupSetup is handed the background just loaded.
  for (auto [pic, entry] : {std::pair{&d.cancelPic, 70}, {&d.acceptPic, 71}, {&d.bg, 72}}) {
    auto p = picture(g, kMainPups, entry);
    if (!p) return fail(p.error());
    *pic = std::move(*p);
  }
  if (auto r = doPopupSetup(g, star, *d.bg); !r) return fail(r.error());
  e.f.AssignAutoFunction([&g] { return drawDragonNewStarPopup(g); }, 1);
  e.f.SetHelpList(helpListAt(g, kHelp, 1));
  mp.fieldSaves.push_back(engine::SaveFieldStats(e));
  galaxyMapState& m = g.ms->galaxyMap;
  m.gridField = kNoMainField;
  // Map fields from an earlier map are dropped before new ones are made. The star count is
  // clamped, so a bad value cannot ask for a negative or huge size.
  m.starField.assign(static_cast<std::size_t>(std::clamp<int>(g.state->NumStars, 0, kMaxStars)),
                     kNoMainField);
  if (auto r = addDragonNewStarFields(g); !r) return fail(r.error());
  if (auto r = frameDraw(g); !r) return fail(r.error());
  e.V.SetRefreshDifferential();
  // The name is set only after the first frame has been drawn and shown.
  mp.showing = "dragon";
  dragonStep step;
  while (!step.done) {
    // Both results are passed on: input is compared with the two buttons, and the map scan gets it
    // together with the scanned field.
    auto in = engine::getInput(e);
    if (!in) return fail(in.error());
    auto scanned = engine::ScanInput(e);
    if (!scanned) return fail(scanned.error());
    auto s = evaluateDragonNewStarInput(g, *in, *scanned, star);
    if (!s) return fail(s.error());
    step = *s;
    // A frame follows each evaluated input, including the one that ends the loop, so a change of
    // state or hover shows at once.
    e.V.SetPageOff();
    if (auto r = frameDraw(g); !r) return fail(r.error());
  }
  doPopupCleanup(g);
  e.f.DeactivateHelpList();
  return step.star;
}

Result<void> addDragonNewStarFields(Game& g) {
  engine::Engine& e = *g.e;
  dragonPopup& d = drag(g);
  const std::string label = eStr(g, 12);
  auto cancel = engine::AddButtonField(e, 186, 313, label, d.cancelPic.get(), eStr(g, 135), 40);
  if (!cancel) return fail(cancel.error());
  d.cancel = *cancel;
  // Accept exists only while the offer stands; in the other states the number stays at
  // kNoMainField and no button is made.
  d.accept = kNoMainField;
  if (d.state == 0) {
    auto accept = engine::AddButtonField(e, 381, 313, label, d.acceptPic.get(), eStr(g, 561), 40);
    if (!accept) return fail(accept.error());
    d.accept = *accept;
  }
  // These are the same map bounds that the drawing uses, so the click areas match the stars shown.
  return addGalaxyMapFields2(g, kMapX, kMapY, kMapW, kMapH, 0, 0, true);
}

Result<void> drawDragonNewStarPopup(Game& g) {
  engine::Engine& e = *g.e;
  mainPopups& mp = *g.mp;
  dragonPopup& d = drag(g);
  // The star name is printed on top of the finished picture, so a changed hover needs a full draw
  // to remove the old name.
  if (d.hover != d.shown) {
    mp.fullDraw = true;
    d.shown = d.hover;
  }
  if (mp.fullDraw || g.fullDrawScreen) {
    g.ms->drawToBack = true;
    if (auto r = mainpupsTestedExecuteAutofunction(g); !r) return r;
    if (d.bg) {
      if (auto r = engine::Draw(e, 0, 0, *d.bg); !r) return r;
    }
    // The branch may have been entered through g.fullDrawScreen alone, so the flag is set here for
    // the map drawing in either case.
    mp.fullDraw = true;
    // The map's box picture is the colony screen's twelfth button, which
    // is absent until that screen has been shown.
    if (auto r = drawGalaxyMapBox(g, nullptr, kMapX, kMapY, kMapW, kMapH, 0, 0, 0, 0, 0, 0); !r)
      return r;
    const std::string emperor = emperorName(g);
    std::string text;
    // The offer and the refusal for lack of money name the price, emperor and star, in that order;
    // the prompt to choose takes only the emperor.
    switch (d.state) {
      case 0:
        text = cSprintf(eStr(g, 555), {std::int64_t{kDragonBribe}, emperor, starName(g, d.star)});
        break;
      case 1:
        text = cSprintf(eStr(g, 464), {emperor});
        break;
      default:
        text = cSprintf(eStr(g, 583), {std::int64_t{kDragonBribe}, emperor, starName(g, d.star)});
        break;
    }
    if (e.text) {
      auto minSpace = g.exe->bytes(kMinSpace, 6);
      if (auto r =
              e.text->SqueezePrintFormattedParagraph(188, 288, 262, 35, text, 2, true, minSpace);
          !r)
        return r;
    }
    // The copy is taken before the hover name is printed, so the kept picture holds no name, and
    // frames without a change can skip everything above.
    e.V.CopyOffToBack();
    mp.fullDraw = false;
  }
  // The name is centred on the map, at 302 + 148 / 2 = 376, four rows below its lower edge at 250.
  // A hover of -1 prints nothing.
  if (d.hover >= 0 && e.text) return e.text->PrintCentered(376, 254, starName(g, d.hover));
  return {};
}

Result<dragonStep> evaluateDragonNewStarInput(Game& g, std::int64_t input, std::int64_t scanned,
                                              int star) {
  mainPopups& mp = *g.mp;
  dragonPopup& d = drag(g);
  dragonStep out;
  // The hover is cleared on each input and set again only over a star, so the name goes when the
  // pointer leaves.
  d.hover = -1;
  if (input == d.cancel) {
    // Cancelling leaves out.star at its default, which the run then returns as its result.
    out.done = true;
    return out;
  }
  if (input == d.accept) {
    // Exactly the price is enough. The money is only compared here, not taken from the player.
    d.state = g.state->player(mp.playerN).BC > kDragonBribe - 1 ? 1 : 2;
    mp.fullDraw = true;
  } else if (d.state == 1) {
    // The map responds only once the bribe is agreed. Kind 0 is a click on a star and kind 4 a
    // pointer resting on one.
    const galaxyMapInput in = scanGalaxyMapFields(g, scanned, input);
    if (in.kind == 0 && in.clicked != star) {
      out.star = in.clicked;
      out.done = true;
      return out;
    }
    // Choosing the star the dragon was already bound for is refused with a message, and the popup
    // stays open for another choice. The message box covers the popup, hence the full draw.
    if (in.kind == 0) {
      if (auto r = doTextBox(g, std::nullopt, eStr(g, 576), 0); !r) return fail(r.error());
      mp.fullDraw = true;
    } else if (in.kind == 4) {
      d.hover = static_cast<std::int16_t>(in.hovered);
    }
  }
  // A full redraw asked for by the screen is carried over to the popup's own flag, which
  // drawDragonNewStarPopup clears once it is done.
  if (g.fullDrawScreen) mp.fullDraw = true;
  return out;
}

}  // namespace starmantle::game
