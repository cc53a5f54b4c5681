#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "save/records.h"
#include "testkit/temp_dir.h"

namespace starmantle::e2e {

namespace fs = std::filesystem;

using testkit::TempDir;

struct Finished {
  int status = -1;  // the exit status; -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// How to start the program: its arguments, variables added to the
// environment (STARMANTLE_HEADLESS is removed unless given here) and the
// working directory (the test's own when empty).
struct Launch {
  std::vector<std::string> args;
  std::vector<std::string> env;
  fs::path cwd;
  fs::path program;  // another program to start in place of the built one
};

// Runs the built program to its end.
Finished run(std::vector<std::string> args, std::vector<std::string> env = {}, fs::path cwd = {});
Finished run(const Launch& launch);

// Runs the built tools/fakegame to its end.
Finished runFakegame(std::vector<std::string> args, fs::path cwd = {});

// The built program running in the background; stopped when dropped.
class Running {
 public:
  explicit Running(std::vector<std::string> args);
  // The same with another build of the program in place of the test build's.
  Running(std::vector<std::string> args, fs::path program);
  ~Running();
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  // Waits until standard error holds a line starting with prefix and gives
  // the rest of that line; nullopt when the program ends first or after
  // five minutes without it.
  std::optional<std::string> waitForLine(const std::string& prefix);
  std::string err() const;
  // Waits for the program to end and gives its exit status (-1 when it did
  // not exit normally).
  int wait();
  pid_t pid() const { return pid_; }
  // The same, but nullopt when it has not ended after five minutes: for a
  // run without a frame limit that must end by itself.
  std::optional<int> waitEnd();

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = -1;
};

// Whether a game answered through the remote control has stopped moving:
// the states given have been the same for five minutes. A turn on a loaded
// machine may take far longer than that as a whole, but its state moves on.
class Stall {
 public:
  bool over(const std::string& state);

 private:
  std::string last_;
  std::chrono::steady_clock::time_point since_ = std::chrono::steady_clock::now();
};

// A test on a fresh fakegame directory.
class OnFakegame : public ::testing::Test {
 protected:
  void SetUp() override;
  // The arguments of a headless run on the directory, then more.
  std::vector<std::string> args(std::vector<std::string> more) const;
  TempDir game;
};

// The loopback port of the remote control of a program started with
// "-control :0", read from the line it logs; nullopt when it ends first.
std::optional<int> controlPort(Running& program);

// A player at the remote control of a running program.
class Player {
 public:
  explicit Player(int port);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  void key(const std::string& name);
  void click(int x, int y);
  void text(const std::string& s);
  // Text pasted, as from the clipboard.
  void paste(const std::string& s);
  // The shown frame as PNG; empty when there is none.
  Bytes screen();
  // How long a wait of the player lasts before it gives up: far longer
  // than the game takes on a loaded machine.
  static constexpr std::chrono::seconds kPatience{60};

  // Waits until the game's state holds the text; false when it never does.
  bool waitState(const std::string& text, std::chrono::milliseconds within = kPatience);
  // Waits until the game's state answers without the text; false when it
  // keeps it.
  bool waitStateWithout(const std::string& text);
  // Waits until the game's state reads other than before: the game took
  // the answer given on it. False when it stays the same.
  bool waitStateOtherThan(const std::string& before);
  // Waits until the game reports the screen; "main" also takes the main
  // screen under a popup ("over main"): a test that needs the map's own
  // fields waits for them too.
  bool waitScreen(const std::string& name);
  // Waits until the field list, written without blanks, holds the text.
  bool waitFields(const std::string& text, std::chrono::milliseconds within = kPatience);
  // Waits until the screen's fields include one with the hot key.
  bool waitField(const std::string& hotkey);

  // A field of the screen as the remote control lists it.
  struct Field {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int type = 0;
    std::string hotkey;
    std::string label;
  };
  // Waits until the screen's field list passes the test and gives it;
  // nullopt when it never does.
  std::optional<std::vector<Field>> waitFieldList(
      const std::function<bool(const std::vector<Field>&)>& test);
  // Clicks the middle of the field.
  void click(const Field& f);
  // The screen as the remote control shows it (a PNG); empty when it
  // cannot.
  std::string screenshot();
  // The game's state as the remote control describes it; empty when it
  // cannot.
  std::string state();

 private:
  void post(const std::string& path);
  struct Client;
  std::unique_ptr<Client> c_;
};

// Standard error without the lines that report classic data read from the
// fake KYRSE2.EXE (the built-in extract of a test build is empty).
std::string withoutExeDataLines(const std::string& err);

// After a turn: answers what the reports opened until the main screen is
// back: a computer empire's audience is clicked through and each of its
// lists answered on its last line (a refusal or the closing line). False
// when the main screen does not come back.
bool untilMainScreen(Player& p);
// Clicks the line of the open audience list, once the fields of that
// list show, and waits until the game took it (its state moves on); false
// when the list with it does not show or the click is not taken.
bool chooseAudienceLine(Player& p, const std::string& line);
// The same until the screen is the one named: the news, message boxes and
// the science room are clicked through, a question declined (a conquered
// colony's occupation policy: assimilation), the turn summary and the
// colony screen
// left with Escape, audiences answered, a breakthrough's research choice
// given its first choice, the galactic council's lists given their first
// row (a vote for the first nominee, the ruling accepted) and its messages
// clicked, the end of a game's score screen clicked and its hall of fame
// left with Escape, and a popup of the reports that the state does not
// name clicked once the screen has settled.
bool answerReportsUntil(Player& p, const std::string& screen);
// The same until one of the screens named; that screen, or empty when the
// game stopped moving first (its state the same for five minutes). Every
// state read on the way is first shown to seen, when given.
std::string answerReportsUntilOneOf(Player& p, const std::vector<std::string>& screens,
                                    const std::function<void(const std::string&)>& seen = {});

// The colony combat popup's button that leaves the beaten colony alone.
inline constexpr const char* kLeaveColonyAlone = "CANCEL";

// After the turn button: waits for the turn to reach the stardate, then
// answers its reports until the main screen is back; the colony combat
// popups of the turn's battles are answered with the button of that label.
// False when the main screen does not come back.
bool untilTurnEnds(Player& p, std::uint32_t stardate,
                   const std::string& colonyChoice = kLeaveColonyAlone);

// Runs the program once on the game directory, which writes its ZEL.SET,
// then sets the given settings bytes there; empty when done, else what
// went wrong.
std::string setSettings(const fs::path& game,
                        std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes);

// From the main screen: G, Q and Y quit through the game menu (writing the
// autosave), then waits for the run to end. Empty when it ended with 0,
// otherwise what went wrong with the run's standard error.
std::string quitThroughGameMenu(Player& p, Running& program);

// From the main screen, the way out of a game in progress: the game menu's
// New game, confirmed, then Escape from the new game's settings; empty when
// the main menu shows with its choices, else what went wrong.
std::string leaveToMainMenu(Player& p, Running& program);

// Loads the given slot headless, ends one turn with T, quits through the
// game menu and returns the run's standard error when anything fails on the
// way (empty when the autosave SAVE10.GAM was written and the run ended 0).
std::string playOneTurnAndQuit(const std::filesystem::path& game, const std::string& slot,
                               std::uint32_t nextStardate);
// The same with several turns, the first ending at nextStardate.
std::string playTurnsAndQuit(const std::filesystem::path& game, const std::string& slot,
                             std::uint32_t nextStardate, int turns);

// What a new game from the main menu chooses.
struct NewGameChoice {
  int difficulty = 2;  // 0..4
  int galaxySize = 3;  // 0..3; the "Cluster" step is passed over
  int empires = 8;     // 2..8
  bool tactical = true;
  int race = 0;         // a classic race, 0..12
  std::string emperor;  // typed over the suggested name; empty keeps it
  int colour = 0;       // the banner, 0..7
};

// The new game of a program on the main menu, started on the game
// directory: N, the settings clicked from those of its ZEL.SET to the
// choice, accepted; empty when the race selection shows, else what went
// wrong.
std::string newGameSettings(Player& p, const fs::path& game, const NewGameChoice& c);
// The emperor-name popup answered with the choice's name, then its banner
// taken; empty when the main screen shows, else what went wrong.
std::string nameEmperorAndBanner(Player& p, const NewGameChoice& c);
// A new game from the main menu through the choice's classic race to the
// main screen; empty when it got there, else what went wrong.
std::string startNewGameFromMenu(Player& p, const fs::path& game, const NewGameChoice& c);

// The network new game's settings: the galaxy size (0..3) and the number
// of empires clicked from those of the game directory's ZEL.SET, then
// accepted; empty when done, else what went wrong.
// The processor time a process has used, all its threads, in clock ticks.
long cpuTicks(pid_t pid);
// The share of a core each process used over 5 s, once they have settled
// (a window of 1 s found each neither running nor waiting for a processor
// 2 % of it, or 30 s went by).
std::vector<double> idleShares(const std::vector<pid_t>& pids);

std::string networkSettings(Player& p, const fs::path& game, int galaxySize, int empires);
// A network game's race (0..13), emperor (the suggested name) and banner
// (the offered one at the index; negative: from the end) up to the main
// screen; empty when it got there, else what went wrong.
std::string chooseRace(Player& p, int race, int banner);
// After a race is picked: the emperor's suggested name kept and the banner
// offered at the index taken (negative: from the end, before Escape).
std::string chooseEmperorAndBanner(Player& p, int banner);

// The raw text ids in a text: an E string's number where its text should
// be ("E123", fakegame's text for an E string it gives no words), and a
// HESTRNGS text's ("Fake text 12"), each once, in order of appearance.
std::vector<std::string> rawTextIds(std::string_view text);
// The lines of a log of printed texts (STARMANTLE_TEXT_LOG) that hold a raw
// text id, one a line; empty when none does, "error: ..." when the log is
// missing or empty.
std::string rawTextIdsIn(const fs::path& log);

// The lines of a log of classic reads (STARMANTLE_EXE_READS) that an
// extract built from tools/exedata/reads.txt would not serve, one a line;
// empty when it serves them all, "error: ..." when the check cannot run.
std::string classicReadsLacking(const fs::path& log);

// The records of a saved game that the end-to-end tests look at.
struct SavedGame {
  using Msg = std::array<std::uint8_t, 18>;
  std::uint32_t stardate = 0;
  std::array<save::Player, 8> players{};
  std::array<save::Colony, 250> colonies{};
  std::array<save::Ship, 500> ships{};
  std::array<save::Star, 72> stars{};
  std::array<save::Leader, 67> leaders{};
  std::array<Msg, 100> msgs{};
  std::array<std::uint8_t, 8> firstMsg{};
  std::array<std::uint8_t, 8> msgCount{};
  std::array<std::uint8_t, 12> vosk{};

  // An empire's share of the messages.
  std::vector<Msg> share(int empire) const;
};

// Decodes a save's records into out; empty when it could, else why not.
std::string decodeSave(ByteSpan save, SavedGame& out);
// The same for the autosave SAVE10.GAM of a game directory.
std::string readAutosave(const fs::path& game, SavedGame& out);
// The autosave after one turn of the game in progress (SAVE2.GAM) on a
// fresh fakegame directory; empty when it was played, else why not. The
// turn is played once per test process: its tests only read the records.
std::string gameInProgressAfterOneTurn(SavedGame& out);

// The start of the "rect" of a field at (x, y) in the remote control's
// field list, to wait for that field.
inline std::string rectAt(int x, int y) {
  return "\"rect\":[" + std::to_string(x) + "," + std::to_string(y) + ",";
}

}  // namespace starmantle::e2e
