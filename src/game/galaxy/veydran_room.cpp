/*
 * Shows a full-screen animated room with a randomly chosen message and its own music until a click
 * or key ends it. The screen underneath is faded out and its redraw function put aside; then the
 * pictures and message are loaded, and only after that does the room's own redraw take over. A
 * loop polls for input and draws the next frame. On the way out the background music returns, the
 * room fades, and the earlier redraw function is put back.
 */
#include "game/galaxy/veydran_room.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/fileanim.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "engine/text.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/music.h"
#include "game/core/state.h"
#include "game/design/services.h"
#include "game/fleet/services.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/stars.h"
#include "gfx/picture.h"
#include "host/system.h"
#include "lbx/archive.h"

namespace starmantle::game {

namespace {

constexpr const char* kRoomArchive = "VEYDROOM.LBX";
constexpr const char* kMessageArchive = "VEYDRMSG.LBX";
constexpr std::uint32_t kRoomPointer = 0x180164;
constexpr std::uint32_t kMessageColours = 0x180170;
constexpr int kMusic = 120;
// The longest message taken from a record, in bytes.
constexpr std::size_t kMessageMax = 200;
constexpr std::size_t kCursorBytes = 24 * 24;

veydranRoomState& room(Game& g) {
  if (!g.ar) g.ar = newRecord<veydranRoomState>();
  return *g.ar;
}

// Called ahead of both fades, on entering and on leaving, so that they run with the same speed and
// pointer.
void fadeSettings(engine::Engine& e) {
  engine::SetFadePercent(e, 0);
  engine::SetMouseList(e, engine::defaultPointerList());
  engine::SetFadeSpeedPercent(e, 10);
}

}  // namespace

std::vector<engine::MouseRegion> mouseListAt(Game& g, std::uint32_t address) {
  return exeMouseList(g, address, 1);
}

Result<void> mainVeydranRoomScreen(Game& g, int flag) {
  engine::Engine& e = *g.e;
  veydranRoomState& ar = room(g);
  engine::ClearFields(e);
  e.f.DeactivateHelpList();
  e.f.EnableDrawAllFields();
  e.V.ResetWindow();
  e.V.ClipOff();
  const auto regions = mouseListAt(g, kRoomPointer);
  engine::SetMouseList(e, regions);
  engine::checkMouseShape(e);
  playStreamingMusic(g, kMusic, -1, true);
  fadeSettings(e);
  if (auto r = engine::FastFadeOut(e); !r) return r;
  engine::ClearFields(e);
  e.V.SetRefreshStencil();
  // Read before it is switched off. Leave keeps only a reference to this copy, so the copy has to
  // be declared ahead of it and outlive it.
  const engine::AutoFunction screenRedraw = e.f.GetAutoFunction();
  const bool screenRedrawOn = e.f.autoActive;
  e.f.DeactivateAutoFunction();
  // Every way out gives the screen under the room its redraw back.
  struct Leave {
    engine::Engine& e;
    veydranRoomState& ar;
    const engine::AutoFunction& fn;
    bool on;
    // Runs on early error returns too. On the normal way out it runs after the final fade has
    // finished, so the old screen's redraw cannot interfere with that fade.
    ~Leave() {
      ar.showing = false;
      e.f.PutAutoFunction(fn);
      e.f.autoActive = on;
    }
  } leave{e, ar, screenRedraw, screenRedrawOn};
  engine::ClearFields(e);
  if (auto r = reloadMainVeydranRoomScreen(g); !r) return r;
  // The flag is turned round: 1 asks for message kind 0, and 0 for kind 1.
  if (auto r = getVeydranRoomMessage(g, 1 - flag); !r) return r;
  // Assigned only after loading, because the redraw uses both the animation and the message.
  e.f.AssignAutoFunction([&g] { return drawMainVeydranRoomScreen(g); }, 2);
  ar.showing = true;
  for (;;) {
    engine::MarkTime(e);
    engine::ClearFields(e);
    // Covers the whole 640 by 480 screen, so a click anywhere ends the room. It is added anew on
    // each pass because ClearFields has just removed it.
    auto whole = engine::AddHiddenField(e, 0, 0, 639, 479, "", -1);
    if (!whole) return fail(whole.error());
    // The poll takes a key off the queue even when no field answers it, so
    // a key waiting before it or taken by it ends the room too.
    const bool keyed = g.sys->KeyWaiting();
    // Cleared so that LastKey can only report a key taken by the poll that follows.
    e.f.lastKey = 0;
    auto in = engine::getInput(e);
    if (!in) return fail(in.error());
    if (*in == *whole || keyed || e.f.LastKey() != 0 || g.sys->KeyWaiting()) break;
    e.V.SetPageOff();
    if (auto r = drawMainVeydranRoomScreen(g); !r) return r;
    if (auto r = engine::TogglePages(e); !r) return r;
    if (auto r = engine::ReleaseTime(e, 2); !r) return r;
  }
  ar.showing = false;
  g.ms->autoTurnExit = true;
  e.f.DeactivateAutoFunction();
  engine::ClearFields(e);
  engine::SetMouseList(e, regions);
  engine::checkMouseShape(e);
  playBackgroundMusic(g);
  fadeSettings(e);
  return engine::FastFadeOut(e);
}

Result<void> reloadMainVeydranRoomScreen(Game& g) {
  engine::Engine& e = *g.e;
  veydranRoomState& ar = room(g);
  auto pointer = picture(g, kRoomArchive, 0);
  if (!pointer) return fail(pointer.error());
  ar.pointer = *pointer;
  // Wipes the old cursor image before the new pointer is drawn, but only if the buffer is large
  // enough to hold it.
  auto& images = e.f.mouseImages;
  if (images.size() >= kCursorBytes) std::fill_n(images.begin(), kCursorBytes, 0);
  gfx::Picture bitmap = gfx::NewBlankBitmap(30, 30);
  bitmap.DrawPictureToBitmap(*ar.pointer);
  e.V.SetPageOff();
  if (ar.pointer->Palette) engine::setAnimationPalette(e, *ar.pointer);
  engine::SetPaletteChanges(e, 0, 255);
  e.V.Fill(0, 0, engine::kPageWidth - 1, engine::kPageHeight - 1, 0);
  e.V.SetRefreshStencil();
  auto anim = picture(g, kRoomArchive, 1);
  if (!anim) return fail(anim.error());
  ar.room = *anim;
  engine::OpenFileAnimation(e, ar.room.get());
  if (auto r = engine::DrawFileAnimation(e, *ar.room); !r) return r;
  // The first frame is drawn before the palette is refreshed and the page is copied to the back.
  e.V.refreshPalette();
  engine::ClearPaletteChanges(e, 0, 255);
  e.V.CopyOffToBack();
  engine::DrawBitmapToMouse(e, 0, 0, bitmap, 1);
  engine::SetMouseList(e, engine::defaultPointerList());
  engine::checkMouseShape(e);
  return {};
}

Result<void> getVeydranRoomMessage(Game& g, int kind) {
  veydranRoomState& ar = room(g);
  const int n = static_cast<int>(g.state->Random.Random(4));
  // Each language has eight entries, four for each kind. With n 3, kind 1 and language 2 the entry
  // is 2 + 4 + 16 = 22.
  const int entry = (n - 1) + 4 * kind + 8 * g.settings.Language();
  auto arc = archive(g, kMessageArchive);
  if (!arc) return fail(arc.error());
  auto table = (*arc)->Table(entry);
  if (!table) return failWrap(kMessageArchive, table.error());
  if (table->Count < 1) return failf("{} entry {}: no record", kMessageArchive, entry);
  // The text is cut at the shortest of the data present, the record size and kMessageMax, and ends
  // sooner at a zero byte.
  auto rec = table->Data.subspan(
      0, std::min<std::size_t>(
             {table->Data.size(), static_cast<std::size_t>(table->Size), kMessageMax}));
  ar.message.clear();
  for (std::size_t i = 0; i < rec.size() && rec[i] != 0; ++i)
    ar.message.push_back(static_cast<char>(rec[i]));
  return {};
}

Result<void> drawMainVeydranRoomScreen(Game& g) {
  engine::Engine& e = *g.e;
  veydranRoomState& ar = room(g);
  e.V.SetPageOff();
  if (e.text) setOutlineColour16(g, 0xFAFA);
  // The setting holds back only the animation; the message is drawn either way.
  if (g.settings.Data[6] == 1) {
    if (auto r = engine::DrawFileAnimationStencil(e); !r) return r;
  }
  if (e.text) {
    setOutlineColour16(g, 0xFA00);
    auto c = g.exe->bytes(kMessageColours, 8);
    engine::ColorSet colours{};
    std::copy_n(c.begin(), std::min<std::size_t>(c.size(), 8), colours.begin());
    e.text->P.SetStyleShadow(4, colours, 4);
    auto h = e.text->ParagraphMaxHeight(550, ar.message);
    if (!h) return fail(h.error());
    // The paragraph is placed by its bottom edge at 470, so longer messages grow upwards: a height
    // of 60 starts at y 410.
    if (auto r = e.text->PrintParagraph(55, 470 - *h, 550, ar.message, 2); !r) return r;
  }
  playStreamingMusic(g, kMusic, -1, true);
  return {};
}

}  // namespace starmantle::game
