// The window loop on SDL's dummy drivers: a real renderer and event queue
// without a display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/files.h"
#include "host/run.h"
#include "host/window.h"
#include "host/window_layout.h"

namespace starmantle::host {
namespace {

namespace fs = std::filesystem;

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    dir_ = fs::temp_directory_path() /
           ("window_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Rgb& c) {
  return o << "(" << c.r << "," << c.g << "," << c.b << ")";
}

Rgb pixelAt(SDL_Surface* s, int x, int y) {
  Uint32 v = 0;
  auto* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
  std::memcpy(&v, p, s->format->BytesPerPixel);
  Uint8 r, g, b;
  SDL_GetRGB(v, s->format, &r, &g, &b);
  return {r, g, b};
}

// A frame in three colours: red on the left, blue on the right and a green
// pointer.
Screen testFrame() {
  Screen s;
  auto& px = s.Pix.edit();
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) px[y * ScreenWidth + x] = x < 320 ? 1 : 2;
  }
  s.Palette[1] = {200, 0, 0, 255};
  s.Palette[2] = {0, 0, 200, 255};
  s.Palette[3] = {0, 200, 0, 255};
  s.Cursor.assign(CursorPixels, 3);
  return s;
}

// Hands the same frame over until the run ends.
Result<void> showFrame(System& system) {
  Screen frame = testFrame();
  for (;;) {
    if (auto r = system.Flip(frame); !r) return r;
  }
}

TEST_F(Window, TheWindowShotHoldsTheLastPicture) {
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Rect usable;
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
  SDL_Quit();
  Size want = windowSize(0, Size{usable.w, usable.h});

  Options o;
  o.Title = "test";
  o.Frames = 60;
  o.WindowShot = (dir_ / "w.bmp").string();
  o.Shot = (dir_ / "s.png").string();
  o.Clicks.push_back({.X = 40, .Y = 30, .Frame = 0});  // the pointer's place
  ASSERT_TRUE(runWindow(showFrame, o));

  SDL_Surface* bmp = SDL_LoadBMP(o.WindowShot.c_str());
  ASSERT_NE(bmp, nullptr) << SDL_GetError();
  EXPECT_EQ(bmp->w, want.w);
  EXPECT_EQ(bmp->h, want.h);
  auto l = layoutFor({bmp->w, bmp->h});
  ASSERT_TRUE(l);
  auto at = [&](int x, int y) {
    auto p = outputFromScreen(l->dst, {x, y});
    return pixelAt(bmp, int(p->x), int(p->y));
  };
  EXPECT_EQ(at(100, 240), (Rgb{200, 0, 0}));
  EXPECT_EQ(at(600, 240), (Rgb{0, 0, 200}));
  EXPECT_EQ(at(52, 42), (Rgb{0, 200, 0}));  // inside the pointer at (40, 30)
  EXPECT_EQ(at(52, 60), (Rgb{200, 0, 0}));  // below it
  SDL_FreeSurface(bmp);

  // The frame itself, without the pointer, as PNG.
  EXPECT_TRUE(fs::exists(o.Shot));
}

SDL_Event keyDown(SDL_Keycode sym, SDL_Scancode sc, Uint16 mod, bool repeat = false) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = sc;
  e.key.keysym.mod = mod;
  e.key.repeat = repeat;
  return e;
}

TEST_F(Window, TurnsWindowEventsIntoInput) {
  Options o;
  o.Scale = 1;
  std::vector<Key> keys;
  MouseState mouse;
  Press press;
  int wheel = 0;
  auto game = [&](System& system) -> Result<void> {
    // Text input on, and wait until the window has applied it.
    system.SetTextInput(true);
    Screen s;
    for (int i = 0; i < 3; ++i) {
      if (auto r = system.Flip(s); !r) return r;
    }
    SDL_SetClipboardText("");
    std::vector<SDL_Event> events;
    events.push_back(keyDown(SDLK_v, SDL_SCANCODE_V, KMOD_LCTRL));  // empty clipboard: nothing
    for (auto& e : events) SDL_PushEvent(&e);
    events.clear();
    for (int i = 0; i < 3; ++i) {
      if (auto r = system.Flip(s); !r) return r;
    }
    SDL_SetClipboardText("pasted");
    events.push_back(keyDown(SDLK_v, SDL_SCANCODE_V, KMOD_RCTRL));
    events.push_back(keyDown('a', SDL_SCANCODE_A, KMOD_LSHIFT));
    events.push_back(keyDown(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_RALT, true));  // not queued
    events.push_back(keyDown(SDLK_F1, SDL_SCANCODE_F1, KMOD_LALT | KMOD_RCTRL));
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "\xC3\xA9");
    events.push_back(text);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 100;
    motion.motion.y = 50;
    events.push_back(motion);
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_RIGHT;
    down.button.x = 30;
    down.button.y = 900;  // below the picture: the last row
    events.push_back(down);
    SDL_Event wheelEvent{};
    wheelEvent.type = SDL_MOUSEWHEEL;
    wheelEvent.wheel.preciseY = 1.5f;
    events.push_back(wheelEvent);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    events.push_back(quit);
    for (auto& e : events) SDL_PushEvent(&e);
    // The quit ends the run; the reading calls still answer afterwards.
    for (;;) {
      if (auto r = system.Sleep(std::chrono::milliseconds(2)); !r) {
        while (auto k = system.PopKey()) keys.push_back(*k);
        mouse = system.Mouse();
        press = system.BufferedPress();
        wheel = system.Wheel();
        return r;
      }
    }
  };
  ASSERT_TRUE(runWindow(game, o));

  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0], (Key{.Paste = "pasted"}));
  EXPECT_EQ(keys[1], (Key{.Code = 'a', .Scancode = 4, .Shift = true}));
  EXPECT_EQ(keys[2],
            (Key{.Code = std::uint32_t(SDLK_F1), .Scancode = 58, .Ctrl = true, .Alt = true}));
  EXPECT_EQ(keys[3], (Key{.Text = "\xC3\xA9"}));
  EXPECT_EQ(mouse, (MouseState{30, 479, ButtonRight}));
  EXPECT_EQ(press, (Press{30, 479, ButtonRight}));
  EXPECT_EQ(wheel, 1);
}

// How many 16-bit samples of the file are the level 0x1234.
int samplesAtLevel(const fs::path& file) {
  auto bytes = base::readFile(file);
  if (!bytes) return 0;
  int n = 0;
  for (std::size_t i = 0; i + 1 < bytes->size(); i += 2) {
    if (base::u16At(*bytes, i).value_or(0) == 0x1234) ++n;
  }
  return n;
}

TEST_F(Window, AWarpedPointerLandsOnThePixelAskedFor) {
  // At a scale that is not whole, the system pointer's move to the centre
  // of a pixel must map back to that pixel.
  Options o;
  o.Frames = 200;  // a bound
  std::vector<Point> got;
  const Point asked[] = {{100, 50}, {0, 0}, {639, 479}, {321, 123}, {7, 400}};
  auto game = [&](System& system) -> Result<void> {
    Screen s;
    for (Point p : asked) {
      // The warp sets the pointer; the system pointer's move that follows
      // sets it again from the window position.
      system.WarpMouse(p.x, p.y);
      for (int i = 0; i < 4; ++i) {
        if (auto r = system.Flip(s); !r) return r;
      }
      MouseState m = system.Mouse();
      got.push_back({m.X, m.Y});
    }
    return {};
  };
  ASSERT_TRUE(runWindow(game, o));
  ASSERT_EQ(got.size(), std::size(asked));
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], asked[i]) << i;
}

TEST_F(Window, FeedsTheMixerToTheSoundDevice) {
  // SDL's disk driver writes what the device plays into a file.
  fs::path out = dir_ / "sound.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  Options o;
  o.Scale = 1;
  o.Frames = 5000;  // a bound should the sound never arrive
  auto game = [&](System& system) -> Result<void> {
    auto wave = std::make_shared<sound::Wave>(2, 44100, 16);
    Bytes samples;
    for (int i = 0; i < 400; ++i) {  // a constant level, left and right
      samples.push_back(0x34);
      samples.push_back(0x12);
    }
    wave->append(samples);
    system.Audio.Start(wave, 127, 64, -1);
    // Until a whole queue's worth has been played; the test's time-out is
    // the only bound.
    while (samplesAtLevel(out) < 2 * kSpeakerFrames) {
      if (auto r = system.Sleep(std::chrono::milliseconds(5)); !r) return r;
    }
    return {};
  };
  ASSERT_TRUE(runWindow(game, o));
  // Full volume at the centre: the level comes through unchanged.
  EXPECT_GE(samplesAtLevel(out), 2 * kSpeakerFrames);
}

TEST_F(Window, AGameErrorEndsTheRun) {
  Options o;
  o.Scale = 1;
  o.WindowShot = (dir_ / "w.bmp").string();
  auto r = runWindow([](System&) -> Result<void> { return fail("boom"); }, o);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "boom");
  // A window shot is taken only when a frame limit ends the run.
  EXPECT_TRUE(runWindow([](System&) -> Result<void> { return {}; }, o));
  EXPECT_FALSE(fs::exists(o.WindowShot));
}

TEST_F(Window, ErrorBoxFailsQuietlyWithoutADisplay) {
  if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) {
    GTEST_SKIP() << "a display would show the box";
  }
  EXPECT_FALSE(ShowError("Starmantle", "No game files"));
}

}  // namespace
}  // namespace starmantle::host
