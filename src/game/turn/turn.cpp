// The turn driver: the switch from the main screen into the end of turn,
// screen 12 (autosave, the step table, the return, the end-of-game check),
// the step table itself and the driver's own steps.
#include "game/turn/turn.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "game/ai/arena.h"
#include "game/ai/services.h"
#include "game/combat/services.h"
#include "game/core/cinematics.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/saved_game.h"
#include "game/core/state.h"
#include "game/design/services.h"
#include "game/diplomacy/services.h"
#include "game/fleet/services.h"
#include "game/galaxy/fleet_box.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/services.h"
#include "game/galaxy/system_display.h"
#include "game/netgame/services.h"
#include "game/report/services.h"
#include "game/turn/colony_yields.h"
#include "game/turn/empire_economy.h"
#include "game/turn/services.h"
#include "game/turn/turn_veydrans.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kAutosaveDescription = 0x1789C0;  // 12 bytes
constexpr std::uint32_t kClockPointers = 0x182248;        // 4 records of 12 bytes
constexpr int kAutosaveSlot = 9;
constexpr int kEndCinematicLost = 363;
constexpr int kEndCinematicVeydres = 183;
constexpr int kEndCinematicWon = 310;
constexpr int kFlicFlagStart = 1024;

void nothing(Game&) {}

// The normal pointer: one region, image 1, over the whole screen.
std::vector<engine::MouseRegion> normalPointer() { return {{1, 0, 0, 0, 639, 479}}; }

int players(const State& s) { return std::clamp<int>(s.NumPlayers, 0, kMaxPlayers); }

bool inGame(const State& s, int p) {
  return s.Players[static_cast<std::size_t>(p)].Eliminated == 0;
}

// The last pages of a lost game: a fast fade to black, the screen cleared.
Result<void> blackOut(Game& g) {
  engine::Engine& e = *g.e;
  if (auto r = engine::FastFadeOut(e); !r) return r;
  e.V.SetPageOff();
  e.V.Fill(0, 0, 639, 479, 0);
  if (auto r = engine::TogglePages(e); !r) return r;
  e.V.CopyOffToBack();
  e.V.SetRefreshStencil();
  e.V.dump = 0;
  return {};
}

Result<void> flics(Game& g, int flags, const std::vector<int>& numbers) {
  if (!g.e) return {};
  return playFadedFlics(g, flags, numbers);
}

}  // namespace

void stepNotPorted(Game& g, std::string_view name) {
  Logf(g, "Next_Turn_Calc_: {} is not ported", name);
}

std::vector<turnStep> turnSteps() {
  return {
      {"Allocate_Msg_Slots_", &allocateMsgSlots},
      {"Veydran_Invasion_Check_", &veydranInvasionStep},
      {"Apply_Evolutionary_Upgrades_", &applyEvolutionaryUpgrades},
      {"Compute_AI_Data_", &computeAIData},
      {"Resolve_Delayed_Diplomacy_Orders_", &resolveDelayedDiplomacyOrders},
      {"Set_Opportunity_Attacks_", &setOpportunityAttacks},
      {"Clear_Diplomacy_Messages_", &clearDiplomacyMessages},
      {"NPC_Diplomacy_", &npcDiplomacy},
      {"Diplomacy_Growth_", &diplomacyGrowth},
      {"Do_AI_Leaders_", &doAILeaders},
      {"Compute_Empire_Building_Needs_", &computeEmpireBuildingNeeds},
      {"All_Colony_AI_", &allColonyAI},
      {"Move_All_AI_", &moveAllAI},
      {"All_AI_Colonize_", &allAIColonize},
      {"All_AI_Tech_Select_", &allAITechSelect},
      {"Make_Scrap_Ships_Dead_", &makeScrapShipsDead},
      {"Initialize_Reports_", &initializeReports},
      {"Process_Trade_And_Research_Agreements_", &processTradeAndResearchAgreements},
      {"Move_All_Ships_Toward_Stars_", &moveAllShipsTowardStars},
      {"Resolve_Spies_", &resolveSpies},
      {"Apply_All_Player_Changes_", &applyAllPlayerChanges},
      {"Apply_All_Colony_Changes_", &applyAllColonyChanges},
      {"Do_Surrenders_", &doSurrenders},
      {"Deallocate_AI_Data_", &deallocateAIData},
      {"Search_For_Battles_", &searchForBattles},
      {"Determine_Event_", &determineEvent},
      {"Do_All_Ships_XP_Check_", &doAllShipsXPCheck},
      {"Event_Twiddle_", &eventTwiddle},
      {"Lose_Out_Of_Range_Ships_", &loseOutOfRangeShips},
      {"Do_Colony_Calculations_", &doColonyCalculationsBeforeSettlers},
      {"Compute_Blockades_", &computeBlockades},
      {"Move_Settlers_", &moveSettlers},
      {"Do_Colony_Calculations_", &doColonyCalculations},
      {"Allocate_New_Ship_Slots_", &allocateNewShipSlots},
      {"Check_For_Officer_Level_", &checkForOfficerLevel},
      {"Decrement_Officer_ETA_", &decrementOfficerETA},
      {"Check_All_Rebellions_", &checkAllRebellions},
      {"Repair_Ships_At_Colonies_", &repairShipsAtColonies},
      {"Allocate_New_Colony_Slots_", &allocateNewColonySlots},
      {"Compute_Contacts_", &computeContacts},
      {"Determine_First_Contacts_", &determineFirstContacts},
      {"Reset_Needless_Ignore_Combat_Ships_Flags_", &resetNeedlessIgnoreCombatShipsFlags},
      {"Determine_Diplomacy_Messages_", &determineDiplomacyMessages},
      {"End_Of_Turn_Diplomacy_Adjustments_", &endOfTurnDiplomacyAdjustments},
      {"Check_For_Council_Meeting_", &checkForCouncilMeetingStep},
      {"Random_Officer_Check_", &randomOfficerCheck},
      {"Add_Ongoing_Event_Msgs_", &addOngoingEventMsgs},
      {"Check_Release_Version_", &nothing},
      {"Assert_Marooned_Leaders_", &nothing},
      {"Record_History_", &recordHistory},
  };
}

Result<void> doNextTurnAt(Game& g, bool automatic) {
  mainScreenState& ms = *g.ms;
  State& s = *g.state;
  ms.atLeastOneReport = false;
  ms.previousReport = 0;
  g.fb->justMoved = false;
  ms.animatedStar = -1;
  ms.cheatWarnMask = static_cast<std::uint8_t>(1u << (s.PlayerNum & 7));
  if (g.gameType == 1) {
    saveHotseatMapInfo(g);
    if (Player* p = s.playerAt(s.PlayerNum)) p->TurnDone = 1;
    g.currentScreen = kScreenHotseatPlayer;
  } else {
    g.currentScreen = g.gameType >= 2 ? kScreenNetNextTurn : kScreenNextTurn;
    g.returnScreen = kScreenReports;
  }
  ms.mainscrPalette = 101;
  ms.shipIconPlayerID = -1;
  g.sd->loaded.clear();
  if (automatic) {
    ms.inAutoNextTurnMode = true;
    incrementMouseClockImage(g);
    if (!g.e) return {};
    auto input = engine::getInput(*g.e);
    if (!input) return fail(input.error());
    ms.autoTurnExit = *input != 0;
    if (ms.autoTurnExit) {
      // An input stops the automatic turns before this one ends.
      ms.checkNextTurnExitField = false;
      engine::SetMouseList(*g.e, normalPointer());
      ms.nextTurnHit = false;
      engine::ClearFields(*g.e);
      g.currentScreen = kScreenMain;
    }
    return {};
  }
  ms.inAutoNextTurnMode = false;
  if (!g.e) {
    setMainScreenFieldsToNull(g);
    return {};
  }
  engine::ClearFields(*g.e);
  setMainScreenFieldsToNull(g);
  if (g.settings.Data[1] == 0) {
    if (auto f = engine::AddHiddenField(*g.e, 0, 0, 639, 479, "\x1b", 41); !f)
      return fail(f.error());
  }
  return {};
}

Result<void> nextTurn(Game& g) {
  if (g.gameType < 2) {
    if (auto r = doAutosave(g); !r) return r;
  }
  nextTurnCalc(g);
  g.currentScreen = g.returnScreen;
  if (g.gameType < 2 && !g.allAIGame) {
    if (auto r = checkEndOfGame(g); !r) return r;
  }
  for (Player& p : g.state->Players) p.TurnDone = 0;
  g.ms->oldSystemIndex = -1;
  return {};
}

void nextTurnCalc(Game& g) {
  if (g.e && (g.gameType == 0 || g.gameType == 1)) {
    // Input waits inside the steps show the page and wait a tick instead
    // of animating the main screen.
    g.e->f.AssignAutoFunction([]() -> Result<void> { return {}; }, 1);
    g.e->f.ActivateAutoFunction();
  }
  const std::vector<turnStep> steps = turnSteps();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const turnStep& step = steps[i];
    if (g.stepOverride && g.stepOverride(static_cast<int>(i), step.name, step.run)) continue;
    if (step.run == nullptr) {
      stepNotPorted(g, step.name);
      continue;
    }
    step.run(g);
  }
  ++g.state->Stardate;
  if (g.e && !g.ms->inAutoNextTurnMode) {
    engine::SetMouseList(*g.e, normalPointer());
    engine::checkMouseShape(*g.e);
  }
}

Result<void> doAutosave(Game& g) {
  if (g.settings.Data[11] == 0) return {};
  const auto text = g.exe->bytes(kAutosaveDescription, 12);
  std::copy(text.begin(), text.end(), g.state->Descriptions[kAutosaveSlot].begin());
  return saveGame(g, kAutosaveSlot);
}

Result<void> checkEndOfGame(Game& g) {
  State& s = *g.state;
  const int n = players(s);
  int humans = 0;
  if (g.autopilot) {
    humans = s.player(s.PlayerNum).Eliminated == 0 ? 1 : 0;
  } else {
    for (int p = 0; p < n; ++p) {
      if (inGame(s, p) && s.Players[static_cast<std::size_t>(p)].Objective == 100) ++humans;
    }
  }
  if (humans == 0) {
    Logf(g, "game over at stardate {}: no human left (player {})", s.Stardate, s.PlayerNum);
    if (g.e) {
      if (auto r = blackOut(g); !r) return r;
    }
    if (auto r = flics(g, 0, {kEndCinematicLost}); !r) return r;
    if (auto r = endOfGameHiScore(g, s.PlayerNum); !r) return r;
    g.currentScreen = kScreenMainMenu;
    return {};
  }
  int left = 0;
  for (int p = 0; p < n; ++p) left += inGame(s, p) ? 1 : 0;
  if (left > 1 && s.CouncilWinner == -1) {
    // Every empire that took Veydres this turn gets its ending, highest
    // first.
    for (int k = n - 1; k >= 0; --k) {
      if (s.Players[static_cast<std::size_t>(k)].CapturedVeydres == 0) continue;
      Logf(g, "game over at stardate {}: player {} took Veydres", s.Stardate, k);
      if (g.e) g.e->f.DeactivateAutoFunction();
      if (auto r = flics(g, kFlicFlagStart, {kEndCinematicVeydres, kEndCinematicWon}); !r) return r;
      if (auto r = endOfGameHiScore(g, k); !r) return r;
      g.currentScreen = kScreenMainMenu;
    }
    return {};
  }
  if (left > 1) {
    Logf(g, "game over at stardate {}: the council elected player {}", s.Stardate, s.CouncilWinner);
    if (s.CouncilWinner != s.PlayerNum) {
      if (auto r = flics(g, 0, {kEndCinematicLost}); !r) return r;
    }
    if (auto r = endOfGameHiScore(g, s.PlayerNum); !r) return r;
    g.currentScreen = kScreenMainMenu;
    return {};
  }
  int winner = s.CouncilWinner;
  if (winner == -1) {
    for (int p = n - 1; p >= 0; --p) {
      if (s.Players[static_cast<std::size_t>(p)].CapturedVeydres != 0 || inGame(s, p)) {
        winner = p;
        break;
      }
    }
  }
  Logf(g, "game over at stardate {}: player {} is the last one", s.Stardate, winner);
  if (g.e) {
    if (auto r = engine::FastFadeOut(*g.e); !r) return r;
  }
  if (auto r = flics(g, kFlicFlagStart, {kEndCinematicWon}); !r) return r;
  if (auto r = endOfGameHiScore(g, winner); !r) return r;
  g.currentScreen = kScreenMainMenu;
  return {};
}

void allocateMsgSlots(Game& g) {
  State& s = *g.state;
  const int n = players(s);
  int left = 0;
  for (int p = 0; p < n; ++p) left += inGame(s, p) ? 1 : 0;
  s.FirstMsg.fill(0);
  s.MaxMsgs.fill(0);
  s.NMsgs.fill(0);
  if (left == 0) return;
  int k = 0;
  for (int p = 0; p < n; ++p) {
    if (!inGame(s, p)) continue;
    const int first = 100 * k / left;
    s.FirstMsg[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(first);
    s.MaxMsgs[static_cast<std::size_t>(p)] =
        static_cast<std::uint8_t>(100 * (k + 1) / left - first);
    ++k;
  }
}

void initializeReports(Game& g) {
  State& s = *g.state;
  s.SomethingHappened.fill(0);
  s.NReports = 0;
  s.DoneColonizeCheck.fill(0);
  s.DonePlayerReports = 0;
  s.DisplayedMsgs = 0;
  s.DisplayedGNN = 0;
  s.Veydrans[kVeydranReportSeen] = 0;
}

namespace {

// The colony calculations of every empire. Without whole, only what the
// blockades, the settlers' moves and the whole calculations after them
// read is worked out: the colonies' figures, the empty colonies' growth,
// the empires' totals and gross incomes (the next tributes rest on them)
// and the counts. The food shipments, the growth and specialties of the
// colonies with colonists and the empires' upkeep are left as they were.
void colonyCalculations(Game& g, bool whole) {
  State& s = *g.state;
  const int colonies = std::clamp<int>(s.NumColonies, 0, kMaxColonies);
  const int n = players(s);
  auto settled = [&](int c) {
    const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    return col.Owner != -1 && col.IsOutpost == 0;
  };
  for (int c = colonies - 1; c >= 0; --c) {
    if (settled(c)) preImportComputing(g, c);
  }
  if (whole) passOutAllImports(g, n);
  const colonyPopLimits limits(g);
  const growthInputs in(g);
  for (int c = colonies - 1; c >= 0; --c) {
    if (!settled(c)) continue;
    Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    if (!whole) {
      // Settlers may come to an empty colony before the growth is worked
      // out again: its growth and fractions are cleared now.
      if (col.PopCount == 0) colonyPopGrows(g, c, limits, in);
      continue;
    }
    colonyPopGrows(g, c, limits, in);
    col.Specialty = static_cast<std::int8_t>(colonySpecialty(col));
  }
  // The fleet sizes come from the stats' own walk of the ships: nothing
  // here changes a ship.
  fleetSizes fleets{};
  if (whole)
    updatePlayersStats(g, n, &fleets);
  else
    updatePlayersTotals(g, n, &fleets);
  for (int p = 0; p < n; ++p) {
    Player& pl = s.Players[static_cast<std::size_t>(p)];
    pl.FieldsResearched =
        static_cast<std::int16_t>(std::ranges::count(pl.FieldStatus, std::uint8_t{3}));
    pl.FleetSizeScore = 0;
    pl.ColoniesPop5 = 0;
  }
  for (int c = colonies - 1; c >= 0; --c) {
    const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    if (col.Owner >= 0 && col.Owner < kMaxPlayers && col.PopCount >= 5)
      ++s.Players[static_cast<std::size_t>(col.Owner)].ColoniesPop5;
  }
  // The score keeps the low 16 bits of the sum, as adding each ship's
  // weight in turn would.
  for (int p = 0; p < kMaxPlayers; ++p) {
    Player& pl = s.Players[static_cast<std::size_t>(p)];
    pl.FleetSizeScore = static_cast<std::int16_t>(
        static_cast<std::uint32_t>(static_cast<std::uint16_t>(pl.FleetSizeScore)) +
        fleets[static_cast<std::size_t>(p)]);
  }
}

}  // namespace

void doColonyCalculations(Game& g) { colonyCalculations(g, true); }

void doColonyCalculationsBeforeSettlers(Game& g) { colonyCalculations(g, false); }

void deallocateAIData(Game& g) {
  if (!g.ai) return;
  // The record is kept whole for the next analysis, which makes it ready
  // again (computeAIData); until then only its planet worths, its count of
  // usable ships, its block (as the spare one) and the memos it hands on
  // are read.
  g.aiKept = std::move(g.ai);
  g.aiKept->spare = std::move(g.aiKept->mem);
  g.aiKept->mem = {};
}

void incrementMouseClockImage(Game& g) {
  mainScreenState& ms = *g.ms;
  if (ms.mouseClockImageNum > 15) ms.mouseClockImageNum = 0;
  if (g.e) {
    engine::SetMouseList(*g.e,
                         exeMouseList(g, kClockPointers + (ms.mouseClockImageNum / 4) * 12u, 1));
    engine::checkMouseShape(*g.e);
  }
  ++ms.mouseClockImageNum;
}

}  // namespace starmantle::game
