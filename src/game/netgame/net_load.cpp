// A saved multiplayer game carried on: the list of saved games (from the
// multiplayer screen's Load); a hot-seat game continues at screen 17, a
// network game at screen 41, where the loading machine hosts it, takes one
// of its human empires, offers the others one joiner at a time and hands
// every empire nobody took to the computer. A joiner picks one of the
// offered empires and receives the state. The resume after a lost player
// starts its reloaded game the same way.
#include <fmt/format.h>

#include <algorithm>

#include "base/index.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "engine/text.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/input_box.h"
#include "game/core/log.h"
#include "game/core/saved_game.h"
#include "game/core/settings.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/galaxy/services.h"
#include "game/netgame/desync_check.h"
#include "game/netgame/hotseat.h"
#include "game/netgame/net_message.h"
#include "game/netgame/net_record.h"
#include "game/netgame/net_setup.h"
#include "game/netgame/record.h"
#include "game/netgame/services.h"
#include "game/netgame/state_transfer.h"
#include "game/online/services.h"
#include "game/remote/services.h"
#include "game/turn/services.h"
#include "gfx/picture.h"
#include "host/system.h"
#include "lobby/network.h"
#include "save/pack.h"

namespace starmantle::game {
namespace {

// The Objective value that marks an empire as played by a human; the offers, the counts and the
// handover to the computer all test it.
constexpr std::uint8_t kNetLoadHuman = 100;
// Offset of the game's name in the settings data; up to 9 bytes from here belong to it.
constexpr std::size_t kNetLoadSettingsName = 23;
constexpr std::size_t kHeaderSize = 96;
constexpr int kRowSound = 41, kButtonSound = 40;

// The count comes from a loaded state, so it is clamped before it bounds loops over arrays of
// kMaxPlayers entries.
int netLoadPlayers(const State& s) { return std::clamp<int>(s.NumPlayers, 0, kMaxPlayers); }
netScreen& netLoadScr(Game& g) { return *net(g).netScr; }
// Valid only while chooseNetworkPlyrsScreen runs: loadChooseNetPlyrsScreen makes the record and
// the chooser's way out drops it.
mpScreen& choice(Game& g) { return *g.hs->mp; }

// Decides who gets a row in the chooser: a computer empire or an eliminated one is left out
// altogether, while a taken one is still listed.
bool inPlay(const Player& p) { return p.Objective == kNetLoadHuman && !p.Eliminated; }

// The name written in the settings, up to its first zero (at most 9 bytes).
std::string settingsName(Game& g, std::size_t max) {
  std::string out;
  for (std::size_t i = 0; i < max && g.settings.Data[kNetLoadSettingsName + i] != 0; ++i)
    out.push_back(static_cast<char>(g.settings.Data[kNetLoadSettingsName + i]));
  return out;
}

// Writes the low byte first whatever the machine's own order: 258 becomes 2, 1, 0, 0, and -1
// becomes four bytes of 255.
void put32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Assigned as the auto function where the previous screen's draw must not run any more, for
// example because its record is about to go.
Result<void> noDraw() { return {}; }

// A pass's input: what was chosen and the field under the mouse.
struct polled {
  std::int64_t in = 0, under = 0;
};
// Calls MarkTime first, so a loop that ends its pass with ReleaseTime measures from the start of
// this poll.
Result<polled> pollUnder(engine::Engine& e) {
  engine::MarkTime(e);
  auto in = engine::getInput(e);
  if (!in) return fail(in.error());
  auto under = engine::ScanInput(e);
  if (!under) return fail(under.error());
  return polled{*in, *under};
}

}  // namespace

// Stores each slot's game type, 1 to 3, or 0 for a slot that cannot be loaded here. The type
// itself is kept rather than a flag because the list picks its icon by it.
bool getValidMPSaveGames(Game& g, std::array<std::uint8_t, 10>& valid) {
  // The slots' heads are read afresh: a save may have been written since.
  popupState(g).headsRead = false;
  bool any = false;
  for (int s = 0; s < kSlots; ++s) {
    const std::uint8_t t = gameTypeFromSavedGame(g, s);
    valid[u(s)] = t >= 1 && t <= 3 ? t : 0;
    any = any || valid[u(s)] != 0;
  }
  return any;
}

// False means only that no slot could be loaded, after the player was told so. Backing out of the
// list also returns true; the caller sees the difference in currentScreen, which is then the
// multiplayer screen again.
Result<bool> multiPlayerLoad(Game& g) {
  g.currentScreen = kScreenMultiplayer;
  std::array<std::uint8_t, 10> valid{};
  if (!getValidMPSaveGames(g, valid)) {
    g.ub->warningBox = true;
    if (auto r = messageBoxExploding(g, hMessage(g, 244)); !r) return fail(r.error());
    return false;
  }
  g.currentScreen = 41;
  if (auto r = saveGameSettings(g); !r) return fail(r.error());
  engine::ClearFields(*g.e);
  auto slot = loadMultiPlayerGameScreen(g);
  if (!slot) return fail(slot.error());
  // Nothing was loaded, by cancel or by a load that did not succeed. The setup pictures are loaded
  // again before the multiplayer screen comes back.
  if (*slot < 0) {
    if (auto r = loadMPSetupPictures(g); !r) return fail(r.error());
    g.currentScreen = kScreenMultiplayer;
  } else {
    continueLobbyGame(g, *slot);
    g.currentScreen = g.gameType == 1 ? kScreenHotseatPlayer : 41;
  }
  return true;
}

// Without a name in the settings, the default is padded to at least six characters so that the
// sixth can be overwritten with a letter picked by the clock. With 1234 hundredths, 1234 % 25 is 9
// and the letter is j; the range is a to y.
std::string loadedGameName(Game& g, std::int64_t hundredths) {
  std::string name = settingsName(g, 9);
  if (!name.empty()) return name;
  const auto b = g.exe->bytes(kLoadDefaultName, 7);
  for (std::size_t i = 0; i < b.size() && b[i] != 0; ++i) name.push_back(static_cast<char>(b[i]));
  if (name.size() < 6) name.resize(6, ' ');
  name[5] = static_cast<char>('a' + static_cast<std::uint32_t>(hundredths) % 25);
  return name;
}

// Asks until the name differs from those of the first ten listed games, then saves the settings.
// An empty answer passes when no listed name is empty, and loadedGameName then supplies the
// default.
Result<void> changeMPGameName(Game& g) {
  engine::Engine& e = *g.e;
  const auto listed = net(g).games;
  for (;;) {
    if (auto r = netBackdropToPages(g); !r) return r;
    e.f.AssignAutoFunction(noDraw, 1);
    std::string name = settingsName(g, 8);
    auto accepted = inputBoxPopup(g, name, 8, 102, hMessage(g, 254), 177, 125, true);
    if (!accepted) return fail(accepted.error());
    name = name.substr(0, 9);
    // All nine bytes are zeroed first: settingsName reads up to the first zero, so the tail of a
    // longer old name would otherwise stick to a shorter new one. The name is stored before the
    // check below, so after a clash the box opens with the refused name to edit.
    std::fill_n(g.settings.Data.begin() + kNetLoadSettingsName, 9, 0);
    std::copy(name.begin(), name.end(), g.settings.Data.begin() + kNetLoadSettingsName);
    const std::string nine = name.substr(0, 9);
    bool taken = false;
    for (std::size_t i = 0; i < std::min<std::size_t>(10, listed.size()) && !taken; ++i)
      taken = listed[i].Name.substr(0, 9) == nine;
    if (!taken) return saveSessionRelatedSettings(g);
    g.ub->warningBox = true;
    if (auto r = messageBoxExploding(g, cSprintf(cFormat(hMessage(g, 255)), {name})); !r)
      return r;
  }
}

// Gives the entry of the list box picture for a game type. -1 means there is none, and the screen
// is then laid out and drawn without a box.
int loadMPGameBox(int gameType) {
  switch (gameType) {
    case 1:
      return 255;
    case 2:
      return 18;
    case 3:
      return 254;
    default:
      return -1;
  }
}

Result<void> loadLoadMPGameScreen(Game& g) {
  netGame& n = net(g);
  n.netScr = std::make_shared<netScreen>();
  netScreen& s = *n.netScr;
  auto back = cached(g, kNetArchive, 0);
  if (!back) return fail(back.error());
  s.back = *back;
  if (const int box = loadMPGameBox(g.gameType); box >= 0) {
    auto pic = cached(g, kNetArchive, box);
    if (!pic) return fail(pic.error());
    s.listBox = *pic;
  }
  auto cancel = cached(g, kNetArchive, 257);
  if (!cancel) return fail(cancel.error());
  s.cancelPic = *cancel;
  // Centres the box, with a shift of 37 down. Without a box both sizes are 0, so the origin falls
  // at 320, 236.
  const int w = s.listBox ? s.listBox->Width : 0, h = s.listBox ? s.listBox->Height : 0;
  s.x = (640 - w) / 2;
  s.y = (399 - h) / 2 + 37;
  s.hl = 0;
  s.hlStep = 1;
  return {};
}

// Checks the slots again and keeps the result in s.valid for the draw and the choice. Returns
// false, after a message, when none can be loaded.
Result<bool> addLoadMPGameScreenFields(Game& g) {
  engine::Engine& e = *g.e;
  netScreen& s = netLoadScr(g);
  if (!getValidMPSaveGames(g, s.valid)) {
    g.ub->warningBox = true;
    if (auto r = messageBoxExploding(g, hMessage(g, 244)); !r) return fail(r.error());
    return false;
  }
  // Slots that cannot be loaded get a field as well, so that a click on one can be answered with a
  // message.
  for (int i = 0; i < kSlots; ++i) {
    auto f = engine::AddHiddenField(e, s.x + 38, s.y + 64 + 27 * i, s.x + 400, s.y + 86 + 27 * i,
                                    "", kRowSound);
    if (!f) return fail(f.error());
    s.rows[u(i)] = *f;
  }
  auto cancel = engine::AddButtonField(e, s.x + 191, s.y + 344, "", s.cancelPic.get(),
                                       g.exe->cstring(kMpKeyEscape).substr(0, 1), kButtonSound);
  if (!cancel) return fail(cancel.error());
  s.cancelF = *cancel;
  return true;
}

// Fills palette entries 144 to 159 from the table's 64 bytes, four per colour; the last entry
// takes bytes 60 to 63.
void setGreenPalColors(Game& g) {
  engine::Engine& e = *g.e;
  const auto greens = g.exe->bytes(kNetListGreens, 64);
  for (int i = 0; i < 16; ++i) {
    const auto at = u(4 * i);
    e.V.Palette[u(144 + i)] =
        engine::Color{greens[at], greens[at + 1], greens[at + 2], greens[at + 3]};
  }
}

// Turns the highlight round at 4 and at -2, then takes a step. The limits are set before the step,
// so 4 leaves as 3 and -2 leaves as -1.
void loadListPulse(std::int8_t& hl, std::int8_t& step) {
  if (hl >= 4) {
    hl = 4;
    step = -1;
  } else if (hl <= -2) {
    hl = -2;
    step = 1;
  }
  hl = static_cast<std::int8_t>(hl + step);
}

Result<void> drawLoadMPGameScreen(Game& g) {
  engine::Engine& e = *g.e;
  netScreen& s = netLoadScr(g);
  gamePopupState& gp = popupState(g);
  // The backdrop is painted only on the first draw or when a full one is asked for, and then
  // copied to the back page; the other draws paint just the box and its rows.
  if (s.first || g.fullDrawScreen) {
    s.first = false;
    g.fullDrawScreen = false;
    if (auto r = engine::Draw(e, 0, 0, *s.back); !r) return r;
    e.V.CopyOffToBack();
  }
  if (s.listBox) {
    if (auto r = engine::Draw(e, s.x, s.y, *s.listBox); !r) return r;
  }
  setGreenPalColors(g);
  engine::Text& t = *e.text;
  for (int i = 0; i < kSlots; ++i) {
    const int top = s.y + 64 + 27 * i;
    const bool valid = s.valid[u(i)] != 0;
    font::Colors colours = fontColors2(g, 2, 144, valid ? 151 : 147);
    if (valid && s.scanned != 0 && s.scanned == s.rows[u(i)]) {
      colours = fontColors2(g, 2, 144, 153);
      // This step comes on top of the one in loadListPulse, so the shade moves two at a time. From
      // 0 the drawn offsets are 1, 3, 5, 2, 0, -2, 0, 2, 4.
      s.hl = static_cast<std::int8_t>(s.hl + s.hlStep);
      for (std::size_t c = 1; c <= 7; ++c)
        colours[c] = static_cast<std::uint8_t>(std::clamp(colours[c] + s.hl, 0, 255));
      loadListPulse(s.hl, s.hlStep);
    }
    auto d = g.state->Descriptions[u(i)];
    removeEmbeddedSpecialCodes(d);
    // The text ends at the first zero, or at the end of the field when it holds none.
    std::string text(reinterpret_cast<const char*>(d.data()),
                     std::find(d.begin(), d.end(), 0) - d.begin());
    const bool described = !text.empty();
    if (!described) text = hMessage(g, 388);
    t.P.SetStyle(2, colours);
    if (auto r = t.Print(s.x + 47, top + (22 - t.P.Height()) / 2 + 2, text); !r) return r;
    t.P.SetStyle(1, colours);
    const int fh = t.P.Height();
    if (auto r = t.Print(s.x + 281, top + 2, gp.stardateStr[u(i)]); !r) return r;
    if (auto r = t.Print(s.x + 281, top + fh + 4, gp.dates[u(i)]); !r) return r;
    if (described) {
      // Hot-seat saves get 259, the two other loadable types 260, and a described save that cannot
      // be loaded here 258.
      const int icon = s.valid[u(i)] == 1 ? 259 : valid ? 260 : 258;
      auto pic = cached(g, kNetArchive, icon);
      if (!pic) return fail(pic.error());
      if (auto r = engine::Draw(e, s.x + 418, top + fh + 4, **pic); !r) return r;
    }
  }
  return {};
}

// Returns the slot that was loaded, or -1 when the player cancels, no slot can be loaded or the
// load does not succeed. For a network game the name is settled first, and the player is not asked
// for it when a lobby runs the game.
Result<int> loadMultiPlayerGameScreen(Game& g) {
  engine::Engine& e = *g.e;
  netGame& n = net(g);
  if (g.gameType == 2) {
    if (!netLobbyPlaying(g)) {
      if (auto r = changeMPGameName(g); !r) return fail(r.error());
    }
    n.name = loadedGameName(g, g.sys->Elapsed().count() / 10'000'000);
  }
  const engine::AutoFunction keptAuto = e.f.GetAutoFunction();
  engine::ClearFields(e);
  e.f.SetFieldOutlineColor(240);
  // Each way out of the list goes through here, so the caller's auto function comes back and no
  // field of this screen is left behind.
  auto leave = [&](Result<int> r) -> Result<int> {
    e.f.PutAutoFunction(keptAuto);
    engine::ClearFields(e);
    engine::SetInputDelay(e, 3);
    return r;
  };
  auto run = [&]() -> Result<int> {
    if (auto r = loadLoadMPGameScreen(g); !r) return fail(r.error());
    auto draw = [&g] { return drawLoadMPGameScreen(g); };
    e.f.AssignAutoFunction(draw, 1);
    gamePopupState& gp = popupState(g);
    loadMonthNames(g);
    gp.emptySlot = hMessage(g, 388);
    // The strings for the rows are filled before the fade, since the draw it runs already prints
    // them.
    getSavedGameDescriptions(g);
    getSaveGameDateStrings(g);
    getStarDateStrings(g);
    auto any = addLoadMPGameScreenFields(g);
    if (!any) return fail(any.error());
    if (!*any) return -1;
    netScreen& s = netLoadScr(g);
    s.first = true;
    if (auto r = fadeIntoScreen(g, draw, 11); !r) return fail(r.error());
    for (;;) {
      auto in = pollUnder(e);
      if (!in) return fail(in.error());
      s.scanned = in->under;
      if (in->in != 0 && in->in == s.cancelF) {
        g.currentScreen = kScreenMultiplayer;
        return -1;
      }
      for (int i = 0; i < kSlots && in->in != 0; ++i) {
        if (in->in != s.rows[u(i)]) continue;
        if (s.valid[u(i)] == 0) {
          g.ub->warningBox = true;
          if (auto r = messageBoxExploding(g, cSprintf(cFormat(hMessage(g, 253)), {i})); !r)
            return fail(r.error());
          // The message box has drawn over the screen, so the list's own draw is assigned again
          // and told to paint the backdrop too.
          e.f.AssignAutoFunction(draw, 1);
          s.first = true;
          break;
        }
        // The kind chosen on the multiplayer screen wins over the saved one.
        const int kind = g.gameType;
        auto loaded = loadGame(g, i);
        if (!loaded) return fail(loaded.error());
        // Written back after the load to both the game and its state, so that the two agree on the
        // kind and a save of one kind can be carried on as another.
        g.gameType = kind;
        g.state->GameType = static_cast<std::uint8_t>(kind);
        if (!*loaded) return -1;
        // The ids in the save belong to the session it came from. -1 marks an empire as free, and
        // only free ones are offered to joiners; an old id left here would also count as a present
        // human in netStartLoadedGame.
        for (auto& p : g.state->Players) p.NetID = -1;
        Logf(g, "network game: SAVE{}.GAM loaded as game type {}", i + 1, kind);
        return i;
      }
      e.V.SetPageOff();
      if (auto r = draw(); !r) return fail(r.error());
      if (auto r = engine::TogglePages(e); !r) return fail(r.error());
    }
  };
  return leave(run());
}

Result<void> loadChooseNetPlyrsScreen(Game& g) {
  if (g.e) engine::ZelUpdate(*g.e);
  g.hs->mp = std::make_shared<mpScreen>();
  mpScreen& m = choice(g);
  m.first = true;
  for (auto [entry, pic] : {std::pair{0, &m.back}, {27, &m.top}, {28, &m.mid}, {29, &m.bottom}}) {
    auto got = picture(g, kNetArchive, entry);
    if (!got) return fail(got.error());
    *pic = *got;
  }
  return {};
}

// Two numbers run side by side: p is the empire, k its row among those in play. With empires 0, 2
// and 3 in play, empire 2 gets row 1, from m.y + 100 to m.y + 129. Fields are stored by empire,
// and those left out hold kNoBannerField.
Result<void> addChooseNetPlyrsFields(Game& g) {
  engine::Engine& e = *g.e;
  mpScreen& m = choice(g);
  const State& s = *g.state;
  engine::ClearFields(e);
  m.nameField.fill(kNoBannerField);
  m.bannerField.fill(kNoBannerField);
  int k = 0;
  for (int p = 0; p < netLoadPlayers(s); ++p) {
    if (!inPlay(s.Players[u(p)])) continue;
    auto f = engine::AddHiddenField(e, m.x + 106, m.y + 64 + 36 * k, m.x + 435, m.y + 93 + 36 * k,
                                    "", kRowSound);
    if (!f) return fail(f.error());
    m.nameField[u(p)] = *f;
    if (auto r = addBannerField(g, p, k); !r) return r;
    ++k;
  }
  return {};
}

Result<void> drawChooseNetPlyrsScreen(Game& g) {
  engine::Engine& e = *g.e;
  mpScreen& m = choice(g);
  const State& s = *g.state;
  if (m.first) {
    m.first = false;
    e.V.SetPageOff();
    if (auto r = engine::Draw(e, 0, 0, *m.back); !r) return r;
    e.V.CopyOffToBack();
    e.V.SetRefreshStencil();
  }
  ++m.frame;
  // The top part is drawn as its frames one over another up to the current one. With three frames
  // the draws paint frame 0, then 0 and 1, then 0 to 2, and then start over.
  for (int f = 0; f < m.frame; ++f) {
    m.top->CurrentFrame = std::min(f, std::max(0, m.top->Frames - 1));
    if (auto r = engine::Draw(e, m.x, m.y, *m.top); !r) return r;
  }
  if (m.frame >= m.top->Frames) m.frame = 0;
  int y = m.y + m.top->Height;
  // The middle piece is repeated one time fewer than there are rows: three empires give top, two
  // middles and bottom.
  for (int i = 0; i < m.nValid - 1; ++i, y += m.mid->Height) {
    if (auto r = engine::Draw(e, m.x, y, *m.mid); !r) return r;
  }
  if (auto r = engine::Draw(e, m.x, y, *m.bottom); !r) return r;
  font::Printer& p = e.text->P;
  int k = 0;
  for (int l = 0; l < netLoadPlayers(s); ++l) {
    const Player& pl = s.Players[u(l)];
    if (!inPlay(pl)) continue;
    auto colours = getPlayerColors(g, pl.Color);
    font::Colors set{};
    // A taken empire is printed in its third colour set, without a banner and without the
    // highlight; that matches the chooser's loop, which ignores clicks on it.
    if (m.chosen[u(l)]) {
      set = colours[2];
    } else {
      set = colours[1];
      if (m.input != 0 && (m.input == m.nameField[u(l)] || m.input == m.bannerField[u(l)])) {
        // Starts at 1 because entry 0 is the base of the range: each shade stays within 1 to 5
        // above it however far the pulse swings.
        for (std::size_t c = 1; c < 8; ++c)
          set[c] = static_cast<std::uint8_t>(
              std::clamp(set[c] + m.cyclePos, set[0] + 1, set[0] + 5));
        m.cyclePos += m.cycleDir;
        // The offset swings from -1 to 2 and back: 0, 1, 2, 1, 0, -1, 0. It moves only when a free
        // empire lies under the mouse.
        if (m.cyclePos > 1) {
          m.cyclePos = 2;
          m.cycleDir = -1;
        } else if (m.cyclePos < 0) {
          m.cyclePos = -1;
          m.cycleDir = 1;
        }
      }
      if (auto r = drawMultiPlayerBanner(g, l, k, false); !r) return r;
    }
    p.SetStyle(m.fontMode, set);
    const std::string text = netWho(g, l);
    if (auto r = e.text->Print(m.x + 106, m.y + 64 + 36 * k + (29 - p.Height()) / 2, text); !r)
      return r;
    ++k;
  }
  return {};
}

// Returns the number of the chosen empire, not its row. There is no cancel: the loop ends with a
// pick of an empire that is not taken, or with an error.
Result<int> chooseNetworkPlyrsScreen(Game& g, const std::array<bool, 8>& taken) {
  engine::Engine& e = *g.e;
  const engine::AutoFunction keptAuto = e.f.GetAutoFunction();
  if (auto r = loadChooseNetPlyrsScreen(g); !r) return fail(r.error());
  mpScreen& m = choice(g);
  const State& s = *g.state;
  m.nValid = 0;
  for (int p = 0; p < netLoadPlayers(s); ++p) m.nValid += inPlay(s.Players[u(p)]) ? 1 : 0;
  m.x = (640 - m.top->Width) / 2;
  // Centres the stack of pieces on the screen. With three empires, a middle of 36, a top of 60 and
  // a bottom of 40, m.y is (481 - 208) / 2 = 136.
  m.y = static_cast<std::int16_t>(
      (481 - m.mid->Height * m.nValid - m.top->Height - m.bottom->Height) / 2);
  m.cyclePos = 0;
  m.cycleDir = 1;
  m.fontMode = 4;
  hotseatGetColors(g, m);
  // The caller's auto function must be back before mp is dropped, because this screen's draw
  // reaches through mp without a test.
  auto leave = [&](Result<int> r) -> Result<int> {
    e.f.PutAutoFunction(keptAuto);
    engine::ClearFields(e);
    engine::SetInputDelay(e, 3);
    g.hs->mp.reset();
    return r;
  };
  auto run = [&]() -> Result<int> {
    if (auto r = addChooseNetPlyrsFields(g); !r) return fail(r.error());
    auto draw = [&g] { return drawChooseNetPlyrsScreen(g); };
    e.f.AssignAutoFunction(draw, 1);
    // Set before the fade, whose draw already shows the taken empires differently.
    m.chosen = taken;
    if (auto r = fadeIntoScreen(g, draw, 11); !r) return fail(r.error());
    for (;;) {
      auto in = pollUnder(e);
      if (!in) return fail(in.error());
      m.input = in->under;
      for (int p = 0; p < netLoadPlayers(s) && in->in != 0; ++p) {
        if (m.chosen[u(p)]) continue;
        if (in->in == m.nameField[u(p)] || in->in == m.bannerField[u(p)]) return p;
      }
      e.V.SetPageOff();
      if (auto r = draw(); !r) return fail(r.error());
      if (auto r = engine::TogglePages(e); !r) return fail(r.error());
      if (auto r = engine::ReleaseTime(e, 2); !r) return fail(r.error());
    }
  };
  return leave(run());
}

// Sends the number of empires, low byte first, followed by a record for each one. What is free
// goes into n.offered as bits for takePickedPosition to check: with empires 2 and 3 free it is 4 +
// 8 = 12.
void sendPickYourPosition(Game& g, std::uint16_t member) {
  netGame& n = net(g);
  const State& s = *g.state;
  const int count = netLoadPlayers(s);
  Bytes b = {static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8)};
  n.offered = 0;
  for (int p = 0; p < count; ++p) {
    const Bytes rec = playerRecord(g, p);
    b.insert(b.end(), rec.begin(), rec.end());
    if (s.Players[u(p)].Objective == kNetLoadHuman && s.Players[u(p)].NetID == -1)
      n.offered = static_cast<std::uint8_t>(n.offered | (1u << p));
  }
  zelSendMessageStale(g, member, 32, b);
}

// Handles a joiner's answer to the offer. The empire is given only if this member was the one
// asked, the number is in range, its bit was offered and nobody holds it yet.
void takePickedPosition(Game& g, std::uint16_t from, std::int32_t picked) {
  netGame& n = net(g);
  State& s = *g.state;
  // The test for -1 stands apart because -1 cut to 16 bits is 65535, which could equal a member's
  // number.
  if (n.pickingJoiner() == -1 || static_cast<std::uint16_t>(n.pickingJoiner()) != from) {
    logOnce(g, "netgame: a position picked by a member that was not asked is ignored");
    return;
  }
  if (picked >= 0 && picked < netLoadPlayers(s)) {
    Player& p = s.Players[u(picked)];
    if ((n.offered >> picked & 1) && p.Objective == kNetLoadHuman && p.NetID == -1) {
      p.NetID = static_cast<std::int16_t>(from);
    } else {
      logOnce(g, "netgame: a position that was not offered is ignored");
    }
  }
  // Cleared even when the pick was refused, since loadNetScreen offers nothing and cannot start
  // while a joiner is still marked as picking.
  n.pickingJoiner() = -1;
}

// The hosting side: open the network game, let this machine take its empire, offer the rest to one
// member at a time, then start. A joiner's answer does not arrive in this function;
// takePickedPosition records it and clears pickingJoiner, which the loop watches.
Result<bool> loadNetScreen(Game& g) {
  engine::Engine& e = *g.e;
  netGame& n = net(g);
  State& s = *g.state;
  const netFadeOff off{n};
  auto opened = netHostOpen(g, kNetHostSetup);
  if (!opened) return fail(opened.error());
  // A value here is already the final answer of this function, so nothing more is set up.
  if (*opened) return **opened;
  engine::ClearFields(e);
  // A field over all of the 640 by 480 screen. It is added a second time below because the chooser
  // clears the fields on its way out.
  auto whole = [&]() -> Result<void> {
    auto f = engine::AddHiddenField(e, 0, 0, 639, 479, "", 0);
    if (!f) return fail(f.error());
    return {};
  };
  if (auto r = whole(); !r) return fail(r.error());
  e.f.AssignAutoFunction(noDraw, 2);
  n.netLive() = 1;
  n.ownID() = static_cast<std::int16_t>(n.ep ? n.ep->ID() : 0);
  n.gameHostID() = n.ownID();
  n.nebulasAllowed() = 1;
  n.fadeIn = false;

  auto own = chooseNetworkPlyrsScreen(g, {});
  if (!own) return fail(own.error());
  engine::ClearFields(e);
  if (auto r = whole(); !r) return fail(r.error());
  // The host's id goes in before anybody is asked: an empire with an id is not offered, so no
  // joiner can pick the host's.
  s.Players[u(*own)].NetID = n.ownID();
  s.PlayerNum = static_cast<std::int16_t>(*own);
  n.pickingJoiner() = -1;

  if (auto r = reloadWaitingForJoinersScreen(g); !r) return fail(r.error());
  auto draw = [&g] { return drawWaitForNewJoinersScreen(g); };
  if (auto r = netFadeInto(g, draw); !r) return fail(r.error());
  int count = 0;
  for (int p = 0; p < netLoadPlayers(s); ++p) count += s.Players[u(p)].Objective == kNetLoadHuman;
  n.netPlayerCount() = static_cast<std::uint8_t>(count);
  // Starts at 1 for the host, who has picked already.
  int matched = 1;
  for (;;) {
    std::vector<std::uint16_t> members;
    if (n.ep) members = n.ep->Users();
    if (members.size() > 256) members.resize(256);
    // One offer at a time, so that two joiners cannot pick the same empire from equal lists.
    // Members are tried from the end of the list, and those who already have an empire are passed
    // over.
    if (n.pickingJoiner() == -1) {
      for (auto it = members.rbegin(); it != members.rend(); ++it) {
        if (netSenderPlayer(g, *it) != -1) continue;
        n.pickingJoiner() = *it;
        sendPickYourPosition(g, *it);
        ++matched;
        break;
      }
    }
    e.V.SetPageOff();
    if (auto r = draw(); !r) return fail(r.error());
    if (auto r = engine::TogglePages(e); !r) return fail(r.error());
    if (n.pickingJoiner() == -1) {
      // With three human empires, the host and two joiners bring matched to 3, and the game starts
      // without the button.
      if (matched >= count) break;
      // The start button counts only while no member is still waiting for a turn to pick.
      if (static_cast<int>(members.size()) == matched) {
        auto in = engine::getInput(e);
        if (!in) return fail(in.error());
        if (*in != 0 && *in == netLoadScr(g).startF) {
          bool sure = true;
          if (matched < count) {
            auto yes = confirmationBox(
                g, netRString(g, 165,
                              "Really begin game? (AI will take over unpicked human slots)"));
            if (!yes) return fail(yes.error());
            sure = *yes;
            // The confirmation box may have left another auto function, so the waiting screen's
            // draw is assigned again.
            e.f.AssignAutoFunction(draw, 2);
          }
          if (sure) break;
        }
      }
    }
    engine::ZelUpdate(e);
  }
  if (n.ep) (void)n.ep->SetOpen(false);
  if (auto r = netStartLoadedGame(g); !r) return fail(r.error());
  return true;
}

// Builds the start message: four bytes of id per empire from 6, the number of empires at 40 and
// the build date from 46. The ranges that were not written go to stale, each with its end left
// out; with three empires the ids fill 6 to 17 and the second range is 18 to 40.
std::array<std::uint8_t, 96> loadedGameHeader(Game& g, std::vector<netSpan>& stale) {
  const State& s = *g.state;
  std::array<std::uint8_t, kHeaderSize> h{};
  const int count = netLoadPlayers(s);
  for (int p = 0; p < count; ++p)
    put32(&h[6 + 4 * u(p)],
          static_cast<std::uint32_t>(static_cast<std::int32_t>(s.Players[u(p)].NetID)));
  h[40] = static_cast<std::uint8_t>(count);
  const std::string build = netBuildDate(g, kBuildDateSent);
  std::copy(build.begin(), build.end(), h.begin() + 46);
  stale = {{0, 6},
           {6 + 4 * count, 40},
           {41, 46},
           {static_cast<int>(47 + build.size()), static_cast<int>(kHeaderSize)}};
  return h;
}

// Turns the state in memory into a running network game and sends it to all members. It also works
// without an engine, in which case the pictures and the main screen are skipped. Each change to
// the empires and stars comes before the broadcast, so that the peers receive the same state.
Result<void> netStartLoadedGame(Game& g) {
  netGame& n = net(g);
  State& s = *g.state;
  if (g.e) g.e->f.AssignAutoFunction(noDraw, 2);
  int humans = 0;
  for (int p = netLoadPlayers(s) - 1; p >= 0; --p) {
    Player& pl = s.Players[u(p)];
    // Holding an id is what makes an empire human here, whatever its Objective was; a human empire
    // without one goes to the computer.
    if (pl.NetID != -1) {
      pl.Objective = kNetLoadHuman;
      ++humans;
    } else if (pl.Objective == kNetLoadHuman) {
      makePlayerIntoAI(g, p);
    }
  }
  n.netPlayerCount() = static_cast<std::uint8_t>(humans);
  // A loop of its own, so that the colonies are worked out only after it is settled who plays each
  // empire.
  for (int p = netLoadPlayers(s) - 1; p >= 0; --p) doPlayerColonyCalculations(g, p);
  if (n.nebulasAllowed() == 0) {
    // The count and the stars' flags are cleared together, or stars would still be marked as lying
    // in a nebula that is gone.
    s.NumNebulas = 0;
    for (auto& st : s.Stars) st.InNebula = 0;
  }
  n.tempString.clear();
  if (g.e) {
    engine::Engine& e = *g.e;
    if (auto r = reloadGenericNetInfo(g, 26); !r) return r;
    netLoadScr(g).getting = false;
    auto drawSend = [&g] { return drawSendGetNetInfoScreen(g); };
    if (auto r = netFadeInto(g, drawSend); !r) return r;
    e.f.AssignAutoFunction(drawSend, 2);
    if (auto r = engine::TogglePages(e); !r) return r;
  }
  for (int p = 0; p < kMaxPlayers; ++p) {
    n.sideState(p) = kNetMainPhase;
    n.aiTarget(p) = 255;
  }
  // The peers' hashes of the state this game replaces all came before the
  // resume frame; their hashes of this one come after they have it.
  netCheckForget(g);
  std::vector<netSpan> stale;
  const auto header = loadedGameHeader(g, stale);
  // The header goes out ahead of the game data, so the peers get the ids and the count first.
  zelSendMessageStale(g, kNetEveryone, 42, header, stale);
  n.numNetPlayers = n.netPlayerCount();
  n.stateSenderID() = n.ownID();
  if (auto r = broadcastGameDataDifferential(g, true); !r) return r;
  if (s.PlayerNum >= 0 && s.PlayerNum < kMaxPlayers) n.announced(s.PlayerNum) = 1;
  for (int i = 0; i < kMaxPlayers; ++i) n.announceSent(i) = 0;
  n.netState() = kNetMainPhase;
  Logf(g, "network game: the loaded game starts at stardate {} with {} humans", s.Stardate,
       humans);
  if (!g.e) return {};
  return netEnterMainScreen(g);
}

// The joiner's side of the offer: show the empires with those already held marked as taken, send
// the choice to the host as four bytes, then wait for the game itself.
Result<bool> netPickPosition(Game& g) {
  netGame& n = net(g);
  const State& s = *g.state;
  std::array<bool, 8> taken{};
  for (int p = 0; p < netLoadPlayers(s); ++p) taken[u(p)] = s.Players[u(p)].NetID != -1;
  auto picked = chooseNetworkPlyrsScreen(g, taken);
  if (!picked) return fail(picked.error());
  engine::ClearFields(*g.e);
  if (auto f = engine::AddHiddenField(*g.e, 0, 0, 639, 479, "", 0); !f) return fail(f.error());
  // Set before the answer goes out, so that this machine is already waiting when the host replies.
  n.netState() = kNetAwaitState;
  std::uint8_t b[4];
  put32(b, static_cast<std::uint32_t>(*picked));
  zelSendMessageStale(g, static_cast<std::uint16_t>(n.gameHostID()), 33, b);
  if (auto r = netTakeLoadedGame(g); !r) return fail(r.error());
  return true;
}

Result<void> netTakeLoadedGame(Game& g) {
  netGame& n = net(g);
  auto drawGet = [&g] { return drawSendGetNetInfoScreen(g); };
  if (g.e) {
    if (auto r = reloadGenericNetInfo(g, 31); !r) return r;
    netLoadScr(g).getting = true;
    g.e->f.AssignAutoFunction(drawGet, 2);
  }
  // The host's hashes of the state this game replaces came before its
  // resume frame; its hash of this one comes after the game's data.
  netCheckForget(g);
  n.tempString = netRString(g, 167, "waiting ...");
  // The loops below change neither chunk counter themselves, so each pass must go through here to
  // let the transfer move on. Without an engine it waits on the network instead of drawing.
  auto step = [&]() -> Result<void> {
    if (!g.e) return netWait(g);
    auto in = engine::getInput(*g.e);
    if (!in) return fail(in.error());
    g.e->V.SetPageOff();
    if (auto r = drawGet(); !r) return r;
    return engine::TogglePages(*g.e);
  };
  while (n.chunksDue() == 0) {
    if (auto r = step(); !r) return r;
  }
  const std::string format = cFormat(netRString(g, 161, "Receiving chunk %d of %d"));
  // The text counts from one: with two chunks in and seven due it names chunk 3 of 7. Decoding
  // starts only when all of them are in.
  while (n.chunksIn() < n.chunksDue()) {
    n.tempString = cSprintf(format, {n.chunksIn() + 1, static_cast<int>(n.chunksDue())});
    if (auto r = step(); !r) return r;
  }
  decodeBroadcastGameDataDifferential(g, n.recvBytes(), true);
  for (int i = 0; i < kMaxPlayers; ++i) n.announceSent(i) = 0;
  n.recv.clear();
  // Zero is what the first wait above takes for no transfer begun, so the next one must find it
  // so.
  n.chunksDue() = 0;
  n.tempString.clear();
  State& s = *g.state;
  int humans = 0;
  // The number is looked up anew by this machine's id and stays -1 when no empire carries it. The
  // test for -1 in the loop keeps unowned empires from matching.
  s.PlayerNum = -1;
  for (int p = 0; p < netLoadPlayers(s); ++p) {
    const Player& pl = s.Players[u(p)];
    humans += pl.Objective == kNetLoadHuman;
    if (pl.NetID != -1 && pl.NetID == n.ownID()) s.PlayerNum = static_cast<std::int16_t>(p);
  }
  n.netPlayerCount() = static_cast<std::uint8_t>(humans);
  n.netState() = kNetMainPhase;
  Logf(g, "network game: the loaded game came at stardate {}; this machine plays empire {}",
       s.Stardate, s.PlayerNum);
  if (!g.e) return {};
  if (auto r = loadNebulaPictures(g, s); !r) return r;
  return netEnterMainScreen(g);
}

}  // namespace starmantle::game
