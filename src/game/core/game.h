#pragma once

// The one running game: the engine, the game directory, the caches of
// archives and pictures, the screen numbers that drive the screen loop, the
// settings image, the State, the classic data image and the working records
// of the screens. Touched by the game thread only.
//
// Routines of the Game are free functions taking Game& first, declared in
// the header of their area. Each area's working records are held through
// recordPtr to a forward-declared type whose maker and deleter the area
// defines, so that one screen's change does not rebuild the rest and this
// file and game.cpp include no area header.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "game/core/log.h"
#include "game/core/options.h"
#include "save/records.h"

namespace starmantle::host {
class System;
}
namespace starmantle::lbx {
class Archive;
}
namespace starmantle::gfx {
class Picture;
}
namespace starmantle::engine {
class Engine;
}
namespace starmantle::font {
class Font;
}

namespace starmantle::game {

struct State;
struct exeImage;
struct mainMenuState;
struct credits;
struct onlineState;

namespace fs = std::filesystem;

// An area's working record held by the Game. The deleter is a function of
// the area, set by newRecord where the record's type is complete, so the
// Game's own code never needs the area's header.
template <class T>
struct recordDelete {
  void (*drop)(T*) = nullptr;
  void operator()(T* p) const { drop(p); }
};
template <class T>
using recordPtr = std::unique_ptr<T, recordDelete<T>>;

// A fresh record; called in the area that defines T.
template <class T>
recordPtr<T> newRecord() {
  return recordPtr<T>(new T(), recordDelete<T>{[](T* p) { delete p; }});
}

// The records the Game makes when it is built, each with its maker in its
// area (makeRecord(r) sets r to a fresh record). Records made later, by the
// screen that opens, need no maker here.
struct userBoxState;      // core/user_box.h
struct gamePopupState;    // core/game_popup.h, made at every opening
struct sliderPopup;       // core/slider_popup.h, made on first use
struct mainScreenState;   // galaxy/main_screen_state.h
struct mainPopups;        // galaxy/popup_frame.h
struct systemDisplay;     // galaxy/system_display.h
struct fleetBox;          // galaxy/fleet_box.h
struct fltScreen;         // fleet/fleet_icons.h
struct taxPopup;          // galaxy/taxrate.h, made on first use
struct colonyProdCaches;  // turn/colony_yields.h, made on first use
struct flightMemo;        // galaxy/moveorders.cpp, made on first use
struct genState;          // newgame/gen_state.h, made on first use
struct genProgress;       // newgame/gen_state.h, made on first use
struct hotSeatState;      // netgame/hotseat.h
struct netGame;           // netgame/record.h
struct aiArena;           // ai/arena.h, made by the computer players' analysis
struct aiBuildNeeds;      // ai/needs.h, made by the computer players' needs step
struct veydranTables;     // turn/turn_veydrans.h, made on first use
struct dragonPopup;       // galaxy/dragon.h, made on first use
struct veydranRoomState;  // galaxy/veydran_room.h, made on first use
struct raceSelectState;   // newgame/race_select.h, made on first use
struct raceScreenState;   // diplomacy/races.h, made on first use
struct newGameState;      // newgame/newgame_screen.h, made on first use
struct CombatUI;          // combat/services.h
struct combatFind;        // combat/record.h, the battle phase's search
struct combatCur;         // combat/record.h, made on first use
struct combatTargets;     // combat/record.h, made on first use
struct qcombat;           // combat/record.h, made on first use
struct tactical;          // combat/tactical.h, made for each tactical battle
struct offScreen;         // fleet/leaders_state.h
struct colonyCombatPopup;  // combatview/colony_popup.h, made on first use
struct groundCombatScreen; // combatview/ground_replay.h, made on first use
// Attacks a human empire confirmed on another during one battle phase.
using askedTable = std::array<std::array<std::uint8_t, 8>, 8>;
void makeRecord(recordPtr<userBoxState>& r);
void makeRecord(recordPtr<mainScreenState>& r);
void makeRecord(recordPtr<mainPopups>& r);
void makeRecord(recordPtr<systemDisplay>& r);
void makeRecord(recordPtr<fleetBox>& r);
void makeRecord(recordPtr<fltScreen>& r);
void makeRecord(recordPtr<hotSeatState>& r);
void makeRecord(recordPtr<netGame>& r);
void makeRecord(recordPtr<offScreen>& r);

// The colony screens' (colony/buildq_state.h, colony/colony_screen_state.h).
struct designState;  // design/design_state.h
void makeRecord(recordPtr<designState>& r);
// The research screens' (design/research.h), made on first use.
struct techSelectState;
struct scienceRoomState;
struct buildQueueState;
struct colonyScreenState;
struct colonyGlobals;
void makeRecord(recordPtr<buildQueueState>& r);
void makeRecord(recordPtr<colonyScreenState>& r);
void makeRecord(recordPtr<colonyGlobals>& r);
// The colony summary's (colony/colsum_state.h) and the refit popups'
// (colony/colrefit.h), made on first use.
struct colonySummaryState;
struct colonySummaryStatics;
struct refitState;
// The planet summary's (colony/plntsum_state.h), made on first use.
struct planetSummaryState;
struct planetSummaryStatics;

// The galaxy map's: its ship stacks (galaxy/ships.h), the map mouse
// (galaxy/hittest.h) and the highlighted name's tint (galaxy/stars.h).
struct shipStacks;
struct mapMouse;
struct starNameHighlight;
void makeRecord(recordPtr<shipStacks>& r);
void makeRecord(recordPtr<mapMouse>& r);
void makeRecord(recordPtr<starNameHighlight>& r);

// The diplomacy's exchange record (diplomacy/demands.h), made on first use.
struct diplomacyProposal;
// The espionage's spy bonuses (diplomacy/spies.h), made on first use.
struct spyRecord;
struct diplomacyScreenState;  // diplomacy/audience_record.h, made on first use
// The report strings (report/report_text.h), made on first use.
struct reportRecord;

// The version the program reports.
inline constexpr const char* kRelease = "v0.9.12";

// The screen numbers that have names in the code.
enum ScreenNumber : int {
  kScreenMain = 0,
  kScreenQuit = 7,
  kScreenGamePopup = 8,
  kScreenMainMenu = 10,
  kScreenNextTurn = 12,
  kScreenNewGame = 13,
  kScreenHallOfFame = 14,
  kScreenMultiplayer = 15,
  kScreenHotseatPlayer = 17,
  kScreenNetNextTurn = 37,
  kScreenReports = 39,
};

// The music request machine (music.h); all -1 at start.
struct music {
  std::int16_t current = -1;
  std::int16_t state = -1;
  std::int16_t want = -1;
  std::int16_t next = -1;
};

// Bytes of a save block that hold no reproducible value (the turn steps
// record them), named by block and offset in the packed file form.
struct staleSpan {
  std::string block;
  int offset = 0;
  int length = 0;
  bool operator==(const staleSpan&) const = default;
};

// A design put aside while its owner's design slot 5 is borrowed for a
// temporary design; createShip puts it back.
struct spareDesign {
  save::Design design;
  bool saved = false;
};

// A leader's post as the leaders screen found it.
struct prevLeader {
  std::int8_t status = 0;
  std::int16_t location = -1;
  std::int8_t eta = 0;
};

struct cacheKey {
  std::string name;
  int entry = 0;
  auto operator<=>(const cacheKey&) const = default;
};

struct Game {
  Game();
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  std::unique_ptr<engine::Engine> e;
  recordPtr<userBoxState> ub;  // the boxes' state (user_box.h)
  host::System* sys = nullptr;
  fs::path dir;
  std::map<std::string, std::unique_ptr<lbx::Archive>> lbx;  // name as passed
  int currentScreen = 0;
  int previousScreen = 0;
  int returnScreen = 0;
  bool fullDrawScreen = false;
  bool panMainMenuPanel = false;
  bool disallowSavesCode = false;
  bool globalEsc = false;
  int gameType = 0;  // 0 single player, 1 hot-seat, 2 and 3 network
  std::array<std::int16_t, 5> screenData{};
  bool loadedNewGame = false;
  save::Settings settings;
  std::int16_t combatInit = 0;
  bool combatInitSet = false;
  std::unique_ptr<State> state;
  std::unique_ptr<exeImage> exe;
  std::set<std::string, std::less<>> logged;  // texts logOnce has written
  bool noCouncil = false;
  bool autopilot = false;
  std::shared_ptr<Tail> logTail;
  int colonyHandle = 0;
  int currentEvent = 0;
  bool raceReportZavHack = false;
  bool listKey = false;
  bool diploKeys = false;
  bool newGameKeys = false;
  std::function<void(Game&)> newGameHook;
  std::function<void(Game&)> newGameSavedHook;
  std::array<std::int16_t, 2> cinVolume{};
  int logoFade = 0;
  music mus;
  std::int16_t hotSeatFlag = 0;
  std::uint32_t cmdLineSeed = 0;
  bool newGameStarted = false;
  bool firstMapDone = false;
  std::int8_t userWantsSpaceMonsters = -1;
  recordPtr<netGame> net;  // the network game (netgame/record.h)
  bool allAIGame = false;
  std::string release = kRelease;
  recordPtr<onlineState> online;         // the online services (online/record.h), made on first use
  std::uint8_t zelFontColorsOffset = 0;  // one-shot colour offset of fontColors2
  std::vector<std::string> hStrings;     // HESTRNGS.LBX
  std::map<cacheKey, std::shared_ptr<gfx::Picture>> cache;
  std::shared_ptr<const font::Font> font;  // entry 0 of FONTS.LBX
  recordPtr<gamePopupState> gp;            // the game popup
  recordPtr<sliderPopup> slider;           // the slider popup
  recordPtr<mainScreenState> ms;           // the main screen
  recordPtr<mainPopups> mp;                // the popups over the main screen
  recordPtr<systemDisplay> sd;             // the system display
  recordPtr<fleetBox> fb;                  // the fleet movement box
  recordPtr<fltScreen> flt;                // the fleet screen, shared with the leaders screen
  recordPtr<offScreen> off;                // the leaders screen
  bool mergingRelocations = false;         // the relocation-merge mode (F4)
  std::int64_t gridX = 0, gridY = 0;       // the map grid's pressed cell
  std::shared_ptr<mainMenuState> mainMenu;
  std::shared_ptr<game::credits> credits;
  recordPtr<colonyProdCaches> prodCaches;  // unit yields, made on first use
  recordPtr<flightMemo> flights;           // the turns of flights between points
  std::vector<staleSpan> stale;            // what the turn steps left unreproducible
  // The game's clock when set (tests); else the system clock (now()).
  std::function<std::chrono::system_clock::time_point()> Now;
  spareDesign spare;  // the borrowed design slot 5
  // The map's margins for placing stars and ships.
  int mapMarginX = 33;
  int mapMarginY = 33;
  recordPtr<genState> gen;                 // one new game's generation
  recordPtr<genProgress> genProg;          // its progress message
  std::map<int, std::uint8_t> patchFlags;  // the new-game screen's patch options
  recordPtr<hotSeatState> hs;              // the hot-seat players' saved views
  recordPtr<taxPopup> tax;                 // the tax-rate popup

  // The computer players' analysis of this turn, and the planet values
  // kept from it once it is dropped (turn step Deallocate_AI_Data_).
  recordPtr<aiArena> ai;
  recordPtr<aiArena> aiKept;
  recordPtr<aiBuildNeeds> needs;  // what each empire wants built this turn
  // The leaders as the leaders screen found them when it opened; empty
  // outside that screen.
  std::vector<prevLeader> prevLeaders;
  // The competition's highest ranks in twelve technology categories, as
  // the last research choice found them.
  std::array<std::int16_t, 12> bestCategory{};
  // What the current exchange between two empires demands or offers.
  recordPtr<diplomacyProposal> proposal;
  recordPtr<spyRecord> spy;     // each empire's spy and agent bonus
  recordPtr<reportRecord> rep;  // the report strings of the language
  // The audience's working record.
  recordPtr<diplomacyScreenState> dip;
  // A harness's hook asked before each turn step (number 0..49, name, the
  // step's operation); true skips the step. Absent in play.
  std::function<bool(int step, std::string_view name, void (*run)(Game&))> stepOverride;
  // The technology applications the last rescue of Vorevu granted.
  std::vector<std::int16_t> vorevuTechs;
  // The Veydrans' costs and fleet maxima for the run.
  recordPtr<game::veydranTables> veydranTables;

  recordPtr<shipStacks> stacks;         // the map's ship stacks and icons
  recordPtr<mapMouse> mm;               // what lies under the mouse on the map
  recordPtr<starNameHighlight> nameHL;  // the tint of a highlighted star name

  recordPtr<designState> des;              // the ship design screen and its template
  recordPtr<techSelectState> ts;           // the research selection
  recordPtr<scienceRoomState> sr;          // the science room
  recordPtr<buildQueueState> bq;           // the production popup and the queue rules
  recordPtr<colonyScreenState> cscr;       // the colony screen
  recordPtr<colonyGlobals> col;            // the colonists the colony screens share
  recordPtr<colonySummaryState> cs;        // the colony summary
  recordPtr<colonySummaryStatics> csStat;  // its list window and sort key
  recordPtr<planetSummaryState> ps;        // the planet summary
  recordPtr<planetSummaryStatics> psStat;  // its sort order and filters
  recordPtr<refitState> rf;                // the refit popups
  recordPtr<dragonPopup> drag;             // the dragon's bribe popup
  recordPtr<veydranRoomState> ar;          // the Veydran room
  recordPtr<raceSelectState> rsel;         // the race selection and custom-race screens
  recordPtr<raceScreenState> race;         // the races screen
  recordPtr<newGameState> ng;              // the new-game settings screen
  std::shared_ptr<CombatUI> combatUI;  // answers the battles' questions in tests; absent in play
  recordPtr<combatFind> cf;            // the battle search while the battle phase runs
  recordPtr<combatCur> cc;             // the cells of the star being fought at
  recordPtr<combatTargets> ct;         // the current attacker's targets
  recordPtr<qcombat> qc;               // the strategic combat
  recordPtr<tactical> tc;              // the last tactical battle
  recordPtr<colonyCombatPopup> ccp;    // the colony combat popup
  recordPtr<groundCombatScreen> gcs;   // the ground combat replay
  askedTable* asked = nullptr;         // the battle phase's confirmed attacks, while it runs
  bool messedUpFleetPalette = false;   // a battle popup changed the main screen's palette

  // The technology review's open tab: read from the classic data at start,
  // kept by the information screen between visits.
  std::int16_t infoTechList = 0;
};

// Builds the Game on the host and the game directory; each failing step
// returns its error.
Result<std::unique_ptr<Game>> newGame(host::System& sys, const fs::path& dir);

// A Game without host or engine: the classic data, the settings and the
// string table of the game directory only. Turn rules, generation and the
// computer players run on it (tests, soak runs); screens and boxes do not.
Result<std::unique_ptr<Game>> newRulesGame(const fs::path& dir);
// newRulesGame with SAVE<slot+1>.GAM loaded; a save that does not load is
// an error.
Result<std::unique_ptr<Game>> rulesGameFromSave(const fs::path& dir, int slot);

// The game's entry, on the game thread: builds the Game, applies the
// options, starts up and runs the screens until the player quits. Returns
// the host's window-closed condition when the window was closed.
Result<void> Run(host::System& sys, const fs::path& dir, const Options& options);

// The screen loop under the network resume (which has nothing to resume
// until network games exist), and the loop itself.
Result<void> screenControl(Game& g);
Result<void> screenLoop(Game& g);

// Runs one screen number as the screen loop dispatches it.
Result<void> runScreen(Game& g, int screen);

// Continues SAVE<slot>.GAM (1..10) as the flag "load" asks.
Result<void> continueSave(Game& g, int slot);

// The path of the game directory's entry named name in any letter case;
// directory + name when none matches. A name that is not a bare file name
// (a separator, "." or "..") is refused: names from data and saves must not
// reach outside the game directory.
Result<fs::path> findFile(const Game& g, std::string_view name);
// Some entry of the game directory matches the shell pattern, both
// lower-cased.
bool dirMatch(const Game& g, std::string_view pattern);

// The archive of that name, opened once from the game directory.
Result<lbx::Archive*> archive(Game& g, const std::string& name);
// A fresh picture of an archive entry, owning its bytes.
Result<std::shared_ptr<gfx::Picture>> picture(Game& g, const std::string& name, int entry);
// The kept picture of an archive entry, read once.
Result<std::shared_ptr<gfx::Picture>> cached(Game& g, const std::string& name, int entry);

}  // namespace starmantle::game
