/*
 * Replays a finished ground battle as animation by running its combat rounds again from the stored
 * seed. groundBattleReplay checks the colony and hands over to colonyCombatScreen, which sets up
 * the shared groundCombatScreen record, scatters the first figures and loops over frames until the
 * player leaves. A frame draws the backdrop, gives the figures their turns and then lets
 * groundReplayRounds advance the battle. Losses and hits travel through the two groundForce
 * records: a round changes them and the next frame's figures act them out. The drawing spends
 * random numbers too, so it puts the sequence back before the rounds run, otherwise the replay
 * would drift from the real battle.
 */
#include "game/combatview/ground_replay.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/index.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "game/colony/buildq.h"
#include "game/colony/colony_bldg.h"
#include "game/colony/colony_helpers.h"
#include "game/colony/colony_pop.h"
#include "game/colony/colony_screen.h"
#include "game/colony/colony_screen_state.h"
#include "game/combat/record.h"
#include "game/combat/services.h"
#include "game/combat/tactical.h"
#include "game/combatview/colony_popup.h"
#include "game/combatview/ground_draw.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/log.h"
#include "game/core/main_menu.h"
#include "game/core/music.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/galaxy/main_screen_state.h"
#include "game/turn/rules_common.h"
#include "game/turn/turn_rebellion.h"
#include "gfx/picture.h"

namespace starmantle::game {

namespace {

constexpr std::uint32_t kTopLines = 0xB6CB0;
constexpr std::uint32_t kAdvanceLimits = 0xB6CB8;
// Eleven 16-bit entries fill 22 bytes, so the table ends exactly where kReinforceX begins (0xB6CC4
// + 0x16 = 0xB6CDA). Without the frame check in doDeltaY, frame 11 would read a reinforcement
// position as a step flag.
constexpr std::uint32_t kStepTable = 0xB6CC4;
constexpr int kStepFrames = 11;
constexpr std::uint32_t kReinforceX = 0xB6CDA;
constexpr std::uint32_t kStartX = 0xB6CDE;
constexpr std::uint32_t kHelp = 0x182953;
constexpr int kMoveSound = 31;
constexpr int kMusic = 10;

int groundReplayDraw(Game& g, int n) {
  return static_cast<int>(g.state->Random.Random(static_cast<std::uint32_t>(n)));
}

// Dereferences pointers that are set only while colonyCombatScreen runs; its Leave guard nulls
// them again, so this must not be called outside that span.
groundForce& groundReplayForceOf(Game& g, int side) {
  return side == 0 ? *gcsOf(g).A : *gcsOf(g).B;
}

bool beaten(const groundForce& f) { return f.cls >= kNoClass; }

bool over(Game& g) { return beaten(*gcsOf(g).A) || beaten(*gcsOf(g).B); }

bool bothFight(Game& g) { return !over(g); }

// Finds the slot by pointer distance, so the argument must be a reference into the units array
// itself; a copy of a figure would give a meaningless number.
int slotOf(Game& g, const gcUnit& unit) {
  const auto& units = gcsOf(g).units[u(unit.side & 1)];
  return static_cast<int>(&unit - units.data());
}

// The defender's improved armour changes the armour's pace and pictures.
bool defenderArmour24(Game& g) {
  const groundForce* b = gcsOf(g).B;
  if (b == nullptr || b->player < 0 || b->player >= kMaxPlayers) return false;
  return knows(g.state->player(b->player), 24);
}

void fadeVoice(Game& g, int& voice) {
  if (g.e && voice > 0) g.e->snd.FadeoutSound(voice, 10);
}

// Clearing shot marks the figure as not yet aimed at, which lets doUnitTurn or forceFiringPairs
// find an enemy to fire the beam that explains the death.
void die(gcUnit& unit) {
  unit.state = kUnitDying;
  unit.frame = 0;
  unit.shot = 0;
}

struct picDims {
  int frames = 1, w = 0, h = 0;
};

// A missing picture yields one frame of zero size, so callers can divide the animation into frames
// and compute edges without a null check.
picDims dims(Game& g, const gcUnit& unit) {
  const gfx::Picture* p = unitPicture(g, unit);
  if (p == nullptr) return {};
  return {std::max(p->Frames, 1), p->Width, p->Height};
}

void fullRedraw(Game& g) {
  if (g.col) g.col->fullDraw = true;
}

}  // namespace

// Creates the record on first use, so callers get a valid screen even before a replay has begun;
// colonyCombatScreen replaces it with a fresh one.
groundCombatScreen& gcsOf(Game& g) {
  if (!g.gcs) g.gcs = newRecord<groundCombatScreen>();
  return *g.gcs;
}

// A free slot answers with the explosion picture, so a new figure needs its state set before its
// size is asked for. States count from 1 in the picture table, hence the minus one. Figures of one
// side, type and state share a picture.
gfx::Picture* unitPicture(Game& g, const gcUnit& unit) {
  groundCombatScreen& s = gcsOf(g);
  if (unit.state == kUnitFree) return s.explosion.get();
  if (unit.side > 1 || unit.typ < 0 || unit.typ > 3 || unit.state > kUnitHit) return nullptr;
  return s.anims[unit.side][u(unit.typ)][u(unit.state - 1)].get();
}

// A target packs side and slot into one number counted from 1, leaving 0 for no target. Slot 0 of
// side 1 is therefore kUnitsPerSide + 1.
gcUnit* unitByTarget(Game& g, int target) {
  if (target < 1 || target > 2 * kUnitsPerSide) return nullptr;
  const int side = (target - 1) / kUnitsPerSide, slot = (target - 1) % kUnitsPerSide;
  return &gcsOf(g).units[u(side)][u(slot)];
}

bool groundCombatShowing(Game& g) { return g.gcs && g.gcs->showing; }

// Chooses how high the figures may walk from the buildings in the nearest cells of a grid six
// columns wide: if only row 0, column 2 is filled the line is 2, and with none of the tested cells
// filled it is 3. A filled first cell is also emptied, so a second call on the same layout may
// give another answer.
void calcTopLine(Game& g) {
  groundCombatScreen& s = gcsOf(g);
  auto& cells = g.cscr->surf.bldgs;
  auto at = [&](int row, int column) -> std::int32_t& { return cells[u(6 * row + column)]; };
  if (at(0, 0) != 0) {
    s.topLine = 1;
    at(0, 0) = 0;
  } else if (at(0, 1) != 0 || at(1, 0) != 0 || at(1, 1) != 0) {
    s.topLine = 1;
  } else if (at(0, 2) != 0 || at(1, 2) != 0 || at(2, 0) != 0 || at(2, 1) != 0 || at(2, 2) != 0) {
    s.topLine = 2;
  } else {
    s.topLine = 3;
  }
}

int topLineY(Game& g) {
  const int line = std::clamp<int>(gcsOf(g).topLine, 1, 3);
  return g.exe->i16(kTopLines + 2 * static_cast<std::uint32_t>(line));
}

// Returns the lowest class that has more troops left than figures on screen, or -1 when none has.
// With counts 0, 3, 2, 0 and three figures of class 1 shown, the answer is 2. Dying figures still
// hold their slot and count as used, so a replacement waits until they are gone.
int nextTroopType(Game& g, int side) {
  const groundCombatScreen& s = gcsOf(g);
  const groundForce& f = groundReplayForceOf(g, side);
  for (int cls = 0; cls < 4; ++cls) {
    int used = 0;
    for (const gcUnit& unit : s.units[u(side)])
      if (unit.state != kUnitFree && unit.typ == cls) ++used;
    if (used < f.count[u(cls)]) return cls;
  }
  return -1;
}

namespace {

gcUnit* firstFree(Game& g, int side) {
  for (gcUnit& unit : gcsOf(g).units[u(side)])
    if (unit.state == kUnitFree) return &unit;
  return nullptr;
}

}  // namespace

void addInitialUnit(Game& g, int side) {
  gcUnit* unit = firstFree(g, side);
  if (unit == nullptr) return;
  const std::uint32_t off = 2 * static_cast<std::uint32_t>(side);
  // The slot is still free here, so it isn't counted as one of the figures in use.
  unit->typ = static_cast<std::int8_t>(nextTroopType(g, side));
  if (unit->typ == -1) {
    unit->x = g.exe->i16(kStartX + off);
    return;
  }
  unit->state = kUnitStanding;
  unit->x = static_cast<std::int16_t>(g.exe->i16(kStartX + off) + groundReplayDraw(g, 50) - 20);
  const int d2 = groundReplayDraw(g, 85);
  unit->y = static_cast<std::int16_t>(360 + d2 >= 430 ? 430 : 360 + groundReplayDraw(g, 85));
  unit->side = static_cast<std::uint8_t>(side);
  unit->frame = 0;
  unit->dy = static_cast<std::int16_t>(groundReplayDraw(g, 3) - 2);
}

// Reinforcements start at the side's own entry position instead of being scattered. With no troops
// left to show, the slot stays free with type -1, which doUnitTurn checks before drawing a beam at
// it.
void addUnit(Game& g, int side) {
  gcUnit* unit = firstFree(g, side);
  if (unit == nullptr) return;
  const std::int16_t x = g.exe->i16(kReinforceX + 2 * static_cast<std::uint32_t>(side));
  unit->typ = static_cast<std::int8_t>(nextTroopType(g, side));
  unit->x = x;
  if (unit->typ == -1) return;
  // State and side must be set before dims is called, or the height would come from the explosion
  // picture or the wrong side's troops.
  unit->state = kUnitStanding;
  unit->side = static_cast<std::uint8_t>(side);
  const int h = dims(g, *unit).h;
  const int d1 = groundReplayDraw(g, 85);
  unit->y = static_cast<std::int16_t>(360 + d1 < 480 - h ? 360 + groundReplayDraw(g, 85) : 480 - h);
  unit->frame = 0;
  unit->target = 0;
  unit->dy = static_cast<std::int16_t>(groundReplayDraw(g, 3) - 2);
}

// Brings in at most ten figures per call. Slots for which no troops remain simply stay free.
void reinforceUnits(Game& g, int side) {
  int free = 0;
  for (const gcUnit& unit : gcsOf(g).units[u(side)])
    if (unit.state == kUnitFree) ++free;
  for (int n = std::min(10, free); n > 0; --n) addUnit(g, side);
}

// Bubble sort by the lower edge, so that figures standing further down the screen are drawn later
// and cover those behind them. The strict comparison leaves figures with equal edges in their
// order.
void resortUnits(Game& g, int side) {
  auto& units = gcsOf(g).units[u(side)];
  auto bottom = [&](const gcUnit& unit) { return unit.y + dims(g, unit).h; };
  for (int pass = 0; pass < kUnitsPerSide; ++pass)
    for (int j = 0; j + 1 < kUnitsPerSide; ++j)
      if (bottom(units[u(j + 1)]) < bottom(units[u(j)])) std::swap(units[u(j)], units[u(j + 1)]);
}

void spatterDownStartingTroops(Game& g) {
  groundCombatScreen& s = gcsOf(g);
  for (int side = 0; side < 2; ++side) {
    for (gcUnit& unit : s.units[u(side)]) {
      unit.x = unit.y = 0;
      unit.state = kUnitFree;
    }
    for (int added = 0; added < 10 && nextTroopType(g, side) != -1; ++added) addInitialUnit(g, side);
    resortUnits(g, side);
  }
}

// Only judges a moving figure whose projected lower edge lies inside the walking strip; anything
// else counts as legal and doLegalMoveCheck deals with the edges. The projection adds a fifth of
// the frame count in the direction of dy: ten frames with dy 1 give two pixels down. Side 0 must
// stay left of its limit, side 1 right of its own.
bool moveIsLegal(Game& g, gcUnit& unit) {
  const picDims d = dims(g, unit);
  const int bottom = unit.y + (d.frames * unit.dy) / 5 + d.h;
  if (!(topLineY(g) < bottom && bottom < 480) || unit.state != kUnitMoving) return true;
  int front = unit.x + d.w;
  if (unit.typ == kArmour) front += unit.side == 0 ? 40 : -40;
  const int limit = g.exe->i16(kAdvanceLimits + 2 * static_cast<std::uint32_t>(unit.side));
  return unit.side == 0 ? front < limit : front > limit;
}

// Inside the strip an illegal move stops the figure and draws a new vertical direction. Outside it
// the figure is not stopped, only steered: up from the bottom of the screen, or down when it is
// above a slanted boundary.
void doLegalMoveCheck(Game& g, gcUnit& unit) {
  const picDims d = dims(g, unit);
  const int bottom = unit.y + (d.frames * unit.dy) / 5 + d.h;
  const int top = topLineY(g);
  if (top < bottom && bottom < 480) {
    if (!moveIsLegal(g, unit)) {
      unit.state = kUnitStanding;
      fadeVoice(g, unit.moveSnd);
      unit.moveSnd = 0;
      unit.dy = static_cast<std::int16_t>(groundReplayDraw(g, 3) - 2);
    }
  } else if (bottom >= 480) {
    unit.dy = -1;
  } else {
    int front = unit.x + d.w;
    if (unit.state == kUnitMoving && unit.typ == kArmour) front += unit.side == 0 ? 40 : -40;
    // The sign tells on which side of a slanted line the figure's corner lies. For side 0 with
    // front 100, bottom 402 gives -185 and turns the figure down, while 403 gives 30 and leaves
    // it. Side 1 uses a line sloping the other way.
    const int l = unit.side == 0 ? 215 * bottom - 100 * front - 76615
                                 : 223 * bottom + 97 * front - 142185;
    if (l <= 0) unit.dy = 1;
  }
}

// Chooses the state that follows a finished animation. Once either force is beaten no branch leads
// to firing any more, so the survivors only stand and walk.
void pickNextAction(Game& g, gcUnit& unit) {
  const bool done = over(g);
  unit.frame = 0;
  switch (unit.state) {
    case kUnitDying:
      unit.state = kUnitFree;
      fadeVoice(g, unit.moveSnd);
      fullRedraw(g);
      break;
    case kUnitStanding:
      unit.state = done ? kUnitMoving : kUnitFiring;
      break;
    case kUnitFiring:
      if (done) {
        unit.state = kUnitStanding;
      } else if (groundReplayDraw(g, 4) == 2) {
        unit.state = kUnitFiring;
        // Firing again shifts the figure sideways by the draw minus 2, so repeated volleys don't
        // come from exactly the same spot.
        unit.x = static_cast<std::int16_t>(unit.x + groundReplayDraw(g, 3) - 2);
      } else {
        unit.state = kUnitMoving;
      }
      break;
    case kUnitMoving:
      fadeVoice(g, unit.moveSnd);
      unit.moveSnd = 0;
      if (!done) {
        if (groundReplayDraw(g, 2) == 1)
          unit.state = kUnitFiring;
        else
          unit.state = groundReplayDraw(g, 2) == 1 ? kUnitStanding : kUnitMoving;
      } else {
        unit.state = groundReplayDraw(g, 2) == 1 ? kUnitStanding : kUnitMoving;
      }
      break;
    case kUnitHit:
      unit.state = kUnitStanding;
      break;
    default:
      break;
  }
  // The check may turn a move back into standing, so it has to come before the armour's sound is
  // started; otherwise a halted vehicle would be heard driving.
  doLegalMoveCheck(g, unit);
  if (unit.state == kUnitMoving && unit.typ == kArmour && unit.moveSnd == 0 && g.e &&
      g.settings.Data[17] != 0)
    unit.moveSnd = zelPlaySound(g, kMoveSound);
}

// Applies dy at most once per call. Armour without the defender's item 24 steps on frames 2, 5, 8
// and so on, and on other frames still follows the step table like the rest.
void doDeltaY(Game& g, gcUnit& unit) {
  if (unit.state != kUnitMoving) return;
  auto table = [&](int frame) {
    return frame >= 0 && frame < kStepFrames &&
           g.exe->i16(kStepTable + 2 * static_cast<std::uint32_t>(frame)) != 0;
  };
  if (unit.typ == kArmour && !defenderArmour24(g) && unit.frame % 3 == 2) {
    unit.y = static_cast<std::int16_t>(unit.y + unit.dy);
  } else if (table(unit.frame)) {
    unit.y = static_cast<std::int16_t>(unit.y + unit.dy);
  }
}

Result<void> doUnitTurn(Game& g, gcUnit& unit) {
  if (unit.state == kUnitFree) return {};
  groundCombatScreen& s = gcsOf(g);
  groundForce& f = groundReplayForceOf(g, unit.side & 1);
  const int k = slotOf(g, unit);
  auto& mine = s.units[u(unit.side & 1)];
  // 1. The last round's loss and hit.
  if (unit.typ >= 0 && unit.typ == f.lost && unit.state != kUnitDying) {
    die(unit);
    f.lost = f.hurt = -1;
    fullRedraw(g);
  } else if (unit.typ >= 0 && unit.typ == f.hurt && unit.state != kUnitDying &&
             unit.state != kUnitHit) {
    // Counts only this slot and the later ones, since the earlier figures have already had their
    // chance this frame. The odds thus change as the loop moves down the slots.
    int n = 0;
    for (int j = k; j < kUnitsPerSide; ++j)
      if (mine[u(j)].state >= kUnitStanding && mine[u(j)].typ == unit.typ) ++n;
    if (groundReplayDraw(g, n) == 1) {
      unit.state = kUnitHit;
      unit.shot = 0;
      unit.frame = 0;
      f.hurt = -1;
    }
  }
  // 2. Firing.
  if (unit.state == kUnitFiring || unit.target != 0) {
    // A beam near its end doesn't carry over into a new firing animation; the figure has to find a
    // target afresh.
    if (unit.state == kUnitFiring && unit.frame == 0 && unit.beam >= 10) unit.target = 0;
    if (unit.target == 0) {
      const int other = 1 - (unit.side & 1);
      int found = 0;
      for (int j = 0; j < kUnitsPerSide && found == 0; ++j) {
        const gcUnit& t = s.units[u(other)][u(j)];
        // Shots go only to enemies already dying or hit and not yet aimed at, because the rounds
        // have decided the outcome and the beam merely illustrates it.
        if ((t.state == kUnitDying || t.state == kUnitHit) && t.shot == 0)
          found = 1 + kUnitsPerSide * other + j;
      }
      bool kept = false;
      if (found != 0) {
        int n = 0;
        for (int j = k; j < kUnitsPerSide; ++j)
          if (mine[u(j)].state == unit.state && mine[u(j)].typ == unit.typ) ++n;
        kept = groundReplayDraw(g, n) > 2;
      }
      if (kept) {
        unit.target = found;
      } else {
        // With no victim, or when the draw goes against it, the figure gives up firing and walks
        // or stands instead.
        unit.target = 0;
        if (groundReplayDraw(g, 2) == 1) {
          unit.state = kUnitMoving;
        } else {
          unit.state = kUnitStanding;
          unit.frame = 0;
        }
      }
      unit.beam = 0;
      unit.beamSnd = 0;
    }
    if (gcUnit* t = unitByTarget(g, unit.target); t != nullptr && t->typ != -1) {
      // Claims the victim so that other figures searching for a target pass it over.
      t->shot = 1;
      if (auto r = drawUnitBeam(g, unit); !r) return r;
    }
  }
  // 3. Animation.
  gfx::Picture* shown = unitPicture(g, unit);
  const int frames = shown != nullptr ? std::max(shown->Frames, 1) : 1;
  if (unit.frame >= frames - 1 || unit.state == kUnitStanding) {
    pickNextAction(g, unit);
  } else {
    // The counter must be even for a frame to advance, so at normal speed each picture stays for
    // two calls.
    if (s.ctr % 2 == 0) ++unit.frame;
    // The beam has its own clock: sound at 0, hit sound at 5, fade at 10. At 11 the increment
    // makes it 12 and the target is released.
    if (unit.target != 0) {
      if (unit.beam == 5) {
        if (gcUnit* t = unitByTarget(g, unit.target)) playUnitHitSound(g, *t);
      } else if (unit.beam == 0) {
        playUnitBeamSound(g, unit);
      } else if (unit.beam == 10) {
        fadeVoice(g, unit.beamSnd);
      }
      ++unit.beam;
      if (unit.beam > 11) unit.target = 0;
    }
  }
  // 4. Drawing, with the picture the figure had before its new action.
  if (unit.state != kUnitFree) {
    if (shown == nullptr) {
      logOnce(g, "Do_Unit_Turn_: a troop picture the screen never loaded");
    } else if (g.e) {
      // The picture is shared between figures, so its frame has to be set immediately before each
      // draw.
      shown->CurrentFrame = std::clamp<int>(unit.frame, 0, frames - 1);
      if (auto r = engine::Draw(*g.e, unit.x, unit.y, *shown); !r) return r;
    }
  }
  // 5. Advance toward the enemy, never inside the middle strip.
  if (unit.state == kUnitMoving && (unit.x < 310 || unit.x > 330)) {
    // The flag depends on the defender alone but sets the pace of both sides. Without it a walking
    // figure moves one pixel every call; with it only on even frames, and armour skips frame 0 as
    // well, moving on 2, 4, 6 and so on.
    const bool d24 = defenderArmour24(g);
    bool step;
    if (unit.typ == kArmour)
      step = !d24 || (unit.frame % 2 == 0 && unit.frame >= 2);
    else
      step = unit.frame % 2 == 0 || !d24;
    if (step) unit.x = static_cast<std::int16_t>(unit.x + (unit.side == 0 ? 1 : -1));
  }
  // 6. The vertical step.
  doDeltaY(g, unit);
  return {};
}

// Makes sure a death has a visible cause. For each side the first dying figure nobody has aimed at
// gets an enemy shooter, preferring one already firing without a target, then a standing one, then
// a moving one. If there is no candidate, an explosion is queued on the victim instead.
void forceFiringPairs(Game& g) {
  groundCombatScreen& s = gcsOf(g);
  for (int side = 0; side < 2; ++side) {
    gcUnit* victim = nullptr;
    int victimSlot = 0;
    for (int j = 0; j < kUnitsPerSide && victim == nullptr; ++j) {
      gcUnit& t = s.units[u(side)][u(j)];
      if (t.state == kUnitDying && t.shot == 0) victim = &t, victimSlot = j;
    }
    if (victim == nullptr) continue;
    auto& others = s.units[u(1 - side)];
    gcUnit* shooter = nullptr;
    for (std::uint8_t want : {kUnitFiring, kUnitStanding, kUnitMoving}) {
      for (gcUnit& o : others) {
        if (o.state != want || (want == kUnitFiring && o.target != 0)) continue;
        // The figure earliest in its animation wins, as its frame is about to be reset; on a tie
        // the later slot is taken.
        if (shooter == nullptr || o.frame <= shooter->frame) shooter = &o;
      }
      if (shooter != nullptr) break;
    }
    if (shooter != nullptr) {
      shooter->state = kUnitFiring;
      shooter->frame = 0;
      shooter->target = 1 + kUnitsPerSide * side + victimSlot;
      victim->shot = 1;
    } else {
      queueFlic(g, victim->x + 15, victim->y + 15, s.explosion, true, true);
    }
  }
}

// Figures of classes below the force's current one are marked dying for both sides before anyone
// takes a turn, so side 0 can already aim at side 1's losses. Sorting waits until a side's turns
// are over, since swapping slots inside that loop could give one figure two turns and another
// none.
Result<void> drawTroops(Game& g) {
  groundCombatScreen& s = gcsOf(g);
  for (int side = 0; side < 2; ++side) {
    const groundForce& f = groundReplayForceOf(g, side);
    for (gcUnit& unit : s.units[u(side)])
      if (unit.state >= kUnitStanding && unit.typ < f.cls) die(unit);
  }
  for (int side = 0; side < 2; ++side) {
    for (gcUnit& unit : s.units[u(side)])
      if (auto r = doUnitTurn(g, unit); !r) return r;
    forceFiringPairs(g);
    reinforceUnits(g, side);
    resortUnits(g, side);
  }
  return {};
}

// Advances the battle by one round on every sixth count, for example at 12 and 18. In fast mode
// the loop fights round after round without waiting until a force is beaten, all within one frame.
// The first call only sets started, so the opening picture shows the troops before any fighting.
void groundReplayRounds(Game& g) {
  groundCombatScreen& s = gcsOf(g);
  do {
    ++s.ctr;
    if (bothFight(g) && s.started) {
      if (s.ctr % 6 == 0 || s.fast) groundCombatRound(g, *s.A, *s.B);
      if (!s.fast && g.e)
        if (auto r = engine::ReleaseTime(*g.e, 1); !r) logOnce(g, "ground replay: " + r.error().text());
    } else if (!s.started) {
      s.started = true;
    }
  } while (s.fast && bothFight(g));
}

Result<void> drawColonyCombatScreen(Game& g) {
  // Every path out of the drawing restores this value, and the rounds run only after that. Moving
  // groundReplayRounds before the restore would undo its draws and repeat the same random numbers.
  const std::uint32_t kept = g.state->Random.Get();
  if (g.e) {
    if (auto r = drawGroundBackdrop(g); !r) {
      g.state->Random.Set(kept);
      return r;
    }
  }
  Result<void> figures{};
  if (g.e) {
    g.e->V.SetWindow(0, 0, 639, 479);
    g.e->V.ClipOn();
  }
  figures = drawTroops(g);
  if (figures) figures = drawFlicQueue(g);
  // Clipping is switched off before the result is examined, so a failed draw doesn't leave it on.
  if (g.e) g.e->V.ClipOff();
  g.state->Random.Set(kept);
  if (!figures) return figures;
  groundReplayRounds(g);
  return {};
}

// A field over the full screen and a hot key let a click anywhere or that key count as input. The
// main loop clears the fields and adds them again each frame.
Result<void> gcAddFields(Game& g) {
  engine::Engine& e = *g.e;
  if (auto f = engine::AddHiddenField(e, 0, 0, 639, 479, eStr(g, 12), 0); !f) return fail(f.error());
  if (auto f = engine::AddHotKey(e, eStr(g, 135)); !f) return fail(f.error());
  return {};
}

Result<void> colonyCombatScreen(Game& g, const groundForce& attacker, const groundForce& defender,
                                std::uint32_t seed, int colony) {
  engine::Engine& e = *g.e;
  State& s = *g.state;
  g.ms->atLeastOneTacticalCombat = true;
  g.gcs = newRecord<groundCombatScreen>();
  groundCombatScreen& gs = *g.gcs;
  // The rounds change the forces, so the replay fights with its own copies and the caller's result
  // stays as it was. The guard below is declared later and so destroyed earlier, which clears gs.A
  // and gs.B while the copies still exist.
  groundForce a = attacker, b = defender;
  gs.A = &a;
  gs.B = &b;
  gs.colony = colony;
  colonyCombatPopup& popup = ccpOf(g);
  gs.ctr = popup.ctr;
  if (g.tc) g.tc->recordsLost = true;
  const engine::AutoFunction before = e.f.GetAutoFunction();
  colonyScreenState& cs = *g.cscr;
  // However the screen ends, the popup's counter and the screen's state go
  // back.
  struct Leave {
    Game& g;
    engine::AutoFunction before;
    ~Leave() {
      groundCombatScreen& gs = *g.gcs;
      ccpOf(g).ctr = gs.ctr;
      ccpOf(g).queue.clear();
      gs.showing = false;
      gs.A = gs.B = nullptr;
      g.cscr->usingPal = false;
      g.e->f.PutAutoFunction(before);
      g.e->f.DeactivateAutoFunction();
    }
  } leave{g, before};

  setColonyFontTo(g, 3);
  if (auto r = loadColonyScreenSeg(g); !r) return r;
  if (auto r = loadCombatAnims(g); !r) return r;
  const Colony& c = s.colony(colony);
  const Planet& p = s.planet(c.Planet);
  cs.usingPal = true;
  g.colonyHandle = colony;
  cs.planet = c.Planet;
  cs.starHandle = p.Star;
  cs.orbitN = p.Orbit;
  cs.valid = true;
  popup.queue.clear();
  // The invaded colony's own combat layout, then the top line read from it.
  if (auto r = makeBldgArrayForColony(g, colony, true); !r) return r;
  calcTopLine(g);
  spatterDownStartingTroops(g);

  engine::SetMouseList(e, engine::hiddenPointerList());
  if (auto r = engine::FastFadeOut(e); !r) return r;
  if (auto r = updateColonyPalette(g); !r) return r;
  if (auto r = engine::DarkenPalette(e, 100); !r) return r;
  cs.fields.fill(-1000);
  engine::ClearFields(e);
  if (auto r = gcAddFields(g); !r) return r;
  g.col->fullDraw = true;
  e.f.AssignAutoFunction([&g] { return drawColonyCombatScreen(g); }, 1);
  e.f.SetHelpList(helpListAt(g, kHelp, 3));
  e.V.SetPageOff();
  e.V.Fill(0, 0, 639, 479, 0);
  if (auto r = drawColonyCombatScreen(g); !r) return r;
  if (auto r = engine::DarkenPalette(e, 100); !r) return r;
  if (auto r = engine::TogglePages(e); !r) return r;
  if (auto r = engine::FastFadeIn(e); !r) return r;

  engine::SetMouseList(e, engine::defaultPointerList());
  e.V.SetRefreshStencil();
  engine::clearPressFlags(e);
  engine::SetInputDelay(e, 5);
  engine::MarkTime(e);
  if (auto r = engine::ReleaseTime(e, 16); !r) return r;

  // The seed is set only after the setup and opening draw, whose random numbers would otherwise
  // shift the sequence before the first round.
  s.Random.Set(seed);
  gs.showing = true;
  for (;;) {
    engine::MarkTime(e);
    playStreamingMusic(g, kMusic, -1, true);
    engine::ClearFields(e);
    if (auto r = gcAddFields(g); !r) return r;
    e.V.SetPageOff();
    if (auto r = drawColonyCombatScreen(g); !r) return r;
    if (auto r = engine::TogglePages(e); !r) return r;
    auto in = engine::getInput(e);
    if (!in) return fail(in.error());
    auto scanned = engine::ScanInput(e);
    if (!scanned) return fail(scanned.error());
    // The first input during the battle switches to fast mode, which settles it in the next frame.
    // A second input, or one after a force is beaten, leaves; the loop never ends by itself except
    // on an error.
    if (*in != 0) {
      if (gs.fast || over(g)) break;
      gs.fast = true;
    }
    if (g.fullDrawScreen) {
      g.col->fullDraw = true;
      g.fullDrawScreen = false;
      e.f.SetHelpList(helpListAt(g, kHelp, 3));
    }
    if (auto r = engine::ReleaseTime(e, 1); !r) return r;
  }
  playBackgroundMusic(g);
  for (int v = 1; v <= engine::soundState::kSlots; ++v) e.snd.StopSound(v);
  if (auto r = resetFieldMode(g); !r) return r;
  engine::ClearFields(e);
  e.f.DeactivateHelpList();
  g.currentScreen = g.returnScreen;
  return {};
}

Result<void> groundBattleReplay(Game& g, const combatResult& result, int colony) {
  // The replay fights the battle again from its seed; the game goes on
  // from where the real battle left the sequence.
  if (!g.e) return {};
  if (colony < 0 || colony >= g.state->NumColonies) {
    logOnce(g, fmt::format("Ground_Battle_Replay_: colony {} out of range; no replay", colony));
    return {};
  }
  // The result is held in r until the sequence is restored, so a replay that fails midway doesn't
  // disturb the game's random numbers either.
  const std::uint32_t kept = g.state->Random.Get();
  auto r = colonyCombatScreen(g, result.invasion[0], result.invasion[1], result.seed, colony);
  g.state->Random.Set(kept);
  return r;
}

}  // namespace starmantle::game
