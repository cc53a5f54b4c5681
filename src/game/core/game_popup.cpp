// The game popup's frame and main page: the record, the pictures, the
// fields every page shares, the slide, the volume sliders, the boxes shown
// from the popup, and the fade and help-list helpers.
#include "game/core/game_popup.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "engine/text.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/music.h"
#include "game/core/saved_game.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/services.h"
#include "game/netgame/services.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

constexpr int kClickSound = 40;
constexpr int kSlotSound = 41;
constexpr std::int64_t kPopupX = 144;
constexpr std::int64_t kPopupY = 25;
// The scroll fields run to 156 while the conversions use 155 as full scale. Integer division hides
// the extra step: 156 * 100 / 155 is still 100, so a slider can't store a volume above 100.
constexpr int kSliderMax = 156;
constexpr std::uint32_t kMainHelp = 0x18197A;

// Settings bytes the popup reads and writes.
constexpr int kAnimations = 6;
constexpr int kSoundOn = 17;
constexpr int kSoundVolume = 18;
constexpr int kMusicOn = 19;
constexpr int kMusicVolume = 20;
constexpr int kLastSlot = 21;
constexpr int kLanguage = 210;

// Hands out a reference into g.settings, so assigning to the result changes the live settings at
// once. They are written out only by saveSessionRelatedSettings. The index isn't checked here.
std::uint8_t& setting(Game& g, int n) { return g.settings.Data[static_cast<std::size_t>(n)]; }

bool networkGame(const Game& g) { return g.gameType == 2 || g.gameType == 3; }

}  // namespace

// Draws the small main screen on the off page, then copies it to the back page so that later
// frames have a background to be restored from. The copy must follow the drawing, and a failed
// draw leaves the back page as it was.
Result<void> gamePopupBackdrop(Game& g) {
  engine::Engine& e = *g.e;
  e.V.SetPageOff();
  if (auto r = drawMiniMainScreen(g); !r) return r;
  e.V.CopyOffToBack();
  e.V.SetRefreshStencil();
  g.fullDrawScreen = false;
  return {};
}

namespace {

// The record keeps ownership of the picture, so the pointer is good only until gamePopup replaces
// g.gp. It is null for a slot that loadGamePopupPictures didn't fill.
gfx::Picture* pic(Game& g, int i) { return popupState(g).anims[static_cast<std::size_t>(i)].get(); }

// The picture over which a page's wholeField lies.
gfx::Picture* pagePicture(Game& g, int page) {
  switch (page) {
    case kOptionsPage:
      return pic(g, 8);
    case kLoadPage:
      return pic(g, 11);
    case kSavePage:
      return pic(g, 14);
    default:
      return pic(g, 0);
  }
}

// Sets the popup's base position as well as the fields, because addGamePopupFields lays wholeField
// from baseX and baseY right after this returns.
Result<void> addMainPageFields(Game& g) {
  engine::Engine& e = *g.e;
  gamePopupState& gp = popupState(g);
  gp.baseX = kPopupX;
  gp.baseY = kPopupY;
  // Network games get neither Load nor New. Their handles become kAbsentField, so doMainGamePopup
  // can compare input with every button without asking for the game type.
  const bool withLoad = g.gameType == 0 || g.gameType == 1;
  struct Button {
    std::int64_t* field;
    std::int64_t x, y;
    int picture;
    const char* key;
    bool present;
  };
  const Button buttons[] = {
      {&gp.loadBtn, 291, 68, 2, "L", withLoad}, {&gp.newBtn, 184, 113, 3, "N", withLoad},
      {&gp.saveBtn, 184, 68, 1, "S", true},     {&gp.quitBtn, 291, 113, 4, "Q", true},
      {&gp.optionsBtn, 184, 332, 5, "O", true}, {&gp.returnBtn, 295, 332, 6, "\x1b", true},
  };
  for (const Button& b : buttons) {
    if (!b.present) {
      *b.field = kAbsentField;
      continue;
    }
    auto n = engine::AddButtonField(e, b.x, b.y, "", pic(g, b.picture), b.key, kClickSound);
    if (!n) return fail(n.error());
    *b.field = *n;
  }
  // The scroll fields are given the addresses of gp.music and gp.sfx, so the record must outlive
  // them. The positions match the bars in drawMainGamePopup: 144 + 62 = 206 across, and 25 + 194 =
  // 219 and 25 + 216 = 241 down. Move one and the other has to move too.
  auto music =
      engine::AddScrollField(e, 206, 219, 0, kSliderMax, 0, kSliderMax, 155, 12, &gp.music, "", 0);
  if (!music) return fail(music.error());
  gp.musicField = *music;
  auto sfx =
      engine::AddScrollField(e, 206, 241, 0, kSliderMax, 0, kSliderMax, 155, 12, &gp.sfx, "", 0);
  if (!sfx) return fail(sfx.error());
  gp.sfxField = *sfx;
  return {};
}

}  // namespace

// Creates the record on first use, so helpers can run before gamePopup has made one. A reference
// from here dangles once gamePopup installs its fresh record.
gamePopupState& popupState(Game& g) {
  if (!g.gp) g.gp = newRecord<gamePopupState>();
  return *g.gp;
}

// Puts handles and values into their unset state. The option values become -1, so
// setCurrentGameOptionFlags has to run before anything reads or stores them. musicField and
// sfxField aren't touched here; addGamePopupFields resets those for each page.
void resetGamePopupFields(Game& g) {
  gamePopupState& gp = popupState(g);
  for (std::int64_t* f : {&gp.loadBtn, &gp.saveBtn, &gp.quitBtn, &gp.newBtn, &gp.optionsBtn,
                          &gp.returnBtn, &gp.debugField, &gp.optionsOK, &gp.cancelBtn, &gp.escField,
                          &gp.wholeField, &gp.loadOK, &gp.saveOK}) {
    *f = kNoField;
  }
  gp.slotFields.fill(kNoField);
  gp.slotLines.fill(kNoField);
  gp.optBoxes.fill(kNoField);
  gp.optLabels.fill(kNoField);
  gp.stardates.fill(-1);
  gp.status.fill(255);
  gp.gameTypes.fill(255);
  gp.options.fill(-1);
  gp.music = gp.sfx = gp.musicOn = gp.sfxOn = -1;
  gp.language = -1;
}

Result<void> loadGamePopupPictures(Game& g) {
  gamePopupState& gp = popupState(g);
  auto load = [&](int index, int entry) -> Result<void> {
    auto p = picture(g, "GAME.LBX", entry);
    if (!p) return fail(p.error());
    gp.anims[static_cast<std::size_t>(index)] = std::move(*p);
    return {};
  };
  // Slots 0 to 19 take the entry of the same number, except slot 8, the options page, which takes
  // entry 29. Slots 20 to 22 are not filled here.
  for (int i = 0; i < 20; ++i) {
    if (auto r = load(i, i == 8 ? 29 : i); !r) return r;
  }
  if (auto r = load(23, 27); !r) return r;
  return load(24, 28);
}

// Copies the settings into the record the pages edit. Volumes are scaled from 0..100 to slider
// units, so 100 becomes 155 and 50 becomes 77. Going back truncates again, 77 giving 49, which is
// why the volume bytes are rewritten only when a slider is used.
void setCurrentGameOptionFlags(Game& g) {
  gamePopupState& gp = popupState(g);
  gp.music = static_cast<std::int16_t>(setting(g, kMusicVolume) * 155 / 100);
  gp.sfx = static_cast<std::int16_t>(setting(g, kSoundVolume) * 155 / 100);
  gp.musicOn = setting(g, kMusicOn);
  gp.sfxOn = setting(g, kSoundOn);
  gp.options[0] = setting(g, 0);
  // Byte 1 is an option of single-player games only.
  gp.options[1] = g.gameType == 0 ? setting(g, 1) : 0;
  // From row 2 on, the rows are shifted by one against the settings bytes: row 2 is byte 3, and
  // byte 2 belongs to no row. updateGameSettings must use the same shift.
  for (int i = 2; i < kOptionRows; ++i) gp.options[static_cast<std::size_t>(i)] = setting(g, i + 1);
  gp.language = setting(g, kLanguage) > 4 ? 0 : setting(g, kLanguage);
}

// Stores the edited options back into the settings. Volumes are left out because
// setMusicForGamePopup and setSoundForGamePopup have already written them. It must run after
// setCurrentGameOptionFlags, or the unset value -1 would be stored as 255.
void updateGameSettings(Game& g) {
  gamePopupState& gp = popupState(g);
  setting(g, 0) = static_cast<std::uint8_t>(gp.options[0]);
  setting(g, 1) = static_cast<std::uint8_t>(gp.options[1]);
  for (int i = 2; i < kOptionRows; ++i)
    setting(g, i + 1) = static_cast<std::uint8_t>(gp.options[static_cast<std::size_t>(i)]);
  setting(g, kLanguage) =
      gp.language < 0 || gp.language > 4 ? 0 : static_cast<std::uint8_t>(gp.language);
}

Result<void> addOptionsPageFields(Game& g);
Result<void> addLoadSavePageFields(Game& g, int page);

// Adds the fields of the page named by screenData[0], then the two that all pages share. It
// doesn't clear the old fields; the caller does that first.
Result<void> addGamePopupFields(Game& g) {
  engine::Engine& e = *g.e;
  gamePopupState& gp = popupState(g);
  // Pages without sliders must not keep handles from the main page, since drawing and input both
  // compare against these two.
  gp.musicField = gp.sfxField = kAbsentField;
  const int page = g.screenData[0];
  Result<void> added;
  switch (page) {
    case kMainPage:
      added = addMainPageFields(g);
      break;
    case kOptionsPage:
      added = addOptionsPageFields(g);
      break;
    case kLoadPage:
    case kSavePage:
      added = addLoadSavePageFields(g, page);
      break;
    default:
      return failf("Add_Game_Popup_Fields_ for page {} is not ported", page);
  }
  if (!added) return added;
  // The page's own fields have to be added before this point, because baseX and baseY are read
  // here. A missing picture gives wholeField no extent instead of failing.
  const gfx::Picture* p = pagePicture(g, page);
  const std::int64_t w = p ? p->Width : 0;
  const std::int64_t h = p ? p->Height : 0;
  auto whole = engine::AddHiddenField(e, gp.baseX, gp.baseY, gp.baseX + w, gp.baseY + h, "", 0);
  if (!whole) return fail(whole.error());
  gp.wholeField = *whole;
  auto esc = engine::AddHiddenField(e, 0, 0, 639, 479, "\x1b", kSlotSound);
  if (!esc) return fail(esc.error());
  gp.escField = *esc;
  return {};
}

// Runs the popup until a page handler asks to close. Each pass rebuilds the background and the
// fields for the page in screenData[0], so a handler changes page by setting that value and
// returning false. Options are stored and saved on the normal way out, however the popup was
// closed; an error returns at once and skips that.
Result<void> gamePopup(Game& g) {
  engine::Engine& e = *g.e;
  g.loadedNewGame = false;
  engine::ClearFields(e);
  // The unsigned cast lets one comparison catch negative pages too: -1 turns into 65535 and falls
  // back to the main page.
  if (static_cast<std::uint16_t>(g.screenData[0]) > 3) g.screenData[0] = kMainPage;
  g.gp = newRecord<gamePopupState>();
  gamePopupState& gp = *g.gp;
  gp.darkButtons = true;
  resetGamePopupFields(g);
  if (auto r = gamePopupBackdrop(g); !r) return r;
  if (auto r = loadGamePopupPictures(g); !r) return r;
  setCurrentGameOptionFlags(g);

  bool first = true;
  bool close = false;
  while (!close) {
    e.f.DeactivateAutoFunction();
    // Only the first pass slides in, and it is the main page that slides, even when the popup
    // opens on another one. Later passes just redraw the background.
    if (first && setting(g, kAnimations) != 0) {
      e.V.SetPageOff();
      if (auto r = animateGamePopup(g, *gp.anims[0], 0, +1, kMainPage); !r) return r;
    } else if (auto r = gamePopupBackdrop(g); !r) {
      return r;
    }
    first = false;
    const int page = g.screenData[0];
    if (page == kLoadPage || page == kSavePage) {
      setUpLoadSavePopup(g);
      g.returnScreen = g.previousScreen;
    }
    engine::ClearFields(e);
    if (auto r = addGamePopupFields(g); !r) return r;
    // True ends the popup; false goes round again with whatever page is now in screenData[0].
    Result<bool> closes = false;
    switch (page) {
      case kMainPage:
        closes = doMainGamePopup(g);
        break;
      case kOptionsPage:
        closes = doOptionsGamePopup(g);
        break;
      case kLoadPage: {
        auto r = doLoadGamePopup(g);
        if (!r) return fail(r.error());
        closes = r->close;
        break;
      }
      default:
        closes = doSaveGamePopup(g);
        break;
    }
    if (!closes) return fail(closes.error());
    close = *closes;
  }

  updateGameSettings(g);
  if (auto r = saveSessionRelatedSettings(g); !r) return r;
  g.currentScreen = g.returnScreen;
  e.f.DeactivateAutoFunction();
  engine::ClearFields(e);
  // An Escape on the main page may already have slid the popup away and set pushedUp; without this
  // test it would reappear and slide a second time.
  if (setting(g, kAnimations) != 0 && !gp.pushedUp) {
    // The last still frame is drawn without pictures 23 and 24. The flag covers one drawing only,
    // as drawMainGamePopup sets it again.
    gp.darkButtons = false;
    e.V.SetPageOff();
    if (auto r = drawMainGamePopup(g); !r) return r;
    if (auto r = engine::TogglePages(e); !r) return r;
    engine::MarkTime(e);
    if (auto r = engine::ReleaseTime(e, 7); !r) return r;
    e.V.SetPageOff();
    if (auto r = animateGamePopup(g, *gp.anims[0], gp.anims[0]->Height, -1, kMainPage); !r)
      return r;
  }
  // Going to a new game fades out instead of repainting the main screen. After a load, the repaint
  // below is skipped as well.
  if (g.currentScreen == kScreenNewGame) return engine::FastFadeOut(e);
  if (!g.loadedNewGame) {
    engine::ClearFields(e);
    e.f.DisableDrawAllFields();
    g.ms->drawToBack = true;
    e.V.SetPageOff();
    if (auto r = drawMiniMainScreen(g); !r) return r;
    if (auto r = engine::TogglePages(e); !r) return r;
    e.f.EnableDrawAllFields();
  }
  return {};
}

// Returns true when the popup should close, and false when gamePopup must build a page again,
// either another one or this one after a refusal. Only slider moves and unmatched input stay
// inside the loop.
Result<bool> doMainGamePopup(Game& g) {
  engine::Engine& e = *g.e;
  gamePopupState& gp = popupState(g);
  e.f.AssignAutoFunction([&g] { return drawMainGamePopup(g); }, 1);
  setGamePopupHelpList(g, kMainHelp, 12);
  bool close = false;
  for (;;) {
    auto polled = engine::GetInput(e);
    if (!polled) return fail(polled.error());
    const std::int64_t d = *polled;
    if (d == gp.returnBtn) {
      close = true;
      break;
    }
    if (d == gp.newBtn || d == gp.quitBtn) {
      const bool quit = d == gp.quitBtn;
      auto yes = gamePopupUserBox(g, hMessage(g, quit ? 187 : 186), kConfirmBox);
      if (!yes) return fail(yes.error());
      // The box has cleared all fields, so the loop can't simply go on after a No. Leaving with
      // close still false makes gamePopup add them again.
      if (!*yes) {
        if (auto r = restoreAfterRefusal(g); !r) return fail(r.error());
        break;
      }
      if (quit) {
        if (auto r = saveGame(g, 9); !r) {
          // Without SAVE10.GAM the game would be lost: its box said why,
          // and the popup stays.
          if (!r.error().is(ErrNotSaved)) return fail(r.error());
          if (auto back = restoreAfterRefusal(g); !back) return fail(back.error());
          break;
        }
        // The slot stored here counts from 1, while saveGame counts from 0: index 9 is slot 10,
        // the file SAVE10.GAM.
        setting(g, kLastSlot) = 10;
        if (auto r = saveSessionRelatedSettings(g); !r) return fail(r.error());
        // The drop-out message has to go out before netUninit shuts the network down.
        if (networkGame(g)) {
          // The human abdicates: the computer takes the empire over.
          if (auto r = sendDropOutInfo(g, g.state->PlayerNum, 55); !r) return fail(r.error());
          netUninit(g);
        }
        g.returnScreen = kScreenQuit;
      } else {
        g.gameType = 0;
        g.returnScreen = kScreenNewGame;
      }
      close = true;
      break;
    }
    if (d == gp.optionsBtn) {
      g.screenData[0] = kOptionsPage;
      break;
    }
    if (d == gp.loadBtn) {
      e.f.AssignAutoFunction([&g] { return drawLoadSaveGamePopup(g); }, 1);
      g.screenData[0] = kLoadPage;
      break;
    }
    if (d == gp.saveBtn) {
      if (g.disallowSavesCode) {
        if (auto r = gamePopupUserBox(g, hMessage(g, 185), kPlainBox); !r) return fail(r.error());
        close = true;
        break;
      }
      g.screenData[0] = kSavePage;
      break;
    }
    if (d == gp.escField) {
      gp.escaped = true;
      close = true;
      break;
    }
    // Reached when a slider reports input. The true asks for a test sound; the call in
    // drawMainGamePopup passes false, so dragging doesn't play it on each redraw.
    if (d == gp.musicField) setMusicForGamePopup(g);
    if (d == gp.sfxField) setSoundForGamePopup(g, true);
    e.V.SetPageOff();
    if (auto r = drawMainGamePopup(g); !r) return fail(r.error());
    if (auto r = engine::TogglePages(e); !r) return fail(r.error());
  }
  // Fields are cleared first so that none remain while the picture slides away. pushedUp then
  // tells gamePopup to leave out its own closing slide.
  if (gp.escaped && setting(g, kAnimations) != 0) {
    engine::ClearFields(e);
    if (auto r = animateGamePopup(g, *gp.anims[0], gp.anims[0]->Height, -1, kMainPage); !r)
      return fail(r.error());
    gp.pushedUp = true;
  }
  return close;
}

// Draws in one of two ways. With toBitmap set, it adds to the slide picture at origin 0, 0, which
// already holds the main page. Otherwise it draws the background and the page on the screen at the
// popup's base. It also serves as the page's auto function, so it runs repeatedly while waiting
// for input.
Result<void> drawMainGamePopup(Game& g) {
  engine::Engine& e = *g.e;
  gamePopupState& gp = popupState(g);
  const bool slide = gp.toBitmap != nullptr;
  const std::int64_t x0 = slide ? 0 : gp.baseX;
  const std::int64_t y0 = slide ? 0 : gp.baseY;
  if (!slide) {
    if (auto r = drawMiniMainScreen(g); !r) return r;
    if (auto r = engine::Draw(e, x0, y0, *gp.anims[0]); !r) return r;
    // These lie where addMainPageFields puts Load and New: 144 + 147 = 291 and 25 + 43 = 68 for
    // Load, 144 + 40 = 184 and 25 + 88 = 113 for New.
    if (gp.darkButtons) {
      if (auto r = engine::Draw(e, x0 + 147, y0 + 43, *gp.anims[23]); !r) return r;
      if (auto r = engine::Draw(e, x0 + 40, y0 + 88, *gp.anims[24]); !r) return r;
    }
    gp.darkButtons = true;
    g.fullDrawScreen = false;
  } else if (networkGame(g)) {
    // Network games have no Load and New: their greyed pictures show.
    for (auto [index, x, y] : {std::tuple{23, 147, 43}, std::tuple{24, 40, 88}}) {
      gfx::Picture& src = *gp.anims[static_cast<std::size_t>(index)];
      gfx::Picture one = gfx::NewBlankBitmap(src.Width, src.Height);
      one.DrawPictureToBitmap(src);
      if (auto r = gp.toBitmap->AddPicture(x, y, one); !r) return r;
    }
  }
  // The slider value sets the right edge of the bar. Both edges are included, so a value of 77
  // shows 78 columns, from x 206 to 283 on the screen.
  if (auto r = drawClippedSlider(g, x0 + 62, y0 + 194, x0 + 62 + gp.music, y0 + 207); !r) return r;
  if (auto r = drawClippedSlider(g, x0 + 62, y0 + 216, x0 + 62 + gp.sfx, y0 + 229); !r) return r;
  // The volumes follow a dragged slider.
  const std::int64_t held = e.f.AutoInput();
  if (held != 0 && held == gp.musicField) setMusicForGamePopup(g);
  if (held != 0 && held == gp.sfxField) setSoundForGamePopup(g, false);
  return {};
}

// Shows only the part of picture 7 inside the given corners, both inclusive. On the screen a clip
// window, held within 640 by 480, cuts the bar; for the slide a bitmap of just that size does the
// same job.
Result<void> drawClippedSlider(Game& g, std::int64_t x1, std::int64_t y1, std::int64_t x2,
                               std::int64_t y2) {
  engine::Engine& e = *g.e;
  gamePopupState& gp = popupState(g);
  gfx::Picture& bar = *gp.anims[7];
  if (gp.toBitmap != nullptr) {
    gfx::Picture piece =
        gfx::NewBlankBitmap(static_cast<int>(x2 - x1 + 1), static_cast<int>(y2 - y1 + 1));
    if (auto r = piece.AddPicture(0, 0, bar); !r) return r;
    return gp.toBitmap->AddPicture(static_cast<int>(x1), static_cast<int>(y1), piece);
  }
  e.V.SetWindow(std::max<std::int64_t>(x1, 0), std::max<std::int64_t>(y1, 0),
                std::min<std::int64_t>(x2, 639), std::min<std::int64_t>(y2, 479));
  e.V.ClipOn();
  // The result is kept until the window and clipping are reset, so a failed draw can't leave later
  // drawing clipped.
  auto drawn = engine::Draw(e, x1, y1, bar);
  e.V.ResetWindow();
  e.V.ClipOff();
  return drawn;
}

// Turns the slider value into a volume and applies it at once. Below 6 counts as off: slider 9
// gives 900 / 155 = 5 and stops the music, slider 10 gives 6 and plays.
void setMusicForGamePopup(Game& g) {
  engine::Engine& e = *g.e;
  gamePopupState& gp = popupState(g);
  int v = gp.music * 100 / 155;
  if (v < 6) {
    e.snd.StreamOff();
    stopBackgroundMusic(g);
    setting(g, kMusicOn) = 0;
    gp.musicOn = 0;
    v = 0;
  } else {
    gp.musicOn = 1;
    // Playback starts only when the music was off. This runs on every redraw during a drag, so
    // without the test the music would keep restarting.
    if (setting(g, kMusicOn) == 0) {
      e.snd.StreamOn();
      setting(g, kMusicOn) = 1;
      playBackgroundMusic(g);
    }
  }
  setting(g, kMusicVolume) = static_cast<std::uint8_t>(v);
  e.snd.SetStreamMaxVolume(v);
  e.snd.SetStreamVolume(v);
}

// Uses the same scale and cut-off as the music slider. The volume is set before the test sound is
// played, so the player hears the new level.
void setSoundForGamePopup(Game& g, bool testSound) {
  engine::Engine& e = *g.e;
  gamePopupState& gp = popupState(g);
  const int v = gp.sfx * 100 / 155;
  setting(g, kSoundVolume) = static_cast<std::uint8_t>(v);
  g.ub->globalVar = 0;
  if (v < 6) {
    setting(g, kSoundVolume) = 0;
    e.snd.SetSoundMaxVolume(0);
    setting(g, kSoundOn) = 0;
    gp.sfxOn = 0;
    return;
  }
  if (setting(g, kSoundOn) == 0) e.snd.SoundOn();
  setting(g, kSoundOn) = 1;
  e.snd.SetSoundMaxVolume(v);
  if (testSound) e.snd.PlaySound(33);
  gp.sfxOn = 1;
}

// Composes the whole page into one bitmap and moves that, so the parts slide together. A positive
// direction starts from 0 and comes down; a negative one starts from the picture height and goes
// up. The source picture is copied first and stays unchanged.
Result<void> animateGamePopup(Game& g, gfx::Picture& p, std::int64_t start, int direction,
                              int kind) {
  engine::Engine& e = *g.e;
  gamePopupState& gp = popupState(g);
  const std::int64_t w = p.Width;
  const std::int64_t h = p.Height;
  gfx::Picture slide = gfx::NewBlankBitmap(p.Width, p.Height);
  slide.DrawPictureToBitmap(p);
  // This points at a local bitmap and switches the drawing helpers over to it. It must be null
  // again before any return, which is why drawn is checked only after the reset.
  gp.toBitmap = &slide;
  Result<void> drawn;
  switch (kind) {
    case kMainPage: {
      // The base is zeroed only while composing, since positions in the bitmap count from its own
      // corner.
      const std::int64_t x = gp.baseX, y = gp.baseY;
      gp.baseX = gp.baseY = 0;
      drawn = drawMainGamePopup(g);
      gp.baseX = x;
      gp.baseY = y;
      break;
    }
    case kOptionsPage:
      drawn = drawOptionsGamePopup(g);
      break;
    default:
      drawn = drawLoadSaveGamePopup(g);
      break;
  }
  gp.toBitmap = nullptr;
  if (!drawn) return drawn;
  if (auto r = drawMainMainScreen(g); !r) return r;
  e.V.CopyOffToBack();
  e.V.SetRefreshStencil();
  std::int64_t a = start;
  for (std::int64_t i = 1;; ++i) {
    // The steps grow, so the movement speeds up. With a height of 400 they are 4, 8, 12 and so on:
    // a is 364 after step 13, and step 14 would make it 420 but is held at 400.
    a += direction * (h * i / 100);
    if (direction > 0) a = std::min(a, h);
    e.V.SetPageOff();
    e.V.SetWindow(kPopupX, kPopupY, std::min<std::int64_t>(kPopupX + w, 639),
                  std::min<std::int64_t>(a + 26, 479));
    e.V.ClipOn();
    // The plain formula would end at 400 - 400 + 21 = 21, four rows above the popup's place. Step
    // 14 is therefore put at kPopupY, so the picture lands where the still page is drawn.
    const std::int64_t y = direction > 0 && i == 14 ? kPopupY : a - h + 21;
    auto r = engine::Draw(e, kPopupX, y, slide);
    e.V.ClipOff();
    e.V.ResetWindow();
    if (!r) return r;
    if (auto t = engine::TogglePages(e); !t) return t;
    // A picture too short to move ends at once instead of stepping forever.
    if ((direction > 0 && a >= h) || (direction < 0 && a < kPopupY) || h <= 0) break;
  }
  e.V.CopyOffToBack();
  return {};
}

// Lets page code draw the same way for the screen and for a slide. During a slide, x and y count
// from the bitmap's corner.
Result<void> drawPic(Game& g, std::int64_t x, std::int64_t y, gfx::Picture& p) {
  gamePopupState& gp = popupState(g);
  if (gp.toBitmap != nullptr)
    return gp.toBitmap->AddPicture(static_cast<int>(x), static_cast<int>(y), p);
  return engine::Draw(*g.e, x, y, p);
}

// Follows toBitmap like drawPic. Without a text engine, or with a target that isn't a bitmap with
// a frame, it prints nothing and reports success.
Result<void> printText(Game& g, std::int64_t x, std::int64_t y, std::string_view text) {
  engine::Engine& e = *g.e;
  gamePopupState& gp = popupState(g);
  if (!e.text) return {};
  if (gp.toBitmap != nullptr) {
    gfx::Picture& b = *gp.toBitmap;
    if (b.Kind() != gfx::Kind::Bitmap || b.Frames < 1) return {};
    // The target works on the bitmap's own pixels, so the text lands directly in the slide
    // picture.
    font::Target t{b.MutablePixels(), b.Width, b.Height};
    return e.text->P.ToBitmap(t, static_cast<int>(x), static_cast<int>(y), text);
  }
  return e.text->Print(x, y, text);
}

// Shows a box and then repairs the screen under it. Only kConfirmBox can return true; an unknown
// kind returns false before anything is cleared or redrawn. Callers must add their fields again,
// because all of them are cleared here.
Result<bool> gamePopupUserBox(Game& g, const std::string& text, int kind) {
  engine::Engine& e = *g.e;
  e.V.SetRefreshFull();
  bool yes = false;
  switch (kind) {
    case kPlainBox:
      if (auto r = doTextBox(g, std::nullopt, text, 0); !r) return fail(r.error());
      break;
    case kConfirmBox: {
      auto r = confirmationBox(g, text);
      if (!r) return fail(r.error());
      yes = *r;
      break;
    }
    case kWarningBox:
      g.ub->warningBox = true;
      if (auto r = messageBoxExploding(g, text); !r) return fail(r.error());
      break;
    default:
      return false;
  }
  engine::ClearFields(e);
  // From the main menu there is no galaxy screen to put back, so the back page gets the menu
  // picture on black instead.
  if (g.currentScreen == kScreenMainMenu) {
    e.V.SetPageBack();
    e.V.Fill(0, 0, 639, 479, 0);
    auto first = cached(g, "MAINMENU.LBX", 21);
    if (!first) return fail(first.error());
    if (auto r = engine::Draw(e, 0, 0, **first); !r) return fail(r.error());
  } else if (auto r = gamePopupBackdrop(g); !r) {
    return fail(r.error());
  }
  e.V.SetPageOff();
  // The caller's auto function paints its page over the repaired background, so it must still be
  // the assigned one when the box is shown.
  if (auto r = engine::InvokeAutoFunction(e); !r) return fail(r.error());
  if (auto r = engine::TogglePages(e); !r) return fail(r.error());
  return yes;
}

// Works the opposite way to gamePopupBackdrop: it clears and draws on the back page, then copies
// to the off page, so both hold the same picture when the popup continues.
Result<void> restoreAfterRefusal(Game& g) {
  engine::Engine& e = *g.e;
  e.V.SetPageBack();
  e.V.Fill(0, 0, 639, 479, 0);
  if (auto r = drawMiniMainScreen(g); !r) return r;
  if (auto r = drawMainMainScreen(g); !r) return r;
  e.V.CopyBackToOff();
  return {};
}

// Reads n records of five 16-bit values, 10 bytes each, from the executable image. The first value
// is kept as it is and the other four are shifted by dx and dy in turn. Without an image, or with
// n not above zero, the list is empty.
std::vector<engine::HelpEntry> helpListAt(Game& g, std::uint32_t address, int n, int dx,
                                          int dy) {
  std::vector<engine::HelpEntry> list;
  if (n <= 0 || !g.exe) return list;
  auto bytes = g.exe->bytes(address, static_cast<std::size_t>(n) * 10);
  for (int i = 0; i < n; ++i) {
    const std::uint8_t* r = bytes.data() + static_cast<std::size_t>(i) * 10;
    // The signed cast keeps negative positions: 0xFFFF reads as -1, not 65535.
    auto at = [r](int k) { return static_cast<std::int16_t>(base::loadU16(r + 2 * k)); };
    list.push_back({at(0), at(1) + dx, at(2) + dy, at(3) + dx, at(4) + dy});
  }
  return list;
}

void setGamePopupHelpList(Game& g, std::uint32_t address, int n) {
  g.e->f.DeactivateHelpList();
  g.e->f.SetHelpList(helpListAt(g, address, n));
}

// Changes palette and screen while the display is dark: fade out, load the palette, darken it
// fully, then call draw with the off page selected. The order matters, since loading the palette
// earlier would recolour the old picture in view.
Result<void> fadeIntoScreen(Game& g, const std::function<Result<void>()>& draw, int palette) {
  engine::Engine& e = *g.e;
  e.f.DisableDrawAllFields();
  engine::ClearPaletteChanges(e, 0, 255);
  engine::SetMouseList(e, engine::hiddenPointerList());
  if (auto r = engine::FastFadeOut(e); !r) return r;
  if (auto r = engine::LoadPalette(e, palette, 0, 255); !r) return r;
  engine::SetPaletteChanges(e, 0, 255);
  e.V.refreshPalette();
  engine::ClearPaletteChanges(e, 0, 255);
  if (auto r = engine::DarkenPalette(e, 100); !r) return r;
  engine::SetMouseList(e, engine::defaultPointerList());
  e.V.SetPageOff();
  if (auto r = draw(); !r) return r;
  engine::ClearPaletteChanges(e, 0, 255);
  mainScreenState& ms = *g.ms;
  // Read after draw because draw may set it. In that case the palette is brought back in one step
  // instead of faded in, and the flag is cleared below so that it affects one screen only.
  if (ms.reloadedShipPalette) {
    engine::SetFadePercent(e, 0);
    engine::SetMouseList(e, engine::defaultPointerList());
    if (auto r = engine::DarkenPalette(e, 0); !r) return r;
  } else if (auto r = engine::FastFadeIn(e); !r) {
    return r;
  }
  if (auto r = engine::TogglePages(e); !r) return r;
  ms.reloadedShipPalette = false;
  e.f.EnableDrawAllFields();
  return {};
}

}  // namespace starmantle::game
