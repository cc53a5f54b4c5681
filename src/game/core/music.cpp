/*
 * Drives the engine's music stream from the settings and from what the screens ask for. All
 * functions share g.mus: want and next are the pending request, current is the piece last started,
 * and state is the step the request machine has reached. A theme request advances by one step per
 * call, while background and combat pieces fade the old music out in a loop before they start.
 * These two and the stop set want to -1, so the same theme request counts as new afterwards.
 */
#include "game/core/music.h"

#include <algorithm>
#include <chrono>

#include "engine/engine.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kMainArchive = 0x178BBE;
constexpr std::uint32_t kThemeArchive = 0x178BB1;
constexpr int kFadeStep = 30;

// Tests the engine before the setting, so callers may use g.e once this returns true.
bool musicOn(const Game& g) { return g.e && g.settings.Data[19] == 1; }

// 0, 1 or 2 from the host's clock, not from the game's random sequence.
int clockDraw(Game& g) {
  // Counts hundredths of a second: 1240 ms is 124, and 124 % 3 gives 1.
  const auto cs =
      std::chrono::duration_cast<std::chrono::milliseconds>(g.sys->Elapsed()).count() / 10;
  return static_cast<int>(cs % 3);
}

// Plays a piece of the main archive as the new current music.
void startMain(Game& g, int piece) {
  g.mus.current = static_cast<std::int16_t>(piece);
  g.e->snd.SetStreamFilename(g.exe->cstring(kMainArchive));
  g.e->snd.PlayStream(piece);
}

}  // namespace

void setSoundVolumeToSettings(Game& g) {
  if (!g.e) return;
  engine::soundState& s = g.e->snd;
  const auto& d = g.settings.Data;
  const int v = std::min<int>(d[20], 100);
  if (d[19] == 0) {
    s.StreamOff();
  } else {
    s.StreamOn();
  }
  s.SetStreamMaxVolume(v);
  s.SetStreamVolume(v);
  if (d[17] == 0) {
    s.StopAllSounds();
  } else {
    s.SoundOn();
  }
  if (d[18] <= 100) s.SetSoundMaxVolume(d[18]);
}

// Must run before PlayStream, which takes the entry from the archive set here. Piece 100 is entry
// 100 of the main archive, 117 is entry 17 of the theme archive.
int setStreamFor(Game& g, int piece) {
  if (piece <= 100) {
    g.e->snd.SetStreamFilename(g.exe->cstring(kMainArchive));
    return piece;
  }
  g.e->snd.SetStreamFilename(g.exe->cstring(kThemeArchive));
  return piece - 100;
}

void playStreamingMusic(Game& g, int want, int next, bool loop) {
  if (!musicOn(g)) return;
  music& m = g.mus;
  engine::soundState& s = g.e->snd;
  // A new want restarts the machine from any state. A changed next with the same want is ignored.
  if (want != m.want) {
    m.state = 1;
    m.want = static_cast<std::int16_t>(want);
    m.next = static_cast<std::int16_t>(next);
  }
  switch (m.state) {
    case 1:
      s.FadeStreamDown(kFadeStep);
      m.state = 2;
      break;
    case 2:
      // Stays in this state over as many calls as the fade needs.
      if (s.StreamVolume() > 0) break;
      s.StopStream();
      s.PlayStream(setStreamFor(g, m.want));
      m.current = m.want;
      // The piece loops only when nothing follows, because state 3 waits for it to end.
      if (m.next == -1 && loop) s.LoopStream(-1);
      s.FadeStreamUp(kFadeStep);
      m.state = m.next == -1 ? 4 : 3;
      break;
    case 3:
      if (s.IsStreamPlaying()) break;
      s.StopStream();
      if (m.next == -2) {
        startMain(g, clockDraw(g) + 1);
      } else {
        s.PlayStream(setStreamFor(g, m.next));
        m.current = m.next;
      }
      if (loop) s.LoopStream(-1);
      s.FadeStreamUp(kFadeStep);
      m.state = 4;
      break;
    default:
      break;
  }
}

void playBackgroundMusic(Game& g) {
  if (!musicOn(g)) return;
  g.mus.want = -1;
  // A background piece that is already current goes on without a restart.
  if (g.mus.current >= 1 && g.mus.current <= 3) return;
  fadeStreamWait(g, 1);
  g.e->snd.StopStream();
  startMain(g, clockDraw(g) + 1);
  g.e->snd.LoopStream(-1);
  g.e->snd.FadeStreamUp(kFadeStep);
}

void playCombatMusic(Game& g) {
  if (!musicOn(g)) return;
  g.mus.want = -1;
  fadeStreamWait(g, 1);
  g.e->snd.StopStream();
  startMain(g, clockDraw(g) + 4);
  g.e->snd.LoopStream(-1);
  g.e->snd.FadeStreamUp(kFadeStep);
}

void stopBackgroundMusic(Game& g) {
  g.mus.want = -1;
  g.mus.current = -1;
  if (!g.e) return;
  g.e->snd.SetStreamVolume(0);
  g.e->snd.StopStream();
}

void fadeStreamWait(Game& g, int n) {
  if (!g.e) return;
  g.e->snd.FadeStreamDown(1);
  // Each update takes the stream one step down: the loop ends after at
  // most 126 rounds. The guard only keeps a fade that stopped moving from
  // spinning for ever.
  for (int round = 0; g.e->snd.StreamVolume() > 0 && round < 1000; ++round) {
    // The tests for -1 and 0 come before the remainder, which would divide by zero for 0. With n =
    // 3 the engine updates in rounds 0, 3, 6 and so on.
    if (n == -1 || n == 0 || round % n == 0) engine::ZelUpdate(*g.e);
  }
}

}  // namespace starmantle::game
