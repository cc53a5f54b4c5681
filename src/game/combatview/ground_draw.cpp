/*
 * Draws the ground battle's screen and plays its weapon sounds: the colony backdrop, a summary box
 * for each force, the title, and the beam travelling from a figure to its target. The functions
 * share the record from gcsOf, where side 0 is force A, the attacker, and side 1 is force B, the
 * defender. loadCombatAnims fills that record with pictures recoloured for each player.
 * drawGroundBackdrop then paints everything when the colony screen's fullDraw flag is set, and
 * otherwise only the buildings and the title. Failures of pictures and printing are passed up as a
 * Result.
 */
#include "game/combatview/ground_draw.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "base/index.h"
#include "engine/engine.h"
#include "engine/text.h"
#include "game/colony/colony_draw.h"
#include "game/colony/colony_helpers.h"
#include "game/colony/colony_popups.h"
#include "game/colony/colony_screen.h"
#include "game/colony/colony_screen_state.h"
#include "game/combatview/beam_draw.h"
#include "game/combatview/bolt.h"
#include "game/combatview/colony_popup.h"
#include "game/combatview/ground_replay.h"
#include "game/core/box_draw.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/main_menu.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/report/services.h"
#include "game/turn/rules_common.h"
#include "game/turn/turn_rebellion.h"
#include "gfx/picture.h"

namespace starmantle::game {

namespace {

constexpr std::uint32_t kColgcbtName = 0x1829FD;
constexpr std::uint32_t kColonyName = 0x182979;
constexpr std::uint32_t kBodyColours = 0x1828D3;
// Both colour tables have 8 bytes for each player colour, but only the first 4 of a row are used
// here. This table starts 64 bytes after the body colours, which leaves room there for colours 0
// to 7.
constexpr std::uint32_t kTrimColours = 0x182913;
constexpr std::uint32_t kValueMarkup = 0x179F40;
constexpr std::uint32_t kLabelMarkup = 0x179F43;
constexpr std::uint32_t kGroundDrawTroopLineLanguage4 = 0x179DBC;
// Pictures are stored in this player colour, so a player who has it needs no replacement.
constexpr int kUnrecolouredColour = 2;
constexpr int kHitSound = 28;
constexpr int kArmourHitSound = 30;

std::string upper(std::string s) {
  for (char& ch : s)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return s;
}

// A player number out of range knows nothing, so callers may pass -1 for a force that is not
// there.
bool knowsApp(Game& g, int player, int app) {
  return player >= 0 && player < kMaxPlayers && knows(g.state->player(player), app);
}

std::string raceNameOf(Game& g, int player) {
  if (player < 0 || player >= kMaxPlayers) return {};
  return save::CString(g.state->player(player).RaceName);
}

bool groundDrawSoundsOn(Game& g) { return g.e && g.settings.Data[17] != 0; }

// The five figure states' pictures of a set: state s takes entry base +
// this[s - 1].
constexpr std::array<int, 5> kStateEntry = {1, 4, 2, 0, 3};

// Loads the five state pictures of one set, leaving state s at index s - 1. With base 10, state 2
// comes from entry 14. A picture that is absent without an error leaves an empty pointer, so users
// of a set must test for null. After an error the array may be partly filled.
Result<void> loadSet(Game& g, const std::string& archive, int base, int player,
                     std::array<std::shared_ptr<gfx::Picture>, 5>& into) {
  for (int m = 0; m < 5; ++m) {
    auto p = picture(g, archive, base + kStateEntry[u(m)]);
    if (!p) return fail(p.error());
    // The recolouring changes the picture itself. The attacker's entries and the defender's do not
    // overlap, so one side's colours do not reach the other's figures.
    if (*p) replaceColgcbtColors(g, **p, player);
    into[u(m)] = *p;
  }
  return {};
}

// The ground weapons that have beams: code, length, sound and the bolt's
// base, span, chance, jitter, low, high, (unused), stripes, phase, boost.
struct beamRow {
  int code, length, sound;
  std::array<int, 10> bolt;
};
// Searched by code, so the order of the rows is free. The order of the ten bolt numbers is not:
// drawCGCBTBeam hands them on by index.
constexpr std::array<beamRow, 5> kBeams = {{
    {73, 70, 9, {183, 11, 40, 4, 186, 189, 0, 0, 0, 0}},
    {101, 100, 1, {236, 4, 10, 1, 236, 239, 0, 1, 0, 0}},
    {128, 20, 19, {236, 4, 40, 2, 236, 239, 0, 1, 1, 1}},
    {138, 70, 13, {236, 4, 70, 2, 236, 239, 1, 0, 0, 1}},
    {145, 1, 12, {95, 11, 10, 2, 96, 104, 1, 0, 0, 1}},
}};

// Any side other than 0 means force B. Both forces must be set, since the pointer is followed
// without a test.
const groundForce& forceOf(Game& g, int side) { return side == 0 ? *gcsOf(g).A : *gcsOf(g).B; }

int weaponOf(Game& g, int side) { return forceOf(g, side).bonus.u8(9); }

int pictureWidth(Game& g, const gcUnit& unit) {
  const gfx::Picture* p = unitPicture(g, unit);
  return p != nullptr ? p->Width : 0;
}

}  // namespace

// Finds the beam of a weapon code; code 73, for example, gives length 70 and sound 9. An unlisted
// code is logged once and returns the structure's defaults, and drawCGCBTBeam draws only when
// coloured is set.
groundBeam groundBeamOf(Game& g, int code) {
  groundBeam out;
  for (const beamRow& row : kBeams) {
    if (row.code != code) continue;
    out.length = row.length;
    out.sound = row.sound;
    out.coloured = true;
    std::copy(row.bolt.begin(), row.bolt.end(), out.params);
    return out;
  }
  logOnce(g, fmt::format("ground replay: weapon code {} has no beam colours", code));
  return out;
}

void replaceColgcbtColors(Game& g, gfx::Picture& pic, int player) {
  if (player < 0 || player >= kMaxPlayers) return;
  const int c = g.state->player(player).Color;
  if (c == kUnrecolouredColour) return;
  // Eight bytes for each colour: colour 3 starts 24 bytes into either table.
  const auto off = 8 * static_cast<std::uint32_t>(c);
  const auto body = g.exe->bytes(kBodyColours + off, 8);
  const auto trim = g.exe->bytes(kTrimColours + off, 4);
  // Replaces palette entries 192 to 199 with the body colours, and below 232 to 235 with the trim.
  pic.ReplaceColorRange(ByteSpan(body.data(), body.size()), 192, 8);
  pic.ReplaceColorRange(ByteSpan(trim.data(), trim.size()), 232, 4);
}

// Must run before the figures are drawn. Stops at the first picture that fails and leaves what was
// loaded until then in the record.
Result<void> loadCombatAnims(Game& g) {
  groundCombatScreen& s = gcsOf(g);
  const std::string colgcbt = upper(g.exe->cstring(kColgcbtName));
  const std::string colony = upper(g.exe->cstring(kColonyName));
  auto explosion = picture(g, colony, 7);
  if (!explosion) return fail(explosion.error());
  s.explosion = *explosion;
  // A missing force counts as player 0, so the pictures can be loaded before both sides are known.
  const int att = s.A ? s.A->player : 0, def = s.B ? s.B->player : 0;
  std::array<std::shared_ptr<gfx::Picture>, 5> set;
  if (auto r = loadSet(g, colgcbt, 0, att, set); !r) return r;
  // Classes 1 to 3 hold pointers to the same pictures, so a change of CurrentFrame for one class
  // shows in the other two.
  for (int cls = 1; cls < 4; ++cls) s.anims[0][u(cls)] = set;
  // Reusing the array is harmless to the attacker's set: loading assigns new pointers, and the
  // copies above keep the old pictures alive.
  if (auto r = loadSet(g, colgcbt, 5, def, set); !r) return r;
  for (int cls = 1; cls < 4; ++cls) s.anims[1][u(cls)] = set;
  // Only the defender has pictures for class 0. The set depends on whether the defender knows
  // application 24: entries 15 to 19 if so, 10 to 14 if not.
  if (auto r = loadSet(g, colgcbt, knowsApp(g, def, 24) ? 15 : 10, def, s.anims[1][0]); !r)
    return r;
  s.anims[0][0] = {};
  auto heart = picture(g, colgcbt, 20);
  if (!heart) return fail(heart.error());
  s.heart = *heart;
  auto frame = picture(g, colgcbt, 21);
  if (!frame) return fail(frame.error());
  s.frame = *frame;
  return {};
}

// Prints one column for each troop class that still has troops: figure, count with name, hits and
// strength. x0 is the left edge of the box.
Result<void> gcTroopTotals(Game& g, int x0, const groundForce& force) {
  engine::Engine& e = *g.e;
  groundCombatScreen& s = gcsOf(g);
  int k = 0;
  for (int j = 0; j < 4; ++j)
    if (force.count[u(j)] != 0) ++k;
  const int race =
      force.player >= 0 && force.player < kMaxPlayers ? g.state->player(force.player).Race : 0;
  const int attacker = s.A ? s.A->player : force.player;
  int i = 0;
  for (int j = 0; j < 4; ++j) {
    if (force.count[u(j)] == 0) continue;
    ++i;
    // Spreads the k columns evenly over 261 pixels: with two classes the step is 87, giving x0 +
    // 87 and x0 + 174. The division cannot fail with no class left, because of the + 1.
    const int c = x0 + i * (261 / (k + 1));
    setColonyFontToPlayer(g, 1, attacker);
    const std::int64_t strength = force.strength[u(j)] - force.bonus.s8(15);
    if (auto r = e.text->PrintCentered(c, 176, fmtE(g, 13, {CArg{strength}})); !r) return r;
    const int hits = force.hits[u(j)];
    // Message 22 serves up to one hit and message 23 serves more, for singular and plural.
    if (auto r = e.text->PrintCentered(c, 167, fmtE(g, hits <= 1 ? 22 : 23, {CArg{hits}})); !r)
      return r;
    const std::string name = playerTroopName(g, force.player, j);
    const std::int64_t count = force.count[u(j)];
    // Language 4 puts the name before the count, the others the count before the name, hence two
    // argument orders.
    const std::string line =
        g.settings.Data[210] == 4
            ? cSprintf(cFormat(g.exe->cstring(kGroundDrawTroopLineLanguage4)), {name, CArg{count}})
            : fmtE(g, 14, {CArg{count}, name});
    if (auto r = e.text->PrintCentered(c, 158, line); !r) return r;
    auto pic = playerTroopAnim(g, force.player, j, race);
    if (!pic) return fail(pic.error());
    if (*pic) {
      (*pic)->CurrentFrame = 0;
      // The figure stands on y 157, just above its text line at 158.
      if (auto r = drawBottomCentered(g, c, 157, **pic); !r) return r;
    }
  }
  if (k != s.lastShown) {
    s.lastShown = static_cast<std::int16_t>(k);
    if (g.col) g.col->fullDraw = true;
  }
  return {};
}

Result<void> drawSummaryBox(Game& g, int side) {
  engine::Engine& e = *g.e;
  groundCombatScreen& s = gcsOf(g);
  const groundForce& f = forceOf(g, side);
  const int x = side == 0 ? 1 : 378;
  // The darkening comes first, because the frame and the text are drawn over the same area.
  darkenFill(e, side == 0 ? 2 : 379, 41, side == 0 ? 259 : 638, 184);
  if (s.frame) {
    s.frame->CurrentFrame = 0;
    if (auto r = engine::Draw(e, x, 40, *s.frame); !r) return r;
  }
  setColonyFontToPlayer(g, 2, f.player);
  if (auto r = e.text->PrintCentered(side == 0 ? 130 : 508, 50, eStr(g, side == 0 ? 187 : 256)); !r)
    return r;
  int n = 0;
  const std::string left = g.exe->cstring(kLabelMarkup), right = g.exe->cstring(kValueMarkup);
  // Passed to both summaries below, which share the counter n, so the racial lines continue under
  // the others. The first line is at y 61, the next at 72, and so on by 11.
  const summaryPrint print = [&](const std::string& label, std::int16_t value) -> Result<void> {
    ++n;
    const std::string text = fmtE(g, 75, {left, label, right, CArg{value}});
    return printFormattedParagraph(g, side == 0 ? 10 : 387, 50 + 11 * n, 243, text, 0);
  };
  if (auto r = bestSummary(g, f, print); !r) return r;
  if (auto r = raceSummary(g, f, print); !r) return r;
  return gcTroopTotals(g, x, f);
}

Result<void> drawGroundSummary(Game& g) {
  engine::Engine& e = *g.e;
  groundCombatScreen& s = gcsOf(g);
  const State& st = *g.state;
  setColonyFontTo(g, 4);
  // Looks for any class with troops left: message 62 is used if the attacker has some, message 61
  // if none.
  bool attackerLeft = false;
  for (int j = 0; j < 4; ++j) attackerLeft = attackerLeft || s.A->count[u(j)] != 0;
  const std::string planet = planetName(g, st.colony(s.colony).Planet);
  return e.text->PrintCentered(
      319, 10, fmtE(g, attackerLeft ? 62 : 61, {planet, raceNameOf(g, s.A->player)}));
}

// Draws one frame onto the off page. Both forces and the colony record must be set.
Result<void> drawGroundBackdrop(Game& g) {
  engine::Engine& e = *g.e;
  groundCombatScreen& s = gcsOf(g);
  const State& st = *g.state;
  // Read once at the start, because drawing the summary boxes can set the flag again while this
  // frame is being drawn.
  const bool full = g.col->fullDraw;
  e.V.SetPageOff();
  if (full) {
    e.V.Fill(0, 0, 639, 479, 0);
    // Picture 1 goes down first and picture 0 over it.
    for (int code : {1, 0}) {
      auto pic = cAnimsColony(g, code);
      if (!pic) return fail(pic.error());
      if (*pic) {
        (*pic)->CurrentFrame = 0;
        if (auto r = engine::Draw(e, 0, 0, **pic); !r) return r;
      }
    }
  }
  setColonyFontTo(g, 1);
  if (full) {
    if (auto r = drawSummaryBox(g, 0); !r) return r;
    if (auto r = drawSummaryBox(g, 1); !r) return r;
  }
  setColonyFontTo(g, 1);
  if (auto r = drawColonyBldgs(g); !r) return r;
  if (full) {
    // The page is saved after the boxes and buildings but before the title, so the saved
    // background does not contain the title, which changes when the battle ends.
    e.V.CopyOffToBack();
    e.V.SetRefreshStencil();
    g.col->fullDraw = false;
  }
  setColonyFontTo(g, 3);
  // While both sides still have a class in the fight the title names the planet and the attacker;
  // once either has none, the result is shown instead.
  if (s.A->cls < kNoClass && s.B->cls < kNoClass) {
    const std::string planet = planetName(g, st.colony(s.colony).Planet);
    return e.text->PrintCentered(319, 10, fmtE(g, 47, {planet, raceNameOf(g, s.A->player)}));
  }
  if (auto r = drawGroundSummary(g); !r) return r;
  // The first frame with the result asks for one more full redraw. This has to follow the clearing
  // of the flag above, or the request would be lost.
  if (!s.titleChanged) {
    s.titleChanged = true;
    g.col->fullDraw = true;
  }
  return {};
}

// The muzzle's distance from the figure's top left corner. A figure with an invalid side or class
// gives no value, and drawUnitBeam then draws nothing.
offsetPair firepointOffsets(Game& g, const gcUnit& unit) {
  const bool d = knowsApp(g, gcsOf(g).B ? gcsOf(g).B->player : -1, 24);
  const int w = pictureWidth(g, unit);
  if (unit.side > 1 || unit.typ < 0 || unit.typ > 3) {
    logOnce(g, "ground replay: a figure of no side or class has no firing point");
    return std::nullopt;
  }
  if (unit.typ != kArmour) return std::pair{16, 19};
  // The attacker's armour is measured from the picture's right edge and the defender's from the
  // left, as they face each other. At width 40 the attacker fires from x 31 or 30, depending on
  // application 24.
  if (unit.side == 0) return d ? std::pair{w - 9, 13} : std::pair{w - 10, 20};
  return d ? std::pair{9, 13} : std::pair{10, 20};
}

offsetPair targetOffsets(Game& g, const gcUnit& t) {
  const bool d = knowsApp(g, gcsOf(g).B ? gcsOf(g).B->player : -1, 24);
  const int w = pictureWidth(g, t);
  if (t.side > 1 || t.typ < 0 || t.typ > 3) {
    logOnce(g, "ground replay: a figure of no side or class has no target point");
    return std::nullopt;
  }
  if (t.typ != kArmour) return t.side == 0 ? std::pair{14, 18} : std::pair{10, 18};
  if (t.side == 0) return d ? std::pair{w - 15, 14} : std::pair{w - 22, 26};
  if (d) return std::pair{15, 14};
  // In the older armour set the figure's hit picture needs its own point, so the target's state
  // must be up to date before the beam is drawn.
  return t.state == kUnitHit ? std::pair{14, 23} : std::pair{22, 26};
}

Result<void> drawUnitBeam(Game& g, gcUnit& unit) {
  gcUnit* t = unitByTarget(g, unit.target);
  if (t == nullptr) return {};
  const offsetPair from = firepointOffsets(g, unit);
  const offsetPair to = targetOffsets(g, *t);
  if (!from || !to) return {};
  const int sx = unit.x + from->first, sy = unit.y + from->second;
  const int ex = t->x + to->first, ey = t->y + to->second;
  // The length of the path in steps is the longer of its two axis distances.
  const int m = std::max(std::abs(ex - sx), std::abs(ey - sy));
  const groundBeam beam = groundBeamOf(g, weaponOf(g, unit.side & 1));
  // The beam counter advances the rear end by a fifth of the path. With m = 203 and counter 3 it
  // is at 3 * 40 = 120, and a beam of length 70 has its front at 190.
  const int p = (m / 5) * unit.beam;
  int hx = sx, hy = sy, tx = sx, ty = sy;
  // Both points start at the muzzle and move toward the target, and the clamps stop them there. At
  // counter 4 the front would be at 230 and is held at 203, so the beam shortens as it arrives.
  quonInterpolateLine(hx, hy, ex, ey, std::clamp(p, 0, m));
  quonInterpolateLine(tx, ty, ex, ey, std::clamp(p + beam.length, 0, m));
  return drawCGCBTBeam(g, hx, hy, tx, ty, unit.side);
}

Result<void> drawCGCBTBeam(Game& g, int x1, int y1, int x2, int y2, int side) {
  // Both ends meet once the whole beam has reached the target, and then there is nothing to draw.
  if (x1 == x2 && y1 == y2) return {};
  const groundBeam beam = groundBeamOf(g, weaponOf(g, side & 1));
  if (!beam.coloured || x1 == x2 || y1 == y2 || !g.e) return {};
  const int* b = beam.params;  // b[6] is not used by a segment
  boltSegment(g, x1, y1, x2, y2, b[0], b[1], b[2], b[3], b[4], b[5], b[7], b[8], b[9]);
  return {};
}

void playUnitBeamSound(Game& g, gcUnit& unit) {
  // Reset first, so that with sounds off, or a weapon without one, the figure does not keep the
  // handle of an earlier sound.
  unit.beamSnd = 0;
  if (!groundDrawSoundsOn(g)) return;
  const groundBeam beam = groundBeamOf(g, weaponOf(g, unit.side & 1));
  if (beam.sound != 0) unit.beamSnd = zelPlaySound(g, beam.sound);
}

void playUnitHitSound(Game& g, const gcUnit& target) {
  if (!groundDrawSoundsOn(g)) return;
  // The target's state must be set before the call: dying armour gets its own sound, while armour
  // that is only hit sounds like the other classes.
  zelPlaySound(g,
               target.typ == kArmour && target.state == kUnitDying ? kArmourHitSound : kHitSound);
}

}  // namespace starmantle::game
