// The popup frame that small popups share over any screen, the tick pacing
// of popups, and the info box of a star special.
#include <algorithm>
#include <chrono>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/field_draw.h"
#include "engine/input_scan.h"
#include "engine/text.h"
#include "game/ai/services.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/fleet/services.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/mapview.h"
#include "game/galaxy/popup_frame.h"
#include "game/galaxy/services.h"
#include "game/galaxy/stars.h"
#include "game/galaxy/sysdisplay.h"
#include "game/galaxy/system_display.h"
#include "gfx/picture.h"
#include "host/system.h"
#include "lbx/archive.h"

namespace starmantle::game {

namespace {

constexpr const char* kMainpupsMainPups = "MAINPUPS.LBX";
constexpr std::uint32_t kSpecialTitleColours = 0xC6E1E;
constexpr std::uint32_t kSpecialNames = 0x18F9B8;
constexpr std::size_t kMaxSpecialDesc = 600;
constexpr std::uint32_t kDiscoveryTextColours = 0xC6E2E;
constexpr const char* kBuffer0 = "BUFFER0.LBX";
constexpr int kSystemBox = 73;
constexpr std::int8_t kMaroonedHero = 8;

// Missing bytes leave the remaining colours at 0.
engine::ColorSet exeColours(Game& g, std::uint32_t at) {
  auto c = g.exe->bytes(at, 8);
  engine::ColorSet colours{};
  std::copy_n(c.begin(), std::min<std::size_t>(c.size(), 8), colours.begin());
  return colours;
}

// The popup's corner from the system display box's picture, as the frame
// centres it.
Result<std::pair<std::int64_t, std::int64_t>> discoveryCorner(Game& g) {
  auto p = cached(g, kBuffer0, kSystemBox);
  if (!p) return fail(p.error());
  const auto w = static_cast<std::int16_t>((*p)->Width),
             h = static_cast<std::int16_t>((*p)->Height);
  // Centres on a 640 x 480 screen: a picture of 300 x 200 lands at (170, 140).
  return std::pair<std::int64_t, std::int64_t>{320 - w / 2, 240 - h / 2};
}

// Any mode other than the two named ones falls back to a full refresh.
void setRefresh(engine::Video& v, std::int64_t mode) {
  if (mode == engine::kRefreshStencil) {
    v.SetRefreshStencil();
  } else if (mode == engine::kRefreshDifferential) {
    v.SetRefreshDifferential();
  } else {
    v.SetRefreshFull();
  }
}

}  // namespace

// -1 stands for the current player's home star. A HomePlanet of 0 or less gives star 0.
int popupStar(Game& g, int star) {
  if (star != -1) return star;
  const State& s = *g.state;
  const int home = s.player(s.PlayerNum).HomePlanet;
  return home <= 0 ? 0 : s.planet(home).Star;
}

// Prepares the shared frame for a popup: saves what doPopupCleanup needs, centres the popup, drops
// old input and paints the backdrop. The popup must install its own draw function only afterwards,
// because the one active now is saved as the backdrop's.
Result<void> doPopupSetup(Game& g, int star, const gfx::Picture& pic) {
  engine::Engine& e = *g.e;
  mainPopups& mp = *g.mp;
  if (g.currentScreen != kScreenMain) mp.explodeOff = true;
  // Read before the switch to stencil refresh, so that cleanup can restore the caller's mode.
  mp.refreshMode = e.V.RefreshMode();
  e.V.SetRefreshStencil();
  const auto w = static_cast<std::int16_t>(pic.Width), h = static_cast<std::int16_t>(pic.Height);
  mp.x = 320 - w / 2;
  mp.y = 240 - h / 2;
  mp.popupW = w;
  mp.popupH = h;
  // Resolves -1 first, so starN and sysDispStar hold a real star number.
  star = popupStar(g, star);
  mp.starN = static_cast<std::int16_t>(star);
  mp.sysDispStar = star;
  engine::clearPressFlags(e);
  engine::SetInputDelay(e, 3);
  engine::SetMouseList(e, engine::defaultPointerList());
  engine::checkMouseShape(e);
  e.V.ResetWindow();
  e.V.ClipOff();
  e.V.CopyOffToBack();
  e.V.SetPageOff();
  if (!mp.explodeOff && starOnScreen(g, star)) {
    const save::Star& st = g.state->star(star);
    centerMap(g, st.X, st.Y);
  }
  // autofunctionCtr is the nesting depth. At 0 the screen's draw goes into saved; at 1 the open
  // popup's draw goes into saved2. At 2 both slots are taken and nothing more is saved.
  switch (mp.autofunctionCtr) {
    case 0:
      mp.saved = e.f.GetAutoFunction();
      if (auto r = mp.saved.Run(); !r) return r;
      // The second run after the flip paints the other page too, so both pages show the same
      // backdrop. noFlicker suppresses it.
      if ((mp.explodeOff || !starOnScreen(g, star)) && !mp.noFlicker) {
        if (auto r = engine::TogglePages(e); !r) return r;
        mp.fullDraw = true;
        if (auto r = mp.saved.Run(); !r) return r;
      }
      mp.autofunctionCtr = 1;
      break;
    case 1:
      mp.saved2 = e.f.GetAutoFunction();
      // The screen is painted first and the outer popup over it. The flag is set again in between
      // because a draw may clear it, as drawDiscoveryPopup does.
      mp.fullDraw = true;
      if (auto r = mp.saved.Run(); !r) return r;
      mp.fullDraw = true;
      if (auto r = mp.saved2.Run(); !r) return r;
      mp.autofunctionCtr = 2;
      break;
    default:
      break;
  }
  if (!mp.explodeOff) {
    if (auto r = engine::drawVisibleFieldsOn(e, false); !r) return r;
    if (g.settings.Data[4] != 0 && mp.fieldSaves.empty())
      logOnce(g, "Draw_Exploding_Plasma_Box_ is not ported");
  }
  // noFlicker holds for one setup only, while fullDraw makes the popup's first draw repaint its
  // backdrop.
  mp.noFlicker = false;
  mp.fullDraw = true;
  return {};
}

// Undoes one doPopupSetup. With two popups open, the first call puts saved2 back and lowers the
// depth to 1; the next restores the screen's own draw and returns to 0.
void doPopupCleanup(Game& g) {
  engine::Engine& e = *g.e;
  mainPopups& mp = *g.mp;
  mp.popupW = 0;
  // The saves form a stack, so the last popup to push its fields is the first to get the earlier
  // ones back.
  if (!mp.fieldSaves.empty()) {
    engine::RestoreFieldStats(e, mp.fieldSaves.back());
    mp.fieldSaves.pop_back();
  }
  e.f.DeactivateAutoFunction();
  if (mp.autofunctionCtr == 1) {
    e.f.PutAutoFunction(mp.saved);
    mp.autofunctionCtr = 0;
  } else if (mp.autofunctionCtr == 2) {
    e.f.PutAutoFunction(mp.saved2);
    mp.autofunctionCtr = 1;
  }
  // The back page holds the picture without the popup, so copying it removes the popup; the flag
  // then asks the screen for a complete draw.
  e.V.CopyBackToOff();
  g.fullDrawScreen = true;
  setRefresh(e.V, mp.refreshMode);
  mp.explodeOff = false;
  e.f.DeactivateHelpList();
}

// For popups that ended without doPopupCleanup: a depth left above 0 would make the next
// doPopupSetup take the screen for an outer popup and run a stale draw function.
void resetPopupFrame(Game& g) {
  if (!g.mp) return;
  mainPopups& mp = *g.mp;
  mp.autofunctionCtr = 0;
  mp.fieldSaves.clear();
  mp.saved = {};
  mp.saved2 = {};
  mp.showing.clear();
  mp.popupW = 0;
  mp.explodeOff = false;
  mp.noFlicker = false;
  mp.agentSelecting = false;
}

// Repaints what lies beneath the current popup by running the saved draws. At depth 0 it runs
// nothing and only clears the flags, which ends the recursion when a popup's draw calls back in
// here.
Result<void> mainpupsTestedExecuteAutofunction(Game& g) {
  mainPopups& mp = *g.mp;
  // Set before each run, since a draw may clear these flags when it finishes.
  auto flags = [&] {
    g.fullDrawScreen = true;
    mp.fullDraw = true;
    g.ms->dontDrawToBack = true;
  };
  if (mp.autofunctionCtr == 1) {
    flags();
    if (auto r = mp.saved.Run(); !r) return r;
  } else if (mp.autofunctionCtr == 2) {
    // The outer popup's draw runs as a backdrop here and must not redraw
    // its own backdrop again.
    mp.autofunctionCtr = 0;
    flags();
    auto r = mp.saved.Run();
    if (r) {
      flags();
      r = mp.saved2.Run();
    }
    // The depth comes back before the error check, so a failed draw can't leave it at 0.
    mp.autofunctionCtr = 2;
    if (!r) return r;
  }
  g.fullDrawScreen = false;
  g.ms->dontDrawToBack = false;
  return {};
}

// Works on the star set by doPopupSetup, and sets up the system display before adding its fields.
// Without a close button closeField keeps its former value.
Result<void> addPopupSystemDisplayFields(Game& g, bool withClose) {
  mainPopups& mp = *g.mp;
  const int star = mp.sysDispStar;
  if (auto r = initSystemDisplay(g, star); !r) return r;
  std::int16_t drag = -1, close = -1, box = -1;
  if (auto r = addSystemDisplayPopupFields(g, star, static_cast<int>(mp.x), static_cast<int>(mp.y),
                                           0, 0, drag, withClose ? &close : nullptr, box);
      !r)
    return r;
  if (withClose) mp.closeField = close;
  return {};
}

// Waits until n ticks have passed since startTick, in sleeps of 5 ms. If they already have, it
// returns at once, so time spent drawing counts towards the wait.
Result<void> paceTicks(Game& g, std::int64_t startTick, std::int64_t n) {
  host::System& sys = *g.sys;
  while (engine::ticksOf(sys.Elapsed().count()) - startTick < n) {
    if (auto r = sys.Sleep(std::chrono::milliseconds(5)); !r) return r;
  }
  return {};
}

Result<std::string> systemSpecialDesc(Game& g, int special) {
  mainPopups& mp = *g.mp;
  // The kept text isn't tied to a special, so it must be cleared when another one is shown, as
  // newSystemDiscoveryPopup does.
  if (!mp.specialDesc.empty()) return mp.specialDesc;
  const std::string name = eStr(g, 368);
  auto arc = archive(g, name);
  if (!arc) return fail(arc.error());
  auto table = (*arc)->Table(special);
  if (!table) return failWrap(name, table.error());
  if (table->Count < 1) return failf("{} entry {}: no record", name, special);
  // Takes the first record only, and no more of it than the entry really holds. The text ends at a
  // zero byte or after 600 characters.
  auto rec = table->Data.subspan(
      0, std::min<std::size_t>(table->Data.size(), static_cast<std::size_t>(table->Size)));
  std::string text;
  for (std::size_t i = 0; i < std::min(rec.size(), kMaxSpecialDesc) && rec[i] != 0; ++i)
    text.push_back(static_cast<char>(rec[i]));
  mp.specialDesc = std::move(text);
  return mp.specialDesc;
}

// Like the description, the pictures stay loaded until they are reset, whatever star or special is
// passed next.
Result<std::shared_ptr<gfx::Picture>> systemSpecialAnim(Game& g, int star, int special) {
  mainPopups& mp = *g.mp;
  if (!mp.specialAnim) {
    // Special 9 varies by star over entries 16 to 20: star 7 gives 16 + 2 = 18. The others have
    // one entry each, so special 3 uses entry 7.
    const int entry = special == 9 ? 16 + star % 5 : special + 4;
    auto p = picture(g, kMainpupsMainPups, entry);
    if (!p) return fail(p.error());
    mp.specialAnim = *p;
  }
  if (!mp.specialFrame) {
    auto p = picture(g, kMainpupsMainPups, 0);
    if (!p) return fail(p.error());
    mp.specialFrame = *p;
  }
  return mp.specialAnim;
}

Result<void> drawSpecialInfoPopup(Game& g, int x, int y, gfx::Picture& anim,
                                  const std::string& title, const std::string& desc) {
  engine::Engine& e = *g.e;
  mainPopups& mp = *g.mp;
  // Loads the frame itself, as a caller may bring its own animation without going through
  // systemSpecialAnim.
  if (!mp.specialFrame) {
    auto p = picture(g, kMainpupsMainPups, 0);
    if (!p) return fail(p.error());
    mp.specialFrame = *p;
  }
  gfx::Picture& frame = *mp.specialFrame;
  // The inside is cleared first, then the frame and the animation go on top; another order would
  // wipe out one of them.
  e.V.Fill(x + 3, y + 3, x + frame.Width - 3, y + frame.Height - 3, 0);
  if (auto r = engine::Draw(e, x, y, frame); !r) return r;
  if (auto r = engine::Draw(e, x + 4, y + 4, anim); !r) return r;
  if (!e.text) return {};
  e.text->P.SetStyleShadow(1, exeColours(g, kSpecialTitleColours), 0);
  // The title is centred over the paragraph, which starts at 120 and is 205 wide: 120 + 102 = 222.
  if (auto r = e.text->PrintCentered(x + 222, y + 10, title); !r) return r;
  return e.text->PrintParagraph(x + 120, y + 23, 205, desc, 2);
}

Result<std::string> specialName(Game& g, int special) {
  // The names are found through entries four bytes apart, so special 3 sits 12 bytes in.
  return eStringAt(g, kSpecialNames + 4 * static_cast<std::uint32_t>(special));
}

// Text, animation and name are all fetched before drawing begins, so a failed load leaves no
// half-drawn box.
Result<void> drawSystemSpecialPopup(Game& g, int x, int y, int special, int star) {
  auto desc = systemSpecialDesc(g, special);
  if (!desc) return fail(desc.error());
  auto anim = systemSpecialAnim(g, star, special);
  if (!anim) return fail(anim.error());
  auto name = specialName(g, special);
  if (!name) return fail(name.error());
  return drawSpecialInfoPopup(g, x, y, **anim, *name, *desc);
}

Result<void> addDiscoveryFields(Game& g) {
  if (auto r = addPopupSystemDisplayFields(g, false); !r) return r;
  return addOfficerGainsLevelFields(g);
}

void evaluateDiscoveryInput(Game& g, std::int64_t input, std::int64_t scanned) {
  systemDisplay& sd = *g.sd;
  const systemDisplayScan scan = scanSystemDisplayFields(g, scanned, input);
  sd.shipScanned = static_cast<std::int16_t>(scan.scannedNode);
  // iconScanned changes only while something is hovered and otherwise keeps the last icon.
  if (scan.scannedNode >= 0) sd.iconScanned = static_cast<std::int16_t>(scan.icon);
}

// Serves both as the popup loop's draw and as its auto function. The backdrop is repainted only on
// a full draw and then copied to the back page, from which doPopupCleanup later restores the
// screen.
Result<void> drawDiscoveryPopup(Game& g) {
  engine::Engine& e = *g.e;
  mainPopups& mp = *g.mp;
  const State& s = *g.state;
  e.V.SetPageOff();
  if (mp.fullDraw || g.fullDrawScreen) {
    if (auto r = mainpupsTestedExecuteAutofunction(g); !r) return r;
    e.V.CopyOffToBack();
    mp.fullDraw = false;
    g.fullDrawScreen = false;
  }
  const int star = mp.sysDispStar;
  const std::string title = cSprintf(eStr(g, 456), {save::CString(s.star(star).Name)});
  auto corner = discoveryCorner(g);
  if (!corner) return fail(corner.error());
  // Set again on each draw, because mp.x and mp.y are shared and another popup's doPopupSetup
  // moves them.
  mp.x = corner->first;
  mp.y = corner->second;
  const int x = static_cast<int>(mp.x), y = static_cast<int>(mp.y);
  if (auto r = drawSystemDisplayPopup(g, star, true, title, x, y, 0, 0); !r) return r;
  // The hero has a popup of his own, and 0 means there is no special or its box was dismissed.
  if (mp.special == 0 || mp.special == kMaroonedHero) return {};
  auto desc = systemSpecialDesc(g, mp.special);
  if (!desc) return fail(desc.error());
  auto anim = systemSpecialAnim(g, star, mp.special);
  if (!anim) return fail(anim.error());
  auto name = specialName(g, mp.special);
  if (!name) return fail(name.error());
  return drawSpecialInfoPopup(g, x + 6, y + 76, **anim, *name, *desc);
}

namespace {

// The marooned hero of the discovery's star joins or is dismissed; its
// popup opens over the discovery popup, which then goes on as before.
Result<void> maroonedHero(Game& g, int star) {
  engine::Engine& e = *g.e;
  mainPopups& mp = *g.mp;
  // Cleared before the popup opens, otherwise the discovery loop would start the hero again on its
  // next pass.
  mp.special = 0;
  // levelState is 1 if the hero can join and 2 if not; it must be set before the popup opens and
  // goes back to 0 afterwards.
  mp.levelState = 2;
  int leader = -1;
  if (maroonedHeroAtStarCanJoin(g, star, leader, g.state->PlayerNum)) mp.levelState = 1;
  const std::int64_t x = mp.x, y = mp.y;
  if (auto r = officerGainsLevelPopup(g, star, leader); !r) return r;
  mp.levelState = 0;
  // The hero's popup covered this one, so the corner is put back, a full repaint is requested and
  // the discovery draw is installed again.
  mp.fullDraw = true;
  mp.x = x;
  mp.y = y;
  e.f.AssignAutoFunction([&g] { return drawDiscoveryPopup(g); }, 1);
  return {};
}

}  // namespace

// Shows a star's system display with the special's info box over it and runs its own input loop
// until closed. A star out of range is logged and counts as success, so the caller simply goes on.
Result<void> newSystemDiscoveryPopup(Game& g, int star, std::int8_t special) {
  engine::Engine& e = *g.e;
  mainPopups& mp = *g.mp;
  if (star < 0 || star >= std::min<int>(g.state->NumStars, kMaxStars)) {
    logOnce(g, "New_System_Discovery_Popup_: star out of range");
    return {};
  }
  mp.sysDispStar = star;
  if (e.text) e.text->P.SetStyleShadow(1, exeColours(g, kDiscoveryTextColours), 1);
  // Drops the pictures and text of the previous discovery, which would otherwise be shown for this
  // one.
  mp.specialFrame.reset();
  mp.specialAnim.reset();
  mp.specialDesc.clear();
  mp.special = special;
  auto pic = cached(g, kBuffer0, kSystemBox);
  if (!pic) return fail(pic.error());
  // The remote control must not see the popup once it is gone, whichever
  // way it went.
  struct Unshow {
    mainPopups& mp;
    ~Unshow() { mp.showing.clear(); }
  } unshow{mp};
  if (auto r = doPopupSetup(g, star, **pic); !r) return r;
  e.V.CopyOffToBack();
  // Must follow doPopupSetup, which saves the caller's draw function; installed earlier, this one
  // would be saved as its own backdrop.
  e.f.AssignAutoFunction([&g] { return drawDiscoveryPopup(g); }, 1);
  e.f.DeactivateHelpList();
  // Pushed once here and popped once by doPopupCleanup, so the fields added below vanish with the
  // popup.
  mp.fieldSaves.push_back(engine::SaveFieldStats(e));
  systemDisplay& sd = *g.sd;
  // -1000 names no field, so no handle from an earlier display can match before the new ones are
  // added.
  sd.planetButtons.fill(-1000);
  sd.gateFields.fill(-1000);
  if (auto r = addDiscoveryFields(g); !r) return r;
  if (auto r = drawDiscoveryPopup(g); !r) return r;
  if (auto r = engine::TogglePages(e); !r) return r;
  mp.showing = "discovery";
  for (bool done = false; !done;) {
    if (auto r = engine::ReleaseTime(e, 2); !r) return r;
    engine::MarkTime(e);
    auto polled = engine::getInput(e);
    if (!polled) return fail(polled.error());
    std::int64_t input = *polled;
    auto scanned = engine::ScanInput(e);
    if (!scanned) return fail(scanned.error());
    // Input reaches the system display only when no special is pending. The hero opens his popup
    // at once, without waiting for a click.
    if (mp.special == 0) {
      evaluateDiscoveryInput(g, input, *scanned);
    } else if (mp.special == kMaroonedHero) {
      if (auto r = maroonedHero(g, star); !r) return r;
      input = 0;
    } else if (input != 0) {
      // The first input only dismisses the info box and is swallowed, so it can't also close the
      // popup; the full draw erases the box.
      mp.special = 0;
      mp.fullDraw = true;
      input = 0;
    }
    if (mp.special != 0 && g.fullDrawScreen) mp.fullDraw = true;
    if (auto r = drawDiscoveryPopup(g); !r) return r;
    if (auto r = engine::TogglePages(e); !r) return r;
    // With special 3, a first input of 5 clears the special and becomes 0, so the loop goes on; a
    // second 5 ends it. Negative input leaves the popup open.
    done = input > 0 && mp.special == 0;
  }
  doPopupCleanup(g);
  return {};
}

}  // namespace starmantle::game
