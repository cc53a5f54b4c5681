// Screen 16, the hot-seat set-up: the humans who share the machine pick
// their races one after the other; when as many have entered as the new
// game's settings ask for, or Start is confirmed, the game is generated and
// screen 17 calls the first of them.
#include <algorithm>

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
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/netgame/hotseat.h"
#include "game/netgame/net_setup.h"
#include "game/netgame/services.h"
#include "game/newgame/newgame_sequence.h"
#include "game/newgame/services.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

// Runs a loop in hotseatScreen in which hs.humans is both the number of humans entered and the
// index of the next free Players slot. A choice of Add empties that slot and hands it to
// raceSelectionScreen, and an accepted race marks it and raises the count. initHotseatScreen then
// rebuilds pictures, palette and fields, because another screen has been shown in between. The
// loop's result is -1 while it runs, 0 to go back and kStart to generate. Positions, pictures and
// field numbers live in a setup record that su makes on first use and that is dropped on the way
// out.
constexpr std::uint8_t kHotseatSetupHuman = 100;
constexpr std::size_t kDifficulty = 212, kPlayers = 213, kGalaxySize = 214, kGalaxyAge = 215;
constexpr std::uint32_t kEscapeKey = 0x178FD9;
constexpr std::uint32_t kHelp = 0x181FBA;
constexpr int kSound = 40;
constexpr int kStart = 2;

hotseatSetup& su(Game& g) {
  if (!g.hs->setup) g.hs->setup = std::make_shared<hotseatSetup>();
  return *g.hs->setup;
}

// The byte from the settings is clamped here, so the callers can take the answer as a loop bound
// or a seat count without checking it.
int hotseatSetupWanted(Game& g) {
  return std::clamp<int>(g.settings.Data[kPlayers], 0, kMaxPlayers);
}

// Paints the backdrop on the back page, copies it to the off page and leaves the off page as the
// drawing target.
Result<void> backdropAgain(Game& g) {
  engine::Engine& e = *g.e;
  e.V.SetPageBack();
  if (auto r = engine::Draw(e, 0, 0, *su(g).back); !r) return r;
  e.V.CopyBackToOff();
  e.V.SetPageOff();
  return {};
}

}  // namespace

Result<void> reloadHotseatScreen(Game& g) {
  hotseatSetup& s = su(g);
  for (auto [entry, pic] :
       {std::pair{0, &s.back}, {11, &s.box}, {12, &s.add}, {13, &s.start}, {14, &s.cancel}}) {
    auto got = cached(g, kNetArchive, entry);
    if (!got) return fail(got.error());
    *pic = *got;
  }
  // Centres the box on the 640 x 480 screen. A box of 360 x 240 gets its corner at 140, 120, and
  // the buttons and numbers are placed from there.
  s.bx = (640 - s.box->Width) / 2;
  s.by = (480 - s.box->Height) / 2;
  return {};
}

Result<void> fadeIntoHotseatScreen(Game& g) {
  engine::Engine& e = *g.e;
  if (auto r = engine::FastFadeOut(e); !r) return r;
  if (auto r = engine::LoadPalette(e, 11, 0, 255); !r) return r;
  engine::SetPaletteChanges(e, 0, 255);
  e.V.refreshPalette();
  engine::ClearPaletteChanges(e, 0, 255);
  e.V.SetPageBack();
  // Both pages are blanked while the screen is faded out. The backdrop is then drawn on one page
  // and shown, and the closing backdropAgain puts it on the back page as well.
  e.V.Fill(0, 0, 639, 479, 0);
  e.V.SetPageOff();
  e.V.Fill(0, 0, 639, 479, 0);
  if (auto r = engine::DarkenPalette(e, 100); !r) return r;
  engine::SetMouseList(e, engine::defaultPointerList());
  e.V.SetPageOff();
  if (auto r = engine::Draw(e, 0, 0, *su(g).back); !r) return r;
  if (auto r = engine::TogglePages(e); !r) return r;
  if (auto r = engine::FastFadeIn(e); !r) return r;
  return backdropAgain(g);
}

Result<void> initHotseatScreen(Game& g) {
  engine::Engine& e = *g.e;
  if (auto r = reloadHotseatScreen(g); !r) return r;
  // With no human entered yet, the race selection opens before this screen is shown, so there is
  // nothing to fade into.
  if (g.hs->humans >= 1) {
    if (auto r = fadeIntoHotseatScreen(g); !r) return r;
  }
  engine::ClearFields(e);
  hotseatSetup& s = su(g);
  // Stays at the "no field" value when the table is full. hotseatScreen tests for that value
  // before it compares field numbers.
  s.addF = kNoBannerField;
  if (g.hs->humans < kMaxPlayers) {
    auto add = engine::AddButtonField(e, s.bx + 125, s.by + 99, "", s.add.get(), "", kSound);
    if (!add) return fail(add.error());
    s.addF = *add;
  }
  auto start = engine::AddButtonField(e, s.bx + 125, s.by + 136, "", s.start.get(), "", kSound);
  if (!start) return fail(start.error());
  s.startF = *start;
  auto cancel = engine::AddButtonField(e, s.bx + 140, s.by + 200, "", s.cancel.get(),
                                       g.exe->cstring(kEscapeKey).substr(0, 1), kSound);
  if (!cancel) return fail(cancel.error());
  s.cancelF = *cancel;
  e.f.AssignAutoFunction([&g] { return drawHotseatScreen(g); }, 2);
  return {};
}

Result<void> drawHotseatScreen(Game& g) {
  engine::Engine& e = *g.e;
  hotseatSetup& s = su(g);
  if (auto r = engine::Draw(e, s.bx, s.by, *s.box); !r) return r;
  // One number per wanted seat, 9 pixels apart: seat 3 stands at s.by + 88. Seats up to hs.humans
  // take the colour of an entered player.
  for (int n = 1; n <= hotseatSetupWanted(g); ++n) {
    const bool entered = n <= g.hs->humans;
    e.text->P.SetStyleShadow(1, fontColors2(g, 1, 154, entered ? 159 : 156), 1);
    if (auto r = e.text->Print(s.bx + 14, s.by + 70 + 9 * (n - 1), std::to_string(n)); !r)
      return r;
  }
  return {};
}

void setHotseatSetupScreenHelpList(Game& g, int x, int y) {
  g.e->f.SetHelpList(helpListAt(g, kHelp, 4, x, y));
}

// Needs humans no greater than players. With 3 of 4 the rest is 1 and message 164 supplies the
// second noun; with 2 of 4 the rest is 2 and message 165 supplies both.
std::string hotseatStartQuestion(Game& g, int humans, int players) {
  if (humans == 1) return hMessage(g, 162);
  const int computers = players - humans;
  // With two or more humans the first noun is the plural one.
  return cSprintf(cFormat(hMessage(g, 163)),
                  {humans, hMessage(g, 165), computers, hMessage(g, computers == 1 ? 164 : 165)});
}

// Returns kStart for yes and 0 for no. That 0 means "stay here", unlike the 0 in hotseatScreen's
// own result, so the caller acts on kStart alone.
Result<int> hotseatConfirmStart(Game& g) {
  const int humans = g.hs->humans;
  auto yes = confirmationBox(g, hotseatStartQuestion(g, humans, hotseatSetupWanted(g)));
  if (!yes) return fail(yes.error());
  if (*yes) {
    // One human against computers is a single-player game; the type is kept in two places and both
    // must change together.
    if (humans == 1) {
      g.gameType = 0;
      g.state->GameType = 0;
    }
    return kStart;
  }
  if (auto r = backdropAgain(g); !r) return fail(r.error());
  return 0;
}

Result<void> hotseatScreen(Game& g) {
  engine::Engine& e = *g.e;
  State& s = *g.state;
  hotSeatState& hs = *g.hs;
  hs.humans = 0;
  hs.systemBox = {};
  hs.fleetBox = {};
  hs.mapScale = {};
  if (auto r = initHotseatScreen(g); !r) return r;
  setHotseatSetupScreenHelpList(g, su(g).bx, su(g).by);
  int result = -1;
  while (result < 0) {
    std::int64_t in = 0;
    if (hs.humans == 0) {
      // The first race selection starts at once.
      in = su(g).addF;
    } else {
      auto got = engine::getInput(e);
      if (!got) return fail(got.error());
      in = *got;
    }
    const hotseatSetup& f = su(g);
    // Must come first: addF holds kNoBannerField when there is no Add button, and an input of that
    // value would otherwise match it below.
    if (in == 0 || in == kNoBannerField) {
      // nothing chosen
    } else if (in == f.cancelF) {
      g.currentScreen = kScreenMultiplayer;
      result = 0;
    } else if (in == f.startF) {
      auto r = hotseatConfirmStart(g);
      if (!r) return fail(r.error());
      if (*r == kStart) result = kStart;
    } else if (in == f.addF) {
      const int i = hs.humans;
      Player& slot = s.Players[static_cast<std::size_t>(i)];
      slot = Player{};
      s.PlayerNum = static_cast<std::int16_t>(i);
      auto chose = raceSelectionScreen(g, i);
      if (!chose) return fail(chose.error());
      setHotseatSetupScreenHelpList(g, su(g).bx, su(g).by);
      if (*chose == 1) {
        slot.Objective = kHotseatSetupHuman;
        ++hs.humans;
      } else {
        // A cancelled selection may have filled part of the slot, so it is emptied again. Humans
        // entered earlier keep their slots.
        slot = Player{};
        if (hs.humans == 0) {
          g.currentScreen = kScreenMultiplayer;
          result = 0;
        }
      }
      if (result < 0) {
        if (auto r = initHotseatScreen(g); !r) return r;
        // Reached without the start question, so the game type stays as it was on entry.
        if (hs.humans >= hotseatSetupWanted(g)) result = kStart;
      }
    }
    if (result < 0) {
      e.V.SetPageOff();
      if (auto r = drawHotseatScreen(g); !r) return r;
      if (auto r = engine::TogglePages(e); !r) return r;
    }
  }
  // The button fields hold raw pointers to the setup's pictures, and the auto function draws from
  // the setup, so both go before the reset.
  engine::ClearFields(e);
  e.f.DeactivateAutoFunction();
  e.f.SetHelpList({});
  hs.setup.reset();
  if (result != kStart) return {};
  const auto& d = g.settings.Data;
  if (auto r = initNewGame(g, d[kDifficulty], d[kGalaxySize], d[kGalaxyAge], d[kPlayers]); !r)
    return r;
  Logf(g, "hot seat: a new game of {} humans and {} empires", hs.humans, s.NumPlayers);
  g.currentScreen = kScreenHotseatPlayer;
  return {};
}

}  // namespace starmantle::game
