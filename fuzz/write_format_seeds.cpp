// Writes the seed corpora of the format fuzz targets from the testkit
// writers: write_format_seeds <fuzz/corpus>. Run by hand when a writer changes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "testkit/font_writer.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

namespace {

using namespace starmantle;

// Missing directories are made and a seed of the same name is replaced, so the tool can run again
// over a filled corpus. Binary mode keeps newline bytes from being translated on Windows.
void put(const std::filesystem::path& dir, const std::string& name, const Bytes& b) {
  std::filesystem::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

Bytes grid(int w, int h, int seed) {
  Bytes g(static_cast<std::size_t>(w * h));
  // As 7 and 5 share no factor, one pixel in each run of five is 0 and the seed shifts which: seed
  // 0 clears 0, 5, 10, seed 3 clears 1, 6, 11. The others lie in 200 to 255.
  for (std::size_t i = 0; i < g.size(); ++i) {
    g[i] = static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(seed)) % 5 == 0
                                         ? 0
                                         : 200 + (i + static_cast<std::size_t>(seed)) % 56);
  }
  return g;
}

// The picture target reads four bytes of position and window first.
Bytes positioned(const Bytes& entry) {
  // The picture target multiplies the first two by 4, so the picture lands at x 12, y 8; its clip
  // window starts at 5, 4.
  Bytes b = {3, 2, 5, 4};
  b.insert(b.end(), entry.begin(), entry.end());
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_format_seeds <fuzz/corpus>\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];

  const Bytes sprite = testkit::spritePicture(6, 5, {grid(6, 5, 0), grid(6, 5, 3)}, 0x28);
  const Bytes bitmap = testkit::bitmapPicture(4, 3, {grid(4, 3, 1)});
  put(root / "lbx", "archive",
      testkit::lbxArchive({sprite, testkit::lbxTable(2, 3, Bytes{1, 2, 3, 4, 5, 6}), {}}));
  put(root / "lbx", "empty", testkit::lbxArchive({}));

  put(root / "picture", "sprite", positioned(sprite));
  put(root / "picture", "bitmap", positioned(bitmap));
  testkit::PictureSpec pal{.width = 2, .height = 1, .mask = 1};
  pal.palette = testkit::PictureSpec::Palette{16, Bytes{0, 63, 0, 0, 0, 0, 63, 0}};
  pal.frames = {Bytes{1, 2}};
  put(root / "picture", "palette", positioned(testkit::pictureEntry(pal)));
  Bytes page(640 * 480, 0);
  // Each value is the low byte of the index: 1000 gives 232, while 1024 and 1280 wrap to 0. The
  // run also crosses a row end at 1280.
  for (std::size_t i = 1000; i < 1400; ++i) page[i] = static_cast<std::uint8_t>(i);
  testkit::PictureSpec bg{.width = 640, .height = 480, .mask = 2};
  bg.frames = {testkit::backgroundFrame(page)};
  put(root / "picture", "background", positioned(testkit::pictureEntry(bg)));

  // The font target reads style, shadow, x, y and a text before the entry.
  testkit::FontSpec spec;
  for (std::size_t s = 0; s < 6; ++s) {
    auto& st = spec.styles[s];
    st.height = static_cast<std::int16_t>(3 + s);
    st.hSpacing = 1;
    st.vSpacing = 1;
    st.widths[' '] = 3;
    st.glyphs['A'] = {4, {{1, 2, 2, 1}, {0, 3, 3}, {4, 0, 0, 5}}};
    st.glyphs['b'] = {3, {{0, 8}, {6, 0, 7}}};
  }
  // Split because a hex escape takes in every hex digit after it: \x02 directly followed by A
  // would become the one byte 0x2A.
  const std::string text =
      "A b\x02"
      "A\rbA\x19\x05"
      "b";
  // The last byte is the text's length, here 11, so the font entry starts at offset 16.
  Bytes fontSeed = {1, 4, 5, 6, static_cast<std::uint8_t>(text.size())};
  fontSeed.insert(fontSeed.end(), text.begin(), text.end());
  const Bytes entry = testkit::fontEntry(spec);
  fontSeed.insert(fontSeed.end(), entry.begin(), entry.end());
  put(root / "font", "styles", fontSeed);
  return 0;
}
