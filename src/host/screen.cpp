/*
 * Converts palette-indexed screens to RGBA, draws the cursor over such an image, and encodes and
 * decodes PNG in memory. SavePNG chains toRGBA, encodePNG and an atomic file write. Both PNG
 * directions share one error path: onError stores the message in a PngError and jumps back to the
 * setjmp of the running function, which frees the libpng structs and returns the message.
 */
#include "host/screen.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "base/files.h"

namespace starmantle::host {

// The static empty vector gives callers a valid reference even when no buffer exists.
const std::vector<std::uint8_t>& Pixels::bytes() const {
  static const std::vector<std::uint8_t> none;
  return buf_ ? *buf_ : none;
}

// Copy on write: when unique() is false, the bytes are copied into a new buffer first, or an empty
// one is made if there was none, so other holders don't see the edit.
std::vector<std::uint8_t>& Pixels::edit() {
  if (!unique()) {
    buf_ = buf_ ? std::make_shared<std::vector<std::uint8_t>>(*buf_)
                : std::make_shared<std::vector<std::uint8_t>>();
  }
  return *buf_;
}

void toRGBA(const Screen& screen, std::span<std::uint8_t> out) {
  // Converts only as many pixels as both sides hold; output beyond that stays untouched.
  std::size_t n = std::min(screen.Pix.size(), out.size() / 4);
  for (std::size_t j = 0; j < n; ++j) {
    const Rgba& c = screen.Palette[screen.Pix[j]];
    std::uint8_t* p = &out[4 * j];
    p[0] = c.R;
    p[1] = c.G;
    p[2] = c.B;
    p[3] = 255;
  }
}

void overlayCursor(std::span<std::uint8_t> rgba, const Screen& screen, int x, int y) {
  // A cursor or image that is too small leaves the picture as it was.
  if (screen.Cursor.size() < CursorPixels || rgba.size() < 4 * ScreenPixels) return;
  // The cursor may hang over any edge. With x = -3, columns 0 to 2 are skipped and column 3 lands
  // on screen column 0.
  for (int r = 0; r < CursorSide && y + r < ScreenHeight; ++r) {
    if (y + r < 0) continue;
    for (int c = 0; c < CursorSide && x + c < ScreenWidth; ++c) {
      if (x + c < 0) continue;
      std::uint8_t idx = screen.Cursor[r * CursorSide + c];
      // Index 0 is transparent in the cursor, whatever colour the palette gives it.
      if (idx == 0) continue;
      const Rgba& col = screen.Palette[idx];
      std::uint8_t* p = &rgba[4 * ((y + r) * ScreenWidth + (x + c))];
      p[0] = col.R;
      p[1] = col.G;
      p[2] = col.B;
      p[3] = 255;
    }
  }
}

namespace {

struct PngError {
  std::string message;
};

// libpng requires that an error handler never returns, so the message is copied first and the jump
// comes last.
void onError(png_structp png, png_const_charp message) {
  static_cast<PngError*>(png_get_error_ptr(png))->message = message;
  png_longjmp(png, 1);
}

// Replaces libpng's default handler, which prints warnings to stderr.
void onWarning(png_structp, png_const_charp) {}

// libpng delivers the file in several pieces, so each is appended.
void onWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<base::Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void onFlush(png_structp) {}

struct Reader {
  base::ByteSpan in;
  std::size_t off = 0;
};

void onRead(png_structp png, png_bytep data, png_size_t length) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  // png_error doesn't return, so a refused range is neither copied nor counted in off.
  if (!base::fits(r->in.size(), r->off, length)) png_error(png, "truncated");
  std::memcpy(data, r->in.data() + r->off, length);
  r->off += length;
}

}  // namespace

// libpng reports errors by longjmp; everything inside the setjmp region is
// plain data, so nothing with a destructor is skipped.
Result<base::Bytes> encodePNG(std::span<const std::uint8_t> rgba, int width, int height) {
  // The exact size keeps every row pointer below inside rgba; 2x3 pixels need 24 bytes. Widening
  // before the multiplication avoids int overflow.
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    return failf("png: {} bytes for {}x{} pixels", rgba.size(), width, height);
  }
  PngError err;
  base::Bytes out;
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    // libpng's row type isn't const, but writing only reads the pixels.
    rows[y] = const_cast<png_bytep>(rgba.data() + static_cast<std::size_t>(y) * width * 4);
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &err, onError, onWarning);
  if (!png) return fail("png: out of memory");
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return fail("png: out of memory");
  }
  // setjmp returns 0 when first called; a later libpng error comes back here with 1 and runs the
  // cleanup.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return failf("png: {}", err.message);
  }
  png_set_write_fn(png, &out, onWrite, onFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

Result<DecodedPNG> decodePNG(base::ByteSpan data) {
  // The length test comes first because png_sig_cmp reads eight bytes. The reader still starts at
  // offset 0, as libpng reads the signature again itself.
  if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8) != 0) return fail("png: not a PNG");
  PngError err;
  Reader reader{data};
  DecodedPNG out;
  std::vector<png_bytep> rows;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &err, onError, onWarning);
  if (!png) return fail("png: out of memory");
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return fail("png: out of memory");
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return failf("png: {}", err.message);
  }
  png_set_read_fn(png, &reader, onRead);
  // Must precede png_read_info to reject larger headers. At most 16384 pixels per side bounds the
  // RGBA buffer at 1 GiB.
  png_set_user_limits(png, 1 << 14, 1 << 14);
  png_read_info(png, info);
  // The buffer below assumes four bytes per pixel; other formats leave through the same cleanup as
  // libpng's own errors.
  if (png_get_bit_depth(png, info) != 8 || png_get_color_type(png, info) != PNG_COLOR_TYPE_RGBA) {
    png_error(png, "not 8-bit RGBA");
  }
  out.width = static_cast<int>(png_get_image_width(png, info));
  out.height = static_cast<int>(png_get_image_height(png, info));
  out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
  rows.resize(static_cast<std::size_t>(out.height));
  for (int y = 0; y < out.height; ++y) {
    // These pointers are taken after the resize and hold only while rgba isn't reallocated.
    rows[y] = out.rgba.data() + static_cast<std::size_t>(y) * out.width * 4;
  }
  png_read_image(png, rows.data());
  // Reads the chunks after the image too, so a file cut off there still fails.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return out;
}

// Saves the screen without its cursor. The file is written only after encoding succeeds, so an
// encoding error leaves an existing picture alone.
Result<void> Screen::SavePNG(const std::filesystem::path& path) const {
  std::vector<std::uint8_t> rgba(4 * ScreenPixels);
  toRGBA(*this, rgba);
  auto png = encodePNG(rgba, ScreenWidth, ScreenHeight);
  if (!png) return fail(png.error());
  return base::writeFileAtomic(path, *png);
}

}  // namespace starmantle::host
