// The resume after a lost player. A loss in a started network game
// unwinds every remaining machine to the start of the turn: the acting
// machine (the first member that plays a player) reloads the turn's start,
// opens the game and offers the free places to whoever joins; the others
// wait for the reloaded game from it. Frame 0xFE04 announces the resume,
// 0xFE05 asks the acting machine to go on without the lost players.
#include "game/netgame/net_resume.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/index.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/text.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/saved_game.h"
#include "game/core/state.h"
#include "game/core/user_box.h"
#include "game/netgame/net_lost.h"
#include "game/netgame/net_message.h"
#include "game/netgame/net_record.h"
#include "game/netgame/net_setup.h"
#include "game/netgame/record.h"
#include "game/netgame/services.h"
#include "game/online/record.h"
#include "netplay/frame.h"
#include "save/file.h"

namespace starmantle::game {
namespace {

constexpr std::uint8_t kNetResumeHuman = 100;
constexpr int kResumeSlot = 9;

// Clamped so that loops over the players stay within kMaxPlayers, whatever the state holds.
int netResumePlayers(const State& s) { return std::clamp<int>(s.NumPlayers, 0, kMaxPlayers); }
// NetID is signed, with -1 for no machine, while member ids are unsigned. Since -1 would become
// 65535, callers test for it first.
std::uint16_t netResumeMember(std::int16_t id) { return static_cast<std::uint16_t>(id); }

bool isMember(const std::vector<std::uint16_t>& users, std::int16_t id) {
  return std::ranges::find(users, netResumeMember(id)) != users.end();
}

std::string joined(const std::vector<std::string>& names, const char* none) {
  if (names.empty()) return none;
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

bool lowerEqual(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// Drops a partly received game. With chunksDue back at 0, netResumeWait keeps waiting until a new
// transfer begins.
void resetTransfer(netGame& n) {
  n.recv.clear();
  n.recvBytes() = 0;
  n.chunksIn() = 0;
  n.chunksDue() = 0;
}

// One pass of a resume's waiting screen: drawn, pages toggled, input read.
Result<std::int64_t> waitPass(Game& g) {
  engine::Engine& e = *g.e;
  e.V.SetPageOff();
  if (auto r = drawWaitForNewJoinersScreen(g); !r) return fail(r.error());
  if (auto r = engine::TogglePages(e); !r) return fail(r.error());
  return engine::getInput(e);
}

// The waiting-for-joiners screen with its Start button, faded in over
// whatever screen the resume interrupted.
Result<void> showWaitingScreen(Game& g) {
  if (!g.e) return {};
  if (auto r = reloadWaitingForJoinersScreen(g); !r) return r;
  return netFadeInto(g, [&g] { return drawWaitForNewJoinersScreen(g); });
}

bool startPressed(Game& g, std::int64_t in) {
  // An input of 0 is ruled out first, so a pass without input can't match a field number of 0.
  return in != 0 && net(g).netScr && in == net(g).netScr->startF;
}

}  // namespace

// Turns a thrown netResume into a flag. An interrupted run carries a successful result, so callers
// must look at interrupted as well; other exceptions pass through.
resumableResult netResumable(Game&, const std::function<Result<void>()>& screen) {
  try {
    return {false, screen()};
  } catch (const netResume&) {
    return {true, {}};
  }
}

Result<void> netScreenControl(Game& g, const std::function<Result<void>()>& loop) {
  for (;;) {
    auto run = netResumable(g, loop);
    if (!run.interrupted) return run.result;
    for (;;) {
      auto resumed = netResumable(g, [&g] { return netResumeScreen(g); });
      // An interrupted resume gets past this test, its result being a success, and the inner loop
      // starts netResumeScreen again. A real failure ends the run, and an undisturbed resume leads
      // back to the outer loop, which calls the screen loop afresh.
      if (!resumed.result) return resumed.result;
      if (!resumed.interrupted) break;
    }
  }
}

namespace {

// The player is among the lost ones of this resume, logged once.
void noteLost(Game& g, const std::string& who) {
  netGame& n = net(g);
  if (std::ranges::find(n.resume.lost, who) != n.resume.lost.end()) return;
  n.resume.lost.push_back(who);
  Logf(g, "network game: {} lost at stardate {}, back to the turn's start", who,
       g.state->Stardate);
}

}  // namespace

// Throws outside a resume but returns normally during one, so a caller must be ready for both.
void netLose(Game& g, int p) {
  netGame& n = net(g);
  noteLost(g, netWho(g, p));
  // A resume that runs frees the lost places itself.
  if (!n.resume.active) throw netResume{};
}

std::vector<std::string> netLostNames(Game& g) {
  netGame& n = net(g);
  const State& s = *g.state;
  std::vector<std::string> out;
  if (!n.ep) return out;
  const auto users = n.ep->Users();
  for (int p = 0; p < netResumePlayers(s); ++p) {
    const Player& pl = s.Players[u(p)];
    // Lost means still tied to a machine id that the endpoint no longer lists. Once
    // netResumeFreeLost has set NetID to -1, the player no longer counts here.
    if (pl.NetID != -1 && pl.Objective == kNetResumeHuman && !isMember(users, pl.NetID))
      out.push_back(netWho(g, p));
  }
  return out;
}

std::vector<std::string> netLostNamesNow(Game& g) {
  // The acting machine looks at the places themselves, so a player who has taken his again drops
  // out of the question. Other machines use the names noted at the loss.
  if (!netInjector(g)) return net(g).resume.lost;
  const State& s = *g.state;
  std::vector<std::string> out;
  for (int p = 0; p < netResumePlayers(s); ++p) {
    const Player& pl = s.Players[u(p)];
    if (pl.Objective == kNetResumeHuman && pl.NetID == -1) out.push_back(netWho(g, p));
  }
  return out;
}

std::string netResumeText(Game& g) {
  return joined(net(g).resume.lost, "A player") +
         " has lost the connection. The game goes back to the start of the turn and waits for "
         "the player to join again: please stay. START NET GAME goes on without them.";
}

std::string netGoOnText(const std::vector<std::string>& names) {
  return "Go on without " + joined(names, "the lost players") +
         "? The computer will play the empire.";
}

Result<bool> netResumeGoOnBox(Game& g) {
  auto yes = confirmationBox(g, netGoOnText(netLostNamesNow(g)));
  // Sets the waiting screen's drawing again after the question, whatever the answer.
  if (g.e) g.e->f.AssignAutoFunction([&g] { return drawWaitForNewJoinersScreen(g); }, 2);
  return yes;
}

Result<void> drawResumeText(Game& g) {
  if (!net(g).resume.active) return {};
  netTextColors(g);
  return g.e->text->PrintParagraph(40, 368, 560, netResumeText(g), engine::JustifyLeft);
}

bool netResumeTakes(Game& g, std::uint16_t from, std::uint16_t number) {
  netGame& n = net(g);
  // The acting machine takes these three numbers from any sender. The others take any number, but
  // just from the machine that announced the resume; from is 0 until then, so nothing is taken
  // earlier.
  if (netInjector(g)) return number == 33 || number == 39 || number == 66;
  return n.resume.from != 0 && from == n.resume.from;
}

void netResumeFrame(Game& g, std::uint16_t number, std::uint16_t from, ByteSpan) {
  netGame& n = net(g);
  if (netSenderPlayer(g, from) == -1) {
    logOnce(g, "netgame: a resume frame from a machine without a player is ignored");
    return;
  }
  if (number == 0xFE05) {
    // Kept as a flag that netResumeHost reads on a later pass. Without an active resume, or on a
    // machine that isn't acting, the request is dropped.
    if (n.resume.active && netInjector(g)) n.resume.goOn = true;
    return;
  }
  if (number != 0xFE04) return;
  if (!n.resume.active) {
    // The host may announce the resume before this machine has seen the
    // player leave; the loss is the same either way.
    for (const std::string& who : netLostNames(g)) noteLost(g, who);
    // Stored before the throw, so that netResumeWait already knows whose game to wait for.
    n.resume.from = from;
    throw netResume{};
  }
  if (netInjector(g)) return;
  n.resume.from = from;
  // A new announcement during the wait means a new transfer, and chunks of the earlier one must
  // not mix with it.
  resetTransfer(n);
}

// Frees the places whose machine is gone and returns the member list it compared with. Without an
// endpoint that list is empty and every assigned place is freed.
std::vector<std::uint16_t> netResumeFreeLost(Game& g) {
  netGame& n = net(g);
  State& s = *g.state;
  std::vector<std::uint16_t> m;
  if (n.ep) m = n.ep->Users();
  for (int p = 0; p < netResumePlayers(s); ++p) {
    Player& pl = s.Players[u(p)];
    if (pl.NetID == -1 || isMember(m, pl.NetID)) continue;
    if (n.ep) {
      // The name is saved before the id is wiped, because netResumeAsk recognises a returning
      // player by it. An empty name doesn't overwrite one saved earlier.
      if (std::string name = n.ep->UserName(netResumeMember(pl.NetID)); !name.empty())
        n.resume.owner[u(p)] = std::move(name);
    }
    pl.NetID = -1;
  }
  return m;
}

void netResumeAsk(Game& g, std::uint16_t d) {
  netGame& n = net(g);
  State& s = *g.state;
  const std::string name = n.ep ? n.ep->UserName(d) : std::string();
  int back = -1;
  // A joiner without a name is not looked up: it would match a free place that has no saved owner.
  if (!name.empty()) {
    for (int p = netResumePlayers(s) - 1; p >= 0 && back == -1; --p)
      if (s.Players[u(p)].NetID == -1 && lowerEqual(n.resume.owner[u(p)], name)) back = p;
  }
  // A player who comes back may take only his own place.
  std::vector<int> reserved;
  if (back != -1) {
    for (int p = 0; p < netResumePlayers(s); ++p) {
      Player& pl = s.Players[u(p)];
      if (p == back || pl.Objective != kNetResumeHuman || pl.NetID != -1) continue;
      // With players 2 and 4 free and a joiner named like the owner of 4, back is 4 and player 2
      // counts as reserved while the offer goes out. Without a match no place is reserved.
      pl.NetID = kNetReserved;
      reserved.push_back(p);
    }
  }
  sendPickYourPosition(g, d);
  // The marks must go again: netResumeHost counts a NetID other than -1 as held, so one left
  // behind could end the wait too early.
  for (int p : reserved) s.Players[u(p)].NetID = -1;
}

Result<void> netResumeScreen(Game& g) {
  netGame& n = net(g);
  // Set first, because from here on netLose and netResumeFrame take in further losses and
  // announcements without throwing.
  n.resume.active = true;
  n.chat.reset();
  online(g).netNotices.clear();
  n.inBattle = false;
  resetTransfer(n);
  // The turn is played again: the hashes of its first playing would report
  // a desync that is none.
  n.checks.own.clear();
  n.checks.theirs.clear();
  n.checks.saves.clear();
  if (g.e) {
    engine::ClearFields(*g.e);
    g.e->f.DeactivateAutoFunction();
  }
  Logf(g, "network game: resuming ({})", joined(n.resume.lost, ""));
  if (auto r = netInjector(g) ? netResumeHost(g) : netResumeWait(g); !r) return r;
  // Clears the resume record but keeps the turn's start, which a further loss would need. An
  // interrupted resume doesn't get here, so its lost names, owners and sender remain for the next
  // try.
  Bytes start = std::move(n.resume.start);
  n.resume = {};
  n.resume.start = std::move(start);
  g.currentScreen = kScreenReports;
  g.previousScreen = 22;
  return {};
}

Result<void> netResumeHost(Game& g) {
  netGame& n = net(g);
  State& s = *g.state;
  auto file = save::File::Parse(n.resume.start);
  if (!file) return fail(file.error());
  // Saved across the load, which replaces the state's contents, so this machine stays the player
  // it was.
  const std::int16_t me = s.PlayerNum;
  if (auto r = loadSaveFile(g, *file, kResumeSlot); !r) return r;
  g.state->PlayerNum = me;
  // Fetched anew after the load and used from here on instead of s, in case g.state now points to
  // another object.
  State& loaded = *g.state;
  netResumeFreeLost(g);
  const std::uint32_t d = loaded.Stardate;
  // Low byte first: 35001 is 0x88B9 and goes out as B9 88 00 00.
  const std::uint8_t stardate[4] = {static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(d >> 8),
                                    static_cast<std::uint8_t>(d >> 16),
                                    static_cast<std::uint8_t>(d >> 24)};
  if (n.ep) {
    if (auto r = n.ep->Send(netplay::Broadcast, 0xFE04, stardate); !r)
      Logf(g, "network game: the resume was not announced: {}", r.error().text());
    if (auto r = n.ep->SetOpen(true); !r)
      Logf(g, "network game: the game cannot take the lost player back: {}", r.error().text());
  }
  n.netState() = kNetHostSetup;
  netInitHostElection(g);
  n.ownID() = static_cast<std::int16_t>(n.ep ? n.ep->ID() : 0);
  n.gameHostID() = n.ownID();
  n.pickingJoiner() = -1;
  n.nebulasAllowed() = 1;
  if (auto r = showWaitingScreen(g); !r) return r;
  // The number of places to fill, fixed before the loop, while held is counted anew on each pass.
  // With h at 3 and one player lost, held is 2, and the wait can end by itself once the third
  // place has a machine again.
  int h = 0;
  for (int p = 0; p < netResumePlayers(loaded); ++p)
    h += loaded.Players[u(p)].Objective == kNetResumeHuman;
  n.netPlayerCount() = static_cast<std::uint8_t>(h);
  for (;;) {
    // When this machine is no longer the acting one, the throw makes netScreenControl start the
    // resume over, this time through netResumeWait.
    if (!netInjector(g)) throw netResume{};
    const auto m = netResumeFreeLost(g);
    int held = 0;
    for (int p = 0; p < netResumePlayers(loaded); ++p) {
      const Player& pl = loaded.Players[u(p)];
      held += pl.Objective == kNetResumeHuman && pl.NetID != -1;
    }
    // A joiner who left without answering would otherwise block the offer to the next one.
    if (n.pickingJoiner() != -1 && std::ranges::find(m, n.pickingJoiner()) == m.end())
      n.pickingJoiner() = -1;
    if (n.pickingJoiner() == -1) {
      // One joiner is asked at a time, starting with the last listed member who has no player, so
      // two offers don't compete for one place.
      for (auto it = m.rbegin(); it != m.rend(); ++it) {
        if (netSenderPlayer(g, *it) != -1) continue;
        n.pickingJoiner() = *it;
        netResumeAsk(g, *it);
        break;
      }
    }
    // Without an engine this stays 0, so Start can't be pressed; goOn or filled places still end
    // the wait.
    std::int64_t in = 0;
    if (g.e) {
      auto got = waitPass(g);
      if (!got) return fail(got.error());
      in = *got;
    }
    bool done = n.resume.goOn;
    if (n.pickingJoiner() == -1 && held == h) done = true;
    if (!done && startPressed(g, in)) {
      auto yes = netResumeGoOnBox(g);
      if (!yes) return fail(yes.error());
      done = *yes;
    }
    if (done) {
      // Going on also ends an offer that nobody answers.
      n.pickingJoiner() = -1;
      break;
    }
    if (auto r = netWait(g); !r) return r;
  }
  // Closes the game to newcomers before it starts again.
  if (n.ep) (void)n.ep->SetOpen(false);
  return netStartLoadedGame(g);
}

Result<void> netResumeWait(Game& g) {
  netGame& n = net(g);
  if (n.resume.from != 0) resetTransfer(n);
  n.netState() = kNetAwaitState;
  if (auto r = showWaitingScreen(g); !r) return r;
  // Two things must be known before going on: which machine is acting, and that its transfer has
  // begun.
  while (n.resume.from == 0 || n.chunksDue() == 0) {
    // If the role has passed to this machine, nobody else will send the game; the throw restarts
    // the resume through netResumeHost.
    if (netInjector(g)) throw netResume{};
    std::int64_t in = 0;
    if (g.e) {
      auto got = waitPass(g);
      if (!got) return fail(got.error());
      in = *got;
    }
    // Start counts once the acting machine is known, since the request has to be sent to it.
    if (n.resume.from != 0 && startPressed(g, in)) {
      auto yes = netResumeGoOnBox(g);
      if (!yes) return fail(yes.error());
      // A yes is just a request: the loop goes on waiting until the acting machine sends the game.
      if (*yes && n.ep) (void)n.ep->Send(n.resume.from, 0xFE05, {});
    }
    if (auto r = netWait(g); !r) return r;
  }
  n.gameHostID() = static_cast<std::int16_t>(n.resume.from);
  return netTakeLoadedGame(g);
}

}  // namespace starmantle::game
