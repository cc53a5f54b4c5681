/*
 * Reports the outcome of a bombing and prepares the return to the previous screen.
 * colonyBombingScreen shows the text built by bombingSummaryText in a box when an engine is
 * present, then points the game and the colony screen state at the bombed colony. A popup error is
 * logged and does not stop that second part.
 */
#include "game/colony/colony_bombing.h"

#include "game/colony/colony_helpers.h"
#include "game/colony/colony_screen_state.h"
#include "game/colony/services.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/galaxy/fleetbox.h"
#include "game/report/services.h"
#include "game/turn/turn_bombing.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kBuildingLanguage4 = 0x179D94;
constexpr std::uint32_t kEmptiedLanguage4 = 0x179DAB;
constexpr int kMaxLines = 15;

}  // namespace

Result<std::string> bombingSummaryText(Game& g, const bombHits& h) {
  State& s = *g.state;
  auto fmt = [&g](int n, std::initializer_list<CArg> args) {
    return cSprintf(cFormat(eStr(g, n)), args);
  };
  auto num = [](std::int64_t v) { return CArg{v}; };
  const bool language4 = g.settings.Data[210] == 4;
  // A missing colony gives planet -1 and an empty name, so the summary can still be built.
  const Colony* c = s.colonyAt(h.Colony);
  const int planet = c != nullptr ? c->Planet : -1;
  const std::string name = planet >= 0 ? planetName(g, planet) : std::string();
  std::string t = fmt(51, {name, raceName(g, h.Attacker)});
  int lines = 1;
  if (h.PopKilled != 0) t += fmt(29, {num(h.PopKilled)}), lines = 2;
  if (h.MarinesKilled != 0) t += fmt(24, {num(h.MarinesKilled)}), ++lines;
  if (h.ArmorKilled != 0) t += fmt(17, {num(h.ArmorKilled)}), ++lines;
  if (h.Accident != 0) t += fmt(27, {num(h.BioPopKilled)}), ++lines;
  // The header and up to four loss lines come first, so between 10 and 14 destroyed buildings fit
  // before the limit of 15. Further ones are left out without notice.
  for (int id = 0; id <= 48 && lines < kMaxLines; ++id) {
    if (h.Destroyed[static_cast<std::size_t>(id)] == 0) continue;
    auto building = techName(g, 295 + id);
    if (!building) return fail(building.error());
    const std::string format = language4 ? g.exe->cstring(kBuildingLanguage4) : eStr(g, 55);
    t += cSprintf(cFormat(format), {*building});
    ++lines;
  }
  // Added without checking the limit, so this line appears even after a full list.
  if (h.Emptied != 0) {
    const std::string format = language4 ? g.exe->cstring(kEmptiedLanguage4) : eStr(g, 55);
    t += cSprintf(cFormat(format), {name});
  }
  return t;
}

Result<void> doSummaryStringPopup(Game& g, const bombHits& hits) {
  setColonyFontTo(g, 4);
  auto text = bombingSummaryText(g, hits);
  if (!text) return fail(text.error());
  return doTextBox(g, eStr(g, 498), *text, 0);
}

void colonyBombingScreen(Game& g, const bombHits& hits) {
  if (g.e) {
    if (auto r = doSummaryStringPopup(g, hits); !r)
      Logf(g, "Colony_Bombing_Screen_: {}", r.error().text());
  }
  State& s = *g.state;
  g.colonyHandle = hits.Colony;
  // Without a valid colony and planet the screen state keeps its earlier values, though
  // colonyHandle has already changed.
  if (const Colony* c = s.colonyAt(hits.Colony); c != nullptr && c->Planet >= 0) {
    const Planet& p = s.planet(c->Planet);
    colonyScreenState& cs = *g.cscr;
    cs.planet = c->Planet;
    cs.starHandle = p.Star;
    cs.orbitN = p.Orbit;
  }
  g.currentScreen = g.returnScreen;
}

}  // namespace starmantle::game
