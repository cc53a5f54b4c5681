/*
 * Builds the one Game, hands out files, archives and pictures of the game directory, and runs the
 * screens until the player quits. Run calls newGame, applies the options and enters screenControl,
 * which runs screenLoop; each pass there dispatches g.currentScreen. The rules-only builders share
 * openExeImage, loadSettings, loadHStrings and startValues with newGame but leave the host and the
 * engine null. Failures travel up as Result values, and a half-built Game is destroyed on the way
 * out.
 */
#include "game/core/game.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>

#include "base/files.h"
#include "base/log.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/palette.h"
#include "engine/string_list.h"
#include "engine/text.h"
#include "font/font.h"
#include "game/core/exe_image.h"
#include "game/core/help_box.h"
#include "game/core/music.h"
#include "game/core/saved_game.h"
#include "game/core/screens.h"
#include "game/core/settings.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/galaxy/services.h"
#include "game/netgame/services.h"
#include "game/online/services.h"
#include "game/remote/services.h"
#include "gfx/picture.h"
#include "host/system.h"
#include "lbx/archive.h"

namespace starmantle::game {
namespace {

// Folds only A to Z and leaves other bytes alone, so the result does not depend on the locale.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

// The observer holds its own share of the tail rather than a pointer to the Game, so it does not
// depend on the Game's address.
Game::Game() : state(std::make_unique<State>()), logTail(std::make_shared<Tail>()) {
  makeRecord(ub);
  makeRecord(ms);
  makeRecord(mp);
  makeRecord(sd);
  makeRecord(fb);
  makeRecord(flt);
  makeRecord(off);
  makeRecord(stacks);
  makeRecord(mm);
  makeRecord(nameHL);
  makeRecord(hs);
  makeRecord(net);
  makeRecord(des);
  makeRecord(bq);
  makeRecord(cscr);
  makeRecord(col);
  // Every line logged during the run, by the game or the libraries under
  // it, is kept for a crash report.
  base::setLogObserver([tail = logTail](std::string_view line) { tail->Add(line); });
}

Game::~Game() {
  base::setLogObserver(nullptr);
  // e is declared before lbx, so the implicit destruction, which runs in reverse order, would drop
  // the archives first.
  e.reset();  // before the archives it reads
}

// Success does not mean that the file exists: an unmatched name yields a path whose opening fails
// later. openExeImage relies on this, since a missing executable only means no fallback.
Result<fs::path> findFile(const Game& g, std::string_view name) {
  if (!base::isBareName(name)) return failf("{}: not a file name of the game directory", name);
  if (auto found = base::findCaseInsensitive(g.dir, name)) return *found;
  return g.dir / std::string(name);
}

// fnmatch is case-sensitive with flags 0, hence the folding of both sides: "SAVE*.GAM" matches
// "save3.gam". A directory that cannot be opened or stepped through counts as no match.
bool dirMatch(const Game& g, std::string_view pattern) {
  const std::string p = lower(pattern);
  std::error_code ec;
  fs::directory_iterator it(g.dir, ec);
  if (ec) return false;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return false;
    if (fnmatch(p.c_str(), lower(it->path().filename().string()).c_str(), 0) == 0) return true;
  }
  return false;
}

Result<lbx::Archive*> archive(Game& g, const std::string& name) {
  if (auto it = g.lbx.find(name); it != g.lbx.end()) return it->second.get();
  auto path = findFile(g, name);
  if (!path) return fail(path.error());
  auto a = lbx::Open(*path);
  if (!a) return fail(a.error());
  // The map entry is made only after the archive has opened, so a failure leaves nothing behind
  // and the next call tries again. The returned pointer stays good while other archives are added,
  // because the map holds each archive through a unique_ptr.
  auto& kept = g.lbx[name];
  kept = std::make_unique<lbx::Archive>(std::move(*a));
  return kept.get();
}

Result<std::shared_ptr<gfx::Picture>> picture(Game& g, const std::string& name, int entry) {
  auto a = archive(g, name);
  if (!a) return fail(a.error());
  auto bytes = (*a)->Entry(entry);
  if (!bytes) return fail(bytes.error());
  // The entry's bytes are copied so that the picture does not depend on the archive's storage.
  auto p = gfx::ParseOwned(Bytes(bytes->begin(), bytes->end()));
  if (!p) return fail(wrap(fmt::format("{} entry {}", name, entry), p.error()));
  return std::make_shared<gfx::Picture>(std::move(*p));
}

// Callers of the same name and entry share one picture, so a change to it shows everywhere;
// picture() gives a separate one. Failures are not kept.
Result<std::shared_ptr<gfx::Picture>> cached(Game& g, const std::string& name, int entry) {
  cacheKey key{name, entry};
  if (auto it = g.cache.find(key); it != g.cache.end()) return it->second;
  auto p = picture(g, name, entry);
  if (!p) return fail(p.error());
  g.cache.emplace(std::move(key), *p);
  return p;
}

namespace {

// A read that the built-in extract lacked. The run's log says so once;
// the reads themselves are for the developers who complete
// tools/exedata/reads.txt: appended, as its lines, to the file that the
// variable STARMANTLE_EXE_READS names.
void exeDataMiss(Game& g, std::string_view line, bool& told) {
  if (!told) {
    told = true;
    Log(g,
        "exe data: KYRSE2.EXE serves classic data that the built-in extract lacks "
        "(STARMANTLE_EXE_READS=FILE lists the reads for tools/exedata/reads.txt)");
  }
  const char* file = std::getenv("STARMANTLE_EXE_READS");
  constexpr std::string_view kEntry = "reads.txt: ";
  // Only the part after the marker is written: a line ending in "reads.txt: 17020e 4" appends
  // "17020e 4". A line without the marker appends nothing.
  const std::size_t at = line.find(kEntry);
  if (file == nullptr || *file == 0 || at == std::string_view::npos) return;
  std::string entry(line.substr(at + kEntry.size()));
  entry += '\n';
  // Append mode puts each entry at the file's end, so earlier runs' entries survive. Failing to
  // open or write is ignored, as the list is only an aid and must not stop the game.
  const int fd = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t n = ::write(fd, entry.data(), entry.size());
  ::close(fd);
}

// The classic data image of the game directory: the built-in extract, else
// KYRSE2.EXE.
Result<void> openExeImage(Game& g) {
  auto exePath = findFile(g, "KYRSE2.EXE");
  if (!exePath) return fail(exePath.error());
  Game* game = &g;
  // The flag is shared because the callback outlives this function and may be copied; each copy
  // must see the same flag, or the notice would be logged again.
  auto told = std::make_shared<bool>(false);
  auto exe = newExeImage(*exePath,
                         [game, told](std::string_view line) { exeDataMiss(*game, line, *told); });
  if (!exe) return fail(exe.error());
  g.exe = std::make_unique<exeImage>(std::move(*exe));
  return {};
}

// What newGame sets last, with or without an engine.
void startValues(Game& g) {
  g.infoTechList = g.exe->i16(0x183E55);
  g.currentScreen = kScreenMainMenu;
  g.panMainMenuPanel = true;
  g.userWantsSpaceMonsters = -1;
  g.firstMapDone = g.exe->u8(0x182246) == 0;
}

}  // namespace

// The order matters: the engine is built on the fonts archive, and the classic image must be open
// before cycle.direction and startValues read it.
Result<std::unique_ptr<Game>> newGame(host::System& sys, const fs::path& dir) {
  auto g = std::make_unique<Game>();
  g->sys = &sys;
  g->dir = dir;
  g->release = kRelease;

  auto fonts = archive(*g, "FONTS.LBX");
  if (!fonts) return fail(fonts.error());
  g->e = engine::New(sys, **fonts);

  if (auto r = openExeImage(*g); !r) return fail(r.error());
  loadSettings(*g);

  auto fontEntry = (*fonts)->Entry(0);
  if (!fontEntry) return fail(wrap("FONTS.LBX entry 0", fontEntry.error()));
  auto font = font::Parse(*fontEntry, (*fonts)->owner());
  if (!font) return fail(wrap("FONTS.LBX entry 0", font.error()));
  g->font = std::make_shared<const font::Font>(std::move(*font));
  // The callbacks below keep a plain Game pointer. It holds because the Game stays at its heap
  // address when the unique_ptr moves, and the Game owns the engine that stores them.
  engine::SetFont(*g->e, g->font);
  // A right click on a screen's help region shows its help records.
  Game* game = g.get();
  g->e->f.SetHelpFunc([game](std::int64_t n) { return drawHelpEntry(*game, n); });

  g->e->NetUpdate = [game] { zelNetUpdate(*game); };
  // Unlike the other steps, a sound failure is only logged and start-up goes on.
  if (auto r = g->e->snd.InitSound(dir, "SOUND.LBX"); !r) Logf(*g, "sound: {}", r.error().text());
  g->mus = music{};
  setSoundVolumeToSettings(*g);

  if (auto r = engine::LoadPalette(*g->e, 5, 0, 255); !r) return fail(r.error());
  engine::SetMouseList(*g->e, engine::defaultPointerList());
  g->e->cycle.direction = g->exe->i32(0x1845EC);

  if (auto r = loadMainScreenPictures(*g); !r) return fail(r.error());
  if (auto r = loadHStrings(*g); !r) return fail(r.error());
  startValues(*g);
  return g;
}

Result<std::unique_ptr<Game>> newRulesGame(const fs::path& dir) {
  auto g = std::make_unique<Game>();
  g->dir = dir;
  if (auto r = openExeImage(*g); !r) return fail(r.error());
  loadSettings(*g);
  if (auto r = loadHStrings(*g); !r) return fail(r.error());
  startValues(*g);
  return g;
}

Result<std::unique_ptr<Game>> rulesGameFromSave(const fs::path& dir, int slot) {
  auto g = newRulesGame(dir);
  if (!g) return g;
  std::string why;
  // loadGame can fail in two ways, an error or a false result with its reason in why; both become
  // errors here. slot counts from 0, so 0 means SAVE1.GAM.
  auto loaded = loadGame(**g, slot, &why);
  if (!loaded) return fail(loaded.error());
  if (!*loaded) return fail(why);
  return g;
}

Result<void> continueSave(Game& g, int slot) {
  // slot counts from 1 here and from 0 in loadGame: 3 becomes 2, which is SAVE3.GAM. A false
  // result is no error at this point but is passed on to afterMainMenuLoad.
  auto loaded = loadGame(g, slot - 1);
  if (!loaded) return fail(loaded.error());
  g.previousScreen = kScreenMainMenu;
  afterMainMenuLoad(g, *loaded, 207);
  return {};
}

Result<void> screenControl(Game& g) {
  return netScreenControl(g, [&g] { return screenLoop(g); });
}

Result<void> screenLoop(Game& g) {
  while (g.currentScreen != kScreenQuit) {
    // Cleared before each screen so that an escape raised in one does not carry over into the
    // next.
    g.globalEsc = false;
    if (g.currentScreen == kScreenMainMenu && netLobbyPlaying(g))
      g.currentScreen = kScreenMultiplayer;
    // The loop itself never advances the screen: unless currentScreen is changed during the call,
    // the same screen runs again.
    if (auto r = runScreen(g, g.currentScreen); !r) {
      resetPopupFrame(g);
      return r;
    }
  }
  return {};
}

Result<void> Run(host::System& sys, const fs::path& dir, const Options& options) {
  auto made = newGame(sys, dir);
  if (!made) return fail(made.error());
  Game& g = **made;
  // An ending of a network game becomes the run's result; a fault ends the
  // process after the crash files are written.
  return recoverRunExit(g, [&]() -> Result<void> {
    netStartRun(g, options);
    if (options.Mouse) sys.WarpMouse(options.Mouse->first, options.Mouse->second);
    g.listKey = options.ListKey;
    engine::SetListKeyOne(*g.e, g.listKey);
    g.newGameKeys = options.NewGameKeys;
    g.newGameHook = options.NewGameHook;
    g.newGameSavedHook = options.NewGameSavedHook;
    g.diploKeys = options.DiploKeys;
    if (g.diploKeys) engine::SetListRowKeys(*g.e, "1234567890QWERTYUIOP");
    g.autopilot = options.Autopilot;
    g.noCouncil = options.AutopilotNoCouncil;
    g.cmdLineSeed = options.Seed;

    // The palette and pointer list that newGame set are loaded again after the logos, before any
    // screen draws.
    if (options.Logos) {
      if (auto r = drawLogos(g); !r) return r;
      if (auto r = engine::LoadPalette(*g.e, 5, 0, 255); !r) return r;
      engine::SetMouseList(*g.e, engine::defaultPointerList());
    }
    // Seed 0 means that none was given, so the generator is randomized; another value sets it to a
    // fixed start.
    if (g.cmdLineSeed != 0) {
      g.state->Random.Set(g.cmdLineSeed);
    } else {
      g.state->Random.Randomize();
    }
    playBackgroundMusic(g);
    startOnline(g, options);
    // The state goes to the server as its text, held in a string.
    g.e->ControlState = [&g] { return nlohmann::ordered_json(agentStateText(g)); };
    g.e->ControlAct = [&g](const std::string& request) {
      std::string answer = agentAct(g, request);
      // The status must be taken before the answer is moved into the ActAnswer.
      const int status = agentActStatus(answer);
      return host::ActAnswer(std::move(answer), status);
    };
    if (options.testHook) options.testHook(g);
    // Values outside 1 to 10 are ignored, and the run then starts at the screen already set,
    // normally the main menu.
    if (options.Load >= 1 && options.Load <= 10) {
      if (auto r = continueSave(g, options.Load); !r) return r;
    }
    return screenControl(g);
  });
}

}  // namespace starmantle::game
