/*
 * Shows an entry of the game's help: it reads fixed-size records from the help archive of the
 * chosen language, stacks an entry and its chained records from top to bottom, and draws them in a
 * text box that waits for input. drawHelpEntry runs the whole course and needs layoutHelpChain
 * first, because the box is sized from the bottom of the last text. The layout works relative to
 * the box corner, which is added only when drawing. Both rely on the current font style, so titles
 * switch it and switch it back.
 */
#include "game/core/help_box.h"

#include <algorithm>

#include "base/files.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/text.h"
#include "game/core/box_draw.h"
#include "game/core/box_text.h"
#include "game/core/game.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "gfx/picture.h"
#include "lbx/archive.h"

namespace starmantle::game {
namespace {

// The archive name is worked out from the language setting at each call, so a change of language
// needs no refresh here.
Result<lbx::Table> helpTable(Game& g) {
  auto a = archive(g, helpLBXName(g.settings.Language()));
  if (!a) return fail(a.error());
  return (*a)->Table(0);
}

}  // namespace

Result<helpRecord> helpRecordAt(Game& g, std::int64_t n) {
  auto t = helpTable(g);
  if (!t) return fail(t.error());
  const auto length = static_cast<std::int64_t>(t->Data.size());
  // The whole record must fit in the data: with records of 100 bytes and 1000 bytes of data, 9 is
  // the last number accepted.
  if (n < 0 || (n + 1) * t->Size > length) return failf("help record {} out of range", n);
  return parseHelpRecord(
      t->Data.subspan(static_cast<std::size_t>(n * t->Size), static_cast<std::size_t>(t->Size)));
}

Result<std::shared_ptr<gfx::Picture>> helpPicture(Game& g, const helpRecord& rec) {
  // The name comes from a data file: it may only name a file of the game
  // directory.
  if (!base::isBareName(rec.lbxName)) {
    return failf("help picture {:?} is not a file name of the game directory", rec.lbxName);
  }
  // The picture is the caller's own object, not the cached one, so the layout can set its frame
  // without touching other users.
  return picture(g, rec.lbxName, rec.entry);
}

Result<std::vector<helpPlace>> layoutHelpChain(Game& g, std::vector<helpRecord> chain,
                                               const engine::ColorSet& titleColours,
                                               const engine::ColorSet& textColours) {
  engine::Text& t = *g.e->text;
  auto titleStyle = [&] { setRemapFontStyle(g, 4, titleColours); };
  auto textStyle = [&] { setRemapFontStyle(g, 2, textColours); };
  textStyle();
  std::vector<helpPlace> places;
  for (helpRecord& rec : chain) {
    helpPlace p;
    p.rec = std::move(rec);
    // Heights are measured in the current font, so the text style must be set here. The width 339
    // has to equal the one drawHelpEntry prints with, or the lines would break differently.
    auto h = t.FormattedMaxHeight(339, p.rec.text);
    if (!h) return fail(h.error());
    p.textH = *h;
    places.push_back(std::move(p));
  }
  int y = 11;
  for (std::size_t i = 0; i < places.size(); ++i) {
    helpPlace& p = places[i];
    p.titleY = y;
    p.titleW = 339;
    int bh = 0;
    if (!p.rec.lbxName.empty()) {
      auto pic = helpPicture(g, p.rec);
      if (!pic) return fail(pic.error());
      p.pic = *pic;
      // A frame number past the end falls back to the last frame: 5 in a picture of 3 frames gives
      // 2.
      p.picFrame = std::min<int>(p.rec.frame, std::max(p.pic->Frames - 1, 0));
      p.pic->CurrentFrame = p.picFrame;
      // Drawing into an empty picture finds the part that is really painted, so transparent
      // margins do not count in the placing.
      gfx::Picture shape;
      shape.DrawPictureToBitmap(*p.pic);
      const gfx::Picture::Box box = shape.ActualSize();
      // The painted part ends at 354 and starts at height y. With box.X 10 and box.Width 80, picX
      // is 264 and the paint begins at 274; the title, printed from 20 with width 253, stops at
      // 273, just short of it.
      p.picX = 354 - box.X - box.Width;
      p.picY = y - box.Y;
      p.titleW = 333 - box.Width;
      bh = box.Height;
    }
    int titleH = 0;
    if (p.rec.hasTitle()) {
      titleStyle();
      auto h = t.FormattedMaxHeight(p.titleW, p.rec.title);
      // The text style returns before the error check, so it is current on both ways out.
      textStyle();
      if (!h) return fail(h.error());
      titleH = *h;
    }
    if (p.pic && bh > 0 && bh > titleH) titleH = bh;
    // The text starts below the taller of title and picture, in the first record no higher than
    // 42. A first title 16 high without a picture gives 11 + 16 + 4 = 31, raised to 42; with text
    // 50 high the next record starts at 100.
    p.textY = y + titleH + 4;
    if (i == 0) p.textY = std::max(p.textY, 42);
    y = p.textY + p.textH + 8;
  }
  return places;
}

Result<void> drawHelpEntry(Game& g, std::int64_t n) {
  userBoxState& ub = *g.ub;
  engine::Engine& e = *g.e;
  if (auto r = textBoxStartup(g); !r) return r;

  // The steps sit in a lambda so that each early return passes through the same closing code
  // below.
  auto body = [&]() -> Result<void> {
    const int grp = getZelTextBoxBaseColors(g);
    // Each colour group takes three palette entries: group 2 gives 166 to 168.
    const auto first = static_cast<std::uint8_t>(160 + 3 * grp);
    const auto last = static_cast<std::uint8_t>(162 + 3 * grp);
    const auto titleColours = fontColors2(g, 4, first, last);
    const auto textColours = fontColors2(g, 2, first, last);
    auto titleStyle = [&] { setRemapFontStyle(g, 4, titleColours); };
    auto textStyle = [&] { setRemapFontStyle(g, 2, textColours); };
    titleStyle();
    textStyle();

    auto table = helpTable(g);
    if (!table) return fail(table.error());
    auto chain = helpChain(table->Count, table->Size, table->Data, n);
    if (!chain) return fail(chain.error());
    auto laid = layoutHelpChain(g, std::move(*chain), titleColours, textColours);
    if (!laid) return fail(laid.error());
    std::vector<helpPlace>& places = *laid;
    auto close = picture(g, "TEXTBOX.LBX", 3);
    if (!close) return fail(close.error());
    // The shown text: the remote control reads it.
    ub.agentText.clear();
    for (std::size_t i = 0; i < places.size(); ++i) {
      const helpRecord& rec = places[i].rec;
      if (rec.hasTitle()) ub.agentText += rec.title + "\n";
      ub.agentText += rec.text + (i + 1 < places.size() ? "\n" : "");
    }
    ub.textBoxing = true;

    const helpPlace& lastPlace = places.back();
    // Records are stacked downwards, so the last text alone decides the height. Its textY is at
    // least 42, which keeps the value from going below zero before the cast to 16 bits.
    auto corner =
        boxCenteredOnXY(g, static_cast<std::uint16_t>(lastPlace.textY + lastPlace.textH - 34));
    if (!corner) return fail(corner.error());
    const auto [x, top] = *corner;
    for (helpPlace& p : places) {
      if (p.rec.hasTitle()) {
        titleStyle();
        if (auto r = printFormattedParagraph(g, x + 20, top + p.titleY, p.titleW, p.rec.title, 0);
            !r)
          return r;
        textStyle();
      }
      if (auto r = printFormattedParagraph(g, x + 20, top + p.textY, 339, p.rec.text, 0); !r)
        return r;
      if (p.pic) {
        p.pic->CurrentFrame = p.picFrame;
        if (auto r = engine::Draw(e, x + p.picX, top + p.picY, *p.pic); !r) return r;
      }
    }

    e.V.CopyOffToBack();
    // One field covers the whole 640 by 480 screen and has Escape as its hot key.
    auto field = engine::AddHiddenField(e, 0, 0, 639, 479, "\x1b", 41);
    if (!field) return fail(field.error());
    if (auto r = textBoxGetInput(g, 0); !r) return r;
    gfx::Picture& button = **close;
    // Once the input has come the button is drawn in its second frame, or in its only one if there
    // is no second.
    button.CurrentFrame = button.Frames > 1 ? 1 : 0;
    return remapDraw(e, x + 158, ub.bottomY - 27, button);
  };
  auto shown = body();
  ub.textBoxing = false;
  if (!shown) {
    // The screen's fields and pointer regions come back on an error too.
    textBoxRestore(g);
    return shown;
  }
  // The result is held back so that the full redraw is requested even if the cleanup fails.
  auto closed = textBoxCleanup(g);
  g.fullDrawScreen = true;
  return closed;
}

}  // namespace starmantle::game
