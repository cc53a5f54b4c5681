// Stand-ins for colony management until that area is built, each doing the
// least its callers need. The area's issue deletes this file.
#include "engine/engine.h"
#include "game/colony/colony_bldg.h"
#include "game/colony/colony_breakdown.h"
#include "game/colony/colony_helpers.h"
#include "game/colony/colony_pop.h"
#include "game/colony/colony_screen.h"
#include "game/colony/colony_screen_state.h"
#include "game/colony/services.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"

namespace starmantle::game {

// Stand-ins: the planet choice popups decline, the landing shows nothing.
Result<int> newColonySelectionPopup(Game& g, int star, int mode) {
  Logf(g, "planet choice at star {} (mode {}) is not ported", star, mode);
  return -1;
}
Result<int> newOutpostSelectionPopup(Game& g, int star) {
  Logf(g, "outpost choice at star {} is not ported", star);
  return -1;
}
Result<void> colonyLandingScreen(Game& g) {
  Log(g, "colony landing is not ported");
  return {};
}

// Stand-in of the colony screen's drawing: the frame and surface pictures,
// roads, plots and satellites on a full draw; then the production, job and
// morale rows and a lifted cluster.
Result<void> drawColonyScreen(Game& g) {
  engine::Engine& e = *g.e;
  colonyScreenState& cs = *g.cscr;
  colonyGlobals& cg = *g.col;
  e.V.SetPageOff();
  if (g.fullDrawScreen) g.fullDrawScreen = false, cg.fullDraw = true;
  const int colony = g.colonyHandle;
  if (cg.fullDraw) {
    e.V.Fill(0, 0, 639, 479, 0);
    for (int code : {1, 0}) {
      auto pic = cAnimsColony(g, code);
      if (!pic) return fail(pic.error());
      if (auto r = engine::Draw(e, 0, 0, **pic); !r) return r;
    }
    if (auto r = drawRoadList(g); !r) return r;
    if (cs.valid) {
      for (std::uint32_t k = 0; k < 36; ++k) {
        const int c = g.exe->u8(0xBA7CC + 2 * k), r = g.exe->u8(0xBA7CD + 2 * k);
        if (c > 5 || r > 5) continue;
        if (auto d = drawVeggieCR(g, c, r, true); !d) return d;
        const int id = cs.surf.bldgs[static_cast<std::size_t>(c * 6 + r)];
        if (id <= 0 || id > 48) continue;
        auto pic = cacheLoadBldg(g, c, r, id);
        if (!pic) return fail(pic.error());
        if (auto d = engine::Draw(e, 0, 0, **pic); !d) return d;
      }
      for (int i = 0; i < 10; ++i) {
        const int id = cs.surf.satellites[static_cast<std::size_t>(i)];
        if (id == -1) continue;
        auto pic = satelliteAnims(g, satelliteKind(id));
        if (!pic) return fail(pic.error());
        if (auto d = engine::Draw(e, i % 2 == 0 ? 295 + 50 * i : 295 - 50 * i, 162, **pic); !d)
          return d;
      }
    }
    e.V.CopyOffToBack();
    e.V.SetRefreshStencil();
    cg.fullDraw = false;
  }
  if (!cs.valid) return {};
  static constexpr std::array<std::pair<int, int>, 4> kRows{{{3, 32}, {0, 64}, {1, 94}, {2, 124}}};
  for (auto [resource, y] : kRows) {
    if (auto r = drawColonyProdBoth(g, colony, resource, 128, y, 301, 20, false); !r) return r;
  }
  for (int job = 0; job < 3; ++job) {
    const auto j = static_cast<std::size_t>(job);
    const popRowRef row{&cs.popRef[42 * j], &cs.popCount[j], &cs.popCoord[j], &cs.jobF[j]};
    if (auto r = doColonyInfoPopStuffForPop(g, colony, job, kPopDraw, 310, 62 + 30 * job, 510, true,
                                            row);
        !r)
      return fail(r.error());
  }
  if (auto r = drawInfoMoraleBoth(g, colony, 310, 33, 510, false); !r) return r;
  if (cs.fieldMode == 1) {
    const engine::Point at = engine::Pointer(e);
    return drawCluster(g, static_cast<int>(at.X), static_cast<int>(at.Y));
  }
  return {};
}

// Stand-in of the colony screen's input: Return, the breakdown boxes, and
// lifting and dropping colonists on the job rows.
Result<bool> colonyEvaluateInput(Game& g, std::int64_t& input, std::int64_t) {
  colonyScreenState& cs = *g.cscr;
  const auto& f = cs.fields;
  const int colony = g.colonyHandle;
  if (input == 0) return true;
  if (input == f[kCfReturn] || input == f[kCfReturnKey]) {
    input = f[kCfReturn];
    return true;
  }
  using show = Result<void> (*)(Game&, int);
  static constexpr std::array<std::pair<int, show>, 5> kBoxes{
      {{kCfMorale, &showMorale},
       {kCfBC, &showBCProduction},
       {kCfFood, &showFoodProduction},
       {kCfIndustry, &showIndustryProduction},
       {kCfResearch, &showResearchProduction}}};
  for (auto [slot, box] : kBoxes) {
    if (input != f[static_cast<std::size_t>(slot)] || !cs.valid) continue;
    if (auto r = resetFieldMode(g); !r) return fail(r.error());
    if (auto r = box(g, colony); !r) return fail(r.error());
    restoreColonyControl(g);
    return true;
  }
  for (int job = 0; job < 3; ++job) {
    const auto j = static_cast<std::size_t>(job);
    if (input != cs.jobF[j] || !cs.valid) continue;
    if (cs.fieldMode == 0) {
      const popRowRef row{&cs.popRef[42 * j], &cs.popCount[j], &cs.popCoord[j], &cs.jobF[j]};
      auto p = doColonyInfoPopStuffForPop(g, colony, job, kPopAtField, 310, 62 + 30 * job, 510,
                                          true, row);
      if (!p) return fail(p.error());
      if (*p < 0) return true;
      if (auto r = getCluster(g, colony, *p); !r) return fail(r.error());
      if (g.col->clusterN != -1) cs.fieldMode = 1;
    } else {
      if (auto r = sendCluster(g, colony, job); !r) return fail(r.error());
      if (g.col->clusterN == -1) cs.fieldMode = 0;
      restoreColonyControl(g);
    }
    return true;
  }
  return true;
}

Result<void> doInformationalAndDecisionPopups(Game& g) {
  logOnce(g, "Do_Informational_And_Decision_Popups_ is not ported: no occupation question");
  return {};
}

}  // namespace starmantle::game
