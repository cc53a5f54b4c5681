/*
 * Gives an empire its evolution: either the prepared picks are copied in, or the race screen is
 * run so that they can be edited. The screen works on raceSelect(g).opt, where buttons hold
 * attribute levels and toggles hold abilities. Each round takes one input, applies it in
 * evolutionaryMutationInput, recounts the picks, then rebuilds the fields and redraws. The
 * starting levels and the budget are fixed before the first round and stay the same throughout,
 * while the previous round's buttons are carried along to recognise a second click. The caller's
 * picks are written after the player accepts.
 */
#include "game/galaxy/evolution.h"

#include <algorithm>
#include <optional>
#include <string>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "engine/text.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/user_box.h"
#include "game/design/services.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/services.h"
#include "game/newgame/race_select.h"
#include "game/newgame/services.h"
#include "game/report/services.h"

namespace starmantle::game {

namespace {

constexpr std::uint32_t kAcceptKey = 0x178F21;
// Marks a field that was not created; it is also an input value that must match nothing.
constexpr std::int64_t kNone = -1000;
// The lowest sum of drawback picks allowed; -10 itself still passes.
constexpr int kMostNegative = -10;
constexpr std::array<std::uint8_t, 8> kColours{0x8E, 0x9D, 0x9C, 0x9D, 0x9D, 0x9D, 0x9D, 0x9D};
// The attribute columns' left edges (and the right edge of the last), the
// rows' tops.
constexpr std::array<int, 4> kColumnX{80, 254, 442, 643};
constexpr std::array<int, 5> kRowY{72, 147, 222, 297, 372};
// Abilities that switch each other off.
constexpr std::array<std::pair<int, int>, 4> kPairs{{{0, 1}, {8, 9}, {10, 11}, {12, 13}}};

// The ability's pick: 10 + j below 4, 9 + j from 8 on (4..7 are never
// offered here).
int abilityPick(int j) { return j < 4 ? 10 + j : 9 + j; }

// Relies on calculateRacePicks setting opt.picks afresh. The extra picks are added on top each
// time, so calling calculateRacePicks alone would lose them.
void recount(Game& g) {
  calculateRacePicks(g);
  raceSelect(g).opt.picks = static_cast<std::int16_t>(raceSelect(g).opt.picks + kEvolutionPicks);
}

}  // namespace

Result<void> setupEvolutionaryUpgrade(Game& g, int player) {
  Player* p = g.state->playerAt(player);
  if (p == nullptr) return failf("Setup_Evolutionary_Upgrade_: player {}", player);
  if (p->Objective == 100) {
    const std::int8_t government = p->Picks[0];
    std::copy(p->Picks.begin() + 1, p->Picks.end(), p->BasePicks.begin() + 1);
    // The mask clears bit 0 of the government in the edited copy: 5 becomes 4 and 7 becomes 6.
    // Picks[0] keeps its full value.
    p->BasePicks[0] = static_cast<std::int8_t>(p->Picks[0] & 0x0E);
    if (g.e) {
      auto r = evolutionaryMutationScreen(g, p->BasePicks);
      // Restored before the error check so that a failed screen leaves the government intact too.
      // On failure Evolved is not set.
      p->Picks[0] = government;
      if (!r) return r;
    } else {
      logOnce(g, "Evolutionary_Mutation_Screen_ needs the screen: the picks stay as they were");
    }
    p->Picks[0] = government;
  } else {
    std::copy(p->BasePicks.begin() + 1, p->BasePicks.end(), p->Picks.begin() + 1);
  }
  p->Evolved = 1;
  return {};
}

racePicks startingLevels(Game& g, const racePicks& picks) {
  racePicks levels = picks;
  for (int i = 1; i <= 9; ++i) {
    auto& v = levels[static_cast<std::size_t>(i)];
    for (int level = 3; level >= 1; --level) {
      // A value equal to none of the three levels' values stays in the copy unchanged, so users of
      // the result must check for 1..3 before indexing costs with it.
      if (v == raceLevelValue(g, i, level)) v = static_cast<std::int8_t>(level);
    }
  }
  return levels;
}

Result<void> evolutionaryMutationScreen(Game& g, racePicks& picks) {
  engine::Engine& e = *g.e;
  raceSelectState& rs = raceSelect(g);
  raceOptState& o = rs.opt;
  rs.emActive = true;
  // Clears both flags on every way out, including the many early error returns below.
  struct Leave {
    raceSelectState& rs;
    ~Leave() { rs.emActive = rs.emShowing = false; }
  } leave{rs};
  // Fetched before this screen installs its own redraw, so that it can be put back at the end.
  const engine::AutoFunction screenRedraw = e.f.GetAutoFunction();
  if (auto r = engine::FastFadeOut(e); !r) return r;
  if (auto r = engine::LoadPalette(e, 9, 0, 255); !r) return r;

  const auto form = convertPlayerToFlagsEM(g, picks);
  std::copy_n(form.begin(), 10, o.button.begin());
  std::copy_n(form.begin() + 10, 22, o.toggle.begin());
  const racePicks levels = startingLevels(g, picks);

  setRaceOptionHelpList(g);
  engine::ClearFields(e);
  if (auto r = reloadRacialOptionScreen(g); !r) return r;
  calculateRacePicks(g);
  // The budget is what the unedited picks leave plus the extra picks. It is not reduced as picks
  // are spent; going below zero is caught when the player accepts.
  const int budget = o.picks + kEvolutionPicks;
  o.picks = static_cast<std::int16_t>(budget);

  e.f.AssignAutoFunction([&g] { return drawRacialOptionScreen(g); }, 1);
  o.colorOpt = kColours;
  if (e.text) e.text->P.SetStyleShadow(4, o.colorOpt, 0);
  if (auto r = addRaceOptionsFieldsEM(g, levels, budget); !r) return r;
  std::array<std::int16_t, 10> before = o.button;

  e.V.SetPageBack();
  if (auto r = drawRaceOptionBackground(g); !r) return r;
  e.V.CopyBackToOff();
  e.V.SetPageOff();
  if (auto r = drawRacialOptionScreen(g); !r) return r;
  if (auto r = engine::DarkenPalette(e, 100); !r) return r;
  e.V.ClearPaletteChanges(0, 255);
  if (auto r = engine::TogglePages(e); !r) return r;
  if (auto r = engine::FastFadeIn(e); !r) return r;

  std::string intro;
  for (int n : {77, 78}) {
    auto t = rulTextMax(g, n, 100);
    if (!t) return fail(t.error());
    intro += *t;
  }
  if (auto r = doTextBox(g, std::nullopt, intro, 0); !r) return r;
  if (auto r = raceOptRedraw(g); !r) return r;

  rs.emShowing = true;
  for (;;) {
    // Cleared before waiting, so that if it is set afterwards the request came from this round and
    // the background is repainted.
    g.fullDrawScreen = false;
    auto in = engine::getInput(e);
    if (!in) return fail(in.error());
    auto done = evolutionaryMutationInput(g, *in, levels, before);
    if (!done) return fail(done.error());
    // Needed even where the input already recounted, because switching off a pair partner changes
    // the cost afterwards.
    recount(g);
    if (g.fullDrawScreen) {
      e.V.SetPageBack();
      if (auto r = drawRaceOptionBackground(g); !r) return r;
      e.V.CopyBackToOff();
    }
    if (*done) break;
    if (auto r = addRaceOptionsFieldsEM(g, levels, budget); !r) return r;
    e.V.SetPageOff();
    if (auto r = drawRacialOptionScreen(g); !r) return r;
    if (auto r = engine::TogglePages(e); !r) return r;
    // Taken once the round is finished: the next input needs the level chosen before it to tell a
    // repeated click from a new choice.
    before = o.button;
  }

  convertFlagsToPlayerEM(g, picks);
  e.f.DeactivateHelpList();
  e.f.PutAutoFunction(screenRedraw);
  e.f.DeactivateAutoFunction();
  engine::ClearFields(e);
  g.ms->drawToBack = true;
  return fadeIntoScreen(
      g, [&g] { return drawMiniMainScreen(g); }, 0);
}

Result<void> addRaceOptionsFieldsEM(Game& g, const racePicks& levels, int budget) {
  engine::Engine& e = *g.e;
  raceOptState& o = raceSelect(g).opt;
  engine::ClearFields(e);
  o.exitRul = o.defalt = kNone;
  auto accept =
      engine::AddButtonField(e, 506, 448, "", o.acceptSeg.get(), g.exe->cstring(kAcceptKey), 40);
  if (!accept) return fail(accept.error());
  o.accept = *accept;
  for (int grp = 0; grp < 9; ++grp) {
    const auto gi = static_cast<std::size_t>(grp);
    const int column = grp / 5, row = grp % 5;
    const int start = levels[gi + 1];
    // The range check covers both level 0 and an unmatched value; neither has a cost to credit.
    const int startCost =
        start >= 1 && start <= 3 ? o.costs[3 * gi + static_cast<std::size_t>(start) - 1] : 0;
    o.groupButton[4 * gi] = kNone;
    for (int level = 1; level <= 3; ++level) {
      const int cost = o.costs[3 * gi + static_cast<std::size_t>(level) - 1];
      bool open = false;
      // A drawback level is offered only to a race that started with it. A level costing exactly 0
      // is never opened.
      if (cost < 0) {
        open = start == 1;
      } else if (cost > 0) {
        open = level >= start || o.button[gi] > start;
      }
      // Only the difference from the starting level has to fit. From a level costing 3 to one
      // costing 6 takes 3, so a budget of 2 keeps it closed.
      open = open && budget >= cost - startCost;
      std::int64_t f = kNone;
      if (open) {
        const int y = kRowY[static_cast<std::size_t>(row)] + 13 * (level - 1);
        auto added = engine::AddHiddenField(e, kColumnX[static_cast<std::size_t>(column)] - 20, y,
                                            kColumnX[static_cast<std::size_t>(column) + 1] - 50,
                                            y + 9, "", 41);
        if (!added) return fail(added.error());
        f = *added;
      }
      o.groupButton[4 * gi + static_cast<std::size_t>(level)] = f;
    }
  }
  // The slots past the nine attributes get no field, so the government cannot be changed here.
  for (std::size_t i = 36; i < o.groupButton.size(); ++i) o.groupButton[i] = kNone;
  for (int j = 0; j < 22; ++j) {
    const auto ji = static_cast<std::size_t>(j);
    o.optionButton[ji] = kNone;
    if (j >= 4 && j <= 7) continue;
    const int cost = o.costs[31 + ji];
    const int had = levels[static_cast<std::size_t>(abilityPick(j))];
    // Drawbacks open only if held at the start, gains only if not held then. Toggles 4..7 were
    // skipped above.
    if ((cost >= 0 || had != 0) && (cost <= 0 || had != 1) && budget >= cost) {
      auto added = engine::AddHiddenField(e, 422, 72 + 16 * j, 594, 81 + 16 * j, "", 41);
      if (!added) return fail(added.error());
      o.optionButton[ji] = *added;
    }
  }
  return {};
}

Result<bool> evolutionaryMutationInput(Game& g, std::int64_t input, const racePicks& levels,
                                       const std::array<std::int16_t, 10>& before) {
  raceOptState& o = raceSelect(g).opt;
  // Closed slots hold kNone as well, so without this return such an input would match all of them.
  if (input == kNone) return false;
  for (int i = 0; i < 36; ++i) {
    if (o.groupButton[static_cast<std::size_t>(i)] != input) continue;
    const auto a = static_cast<std::size_t>(i / 4);
    const int level = i % 4;
    // Turns the slot, four per attribute, into a cost index, three per attribute. Slot 7 is
    // attribute 1, level 3: 7 - 10 / 4 = 5, which is 3 * 1 + 3 - 1.
    const auto q = static_cast<std::size_t>(i - (i + 3) / 4);
    if (a == 1 && o.toggle[9] == 1) {
      if (auto r = raceOptWarning(g, 73); !r) return fail(r.error());
      o.button[1] = 0;
    } else if (level == before[a]) {
      o.button[a] = 0;
      recount(g);
    } else if (o.negativePicks + o.costs[q] < kMostNegative) {
      if (auto r = raceOptWarning(g, 74); !r) return fail(r.error());
      o.button[a] = before[a];
    } else {
      o.button[a] = static_cast<std::int16_t>(level);
    }
    // Lifts the level back to the starting one, unless the clicked level was a drawback. Clicking
    // level 3 again with a start of 2 ends at 2, but clicking a starting drawback again leaves 0,
    // so it is shed.
    if (o.button[a] < levels[a + 1] && o.costs[q] >= 0) o.button[a] = levels[a + 1];
  }
  for (int j = 0; j < 22; ++j) {
    const auto ji = static_cast<std::size_t>(j);
    if (o.optionButton[ji] != input) continue;
    const bool wasOn = o.toggle[ji] != 0;
    o.toggle[ji] = static_cast<std::int16_t>(1 - o.toggle[ji]);
    if (wasOn) {
      // A drawback that is on is switched straight back on.
      if (o.costs[31 + ji] < 0) o.toggle[ji] = 1;
      recount(g);
      continue;
    }
    recount(g);
    // The toggle is already set and recounted, so negativePicks includes it and its cost is not
    // added as it is for attributes.
    if (o.negativePicks < kMostNegative) {
      if (auto r = raceOptWarning(g, 74); !r) return fail(r.error());
      o.toggle[ji] = 0;
    }
    // Runs after a refusal too, so the partner goes off even though the ability itself was not
    // taken.
    for (const auto& [x, y] : kPairs) {
      if (j == x) o.toggle[static_cast<std::size_t>(y)] = 0;
      if (j == y) o.toggle[static_cast<std::size_t>(x)] = 0;
    }
    if (j == 9) o.button[1] = 0;
  }
  if (input == o.accept) {
    if (o.picks >= 0) return true;
    if (auto r = raceOptWarning(g, 75); !r) return fail(r.error());
  }
  return false;
}

void convertFlagsToPlayerEM(Game& g, racePicks& picks) {
  const raceOptState& o = raceSelect(g).opt;
  for (int i = 1; i <= 9; ++i)
    picks[static_cast<std::size_t>(i)] =
        raceLevelValue(g, i, o.button[static_cast<std::size_t>(i - 1)]);
  for (std::size_t k = 0; k < 5; ++k) picks[10 + k] = static_cast<std::int8_t>(o.toggle[k]);
  // Toggles 5 and 6 share pick 15 as +1 and -1. From toggle 7 on, the index therefore moves by 9:
  // toggle 7 is pick 16 and toggle 21 is pick 30.
  picks[15] = o.toggle[5] == 1 ? 1 : o.toggle[6] == 1 ? -1 : 0;
  for (std::size_t k = 7; k < 22; ++k) picks[9 + k] = static_cast<std::int8_t>(o.toggle[k]);
}

}  // namespace starmantle::game
