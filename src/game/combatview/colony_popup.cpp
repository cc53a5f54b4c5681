/*
 * Runs the colony combat popup from opening to answer. An entry point puts fresh data into the
 * game's one popup record, and the run function then loops over frames: rebuild the buttons, read
 * input, drop a bombardment hit if one is due, judge the field that was hit, draw. The data must
 * be set before the run starts, and the pictures loaded before the buttons, whose places depend on
 * the background's height. The bombing mode and the redraw flags carry decisions from one step or
 * frame to the next. The troop picture and name lookups at the end need no open popup.
 */
#include "game/combatview/colony_popup.h"

#include <algorithm>
#include <cstdlib>

#include "base/index.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "engine/glass.h"
#include "engine/remap.h"
#include "engine/text.h"
#include "game/colony/colony_draw.h"
#include "game/colony/colony_helpers.h"
#include "game/colony/colony_pop.h"
#include "game/combat/colony_aftermath.h"
#include "game/combat/services.h"
#include "game/core/box_draw.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/main_menu.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/galaxy/popup_frame.h"
#include "game/galaxy/services.h"
#include "game/report/services.h"
#include "game/turn/rules_common.h"
#include "game/turn/turn_bombing.h"
#include "game/turn/turn_rebellion.h"
#include "gfx/picture.h"

namespace starmantle::game {

namespace {

// Addresses in the exe image: names and the format are read with cstring, the two colour sets with
// classicColourSet.
constexpr std::uint32_t kMainPupsName = 0x182A61;
constexpr std::uint32_t kColony2Name = 0x182984;
constexpr std::uint32_t kRaceIconName = 0x1829A9;
constexpr std::uint32_t kTitleColours = 0xC6E5E;
constexpr std::uint32_t kTextColours = 0xC6E66;
constexpr std::uint32_t kTroopLineLanguage4 = 0x179E71;
constexpr int kPlanetsArchiveString = 223;
constexpr int kButtonSound = 40;
constexpr int kBioSound = 32;
constexpr int kExplosionSound = 24;
constexpr int kMindControlPick = 25;

// The first letter of an E string, the key of a button.
std::string hotKey(Game& g, int n) { return eStr(g, n).substr(0, 1); }

// Needs an engine as well as the setting, so without an engine playSound does nothing.
bool soundsOn(Game& g) { return g.e && g.settings.Data[17] != 0; }

void playSound(Game& g, int n) {
  if (soundsOn(g)) zelPlaySound(g, n);
}

// The target is overwritten only on success; a failed load leaves the earlier picture in place.
Result<void> loadPic(Game& g, picPtr& into, const std::string& archive, int entry) {
  auto p = picture(g, archive, entry);
  if (!p) return fail(p.error());
  into = std::move(*p);
  return {};
}

// A missing picture measures 0, so the layout sums still work without it.
int width(const picPtr& p) { return p ? p->Width : 0; }
int height(const picPtr& p) { return p ? p->Height : 0; }

// The frame is set back to 0 before drawing because it is stored in the picture, which others may
// share. A missing icon is skipped and is not an error.
Result<void> drawIcon(Game& g, int x, int y, const picPtr& p) {
  if (!p) return {};
  p->CurrentFrame = 0;
  return remapDraw(*g.e, x, y, *p);
}

// An index outside the player table counts as not having the pick.
bool hasMindControlPick(const State& s, int p) {
  return p >= 0 && p < kMaxPlayers && s.player(p).Picks[u(kMindControlPick)] != 0;
}

// The troop line of a defender: E string 14, or the classic "%s: %d" in
// language 4.
std::string troopLine(Game& g, int count, const std::string& name, bool defender) {
  // The two formats take their arguments in opposite order: name then count here, count then name
  // for E string 14.
  if (defender && g.settings.Data[210] == 4)
    return cSprintf(cFormat(g.exe->cstring(kTroopLineLanguage4)), {name, CArg{count}});
  return fmtE(g, 14, {CArg{count}, name});
}

// Clears showing on the error path too, so colonyCombatOptions lists nothing once the popup has
// returned.
Result<int> runPopup(Game& g, int state) {
  auto r = colonyCombatPopupRun(g, state);
  ccpOf(g).showing = false;
  return r;
}

}  // namespace

colonyCombatPopup& ccpOf(Game& g) {
  if (!g.ccp) g.ccp = newRecord<colonyCombatPopup>();
  return *g.ccp;
}

// forces[0] is the attacker and forces[1] the defender. The popup data keeps the address of the
// array, so it must live until this call returns.
Result<int> colonySelectionPopup(Game& g, const std::array<groundForce, 2>& forces,
                                 std::uint32_t seed, int colony, int estimate, bool converter) {
  engine::Engine& e = *g.e;
  // Runs the current screen's own draw function once and shows the result before the popup
  // replaces that function with its own.
  if (e.f.GetAutoFunction().fn) {
    if (auto r = e.f.GetAutoFunction().Run(); !r) return fail(r.error());
    if (auto r = engine::TogglePages(e); !r) return fail(r.error());
  }
  colonyCombatPopup& c = ccpOf(g);
  c.d = std::make_unique<ccpData>();
  updateCCPDisplayData(g, *c.d, forces, seed, colony, estimate, converter);
  return runPopup(g, 0);
}

// Both bomb and forces are held by address while the popup runs, and the loop writes its tallies
// into bomb.
Result<int> colonyBombingPopup(Game& g, bombHits& bomb, const std::array<groundForce, 2>& forces,
                               std::uint32_t seed, int colony, int estimate, bool converter) {
  colonyCombatPopup& c = ccpOf(g);
  c.d = std::make_unique<ccpData>();
  c.d->bomb = &bomb;
  updateCCPDisplayData(g, *c.d, forces, seed, colony, estimate, converter);
  // The refresh has just copied the full troop counts from forces, so the losses noted in bomb
  // must be taken off after it.
  c.d->defCount[1] = static_cast<std::int16_t>(c.d->defCount[1] - bomb.MarinesKilled);
  c.d->defCount[0] = static_cast<std::int16_t>(c.d->defCount[0] - bomb.ArmorKilled);
  g.mp->explodeOff = true;
  return runPopup(g, 1);
}

// Reads the colony afresh on each call, so population, buildings and shield follow the damage
// while bombing. It leaves d.bomb alone, and it resets defCount to the numbers in forces, so
// callers that bomb have to subtract the losses again.
void updateCCPDisplayData(Game& g, ccpData& d, const std::array<groundForce, 2>& forces,
                          std::uint32_t seed, int colony, int estimate, bool converter) {
  const State& s = *g.state;
  const Colony& c = s.colony(colony);
  d.colony = static_cast<std::int16_t>(colony);
  d.att = static_cast<std::int8_t>(forces[0].player);
  d.def = static_cast<std::int8_t>(forces[1].player);
  for (int k = 0; k < 4; ++k) {
    d.attCount[u(k)] = forces[0].count[u(k)];
    d.defCount[u(k)] = forces[1].count[u(k)];
  }
  d.conv = converter ? 1 : 0;
  d.pop = c.PopCount;
  // Entry 0 of the building table is left out of the count.
  d.bldgs = static_cast<std::int16_t>(
      std::count_if(c.Buildings.begin() + 1, c.Buildings.end(), [](std::uint8_t b) { return b != 0; }));
  d.shield = -1;
  // The first match in this order wins: with 24 and 28 both standing, 24 is shown.
  for (int b : {23, 24, 28}) {
    if (c.Buildings[u(b)] != 0) {
      d.shield = static_cast<std::int16_t>(b);
      break;
    }
  }
  d.inv = &forces;
  d.seed = seed;
  d.est = static_cast<std::int16_t>(estimate);
}

// Loads every picture the popup uses. The planet picture depends on the colony in the popup data,
// so that data should be set first; without it colony 0 is used.
Result<void> loadColonyCombatPopup(Game& g) {
  colonyCombatPopup& c = ccpOf(g);
  const std::string mainPups = g.exe->cstring(kMainPupsName);
  const std::string colony2 = g.exe->cstring(kColony2Name);
  const std::pair<picPtr*, int> fromMainPups[] = {
      {&c.convert, 53}, {&c.invade, 54}, {&c.bombard, 55}, {&c.halt, 60},
      {&c.bg, 78},      {&c.all, 79},    {&c.mind, 80},    {&c.noMind, 81},
      {&c.cancel, 82},
  };
  for (auto [pic, entry] : fromMainPups)
    if (auto r = loadPic(g, *pic, mainPups, entry); !r) return r;
  for (auto [pic, entry] : {std::pair{&c.bombIcon, 46}, {&c.bldgIcon, 47}, {&c.shield, 48}})
    if (auto r = loadPic(g, *pic, colony2, entry); !r) return r;
  if (auto r = loadPic(g, c.explode, mainPups, 61); !r) return r;
  if (auto r = loadPic(g, c.bio, mainPups, 73); !r) return r;
  return loadCombatColonyPictureToScreenSeg(g, c.d ? c.d->colony : 0);
}

Result<void> loadCombatColonyPictureToScreenSeg(Game& g, int colony) {
  colonyCombatPopup& c = ccpOf(g);
  const State& s = *g.state;
  const Planet& p = s.planet(s.colony(colony).Planet);
  const std::string archive = eStr(g, kPlanetsArchiveString);
  // Each climate has six consecutive entries, the size picking one and the last going to planet2.
  // Climate 2 with size 3 gives 6 * 2 + 3 = 15, and planet2 is entry 17.
  if (auto r = loadPic(g, c.planet, archive, 6 * p.Climate + p.Size); !r) return r;
  if (auto r = loadPic(g, c.planet2, archive, 6 * p.Climate + 5); !r) return r;
  // Here planet2 only supplies a palette. The glass remap colours are updated last, once the new
  // palette is in place.
  if (c.planet2 && (c.planet2->Mask & gfx::kHasPalette) != 0) {
    engine::Engine& e = *g.e;
    engine::setAnimationPalette(e, *c.planet2);
    e.V.refreshPalette();
    engine::ClearPaletteChanges(e, 0, 255);
    engine::UpdateGlassRemapColors(e);
  }
  return {};
}

// Failures are logged once and swallowed, so a missing picture does not stop the popup from
// drawing.
void ccpRemapColors(Game& g) {
  auto pic = cAnims(g, 13);
  if (!pic) {
    logOnce(g, "Ccp_Remap_Colors_: " + pic.error().text());
    return;
  }
  if (*pic && (*pic)->Palette) {
    if (auto r = engine::CalculatePictureRemapColors(*g.e, **pic); !r)
      logOnce(g, "Ccp_Remap_Colors_: " + r.error().text());
  }
}

// Stacks the offered buttons upward from the bottom, 25 pixels apart, in the order of the checks
// below. With the popup at y 50 and a background 300 high, Cancel sits at 311, the next button at
// 286 and the third at 261. Callers clear the old fields first, since all the ids are assigned
// anew.
Result<void> addColonyCombatFields(Game& g, int state, int mode) {
  engine::Engine& e = *g.e;
  colonyCombatPopup& c = ccpOf(g);
  const ccpData& d = *c.d;
  const std::int64_t x = g.mp->x + 221;
  const std::int64_t bottom = g.mp->y + height(c.bg) - 39;
  const std::string label = eStr(g, 12);
  int slot = 0;
  auto button = [&](std::int64_t& field, const picPtr& pic, int key) -> Result<void> {
    auto f = engine::AddButtonField(e, x, bottom - 25 * slot, label, pic.get(), hotKey(g, key),
                                    kButtonSound);
    if (!f) return fail(f.error());
    field = *f;
    // Counted only for a button that was really added, so one that is not offered leaves no gap.
    ++slot;
    return {};
  };
  // Without this reset, a button not offered this time would keep its old id and could match
  // another field.
  c.cancelF = c.invadeF = c.bombardF = c.convertF = c.mindF = c.allF = c.haltF = c.resumeF =
      kNoCcpField;
  if (auto r = button(c.cancelF, c.cancel, 135); !r) return r;
  // Resume is offered even with an estimate of 0, while Halt and All need at least 1. In the modes
  // kBombAll and kBombDone none of the three appears.
  if (state == 1) {
    if (d.est >= 0 && mode == kBombHalted && d.pop > 0)
      if (auto r = button(c.resumeF, c.bombard, 193); !r) return r;
    if (d.est >= 1 && mode == kBombDrop && d.pop >= 1)
      if (auto r = button(c.haltF, c.halt, 316); !r) return r;
    if (d.est >= 1 && (mode == kBombDrop || mode == kBombHalted) && d.pop >= 1)
      if (auto r = button(c.allF, c.all, 166); !r) return r;
  }
  const bool bombard = state == 0 && d.est >= 0 && d.pop >= 1;
  if (bombard) {
    if (auto r = button(c.bombardF, c.bombard, 193); !r) return r;
  } else if (c.hadBombard) {
    // Happens once, in the round where Bombard disappears, because hadBombard is updated straight
    // after.
    engine::SetInputDelay(e, 3);
  }
  c.hadBombard = bombard;
  if (d.attCount[1] >= 1 && d.pop >= 1)
    if (auto r = button(c.invadeF, c.invade, 327); !r) return r;
  if (hasMindControlPick(*g.state, d.att) && d.pop >= 1) {
    // The button appears even when control would be refused, only with another picture, so that a
    // click can explain the refusal.
    const bool can = playerCanMindControlColony(g, d.att, d.colony);
    if (auto r = button(c.mindF, can ? c.mind : c.noMind, 365); !r) return r;
  }
  if (d.conv != 0 && d.pop >= 1)
    if (auto r = button(c.convertF, c.convert, 251); !r) return r;
  // Covers the whole 640 by 480 screen. Its id is not kept, so evaluateColonyCombatInput finds no
  // match for it and answers 0.
  auto hidden = engine::AddHiddenField(e, 0, 0, 639, 479, eStr(g, 12), 0);
  if (!hidden) return fail(hidden.error());
  return {};
}

// The refusal code doubles as the number of the E string that explains it; 0 means allowed.
Result<bool> playerCanMindControlColonyWithHelp(Game& g, int player, int colony) {
  const int why = mindControlRefusal(g, player, colony);
  if (why == 0) return true;
  if (auto r = doTextBox(g, std::nullopt, eStr(g, why), 0); !r) return fail(r.error());
  return false;
}

// A positive field is a button chosen, and the same id negated asks for its help: if Cancel is 7,
// then 7 leaves with -1 and -7 opens the help text. An answer of 0 with done unset keeps the loop
// running, which is also how the bombing buttons work: they only change mode.
Result<int> evaluateColonyCombatInput(Game& g, std::int64_t field, bool& done,
                                      std::int16_t& mode) {
  colonyCombatPopup& c = ccpOf(g);
  const ccpData& d = *c.d;
  if (field == 0) return 0;
  auto help = [&](int title, int text) -> Result<int> {
    if (auto r = doTextBox(g, eStr(g, title), eStr(g, text), 0); !r) return fail(r.error());
    // The box was drawn over the popup, so the whole popup has to be drawn again.
    g.fullDrawScreen = true;
    return 0;
  };
  // Absent buttons hold -1000, which negated would be 1000, a possible field value. The f > 0 test
  // keeps them from matching either way.
  auto is = [field](std::int64_t f) { return f != kNoCcpField && f > 0 && field == f; };
  auto right = [field](std::int64_t f) { return f != kNoCcpField && f > 0 && field == -f; };
  if (is(c.cancelF)) {
    done = true;
    return -1;
  }
  if (is(c.invadeF)) {
    done = true;
    return 3;
  }
  if (is(c.bombardF)) {
    done = true;
    g.mp->noFlicker = true;
    return 2;
  }
  if (is(c.convertF)) {
    done = true;
    return 1;
  }
  if (is(c.mindF)) {
    // Asked again at the click. On a refusal the reason has been shown by now and the popup stays
    // open.
    auto can = playerCanMindControlColonyWithHelp(g, d.att, d.colony);
    if (!can) return fail(can.error());
    if (*can) {
      done = true;
      return 4;
    }
    g.fullDrawScreen = true;
    return 0;
  }
  if (is(c.allF)) {
    // Nothing drops yet: the loop calls applyNextBombHit before this function, so the rest falls
    // in a later frame.
    mode = kBombAll;
    g.fullDrawScreen = true;
    return 0;
  }
  if (is(c.haltF)) {
    mode = kBombHalted;
    g.fullDrawScreen = true;
    return 0;
  }
  if (is(c.resumeF)) {
    mode = kBombDrop;
    engine::SetInputDelay(*g.e, 1);
    engine::MarkTime(*g.e);
    return 0;
  }
  if (right(c.cancelF)) return help(386, 608);
  if (right(c.invadeF)) return help(336, 609);
  if (right(c.bombardF)) return help(205, 610);
  if (right(c.convertF)) return help(264, 611);
  if (right(c.mindF)) {
    auto can = playerCanMindControlColonyWithHelp(g, d.att, d.colony);
    if (!can) return fail(can.error());
    // Only an allowed mind control gets the general help; otherwise the refusal box has already
    // served as the answer.
    if (*can) return help(373, 612);
    g.fullDrawScreen = true;
    return 0;
  }
  if (right(c.allF)) return help(276, 613);
  if (right(c.haltF)) return help(217, 614);
  return 0;
}

// Once kMaxFlics entries wait, further ones are silently dropped. Many entries may share one
// picture, since each counts its own frames.
void queueFlic(Game& g, int x, int y, picPtr pic, bool once, bool clip) {
  colonyCombatPopup& c = ccpOf(g);
  if (c.queue.size() >= kMaxFlics) return;
  flicEntry f;
  f.x = static_cast<std::int16_t>(x);
  f.y = static_cast<std::int16_t>(y);
  f.pic = std::move(pic);
  f.once = once ? 1 : 0;
  f.clip = clip ? 1 : 0;
  c.queue.push_back(std::move(f));
}

// Works only on every fifth frame. In kBombDrop one step lands per call, while kBombAll loops
// until nothing is left. Biological hits go first, then bombs. The positions are drawn from the
// generator that the run seeded, so adding, removing or reordering a draw shifts all later ones.
void applyNextBombHit(Game& g, std::int16_t& mode, int& hitsLeft, int& bioLeft) {
  colonyCombatPopup& c = ccpOf(g);
  if (mode == kBombHalted || mode == kBombDone || c.ctr % 5 != 0 || !c.d || !c.d->bomb) return;
  ccpData& d = *c.d;
  State& s = *g.state;
  const int px = static_cast<int>(g.mp->x), py = static_cast<int>(g.mp->y);
  // The popup's centre less 15 pixels: with py 50 and a height of 300 this is (100 + 300 - 30) / 2
  // = 185, against a centre of 200.
  const int gy = (2 * py + height(c.bg) - 30) / 2;
  const int hx = (2 * px + width(c.bg) - 30) / 2;
  do {
    // Out of hits: kBombDone makes later calls return at once and takes the bombing buttons away.
    if (hitsLeft + bioLeft <= 0) {
      if (mode == kBombAll) {
        bioLeft = 0;
        d.est = 0;
      }
      mode = kBombDone;
      return;
    }
    if (bioLeft > 0) {
      resolveBiologicalHit(g, d.colony, *d.bomb);
      --bioLeft;
      --d.est;
      const int r1 = static_cast<int>(s.Random.Random(40));
      const int y = gy + r1 - 20;
      const int r2 = static_cast<int>(s.Random.Random(40));
      const int x = hx + r2 - 20;
      queueFlic(g, x, y, c.bio, true, false);
      playSound(g, kBioSound);
    } else {
      // The return value is the number of hits used up. With 12 left and 7 used, 5 remain, the
      // estimate falls by 7 and five explosions show, the cap. If the next call uses all 5, one
      // explosion shows.
      const int used = resolveBombHit(g, d.colony, *d.bomb, hitsLeft);
      int explosions = 0;
      if (used == 0) {
        // Giving up the remaining hits guarantees that the kBombAll loop ends even when a call
        // uses none.
        hitsLeft = 0;
      } else if (used == hitsLeft) {
        d.est = static_cast<std::int16_t>(d.est - hitsLeft);
        hitsLeft = 0;
        explosions = 1;
      } else {
        hitsLeft -= used;
        d.est = static_cast<std::int16_t>(d.est - used);
        explosions = std::min(used, 5);
      }
      // Half the spread of the explosions, used for both axes. A planet 200 wide and an explosion
      // 60 wide give |100 - 60| = 40, so each offset is a draw from Random(80) less 40. At 0 the
      // draw is skipped, so Random is not asked for an empty range.
      const int t = std::abs(width(c.planet) / 2 - width(c.explode));
      for (int k = 0; k < explosions; ++k) {
        const int r1 = t > 0 ? static_cast<int>(s.Random.Random(static_cast<std::uint32_t>(2 * t))) : 1;
        const int r2 = t > 0 ? static_cast<int>(s.Random.Random(static_cast<std::uint32_t>(2 * t))) : 1;
        queueFlic(g, hx + r2 - t, gy + r1 - t, c.explode, true, false);
        playSound(g, kExplosionSound);
      }
    }
    // The refresh overwrites est, so the countdown is handed back in. It also restores the full
    // troop counts, which is why the running totals of losses can be subtracted each time without
    // counting twice.
    const std::int16_t est = d.est;
    updateCCPDisplayData(g, d, *d.inv, d.seed, d.colony, est, d.conv != 0);
    d.defCount[1] = static_cast<std::int16_t>(d.defCount[1] - d.bomb->MarinesKilled);
    d.defCount[0] = static_cast<std::int16_t>(d.defCount[0] - d.bomb->ArmorKilled);
    g.fullDrawScreen = true;
  } while (mode == kBombAll);
}

// Draws each entry and moves it on by one frame. Without an engine nothing is drawn, but the
// entries still advance and expire. An entry without a picture has 0 frames, so a one-time entry
// leaves the queue on its first pass.
Result<void> drawFlicQueue(Game& g) {
  colonyCombatPopup& c = ccpOf(g);
  engine::Engine* e = g.e.get();
  for (std::size_t i = 0; i < c.queue.size();) {
    flicEntry& f = c.queue[i];
    const int frames = f.pic ? f.pic->Frames : 0;
    if (e && f.pic) {
      // The frame is set just before each draw because several entries can share the picture. The
      // outer max turns the -1 of a picture without frames into 0.
      f.pic->CurrentFrame = std::max(0, std::min<int>(f.frame, frames - 1));
      if (f.clip != 0) {
        e->V.SetWindow(0, 0, 639, 479);
        e->V.ClipOn();
      }
      auto r = engine::Draw(*e, f.x, f.y, *f.pic);
      // Switched off before the result is checked, so a failed draw does not leave clipping on.
      if (f.clip != 0) e->V.ClipOff();
      if (!r) return r;
    }
    ++f.frame;
    if (f.frame >= frames) {
      if (f.once != 0) {
        c.queue.erase(c.queue.begin() + static_cast<std::ptrdiff_t>(i));
        // The next entry has moved into this index, so i must not advance.
        continue;
      }
      f.frame = 0;
    }
    ++i;
  }
  return {};
}

// Serves both as the engine's auto function and as the loop's own draw step. The background,
// planet and title are drawn only when a redraw flag is set; the text lines and animations are
// drawn on every call.
Result<void> drawColonyCombatPopup(Game& g) {
  engine::Engine& e = *g.e;
  colonyCombatPopup& c = ccpOf(g);
  if (!c.d) return {};
  const ccpData& d = *c.d;
  const State& s = *g.state;
  if (auto r = engine::ReleaseTime(e, 1); !r) return r;
  engine::MarkTime(e);
  const int x = static_cast<int>(g.mp->x), y = static_cast<int>(g.mp->y);
  const int w = width(c.bg), h = height(c.bg);
  const auto textColours = classicColourSet(g, kTextColours);
  const int planet = s.colony(d.colony).Planet;
  if (g.mp->fullDraw || g.fullDrawScreen) {
    if (auto r = mainpupsTestedExecuteAutofunction(g); !r) return r;
    // Only the popup's inner area: the screen around it stays.
    e.V.Fill(x + 5, y + 5, x + w - 5, y + h - 5, 0);
    if (c.bg) {
      c.bg->CurrentFrame = 0;
      if (auto r = engine::Draw(e, x, y, *c.bg); !r) return r;
    }
    if (c.planet) {
      c.planet->CurrentFrame = 0;
      // Centred on the popup: with x 100, width 300 and a planet 200 wide, the left edge is 250 -
      // 100 = 150.
      if (auto r = engine::Draw(e, (2 * x + w) / 2 - c.planet->Width / 2,
                                (2 * y + h) / 2 - c.planet->Height / 2, *c.planet);
          !r)
        return r;
    }
    ccpRemapColors(g);
    e.text->P.SetStyleShadow(3, classicColourSet(g, kTitleColours), 0);
    if (auto r = e.text->PrintCentered((2 * x + w) / 2, y + 20,
                                       fmtE(g, 458, {planetName(g, planet)}));
        !r)
      return r;
    // Copied before the lines and animations are drawn, so the back page holds only the parts that
    // do not change from frame to frame.
    e.V.CopyOffToBack();
    g.mp->fullDraw = false;
    g.fullDrawScreen = false;
  }
  e.text->P.SetStyleShadow(1, textColours, 1);
  // Advances only when a line is printed, so the list closes up: the first line is at y + 50, the
  // next at y + 80, whatever is missing.
  int row = 0;
  auto left = [&](const picPtr& icon, const std::string& text) -> Result<void> {
    const int ly = y + 50 + 30 * row++;
    if (auto r = drawIcon(g, x + 20, ly, icon); !r) return r;
    return e.text->Print(x + 55, ly, text);
  };
  if (d.bldgs > 0)
    if (auto r = left(c.bldgIcon, fmtE(g, 19, {CArg{d.bldgs}})); !r) return r;
  if (d.shield != -1) {
    auto name = crBuildingName(g, d.shield);
    if (!name) return fail(name.error());
    if (auto r = left(c.shield, fmtE(g, 70, {*name})); !r) return r;
  }
  const int defRace = d.def >= 0 && d.def < kMaxPlayers ? s.player(d.def).Race : 0;
  if (d.pop > 0) {
    // The first colonist's job picks the picture for the whole population; it is read only when
    // there is one.
    const int job = s.colony(d.colony).Colonists[0].Job();
    auto pic = peopleAnim(g, job, 2, defRace);
    if (!pic) return fail(pic.error());
    if (auto r = left(*pic, fmtE(g, 20, {CArg{d.pop}})); !r) return r;
  }
  // Marines are listed above armour. Militia and rebels get no line here.
  for (int cls : {1, 0}) {
    const int n = d.defCount[u(cls)];
    if (n <= 0) continue;
    auto pic = playerTroopAnim(g, d.def, cls, defRace);
    if (!pic) return fail(pic.error());
    if (auto r = left(*pic, troopLine(g, n, playerTroopName(g, d.def, cls), true)); !r) return r;
  }
  int rightRow = 0;
  auto rightLine = [&](const picPtr& icon, const std::string& text) -> Result<void> {
    const int ry = y + 50 + 30 * rightRow++;
    if (auto r = drawIcon(g, x + w - 40, ry, icon); !r) return r;
    return e.text->PrintRight(x + w - 45, ry, text);
  };
  if (d.attCount[1] >= 1) {
    const int attRace = d.att >= 0 && d.att < kMaxPlayers ? s.player(d.att).Race : 0;
    auto pic = playerTroopAnim(g, d.att, 1, attRace);
    if (!pic) return fail(pic.error());
    if (auto r = rightLine(*pic, troopLine(g, d.attCount[1], playerTroopName(g, d.att, 1), false));
        !r)
      return r;
  }
  // An estimate of -1 hides the line; 0 is still shown.
  if (d.est >= 0)
    if (auto r = rightLine(c.bombIcon, fmtE(g, c.state == 1 ? 18 : 21, {CArg{d.est}})); !r)
      return r;
  return drawFlicQueue(g);
}

// Requires c.d to be set. It opens the popup, loops until evaluateColonyCombatInput sets done,
// closes it and returns the last answer.
Result<int> colonyCombatPopupRun(Game& g, int state) {
  engine::Engine& e = *g.e;
  colonyCombatPopup& c = ccpOf(g);
  mainPopups& mp = *g.mp;
  c.ctr = 0;
  c.state = static_cast<std::int16_t>(state);
  c.hadBombard = false;
  mp.lastScanned = -1;
  if (auto r = engine::LoadPalette(e, 0, 0, 255); !r) return fail(r.error());
  engine::ClearPaletteChanges(e, 0, 255);
  e.text->P.SetStyleShadow(1, classicColourSet(g, kTextColours), 1);
  // Must come before doPopupSetup, which is passed the background picture by reference.
  if (auto r = loadColonyCombatPopup(g); !r) return fail(r.error());
  c.queue.clear();
  ccpRemapColors(g);
  const int star = g.state->planet(g.state->colony(c.d->colony).Planet).Star;
  if (auto r = doPopupSetup(g, star, *c.bg); !r) return fail(r.error());
  e.f.AssignAutoFunction([&g] { return drawColonyCombatPopup(g); }, 1);
  // However the popup ends, it is closed and no longer running.
  struct Close {
    Game& g;
    // Cleared on the normal way out, which does its own cleanup; an early error return leaves it
    // set, so the destructor closes the popup.
    bool open = true;
    ~Close() {
      ccpOf(g).queue.clear();
      ccpOf(g).showing = false;
      if (open) doPopupCleanup(g);
    }
  } close{g};
  // The loop restores the field state from this entry before it rebuilds the buttons in each
  // round.
  mp.fieldSaves.push_back(engine::SaveFieldStats(e));
  engine::ClearFields(e);
  std::int16_t mode = kBombDrop;
  if (auto r = addColonyCombatFields(g, state, mode); !r) return fail(r.error());
  if (auto r = drawColonyCombatPopup(g); !r) return fail(r.error());
  if (auto r = engine::TogglePages(e); !r) return fail(r.error());
  e.V.SetRefreshStencil();
  if (state == 1 && c.d->bomb) {
    bombHits& b = *c.d->bomb;
    // The hits are copied to be counted down, leaving Hits and BioHits in bomb unchanged, while
    // the results start from zero and build up as the hits land.
    c.hitsLeft = b.Hits;
    c.bioLeft = b.BioHits;
    b.MarinesKilled = b.ArmorKilled = b.PopKilled = b.BioPopKilled = 0;
    b.Destroyed.fill(0);
    b.Hit = b.Emptied = 0;
  }
  // Seeded after the opening draw, so random numbers used while opening do not move the sequence
  // the bombing starts from.
  g.state->Random.Set(c.d->seed);
  c.bombing = 0;
  c.showing = true;
  bool done = false;
  int answer = 0;
  while (!done) {
    g.fullDrawScreen = true;
    engine::RestoreFieldStats(e, mp.fieldSaves.back());
    engine::ClearFields(e);
    if (auto r = addColonyCombatFields(g, state, mode); !r) return fail(r.error());
    auto in = engine::getInput(e);
    if (!in) return fail(in.error());
    auto scanned = engine::ScanInput(e);
    if (!scanned) return fail(scanned.error());
    mp.lastScanned = *scanned;
    // Falls between reading the input and judging it, so on a frame where a hit is due, a click on
    // Halt still lets that hit land.
    if (state == 1) applyNextBombHit(g, mode, c.hitsLeft, c.bioLeft);
    auto a = evaluateColonyCombatInput(g, *in, done, mode);
    if (!a) return fail(a.error());
    answer = *a;
    c.bombing = mode;
    if (auto r = drawColonyCombatPopup(g); !r) return fail(r.error());
    if (auto r = engine::TogglePages(e); !r) return fail(r.error());
    ++c.ctr;
    if (auto r = engine::ReleaseTime(e, 1); !r) return fail(r.error());
  }
  close.open = false;
  doPopupCleanup(g);
  c.queue.clear();
  // Sound slots are numbered from 1. This silences explosions still playing when the popup closes.
  for (int v = 1; v <= engine::soundState::kSlots; ++v) e.snd.StopSound(v);
  if (answer == 3)
    if (auto r = engine::FastFadeOut(e); !r) return fail(r.error());
  return answer;
}

// Each race has 13 consecutive pictures: race 2 with k 8 is entry 13 * 2 + 8 = 34. Rebels share
// the picture of marines without 144. An unknown class is an error here, whereas playerTroopName
// answers with an empty name.
Result<picPtr> playerTroopAnim(Game& g, int player, int cls, int race) {
  const Player& p = g.state->player(player);
  int k = 0;
  switch (cls) {
    case kArmour:
      k = knows(p, 24) ? 10 : 9;
      break;
    case kMarines:
      k = knows(p, 144) ? 8 : 7;
      break;
    case kMilitia:
      k = 6;
      break;
    case kRebels:
      k = 7;
      break;
    default:
      return failf("Player_Troop_Anim_: class {}", cls);
  }
  return cached(g, g.exe->cstring(kRaceIconName), 13 * race + k);
}

std::string playerTroopName(Game& g, int player, int cls) {
  const Player& p = g.state->player(player);
  switch (cls) {
    case kArmour:
      return eStr(g, knows(p, 24) ? 195 : 504);
    case kMarines:
      return eStr(g, knows(p, 144) ? 428 : 333);
    case kMilitia:
      return eStr(g, 372);
    case kRebels:
      return eStr(g, 444);
    default:
      return {};
  }
}

std::vector<std::pair<std::string, std::int64_t>> colonyCombatOptions(Game& g) {
  std::vector<std::pair<std::string, std::int64_t>> out;
  // Looks at g.ccp directly, because ccpOf would create the record just for being asked.
  if (!g.ccp || !g.ccp->showing) return out;
  const colonyCombatPopup& c = *g.ccp;
  const std::pair<const char*, std::int64_t> buttons[] = {
      {"CANCEL", c.cancelF}, {"RESUME", c.resumeF},   {"HALT", c.haltF},
      {"ALL", c.allF},       {"BOMBARD", c.bombardF}, {"INVADE", c.invadeF},
      {"MIND CONTROL", c.mindF}, {"CONVERT", c.convertF},
  };
  for (const auto& [label, f] : buttons)
    if (f != kNoCcpField && f > 0) out.emplace_back(label, f);
  return out;
}

}  // namespace starmantle::game
