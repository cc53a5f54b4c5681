#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"

// The classic picture format (sprites, bitmaps, full-page backgrounds) and
// its drawing into 8-bit pixel buffers of any stride.
namespace starmantle::gfx {

// Bits 0 and 1 of a picture's kind-and-flags byte.
enum class Kind : std::uint8_t { Sprite = 0, Bitmap = 1, Background = 2, RefreshMask = 3 };

// Flags of the kind-and-flags byte (Mask).
inline constexpr std::uint8_t kFullStoreField = 0x04;  // read by the engine's field table
inline constexpr std::uint8_t kGlass = 0x08;           // colours 240..255 are translucent
inline constexpr std::uint8_t kHasPalette = 0x10;      // a palette chunk follows the offsets
inline constexpr std::uint8_t kAdvanceMode = 0x20;     // frame-advance mode

inline constexpr int kMaxFrames = 509;
inline constexpr int kPageWidth = 640;
inline constexpr int kPageHeight = 480;
inline constexpr int kFirstGlassColor = 240;

struct Color {
  std::uint8_t R = 0, G = 0, B = 0, A = 255;
  friend bool operator==(const Color&, const Color&) = default;
};

// The 256 colours that go with a finished frame to the host.
using Palette = std::array<Color, 256>;

// Sixteen colour tables: a glass pixel v (240..255) turns the pixel beneath,
// c, into Tables[v - 240][c]. Built by the engine from the font's glass table.
using GlassTables = std::array<std::array<std::uint8_t, 256>, 16>;

// Colours a picture carries for a range of the palette.
struct PaletteChunk {
  int Start = 0;
  std::vector<Color> Colors;  // 6-bit components widened to 8 bits
  ByteSpan Raw;               // the stored 4-byte entries, a view into the picture's entry
};

// A private drawing surface for replaying frames outside the engine's pages.
struct Canvas {
  int Width = 0;
  int Height = 0;
  Bytes Pix;
  std::vector<bool> Set;  // true once something was drawn at that pixel

  void store(std::int64_t index, std::uint8_t v) {
    if (index < 0 || index >= static_cast<std::int64_t>(Pix.size())) return;
    Pix[static_cast<std::size_t>(index)] = v;
    Set[static_cast<std::size_t>(index)] = true;
  }
};

// A pixel target of the drawing calls: rows of stride bytes.
using Pixels8 = std::span<std::uint8_t>;

class Picture {
 public:
  int Width = 0;
  int Height = 0;
  int CurrentFrame = 0;
  int Frames = 0;
  int RepeatFrame = 0;
  bool FullStore = false;
  int Groups = 0;
  std::uint8_t Mask = 0;
  std::optional<PaletteChunk> Palette;
  std::vector<std::uint32_t> Offsets;  // Frames + 1

  // The entry's bytes: a view of the archive's bytes until an operation
  // writes to them, then a private copy.
  ByteSpan data() const { return owned_ ? ByteSpan(own_) : view_; }
  std::span<std::uint8_t> mutableData();

  gfx::Kind Kind() const { return static_cast<gfx::Kind>(Mask & 3); }

  Result<ByteSpan> Frame(int i) const;
  // From the current frame's offset to the end of the entry.
  ByteSpan FrameData() const;
  // A bitmap's W x H pixels from its first offset; empty for other kinds
  // or when the entry is too short.
  ByteSpan Pixels() const;
  std::span<std::uint8_t> MutablePixels();

  void SetGlassed();
  void ShiftPaletteRange(int start);

  // Calls plot(row, column, colour) for each pixel the frame holds.
  Result<void> Render(int frame, const std::function<void(int, int, std::uint8_t)>& plot) const;
  Canvas NewCanvas() const;
  Result<void> Draw(Canvas& canvas, int frame) const;

  // Unclipped: every plotted value is stored (0 included for sprite runs and
  // backgrounds) wherever its index lies inside buf.
  Result<void> DrawAt(Pixels8 buf, int stride, int x, int y, int frame) const;
  Result<void> DrawGlassAt(Pixels8 buf, int stride, int x, int y, int frame,
                           const GlassTables& tables, bool noGlass) const;
  // A background frame onto a whole page (kPageWidth x kPageHeight bytes)
  // whose earlier pixels are under rather than in page: page ends as if
  // under had been copied to it and the frame then drawn with DrawAt, also
  // when the frame fails part way; only what the frame leaves is copied.
  Result<void> DrawBackgroundOver(Pixels8 page, const std::uint8_t* under, int frame) const;
  // Clipped to the inclusive window x1..x2, y1..y2; 0 is transparent.
  Result<void> DrawClipped(Pixels8 buf, int stride, int x, int y, int frame, int x1, int y1, int x2,
                           int y2) const;
  Result<void> DrawClippedGlass(Pixels8 buf, int stride, int x, int y, int frame,
                                const GlassTables& tables, int x1, int y1, int x2, int y2) const;

  // Picture-to-bitmap operations. "The receiver becomes a new bitmap"
  // replaces this whole record; src may be this picture itself. Pixels that
  // would land outside either picture's bytes are skipped.

  // A bitmap of src's size holding its current frame; a sprite's frames are
  // replayed from the last whole frame so that change-only frames build up.
  void DrawPictureToBitmap(const Picture& src);
  // Lays src's current frame onto this bitmap at (x, y), clipped.
  Result<void> AddPicture(int x, int y, const Picture& src);
  // Rings every run of non-empty pixels of src with colour, along rows and
  // then columns.
  void Outline(const Picture& src, std::uint8_t colour, bool glassIsEmpty);
  // Clears the pixels under mask's set pixels, or (keepSet) under its empty ones.
  void MaskOut(int x, int y, const Picture& mask, bool keepSet);
  Result<void> ReplaceColor(std::uint8_t from, std::uint8_t to);
  struct Box {
    int X = 0, Y = 0, Width = 0, Height = 0;
    friend bool operator==(const Box&, const Box&) = default;
  };
  // The bounding box of the non-zero pixels; (1000, 1000, -999, -999) for none.
  Box ActualSize() const;
  void SwapColors(int x1, int y1, int x2, int y2, ByteSpan from, ByteSpan to);
  void TintColors(int x1, int y1, int x2, int y2, bool whole, std::uint8_t add);
  void CopyBitmapToBitmap(const Picture& src);
  Result<void> ReduceBitmap(const Picture& src, int widthPercent, int heightPercent);
  void MaskOutColors(std::uint8_t low, std::uint8_t high);
  void ReplaceColorAll(std::uint8_t colour);
  void ReplaceColorRange(ByteSpan table, int first, int n);
  // Mode above 1 turns the picture upside down; 0 and 1 mirror it.
  void FlipBitmap(const Picture& src, int mode);

 private:
  friend Result<Picture> Parse(ByteSpan entry, std::shared_ptr<const void> owner);
  friend Picture NewBitmap(int w, int h, ByteSpan pixels);

  ByteSpan view_;
  std::shared_ptr<const void> owner_;  // keeps view_ alive when given
  Bytes own_;
  bool owned_ = false;
};

// Parses a picture entry. The picture keeps a view of the bytes: they must
// outlive it, or owner must hold them (Archive::owner()).
Result<Picture> Parse(ByteSpan entry, std::shared_ptr<const void> owner = nullptr);
// Parses a picture that owns its bytes.
Result<Picture> ParseOwned(Bytes entry);

// A one-frame bitmap owning a copy of (at most w*h of) the pixels; w and h
// are cut to the page's 640x480.
Picture NewBitmap(int w, int h, ByteSpan pixels);
Picture NewBlankBitmap(int w, int h);

// Scrambles pixels of src into dst for dissolve effects: pixels whose noise
// value is below threshold swap with a neighbour up to m + 1 away. toggle is
// kept by the caller between calls.
void JumblePixels(ByteSpan src, std::span<std::uint8_t> dst, int w, int h, int m,
                  std::uint8_t threshold, ByteSpan noise, std::uint8_t start,
                  std::uint32_t& toggle);

// The frame that follows frame c by the standard rule: without the advance
// flag the animation loops back to RepeatFrame after the last frame; with it
// frames 0..RepeatFrame loop and later frames play once and hold the last.
int nextFrame(const Picture& p, int c);
// CurrentFrame = nextFrame(p, CurrentFrame); the engine calls it after a draw.
void advanceFrame(Picture& p);

}  // namespace starmantle::gfx
