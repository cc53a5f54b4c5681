#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "announce/announce.h"
#include "base/error.h"
#include "cmd/starmantle/flags.h"
#include "game/core/options.h"
#include "host/run.h"
#include "netplay/relay.h"

namespace starmantle::cmd {

namespace fs = std::filesystem;

inline constexpr const char* Version = "v0.9.12";

// Where the announcements are unless "-announce" says otherwise. The
// reserved .invalid name never resolves, so no request leaves the machine
// until a real feed address is set here.
inline constexpr const char* DefaultAnnounce = announce::kDefaultURL;

// The value of "-host": set once the flag is given, with or without an
// address; an empty address means the transport's default port.
struct HostFlag {
  bool set = false;
  std::string addr;
};

// Every flag's value, the scripted input and the "-host" value.
struct Command {
  std::string game;
  int scale = 0;
  int frames = 0;
  std::string shot;
  int load = 0;
  std::string wshot;
  std::map<int, std::string> shotsAt;  // "shotat": PNG files by host frame
  std::vector<host::Click> clickList;  // "click", "drag" and "rclick" in command-line order
  std::vector<host::ScriptedKey> keyList;
  bool headless = false;
  std::string mouse;
  std::string logos;
  bool autopilot = false;
  bool autopilotNoCouncil = false;
  std::uint64_t seed = 0;
  HostFlag hostFlag;
  std::string join;
  std::string name;
  std::string netdrop;
  bool netcheck = false;
  std::string netcheckdir;
  std::string control;
  bool noupdate = false;
  bool noannounce = false;
  std::string announce;
  bool version = false;
};

// Defines the 27 flags on fs, filling c. headlessDefault comes from the
// environment variable STARMANTLE_HEADLESS.
void defineFlags(FlagSet& fs, Command& c, bool headlessDefault);

// "-host VALUE" becomes "-host=VALUE" when VALUE does not begin with "-", so
// that the boolean-style flag can take a value as a separate argument.
std::vector<std::string> joinHostArg(const std::vector<std::string>& args);

Result<void> setHostFlag(HostFlag& h, std::string_view value);

// The values that parse but make no sense, and arguments after the flags:
// the message of the first, without the program's prefix. Otherwise the
// pointer position of "-mouse", when given.
Result<std::optional<std::pair<int, int>>> checkFlags(const Command& c,
                                                      const std::vector<std::string>& rest);

// The run options of the game that the command fills.
using GameOptions = game::Options;

// Told of every relay that a network game of this run starts.
using RelayStarted = std::function<void(std::shared_ptr<netplay::Relay>)>;

// The game's options from the flags, as start-up steps 5 to 11 fill them;
// the network transport tells started of its relays.
GameOptions gameOptions(const Command& c, RelayStarted started = {});

// After the game: the creator leaves each relay this run started, and the
// command waits, saying so, while other players are still connected.
void keepRelay(const std::vector<std::shared_ptr<netplay::Relay>>& relays);

// The host's options from the flags.
host::Options hostOptions(const Command& c);

// The directory holds an entry named FONTS.LBX in any case.
bool hasGameFiles(const fs::path& dir);

// The first of program directory, working directory, program directory/game
// and working directory/game that has the game files; "game" when none has.
fs::path findGameDir(const std::optional<fs::path>& programDir,
                     const std::optional<fs::path>& workDir);

// The text shown when the game directory holds no FONTS.LBX.
std::string noGameFilesMessage(const fs::path& dir);
// What follows it when no directory was given and none was found: how to
// point the program at an installed game, or try it on a synthetic one.
std::string noGameDirHint();

// Runs the game on the host's System.
using GameRunner =
    std::function<Result<void>(host::System&, const fs::path& dir, const GameOptions& options)>;

// The game itself (game::Run).
Result<void> runGame(host::System& system, const fs::path& dir, const GameOptions& options);

// The whole command: flags, game directory, the run and its end. Returns
// the exit status.
int Main(const std::vector<std::string>& args, const GameRunner& game = runGame);

}  // namespace starmantle::cmd
