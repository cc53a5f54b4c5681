// Explosions, monster deaths and spherical blasts: their rules without a
// screen. Drawing comes with the combat screen.
#include "game/combatview/explode.h"

#include <fmt/format.h>

#include <algorithm>

#include "game/combat/geometry.h"
#include "game/combat/tactical.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/main_menu.h"
#include "game/core/state.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kBlastRadii = 0xAB756;  // + 50 x kind + 2 x frame
constexpr int kBlastFrames = 25;

// The frame count of an effects picture; 0 when it cannot be read, which
// only a screen's drawing treats as fatal.
int sfxFrames(Game& g, int n) {
  auto pic = cached(g, "CMBTSFX.LBX", n);
  return pic ? (*pic)->Frames : 0;
}

}  // namespace

int fxStep(Game& g) {
  const tactical& tc = tacticalOf(g);
  return tc.speedx2 == 1 || tc.netFlag != 0 ? 2 : 1;
}

void destroyShipFX(Game& g, int rec, int x, int y, int kind) {
  tship t = tsp(g, rec);
  if (t.u8(tsBuilder) > 9) {
    monsterDeathFX(g, rec, x, y);
  } else if (kind == 1) {
    shipExplosionFX(g, rec, x, y);
  } else {
    doSphericalSFX(g, rec, x, y, kind, damageFromShipExploding(g, rec));
    t.set8(tsState, 5);
  }
}

void shipExplosionFX(Game& g, int rec, int, int) {
  tship t = tsp(g, rec);
  const int size = t.u8(tsSize);
  t.set16(tsWebDamage, 0);
  playShipExplosionSFX(g, size);
  const int picture = size == 0 ? 3 : size <= 2 ? 4 : size <= 5 ? 5 : 0;
  const int frames = std::max(sfxFrames(g, picture), 1);
  for (int s = 0; s < frames; s += fxStep(g))
    if (s >= frames / 2) t.set8(tsState, 5);
}

void playShipExplosionSFX(Game& g, int size) {
  const int c = static_cast<int>(g.state->Random.Random(3)) - 1 + size;
  if (c == 0) {
    zelPlaySound(g, 29);
  } else if (c == 5) {
    zelPlaySound(g, 30);
    zelPlaySound(g, 43);
  } else {
    zelPlaySound(g, 24);
  }
}

void monsterDeathFX(Game& g, int rec, int, int) {
  tship t = tsp(g, rec);
  t.set16(tsWebDamage, 0);
  t.set8(tsState, 5);
}

int blastRadius(Game& g, int kind, int frame) {
  if (kind < 0 || kind > 4) return 0;
  if (frame >= kBlastFrames) {
    logOnce(g, "Spherical_SFX_Frames_: a blast frame past the radius table takes its last radius");
    frame = kBlastFrames - 1;
  }
  return g.exe->i16(kBlastRadii + 50u * static_cast<unsigned>(kind) +
                    2u * static_cast<unsigned>(frame));
}

void sphericalSFXFrames(Game& g, int rec, int x, int y, int kind, const gfx::Picture& pic,
                        const std::vector<sphereHit>& hits) {
  const tactical& tc = tacticalOf(g);
  const int bx = x - tc.curX * 20, by = y - tc.curY * 20;
  for (int f = 0; f <= pic.Frames; f += fxStep(g)) {
    if (kind == 3) drawShipCollapsing(g, rec, bx, by, 100 - 10 * f, f);
    if (kind == 4) drawShipCollapsing(g, rec, bx, by, 132 - 8 * f, f);
    const int r = blastRadius(g, kind, f);
    for (const sphereHit& h : hits) {
      bool shakes = false;
      if (kind <= 2) {
        switch (h.ring) {
          case 1:
            shakes = f < 5;
            break;
          case 2:
            shakes = f >= 1 && f <= 6;
            break;
          case 3:
            shakes = f >= 5 && f <= 12;
            break;
          case 4:
            shakes = f > 8;
            break;
          default:
            break;
        }
      }
      if (!shakes && kind >= 2) {
        const std::int32_t r2 = r * r;
        shakes = h.d2 <= r2 + 25 * tsp(g, h.j).u8(tsSize) && (r < 85 || h.d2 <= r2 - 625);
      }
      if (shakes) {
        // The shake's offsets are drawn whether a screen shows them or not.
        g.state->Random.Random(5);
        g.state->Random.Random(5);
      }
    }
  }
}

void drawShipCollapsing(Game& g, int rec, int, int, int percent, int) {
  if (std::min(percent, 99) <= 1) tsp(g, rec).set8(tsState, 5);
}

}  // namespace starmantle::game
