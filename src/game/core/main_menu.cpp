/*
 * Runs the main menu from entry to the choice of the next screen. Entry loads pictures and
 * credits, plays the opening animation or fades in, and registers a field for each choice that is
 * available. The loop then polls input, offers an update or crash report, tests the choices and
 * redraws; a choice takes effect through g.currentScreen, which the caller finds set on return.
 * Pictures, field numbers and the scanned field live in g.mainMenu, so the drawing functions
 * depend on reloadMainMenuScreen having run first.
 */
#include "game/core/main_menu.h"

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/fileanim.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "game/core/cinematics.h"
#include "game/core/credits.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/saved_game.h"
#include "game/core/screens.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/online/services.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

using engine::Engine;

constexpr const char* kArchive = "MAINMENU.LBX";
constexpr int kChoiceX1 = 415;
constexpr int kChoiceX2 = 567;
constexpr int kMainMenuClickSound = 41;

// The row's position is also the choice number: it indexes the buttons, selects the pictures in
// the archive and is what present is asked about. Reordering the rows means changing all of these
// together.
struct ChoiceRow {
  const char* hotkey;
  int y1, y2;
  int help;
};

// Continue, Load, New game, Multiplayer, Hall of fame, Quit; pictures are
// drawn at (415, y1).
constexpr std::array<ChoiceRow, 6> kRows{{{"C", 172, 193, 645},
                                          {"L", 195, 215, 646},
                                          {"N", 217, 238, 647},
                                          {"M", 240, 260, 648},
                                          {"H", 262, 283, 649},
                                          {"Q", 285, 306, 650}}};

// The version line's colours, normal and current alike.
constexpr engine::ColorSet kVersionColours{0xD2, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7};

// Created on first use, so callers need no set-up step; the pictures inside are still null until
// enter or reloadMainMenuScreen has filled them.
mainMenuState& menu(Game& g) {
  if (!g.mainMenu) g.mainMenu = std::make_shared<mainMenuState>();
  return *g.mainMenu;
}

credits& creditsOf(Game& g) {
  if (!g.credits) g.credits = std::make_shared<credits>();
  return *g.credits;
}

// Decides whether a choice gets a field at all. Just Continue and Load can be missing, and
// drawMainMenuScreen relies on that when it draws the pictures for absent choices.
bool present(Game& g, int choice) {
  switch (choice) {
    case kContinue:
      return dirMatch(g, "save10.gam");
    case kLoad:
      // "save?.gam" matches SAVE1.GAM to SAVE9.GAM, not the autosave.
      return !g.disallowSavesCode && dirMatch(g, "save?.gam");
    default:
      return true;
  }
}

// Field numbers go stale once the fields are cleared or rebuilt, so they are reset to kAbsent
// before addMainMenuFields fills in the available ones.
void allAbsent(mainMenuState& m) {
  for (auto& b : m.buttons) b.field = kAbsent;
}

Result<void> blankAndBackground(Game& g) {
  Engine& e = *g.e;
  // Clearing first keeps remains of an earlier frame from showing wherever the background leaves
  // pixels untouched.
  e.V.Fill(0, 0, engine::kPageWidth - 1, engine::kPageHeight - 1, 0);
  return engine::Draw(e, 0, 0, *menu(g).background);
}

// The kAbsent test comes first so that an input which happens to equal that marker cannot pick a
// missing choice.
bool chose(std::int64_t d, std::int64_t field) { return field != kAbsent && d == field; }

// The tests of one pass in their order; false when nothing was chosen.
Result<bool> choose(Game& g, std::int64_t d, std::int64_t extraN, int letter) {
  const auto& b = menu(g).buttons;
  // A field number comes from the menu itself, a letter from the opening animation. C needs the
  // extra test because it can be typed before it is known whether there is a save to continue.
  if (chose(d, b[kContinue].field) || (letter == 'C' && b[kContinue].field != kAbsent)) {
    auto loaded = loadGame(g, 9);
    if (!loaded) return fail(loaded.error());
    // A load that returned false is handled there as well and leads back to the main menu.
    afterMainMenuLoad(g, *loaded, 207);
    return true;
  }
  if (chose(d, b[kNewGame].field) || (extraN > 0 && d == extraN) || letter == 'N') {
    g.currentScreen = kScreenNewGame;
    g.returnScreen = kScreenMain;
    return true;
  }
  if (chose(d, b[kLoad].field) || letter == 'L') {
    auto loaded = doMainmenuLoadScreen(g);
    if (!loaded) return fail(loaded.error());
    // Leaving the load screen without a game still counts as a choice: the menu ends and is
    // entered again, which restores its pictures and fields.
    if (*loaded) {
      afterMainMenuLoad(g, true, 208);
    } else {
      g.currentScreen = kScreenMainMenu;
    }
    return true;
  }
  if (chose(d, b[kMultiplayer].field) || letter == 'M') {
    g.currentScreen = kScreenMultiplayer;
    g.returnScreen = kScreenMainMenu;
    return true;
  }
  if (chose(d, b[kHallOfFame].field) || letter == 'H') {
    g.currentScreen = kScreenHallOfFame;
    g.returnScreen = kScreenMainMenu;
    return true;
  }
  if (chose(d, b[kQuit].field) || letter == 'Q') {
    g.currentScreen = kScreenQuit;
    return true;
  }
  return false;
}

// Builds the menu on entry; the letter typed during the opening animation,
// or -1.
Result<int> enter(Game& g) {
  Engine& e = *g.e;
  mainMenuState& m = menu(g);
  e.V.SetRefreshFull();
  engine::ClearFields(e);
  engine::ZelUpdate(e);
  auto first = cached(g, kArchive, 1);
  if (!first) return fail(first.error());
  m.first = *first;
  engine::ZelUpdate(e);
  if (auto r = loadCredits(g); !r) return fail(r.error());
  engine::ZelUpdate(e);
  g.gameType = 0;
  allAbsent(m);
  engine::ZelUpdate(e);

  int letter = -1;
  // Reloading comes before the fade because the draw functions dereference the background picture.
  // It also marks the choices absent, so the fields have to be added after this, not before.
  auto fadeIn = [&](Result<void> (*draw)(Game&)) -> Result<void> {
    if (auto r = reloadMainMenuScreen(g); !r) return r;
    return engine::FadeIntoScreen(
        e, [&g, draw] { return draw(g); }, nullptr, 5);
  };
  if (g.panMainMenuPanel) {
    // Cleared before the animation runs, so the opening plays once and later entries take the
    // other branch.
    g.panMainMenuPanel = false;
    if (auto r = fadeIn(&mainMenuFadeFunction2); !r) return fail(r.error());
    e.V.SetRefreshFull();
    auto typed = doMainMenuFileAnimation(g);
    if (!typed) return fail(typed.error());
    letter = *typed;
    // Replaces the fields the animation registered for itself; without this its small letter
    // fields would stay active in the menu.
    if (auto r = addMainMenuFields(g); !r) return fail(r.error());
  } else {
    // Every screen but the menu itself brings the menu back whole, with its
    // choices: the main screen, a failed load or a screen number without a
    // screen would otherwise leave a menu without fields, dead to the user.
    if (g.previousScreen != kScreenMainMenu || g.fullDrawScreen) {
      g.fullDrawScreen = false;
      if (auto r = fadeIn(&mainMenuFadeFunction); !r) return fail(r.error());
      if (auto r = addMainMenuFields(g); !r) return fail(r.error());
    } else {
      // Coming from the menu itself there is no fade: the background is put up in one step.
      if (auto r = reloadMainMenuScreen(g); !r) return fail(r.error());
      e.V.SetPageOff();
      if (auto r = blankAndBackground(g); !r) return fail(r.error());
      if (auto r = engine::TogglePages(e); !r) return fail(r.error());
      if (auto r = addMainMenuFields(g); !r) return fail(r.error());
    }
  }

  e.V.SetRefreshStencil();
  e.V.SetPageBack();
  // The background is drawn on the back page and copied to the off page, so both hold the same
  // picture before the stencil refresh mode is used for the frames that follow.
  if (auto r = blankAndBackground(g); !r) return fail(r.error());
  e.V.CopyBackToOff();
  if (auto r = engine::TogglePages(e); !r) return fail(r.error());
  return letter;
}

}  // namespace

Result<void> reloadMainMenuScreen(Game& g) {
  Engine& e = *g.e;
  mainMenuState& m = menu(g);
  auto background = cached(g, kArchive, 2);
  if (!background) return fail(background.error());
  m.background = *background;
  engine::ZelUpdate(e);
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 3; ++j) {
      // Three pictures per choice follow the archive's first three entries: choice 1 uses 6, 7 and
      // 8, the last one 18 to 20. Picture 1 of a choice is drawn under the pointer and picture 2
      // when the choice is absent.
      auto pic = cached(g, kArchive, 3 + 3 * i + j);
      if (!pic) return fail(pic.error());
      m.buttons[i].pics[j] = *pic;
    }
    engine::ZelUpdate(e);
  }
  allAbsent(m);
  return {};
}

Result<void> addMainMenuFields(Game& g) {
  Engine& e = *g.e;
  mainMenuState& m = menu(g);
  engine::ClearFields(e);
  for (int i = 0; i < 6; ++i) {
    // A skipped choice keeps kAbsent, which chose and drawMainMenuScreen both test.
    if (!present(g, i)) continue;
    const ChoiceRow& row = kRows[i];
    auto n = engine::AddHiddenField(e, kChoiceX1, row.y1, kChoiceX2, row.y2, row.hotkey,
                                    kMainMenuClickSound);
    if (!n) return fail(n.error());
    m.buttons[i].field = *n;
  }
  return {};
}

int zelPlaySound(Game& g, int n) {
  // With no engine or with sound switched off in byte 17 nothing plays and 0 is returned in place
  // of a voice.
  if (!g.e || g.settings.Data[17] == 0) return 0;
  return g.e->snd.PlaySound(n);
}

Result<void> mainMenuFadeFunction(Game& g) { return engine::Draw(*g.e, 0, 0, *menu(g).background); }

Result<void> mainMenuFadeFunction2(Game& g) { return engine::Draw(*g.e, 0, 0, *menu(g).first); }

Result<void> drawOpeningAnimationFrame(Game& g) {
  auto anim = cached(g, kArchive, 0);
  if (!anim) return fail(anim.error());
  return engine::DrawFileAnimation(*g.e, **anim);
}

Result<int> doMainMenuFileAnimation(Game& g) {
  Engine& e = *g.e;
  auto animation = cached(g, kArchive, 0);
  if (!animation) return fail(animation.error());
  gfx::Picture& anim = **animation;
  // Serves as the stop mark: the loop ends when CurrentFrame reaches it, before that frame is
  // drawn. Progress depends on DrawFileAnimation moving CurrentFrame on.
  const int last = anim.Frames - 1;
  e.V.SetPaletteChanges(0, 255);
  engine::DrawPalette(e, *menu(g).background);

  engine::ClearFields(e);
  // This order differs from the rows of the menu, which does no harm because the letter, not its
  // position, is handed back.
  static constexpr std::array<const char*, 6> kLetters{"C", "N", "L", "M", "H", "Q"};
  std::array<std::int64_t, 6> letterField{};
  for (int i = 0; i < 6; ++i) {
    // Each letter gets a 15 by 15 step along a diagonal: C spans 10,20 to 25,35 and Q spans 60,70
    // to 75,85.
    auto n = engine::AddHiddenField(e, 10 + 10 * i, 20 + 10 * i, 25 + 10 * i, 35 + 10 * i,
                                    kLetters[i], kMainMenuClickSound);
    if (!n) return fail(n.error());
    letterField[i] = *n;
  }
  auto space = engine::AddHotKey(e, " ");
  if (!space) return fail(space.error());
  auto whole = engine::AddHiddenField(e, 0, 0, engine::kPageWidth - 1, engine::kPageHeight - 1,
                                      "\x1b", kMainMenuClickSound);
  if (!whole) return fail(whole.error());
  e.f.AssignAutoFunction([&g] { return drawOpeningAnimationFrame(g); }, 1);

  int voice = 0;
  int letter = -1;
  bool skipped = false;
  for (;;) {
    engine::MarkTime(e);
    auto d = engine::GetInput(e);
    if (!d) return fail(d.error());
    const int frame = anim.CurrentFrame;
    if (frame == 5) voice = zelPlaySound(g, 53);
    // The first sound is stopped before the second starts, and voice follows the one now playing
    // so that a later skip can stop it.
    if (frame == 46) {
      e.snd.StopSound(voice);
      voice = zelPlaySound(g, 54);
    }
    // Escape and a right click come as the cancel result as well as the
    // whole-screen field.
    if (*d == *whole || *d == -*whole || *d == *space || *d == -1) {
      skipped = true;
      break;
    }
    for (int i = 0; i < 6 && !skipped; ++i) {
      if (*d == letterField[i]) {
        letter = kLetters[i][0];
        skipped = true;
      }
    }
    // Tested before drawing, so a skip shows no further frame.
    if (skipped || frame == last) break;
    e.V.SetPageOff();
    if (auto r = engine::DrawFileAnimation(e, anim); !r) return fail(r.error());
    if (auto r = engine::TogglePages(e); !r) return fail(r.error());
    if (auto r = engine::ReleaseTime(e, 1); !r) return fail(r.error());
  }
  // A skip still gets the closing sound. After frame 46 that sound is already running, so it is
  // stopped and started anew.
  if (skipped) {
    e.snd.StopSound(voice);
    zelPlaySound(g, 54);
  }
  return letter;
}

Result<void> loadCredits(Game& g) {
  Engine& e = *g.e;
  credits& c = creditsOf(g);
  // The language setting decides the layout and also which archive the text comes from.
  const creditsLayout layout = creditsFor(g.settings.Language());
  c.column = layout.column;
  c.style = layout.style;
  c.spacing = layout.spacing;
  engine::ZelUpdate(e);
  auto a = archive(g, upperName(g.exe->cstring(layout.archive)));
  if (!a) return fail(a.error());
  engine::ZelUpdate(e);
  // The callback lets the engine be updated while the credits are read, as the calls between the
  // earlier steps do.
  return readCredits(c, **a, [&e] { engine::ZelUpdate(e); });
}

Result<void> drawCredits(Game& g) {
  creditsLook look;
  auto set = [&g](std::uint32_t at, engine::ColorSet& out) {
    // The number of bytes read is the size of the colour set, so the copy fills it exactly.
    auto b = g.exe->bytes(at, out.size());
    std::copy(b.begin(), b.end(), out.begin());
  };
  set(kCreditsEntering, look.entering);
  set(kCreditsMiddle, look.middle);
  set(kCreditsLeaving, look.leaving);
  look.leader = g.exe->cstring(kCreditsLeader);
  return drawCredits(*g.e, creditsOf(g), look);
}

void resetCredits(Game& g) { resetCredits(creditsOf(g)); }

Result<void> drawMainMenuScreen(Game& g) {
  Engine& e = *g.e;
  mainMenuState& m = menu(g);
  // The caller has to choose the page and toggle it afterwards; just this full redraw does both
  // itself, once, and then clears the flag.
  if (g.fullDrawScreen) {
    e.V.SetPageOff();
    if (auto r = blankAndBackground(g); !r) return r;
    e.V.CopyOffToBack();
    if (auto r = engine::TogglePages(e); !r) return r;
    resetCredits(g);
    g.fullDrawScreen = false;
  }
  for (int i = 0; i < 6; ++i) {
    if (m.buttons[i].field == m.scanned) {
      if (auto r = engine::Draw(e, kChoiceX1, kRows[i].y1, *m.buttons[i].pics[1]); !r) return r;
      // At most one choice is highlighted, so the search ends at the first match.
      break;
    }
  }
  for (int i : {kContinue, kLoad}) {
    if (m.buttons[i].field != kAbsent) continue;
    if (auto r = engine::Draw(e, kChoiceX1, kRows[i].y1, *m.buttons[i].pics[2]); !r) return r;
  }
  if (creditsOf(g).enabled) {
    if (auto r = drawCredits(g); !r) return r;
  }
  if (!e.text) return fail("main menu: no font");
  font::Printer& p = e.text->P;
  p.SetStyle(1, kVersionColours);
  const std::string version = kVersionPrefix + g.release;
  // Subtracting the font height puts the bottom of the line at kVersionBase whatever the font.
  if (auto r = e.text->PrintCentered(kVersionX, kVersionBase - p.Height(), version); !r) return r;
  return drawAnnouncement(g);
}

void afterMainMenuLoad(Game& g, bool loaded, int text) {
  // Types 2 and 3 are not started from here even after a successful load: they get the message and
  // return to the menu. Type 1 goes to the hotseat screen, other types to the reports.
  if (loaded && g.gameType != 2 && g.gameType != 3) {
    g.currentScreen = g.gameType == 1 ? kScreenHotseatPlayer : kScreenReports;
    return;
  }
  if (loaded) {
    if (g.ub) g.ub->warningBox = true;
    if (auto r = messageBoxExploding(g, hMessage(g, text)); !r) {
      // A box that fails is logged and not passed on, since the menu can still be shown.
      Logf(g, "message box: {}", r.error().text());
    }
  }
  g.currentScreen = kScreenMainMenu;
}

Result<void> MainMenuScreen(Game& g) {
  Engine& e = *g.e;
  auto entered = enter(g);
  if (!entered) return fail(entered.error());
  const int letter = *entered;
  // Added after enter, which clears the fields and would remove it.
  auto extraN = engine::AddHotKey(e, "N");
  if (!extraN) return fail(extraN.error());
  e.f.AssignAutoFunction([&g] { return drawMainMenuScreen(g); }, 2);
  std::vector<engine::HelpEntry> help;
  for (const ChoiceRow& row : kRows)
    help.push_back({row.help, kChoiceX1, row.y1, kChoiceX2, row.y2});
  e.f.SetHelpList(std::move(help));
  resetCredits(g);

  // Exits from here on go through this, because the automatic function assigned above would
  // otherwise go on drawing the menu over the next screen.
  auto leave = [&](Result<void> r) {
    g.fullDrawScreen = false;
    e.f.DeactivateAutoFunction();
    return r;
  };
  mainMenuState& m = menu(g);
  for (;;) {
    auto d = engine::GetInput(e);
    if (!d) return leave(fail(d.error()));
    auto scanned = engine::ScanInput(e);
    if (!scanned) return leave(fail(scanned.error()));
    m.scanned = *scanned;
    // Offers come before the choices. Once one was shown, the menu is left and entered afresh, and
    // this pass's input is dropped.
    for (auto offer : {&offerUpdate, &offerCrashReport}) {
      auto shown = offer(g);
      if (!shown) return leave(fail(shown.error()));
      if (*shown) {
        g.currentScreen = kScreenMainMenu;
        return leave({});
      }
    }
    engine::MarkTime(e);
    // The letter from the opening animation is acted on in the first pass. A C without a Continue
    // choice matches nothing and the menu simply stays.
    auto chosen = choose(g, *d, *extraN, letter);
    if (!chosen) return leave(fail(chosen.error()));
    if (*chosen) return leave({});
    e.V.SetPageOff();
    if (auto r = drawMainMenuScreen(g); !r) return leave(r);
    if (auto r = engine::TogglePages(e); !r) return leave(r);
    // Together with MarkTime above this paces the loop at three ticks a pass.
    if (auto r = engine::ReleaseTime(e, 3); !r) return leave(r);
  }
}

}  // namespace starmantle::game
