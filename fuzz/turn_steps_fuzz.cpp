// Runs the computer players' analysis and needs, the diplomacy steps,
// espionage and the agreement, player, ship, battle, event, officer, retreat,
// blockade, surrender, settler, rebellion, contact and message steps of the
// turn on arbitrary saves: the input patches the game in progress of
// tools/fakegame (SAVE2.GAM) as the game_save target patches its save (four
// bytes of offset, then the bytes to write there; an input of a save's size
// is taken whole). Every save that loads runs the steps twice from the same
// state and must give the same result; the classic "Memory Corruption" stop
// on an impossible ship is a clean end.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "base/error.h"
#include "base/log.h"
#include "fakegame/fakegame.h"
#include "game/ai/services.h"
#include "game/combat/services.h"
#include "game/core/game.h"
#include "game/core/saved_game.h"
#include "game/core/state.h"
#include "game/diplomacy/services.h"
#include "game/turn/turn.h"
#include "game/turn/turn_contacts.h"
#include "game/turn/turn_events.h"
#include "game/turn/turn_eventtwiddle.h"
#include "game/turn/turn_history.h"
#include "game/turn/turn_move.h"
#include "game/turn/turn_msgs.h"
#include "game/turn/turn_officers.h"
#include "game/turn/turn_players.h"
#include "game/turn/turn_rebellion.h"
#include "game/turn/turn_retreat.h"
#include "game/turn/turn_settlers.h"
#include "game/turn/turn_ships.h"
#include "game/turn/turn_surrender.h"
#include "game/turn/turn_trade.h"
#include "testkit/game_in_progress.h"
#include "testkit/game_save_writer.h"
#include "testkit/temp_dir.h"

using namespace starmantle;
using namespace starmantle::game;

namespace {

Game& rulesGame() {
  static testkit::TempDir dir{"starmantle_turn_steps_fuzz"};
  static std::unique_ptr<Game> g = [] {
    if (!fakegame::write(dir.path())) std::abort();
    auto made = newRulesGame(dir.path());
    if (!made) std::abort();
    (*made)->Now = [] { return std::chrono::system_clock::time_point{}; };
    base::setLogWriter([](std::string_view) {});
    return std::move(*made);
  }();
  return *g;
}

// The steps in the turn's order. False when the run stopped on Memory Corruption.
bool runSteps(Game& g) {
  g.prodCaches.reset();
  g.ai.reset();
  g.stale.clear();
  try {
    makeScrapShipsDead(g);
    applyEvolutionaryUpgrades(g);
    computeAIData(g);
    resolveDelayedDiplomacyOrders(g);
    setOpportunityAttacks(g);
    clearDiplomacyMessages(g);
    npcDiplomacy(g);
    diplomacyGrowth(g);
    computeEmpireBuildingNeeds(g);
    processTradeAndResearchAgreements(g);
    moveAllShipsTowardStars(g);
    resolveSpies(g);
    applyAllPlayerChanges(g);
    doSurrenders(g);
    searchForBattles(g);
    determineEvent(g);
    doAllShipsXPCheck(g);
    eventTwiddle(g);
    loseOutOfRangeShips(g);
    computeBlockades(g);
    moveSettlers(g);
    allocateNewShipSlots(g);
    checkForOfficerLevel(g);
    decrementOfficerETA(g);
    checkAllRebellions(g);
    repairShipsAtColonies(g);
    computeContacts(g);
    determineFirstContacts(g);
    resetNeedlessIgnoreCombatShipsFlags(g);
    determineDiplomacyMessages(g);
    endOfTurnDiplomacyAdjustments(g);
    randomOfficerCheck(g);
    addOngoingEventMsgs(g);
    recordHistory(g);
    deallocateAIData(g);
  } catch (const base::Fatal& f) {
    if (!std::string_view(f.what()).starts_with("Memory Corruption")) std::abort();
    return false;
  }
  return true;
}

const Bytes& gameInProgress() {
  static const Bytes base = testkit::gameInProgress();
  return base;
}

}  // namespace

// Writing the fake game takes seconds under a sanitizer: done before the
// first unit so that it never counts against a unit's timeout.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  rulesGame();
  gameInProgress();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes image = testkit::patchedSave(gameInProgress(), data, size);
  auto f = save::File::Parse(image);
  if (!f) return 0;
  auto loaded = stateFromSave(*f, 1);
  if (!loaded) return 0;
  Game& g = rulesGame();
  g.settings = f->Settings();
  g.gameType = f->GameType();
  g.state = std::move(*loaded);
  auto twin = std::make_unique<State>(*g.state);
  const bool whole = runSteps(g);
  const Bytes once = encodeSave(*g.state, 1, 0, g.settings);
  g.state = std::move(twin);
  if (runSteps(g) != whole || encodeSave(*g.state, 1, 0, g.settings) != once) std::abort();
  return 0;
}
