/*
 * Runs the landing as one loop: the star and orbit come from screenData, a hidden field over the
 * whole screen waits for a click, and one drawing routine paints the animation, prints the
 * planet's lines and starts or fades sounds by the frame number. That routine also serves as the
 * engine's auto function while the landing is up. The colony screen state keeps the planet, the
 * field and the voice slots between frames, and the fullDraw flag tells the drawing to build its
 * background first.
 */
#include "game/colony/colony_landing.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "game/colony/buildq.h"
#include "game/colony/colony_helpers.h"
#include "game/colony/colony_input.h"
#include "game/colony/colony_pop.h"
#include "game/colony/colony_screen.h"
#include "game/colony/colony_screen_state.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/main_menu.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/poplimits.h"
#include "game/galaxy/services.h"
#include "game/report/services.h"
#include "game/turn/services.h"
#include "game/turn/turn_buildings.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kColonyArchive = 0x182979;  // "COLONY.LBX"
constexpr std::uint32_t kJoinLanguage4 = 0x179DCC;
constexpr int kLandingAnimation = 6;

// E-string numbers in the order of the values stored in the save, so a Size of 2 reads string 371.
// Reordering an entry would change the text of existing planets.
constexpr std::array<int, 5> kSizes{683, 480, 371, 360, 323};
constexpr std::array<int, 10> kClimates{539, 719, 720, 721, 722, 399, 501, 184, 723, 303};
constexpr std::array<int, 5> kMinerals{684, 423, 685, 450, 686};
constexpr std::array<int, 3> kGravities{687, 688, 689};

// E-string n of a table by an index from the save; empty outside it.
template <std::size_t N>
std::string named(Game& g, const std::array<int, N>& table, int i) {
  if (i < 0 || i >= static_cast<int>(N)) return {};
  return eStr(g, table[static_cast<std::size_t>(i)]);
}

// Specials 12 to 15 take the four strings just below the others: 11 gives 697 + 11 = 708, 12 gives
// 693 and 15 gives 696.
int specialName(int special) { return special <= 11 ? 697 + special : 693 + (special - 12); }

Result<void> printPlanetData(Game& g, int planet) {
  setColonyFontTo(g, 4);
  for (const planetDataLine& l : planetDataLines(g, planet)) {
    auto r = l.wrapped ? g.e->text->PrintParagraph(20, l.y, 599, l.text, 0)
                       : g.e->text->Print(20, l.y, l.text);
    if (!r) return r;
  }
  return {};
}

Result<void> drawColonyLandingScreen(Game& g, gfx::Picture& anim) {
  engine::Engine& e = *g.e;
  const State& s = *g.state;
  colonyScreenState& cs = *g.cscr;
  e.V.SetPageOff();
  // The background is built once and copied to the back page; later calls draw just the animation
  // and what belongs to its frame, until fullDraw is set again.
  if (g.col->fullDraw) {
    e.V.Fill(0, 0, 639, 479, 0);
    // Picture 1 goes down first and picture 0 over it, so the order matters. A null picture is
    // passed over.
    for (int code : {1, 0}) {
      auto pic = cAnimsColony(g, code);
      if (!pic) return fail(pic.error());
      if (*pic) {
        if (auto r = engine::Draw(e, 0, 0, **pic); !r) return r;
      }
    }
    setColonyFontTo(g, 4);
    if (auto r = e.text->PrintCentered(319, 10, fmtE(g, 229, {planetName(g, cs.planet)})); !r)
      return r;
    e.V.CopyOffToBack();
    e.V.SetRefreshStencil();
    g.col->fullDraw = false;
  }
  if (auto r = engine::Draw(e, 0, 0, anim); !r) return r;
  // Read after the draw, so the planet data and the sounds go by the frame number the picture
  // holds once it has been drawn.
  const int frame = static_cast<std::int16_t>(anim.CurrentFrame);
  if (landingShowsPlanetData(frame, anim.Frames)) {
    if (auto r = printPlanetData(g, cs.planet); !r) return r;
  }
  const landingSound ls = landingSoundAt(frame);
  if (ls.fade >= 0) {
    // The slots start at 0, so the range test also skips a fade whose slot has had no sound put
    // into it.
    const int v = cs.landSound[static_cast<std::size_t>(ls.fade)];
    if (v >= 1 && v <= 16 && e.snd.on) e.snd.FadeoutSound(v, 2);
  }
  if (ls.play >= 0) cs.landSound[static_cast<std::size_t>(ls.into)] = zelPlaySound(g, ls.play);
  (void)s;
  return {};
}

Result<void> landingAddFields(Game& g) {
  auto f = engine::AddHiddenField(*g.e, 0, 0, 639, 479, eStr(g, 12), -1);
  if (!f) return fail(f.error());
  g.cscr->fields[0] = static_cast<int>(*f);
  return {};
}

}  // namespace

// Sound 58 starts in slots 0 and 1 on frames 1 and 2. Sound 57 takes slots 2 and 3 on frames 57
// and 62, fading slots 0 and 1 in turn.
landingSound landingSoundAt(int frame) {
  switch (frame) {
    case 1:
      return {58, 0, -1};
    case 2:
      return {58, 1, -1};
    case 57:
      return {57, 2, 0};
    case 62:
      return {57, 3, 1};
    default:
      return {};
  }
}

bool landingShowsPlanetData(int frame, int frames) { return frame >= frames - 2; }

std::vector<planetDataLine> planetDataLines(Game& g, int planet) {
  const State& s = *g.state;
  const Planet& p = s.planet(planet);
  const std::string name = planetName(g, planet);
  std::vector<planetDataLine> out;
  const bool colonised = p.Colony >= 0;
  if (colonised) {
    const Colony& c = s.colony(p.Colony);
    out.push_back({40, fmtE(g, 40, {name, save::CString(s.player(c.Owner).RaceName)})});
  } else {
    out.push_back({40, fmtE(g, 70, {name})});
  }
  // A colony carries its own climate, which is used in place of the planet's.
  const int climate = colonised ? s.colony(p.Colony).Climate : p.Climate;
  // Without a colony, a planet of a type other than 3 has nothing more to tell, so the list ends
  // at two lines.
  if (!colonised && p.Type != 3) {
    out.push_back({60, eStr(g, 306)});
    return out;
  }
  const std::string size = named(g, kSizes, p.Size), clim = named(g, kClimates, climate);
  const std::string join = g.settings.Data[210] == 4
                               ? cSprintf(cFormat(g.exe->cstring(kJoinLanguage4)), {size, clim})
                               : fmtE(g, 45, {size, clim});
  out.push_back({60, join, true});
  // The maximum is worked out for PlayerNum, who need not be the colony's owner.
  out.push_back(
      {80,
       fmtE(g, 31, {CArg{std::int64_t{planetMaxPopulationForPlayer(g, planet, s.PlayerNum)}}})});
  out.push_back({100, fmtE(g, 374, {named(g, kMinerals, p.Minerals)})});
  out.push_back({120, named(g, kGravities, p.Gravity)});
  // 0 means no special, and the upper bound keeps specialName within its strings.
  if (p.Special != 0 && p.Special <= 15)
    out.push_back({140, fmtE(g, 70, {eStr(g, specialName(p.Special))}), true});
  return out;
}

// The new colony is already in the count, so 1 means it stands alone; colonies of any owner count.
// The setting must be on as well.
bool landingOffersStarName(Game& g, int star) {
  const State& s = *g.state;
  int n = 0;
  for (std::int16_t p : s.star(star).Planets) {
    if (p >= 0 && s.planet(p).Colony >= 0) ++n;
  }
  return n == 1 && g.settings.Data[6] != 0;
}

Result<void> colonyLandingScreen(Game& g) {
  engine::Engine& e = *g.e;
  State& s = *g.state;
  colonyScreenState& cs = *g.cscr;
  setColonyFontTo(g, 3);
  if (auto r = loadColonyScreenSeg(g); !r) return r;
  e.V.ClipOff();
  cs.starHandle = g.screenData[0];
  cs.orbitN = g.screenData[1];
  // The clamp only guards the index into the five orbits; orbitN itself keeps the value it was
  // given.
  cs.planet = s.star(cs.starHandle).Planets[static_cast<std::size_t>(std::clamp(cs.orbitN, 0, 4))];
  cs.valid = true;
  cs.sysStar = cs.starHandle;
  cs.display = 0;
  cs.usingPal = true;
  g.colonyHandle = cs.planet >= 0 ? s.planet(cs.planet).Colony : -1;
  if (g.colonyHandle < 0) {
    // Nothing landed: the colony screen shows the planet's description.
    g.currentScreen = 1;
    cs.usingPal = false;
    return {};
  }
  if (g.ms) g.ms->galaxyMap.colonyPalette = true;
  auto anim = picture(g, g.exe->cstring(kColonyArchive), kLandingAnimation);
  if (!anim) return fail(anim.error());
  gfx::Picture& a = **anim;

  if (auto r = engine::FastFadeOut(e); !r) return r;
  e.V.SetPageOff();
  e.V.Fill(0, 0, 639, 479, 0);
  // The palette is loaded and darkened while the screen is faded out; run() fades it in once the
  // first frame is drawn.
  if (auto r = updateColonyPalette(g); !r) return r;
  if (auto r = engine::darken(e, 100); !r) return r;
  engine::ClearPaletteChanges(e, 0, 255);

  resetFieldArrays(g);
  engine::ClearFields(e);
  if (auto r = landingAddFields(g); !r) return r;
  g.col->fullDraw = true;
  const engine::AutoFunction kept = e.f.GetAutoFunction();
  // The lambda refers to the local picture, so it must be taken off before this function returns;
  // leave() does that and puts the kept one back.
  e.f.AssignAutoFunction([&g, &a] { return drawColonyLandingScreen(g, a); }, 1);
  cs.landSound.fill(0);
  auto leave = [&] {
    e.f.DeactivateAutoFunction();
    e.f.PutAutoFunction(kept);
    cs.usingPal = false;
    if (g.ms) g.ms->galaxyMap.colonyPalette = false;
  };
  auto run = [&]() -> Result<void> {
    if (auto r = drawColonyLandingScreen(g, a); !r) return r;
    if (auto r = engine::FastFadeIn(e); !r) return r;
    e.V.SetRefreshStencil();
    const Colony& c = s.colony(g.colonyHandle);
    // Occupation 4 is a policy still open. The question comes only when a conquered colonist is in
    // place, and the colony is worked out again with the answer.
    if (c.Occupation == 4 && sumColonists(g, g.colonyHandle, -1, -1, -1, 1) > 0) {
      if (auto r = occupationPolicyPopup(g); !r) return r;
      colonyCalculation(g, g.colonyHandle);
    }
    for (;;) {
      engine::MarkTime(e);
      engine::ClearFields(e);
      if (auto r = landingAddFields(g); !r) return r;
      if (auto r = drawColonyLandingScreen(g, a); !r) return r;
      if (auto r = engine::TogglePages(e); !r) return r;
      auto input = engine::getInput(e);
      if (!input) return fail(input.error());
      if (auto r = engine::ScanInput(e); !r) return fail(r.error());
      if (auto r = engine::ReleaseTime(e, 1); !r) return r;
      if (*input != 0) break;
    }
    if (auto r = resetFieldMode(g); !r) return r;
    engine::ClearFields(e);
    // Off before the name popup, so that the landing is not drawn while the popup is up.
    e.f.DeactivateAutoFunction();
    for (int v : cs.landSound) {
      if (v >= 1 && v <= 16 && e.snd.on) e.snd.FadeoutSound(v, 10);
    }
    if (landingOffersStarName(g, cs.starHandle)) {
      if (auto r = changeStarNamePopup(g, 177, 125, cs.starHandle, false); !r)
        return fail(r.error());
    }
    return {};
  };
  // Errors inside run() come back as its result, so leave() restores the shared state before the
  // error is passed on.
  auto r = run();
  leave();
  if (!r) return r;
  g.currentScreen = 1;
  return {};
}

}  // namespace starmantle::game
