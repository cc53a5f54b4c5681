// The star-system chooser of an audience: a small galaxy map over the
// audience whose stars are hot spots; the system under the pointer is
// described, and only a system the giver may surrender and that does not
// hold its capital can be chosen.
#include "game/diplomacy/system_chooser.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/glass.h"
#include "engine/input_scan.h"
#include "engine/line.h"
#include "engine/text.h"
#include "game/ai/services.h"
#include "game/colony/colony_helpers.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/diplomacy/audience.h"
#include "game/diplomacy/audience_record.h"
#include "game/diplomacy/demands.h"
#include "game/diplomacy/relations.h"
#include "game/diplomacy/texts.h"
#include "game/galaxy/galaxymap.h"
#include "game/galaxy/main_screen_state.h"

namespace starmantle::game {

namespace {

constexpr std::uint32_t kSystemChooserNormalColours = 0x180DCC;
constexpr std::uint32_t kSystemChooserHighlightColours = 0x180DD4;
constexpr std::uint32_t kSystemChooserSpecialColours = 0x180DDC;
constexpr std::uint32_t kPlanetLine = 0x178AB0;  // size, climate
constexpr std::uint32_t kSizeNames = 0x192BE0;
constexpr std::uint32_t kClimateNames = 0x18F990;
// The hot spots and the drawn map both use this rectangle, so a star is picked where it is seen.
// The frame and tint in drawDiplomacySystem repeat it as plain numbers (10 + 180 = 190, and a
// frame of 182 by 112 one pixel outside) and must change with it.
constexpr int kMapX = 10, kMapY = 171, kMapW = 180, kMapH = 110;
constexpr int kCapital = 9;

font::Colors systemChooserColoursAt(Game& g, std::uint32_t address) {
  font::Colors c{};
  auto b = g.exe->bytes(address, c.size());
  std::copy_n(b.begin(), c.size(), c.begin());
  return c;
}

// The star line and the population line, rewritten for the star.
Result<void> describe(Game& g, int star) {
  diplomacyScreenState& d = dipScreen(g);
  diplomacySystem& sys = d.sys;
  State& s = *g.state;
  int population = 0;
  // Counts the giver's colonies alone, as other empires may have colonies at the same star.
  coloniesAt(s, star, sys.giver, [&](const Colony& c) { population += c.PopCount; });
  sys.population = static_cast<std::int16_t>(population);
  // The pattern is read from the archive again for each star, because the filled line overwrites
  // millionColon and its substitution byte is then gone. The same holds for xStarSystem below.
  auto m = textMessage(g, kZavtext2, 56, 30);
  if (!m) return fail(m.error());
  // The position of an argument decides which byte it fills: the population goes in for 0x82, and
  // the star in the second call for 0x81.
  auto pop = decodeTextMessage(g, *m, -1, -1, -1, population, -1, -1, -1, 30);
  if (!pop) return fail(pop.error());
  d.texts.millionColon = *pop;
  auto x = textMessage(g, kZavtext2, 58, 35);
  if (!x) return fail(x.error());
  auto name = decodeTextMessage(g, *x, -1, star, -1, -1, -1, -1, -1, 35);
  if (!name) return fail(name.error());
  d.texts.xStarSystem = *name;
  return {};
}

}  // namespace

int diplomacySystemScan(Game& g, int S, int P) {
  State& s = *g.state;
  diplomacySystem& sys = dipScreen(g).sys;
  // Cleared before the early return, so a star without a colony of the player does not keep the
  // planets or capital of the star scanned before.
  sys.planetN = 0;
  sys.homeworld = -1;
  const Star& st = s.star(S);
  // ColonyOwners has one bit for each player. With the value 5, player 2 gives (5 >> 2) & 1 = 1
  // and goes on, while player 1 gives 0 and the star's owner is returned.
  if (P < 0 || P >= 8 || ((st.ColonyOwners >> P) & 1) == 0) return st.Owner;
  // Empty orbits, planets without a colony and colonies of others are skipped, so the list is
  // packed from index 0 and holds at most five planets.
  for (int slot = 0; slot < 5; ++slot) {
    const int planet = st.Planets[static_cast<std::size_t>(slot)];
    if (planet < 0) continue;
    const int c = s.planet(planet).Colony;
    if (c < 0 || s.colony(c).Owner != P) continue;
    sys.planets[static_cast<std::size_t>(sys.planetN++)] = static_cast<std::int16_t>(planet);
    if (s.colony(c).Buildings[kCapital] != 0) sys.homeworld = static_cast<std::int16_t>(planet);
  }
  return P;
}

// Each pass reads the input, describes the star under the pointer, handles a click and then draws.
// A click on a star ends the loop only if the giver has a colony there, may surrender it to the
// receiver and does not have its capital there. Other clicks on stars leave the chooser open.
Result<int> diplomacySystemDisplay(Game& g, int G, int R, bool demanding) {
  engine::Engine& e = *g.e;
  State& s = *g.state;
  diplomacyScreenState& d = dipScreen(g);
  diplomacySystem& sys = d.sys;
  galaxyMapState& m = g.ms->galaxyMap;
  // The screen number and the palette flag are borrowed for the map and put back after the loop.
  const int screen = g.currentScreen;
  const bool palette = m.colonyPalette;
  g.currentScreen = 6;
  m.colonyPalette = true;
  // Set before the drawing function is registered, since the system's text is drawn from the giver
  // and receiver kept here.
  sys.giver = G;
  sys.receiver = R;
  s.StarBgIndex = 0;
  e.f.DeactivateHelpList();
  if (!(g.gameType > 1 && isHuman(s, d.ambassador)))
    e.f.SetHelpList({{demanding ? 609 : 616, 0, 0, 639, 479}});
  engine::ClearFields(e);
  e.f.AssignAutoFunction([&g] { return drawDiplomacySystemDisplay(g); }, 2);
  e.f.ActivateAutoFunction();
  auto prompt = textMessage(g, kZavtext2, demanding ? 63 : 55, 250);
  if (!prompt) return fail(prompt.error());
  // The receiver fills the bytes for the first empire (0x80, 0x86) and the giver those for the
  // second (0x84, 0x87).
  auto filled = decodeTextMessage(g, *prompt, R, -1, -1, -1, G, -1, -1, 250);
  if (!filled) return fail(filled.error());
  d.message = *filled;
  // scanFlag is -1 for nothing, 1000 for the cancel button, and otherwise the star's number plus
  // 1.
  sys.scanFlag = -1;
  engine::ClearFields(e);
  sys.fields.clear();
  const int stars = std::clamp<int>(s.NumStars, 0, kMaxStars);
  // One field is added for each star, in star order, because starOf takes a field's position in
  // sys.fields as the star's number. Skipping a star here would shift those after it.
  for (int i = 0; i < stars; ++i) {
    const auto [x, y] = galaxyMapStarXY(g, i, kMapX, kMapY, kMapW, kMapH, 0, 0, false);
    // With keys on, star 0 gets A and star 25 gets Z. Later stars have no key and need the
    // pointer.
    const std::string key = g.diploKeys && i < 26 ? std::string(1, static_cast<char>('A' + i)) : "";
    auto f = engine::AddHiddenField(e, x, y, x + 5, y + 5, key, -1);
    if (!f) return fail(f.error());
    sys.fields.push_back(*f);
  }
  auto cancel = engine::AddHiddenField(e, 15, 139, 157, 162, g.diploKeys ? "0" : "", -1);
  if (!cancel) return fail(cancel.error());
  int result = -1;
  for (;;) {
    engine::MarkTime(e);
    sys.scanFlag = -1;
    auto c = engine::getInput(e);
    if (!c) return fail(c.error());
    auto under = engine::ScanInput(e);
    if (!under) return fail(under.error());
    const std::int64_t dd = *under;
    g.ms->galaxyMapScannedStar = -1;
    sys.scannedStar = -1;
    sys.scanFlag = static_cast<std::int16_t>(dd);
    auto starOf = [&](std::int64_t field) {
      auto it = std::ranges::find(sys.fields, field);
      return it == sys.fields.end() ? -1 : static_cast<int>(it - sys.fields.begin());
    };
    if (dd <= 0) {
      sys.scanFlag = -1;
    } else if (dd == *cancel) {
      sys.scanFlag = 1000;
    } else if (const int st = starOf(dd); st >= 0 && diplomacySystemScan(g, st, G) == G) {
      sys.scanFlag = static_cast<std::int16_t>(st + 1);
      g.ms->galaxyMapScannedStar = static_cast<std::int16_t>(st);
      sys.scannedStar = static_cast<std::int16_t>(st);
      if (auto r = describe(g, st); !r) return fail(r.error());
    } else {
      sys.scanFlag = -1;
    }
    // Both ways out leave result at -1.
    if (*c == *cancel || d.net.escPressed == 1) break;
    if (*c != 0) {
      // The scan below refills the planets for the clicked star, which need not be the one
      // described above. Dropping the text for this frame keeps the two from mixing, and the next
      // pass describes the star afresh.
      sys.scanFlag = -1;
      const int st = starOf(*c);
      // The order matters: homeworld belongs to the clicked star only after diplomacySystemScan
      // has run.
      if (st >= 0 && diplomacySystemScan(g, st, G) == G && maySurrenderStar(s, st, G, R) &&
          sys.homeworld == -1) {
        result = st;
        break;
      }
    }
    if (auto r = drawDiplomacySystemDisplay(g); !r) return fail(r.error());
    if (auto r = engine::TogglePages(e); !r) return fail(r.error());
    if (auto r = engine::ReleaseTime(e, 2); !r) return fail(r.error());
  }
  engine::ClearFields(e);
  e.f.DeactivateAutoFunction();
  m.colonyPalette = palette;
  g.currentScreen = screen;
  return result;
}

// Runs both as the engine's auto function and from the chooser's loop. The background goes first,
// then the map, then the text on top.
Result<void> drawDiplomacySystemDisplay(Game& g) {
  engine::Engine& e = *g.e;
  diplomacySystem& sys = dipScreen(g).sys;
  if (auto r = drawDiplomacySynchMode(g); !r) return r;
  if (auto r = drawDiplomacySystem(g); !r) return r;
  if (!e.text) return {};
  font::Printer& p = e.text->P;
  p.SetStyleShadow(4, systemChooserColoursAt(g, kSystemChooserNormalColours), 1);
  if (auto r = e.text->Print(10, 117, dipScreen(g).texts.chooseSystem); !r) return r;
  if (sys.scanFlag == 1000) {
    p.SetStyleShadow(4, systemChooserColoursAt(g, kSystemChooserHighlightColours), 1);
    // The value 1000 is used up here. Left in place, it would reach the test below and be drawn as
    // star 999.
    sys.scanFlag = -1;
  }
  if (auto r = e.text->Print(18, 141, dipScreen(g).texts.systemCancel); !r) return r;
  if (sys.scanFlag != -1) return drawDiplomacySystemText(g, sys.scanFlag - 1, sys.homeworld);
  return {};
}

Result<void> drawDiplomacySystem(Game& g) {
  engine::Engine& e = *g.e;
  engine::Box(e.V, 9, 170, 182, 112, 1, 251);
  engine::TintFill(e, 10, 171, 190, 280, 0);
  return drawGalaxyMapBox(g, nullptr, kMapX, kMapY, kMapW, kMapH, 0, 0, 0, 0, 4, 0);
}

// The special colours mark a system that cannot be chosen, for either reason. The added words
// appear only when maySurrenderStar refuses; a capital is marked on its planet's line instead.
Result<void> drawDiplomacySystemText(Game& g, int S, int capital) {
  engine::Engine& e = *g.e;
  if (!e.text) return {};
  State& s = *g.state;
  diplomacyScreenState& d = dipScreen(g);
  diplomacySystem& sys = d.sys;
  font::Printer& p = e.text->P;
  bool special = capital != -1;
  std::string line = d.texts.xStarSystem;
  if (!maySurrenderStar(s, S, sys.giver, sys.receiver)) {
    special = true;
    line += d.texts.unsurrenderabl;
  }
  const font::Colors colours = systemChooserColoursAt(g, special ? kSystemChooserSpecialColours : kSystemChooserNormalColours);
  p.SetStyleShadow(4, colours, 1);
  if (auto r = e.text->Print(10, 287, line); !r) return r;
  p.SetStyleShadow(3, colours, 1);
  if (auto r = e.text->Print(10, 309, d.texts.millionColon); !r) return r;
  const std::string format = g.exe->cstring(kPlanetLine);
  // The lines run from 323 in steps of 14, so a fifth planet stands at 379.
  for (int i = 0; i < std::min<int>(sys.planetN, 5); ++i) {
    const int planet = sys.planets[static_cast<std::size_t>(i)];
    const Planet& pl = s.planet(planet);
    std::string text = cSprintf(
        format, {psEString(g, kSizeNames, pl.Size), psEString(g, kClimateNames, pl.Climate)});
    // A capital of -1 matches nothing, since the scan stores no negative planet.
    if (planet == capital) text += d.texts.homeworld;
    if (auto r = e.text->Print(10, 323 + 14 * i, text); !r) return r;
  }
  return {};
}

}  // namespace starmantle::game
