#include "game/galaxy/mainscreen_loop.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/galaxy/fleetbox.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/mapview.h"
#include "game/galaxy/services.h"
#include "game/galaxy/sysdisplay.h"

namespace starmantle::game {
namespace {

struct helpArea {
  std::int16_t id, x1, y1, x2, y2;
};
constexpr std::array<helpArea, 15> kHelp{{{284, 542, 24, 616, 41},
                                          {285, 237, 0, 320, 20},
                                          {286, 541, 45, 617, 119},
                                          {288, 541, 121, 617, 193},
                                          {290, 541, 195, 617, 268},
                                          {291, 541, 270, 617, 342},
                                          {292, 541, 344, 617, 418},
                                          {293, 13, 428, 79, 473},
                                          {294, 91, 428, 155, 473},
                                          {295, 166, 428, 231, 473},
                                          {300, 236, 425, 307, 479},
                                          {297, 311, 428, 381, 475},
                                          {298, 385, 428, 454, 475},
                                          {299, 461, 428, 527, 475},
                                          {296, 542, 426, 618, 479}}};
constexpr helpArea kPlayerLightsHelp{303, 73, 0, 156, 19};
constexpr helpArea kNetworkHelp{302, 418, 0, 519, 19};

engine::HelpEntry entry(const helpArea& a) { return {a.id, a.x1, a.y1, a.x2, a.y2}; }

}  // namespace

std::vector<engine::HelpEntry> mainScreenHelpEntries(Game& g) {
  std::vector<engine::HelpEntry> list;
  for (const helpArea& a : kHelp) list.push_back(entry(a));
  if (g.gameType == 1 || g.gameType == 2) list.push_back(entry(kPlayerLightsHelp));
  if (g.gameType == 2) list.push_back(entry(kNetworkHelp));
  if (g.state->MoveableBoxes[2].Content > g.ms->boxOffFlag[2]) {
    for (const engine::HelpEntry& h : fleetBoxHelpEntries(g)) list.push_back(h);
  }
  return list;
}

void setMainScreenHelpList(Game& g) { g.e->f.SetHelpList(mainScreenHelpEntries(g)); }

Result<void> addMapFields(Game& g) {
  engine::Engine& e = *g.e;
  mainScreenState& ms = *g.ms;
  mainScreenFields& f = ms.fields;
  auto set = [](std::int64_t& handle, Result<std::int64_t> r) -> Result<void> {
    if (!r) return fail(r.error());
    handle = *r;
    return {};
  };
  if (ms.zoomIn) {
    setMainScreenFieldsToNull(g);
    // The panel's fields too, so that no handle of the map's table is
    // mistaken for a zoom-mode field.
    for (std::int64_t* h : {&f.treasury, &f.commandPoints, &f.food, &f.freighters, &f.resrch,
                            &f.exitGame, &f.whole, &f.planets, &f.leaders})
      *h = kNoMainField;
    if (auto r =
            set(f.zoomIn, engine::AddButtonField(e, 244, 428, "", ms.zoomInButton.get(), "+", 40));
        !r)
      return r;
    if (auto r = set(f.zoomOut,
                     engine::AddButtonField(e, 244, 455, "", ms.zoomOutButton.get(), "-", 40));
        !r)
      return r;
    return set(f.whole, engine::AddHiddenField(e, 0, 0, 639, 479, "", 0));
  }
  struct button {
    std::int64_t* handle;
    int x, y;
    gfx::Picture* pic;
    const char* key;
    int sound;
  };
  for (const button& b : {button{&f.game, 249, 5, ms.gameButton.get(), "G", 41},
                          button{&f.next, 544, 441, ms.nextButton.get(), "T", 40},
                          button{&f.zoomIn, 244, 428, ms.zoomInButton.get(), "+", 40},
                          button{&f.zoomOut, 244, 455, ms.zoomOutButton.get(), "-", 40}}) {
    if (auto r = set(*b.handle, engine::AddButtonField(e, b.x, b.y, "", b.pic, b.key, b.sound)); !r)
      return r;
  }
  struct irregular {
    std::int64_t* handle;
    int x1, y1, x2, y2;
    gfx::Picture* pic;
    int dx, dy;
    const char* key;
  };
  for (const irregular& b :
       {irregular{&f.colonies, 17, 434, 79, 471, ms.coloniesButton.get(), 0, 425, "C"},
        irregular{&f.planets, 91, 434, 154, 471, ms.planetsButton.get(), 0, 425, "P"},
        irregular{&f.fleets, 167, 434, 230, 471, ms.fleetsButton.get(), 0, 425, "F"},
        irregular{&f.leaders, 312, 435, 379, 471, ms.leadersButton.get(), 306, 425, "L"},
        irregular{&f.races, 386, 435, 453, 471, ms.racesButton.get(), 306, 425, "R"},
        irregular{&f.info, 462, 435, 526, 471, ms.infoButton.get(), 306, 425, "I"}}) {
    if (auto r = set(*b.handle, engine::AddIrregularButtonField(e, b.x1, b.y1, b.x2, b.y2, "",
                                                                b.pic, b.dx, b.dy, b.key, 40));
        !r)
      return r;
  }
  struct hidden {
    std::int64_t* handle;
    int y1, y2;
  };
  for (const hidden& h :
       {hidden{&f.treasury, 49, 119}, hidden{&f.commandPoints, 122, 192}, hidden{&f.food, 197, 267},
        hidden{&f.freighters, 270, 340}, hidden{&f.resrch, 344, 415}}) {
    if (auto r = set(*h.handle, engine::AddHiddenField(e, 545, h.y1, 613, h.y2, "", 41)); !r)
      return r;
  }
  if (auto r = addMoveableBoxFields(g); !r) return r;
  f.debug = kNoMainField;
  if (auto r = set(f.exitGame, engine::AddMultiHotKeyField(e, "Q")); !r) return r;
  return set(f.grid, engine::AddGridField(e, 22, 22, 1, 1, 506, 400, &g.gridX, &g.gridY, 0));
}

void zoomOut(Game& g, std::int16_t x, std::int16_t y) {
  State& s = *g.state;
  mainScreenState& ms = *g.ms;
  const int old = zoomLevel(s);
  ms.zoomCount = static_cast<std::int16_t>(std::min<int>(ms.zoomCount + 1, s.MaxZoomCount));
  const int scale = scaleOfZoomLevel(s, ms.zoomCount);
  if (scale == s.MaxMapScale) ms.farX = ms.farY = ms.midX = ms.midY = ms.nearX = ms.nearY = 0;
  s.CurMapScale = static_cast<std::int16_t>(scale);
  const int now = zoomLevel(s);
  auto v16 = [](int v) { return static_cast<std::int16_t>(v); };
  s.CurMapX = v16(s.CurMapX - (now - old) * 506 / 4);
  s.CurMapY = v16(s.CurMapY - (now - old) * 400 / 4);
  s.CurMapX = v16(std::min<int>(s.CurMapX, (s.MaxMapScale - s.CurMapScale) * 506 / 10));
  s.CurMapY = v16(std::min<int>(s.CurMapY, (s.MaxMapScale - s.CurMapScale) * 400 / 10));
  s.CurMapX = std::max<std::int16_t>(s.CurMapX, 0);
  s.CurMapY = std::max<std::int16_t>(s.CurMapY, 0);
  if (s.CurMapScale == s.MaxMapScale) s.CurMapX = s.CurMapY = 0;
  s.CurMapX = v16(std::min<int>(s.CurMapX, (s.MapMaxX - 640) * s.CurMapScale / 10));
  s.CurMapY = v16(std::min<int>(s.CurMapY, s.MapMaxY - s.CurMapScale * 400 / 10));
  ms.drawToBack = true;
  getNewParalaxXYs(g, static_cast<std::int16_t>(s.CurMapX - x),
                   static_cast<std::int16_t>(s.CurMapY - y), 1);
}

}  // namespace starmantle::game
