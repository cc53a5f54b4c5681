/*
 * Draws a colony's people as rows of pictures and lets the player lift a group of them and set it
 * down in another job or colony. Lifting clears a colonist's InPlace flag and leaves the word in
 * the array; counts and rows pass over it until it is put back or moved away. getCluster lifts,
 * drawCluster shows the group at the pointer, and sendCluster settles it one colonist at a time,
 * with popTriesToSettle judging and settlePop moving. The colony globals hold the group's colony
 * in clusterN, -1 for none, and the row spacing.
 */
#include "game/colony/colony_pop.h"

#include <algorithm>
#include <optional>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/field_draw.h"
#include "engine/glass.h"
#include "game/colony/colony_helpers.h"
#include "game/colony/colony_screen_state.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/design/services.h"
#include "game/galaxy/moveorders.h"
#include "game/report/services.h"
#include "game/turn/turn_buildings.h"
#include "game/turn/turn_events.h"
#include "game/turn/turn_settlers.h"
#include "gfx/picture.h"
#include "host/system.h"
#include "save/settler.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kRaceIconName = 0x1829A9;
constexpr std::uint32_t kRaceOrder = 0xB4D47;  // 10 race slots, 16-bit
constexpr std::uint32_t kColonyPopMinSpace = 0x183684;
constexpr std::uint32_t kClusterStart = 0x182974;
constexpr std::uint32_t kColonyNStart = 0x182AB7;
constexpr std::uint32_t kSquishStart = 0x182AB9;
constexpr std::uint32_t kScannedStart = 0x182ABC;

// Returns a reference into the game state, so a write through it changes the colony. The index is
// clamped to the array, but the colony must exist.
save::Colonist& word(Game& g, int colony, int i) {
  return g.state->colonyAt(colony)
      ->Colonists[static_cast<std::size_t>(std::clamp(i, 0, kMaxColonists - 1))];
}

int popCount(Game& g, int colony) {
  return std::min<int>(g.state->colony(colony).PopCount, kMaxColonists);
}

// The Race of a colonist: the slot's player, the owner's for androids and
// the special class.
int raceOf(Game& g, int colony, const save::Colonist& w) {
  const int slot = w.RaceSlot();
  const int player = slot < 8 ? slot : g.state->colony(colony).Owner;
  return g.state->player(player).Race;
}

// Takes -1 as a colony with nobody lifted, since both clusterN and colonyHandle can hold it.
bool anyLifted(Game& g, int colony) {
  if (colony < 0) return false;
  const int n = popCount(g, colony);
  for (int i = 0; i < n; ++i) {
    if (!word(g, colony, i).InPlace()) return true;
  }
  return false;
}

// The standard pointer regions with field drawing on.
void colonyPopNormalPointer(Game& g) {
  if (!g.e) return;
  engine::SetMouseList(*g.e, engine::defaultPointerList());
  g.e->f.EnableDrawAllFields();
}

Result<void> message(Game& g, const std::string& title, const std::string& text) {
  return colonyMessage(g, title, text);
}

Result<bool> colonyPopAsk(Game& g, const std::string& text) { return colonyAsk(g, text); }

// Blockaded has one bit per player, so player 3 tests the bit of value 8. Numbers outside 0 to 7
// count as not blockaded and are not shifted.
bool blockadedFor(Game& g, int star, int player) {
  return player >= 0 && player < 8 && (g.state->star(star).Blockaded & (1u << player)) != 0;
}

int starOf(Game& g, int colony) { return g.state->planet(g.state->colony(colony).Planet).Star; }

}  // namespace

// A hook takes the place of the box. With neither hook nor engine the call succeeds and shows
// nothing, so the rules also run without a screen.
Result<void> colonyMessage(Game& g, const std::string& title, const std::string& text) {
  if (popHooks(g).message) return popHooks(g).message(g, title, text);
  if (!g.e) return {};
  return doTextBox(g, title.empty() ? std::nullopt : std::optional<std::string>(title), text, 0);
}

// With neither hook nor engine the answer is no, so nothing that needs consent goes ahead.
Result<bool> colonyAsk(Game& g, const std::string& text) {
  if (popHooks(g).ask) return popHooks(g).ask(g, text);
  if (!g.e) return false;
  return confirmationBox(g, text);
}

Result<void> colonyWarning(Game& g, const std::string& text) {
  if (popHooks(g).warning) return popHooks(g).warning(g, text);
  if (!g.e) return {};
  g.ub->warningBox = true;
  return messageBoxExploding(g, text);
}

// Without colony globals the caller gets one shared set of empty hooks, so the reference returned
// is valid either way.
colonyPopHooks& popHooks(Game& g) {
  static colonyPopHooks none;
  return g.col ? g.col->hooks : none;
}

// The race slot is the low four bits. The result is 2, 3 or 4, and the same number is the mode
// that peopleAnim takes.
int colonistClass(std::uint32_t w) {
  const int slot = static_cast<int>(w & 0xF);
  return slot == 8 ? 4 : slot == 9 ? 3 : 2;
}

// Takes the starting values from the executable's data, so it needs g.exe loaded and must run
// before the globals are used.
void initColonyStatics(Game& g) {
  colonyGlobals& c = *g.col;
  c.clusterN = g.exe->i16(kClusterStart);
  c.colonyN = g.exe->i16(kColonyNStart);
  c.stepSquish = g.exe->i16(kSquishStart);
  c.scannedPop = g.exe->i16(kScannedStart);
}

// A filter of -1 accepts all; lifted colonists are left out whatever the filters. Race is compared
// through the slot's player, so two players of the same race count together, and slots 8 and up
// match no race filter.
int sumColonists(Game& g, int colony, int job, int cls, int race, int conquered) {
  int n = 0;
  for (int i = 0; i < popCount(g, colony); ++i) {
    const save::Colonist& w = word(g, colony, i);
    if (!w.InPlace()) continue;
    if (job != -1 && w.Job() != job) continue;
    if (cls != -1 && colonistClass(w.Word) != cls) continue;
    if (race != -1 && (w.RaceSlot() >= 8 || g.state->player(w.RaceSlot()).Race != race)) continue;
    if (conquered != -1 && static_cast<int>(w.Conquered()) != conquered) continue;
    ++n;
  }
  return n;
}

// Each race has 13 pictures: a pair for each job, then the conquered one at 12. Race 2 with job 1
// gives 26 + 2 = 28 in mode 0 and 29 in mode 2. Modes 3 and 4 use one picture for all races and
// jobs; another mode gives a null picture, which callers must test for.
Result<std::shared_ptr<gfx::Picture>> peopleAnim(Game& g, int job, int mode, int race) {
  const std::string name = g.exe->cstring(kRaceIconName);
  switch (mode) {
    case 0:
      return cached(g, name, race * 13 + job * 2);
    case 2:
      return cached(g, name, race * 13 + job * 2 + 1);
    case 3:
      return cached(g, name, 170);
    case 4:
      return cached(g, name, 169);
    default:
      return std::shared_ptr<gfx::Picture>();
  }
}

Result<std::shared_ptr<gfx::Picture>> colonyPopAnim(Game& g, int colony, int colonist) {
  const save::Colonist& w = word(g, colony, colonist);
  const int race = raceOf(g, colony, w);
  // Tested first, so a conquered colonist looks the same whatever the job or class.
  if (w.Conquered()) return cached(g, g.exe->cstring(kRaceIconName), race * 13 + 12);
  return peopleAnim(g, w.Job(), colonistClass(w.Word), race);
}

std::string colonyPopString(Game& g, int colony, int colonist) {
  const save::Colonist& w = word(g, colony, colonist);
  const std::string conquered = eStr(g, w.Conquered() ? 598 : 12);
  // Slots 8 and 9 have strings of their own, as they do not stand for a player whose race name
  // could be read.
  const int slot = w.RaceSlot();
  const std::string race = slot == 8   ? eStr(g, 179)
                           : slot == 9 ? eStr(g, 597)
                                       : save::CString(g.state->player(slot).RaceName);
  static constexpr int kJobs[3] = {291, 557, 455};
  const std::string job = eStr(g, kJobs[std::clamp(w.Job(), 0, 2)]);
  // Language 4 puts the job first and the conquered word after the race; the format string is the
  // same, so only the order of arguments differs.
  if (g.settings.Language() == 4) return fmtE(g, 76, {job, race, conquered, eStr(g, 12)});
  return fmtE(g, 76, {conquered, race, eStr(g, 12), job});
}

// One walk over the row serves measuring, drawing, building the field and finding a colonist, so
// position i means the same colonist in each. A kPopField call must come before the two finding
// modes, as it fills the list and the last position they read. The result is a colonist's index in
// the finding modes and -1 otherwise or when none is found.
Result<int> doColonyInfoPopStuffForPop(Game& g, int colony, int job, int mode, int x0, int y,
                                       int x1, bool shadowFarmers, const popRowRef& row) {
  colonyGlobals& cg = *g.col;
  // The spacing is measured anew for each call by calling itself once; the measuring mode skips
  // this, which ends the recursion.
  if (mode != kPopMeasure) {
    if (auto r =
            doColonyInfoPopStuffForPop(g, colony, job, kPopMeasure, x0, y, x1, shadowFarmers, row);
        !r)
      return r;
  }
  const Colony& c = g.state->colony(colony);
  if (mode == kPopDraw && job == 0 && c.CanFarm == 0 && g.e) {
    setColonyFontTo(g, 3);
    auto minSpace = g.exe->bytes(kColonyPopMinSpace, 6);
    const bool summaryFrench = g.currentScreen == 20 && g.settings.Language() == 1;
    if (auto r = g.e->text->SqueezePrintParagraph(x0, summaryFrench ? y - 1 : y + 5, x1 - x0,
                                                  summaryFrench ? 34 : 28, eStr(g, 387), 2, false,
                                                  minSpace);
        !r)
      return fail(r.error());
  }
  const int step = 30 - cg.stepSquish;
  const int n = popCount(g, colony);
  int i = 0;
  std::optional<int> found;
  const std::int64_t mouseX = mode == kPopAtMouse && g.e ? engine::Pointer(*g.e).X : 0;
  // The loops set the order of the row: class, then conquered, then job, then the executable's
  // race order. A job of -1 runs through all three jobs. Only colonists in place get a position,
  // so a lifted one leaves no gap.
  for (int cls = 0; cls <= 6 && !found; ++cls) {
    for (int conquered = 0; conquered < 2 && !found; ++conquered) {
      for (int jb = job == -1 ? 0 : job; jb <= (job == -1 ? 2 : job) && !found; ++jb) {
        for (std::uint32_t k = 0; k < 10 && !found; ++k) {
          const int slot = g.exe->i16(kRaceOrder + 2 * k);
          for (int p = 0; p < n && !found; ++p) {
            const save::Colonist& w = word(g, colony, p);
            if (!w.InPlace() || colonistClass(w.Word) != cls ||
                static_cast<int>(w.Conquered()) != conquered || w.Job() != jb ||
                w.RaceSlot() != slot)
              continue;
            const int x = x0 + step * i;
            switch (mode) {
              case kPopDraw: {
                setColonyFontTo(g, 2);
                // The scanned colonist blinks: the elapsed count divided by 300,000,000 gives an
                // even or odd number, and odd ones draw it dark.
                const bool dark = p == cg.scannedPop && colony == cg.colonyN && g.sys &&
                                  (g.sys->Elapsed().count() / 300'000'000) % 2 == 1;
                if (dark) {
                  if (auto r = drawPopDark(g, x, y, colony, p); !r) return fail(r.error());
                } else {
                  auto pic = colonyPopAnim(g, colony, p);
                  if (!pic) return fail(pic.error());
                  if (*pic) {
                    if (auto r = engine::Draw(*g.e, x, y, **pic); !r) return fail(r.error());
                  }
                }
                break;
              }
              case kPopField:
                if (i < kMaxColonists) row.list[i] = static_cast<std::int16_t>(p);
                break;
              case kPopAtField:
              case kPopAtMouse: {
                // The first position whose right edge reaches the point is taken. With x0 100 and
                // a step of 20, a point at 130 fails position 0 (120) and takes position 1 (140).
                // A point beyond the row falls to the last colonist.
                const std::int64_t at = mode == kPopAtField ? *row.x : mouseX;
                if (x0 + step * (i + 1) >= at || i == *row.last)
                  found = row.list[std::clamp(i, 0, kMaxColonists - 1)];
                break;
              }
              default:
                break;
            }
            ++i;
          }
        }
      }
    }
  }
  if (found) return *found;
  switch (mode) {
    case kPopDraw:
      // Free farming places follow the real farmers: with 3 farmers and room for 5, shadows go to
      // positions 3 and 4. A CanFarm of 255 draws none. The shadow picture is made on first use
      // and then kept.
      if (shadowFarmers && job == 0 && c.CanFarm != 255 && c.CanFarm > i) {
        if (!g.cscr->shadow) {
          auto sh = createShadowFarmer(g);
          if (!sh) return fail(sh.error());
          g.cscr->shadow = *sh;
        }
        for (int k = i; k < c.CanFarm; ++k) {
          if (auto r = engine::Draw(*g.e, x0 + step * k, y, *g.cscr->shadow); !r)
            return fail(r.error());
        }
      }
      cg.stepSquish = 0;
      break;
    case kPopField: {
      *row.last = static_cast<std::int16_t>(i - 1);
      auto f = engine::AddScrollField(*g.e, x0, y, static_cast<std::int16_t>(x0),
                                      static_cast<std::int16_t>(x1 + 8),
                                      static_cast<std::int16_t>(x0), static_cast<std::int16_t>(x1),
                                      x1 - x0 + 8, 30, row.x, eStr(g, 12), -1);
      if (!f) return fail(f.error());
      *row.field = static_cast<int>(*f);
      cg.stepSquish = 0;
      break;
    }
    case kPopMeasure: {
      // Shadows need space too, so the count is then CanFarm. For a width of 210 and 10 people,
      // (210 - 10) / 10 = 20, so the squish is 10 and the step 20; with 4 people s is 50 and the
      // step stays 30. The two lower bounds prevent a division by zero and a step below 1.
      const int count = shadowFarmers && job == 0 && c.CanFarm != 255 ? c.CanFarm : i;
      const int s = std::max((x1 - x0 - 10) / std::max(count, 1), 1);
      cg.stepSquish = static_cast<std::int16_t>(s < 30 ? 30 - s : 0);
      break;
    }
    default:
      cg.stepSquish = 0;
      break;
  }
  return -1;
}

Result<std::shared_ptr<gfx::Picture>> createShadowFarmer(Game& g) {
  auto farmer = peopleAnim(g, 0, 2, g.state->player(g.state->PlayerNum).Race);
  if (!farmer) return farmer;
  // Works on a bitmap of its own, as the farmer's picture comes from the cache and is also used
  // for real colonists.
  auto bm = std::make_shared<gfx::Picture>(gfx::NewBlankBitmap(30, 30));
  if (*farmer) {
    if (auto r = bm->AddPicture(0, 0, **farmer); !r) return fail(r.error());
  }
  bm->ReplaceColorAll(240);
  bm->Mask |= gfx::kGlass;
  // The glass flag is kept both in the picture's Mask and in its data, so both are set.
  if (auto d = bm->mutableData(); d.size() > 11) d[11] |= gfx::kGlass;
  bm->Outline(*bm, 229, false);
  if (g.cscr) g.cscr->shadow = bm;
  return bm;
}

Result<void> drawPopDark(Game& g, int x, int y, int colony, int colonist) {
  auto pic = colonyPopAnim(g, colony, colonist);
  if (!pic) return fail(pic.error());
  // The tint goes on a copy, so the cached picture keeps its colours for the other colonists.
  gfx::Picture bm = gfx::NewBlankBitmap(30, 30);
  if (*pic) {
    if (auto r = bm.AddPicture(0, 0, **pic); !r) return r;
  }
  engine::TintBitmap(*g.e, bm, 2);
  return engine::Draw(*g.e, x, y, bm);
}

// InPlace is left out of the comparison, so a lifted colonist still matches those standing.
// getCluster relies on this, as it lifts the colonist it compares with in its first step.
bool popsIdentical(Game& g, int colony, int colonist, int colony2, int colonist2) {
  const save::Colonist& a = word(g, colony, colonist);
  const save::Colonist& b = word(g, colony2, colonist2);
  return a.Job() == b.Job() && colonistClass(a.Word) == colonistClass(b.Word) &&
         a.RaceSlot() == b.RaceSlot() && a.Conquered() == b.Conquered();
}

// Lifts the chosen colonist and the identical ones after it in the array, but none before: of five
// alike, choosing index 2 lifts 2, 3 and 4. Slot 9 cannot be lifted and gets a message. The colony
// is worked out again once the group is up.
Result<void> getCluster(Game& g, int colony, int colonist) {
  if (word(g, colony, colonist).RaceSlot() == 9) {
    if (auto r = message(g, {}, eStr(g, 382)); !r) return r;
    return resetFieldMode(g);
  }
  g.col->clusterN = static_cast<std::int16_t>(colony);
  for (int i = colonist; i < popCount(g, colony); ++i) {
    if (popsIdentical(g, colony, i, colony, colonist)) word(g, colony, i).SetInPlace(false);
  }
  colonyCalculation(g, colony);
  clearMousePicture(g);
  return {};
}

// Puts everyone in clusterN's colony back in place, which undoes a lift without moving anybody.
// With no cluster it just restores the pointer.
void clearCluster(Game& g) {
  const int c = g.col->clusterN;
  if (c >= 0) {
    for (int i = 0; i < popCount(g, c); ++i) word(g, c, i).SetInPlace(true);
  }
  g.col->clusterN = -1;
  colonyPopNormalPointer(g);
}

Result<void> drawCluster(Game& g, int x, int y) {
  colonyGlobals& cg = *g.col;
  const int c = cg.clusterN;
  // Nothing is drawn while a full redraw is due, nobody is lifted or a message box is open.
  if (c == -1 || cg.fullDraw || !anyLifted(g, c) || cg.dontDrawCluster || !g.e) return {};
  if (g.ub && (g.ub->messageOpen || g.ub->fieldSaveIx > 0)) return {};
  engine::Engine& e = *g.e;
  // The fields are drawn here, before the group, so that the people lie over them; field drawing
  // is then switched off again until colonyPopNormalPointer turns it on.
  e.f.EnableDrawAllFields();
  engine::drawVisibleFields(e);
  e.f.DisableDrawAllFields();
  e.V.SetWindow(0, 0, 639, 479);
  e.V.ClipOn();
  auto ground = colony2Pic(g, 52);
  // Errors are collected here instead of returned at once, so that clipping is switched off on the
  // way out.
  Result<void> out{};
  if (!ground) {
    out = fail(ground.error());
  } else {
    out = engine::Draw(e, x, y, **ground);
  }
  for (int i = 0, j = 0; out && i < popCount(g, c); ++i) {
    if (word(g, c, i).InPlace()) continue;
    auto pic = colonyPopAnim(g, c, i);
    if (!pic) {
      out = fail(pic.error());
    } else if (*pic) {
      // j counts the lifted colonists only, so they stand 20 apart at x + 5, x + 25 and so on,
      // however they are spread in the array.
      out = engine::Draw(e, x + 5 + 20 * j, y - 10, **pic);
    }
    ++j;
  }
  e.V.ClipOff();
  return out;
}

// Ends the current pointer mode. People are put back only in mode 1; in another mode those lifted
// stay so, but the colony is still worked out again.
Result<void> resetFieldMode(Game& g) {
  const int c = g.colonyHandle;
  if (anyLifted(g, c)) {
    if (g.cscr->fieldMode == 1) clearCluster(g);
    colonyCalculation(g, c);
  }
  g.cscr->fieldMode = 0;
  return {};
}

// Class 3 can only take job 0, and class 4 can only keep the job it has. Success puts the colonist
// in place; a refusal shows its message and leaves the word as it was, so the colonist stays
// lifted.
Result<bool> giveColonistNewJob(Game& g, int colony, int colonist, int job) {
  save::Colonist& w = word(g, colony, colonist);
  const int cls = colonistClass(w.Word);
  int refusal = 0;
  if (cls == 3 && job != 0) {
    refusal = 522;
  } else if (cls == 4 && job != w.Job()) {
    refusal = 524;
  } else {
    const int n = sumColonists(g, colony, job, -1, -1, -1);
    // The lifted colonist is not in n, so the test is for one more place. With CanFarm 5, four
    // farmers leave room and five do not.
    if (n < kMaxColonists && (job != 0 || n < g.state->colony(colony).CanFarm)) {
      w.SetJob(job);
      w.SetInPlace(true);
      return true;
    }
    refusal = 391;
  }
  if (auto r = message(g, {}, eStr(g, refusal)); !r) return fail(r.error());
  return false;
}

// A refusal sets one flag and returns with ok false, so the order of the tests decides which
// reason is given. Lack of room, a blockade at the target and travel time do not refuse; they are
// reported with ok true, and sendCluster asks or tells the player about them.
settleCheck popTriesToSettle(Game& g, int colony, int colonist, int target) {
  State& s = *g.state;
  settleCheck k;
  const Colony& src = s.colony(colony);
  const Colony& dst = s.colony(target);
  const int owner = src.Owner;
  const int star = starOf(g, colony), star2 = starOf(g, target);
  auto runsAt = [&s](int kind, int at) {
    return evActive(s, kind) && evWord(s, kind, kEventTarget) == at;
  };
  if ((k.foreignTarget = dst.Owner != owner)) return k;
  if ((k.sourceBlockaded = blockadedFor(g, star, owner))) return k;
  if ((k.sourceStarEvent = runsAt(25, star))) return k;
  if ((k.sourceColonyEvent = runsAt(16, colony))) return k;
  if ((k.targetOutpost = dst.IsOutpost != 0)) return k;
  if ((k.lastColonist = src.PopCount == 1)) return k;
  if ((k.conquered = word(g, colony, colonist).Conquered())) return k;
  if (colony == target) {
    k.ok = true;
    return k;
  }
  const Player& p = s.player(owner);
  if (star != star2) {
    // Each settler under way ties up 5 freighters and the new one needs 5 more: with 3 under way
    // the total must be at least 20. Moves within a star skip this test.
    if ((k.tooFewFreighters = p.FreightersTotal < 5 * p.SettlersCount + 5)) return k;
    if ((k.settlersFull = p.SettlersCount == 25)) return k;
  }
  k.noRoom = !roomForAnother(g, dst, word(g, colony, colonist).RaceSlot(), true);
  k.targetBlockaded = blockadedFor(g, star2, owner);
  k.eta = settlerETA(g, owner, star, star2);
  k.ok = true;
  return k;
}

int settlerETA(Game& g, int player, int star, int star2) {
  const int d = parsecsBetweenStars(g, star, star2);
  if (d == 0) return 0;
  // A speed below 2 counts as 2. The division rounds up, so 7 parsecs at speed 3 take (7 + 2) / 3
  // = 3 turns, and no trip is longer than 15.
  const int speed = std::max<int>(g.state->player(player).FTLSpeed, 2);
  return std::min((d + speed - 1) / speed, 15);
}

// Carries out a move that popTriesToSettle has already allowed; the reasons for refusing are not
// tested again here.
void settlePop(Game& g, int colony, int colonist, int target) {
  if (colony == target) return;
  State& s = *g.state;
  Colony* src = s.colonyAt(colony);
  if (src == nullptr || src->PopCount == 0) return;
  // A copy, because the array slot is overwritten at the end.
  const save::Colonist w = word(g, colony, colonist);
  save::Settler settler;
  settler.SetRaceSlot(w.RaceSlot());
  settler.SetJob(w.Job());
  const int star = starOf(g, colony), star2 = starOf(g, target);
  // Within a star the settler joins the target at once; between stars it goes into the owner's
  // list with its travel time.
  if (star == star2) {
    addSettlerToColony(g, settler, target);
  } else if (Player* p = s.playerAt(src->Owner); p != nullptr && p->SettlersCount < 25) {
    settler.SetFrom(colony);
    settler.SetPlanet(s.colony(target).Planet);
    settler.SetTurns(settlerETA(g, src->Owner, star, star2));
    p->Settlers[static_cast<std::size_t>(p->SettlersCount++)] = settler.Word;
  }
  const int last = src->PopCount - 1;
  // The last colonist fills the gap, which keeps the array packed but changes its order. An index
  // held from before the call may now mean someone else.
  word(g, colony, colonist) = word(g, colony, last);
  src->PopCount = static_cast<std::uint8_t>(last);
}

namespace {

// The first lifted colonist of the colony, -1 none.
int firstLifted(Game& g, int colony) {
  for (int i = 0; i < popCount(g, colony); ++i) {
    if (!word(g, colony, i).InPlace()) return i;
  }
  return -1;
}

int liftedCount(Game& g, int colony) {
  int n = 0;
  for (int i = 0; i < popCount(g, colony); ++i) n += word(g, colony, i).InPlace() ? 0 : 1;
  return n;
}

}  // namespace

Result<void> sendCluster(Game& g, int target, int job) {
  colonyGlobals& cg = *g.col;
  if (target < 0) return message(g, {}, eStr(g, 528));
  if (cg.clusterN == -1) {
    logOnce(g, "Send_Cluster_ without a cluster reads colony -1, not ported");
    return {};
  }
  const int c = cg.clusterN;
  const int first = firstLifted(g, c);
  // The description is taken now, as the colonist may have left the colony by the time the report
  // is written.
  const std::string noted = first >= 0 ? colonyPopString(g, c, first) : std::string();
  int moved = 0, lastAsked = 0;
  bool jobsChanged = false;
  settleCheck last;
  // Looks for the first lifted colonist afresh each time, since settlePop moves another into the
  // freed place. A pass puts one back in place, moves one away or leaves the loop.
  for (int p = firstLifted(g, c); p >= 0; p = firstLifted(g, c)) {
    save::Colonist& w = word(g, c, p);
    if (target == c) {
      // Within the colony, a job of -1 or the present one just sets the colonist down again; no
      // places are counted for that.
      if (job == -1 || job == w.Job()) {
        w.SetInPlace(true);
        continue;
      }
      auto done = giveColonistNewJob(g, c, p, job);
      if (!done) return fail(done.error());
      if (!*done) break;
      continue;
    }
    settleCheck k = popTriesToSettle(g, c, p, target);
    last = k;
    if (k.ok && (k.eta != 0 || k.noRoom)) {
      // 1 is a journey to a colony with room, 2 no room without a journey, 3 both. A question is
      // put only when the kind differs from the last one, so a group of alike cases is asked once.
      const int kind = !k.noRoom ? 1 : k.eta == 0 ? 2 : 3;
      if (kind != lastAsked) {
        lastAsked = kind;
        const int still = liftedCount(g, c);
        std::string q;
        if (kind == 1) q = fmtE(g, 521, {std::int64_t{k.eta}});
        if (kind == 2)
          q = moved == 0 ? eStr(g, 517) : fmtE(g, 515, {std::int64_t{moved}, std::int64_t{still}});
        if (kind == 3)
          q = moved == 0
                  ? fmtE(g, 518, {std::int64_t{k.eta}})
                  : fmtE(g, 516, {std::int64_t{moved}, std::int64_t{still}, std::int64_t{k.eta}});
        colonyPopNormalPointer(g);
        auto yes = colonyPopAsk(g, q);
        if (!yes) return fail(yes.error());
        cg.fullDraw = true;
        clearMousePicture(g);
        k.ok = *yes;
      }
    }
    if (!k.ok) {
      std::vector<std::string> lines;
      // Filled in only when the player has just said no, as a refusal from popTriesToSettle leaves
      // travel time and room unset.
      if (k.eta != 0 || k.noRoom) {
        if (k.eta != 0 && !k.noRoom) lines.push_back(fmtE(g, 254, {std::int64_t{k.eta}}));
        if (k.eta == 0 && k.noRoom) lines.push_back(eStr(g, 253));
        if (k.eta != 0 && k.noRoom) lines.push_back(fmtE(g, 252, {std::int64_t{k.eta}}));
      }
      for (auto [flag, n] : {std::pair{k.targetOutpost, 509}, std::pair{k.lastColonist, 577},
                             std::pair{k.settlersFull, 589}, std::pair{k.sourceBlockaded, 519},
                             std::pair{k.tooFewFreighters, 388}, std::pair{k.foreignTarget, 529},
                             std::pair{k.conquered, 526}}) {
        if (flag) lines.push_back(eStr(g, n));
      }
      colonyPopNormalPointer(g);
      cg.fullDraw = true;
      Result<void> shown{};
      // Only the two event refusals have no line of their own, so they end up with this general
      // message.
      if (lines.empty()) {
        shown = message(g, {}, eStr(g, 228));
      } else {
        if (moved > 0) lines.push_back(fmtE(g, 128, {std::int64_t{moved}}));
        std::string text = lines.front();
        for (std::size_t i = 1; i < lines.size(); ++i)
          text = fmtE(g, 71, {text, std::int64_t{13}, lines[i]});
        shown = message(g, eStr(g, 470), text);
      }
      if (!shown) return shown;
      clearMousePicture(g);
      break;
    }
    if (job != -1 && job != w.Job()) {
      auto done = giveColonistNewJob(g, c, p, job);
      if (!done) return fail(done.error());
      if (!*done) break;
      // giveColonistNewJob put the colonist in place, so it is lifted again, as its move is still
      // to come.
      word(g, c, p).SetInPlace(false);
      jobsChanged = true;
    }
    settlePop(g, c, p, target);
    ++moved;
  }
  colonyCalculation(g, c);
  if (target != c) colonyCalculation(g, target);
  if (moved > 0) {
    std::string text =
        fmtE(g, 465,
             {std::int64_t{moved}, noted, planetName(g, g.state->colony(c).Planet),
              planetName(g, g.state->colony(target).Planet), std::int64_t{last.eta}});
    if (last.targetBlockaded) text += eStr(g, 132);
    if (jobsChanged) text += eStr(g, 131);
    colonyPopNormalPointer(g);
    if (auto r = message(g, eStr(g, 469), text); !r) return r;
    clearMousePicture(g);
    colonyCalculation(g, c);
    if (target != c) colonyCalculation(g, target);
  }
  // After a refusal some may still be lifted; they then stay at the pointer with clusterN
  // unchanged, so the player can try another target.
  if (!anyLifted(g, c)) {
    colonyPopNormalPointer(g);
    if (auto r = resetFieldMode(g); !r) return r;
    cg.clusterN = -1;
  }
  return {};
}

}  // namespace starmantle::game
