/*
 * Paints labelled plates into byte grids of one byte per pixel and packs them into button
 * pictures. drawPlate writes rim, face and label into a caller's grid; plateGrid gives it a fresh
 * grid of exactly the plate's size; the buttonPicture overloads hand such grids as frames to
 * testkit::spritePicture. Separately, a file-wide pointer that TypefaceInUse objects set and
 * restore supplies typeface().
 */
#include "fakegame/buttons.h"

#include <algorithm>
#include <string>

#include "fakegame/typeface.h"
#include "testkit/picture_writer.h"

namespace starmantle::fakegame {

namespace {
// Null until a TypefaceInUse exists, so typeface() may be called only while one lives.
const Typeface* current = nullptr;
}  // namespace

// Keeps the address alone: the face must outlive this object, and nested objects must end in
// reverse order.
TypefaceInUse::TypefaceInUse(const Typeface& face) : was_(current) { current = &face; }

TypefaceInUse::~TypefaceInUse() { current = was_; }

const Typeface& typeface() { return *current; }

void drawPlate(Bytes& px, int pw, int ph, int x, int y, int w, int h, const Typeface& face,
               std::string_view label, const PlateLook& look, int ppem) {
  auto put = [&](int xx, int yy, std::uint8_t c) {
    if (xx >= 0 && yy >= 0 && xx < pw && yy < ph) px[static_cast<std::size_t>(yy * pw + xx)] = c;
  };
  for (int yy = 0; yy < h; ++yy) {
    for (int xx = 0; xx < w; ++xx) {
      const bool rim = xx == 0 || yy == 0 || xx == w - 1 || yy == h - 1;
      put(x + xx, y + yy, rim ? look.rim : look.face);
    }
  }
  // With a label, a height of 10 takes size 11 down to 8, since 8 + 2 still fits.
  if (label.empty()) return;
  // The largest size whose letters fit inside the rim, never below 7.
  int size = ppem;
  while (size > 7 && (face.width(label, size, size >= 10) > w - 4 || size + 2 > h)) --size;
  const int d = look.lowered ? 1 : 0;
  // Drawn in a grid of the plate's own, so that letters stay inside it.
  Bytes own(static_cast<std::size_t>(w * h), 0);
  face.label(own, w, h, label, size, size >= 10, look.ink, look.shadow, w / 2 + d, h / 2 + d);
  for (int yy = 1; yy < h - 1; ++yy) {
    for (int xx = 1; xx < w - 1; ++xx) {
      // Zero means untouched here, so the plate's face shows through around the letters.
      const std::uint8_t c = own[static_cast<std::size_t>(yy * w + xx)];
      if (c != 0) put(x + xx, y + yy, c);
    }
  }
}

Bytes plateGrid(const Typeface& face, int w, int h, std::string_view label,
                const PlateLook& look, int ppem) {
  Bytes px(static_cast<std::size_t>(w * h), 0);
  drawPlate(px, w, h, 0, 0, w, h, face, label, look, ppem);
  return px;
}

Bytes buttonPicture(const Typeface& face, int w, int h, std::string_view label, bool greyed) {
  std::vector<Bytes> frames{plateGrid(face, w, h, label, kResting),
                            plateGrid(face, w, h, label, kPressed)};
  if (greyed) frames.push_back(plateGrid(face, w, h, label, kGreyed));
  return testkit::spritePicture(w, h, frames);
}

}  // namespace starmantle::fakegame

namespace starmantle::fakegame {

Bytes buttonPicture(const Typeface& face, int w, int h, std::string_view label,
                    const PlateLook& resting, const PlateLook& pressed) {
  return testkit::spritePicture(
      w, h, {plateGrid(face, w, h, label, resting), plateGrid(face, w, h, label, pressed)});
}

}  // namespace starmantle::fakegame
