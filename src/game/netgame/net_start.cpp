// Screens 21 and 22: a new network game comes together. The host opens the
// game, waits for joiners, hands out the player slots in the game header,
// waits for every player's record, generates the galaxy and sends it; a
// joiner picks a game, waits for the header, chooses its race and waits for
// the state. Races and banner colours are claimed from the host.
#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "engine/text.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/log.h"
#include "game/core/saved_game.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/services.h"
#include "game/netgame/desync_check.h"
#include "game/netgame/net_message.h"
#include "game/netgame/net_record.h"
#include "game/netgame/net_setup.h"
#include "game/netgame/record.h"
#include "game/netgame/services.h"
#include "game/netgame/state_transfer.h"
#include "game/newgame/generation.h"
#include "game/newgame/newgame_sequence.h"
#include "game/newgame/race_select.h"
#include "game/newgame/services.h"
#include "game/turn/services.h"
#include "gfx/picture.h"
#include "host/system.h"
#include "lobby/network.h"
#include "netplay/tcp.h"

namespace starmantle::game {
namespace {

// Stored in a player's Objective once that player has chosen a race on this machine.
constexpr std::uint8_t kNetStartHuman = 100;
// A Color of 8 means none yet; real colours are 0 to 7.
constexpr std::uint8_t kNetStartNoColor = 8;
// A Race of 14 means none. requestRace sets it before asking, so a refusal can be told from a
// grant.
constexpr std::uint8_t kNoRace = 14;
constexpr int kSettingsPlayers = 213;
constexpr std::size_t kNetStartHeaderSize = 96;

// Needs a screen already made by reloadGenericNetInfo, since the pointer is followed without a
// check.
netScreen& netStartScr(Game& g) { return *net(g).netScr; }

// The mask keeps the index within eight slots whatever PlayerNum holds; -1, for example, would
// give slot 7.
Player& own(Game& g) { return g.state->Players[static_cast<std::size_t>(g.state->PlayerNum & 7)]; }

// Ids are stored signed but sent unsigned, so a stored -536 is machine 65000.
std::uint16_t hostID(Game& g) { return static_cast<std::uint16_t>(net(g).gameHostID()); }

// Without a network both casts give null and the answer is false.
bool directOrLobby(Game& g) {
  netGame& n = net(g);
  return dynamic_cast<netplay::TCP*>(n.network.get()) ||
         dynamic_cast<lobby::Network*>(n.network.get());
}

void noMachines(Game& g) {
  zelNetUninit(g);
  net(g).netLive() = 0;
}

}  // namespace

// Backs out to the multiplayer screen and returns false, so a caller can return its result
// directly; an error means that drawing failed. The network is closed before the text box opens,
// so nothing stays connected while the player reads it. An empty text shows no box.
Result<bool> abandon(Game& g, const std::string& text, bool closeNetwork) {
  netGame& n = net(g);
  n.netState() = kNetNone;
  g.currentScreen = kScreenMultiplayer;
  if (closeNetwork) noMachines(g);
  // A fade still due means no screen has been faded in since the network was prepared, so the
  // backdrop is brought up first for the text box to appear on.
  if (n.fadeIn) {
    if (auto r = netFadeInto(g, [&g] { return drawNetFrame(g); }); !r) return fail(r.error());
  }
  if (!text.empty()) {
    if (auto r = doTextBox(g, std::nullopt, text, 0); !r) return fail(r.error());
  }
  return false;
}

Result<bool> commFailure(Game& g, bool closeNetwork) {
  return abandon(g, netRString(g, 159, "Comm failure"), closeNetwork);
}

namespace {

// Shows an animated screen while the network is prepared, except for a direct or lobby network on
// link 0. That case draws nothing and sets fadeIn, which leaves the fade to whichever screen comes
// next.
Result<void> reloadInitializingNetInfo(Game& g) {
  engine::Engine& e = *g.e;
  netGame& n = net(g);
  if (!directOrLobby(g) || n.linkKind() != 0) {
    if (auto r = reloadGenericNetInfo(g, 25); !r) return r;
    e.f.AssignAutoFunction([&g] { return drawJoinNetScreen(g); }, 1);
    if (auto r = fadeIntoScreen(
            g, [&g] { return drawJoinNetScreen(g); }, 11);
        !r)
      return r;
    return drawJoinNetScreen(g);
  }
  n.fadeIn = true;
  e.f.AssignAutoFunction([&g] { return drawNetFrame(g); }, 1);
  return {};
}

}  // namespace

// Returns false when the link is not 0 or there is no network, which callers turn into a comm
// failure. The message handler is installed only the first time, guarded by inited.
Result<bool> prepareNetwork(Game& g) {
  netGame& n = net(g);
  if (auto r = reloadInitializingNetInfo(g); !r) return fail(r.error());
  n.connType = n.linkKind();
  engine::ZelUpdate(*g.e);
  if (n.linkKind() != 0 || !n.network) return false;
  if (!n.inited) {
    n.inited = true;
    n.receive = receiveMessage;
  }
  return true;
}

std::string playerName(Game& g) {
  const std::string& p = net(g).player;
  return p.empty() ? "myname" : p;
}

// One pass of a waiting screen: read input, draw on the off page, show it. The input is returned
// to the caller, with 0 meaning that nothing was chosen.
Result<std::int64_t> netPass(Game& g, const std::function<Result<void>()>& draw) {
  engine::Engine& e = *g.e;
  auto in = engine::getInput(e);
  if (!in) return in;
  e.V.SetPageOff();
  if (auto r = draw(); !r) return fail(r.error());
  if (auto r = engine::TogglePages(e); !r) return fail(r.error());
  return in;
}

namespace {

// A set flag means that the race or colour is taken or has been answered for, so stale flags would
// refuse claims in a new game without asking.
void clearClaims(Game& g) {
  raceSelect(g).colorFlag.fill(0);
  raceSelect(g).raceFlag.fill(0);
}

}  // namespace

// One step of waiting for a message. The request loops have no time limit, so the error returned
// for a closed window is what lets them end when no answer comes.
Result<void> netWait(Game& g) {
  // A Game without an engine (rules, tests) runs the network update itself.
  if (g.e) {
    engine::ZelUpdate(*g.e);
  } else {
    zelNetUpdate(g);
  }
  if (!g.sys) return {};
  (void)g.sys->KeyWaiting();
  if (g.sys->Closed()) return fail(host::ErrWindowClosed);
  return {};
}

// Updates the engine before and after creating the game, and leaves that out when there is no
// engine.
bool feskNetCreateGame(Game& g, const std::string& name, const std::string& player) {
  if (g.e) engine::ZelUpdate(*g.e);
  const bool created = netCreateGame(g, name, player);
  if (g.e) engine::ZelUpdate(*g.e);
  return created;
}

// Fades to a screen drawn by the given function. The flag is cleared first, so the fade owed by an
// earlier screen is paid only once. The finished drawing is also copied to the back page, and
// drawing then returns to the off page.
Result<void> netFadeInto(Game& g, const std::function<Result<void>()>& draw) {
  engine::Engine& e = *g.e;
  net(g).fadeIn = false;
  return fadeIntoScreen(
      g,
      [&]() -> Result<void> {
        engine::ClearPaletteChanges(e, 0, 255);
        if (auto r = draw(); !r) return r;
        engine::ClearPaletteChanges(e, 0, 255);
        e.V.SetPageBack();
        e.V.CopyOffToBack();
        e.V.SetPageOff();
        return {};
      },
      11);
}

// Starts a fresh screen around one animation of the archive. Anything set on the old screen is
// lost, so callers set fields such as startF and getting after this call. The animation is
// centred: a width of 300 gives x = (640 - 300) / 2 = 170.
Result<void> reloadGenericNetInfo(Game& g, int entry) {
  netGame& n = net(g);
  n.tempString.clear();
  n.netScr = std::make_shared<netScreen>();
  netScreen& s = *n.netScr;
  s.entry = entry;
  auto back = cached(g, kNetArchive, 0);
  if (!back) return fail(back.error());
  auto anim = picture(g, kNetArchive, entry);
  if (!anim) return fail(anim.error());
  s.back = *back;
  s.anim = *anim;
  s.x = (640 - s.anim->Width) / 2;
  s.y = (480 - s.anim->Height) / 2;
  s.height = s.anim->Height;
  s.style = 4;
  s.first = true;
  return {};
}

// Old fields are cleared before the start button is added, because its id is what the waiting loop
// receives as input. The button is placed relative to the animation and uses only the first
// character of the key text.
Result<void> reloadWaitingForJoinersScreen(Game& g) {
  engine::Engine& e = *g.e;
  if (auto r = reloadGenericNetInfo(g, 15); !r) return r;
  auto startPic = cached(g, kNetArchive, 16);
  if (!startPic) return fail(startPic.error());
  netStartScr(g).startPic = *startPic;
  engine::ClearFields(e);
  auto start = engine::AddButtonField(e, netStartScr(g).x + 158, netStartScr(g).y + 106, "",
                                      netStartScr(g).startPic.get(),
                                      g.exe->cstring(kMpKeyStart).substr(0, 1), 40);
  if (!start) return fail(start.error());
  netStartScr(g).startF = *start;
  e.f.AssignAutoFunction([&g] { return drawWaitForNewJoinersScreen(g); }, 2);
  return {};
}

Result<void> drawNetBack(Game& g) {
  engine::Engine& e = *g.e;
  e.V.Fill(0, 0, 639, 479, 0);
  auto back = cached(g, kNetArchive, 0);
  if (!back) return fail(back.error());
  return engine::Draw(e, 0, 0, **back);
}

Result<void> drawNetFrame(Game& g) {
  g.e->V.SetPageOff();
  return drawNetBack(g);
}

// Each pass draws the animation again from frame 0 up to the current one. With three frames the
// passes draw 0, then 0 and 1, then 0, 1 and 2, after which the count returns to 0. The clamp
// keeps the frame number at 0 for a picture without frames.
Result<void> drawNetAnimation(Game& g) {
  netScreen& s = netStartScr(g);
  gfx::Picture& a = *s.anim;
  ++s.frame;
  for (int f = 0; f < s.frame; ++f) {
    a.CurrentFrame = std::min(f, std::max(0, a.Frames - 1));
    if (auto r = engine::Draw(*g.e, s.x, s.y, a); !r) return r;
  }
  if (s.frame >= a.Frames) s.frame = 0;
  return {};
}

Result<void> drawJoinNetScreen(Game& g) {
  engine::Engine& e = *g.e;
  netScreen& s = netStartScr(g);
  e.V.SetPageOff();
  // The backdrop is redrawn while a fade is running and until the first pass after it. That pass
  // copies the finished backdrop to the back page and clears first, so later passes draw just the
  // animation.
  if (engine::FadePercent(e) > 0 || s.first) {
    if (auto r = drawNetBack(g); !r) return r;
    if (s.first && engine::FadePercent(e) == 0) {
      s.first = false;
      e.V.CopyOffToBack();
      e.V.SetRefreshStencil();
    }
  }
  return drawNetAnimation(g);
}

void netTextColors(Game& g) {
  g.zelFontColorsOffset = 242;
  // Falls back to style 4, the same style a new screen starts with, when there is no screen.
  const int style = net(g).netScr ? netStartScr(g).style : 4;
  g.e->text->P.SetStyle(style, fontColors2(g, static_cast<std::int16_t>(style), 156, 248));
}

Result<void> drawWaitForNewJoinersScreen(Game& g) {
  netGame& n = net(g);
  netScreen& s = netStartScr(g);
  g.e->V.SetPageOff();
  if (auto r = drawNetBack(g); !r) return r;
  if (auto r = drawNetAnimation(g); !r) return r;
  // Without an endpoint the count is 0. Message 249 is used for exactly one member, and 250 for
  // any other number, including 0.
  const int members = n.ep ? static_cast<int>(n.ep->Users().size()) : 0;
  const std::string& text = hMessage(g, members == 1 ? 249 : 250);
  netTextColors(g);
  if (auto r = g.e->text->Print(s.x + 120, s.y + 71, cSprintf(cFormat(text), {members})); !r)
    return r;
  if (auto r = drawResumeText(g); !r) return r;
  return drawNetJoinersList(g);
}

Result<void> drawWaitForRaceInfoScreen(Game& g) {
  netGame& n = net(g);
  netScreen& s = netStartScr(g);
  g.e->V.SetPageOff();
  if (auto r = drawNetBack(g); !r) return r;
  if (auto r = drawNetAnimation(g); !r) return r;
  int in = 0;
  // Counts the records over the seats of the game, while the total shown beside it is the number
  // of machines connected. The clamp protects the index if NumPlayers is out of range.
  for (int i = 0; i < std::clamp<int>(g.state->NumPlayers, 0, kMaxPlayers); ++i)
    in += n.recordIn(i) ? 1 : 0;
  const int members = n.ep ? static_cast<int>(n.ep->Users().size()) : 0;
  netTextColors(g);
  return g.e->text->Print(s.x + 118, s.y + 73, cSprintf(cFormat(hMessage(g, 251)), {in, members}));
}

Result<void> drawSendGetNetInfoScreen(Game& g) {
  netGame& n = net(g);
  netScreen& s = netStartScr(g);
  g.e->V.SetPageOff();
  if (auto r = drawNetBack(g); !r) return r;
  if (auto r = drawNetAnimation(g); !r) return r;
  if (n.tempString.empty()) return {};
  netTextColors(g);
  // The two uses of this screen have slightly different pictures, so getting selects where the
  // text goes.
  return s.getting ? g.e->text->Print(s.x + 121, s.y + 65, n.tempString)
                   : g.e->text->Print(s.x + 114, s.y + 66, n.tempString);
}

// Assigns the slots and builds the header that tells joiners about them. Byte 4 holds the count,
// ids start at byte 6 with four bytes each, so eight of them end at byte 37; settings follow in 38
// to 45 and the build text from 46. It also changes the host's own state: NetID, PlayerNum and
// NumPlayers. The count must not exceed the number of members.
std::array<std::uint8_t, 96> netGameHeader(Game& g, std::span<const std::uint16_t> members,
                                           int count) {
  netGame& n = net(g);
  State& s = *g.state;
  std::array<std::uint8_t, kNetStartHeaderSize> h{};
  // Writes the lowest byte first, so 300 becomes 44, 1, 0, 0.
  auto put32 = [&h](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      h[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  const auto me = static_cast<std::uint16_t>(n.ownID());
  s.PlayerNum = -1;
  // Walks downwards, so if an id appeared twice the host would take the lower slot.
  for (int k = count - 1; k >= 0; --k) {
    const std::uint16_t id = members[static_cast<std::size_t>(k)];
    s.Players[static_cast<std::size_t>(k)].NetID = static_cast<std::int16_t>(id);
    put32(6 + 4 * static_cast<std::size_t>(k), id);
    if (id == me) s.PlayerNum = static_cast<std::int16_t>(k);
  }
  // The host must have a seat. If it is not among the first count members it takes slot 0, and the
  // member there loses its place; the count stays the same.
  if (s.PlayerNum < 0) {
    s.Players[0].NetID = static_cast<std::int16_t>(me);
    s.PlayerNum = 0;
    put32(6, me);
  }
  s.NumPlayers = g.settings.Data[kSettingsPlayers];
  // This id is sign-extended, unlike the ids in the slots: 65000 is written here as 0xFFFFFDE8 but
  // in its slot as 0x0000FDE8. Only the low 16 bits of the two can be compared.
  put32(0, static_cast<std::uint32_t>(static_cast<std::int32_t>(n.ownID())));
  h[4] = static_cast<std::uint8_t>(count);
  h[5] = 0;
  h[38] = g.settings.Data[2];
  for (int i = 0; i < 6; ++i)
    h[39 + static_cast<std::size_t>(i)] = g.settings.Data[212 + static_cast<std::size_t>(i)];
  h[45] = g.settings.Data[211];
  const std::string build = netBuildDate(g, kBuildDateSent);
  // No terminator is copied; the zero after the text comes from the array having been cleared.
  // There are 50 bytes from here to the end.
  std::copy(build.begin(), build.end(), h.begin() + 46);
  return h;
}

// Gives each player without a colour one that is free, in slot order. The draws come from the
// game's random generator, so changing their number or order changes every later result for the
// same seed.
void netDrawBannerColors(Game& g) {
  State& s = *g.state;
  const int players = std::clamp<int>(s.NumPlayers, 0, kMaxPlayers);
  std::array<bool, 8> used{};
  // Marks the colours already held by any player before the first draw, so an early slot cannot be
  // given the colour of a later one.
  for (int p = 0; p < players; ++p)
    if (s.Players[p].Color != kNetStartNoColor) used[s.Players[p].Color & 7] = true;
  for (int p = 0; p < players; ++p) {
    if (s.Players[p].Color != kNetStartNoColor) continue;
    int choice = -1, k = 0;
    for (int c = 7; c >= 0; --c) {
      if (used[static_cast<std::size_t>(c)]) continue;
      ++k;
      // The k-th free colour replaces the choice when Random(k) gives 1. With 5 and 2 free, 5 is
      // taken on Random(1), and 2 replaces it if Random(2) gives 1. One draw is spent on each free
      // colour, even when the choice does not change.
      if (s.Random.Random(static_cast<std::uint32_t>(k)) == 1) choice = c;
    }
    if (choice < 0) continue;  // no colour left
    s.Players[p].Color = static_cast<std::uint8_t>(choice);
    used[static_cast<std::size_t>(choice)] = true;
  }
}

// Claims a race from the host and waits for the answer. True means that it is now this player's. A
// race outside the buttons is refused without a message.
Result<bool> requestRace(Game& g, int race) {
  netGame& n = net(g);
  raceSelectState& rs = raceSelect(g);
  // The acknowledgement of an earlier release must arrive first, so a new claim is not sent while
  // the old one is still being given up.
  while (n.releasePending()) {
    if (auto r = netWait(g); !r) return fail(r.error());
  }
  if (race < 0 || race >= kRaceButtons) return false;
  // Cleared before the flag is looked at, so even a refusal decided locally leaves the player
  // without a race.
  own(g).Race = kNoRace;
  if (rs.raceFlag[static_cast<std::size_t>(race)]) return false;
  const std::uint8_t b[1] = {static_cast<std::uint8_t>(race)};
  zelSendMessageStale(g, hostID(g), 58, b);
  // The flag is set whether the race went to this player or to another, so it only ends the wait.
  // The player's own Race then decides: if another machine was first, it is still 14 and the
  // result is false.
  while (!rs.raceFlag[static_cast<std::size_t>(race)]) {
    if (auto r = netWait(g); !r) return fail(r.error());
  }
  return own(g).Race == race;
}

void unrequestRace(Game& g, int race) {
  if (race < 0 || race >= kRaceButtons) return;
  // Clears the local flag as well, since requestRace would otherwise refuse this race without
  // asking the host.
  raceSelect(g).raceFlag[static_cast<std::size_t>(race)] = 0;
  // Set before the message goes out, so the acknowledgement can clear it and is not overwritten
  // afterwards.
  net(g).releasePending() = 1;
  const std::uint8_t b[1] = {static_cast<std::uint8_t>(race)};
  zelSendMessageStale(g, hostID(g), 62, b);
}

// Works like requestRace, with no wait for a release. The mask only protects the flag index; the
// number is sent and compared unmasked, so callers should pass 0 to 7.
Result<bool> requestBannerColor(Game& g, int colour) {
  raceSelectState& rs = raceSelect(g);
  const auto c = static_cast<std::size_t>(colour & 7);
  if (rs.colorFlag[c]) return false;
  const std::uint8_t b[1] = {static_cast<std::uint8_t>(colour)};
  zelSendMessageStale(g, hostID(g), 44, b);
  while (!rs.colorFlag[c]) {
    if (auto r = netWait(g); !r) return fail(r.error());
  }
  return own(g).Color == colour;
}

// Common last step of hosting and joining, run once the game state is complete. The fields and the
// automatic drawing of the waiting screen are dropped before the main screen is set up.
Result<void> netEnterMainScreen(Game& g) {
  engine::Engine& e = *g.e;
  engine::ClearFields(e);
  e.f.DeactivateAutoFunction();
  initMainScreenMap(g);
  dorvinInit(g);
  setDefaults(g);
  g.ms->fadeInFlag = true;
  updateShipIconsInBetweenTurns(g);
  netGame& n = net(g);
  // The encoded start of the game is kept for a later resume, taken after the defaults have been
  // set.
  if (g.gameType == 2) n.resume.start = encodeSave(g, 9);
  if (n.check) netCheckState(g);
  return {};
}

// Clears the flag on every way out of the function that holds this object, so a fade left owing by
// an early return does not carry over.
netFadeOff::~netFadeOff() { n.fadeIn = false; }

// Prepares the network, asks for the port and creates the game. An empty optional means that the
// game is open and the caller goes on; a value is the caller's own result, to be returned at once.
Result<std::optional<bool>> netHostOpen(Game& g, std::uint8_t state) {
  netGame& n = net(g);
  auto ended = [](Result<bool> r) -> Result<std::optional<bool>> {
    if (!r) return fail(r.error());
    return std::optional<bool>(*r);
  };
  n.netState() = state;
  netInitHostElection(g);
  auto prepared = prepareNetwork(g);
  if (!prepared) return fail(prepared.error());
  // Nothing has been created yet, so there is no network to close here, unlike the failure after
  // the game could not be created.
  if (!*prepared) return ended(commFailure(g, false));
  auto accepted = netCreateGameScreen(g);
  if (!accepted) return fail(accepted.error());
  // The player escaped from the port box: back to the multiplayer screen with no message.
  if (!*accepted) {
    n.netState() = kNetNone;
    g.currentScreen = kScreenMultiplayer;
    netUninit(g);
    return std::optional<bool>(false);
  }
  if (!feskNetCreateGame(g, n.name, playerName(g))) return ended(commFailure(g, true));
  return std::optional<bool>();
}

// Puts the backdrop on both pages, so switching between them does not show an older screen.
Result<void> netBackdropToPages(Game& g) {
  engine::Engine& e = *g.e;
  e.V.SetPageBack();
  e.V.Fill(0, 0, 639, 479, 0);
  auto back = cached(g, kNetArchive, 0);
  if (!back) return fail(back.error());
  if (auto r = engine::Draw(e, 0, 0, **back); !r) return r;
  e.V.CopyBackToOff();
  e.V.SetPageOff();
  return engine::TogglePages(e);
}

// Hosts a new game from opening to the main screen. The order matters: joiners start choosing once
// the header arrives, the galaxy is generated when all records are in, and the state goes out
// after colours and nebulas are settled. False means that the player cancelled or the network
// failed.
Result<bool> startNetScreen(Game& g) {
  engine::Engine& e = *g.e;
  netGame& n = net(g);
  State& s = *g.state;
  const netFadeOff off{n};
  auto opened = netHostOpen(g, kNetHostWaiting);
  if (!opened) return fail(opened.error());
  if (*opened) return **opened;
  n.netLive() = 1;
  n.ownID() = static_cast<std::int16_t>(n.ep ? n.ep->ID() : 0);
  n.nebulasAllowed() = 1;
  // The host claims its own race and colour through the same messages as a joiner, so it must know
  // itself as the host.
  n.gameHostID() = n.ownID();

  // Waiting for joiners.
  if (auto r = reloadWaitingForJoinersScreen(g); !r) return fail(r.error());
  auto draw = [&g] { return drawWaitForNewJoinersScreen(g); };
  if (n.fadeIn) {
    if (auto r = netFadeInto(g, draw); !r) return fail(r.error());
  } else {
    e.V.SetPageOff();
    if (auto r = draw(); !r) return fail(r.error());
    if (auto r = engine::TogglePages(e); !r) return fail(r.error());
  }
  const int wanted = g.settings.Data[kSettingsPlayers];
  for (;;) {
    auto in = netPass(g, draw);
    if (!in) return fail(in.error());
    const int members = n.ep ? static_cast<int>(n.ep->Users().size()) : 0;
    std::int64_t got = *in;
    // Starting alone needs confirming. Declining sets the input back to 0, which continues the
    // wait.
    if (got != 0 && members == 1) {
      auto sure = confirmationBox(g, netRString(g, 166, "Really start with only 1 player?"));
      if (!sure) return fail(sure.error());
      if (!*sure) got = 0;
      // Put back after the confirmation box, so the waiting screen goes on being drawn.
      e.f.AssignAutoFunction(draw, 2);
    }
    // Starts when the button is used or as soon as enough machines have joined; with four wanted,
    // the fourth member starts it without a key.
    if (got != 0 || members >= wanted) break;
  }
  // Closed before the member list is read, so nobody can join after the slots are handed out.
  if (n.ep) (void)n.ep->SetOpen(false);

  std::vector<std::uint16_t> members;
  if (n.ep) members = n.ep->Users();
  if (members.size() > 256) members.resize(256);
  // More machines than wanted may have joined; those past the limit get no slot.
  const int count = std::min<int>(static_cast<int>(members.size()), wanted);
  n.netPlayerCount() = static_cast<std::uint8_t>(count);
  n.netState() = kNetHostClosed;
  const auto header = netGameHeader(g, members, count);

  // Records and claims are emptied before the state becomes kNetHostRaces, so nothing from an
  // earlier game counts in this one.
  for (int i = 0; i < kMaxPlayers; ++i) {
    n.recordIn(i) = 0;
    n.colorDue(i) = 0;
  }
  clearClaims(g);
  n.netState() = kNetHostRaces;
  for (auto& p : s.Players) p.Color = kNetStartNoColor;

  engine::ClearFields(e);
  // Uses the PlayerNum that netGameHeader has just set. The header itself is sent further down, so
  // the host chooses its race before the joiners begin.
  auto chose = raceSelectionScreen(g, s.PlayerNum);
  if (!chose) return fail(chose.error());
  n.colorDue(s.PlayerNum) = 1;
  own(g).Objective = kNetStartHuman;
  engine::ZelUpdate(e);
  const std::string build = netBuildDate(g, kBuildDateSent);
  // Marks the bytes behind the build text and its zero. A text of 10 bytes fills 46 to 55 with its
  // zero at 56, so the span runs from 57 to 96.
  const netSpan stale[1] = {
      {static_cast<int>(47 + build.size()), static_cast<int>(kNetStartHeaderSize)}};
  zelSendMessageStale(g, kNetEveryone, 0, header, stale);

  // Waiting for the players' records.
  auto drawRecords = [&g] { return drawWaitForRaceInfoScreen(g); };
  engine::ClearFields(e);
  if (auto r = reloadGenericNetInfo(g, 24); !r) return fail(r.error());
  e.f.AssignAutoFunction(drawRecords, 2);
  if (auto r = netFadeInto(g, drawRecords); !r) return fail(r.error());
  // The host sends no record to itself, so its own is marked as received; otherwise the count
  // could not be reached.
  n.recordIn(s.PlayerNum) = 1;
  for (;;) {
    int in = 0;
    for (int i = 0; i < std::clamp<int>(s.NumPlayers, 0, kMaxPlayers); ++i)
      in += n.recordIn(i) ? 1 : 0;
    // Waits for as many records as there are machines, not for every seat: with two machines in a
    // four-player game, two are enough.
    if (in >= n.netPlayerCount()) break;
    auto r = netPass(g, drawRecords);
    if (!r) return fail(r.error());
  }

  engine::ClearFields(e);
  e.f.DeactivateAutoFunction();
  if (auto r = initNewGame(g, g.settings.Data[212], g.settings.Data[214], g.settings.Data[215],
                           g.settings.Data[213]);
      !r)
    return fail(r.error());
  // Seats without a machine get id -1, so no message is addressed to them.
  for (int p = n.netPlayerCount(); p < kMaxPlayers; ++p)
    s.Players[static_cast<std::size_t>(p)].NetID = -1;
  // Colours claimed earlier are kept; players without one, including any who lost theirs in a
  // clash, are given one now.
  netDrawBannerColors(g);

  engine::ClearFields(e);
  if (auto r = reloadGenericNetInfo(g, 26); !r) return fail(r.error());
  netStartScr(g).getting = false;
  auto drawSend = [&g] { return drawSendGetNetInfoScreen(g); };
  if (auto r = netFadeInto(g, drawSend); !r) return fail(r.error());
  e.f.AssignAutoFunction(drawSend, 2);
  if (auto r = engine::TogglePages(e); !r) return fail(r.error());

  // One refusal from a joiner is enough to remove the nebulas. This must come before the state is
  // sent, so every machine has the same galaxy.
  if (n.nebulasAllowed() == 0) s.NumNebulas = 0;
  for (int p = 0; p < kMaxPlayers; ++p) {
    n.sideState(p) = 4;
    n.aiTarget(p) = 255;
  }
  n.numNetPlayers = n.netPlayerCount();
  n.stateSenderID() = n.ownID();
  if (auto r = broadcastGameDataDifferential(g, true); !r) return fail(r.error());
  n.announced(s.PlayerNum) = 1;
  for (int i = 0; i < kMaxPlayers; ++i) n.announceSent(i) = 0;
  n.netState() = kNetMainPhase;
  if (auto r = netEnterMainScreen(g); !r) return fail(r.error());
  return true;
}

// The joiner's part after the header: choose a race, send the record, collect the state in chunks
// and enter the game. PlayerNum must already be set from the header.
Result<bool> netSelectRace(Game& g) {
  engine::Engine& e = *g.e;
  netGame& n = net(g);
  State& s = *g.state;
  engine::ClearFields(e);
  auto chose = raceSelectionScreen(g, s.PlayerNum);
  if (!chose) return fail(chose.error());
  own(g).Objective = kNetStartHuman;

  engine::ClearFields(e);
  auto drawWait = [&g] { return drawJoinNetScreen(g); };
  if (auto r = reloadGenericNetInfo(g, 30); !r) return fail(r.error());
  e.f.AssignAutoFunction(drawWait, 2);
  if (auto r = netFadeInto(g, drawWait); !r) return fail(r.error());
  // Cleared before the record is sent, because the last record lets the host generate and send.
  // Clearing it later could wipe out a count that had already arrived, and the loop below would
  // not end.
  n.chunksDue() = 0;
  n.netState() = kNetAwaitState;
  zelSendMessageStale(g, hostID(g), 1, playerRecord(g, s.PlayerNum));
  // No chunks are due until the host announces them, which may take as long as the slowest player
  // needs to choose.
  while (n.chunksDue() == 0) {
    auto r = netPass(g, drawWait);
    if (!r) return fail(r.error());
  }

  if (auto r = reloadGenericNetInfo(g, 31); !r) return fail(r.error());
  netStartScr(g).getting = true;
  n.tempString = netRString(g, 167, "waiting ...");
  auto drawGet = [&g] { return drawSendGetNetInfoScreen(g); };
  if (auto r = drawGet(); !r) return fail(r.error());
  e.f.AssignAutoFunction(drawGet, 2);
  const std::string format = cFormat(netRString(g, 161, "Receiving chunk %d of %d"));
  for (;;) {
    if (auto r = engine::TogglePages(e); !r) return fail(r.error());
    if (n.chunksIn() >= n.chunksDue()) break;
    // Counts from one for the player: with two of five chunks in, it shows 3 of 5.
    n.tempString = cSprintf(format, {n.chunksIn() + 1, static_cast<int>(n.chunksDue())});
    if (auto r = drawGet(); !r) return fail(r.error());
    auto in = engine::getInput(e);
    if (!in) return fail(in.error());
  }
  // Decoded only when all chunks are in, and before the buffer is cleared below.
  decodeBroadcastGameDataDifferential(g, n.recvBytes(), true);
  for (int i = 0; i < kMaxPlayers; ++i) n.announceSent(i) = 0;
  n.recv.clear();
  n.chunksDue() = 0;
  n.netState() = kNetMainPhase;
  // The nebulas arrived with the state and not through generation on this machine, so their
  // pictures are loaded here.
  if (auto r = loadNebulaPictures(g, s); !r) return fail(r.error());
  setDefaults(g);
  if (auto r = netEnterMainScreen(g); !r) return fail(r.error());
  return true;
}

// Joins a game chosen from the list and waits for the host's first answer. Messages handled during
// each pass change netState, and the loop then starts a new game, picks a position or gives up.
Result<bool> joinNetScreen(Game& g) {
  engine::Engine& e = *g.e;
  netGame& n = net(g);
  const netFadeOff off{n};
  n.netState() = kNetJoined;
  netInitHostElection(g);
  auto prepared = prepareNetwork(g);
  if (!prepared) return fail(prepared.error());
  if (!*prepared) return commFailure(g, false);

  if (auto r = chooseMultiNetworkGameScreen(g); !r) return fail(r.error());
  // An empty name means that no game was chosen. Nothing has been joined, so no box is shown.
  if (n.name.empty()) {
    g.currentScreen = kScreenMultiplayer;
    n.netState() = kNetNone;
    return false;
  }
  if (!netJoinGame(g, n.name, playerName(g)))
    return abandon(g, netRString(g, 160, "Game is full (or nonexistent)"), true);
  n.netLive() = 1;
  n.ownID() = static_cast<std::int16_t>(n.ep->ID());

  engine::ClearFields(e);
  if (auto r = reloadGenericNetInfo(g, 23); !r) return fail(r.error());
  if (auto f = engine::AddHiddenField(e, 0, 0, 639, 479, "", 0); !f) return fail(f.error());
  auto draw = [&g] { return drawJoinNetScreen(g); };
  e.f.AssignAutoFunction(draw, 2);
  // Emptied before the header can arrive, since claims from other machines may follow soon after
  // it.
  clearClaims(g);
  // Goes out as message 66, the same message that refuses nebulas when its four bytes are zero.
  const std::uint8_t nebulas[4] = {0x44, 0x50, 0x6F, 0x00};
  for (;;) {
    switch (n.netState()) {
      case kNetJoined: {
        auto r = netPass(g, draw);
        if (!r) return fail(r.error());
        break;
      }
      case kNetGotHeader:
        zelSendMessageStale(g, hostID(g), 66, nebulas);
        return netSelectRace(g);
      case kNetPicking: {
        zelSendMessageStale(g, hostID(g), 66, nebulas);
        auto entered = netPickPosition(g);
        // Errors and success are passed on as they are; only a false result also closes the
        // network, with no text shown.
        if (!entered || *entered) return entered;
        return abandon(g, "", true);
      }
      case kNetNoPlayer:
        return abandon(g, netRString(g, 163, "Sorry, no more player slots available in that game!"),
                       true);
      // Any other state ends the wait without a message.
      default:
        return false;
    }
  }
}

}  // namespace starmantle::game
