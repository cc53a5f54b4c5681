// One frame of the engine as a screen loop makes it: a full-screen
// background, a dozen sprites and a line of text, then TogglePages handing
// the frame to a headless host. Reported as frames per second and as the
// frame's cost in copies of one 640x480 page by memcpy, in real time and
// in the CPU time of the whole process.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/text.h"
#include "font/font.h"
#include "gfx/picture.h"
#include "host/run.h"
#include "host/system.h"
#include "lbx/archive.h"
#include "testkit/font_writer.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

namespace {

using namespace starmantle;

constexpr int kW = 640, kH = 480;

Bytes busyPage() {
  Bytes px(kW * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      px[static_cast<std::size_t>(y * kW + x)] =
          static_cast<std::uint8_t>(1 + (x * 3 + y * 7) % 230);
  return px;
}

Bytes ball() {
  Bytes px(32 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if ((x - 16) * (x - 16) + (y - 16) * (y - 16) < 225)
        px[static_cast<std::size_t>(y * 32 + x)] = static_cast<std::uint8_t>(100 + (x + y) % 50);
  return px;
}

std::shared_ptr<const font::Font> benchFont() {
  auto f = font::ParseOwned(testkit::patternFontEntry());
  return f ? std::make_shared<const font::Font>(std::move(*f)) : nullptr;
}

// The host of a headless run: its frames are played by the game's thread
// where it waits for one, as runHeadless plays them.
class HeadlessHost {
 public:
  HeadlessHost() : frames_(sys, options()) {
    sys.driveFrames([this] { return frames_.step(); });
  }
  host::System sys{/*virtualTime=*/true, /*textCapable=*/false};

 private:
  static const host::Options& options() {
    static const host::Options o{.Headless = true};
    return o;
  }
  host::HeadlessFrames frames_;
};

// CPU time of the whole process: the game's thread and the host's.
double processCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// One page copy by memcpy, in real time and in CPU time: a frame's CPU time
// is set against the copy's, so that a busy machine, which stretches real
// time, does not change the count.
struct CopyCost {
  double realNs = 0;
  double cpuNs = 0;
};

CopyCost pageCopyCost() {
  Bytes a(kW * kH, 1), b(kW * kH);
  constexpr int n = 2000;
  const double cpu0 = processCpuNs();
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) {
    a[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
  }
  auto t1 = std::chrono::steady_clock::now();
  return {std::chrono::duration<double, std::nano>(t1 - t0).count() / n,
          (processCpuNs() - cpu0) / n};
}

void BM_EngineFrame(benchmark::State& state) {
  auto fonts = lbx::Parse(testkit::lbxArchive({Bytes(9116, 0)}));
  testkit::PictureSpec bgSpec{.width = kW, .height = kH, .mask = 2};
  bgSpec.frames = {testkit::backgroundFrame(busyPage())};
  auto background = gfx::ParseOwned(testkit::pictureEntry(bgSpec));
  auto sprite = gfx::ParseOwned(testkit::spritePicture(32, 32, {ball()}));
  auto face = benchFont();
  if (!fonts || !background || !sprite || !face) {
    state.SkipWithError("fixtures did not parse");
    return;
  }
  const std::string line = "Stardate 3512: the fleet reaches Kyrse and the council convenes.";

  HeadlessHost headless;
  auto e = engine::New(headless.sys, *fonts);
  engine::SetFont(*e, face);
  e->text->P.SetStyleShadow(0, font::Colors{1, 2, 3, 4, 5, 6, 7, 8}, 0);
  e->V.SetRefreshFull();
  auto t0 = std::chrono::steady_clock::now();
  const double cpu0 = processCpuNs();
  for (auto _ : state) {
    auto r = engine::Draw(*e, 0, 0, *background);
    for (int i = 0; i < 12 && r; ++i)
      r = engine::Draw(*e, 40 + i * 48, 200 + (i % 3) * 40, *sprite);
    if (r) r = e->text->Print(20, 440, line);
    if (r) r = engine::TogglePages(*e);
    if (!r) {
      state.SkipWithError(r.error().text().c_str());
      break;
    }
  }
  auto t1 = std::chrono::steady_clock::now();
  const double frames =
      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  const double frameCpuNs = (processCpuNs() - cpu0) / frames;
  double frameNs = std::chrono::duration<double, std::nano>(t1 - t0).count() / frames;
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  const CopyCost copy = pageCopyCost();
  state.counters["page copies"] = frameNs / copy.realNs;
  // The same in CPU time of the whole process: a busy machine stretches
  // real time, and gives a run of one thread a smaller share of a core
  // than a run of two.
  state.counters["cpu page copies"] = frameCpuNs / copy.cpuNs;
  state.counters["frame cpu us"] = frameCpuNs / 1000;
}

// The hand-over alone: flip, present and the host's frame.
void BM_TogglePages(benchmark::State& state) {
  auto fonts = lbx::Parse(testkit::lbxArchive({Bytes(9116, 0)}));
  if (!fonts) return state.SkipWithError("fixtures did not parse");
  HeadlessHost headless;
  auto e = engine::New(headless.sys, *fonts);
  for (auto _ : state) {
    if (auto r = engine::TogglePages(*e); !r) return state.SkipWithError(r.error().text().c_str());
  }
}

void BM_PageCopy(benchmark::State& state) {
  Bytes a(kW * kH, 1), b(kW * kH);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_TogglePages)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PageCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
