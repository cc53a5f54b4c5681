// The popup frame that small popups share over any screen, the tick pacing
// of popups, and the info box of a star special.
#include <algorithm>
#include <chrono>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/field_draw.h"
#include "engine/input_scan.h"
#include "engine/text.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/mapview.h"
#include "game/galaxy/popup_frame.h"
#include "game/galaxy/services.h"
#include "game/galaxy/stars.h"
#include "gfx/picture.h"
#include "host/system.h"
#include "lbx/archive.h"

namespace starmantle::game {

namespace {

constexpr const char* kMainPups = "MAINPUPS.LBX";
constexpr std::uint32_t kSpecialTitleColours = 0xC6E1E;
constexpr std::uint32_t kSpecialNames = 0x18F9B8;
constexpr std::size_t kMaxSpecialDesc = 600;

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

int popupStar(Game& g, int star) {
  if (star != -1) return star;
  const State& s = *g.state;
  const int home = s.player(s.PlayerNum).HomePlanet;
  return home <= 0 ? 0 : s.planet(home).Star;
}

Result<void> doPopupSetup(Game& g, int star, const gfx::Picture& pic) {
  engine::Engine& e = *g.e;
  mainPopups& mp = *g.mp;
  if (g.currentScreen != kScreenMain) mp.explodeOff = true;
  mp.refreshMode = e.V.RefreshMode();
  e.V.SetRefreshStencil();
  const auto w = static_cast<std::int16_t>(pic.Width), h = static_cast<std::int16_t>(pic.Height);
  mp.x = 320 - w / 2;
  mp.y = 240 - h / 2;
  mp.popupW = w;
  mp.popupH = h;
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
  switch (mp.autofunctionCtr) {
    case 0:
      mp.saved = e.f.GetAutoFunction();
      if (auto r = mp.saved.Run(); !r) return r;
      if ((mp.explodeOff || !starOnScreen(g, star)) && !mp.noFlicker) {
        if (auto r = engine::TogglePages(e); !r) return r;
        mp.fullDraw = true;
        if (auto r = mp.saved.Run(); !r) return r;
      }
      mp.autofunctionCtr = 1;
      break;
    case 1:
      mp.saved2 = e.f.GetAutoFunction();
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
  mp.noFlicker = false;
  mp.fullDraw = true;
  return {};
}

void doPopupCleanup(Game& g) {
  engine::Engine& e = *g.e;
  mainPopups& mp = *g.mp;
  mp.popupW = 0;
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
  e.V.CopyBackToOff();
  g.fullDrawScreen = true;
  setRefresh(e.V, mp.refreshMode);
  mp.explodeOff = false;
  e.f.DeactivateHelpList();
}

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

Result<void> mainpupsTestedExecuteAutofunction(Game& g) {
  mainPopups& mp = *g.mp;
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
    mp.autofunctionCtr = 2;
    if (!r) return r;
  }
  g.fullDrawScreen = false;
  g.ms->dontDrawToBack = false;
  return {};
}

Result<void> paceTicks(Game& g, std::int64_t startTick, std::int64_t n) {
  host::System& sys = *g.sys;
  while (engine::ticksOf(sys.Elapsed().count()) - startTick < n) {
    if (auto r = sys.Sleep(std::chrono::milliseconds(5)); !r) return r;
  }
  return {};
}

Result<std::string> systemSpecialDesc(Game& g, int special) {
  mainPopups& mp = *g.mp;
  if (!mp.specialDesc.empty()) return mp.specialDesc;
  const std::string name = eStr(g, 368);
  auto arc = archive(g, name);
  if (!arc) return fail(arc.error());
  auto table = (*arc)->Table(special);
  if (!table) return failWrap(name, table.error());
  if (table->Count < 1) return failf("{} entry {}: no record", name, special);
  auto rec = table->Data.subspan(
      0, std::min<std::size_t>(table->Data.size(), static_cast<std::size_t>(table->Size)));
  std::string text;
  for (std::size_t i = 0; i < std::min(rec.size(), kMaxSpecialDesc) && rec[i] != 0; ++i)
    text.push_back(static_cast<char>(rec[i]));
  mp.specialDesc = std::move(text);
  return mp.specialDesc;
}

Result<std::shared_ptr<gfx::Picture>> systemSpecialAnim(Game& g, int star, int special) {
  mainPopups& mp = *g.mp;
  if (!mp.specialAnim) {
    const int entry = special == 9 ? 16 + star % 5 : special + 4;
    auto p = picture(g, kMainPups, entry);
    if (!p) return fail(p.error());
    mp.specialAnim = *p;
  }
  if (!mp.specialFrame) {
    auto p = picture(g, kMainPups, 0);
    if (!p) return fail(p.error());
    mp.specialFrame = *p;
  }
  return mp.specialAnim;
}

Result<void> drawSpecialInfoPopup(Game& g, int x, int y, gfx::Picture& anim,
                                  const std::string& title, const std::string& desc) {
  engine::Engine& e = *g.e;
  mainPopups& mp = *g.mp;
  if (!mp.specialFrame) {
    auto p = picture(g, kMainPups, 0);
    if (!p) return fail(p.error());
    mp.specialFrame = *p;
  }
  gfx::Picture& frame = *mp.specialFrame;
  e.V.Fill(x + 3, y + 3, x + frame.Width - 3, y + frame.Height - 3, 0);
  if (auto r = engine::Draw(e, x, y, frame); !r) return r;
  if (auto r = engine::Draw(e, x + 4, y + 4, anim); !r) return r;
  if (!e.text) return {};
  auto c = g.exe->bytes(kSpecialTitleColours, 8);
  engine::ColorSet colours{};
  std::copy_n(c.begin(), std::min<std::size_t>(c.size(), 8), colours.begin());
  e.text->P.SetStyleShadow(1, colours, 0);
  if (auto r = e.text->PrintCentered(x + 222, y + 10, title); !r) return r;
  return e.text->PrintParagraph(x + 120, y + 23, 205, desc, 2);
}

Result<std::string> specialName(Game& g, int special) {
  return eStringAt(g, kSpecialNames + 4 * static_cast<std::uint32_t>(special));
}

}  // namespace starmantle::game
