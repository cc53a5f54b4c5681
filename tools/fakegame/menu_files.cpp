// The archives of the main menu's credits and of the start-up logos, and
// the intro video: invented pictures, texts and tones.
#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "fakegame/typeface.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"
#include "testkit/smk_writer.h"

namespace starmantle::fakegame {
namespace {

// Entry 0 a table of 32-byte records: the line count, then each line's
// left and right text.
Bytes creditsArchive(int lines) {
  constexpr std::size_t kRecord = 32;
  std::vector<std::string> texts{std::to_string(lines)};
  for (int i = 0; i < lines; ++i) {
    texts.push_back(fmt::format("Invented role {}", i + 1));
    texts.push_back(fmt::format("Nobody {}", i + 1));
  }
  Bytes records;
  for (const auto& t : texts) {
    Bytes r(kRecord, 0);
    std::copy(t.begin(), t.begin() + static_cast<long>(std::min(t.size(), kRecord - 1)), r.begin());
    records.insert(records.end(), r.begin(), r.end());
  }
  return testkit::lbxArchive(
      {testkit::lbxTable(static_cast<std::uint16_t>(texts.size()), kRecord, records)});
}

// A file animation of n frames: a block of colour first + frame that grows
// across the page, under its name.
Bytes logoAnimation(const Typeface& face, std::string_view name, int n, int first) {
  constexpr int kW = 320, kH = 200;
  std::vector<Bytes> frames;
  for (int f = 0; f < n; ++f) {
    Bytes px(static_cast<std::size_t>(kW * kH), 0);
    for (int y = 40; y < 160; ++y) {
      for (int x = 40; x < 40 + 40 * (f + 1) && x < kW; ++x) {
        px[static_cast<std::size_t>(y * kW + x)] = static_cast<std::uint8_t>(first + f);
      }
    }
    face.label(px, kW, kH, name, 12, true, kMint, kViolet, kW / 2, 20);
    frames.push_back(std::move(px));
  }
  return testkit::spritePicture(kW, kH, frames);
}

// A 160x100 video of eight frames of moving bars under its name, a
// grey-blue palette and a mono 8-bit tone.
Bytes video(const Typeface& face, std::string_view name) {
  testkit::SmkVideo v;
  v.width = 160;
  v.height = 100;
  v.rate = 100;  // 100 ms a frame
  v.tracks[0] = testkit::SmkTrack{.compressed = true, .rate = 11025};
  for (int f = 0; f < 8; ++f) {
    testkit::SmkFrame fr;
    fr.pixels.resize(160 * 100);
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 160; ++x) {
        fr.pixels[static_cast<std::size_t>(y * 160 + x)] =
            static_cast<std::uint8_t>(16 + ((x + 4 * f) / 8) % 32);
      }
    }
    // Colour 63 of its palette is a pale yellow, colour 1 a dark blue.
    face.label(fr.pixels, 160, 100, name, 11, true, 63, 1, 80, 30);
    face.label(fr.pixels, 160, 100, "(a key skips)", 9, false, 63, 1, 80, 50);
    if (f == 0) {
      std::array<std::uint8_t, 768> pal{};
      for (int i = 0; i < 256; ++i) {
        pal[3 * i] = static_cast<std::uint8_t>(i % 64);
        pal[3 * i + 1] = static_cast<std::uint8_t>((i * 2) % 64);
        pal[3 * i + 2] = 48;
      }
      fr.palette = pal;
    }
    fr.audio[0].resize(1102);
    for (std::size_t k = 0; k < fr.audio[0].size(); ++k) fr.audio[0][k] = (k / 20) % 2 ? 150 : 106;
    v.frames.push_back(std::move(fr));
  }
  return testkit::smkFile(v);
}

}  // namespace

Result<void> writeMenuFiles(const std::filesystem::path& dir, const Typeface& face) {
  const std::pair<const char*, Bytes> files[] = {
      {"CREDITS.LBX", creditsArchive(30)},
      {"LOGO.LBX",
       testkit::lbxArchive({logoAnimation(face, "Start-up logo 1 (a key skips)", 6, 180),
                            logoAnimation(face, "Start-up logo 2 (a key skips)", 4, 200)})},
      {"INTRO.LBX", video(face, "Intro video")},
      // The endings and event films, named by E strings and by classic
      // addresses (tools/fakegame/classic.cpp).
      {"E310", video(face, "The winner's ending")},
      {"E363", video(face, "The game is lost")},
      {"E183", video(face, "Veydres is taken")},
      {"E556", video(face, "Elected by the council")},
      {"E174", video(face, "The Veydrans attack")},
      {"E404", video(face, "Kyrse is taken")},
      {"FAKEAMEB.LBX", video(face, "The amoeba")},
      {"FAKEPORT.LBX", video(face, "The portal opens")},
      {"FAKEDEST.LBX", video(face, "A planet destroyed")},
  };
  for (const auto& [name, bytes] : files) {
    if (auto r = base::writeFileAtomic(dir / name, bytes); !r)
      return failWrap("fakegame", r.error());
  }
  return {};
}

}  // namespace starmantle::fakegame
