// Screen 15, the multiplayer screen: the kind of game, then start, load,
// join or the online lobby.
#include <algorithm>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/settings.h"
#include "game/netgame/net_setup.h"
#include "game/netgame/record.h"
#include "game/netgame/services.h"
#include "game/online/lobby_draw.h"
#include "game/online/services.h"
#include "gfx/picture.h"
#include "host/system.h"
#include "lobby/network.h"

namespace starmantle::game {
namespace {

// Lets the player pick a kind of game and leaves by setting g.currentScreen. multiPlayerScreen
// loads the pictures into an mpSetup record, paints the backdrop on both pages and loops: read a
// field number, act on it, rebuild the fields, redraw. The chosen kind lives in the settings byte
// at kSettingsKind; setMultiPlayerGameType turns it into lit radio buttons, g.gameType and the
// link kind. Once the pictures are loaded, the loop's exits go through leave, which gives the
// engine back its former auto function and, after a run without error, saves the settings.
constexpr int kMultiplayerScreenSound = 40;
constexpr int kSettingsKind = 22;
constexpr int kSettingsName = 23;

// An offset from the top left corner of the centred box, not a screen position.
struct place {
  int x, y;
};
constexpr std::array<place, 4> kRadio{{{59, 91}, {59, 122}, {59, 155}, {59, 187}}};
// Start, Load, Join, Setup.
constexpr std::array<place, 4> kButtons{{{269, 91}, {269, 122}, {269, 155}, {269, 187}}};
constexpr place kCancel{176, 286};
constexpr place kLobby{110, 220};

// Makes an empty record when there is none, so a caller may get one without pictures;
// drawMPSetupScreen tests for that.
mpSetup& mp(Game& g) {
  netGame& n = net(g);
  if (!n.mp) n.mp = std::make_shared<mpSetup>();
  return *n.mp;
}

std::string key(Game& g, std::uint32_t at) { return g.exe->cstring(at).substr(0, 1); }

// Cuts the wanted frame to the last one the picture has: frame 2 of a picture with one frame
// becomes frame 0. The inner max keeps the upper bound from falling below zero.
Result<void> drawLast(Game& g, int x, int y, gfx::Picture& pic, int frame) {
  pic.CurrentFrame = std::clamp(frame, 0, std::max(0, pic.Frames - 1));
  return engine::Draw(*g.e, x, y, pic);
}

bool nameEmpty(Game& g) { return g.settings.Data[kSettingsName] == 0; }

}  // namespace

// Fills up to eight bytes from kSettingsName (23 to 30), then replaces the seventh, index 29, with
// a letter taken from the clock. For 70 hundredths the remainder by 32 is 6, which gives 'g'.
void setDefaultNetGameName(Game& g, std::int64_t hundredths) {
  const auto name = g.exe->bytes(kMpDefaultName, 8);
  std::copy_n(name.begin(), std::min<std::size_t>(8, name.size()),
              g.settings.Data.begin() + kSettingsName);
  g.settings.Data[29] = static_cast<std::uint8_t>('a' + hundredths % 32);
}

void setMultiPlayerGameType(Game& g) {
  mpSetup& m = mp(g);
  netGame& n = net(g);
  // Cleared first so that just one radio button is lit afterwards.
  m.radioOn.fill(0);
  switch (g.settings.Data[kSettingsKind]) {
    case 2:
      m.radioOn[1] = 1;
      g.gameType = 3;
      n.linkKind() = 1;
      break;
    case 3:
      m.radioOn[2] = 1;
      g.gameType = 3;
      n.linkKind() = 2;
      break;
    // Hot seat leaves linkKind as it was; the other cases set it.
    case 4:
      m.radioOn[3] = 1;
      g.gameType = 1;
      break;
    // Takes kind 1 and also values outside the list, so one button is lit whatever the settings
    // hold.
    default:
      m.radioOn[0] = 1;
      g.gameType = 2;
      n.linkKind() = 0;
      break;
  }
}

Result<void> loadMPSetupPictures(Game& g) {
  engine::ZelUpdate(*g.e);
  netGame& n = net(g);
  // A fresh record replaces the old one, so a reference taken from mp(g) before this call must not
  // be used after it.
  n.mp = std::make_shared<mpSetup>();
  mpSetup& m = *n.mp;
  auto load = [&g](int entry, std::shared_ptr<gfx::Picture>& into) -> Result<void> {
    auto p = picture(g, kNetArchive, entry);
    if (!p) return fail(p.error());
    into = *p;
    return {};
  };
  for (auto [entry, into] : {std::pair{0, &m.back},
                             {1, &m.box},
                             {6, &m.cancel},
                             {7, &m.start},
                             {8, &m.load},
                             {9, &m.join},
                             {10, &m.setup},
                             {256, &m.name}})
    if (auto r = load(entry, *into); !r) return r;
  // Archive entries 2 to 5 are the four radio buttons, in the order of kRadio.
  for (int i = 0; i < 4; ++i)
    if (auto r = load(2 + i, m.radio[static_cast<std::size_t>(i)]); !r) return r;
  m.x = (640 - m.box->Width) / 2;
  m.y = (480 - m.box->Height) / 2;
  return {};
}

Result<void> addMPSetupScreenFields(Game& g) {
  engine::Engine& e = *g.e;
  mpSetup& m = mp(g);
  engine::ClearFields(e);
  // The radio buttons at 1 and 2 get no field and keep this value, so they cannot be chosen.
  m.radioField.fill(kNetNoField);
  for (int i : {0, 3}) {
    const auto& r = m.radio[static_cast<std::size_t>(i)];
    const place p = kRadio[static_cast<std::size_t>(i)];
    // The field's corners are inclusive, hence the -1: a picture 20 wide at x = 100 covers 100 to
    // 119.
    auto f = engine::AddHiddenField(
        e, m.x + p.x, m.y + p.y, m.x + p.x + r->Width - 1, m.y + p.y + r->Height - 1,
        key(g, i == 0 ? kMpKeyNetwork : kMpKeyHotSeat), kMultiplayerScreenSound);
    if (!f) return fail(f.error());
    m.radioField[static_cast<std::size_t>(i)] = *f;
  }
  auto lobby = engine::AddHiddenField(
      e, m.x + kLobby.x, m.y + kLobby.y, m.x + kLobby.x + m.name->Width - 1,
      m.y + kLobby.y + m.name->Height - 1, key(g, kMpKeyLobby), kMultiplayerScreenSound);
  if (!lobby) return fail(lobby.error());
  m.nameF = *lobby;
  auto cancel = engine::AddButtonField(e, m.x + kCancel.x, m.y + kCancel.y, "", m.cancel.get(),
                                       key(g, kMpKeyEscape), kMultiplayerScreenSound);
  if (!cancel) return fail(cancel.error());
  m.cancelF = *cancel;
  // The fields were just cleared, so the old numbers mean nothing now. A button left at this value
  // is drawn in its unavailable frame by drawMPSetupScreen.
  m.startF = m.loadF = m.joinF = m.setupF = kNetNoField;
  // The buttons follow the kind buttons as they stood before this building.
  const bool lit = std::any_of(m.radioOn.begin(), m.radioOn.end(), [](auto v) { return v != 0; });
  if (lit) {
    auto button = [&](int i, gfx::Picture& pic, std::uint32_t k) -> Result<std::int64_t> {
      const place p = kButtons[static_cast<std::size_t>(i)];
      return engine::AddButtonField(e, m.x + p.x, m.y + p.y, "", &pic, key(g, k),
                                    kMultiplayerScreenSound);
    };
    auto s = button(0, *m.start, kMpKeyStart);
    if (!s) return fail(s.error());
    m.startF = *s;
    auto l = button(1, *m.load, kMpKeyLoad);
    if (!l) return fail(l.error());
    m.loadF = *l;
    // Hot seat is played on one machine, so there is nothing to join.
    if (m.radioOn[3] == 0) {
      auto j = button(2, *m.join, kMpKeyJoin);
      if (!j) return fail(j.error());
      m.joinF = *j;
    }
  }
  // Must stay after the buttons are built: the tests above read radioOn from the pass before, and
  // this call brings it up to date for the next one.
  setMultiPlayerGameType(g);
  return {};
}

void drawLobbyEntry(Game& g) {
  mpSetup& m = mp(g);
  engine::Engine& e = *g.e;
  const int x = m.x + kLobby.x, y = m.y + kLobby.y;
  const int w = m.name->Width, h = m.name->Height;
  const host::MouseState mouse = g.sys->Mouse();
  // The right and bottom edges are outside, which matches the inclusive corners of the field laid
  // over the same place.
  const bool inside = mouse.X >= x && mouse.X < x + w && mouse.Y >= y && mouse.Y < y + h;
  int style = 0;
  if (inside) style = engine::MouseButton(e) & 1 ? 2 : 1;
  lobbyButtonIn(g, x, y, w, h, kLobbyHeading, style);
}

Result<void> drawMPSetupScreen(Game& g) {
  mpSetup& m = mp(g);
  // The record can be empty, for instance when mp(g) has just made it; there is nothing to draw
  // then.
  if (!m.box) return {};
  if (auto r = engine::Draw(*g.e, m.x, m.y, *m.box); !r) return r;
  for (int i = 0; i < 4; ++i) {
    const place p = kRadio[static_cast<std::size_t>(i)];
    // The two kinds without a field are shown in frame 2; the others use frame 0 or 1 from
    // radioOn.
    const int frame = i == 1 || i == 2 ? 2 : m.radioOn[static_cast<std::size_t>(i)];
    if (auto r = drawLast(g, m.x + p.x, m.y + p.y, *m.radio[static_cast<std::size_t>(i)], frame);
        !r)
      return r;
  }
  const std::array<std::pair<std::int64_t, gfx::Picture*>, 4> buttons{{{m.startF, m.start.get()},
                                                                       {m.loadF, m.load.get()},
                                                                       {m.joinF, m.join.get()},
                                                                       {m.setupF, m.setup.get()}}};
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    // A button that has a field was handed to the engine with its picture, so just the ones
    // without a field are drawn here.
    if (buttons[i].first != kNetNoField) continue;
    if (auto r = drawLast(g, m.x + kButtons[i].x, m.y + kButtons[i].y, *buttons[i].second, 2); !r)
      return r;
  }
  drawLobbyEntry(g);
  return {};
}

Result<void> multiPlayerScreen(Game& g) {
  engine::Engine& e = *g.e;
  // True makes the loop act on its first pass as if the lobby entry had been clicked.
  bool lobbyFirst = endLobbyGame(g);
  engine::SetMouseList(e, engine::hiddenPointerList());
  const engine::AutoFunction keptAuto = e.f.GetAutoFunction();
  engine::ClearFields(e);
  if (auto r = loadMPSetupPictures(g); !r) return r;
  mpSetup& m = mp(g);

  // Clears the fields before dropping the record, because they point at its pictures. An error is
  // passed on without saving the settings.
  auto leave = [&](Result<void> r) -> Result<void> {
    engine::ClearFields(e);
    e.f.PutAutoFunction(keptAuto);
    engine::ClearFields(e);
    net(g).mp.reset();
    e.f.SetHelpList({});
    e.f.SetHelpActive(false);
    if (!r) return r;
    return saveGameSettings(g);
  };

  auto run = [&]() -> Result<void> {
    if (auto r = engine::FastFadeOut(e); !r) return r;
    if (auto r = engine::LoadPalette(e, 11, 0, 255); !r) return r;
    engine::SetPaletteChanges(e, 0, 255);
    e.V.refreshPalette();
    engine::ClearPaletteChanges(e, 0, 255);
    if (auto r = engine::DarkenPalette(e, 100); !r) return r;
    engine::SetMouseList(e, engine::defaultPointerList());
    e.f.SetHelpList(helpListAt(g, kMpHelp, 10));
    e.f.SetHelpActive(true);
    std::uint8_t& kind = g.settings.Data[kSettingsKind];
    // Kinds 2 and 3 belong to the radio buttons that cannot be chosen, so older settings holding
    // them fall back to kind 1. As kind refers to the settings byte itself, the change is saved
    // too.
    if (kind == 2 || kind == 3) kind = 1;

    e.V.SetPageOff();
    e.V.Fill(0, 0, 639, 479, 0);
    if (auto r = engine::Draw(e, 0, 0, *m.back); !r) return r;
    engine::ClearPaletteChanges(e, 0, 255);
    if (auto r = engine::TogglePages(e); !r) return r;
    if (auto r = engine::FastFadeIn(e); !r) return r;
    // The page that was not shown gets the same backdrop, so a page toggle does not bring up an
    // empty picture.
    e.V.SetPageBack();
    e.V.Fill(0, 0, 639, 479, 0);
    if (auto r = engine::Draw(e, 0, 0, *m.back); !r) return r;
    e.V.CopyBackToOff();
    e.V.SetPageOff();
    e.f.AssignAutoFunction([&g] { return drawMPSetupScreen(g); }, 1);
    if (auto r = addMPSetupScreenFields(g); !r) return r;

    for (;;) {
      // Paired with ReleaseTime at the end of the pass, which paces the loop.
      engine::MarkTime(e);
      std::int64_t in = 0;
      if (lobbyFirst) {
        lobbyFirst = false;
        in = m.nameF;
      } else {
        auto got = engine::getInput(e);
        if (!got) return fail(got.error());
        in = *got;
      }
      // Must come first: buttons that are not offered hold kNetNoField, and an input of that value
      // would match one of them below.
      if (in == kNetNoField || in == 0) {
        // nothing chosen
      } else if (in == m.radioField[0] && m.radioOn[0] == 0) {
        kind = 1;
      } else if (in == m.radioField[3] && m.radioOn[3] == 0) {
        kind = 4;
      } else if (in == m.cancelF) {
        g.currentScreen = kScreenMainMenu;
        return {};
      } else if (in == m.loadF) {
        auto loaded = multiPlayerLoad(g);
        if (!loaded) return fail(loaded.error());
        // A load that did not go through keeps the player here, and the fields are rebuilt below.
        if (*loaded) return {};
      } else if (in == m.startF) {
        // The division turns nanoseconds into hundredths of a second: 700,000,000 becomes 70. A
        // name the player already has is kept.
        if (nameEmpty(g)) setDefaultNetGameName(g, g.sys->Elapsed().count() / 10'000'000);
        g.currentScreen = kScreenNewGame;
        return {};
      } else if (in == m.joinF) {
        g.currentScreen = 22;
        return {};
      } else if (in == m.nameF) {
        auto chosen = lobbyScreen(g);
        if (!chosen) return fail(chosen.error());
        // Set before the test, so leaving the lobby without a game ends this run with the
        // multiplayer screen still current.
        g.currentScreen = kScreenMultiplayer;
        if (!chosen->joined) return {};
        playLobbyGame(g);
        if (chosen->loaded) {
          // The lobby has drawn its own screen, so backdrop and box are put back before the load
          // is offered on top of them.
          e.V.SetPageBack();
          if (auto r = engine::Draw(e, 0, 0, *m.back); !r) return r;
          e.V.CopyBackToOff();
          e.V.SetPageOff();
          if (auto r = drawMPSetupScreen(g); !r) return r;
          if (auto r = engine::TogglePages(e); !r) return r;
          auto loaded = multiPlayerLoad(g);
          if (!loaded) return fail(loaded.error());
          // A load that fell through returns to this screen, not to a new game.
          if (!*loaded) g.currentScreen = kScreenMultiplayer;
        } else if (auto* lobbyNet = dynamic_cast<lobby::Network*>(net(g).network.get());
                   lobbyNet && lobbyNet->MemberID() == 1) {
          // The creator sets the game up; its endpoint is made only then.
          if (nameEmpty(g)) setDefaultNetGameName(g, g.sys->Elapsed().count() / 10'000'000);
          g.currentScreen = kScreenNewGame;
        } else {
          g.currentScreen = 22;
        }
        return {};
      }
      if (auto r = addMPSetupScreenFields(g); !r) return r;
      e.V.SetPageOff();
      if (auto r = drawMPSetupScreen(g); !r) return r;
      if (auto r = engine::TogglePages(e); !r) return r;
      if (auto r = engine::ReleaseTime(e, 2); !r) return r;
    }
  };
  // run finishes before leave starts, which matters because leave drops the record that m refers
  // to.
  return leave(run());
}

}  // namespace starmantle::game
