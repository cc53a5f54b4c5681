// The run with a window: SDL's window, renderer, events and audio output on
// the main thread, the game on its own thread. Every SDL call of the
// program lives in this file.
#include "host/window.h"

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <span>
#include <thread>
#include <vector>

#include "host/window_layout.h"

namespace starmantle::host {

namespace {

Error sdlError() { return Error(SDL_GetError()); }

tl::unexpected<Error> sdlFail(std::string_view context) { return failWrap(context, sdlError()); }

// SDL's video part, released when the run ends however it ends.
struct SdlVideo {
  bool up = false;
  ~SdlVideo() {
    if (up) SDL_Quit();
  }
};

// The sound output: signed 16-bit stereo at 44,100 Hz, fed from the mixer
// once per pass so that about 0.1 s stays queued.
class Speaker {
 public:
  // No device or a failing one leaves the run silent, which is no error.
  bool open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = 1024;
    dev_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (dev_ == 0) return false;
    SDL_PauseAudioDevice(dev_, 0);
    return true;
  }
  ~Speaker() {
    if (dev_ != 0) SDL_CloseAudioDevice(dev_);
  }

  void feed(audio::Mixer& mixer) {
    if (dev_ == 0) return;
    int n = speakerFramesWanted(SDL_GetQueuedAudioSize(dev_));
    if (n == 0) return;
    std::size_t samples = std::size_t(2 * n);
    if (buf_.size() < samples) buf_.resize(samples);
    if (bytes_.size() < 2 * samples) bytes_.resize(2 * samples);
    mixer.Mix(std::span(buf_.data(), samples));
    for (std::size_t i = 0; i < samples; ++i) {
      auto v = std::uint16_t(buf_[i]);
      bytes_[2 * i] = std::uint8_t(v);
      bytes_[2 * i + 1] = std::uint8_t(v >> 8);
    }
    SDL_QueueAudio(dev_, bytes_.data(), Uint32(2 * samples));
  }

 private:
  SDL_AudioDeviceID dev_ = 0;
  std::vector<std::int16_t> buf_;
  std::vector<std::uint8_t> bytes_;
};

// Shows 640x480 RGBA frames in the window: first enlarged k times with
// nearest sampling into an intermediate texture, then linearly to the
// largest 4:3 rectangle that fits, between black bars.
class Presenter {
 public:
  ~Presenter() {
    if (up_) SDL_DestroyTexture(up_);
    if (src_) SDL_DestroyTexture(src_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
  }

  Result<void> open(const Options& options) {
    std::optional<Size> usable;
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(0, &r) == 0) usable = Size{r.w, r.h};
    Size size = windowSize(options.Scale, usable);
    window_ =
        SDL_CreateWindow(options.Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         size.w, size.h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) return sdlFail("create window");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) return sdlFail("create window");
    SDL_RenderSetVSync(renderer_, 1);
    if (options.HideCursor) SDL_ShowCursor(SDL_DISABLE);
    // SDL turns text input on by itself; the game asks for it when a text
    // field has focus, and until then keys must not also arrive as text.
    SDL_StopTextInput();
    src_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                             ScreenWidth, ScreenHeight);
    if (!src_) return sdlFail("create texture");
    if (SDL_SetTextureScaleMode(src_, SDL_ScaleModeNearest) != 0) {
      return sdlFail("texture scale mode");
    }
    return {};
  }

  SDL_Window* window() const { return window_; }

  void setCapture(std::string path) { capture_ = std::move(path); }

  // Re-made whenever the whole factor changes (a resize, another display).
  // Gives whether the picture's place changed.
  Result<bool> layout() {
    Size out = outputSize();
    auto l = layoutFor(out);
    if (!l) return false;
    const bool moved =
        l->dst.x != dst_.x || l->dst.y != dst_.y || l->dst.w != dst_.w || l->dst.h != dst_.h;
    dst_ = l->dst;
    if (up_ && l->k == k_) return moved;
    if (up_) SDL_DestroyTexture(up_);
    up_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET,
                            l->k * ScreenWidth, l->k * ScreenHeight);
    if (!up_) return sdlFail("create upscale texture");
    if (SDL_SetTextureScaleMode(up_, SDL_ScaleModeLinear) != 0) {
      return sdlFail("upscale texture mode");
    }
    k_ = l->k;
    return true;
  }

  Result<void> upload(std::span<const std::uint8_t> rgba) {
    if (SDL_UpdateTexture(src_, nullptr, rgba.data(), ScreenWidth * 4) != 0) {
      return sdlFail("texture update");
    }
    return {};
  }

  Result<void> present() {
    if (!up_) return {};  // no output size yet
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_FRect dst{dst_.x, dst_.y, dst_.w, dst_.h};
    if (dst_.w == float(k_ * ScreenWidth) && dst_.h == float(k_ * ScreenHeight) &&
        dst_.x == std::floor(dst_.x) && dst_.y == std::floor(dst_.y)) {
      // A whole multiple on whole pixels is the enlargement itself: one pass
      // instead of two, which counts where rendering is done in software.
      SDL_RenderClear(renderer_);
      if (SDL_RenderCopyF(renderer_, src_, nullptr, &dst) != 0) return sdlFail("render");
    } else {
      if (SDL_SetRenderTarget(renderer_, up_) != 0) return sdlFail("render target");
      if (SDL_RenderCopy(renderer_, src_, nullptr, nullptr) != 0) return sdlFail("render");
      if (SDL_SetRenderTarget(renderer_, nullptr) != 0) return sdlFail("render target");
      SDL_RenderClear(renderer_);
      if (SDL_RenderCopyF(renderer_, up_, nullptr, &dst) != 0) return sdlFail("render");
    }
    if (!capture_.empty()) {
      std::string path = std::move(capture_);
      capture_.clear();
      if (auto r = saveOutput(path); !r) return r;
    }
    SDL_RenderPresent(renderer_);
    return {};
  }

  // A window position (pointer events) as a screen pixel.
  Point toScreen(int wx, int wy) const {
    auto out = outputFromWindow(windowArea(), outputSize(), {float(wx), float(wy)});
    if (!out) return {0, 0};
    return screenFromOutput(dst_, *out);
  }

  // Moves the system pointer to the centre of screen pixel p.
  void warp(Point p) const {
    auto out = outputFromScreen(dst_, p);
    if (!out) return;
    auto w = windowFromOutput(windowArea(), outputSize(), *out);
    if (!w) return;
    // SDL2 warps to whole window positions: the nearest one stays inside
    // the pixel at any scale of 1 or more.
    SDL_WarpMouseInWindow(window_, int(std::lround(w->x)), int(std::lround(w->y)));
  }

 private:
  Size outputSize() const {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return {};
    return {w, h};
  }
  Size windowArea() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {w, h};
  }

  // The whole output as rendered, bars included, as a 24-bit BMP.
  Result<void> saveOutput(const std::string& path) {
    Size out = outputSize();
    if (out.w <= 0 || out.h <= 0) return failf("read pixels: no output");
    int pitch = out.w * 3;
    std::vector<std::uint8_t> pixels(std::size_t(pitch) * out.h);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_BGR24, pixels.data(), pitch) !=
        0) {
      return sdlFail("read pixels");
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), out.w, out.h, 24, pitch,
                                                        SDL_PIXELFORMAT_BGR24);
    if (!s) return sdlFail("save window shot");
    int rc = SDL_SaveBMP(s, path.c_str());
    SDL_FreeSurface(s);
    if (rc != 0) return sdlFail("save window shot");
    return {};
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* src_ = nullptr;
  SDL_Texture* up_ = nullptr;
  int k_ = 0;
  RectF dst_;
  std::string capture_;
};

bool isFullscreen(SDL_Window* w) { return (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) != 0; }

// Turns one window event into input. Gives false for the quit event.
bool handleEvent(const SDL_Event& e, System& system, Presenter& presenter) {
  switch (e.type) {
    case SDL_QUIT:
      return false;
    case SDL_WINDOWEVENT:
      // Maximising means fullscreen.
      if (e.window.event == SDL_WINDOWEVENT_MAXIMIZED) {
        SDL_RestoreWindow(presenter.window());
        SDL_SetWindowFullscreen(presenter.window(), SDL_WINDOW_FULLSCREEN_DESKTOP);
      }
      return true;
    case SDL_KEYDOWN: {
      const SDL_Keysym& k = e.key.keysym;
      if (k.sym == SDLK_RETURN && (k.mod & KMOD_ALT)) {
        if (!e.key.repeat) {
          SDL_SetWindowFullscreen(presenter.window(), isFullscreen(presenter.window())
                                                          ? 0
                                                          : SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        return true;
      }
      if (k.sym == SDLK_v && (k.mod & (KMOD_CTRL | KMOD_GUI))) {
        char* text = SDL_GetClipboardText();
        if (text && *text) {
          Key paste;
          paste.Paste = text;
          system.pushKey(std::move(paste));
        }
        SDL_free(text);
        return true;
      }
      Key key;
      key.Code = std::uint32_t(k.sym);
      key.Scancode = int(k.scancode);
      key.Shift = (k.mod & KMOD_SHIFT) != 0;
      key.Ctrl = (k.mod & KMOD_CTRL) != 0;
      key.Alt = (k.mod & KMOD_ALT) != 0;
      system.pushKey(std::move(key));
      return true;
    }
    case SDL_TEXTINPUT:
      if (e.text.text[0] != 0) {
        Key typed;
        typed.Text = e.text.text;
        system.pushKey(std::move(typed));
      }
      return true;
    case SDL_MOUSEMOTION: {
      Point p = presenter.toScreen(e.motion.x, e.motion.y);
      system.pointerMoved(p.x, p.y);
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      Point p = presenter.toScreen(e.button.x, e.button.y);
      int button = e.button.button == SDL_BUTTON_LEFT    ? ButtonLeft
                   : e.button.button == SDL_BUTTON_RIGHT ? ButtonRight
                                                         : 0;
      system.buttonChanged(p.x, p.y, button, e.type == SDL_MOUSEBUTTONDOWN);
      return true;
    }
    case SDL_MOUSEWHEEL:
      system.addWheel(e.wheel.preciseY);
      return true;
    default:
      return true;
  }
}

// One pass of the loop per displayed frame: vertical sync paces the passes
// that present, this the ones that have nothing new to show (and every pass
// on a driver without vertical sync), so an idle window sleeps.
class Pacer {
 public:
  explicit Pacer(int hz) : period_(std::chrono::microseconds(1'000'000 / hz)) {}
  void wait() {
    auto now = std::chrono::steady_clock::now();
    if (now < next_) std::this_thread::sleep_until(next_);
    next_ = std::max(now, next_) + period_;
  }

 private:
  std::chrono::microseconds period_;
  std::chrono::steady_clock::time_point next_{};
};

// The refresh rate of the window's display; 60 when it is not known.
int refreshRate(SDL_Window* w) {
  SDL_DisplayMode mode{};
  int display = SDL_GetWindowDisplayIndex(w);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0) {
    return 60;
  }
  return std::clamp(mode.refresh_rate, 24, 360);
}

}  // namespace

Result<void> runWindow(const GameFunc& game, const Options& options) {
  SdlVideo sdl;
  // A high-density window renders at the display's own pixels on Windows too.
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return sdlFail("SDL init");
  sdl.up = true;
  // Destroyed in reverse order: presenter, speaker, then SDL itself.
  Speaker speaker;
  bool sound = speaker.open();
  Presenter presenter;
  if (auto r = presenter.open(options); !r) return r;

  System system(/*virtualTime=*/false, /*textCapable=*/true);
  if (!options.Control.empty()) {
    if (auto r = system.serveControl(options.Control); !r) return failWrap("control", r.error());
  }
  GameThread thread(system, game);
  Screen shown;
  std::vector<std::uint8_t> rgba(ScreenPixels * 4);
  Pacer pacer(refreshRate(presenter.window()));
  // What the window shows: redrawn only for a new frame, a moved pointer or
  // a window change.
  bool redraw = true;
  Point drawnPointer{-1, -1};

  Result<void> loop;
  int i = 0;
  while (options.Frames <= 0 || i < options.Frames) {
    bool quit = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (!handleEvent(e, system, presenter)) quit = true;
      if (e.type == SDL_WINDOWEVENT) redraw = true;  // shown again, resized, moved
    }
    if (quit || thread.done()) break;

    TickResult t = system.tick(i, options.Clicks, options.Keys, shown);
    if (t.NewFrame || i == 0) system.controlShown(shown);
    if (auto text = system.takeClipboard()) SDL_SetClipboardText(text->c_str());
    if (auto on = system.textChange()) {
      if (*on) {
        SDL_StartTextInput();
      } else {
        SDL_StopTextInput();
      }
    }
    if (sound) speaker.feed(system.Audio);

    loop = shotAfterFrame(options, shown, i);
    if (loop) {
      auto moved = presenter.layout();
      if (moved) {
        redraw = redraw || *moved;
      } else {
        loop = fail(moved.error());
      }
    }
    const bool capture =
        !options.WindowShot.empty() && options.Frames > 0 && i + 1 == options.Frames;
    if (loop) {
      if (t.Warp) presenter.warp({t.X, t.Y});
      if (redraw || capture || t.NewFrame || t.X != drawnPointer.x || t.Y != drawnPointer.y) {
        toRGBA(shown, rgba);
        overlayCursor(rgba, shown, t.X, t.Y);
        loop = presenter.upload(rgba);
        if (loop && capture) presenter.setCapture(options.WindowShot);
        if (loop) loop = presenter.present();
        redraw = false;
        drawnPointer = {t.X, t.Y};
      }
    }
    ++i;
    if (!loop) break;
    pacer.wait();
  }
  return endRun(system, thread, options, shown, i, std::move(loop));
}

bool ShowError(std::string_view title, std::string_view message) {
  // The box needs no window and no started video part; without a display
  // it simply fails.
  std::string t(title), m(message);
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, t.c_str(), m.c_str(), nullptr) == 0;
}

}  // namespace starmantle::host
