// The science room: the race's room, a monitor that opens and shows each
// newly gained application with its help text, and a caption; and two
// pointer and palette helpers that other screens share.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/fileanim.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "engine/text.h"
#include "game/colony/colony_screen_state.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/help_box.h"
#include "game/core/music.h"
#include "game/core/state.h"
#include "game/core/user_box.h"
#include "game/design/research.h"
#include "game/design/services.h"
#include "game/diplomacy/services.h"
#include "game/turn/tech.h"
#include "gfx/picture.h"
#include "host/system.h"

namespace starmantle::game {
namespace {

constexpr const char* kScience = "SCIENCE.LBX";
constexpr const char* kTexts = "vosktext.lbx";
constexpr std::uint32_t kAppFormat = 0x1840DC;
constexpr std::uint32_t kResearchRoom = 0x1840EB;
constexpr std::uint32_t kSpyRoom = 0x1840F9;
constexpr std::uint32_t kConquestRoom = 0x184107;
constexpr std::uint32_t kPanelColours = 0x18413C;
constexpr std::uint32_t kCaptionColours = 0x184144;
// The four shrink tables hold 16-bit values, read at 2 * k for the monitor frames k from 4 down to
// 0: the size of the reduced panel and the place it is drawn at.
constexpr std::uint32_t kShrinkWidth = 0x18414C;
constexpr std::uint32_t kShrinkHeight = 0x184158;
constexpr std::uint32_t kShrinkX = 0x184164;
constexpr std::uint32_t kShrinkY = 0x18416E;
constexpr std::uint32_t kJumbleToggle = 0x189010;
constexpr std::uint32_t kNoise = 0x189024;
constexpr int kPanelW = 175, kPanelH = 195;
constexpr int kPanelX = 221, kPanelY = 44;
constexpr int kMusic = 117;
constexpr std::size_t kCursorBytes = 24 * 24;
// Pointer images count from 1, so image 20 ends at byte 20 * 576 = 11520, the size
// clearMousePicture asks for before it clears the image.
constexpr int kBlankCursor = 20;

engine::ColorSet coloursAt(Game& g, std::uint32_t address) {
  engine::ColorSet c{};
  auto b = g.exe->bytes(address, 8);
  std::copy_n(b.begin(), std::min<std::size_t>(b.size(), c.size()), c.begin());
  return c;
}

bool animationsOn(const Game& g) { return g.settings.Data[6] == 1; }

// The frame is held to 0 .. Frames - 1: frame 18 of a picture with 10 frames becomes 9. The max is
// applied last, so a picture without frames gets 0 and not -1.
void setFrame(gfx::Picture& p, int frame) {
  p.CurrentFrame = std::max(0, std::min(frame, p.Frames - 1));
}

// The room's pictures and the one room's state on the game's record.
struct roomRun {
  // The panel holds the finished text of the current application; scratch is a work copy,
  // scrambled while the text appears and reduced while the monitor closes.
  std::shared_ptr<gfx::Picture> pointer, monitor, overlay, panel, scratch;
  std::string caption;
  int escField = -1000;
  bool option = false;
};

// Draws the chosen layers from back to front: the room's animation in slot 1, the overlay, the
// application's animation in slot 0 and the monitor. Later layers go over earlier ones, so the
// order matters. With animations off the room is not drawn again and the application is held at
// frame 18, or at its last if it has fewer.
Result<void> updateScienceAnims(Game& g, roomRun& r, bool app, bool overlay, bool monitor) {
  engine::Engine& e = *g.e;
  scienceRoomState& sr = sciRoom(g);
  if (r.option) {
    if (auto d = engine::DrawMultiFileAnimationStencil(e, 1); !d) return d;
  } else if (sr.app) {
    setFrame(*sr.app, 18);
  }
  if (overlay) {
    if (auto d = engine::Draw(e, 0, 0, *r.overlay); !d) return d;
  }
  if (app && sr.app) {
    if (auto d = engine::DrawMultiFileAnimation(e, 0); !d) return d;
  }
  if (monitor) {
    if (auto d = engine::Draw(e, 0, 0, *r.monitor); !d) return d;
  }
  return {};
}

// Plays the monitor backwards from the frame before the current one down to 0, the panel shrinking
// with it, and then shows the room without overlay, monitor or panel. With animations off only
// that last step remains.
Result<void> scienceRoomClose(Game& g, roomRun& r) {
  engine::Engine& e = *g.e;
  if (r.option) {
    for (int k = r.monitor->CurrentFrame - 1; k >= 0; --k) {
      engine::MarkTime(e);
      setFrame(*r.monitor, k);
      if (auto d = updateScienceAnims(g, r, false, true, true); !d) return d;
      // Above frame 4, where the loop counts the monitor as open, the panel keeps its full size.
      // From frame 4 down its size and place come from the shrink tables, for frame 4 at byte 8.
      if (k > 4) {
        if (auto d = engine::Draw(e, kPanelX, kPanelY, *r.panel); !d) return d;
      } else {
        const auto at = static_cast<std::uint32_t>(2 * k);
        if (auto d = r.scratch->ReduceBitmap(*r.panel, g.exe->i16(kShrinkWidth + at),
                                             g.exe->i16(kShrinkHeight + at));
            !d)
          return d;
        if (auto d =
                engine::Draw(e, g.exe->i16(kShrinkX + at), g.exe->i16(kShrinkY + at), *r.scratch);
            !d)
          return d;
      }
      if (auto d = engine::ReleaseTime(e, 1); !d) return d;
      if (auto d = engine::TogglePages(e); !d) return d;
    }
  }
  playStreamingMusic(g, kMusic, -2, true);
  if (auto d = updateScienceAnims(g, r, false, false, false); !d) return d;
  return engine::TogglePages(e);
}

// The help record of the application written into a fresh panel.
Result<void> fillPanel(Game& g, roomRun& r, int app) {
  engine::Text& t = *g.e->text;
  auto rec = helpRecordAt(g, app & 0x1FF);
  if (!rec) return fail(rec.error());
  // A new bitmap for each application, so nothing of the previous text remains. The target below
  // points into its pixels and must therefore be made after it.
  r.panel = std::make_shared<gfx::Picture>(gfx::NewBlankBitmap(kPanelW, kPanelH));
  const font::Target target{r.panel->MutablePixels(), kPanelW, kPanelH};
  const engine::ColorSet colours = coloursAt(g, kPanelColours);
  t.P.SetStyleShadow(3, colours, 0);
  if (auto d = t.PrintFormattedToBitmap(2, 1, kPanelW - 4, rec->title, 2, target); !d) return d;
  // The text begins below the title, however many lines that takes: a title 20 high puts it at row
  // 21.
  auto h = t.FormattedMaxHeight(kPanelW - 4, rec->title);
  if (!h) return fail(h.error());
  t.P.SetStyleShadow(2, colours, 0);
  t.P.SetLF(1);
  return t.PrintFormattedToBitmap(2, *h + 1, kPanelW - 4, rec->text, 2, target);
}

// Runs the room until the player leaves it. The animations match the applications one to one, in
// the same order. The first pass shows the first application without waiting for input; after that
// an input brings up the next one, and Escape, or an input after the last one, closes the room.
Result<void> scienceRoomLoop(Game& g, roomRun& r, std::span<const int> apps,
                             std::span<const std::shared_ptr<gfx::Picture>> anims) {
  engine::Engine& e = *g.e;
  scienceRoomState& sr = sciRoom(g);
  std::size_t i = 0, left = apps.size();
  bool advance = true, open = false;
  int amount = 0, step = 6;
  sr.showing = true;
  struct Leave {
    scienceRoomState& sr;
    ~Leave() {
      sr.showing = false;
      sr.settled = false;
    }
  } leave{sr};
  for (;;) {
    playStreamingMusic(g, kMusic, -2, true);
    engine::MarkTime(e);
    // Settled means that the monitor is open and the panel no longer scrambled, as the previous
    // pass left them.
    sr.settled = amount <= 0 && open;
    auto in = engine::getInput(e);
    if (!in) return fail(in.error());
    if (*in != 0 || advance) {
      if (left == 0 || *in == r.escField) return scienceRoomClose(g, r);
      if (auto d = updateScienceAnims(g, r, false, true, true); !d) return d;
      if (auto d = engine::TogglePages(e); !d) return d;
      // The engine's slot 0 gets a bare pointer, so the record keeps the picture alive; the list
      // of animations still holds the previous one until the slot is opened anew.
      sr.app = anims[i];
      sr.app->CurrentFrame = 0;
      if (auto d = engine::OpenMultiFileAnimation(e, 0, sr.app.get()); !d) return d;
      if (sr.app->Palette) engine::setAnimationPalette(e, *sr.app);
      e.V.refreshPalette();
      engine::ClearPaletteChanges(e, 0, 255);
      r.scratch->CopyBitmapToBitmap(*r.panel);
      if (auto d = fillPanel(g, r, apps[i]); !d) return d;
      // Drawn while a button stays held; each pass lets a tick go by so
      // that the held button cannot keep the game thread from the host.
      do {
        engine::MarkTime(e);
        if (auto d = updateScienceAnims(g, r, false, true, true); !d) return d;
        if (engine::MouseButton(e) == 0) break;
        if (auto d = engine::ReleaseTime(e, 1); !d) return d;
      } while (true);
      // Drops clicks made in the meantime, which could otherwise count as a request for the next
      // application.
      clearMouseBuffer(g);
      // With animations on the text clears up over five passes, the amount going 100, 80, 60, 40,
      // 20 and the step from 6 to 2. Without them it appears plain at once.
      amount = r.option ? 100 : 0;
      step = 6;
      ++i;
      --left;
      advance = false;
    } else if (auto d = updateScienceAnims(g, r, true, true, true); !d) {
      return d;
    }
    // Once open, the monitor counts as open for the applications that follow too; the panel is
    // first drawn on the pass after it opens.
    if (!open) {
      open = r.monitor->CurrentFrame > 4;
    } else {
      if (amount > 0) {
        jumbleBitmap(g, *r.scratch, *r.panel, amount, step);
        if (auto d = engine::Draw(e, kPanelX, kPanelY, *r.scratch); !d) return d;
        amount -= 20;
        if (step > 1) --step;
      } else if (auto d = engine::Draw(e, kPanelX, kPanelY, *r.panel); !d) {
        return d;
      }
      engine::Text& t = *e.text;
      t.P.SetOutlineColor(0, 242);
      t.P.SetStyleShadow(4, coloursAt(g, kCaptionColours), 4);
      if (auto d = t.PrintFormatted(145, 420, 380, r.caption, 2); !d) return d;
      // Put back to 0, or text printed later could keep the caption's outline.
      t.P.SetOutlineColor(0, 0);
    }
    if (auto d = engine::ReleaseTime(e, 1); !d) return d;
    if (auto d = engine::TogglePages(e); !d) return d;
  }
}

Result<std::string> roomArchive(Game& g, std::uint32_t format) {
  const int race = g.state->player(g.state->PlayerNum).Race;
  return cSprintf(cFormat(g.exe->cstring(format)), {std::int64_t{race}});
}

// Brings back the default pointer and the background music after the room, and the drawing of all
// fields, which clearMousePicture may have turned off.
void standardPointer(Game& g) {
  engine::SetMouseList(*g.e, engine::defaultPointerList());
  engine::checkMouseShape(*g.e);
  g.e->f.EnableDrawAllFields();
  playBackgroundMusic(g);
}

}  // namespace

scienceRoomState& sciRoom(Game& g) {
  if (!g.sr) g.sr = newRecord<scienceRoomState>();
  return *g.sr;
}

// Darkens the palette fully and clears the change marks of all 256 entries, so that scienceRoom
// can draw the room before it is faded in.
void turnOffPalettes(Game& g) {
  if (!g.e) return;
  (void)engine::darken(*g.e, 100);
  engine::ClearPaletteChanges(*g.e, 0, 255);
}

// Makes the pointer one blank image over the whole page. If a colonist of the colony noted in the
// colony screen's record is not in place, it also stops the drawing of all fields; the first such
// colonist decides.
void clearMousePicture(Game& g) {
  if (!g.e) return;
  engine::Engine& e = *g.e;
  if (e.f.mouseImages.size() >= kBlankCursor * kCursorBytes)
    engine::ClearMouseImage(e, kBlankCursor);
  engine::SetMouseList(e,
                       {{kBlankCursor, 0, 0, 0, engine::kPageWidth - 1, engine::kPageHeight - 1}});
  engine::checkMouseShape(e);
  const int held = g.col ? g.col->clusterN : -1;
  if (held < 0) return;
  const Colony& c = g.state->colony(held);
  for (int k = 0; k < std::min<int>(c.PopCount, static_cast<int>(c.Colonists.size())); ++k) {
    if (!c.Colonists[static_cast<std::size_t>(k)].InPlace()) {
      e.f.DisableDrawAllFields();
      return;
    }
  }
}

Result<std::string> applicationArchive(Game& g, int app) {
  std::string format = g.exe->cstring(kAppFormat);
  // The format's %03hi becomes %03d before it is filled in. Application 0x205 keeps its low 9
  // bits, 5, and is written as 005.
  if (auto at = format.find("%03hi"); at != std::string::npos) format.replace(at, 5, "%03d");
  return cSprintf(cFormat(format), {std::int64_t{app & 0x1FF}});
}

void jumbleBitmap(Game& g, gfx::Picture& dst, const gfx::Picture& src, int amount, int step) {
  scienceRoomState& sr = sciRoom(g);
  // The toggle is read from the classic data once and then lives in the record from call to call.
  if (!sr.jumbleInit) {
    sr.jumbleToggle = static_cast<std::uint32_t>(g.exe->i32(kJumbleToggle));
    sr.jumbleInit = true;
  }
  random::Source& rnd = g.state->Random;
  // The draw below serves only the picture, so the random state is put back at the end; otherwise
  // showing a panel would change the game's later draws.
  const std::uint32_t kept = rnd.Get();
  dst.CopyBitmapToBitmap(src);
  const auto start = static_cast<std::uint8_t>((rnd.Random(1000) - 1) & 0xFF);
  gfx::JumblePixels(src.Pixels(), dst.MutablePixels(), src.Width, src.Height, step,
                    static_cast<std::uint8_t>(std::clamp(amount, 0, 255)),
                    g.exe->bytes(kNoise, 256), start, sr.jumbleToggle);
  rnd.Set(kept);
}

// Loads the pictures, fades the old screen out, draws the room with the palette darkened, fades it
// in and hands over to scienceRoomLoop. With no applications it returns after the fade in, without
// waiting for input.
Result<void> scienceRoom(Game& g, const std::string& room, std::span<const int> apps,
                         const std::string& caption) {
  engine::Engine& e = *g.e;
  scienceRoomState& sr = sciRoom(g);
  // Saved before the room installs its own redraw function; Leave puts both values back on each
  // return below. The function is declared before Leave and so outlives the reference held there.
  const engine::AutoFunction redraw = e.f.GetAutoFunction();
  const bool redrawOn = e.f.autoActive;
  struct Leave {
    Game& g;
    const engine::AutoFunction& fn;
    bool on;
    ~Leave() {
      engine::Engine& e = *g.e;
      engine::ClearFields(e);
      clearMouseBuffer(g);
      e.f.PutAutoFunction(fn);
      e.f.autoActive = on;
      engine::SetFadePercent(e, 0);
      engine::SetMouseList(e, engine::defaultPointerList());
    }
  } leave{g, redraw, redrawOn};
  e.f.DeactivateHelpList();
  e.V.ClipOff();
  engine::ClearFields(e);
  // The animations are all loaded before the fade, so that a missing one fails while the old
  // screen is still up.
  std::vector<std::shared_ptr<gfx::Picture>> anims;
  for (int app : apps) {
    auto name = applicationArchive(g, app);
    if (!name) return fail(name.error());
    auto pic = picture(g, *name, 0);
    if (!pic) return fail(pic.error());
    anims.push_back(*pic);
  }
  roomRun r;
  r.option = animationsOn(g);
  r.caption = caption;
  auto pointer = picture(g, kScience, 0);
  if (!pointer) return fail(pointer.error());
  r.pointer = *pointer;
  r.panel = std::make_shared<gfx::Picture>(gfx::NewBlankBitmap(kPanelW, kPanelH));
  r.scratch = std::make_shared<gfx::Picture>(gfx::NewBlankBitmap(kPanelW, kPanelH));
  g.cache.clear();
  auto monitor = cached(g, kScience, 1);
  if (!monitor) return fail(monitor.error());
  r.monitor = *monitor;
  // Frame 5 is the first the loop takes as open, so the panel need not wait for the monitor's
  // opening.
  if (!r.option) setFrame(*r.monitor, 5);
  auto overlay = cached(g, kScience, 2);
  if (!overlay) return fail(overlay.error());
  r.overlay = *overlay;
  engine::SetMouseList(e, engine::hiddenPointerList());
  if (auto d = engine::FastFadeOut(e); !d) return d;

  auto roomPic = picture(g, room, 0);
  if (!roomPic) return fail(roomPic.error());
  sr.room = *roomPic;
  if (auto d = engine::OpenMultiFileAnimation(e, 1, sr.room.get()); !d) return d;
  // One hidden field over the whole page makes a click anywhere an input.
  if (auto f =
          engine::AddHiddenField(e, 0, 0, engine::kPageWidth - 1, engine::kPageHeight - 1, "", -1);
      !f)
    return fail(f.error());
  auto esc = engine::AddHotKey(e, "\x1b");
  if (!esc) return fail(esc.error());
  r.escField = static_cast<int>(*esc);
  e.V.SetPageOff();
  // An empty redraw function, so that the calling screen's own does not draw over the room.
  e.f.AssignAutoFunction([] { return Result<void>{}; }, 2);
  e.f.ActivateAutoFunction();

  clearMousePicture(g);
  engine::ClearMouseImage(e, 1);
  gfx::Picture cursor =
      gfx::NewBlankBitmap(std::max(r.pointer->Width, 1), std::max(r.pointer->Height, 1));
  cursor.DrawPictureToBitmap(*r.pointer);
  engine::DrawBitmapToMouse(e, 0, 0, cursor, 1);
  engine::SetMouseList(e, engine::defaultPointerList());

  auto unshown = textMessage(g, kTexts, 4, 80);
  if (!unshown) return fail(unshown.error());

  engine::SetPaletteChanges(e, 0, 255);
  if (r.pointer->Palette) engine::setAnimationPalette(e, *r.pointer);
  turnOffPalettes(g);
  e.V.SetRefreshStencil();
  e.V.dump = 0;
  e.V.Fill(0, 0, engine::kPageWidth - 1, engine::kPageHeight - 1, 0);
  if (auto d = engine::DrawMultiFileAnimation(e, 1); !d) return d;
  e.V.CopyOffToBack();
  turnOffPalettes(g);
  clearMouseBuffer(g);

  // Fades in over five passes, darkened by 80, 60, 40, 20 and 0; reaching 0 ends the loop.
  for (int m = 100; m > 0;) {
    playStreamingMusic(g, kMusic, -2, true);
    engine::MarkTime(e);
    engine::SetPaletteChanges(e, 0, 255);
    m = std::max(m - 20, 0);
    if (auto d = engine::darken(e, m); !d) return d;
    engine::ClearPaletteChanges(e, 0, 255);
    if (auto d = engine::Draw(e, 0, 0, *r.overlay); !d) return d;
    if (auto d = engine::TogglePages(e); !d) return d;
    if (auto d = engine::ReleaseTime(e, 1); !d) return d;
  }
  engine::SetFadePercent(e, 0);
  engine::SetMouseList(e, engine::defaultPointerList());
  if (!apps.empty()) return scienceRoomLoop(g, r, apps, anims);
  return {};
}

// Shows the applications of the player's research field that have status 3, at most four. With
// none of them, or with field 0, no room is opened: the fields are cleared and the screen fades
// out.
Result<void> showOffResearchedTech(Game& g, int player) {
  const Player& p = g.state->player(player);
  const int f = p.ResearchField;
  std::vector<int> apps;
  if (f != 0) {
    for (int slot = 0; slot < 4; ++slot) {
      const int a = techFieldApp(g, f, slot);
      if (a > 0 && a < kTechApps && p.AppStatus[static_cast<std::size_t>(a)] == 3)
        apps.push_back(a);
    }
  }
  if (apps.empty()) {
    engine::ClearFields(*g.e);
    return engine::FastFadeOut(*g.e);
  }
  auto text = textMessage(g, kTexts, 1, 250);
  if (!text) return fail(text.error());
  auto caption = decodeTextMessage(g, *text, -1, -1, -1, -1, -1, -1, f, 250);
  if (!caption) return fail(caption.error());
  auto room = roomArchive(g, kResearchRoom);
  if (!room) return fail(room.error());
  return scienceRoom(g, *room, apps, *caption);
}

Result<void> showOffStolenTech(Game& g, int app, int robbed) {
  if (!g.e) return {};
  auto text = textMessage(g, kTexts, 2, 256);
  if (!text) return fail(text.error());
  auto caption = decodeTextMessage(g, *text, g.state->PlayerNum, -1, app, -1, robbed, -1, -1, 256);
  if (!caption) return fail(caption.error());
  auto room = roomArchive(g, kSpyRoom);
  if (!room) return fail(room.error());
  const int apps[] = {app};
  if (auto r = scienceRoom(g, *room, apps, *caption); !r) return r;
  standardPointer(g);
  return {};
}

Result<void> showOffCapturedTech(Game& g, std::span<const std::int16_t> captured, int n,
                                 int planet) {
  if (!g.e) return {};
  auto text = textMessage(g, kTexts, 3, 256);
  if (!text) return fail(text.error());
  auto caption = decodeTextMessage(g, *text, -1, planet, -1, -1, -1, -1, -1, 256);
  if (!caption) return fail(caption.error());
  auto room = roomArchive(g, kConquestRoom);
  if (!room) return fail(room.error());
  std::vector<int> apps;
  // Held to 0 .. 4 and to the length of the list: n = 6 with a list of 5 gives 4, and a negative n
  // gives 0, which shows the room without a panel.
  const int count = std::clamp(n, 0, std::min<int>(4, static_cast<int>(captured.size())));
  for (int i = 0; i < count; ++i) apps.push_back(captured[static_cast<std::size_t>(i)]);
  if (auto r = scienceRoom(g, *room, apps, *caption); !r) return r;
  standardPointer(g);
  return {};
}

}  // namespace starmantle::game
