/*
 * Turns the command line into a run of the game and an exit status. The flags are parsed into one
 * Command, which is then split into options for the game and options for the host; the game
 * directory is searched for unless it was given. Main drives these steps in a fixed order: bad
 * flags and a missing game directory end the run before crash handling, the announcement feed and
 * the host are started. Relays that the network transport reports during the game are collected in
 * a list under a mutex, and Main waits for them at the end.
 */
#include "cmd/starmantle/command.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>

#include "announce/announce.h"
#include "base/log.h"
#include "crash/crash.h"
#include "game/core/game.h"
#include "host/keys.h"
#include "host/window.h"
#include "netplay/tcp.h"
#include "update/update.h"

namespace starmantle::cmd {
namespace {

// Writes by length, so the view needs no closing zero. The flush puts the text out before the
// caller goes on to return.
void writeOut(std::FILE* f, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), f);
  std::fflush(f);
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: it would match at every step and the
// loop would not end.
std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
  return s;
}

// "-click", "-drag" and "-rclick" fill the one gesture list.
std::function<Result<void>(std::string_view)> gestureFlag(std::vector<host::Click>& list, bool drag,
                                                          bool right) {
  // The list is captured by reference, so the Command that owns it must outlive the flag set. The
  // two switches are copied.
  return [&list, drag, right](std::string_view v) -> Result<void> {
    // A drag "10,20,30,40,5" goes from 10,20 to 30,40 at frame 5; a click "10,20,5" has its frame
    // in third place.
    auto n = scanInts(v, drag ? 5 : 3, /*whole=*/true);
    if (!n)
      return failf("want {} ({})", drag ? "x1,y1,x2,y2,frame" : "x,y,frame", n.error().text());
    const auto& a = *n;
    host::Click c;
    c.X = a[0];
    c.Y = a[1];
    if (drag) {
      c.ToX = a[2];
      c.ToY = a[3];
      c.Frame = a[4];
      c.Drag = true;
    } else {
      c.Frame = a[2];
      c.Right = right;
    }
    list.push_back(c);
    return {};
  };
}

Result<void> addKeys(std::vector<host::ScriptedKey>& list, std::string_view v) {
  // The last comma splits the value, so the key spec itself may hold commas.
  auto comma = v.rfind(',');
  if (comma == std::string_view::npos) return fail("want spec,frame");
  auto frame = parseInt(v.substr(comma + 1), INT32_MIN, INT32_MAX);
  if (!frame) return fail(frame.error());
  auto keys = host::ParseKeys(v.substr(0, comma));
  if (!keys) return fail(keys.error());
  int j = 0;
  // Each key gets a frame of its own: three keys given with frame 10 land on frames 10, 11 and 12.
  for (host::Key& k : *keys) list.push_back({std::move(k), static_cast<int>(*frame) + j++});
  return {};
}

// "-shotat frame,file": the first comma ends the frame, so the file name
// may hold commas.
Result<void> addShotAt(std::map<int, std::string>& shots, std::string_view v) {
  auto comma = v.find(',');
  // A comma at the very end means an empty file name, which is refused as well.
  if (comma == std::string_view::npos || comma + 1 == v.size()) return fail("want frame,file");
  auto frame = parseInt(v.substr(0, comma), INT32_MIN, INT32_MAX);
  if (!frame) return fail(frame.error());
  if (*frame < 1) return fail("the frame counts from 1");
  // A second shot for the same frame replaces the first.
  shots[static_cast<int>(*frame)] = std::string(v.substr(comma + 1));
  return {};
}

// Resolves the link to the running program, so a start through a symbolic link still gives the
// real file's directory. A failure gives nullopt instead of an exception, and findGameDir then
// skips this place.
std::optional<fs::path> programDir() {
  std::error_code ec;
  fs::path exe = fs::canonical("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return exe.parent_path();
}

// Fails, for example, when the current directory has been deleted; the search then does without
// it.
std::optional<fs::path> workDir() {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (ec) return std::nullopt;
  return cwd;
}

}  // namespace

// "true" stands for the bare flag and leaves the address empty. A plain number is taken as a port,
// so "5000" becomes ":5000"; other text, such as ":5000", is kept as it is. The wide range serves
// only to tell numbers from text.
Result<void> setHostFlag(HostFlag& h, std::string_view value) {
  h.set = true;
  if (value == "true") return {};
  if (auto port = parseInt(value, INT64_MIN, INT64_MAX)) {
    h.addr = ":" + std::string(value);
  } else {
    h.addr = std::string(value);
  }
  return {};
}

// The flag set keeps pointers and references into the Command, so the Command must stay alive and
// in place until parsing is done. The defaults "auto" for logos and "ai" for netdrop matter: the
// fields start out empty, and checkFlags refuses an empty value for either.
void defineFlags(FlagSet& f, Command& c, bool headlessDefault) {
  f.String("game", &c.game, "",
           "directory with the original game files (default: the program's own directory, the "
           "current one, or game/ in either, whichever has them)");
  f.Int("scale", &c.scale, 0, "initial window size in multiples of 640x480 (0: fit the screen)");
  f.Int("frames", &c.frames, 0, "quit after this many frames (0: run until closed)");
  f.String("shot", &c.shot, "", "save the last frame shown to this PNG on exit");
  f.Int("load", &c.load, 0, "continue SAVE<n>.GAM at start, skipping the main menu (development)");
  f.String("wshot", &c.wshot, "", "save the last frame as shown in the window to this BMP on exit");
  f.Func("shotat",
         "frame,file: save the frame shown after that host frame to this PNG, the run going on "
         "(repeatable, development)",
         [&c](std::string_view v) { return addShotAt(c.shotsAt, v); });
  f.Func("click", "x,y,frame: a scripted left click at that host frame (repeatable, development)",
         gestureFlag(c.clickList, false, false));
  f.Func("drag", "x1,y1,x2,y2,frame: a scripted left-button drag (repeatable, development)",
         gestureFlag(c.clickList, true, false));
  f.Func("rclick", "x,y,frame: a scripted right click at that host frame (repeatable, development)",
         gestureFlag(c.clickList, false, true));
  f.Func("key",
         "spec,frame: scripted key presses from that host frame, one per frame; spec is a key (e, "
         "f10, esc, enter) or alt+letters (alt+quimblor) (repeatable, development)",
         [&c](std::string_view v) { return addKeys(c.keyList, v); });
  f.Bool("headless", &c.headless, headlessDefault,
         "run without a window or real input (default from STARMANTLE_HEADLESS)");
  f.String("mouse", &c.mouse, "", "x,y: warp the pointer there at start (development)");
  f.String("logos", &c.logos, "auto",
           "the start-up logos and intro: on, off, or auto (on with a window and without -load)");
  f.Bool("autopilot", &c.autopilot, false,
         "the human is played by the AI: watch the computer play");
  f.Bool("autopilot-no-council", &c.autopilotNoCouncil, false,
         "-autopilot, and the galactic council is held without its screens: the human votes for "
         "himself when nominated, else abstains, and accepts only his own election (development)");
  f.Uint64("seed", &c.seed, 0,
           "seed the RNG with this instead of the clock, as the original's command line seed");
  f.Func(
      "host",
      "[:port]: a network game created here listens on this TCP port (default :52525); "
      "Multiplayer, Network, Start New Game",
      [&c](std::string_view v) { return setHostFlag(c.hostFlag, v); }, /*boolStyle=*/true);
  f.String(
      "join", &c.join, "",
      "host[:port]: the network game to join; Multiplayer, Network, Join Game (none: the games "
      "on the LAN)");
  f.String("name", &c.name, "", "the player's name in network games");
  f.String("netdrop", &c.netdrop, "ai",
           "a network player whose link is lost: ai (the computer takes his empire over and the "
           "game goes on) or end (the game ends for everyone)");
  f.Bool("netcheck", &c.netcheck, false,
         "network games: compare a hash of the state across the machines after every turn and log "
         "a mismatch (debugging)");
  f.String("netcheckdir", &c.netcheckdir, "",
           "with -netcheck, write this machine's save of a mismatching turn into this directory");
  f.String("control", &c.control, "",
           "addr: a remote control over HTTP on this address, for playing the game from another "
           "program (development; docs/control.md)");
  f.Bool("noupdate", &c.noupdate, false, "do not look for a newer version at the start");
  f.Bool("noannounce", &c.noannounce, false,
         "do not fetch the project's announcements (main menu, lobby)");
  f.String("announce", &c.announce, DefaultAnnounce, "where the announcements are (development)");
  f.Bool("version", &c.version, false, "print the version and quit");
}

std::vector<std::string> joinHostArg(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // {"-host", ":5000", "-scale", "2"} becomes {"-host=:5000", "-scale", "2"}. A "-host" at the
    // end, or one followed by another flag, stays bare.
    if ((a == "-host" || a == "--host") && i + 1 < args.size() && !args[i + 1].starts_with("-")) {
      out.push_back(a + "=" + args[i + 1]);
      ++i;
    } else {
      out.push_back(a);
    }
  }
  return out;
}

// Main calls this before checkFlags, so the values may still be senseless here. They are only
// copied or compared, and Main drops the result when the check fails.
GameOptions gameOptions(const Command& c, RelayStarted started) {
  GameOptions o;
  o.Update = !c.headless && !c.noupdate;
  // A headless run does not fetch from the default address, but does from another one given with
  // "-announce"; "-noannounce" overrules both.
  if (!c.noannounce && !(c.headless && c.announce == DefaultAnnounce)) o.Announce = c.announce;
  o.Load = c.load;
  o.NetListen = c.hostFlag.addr;
  o.NetAddr = c.join;
  auto net = std::make_shared<netplay::TCP>();
  net->Listen = c.hostFlag.addr;
  net->Addr = c.join;
  net->Started = std::move(started);
  o.Net = std::move(net);
  o.NetDropEnd = c.netdrop == "end";
  // Naming a directory for the mismatch saves turns the check on by itself.
  o.NetCheck = c.netcheck || !c.netcheckdir.empty();
  o.NetCheckDir = c.netcheckdir;
  o.NetName = c.name;
  o.NetSkipBoxes = c.hostFlag.set || !c.join.empty();
  // "auto" with "-load 3" gives no logos even with a window, while "on" shows them in either case.
  o.Logos = c.logos == "on" || (c.logos == "auto" && !c.headless && c.load == 0);
  // Only the low 32 bits of the seed are kept.
  o.Seed = static_cast<std::uint32_t>(c.seed);
  o.Autopilot = c.autopilot || c.autopilotNoCouncil;
  o.AutopilotNoCouncil = c.autopilotNoCouncil;
  o.CrashReports = !c.headless;
  return o;
}

// The "-mouse" position is missing here because it travels in the game's options, once checkFlags
// has parsed it.
host::Options hostOptions(const Command& c) {
  host::Options o;
  o.Title = "Starmantle";
  o.HideCursor = true;
  o.Scale = c.scale;
  o.Frames = c.frames;
  o.Shot = c.shot;
  o.WindowShot = c.wshot;
  o.ShotsAt = c.shotsAt;
  o.Control = c.control;
  o.Headless = c.headless;
  o.Clicks = c.clickList;
  o.Keys = c.keyList;
  return o;
}

// For each relay the creator's own end is closed before the members are counted. The wait has no
// time limit, and the relays are taken one after another.
void keepRelay(const std::vector<std::shared_ptr<netplay::Relay>>& relays) {
  for (const auto& relay : relays) {
    (void)relay->Local()->Close();
    if (int n = relay->Members(); n > 0) {
      logf("still relaying the network game for {} player(s); Ctrl-C ends it for them", n);
    }
    relay->Done().wait();
  }
}

// A directory that is missing or cannot be read counts as one without the game, with no exception
// thrown.
bool hasGameFiles(const fs::path& dir) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return false;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return false;
    std::string name = it->path().filename().string();
    // FONTS.LBX has nine characters, so other lengths are passed over before any case conversion.
    if (name.size() != 9) continue;
    std::string upper = name;
    // Raises ASCII letters only, which keeps the comparison independent of the locale.
    for (char& ch : upper) {
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
    if (upper == "FONTS.LBX") return true;
  }
  return false;
}

fs::path findGameDir(const std::optional<fs::path>& program, const std::optional<fs::path>& work) {
  // The subdirectory is the outer loop, so both plain directories are tried before either one's
  // "game".
  for (const char* sub : {"", "game"}) {
    for (const auto& base : {program, work}) {
      if (!base) continue;
      // Joining an empty part would add a trailing separator to the path, so the base is taken
      // alone.
      fs::path dir = *sub ? *base / sub : *base;
      if (hasGameFiles(dir)) return dir;
    }
  }
  // Not verified: Main tests the result again and names it in its message.
  return "game";
}

std::string noGameFilesMessage(const fs::path& dir) {
  // Main turns the blank line into a space for the log, so a different break here has to be
  // changed there too.
  return "No Galactarch II files (FONTS.LBX) in " + dir.string() +
         ".\n\nPut Starmantle into the game's directory and start it there, or start it with "
         "-game DIR.";
}

Result<void> runGame(host::System& system, const fs::path& dir, const GameOptions& options) {
  return game::Run(system, dir, options);
}

// The checks run in order and the first failure is the one reported. Success has two forms: an
// empty optional when "-mouse" was not given, and a position otherwise, so "320,240" gives the
// pair 320 and 240.
Result<std::optional<std::pair<int, int>>> checkFlags(const Command& c,
                                                      const std::vector<std::string>& rest) {
  if (!rest.empty()) {
    return failf("unexpected argument {}: flags begin with \"-\" (-help lists them)",
                 host::quote(rest.front()));
  }
  if (c.netdrop != "ai" && c.netdrop != "end") return fail("-netdrop: ai or end");
  if (c.logos != "on" && c.logos != "off" && c.logos != "auto") {
    return fail("-logos: on, off or auto");
  }
  if (c.load < 0 || c.load > 10) return fail("-load: a save slot from 1 to 10 (0: none)");
  if (c.frames < 0) return fail("-frames: 0 or more (0: run until closed)");
  if (c.scale < 0) return fail("-scale: 0 or more (0: fit the screen)");
  if (c.mouse.empty()) return std::nullopt;
  auto xy = scanInts(c.mouse, 2, /*whole=*/true);
  if (!xy) return failf("-mouse: want x,y ({})", xy.error().text());
  return std::pair((*xy)[0], (*xy)[1]);
}

std::string noGameDirHint() {
  return "To play, give the directory of an installed Galactarch II: starmantle -game "
         "/path/to/game. To try the program without it, write a synthetic game directory with "
         "tools/fakegame (fakegame DIR) and start starmantle -game DIR.";
}

// Returns 0 for help, version, a good run or an installed update, 1 for missing game files or a
// failed run, and 2 for bad flags.
int Main(const std::vector<std::string>& args, const GameRunner& game) {
  const char* envHeadless = std::getenv("STARMANTLE_HEADLESS");
  Command c;
  FlagSet flags("starmantle");
  // Any non-empty value of the variable makes headless the default, even "0".
  defineFlags(flags, c, envHeadless && *envHeadless);
  std::string usage;
  switch (flags.Parse(joinHostArg(args), usage)) {
    case FlagSet::Outcome::Help:
      writeOut(stderr, usage);
      return 0;
    case FlagSet::Outcome::Error:
      writeOut(stderr, usage);
      return 2;
    case FlagSet::Outcome::Ok:
      break;
  }
  if (c.version) {
    writeOut(stdout, fmt::format("starmantle {}\n", Version));
    return 0;
  }
  update::Cleanup();
  // Relays that network games of this run start, kept for their players
  // after the game.
  struct Relays {
    std::mutex mu;
    std::vector<std::shared_ptr<netplay::Relay>> list;
  };
  // The callback holds a share of the list, so the list lives as long as the transport that keeps
  // the callback.
  auto relays = std::make_shared<Relays>();
  GameOptions opts = gameOptions(c, [relays](std::shared_ptr<netplay::Relay> r) {
    std::lock_guard lock(relays->mu);
    relays->list.push_back(std::move(r));
  });
  auto checked = checkFlags(c, flags.Rest());
  if (!checked) {
    writeOut(stderr, fmt::format("starmantle: {}\n", checked.error().text()));
    return 2;
  }
  // The first star opens the result, the second the optional inside it.
  if (*checked) opts.Mouse = **checked;
  fs::path dir = c.game.empty() ? findGameDir(programDir(), workDir()) : fs::path(c.game);
  if (!hasGameFiles(dir)) {
    std::string message = noGameFilesMessage(dir);
    log(replaceAll(message, "\n\n", " "));
    // The hint is added only when the search failed; with "-game" the user already named a
    // directory.
    if (c.game.empty()) {
      log(noGameDirHint());
      message += "\n\n" + noGameDirHint();
    }
    if (!c.headless) host::ShowError("Starmantle", message);
    return 1;
  }
  crash::Start(dir);
  // Started only once the run goes ahead: the error box above may fork, and a
  // fork beside a running fetch thread can inherit a held allocator lock.
  if (!opts.Announce.empty()) {
    // Fetches for the rest of the process.
    opts.Feed = std::make_shared<announce::Feed>();
    // The address has to be in place before the feed starts.
    opts.Feed->URL = opts.Announce;
    opts.Feed->Start();
  }
  host::Options hostOpts = hostOptions(c);
  // The game directory and options are captured by reference; they live until Main returns, past
  // the end of this call.
  auto r = host::Run([&](host::System& s) { return game(s, dir, opts); }, hostOpts);
  // An installed update comes back as an error but is no failure. Restart gets the arguments as
  // they were given, since the new start joins "-host" by itself; the lines after it run only if
  // it returns.
  if (!r && r.error().is(update::ErrUpdateInstalled)) {
    Error e = update::Restart(args);
    log("the new version is installed; start it again: " + e.text());
    return 0;
  }
  if (!r) log(r.error().text());
  std::vector<std::shared_ptr<netplay::Relay>> started;
  {
    // The list is copied under the lock and waited on without it, because keepRelay can block for
    // long and the callback needs the same lock.
    std::lock_guard lock(relays->mu);
    started = relays->list;
  }
  keepRelay(started);
  // The status reflects the game's own result, not the wait for the relays.
  return r ? 0 : 1;
}

}  // namespace starmantle::cmd
