// The custom-race screen: nine attributes, four governments and 22
// abilities paid from a budget of picks, and the race's name. Its loading,
// help, drawing and warnings also serve the evolution screen, so the
// drawing reads nothing but raceOptState.
#include <algorithm>
#include <string>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "engine/text.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/design/services.h"
#include "game/newgame/generation.h"
#include "game/newgame/lastrace.h"
#include "game/newgame/race_select.h"
#include "game/newgame/racesel.h"
#include "game/newgame/racialopt.h"
#include "gfx/picture.h"
#include "lbx/archive.h"
#include "save/records.h"

namespace starmantle::game {

namespace {

// Places in the classic data: three archive names, then two strings that are printed and three
// that serve as hot keys.
constexpr std::uint32_t kRaceOptArchive = 0x178F09;
constexpr std::uint32_t kRaceStufArchive = 0x178EFC;
constexpr std::uint32_t kPlateArchive = 0x178F15;
constexpr std::uint32_t kDot = 0x178F22;
constexpr std::uint32_t kPercent = 0x178F24;
constexpr std::uint32_t kRacialoptEscape = 0x178F36;
constexpr std::uint32_t kAcceptKey = 0x178F38;
constexpr std::uint32_t kDefaultKey = 0x178F3A;
// Stands in groupButton where a slot is a heading (4a and 36), so that no heading slot holds the
// number of a real field.
constexpr std::int64_t kRacialoptNone = -1000;

// Three colour sets for the text. kColorOpt becomes o.colorOpt, used for headings and chosen
// lines; kLineColours prints every line on the background; kOffColours prints over the lines that
// cannot be taken now.
constexpr std::array<std::uint8_t, 8> kColorOpt{142, 157, 156, 157, 157, 157, 157, 157};
constexpr std::array<std::uint8_t, 8> kLineColours{145, 149, 149, 149, 149, 149, 149, 149};
constexpr std::array<std::uint8_t, 8> kOffColours{137, 145, 145, 145, 145, 145, 145, 145};
constexpr std::uint8_t kOutline = 119;

// Columns' left edges and where their costs end; the groups' rows.
constexpr std::array<int, 3> kColumnX{80, 254, 442};
constexpr std::array<int, 3> kCostsEnd{204, 392, 593};
constexpr std::array<int, 5> kRowY{72, 147, 222, 297, 372};
constexpr int kAbilityY = 72, kAbilityStep = 16;

// The nine attributes fill two columns of five rows and leave the tenth place, column 1 at y 372,
// to the governments. Attribute 7 stands in column 7 / 5 = 1 and row 7 % 5 = 2, at y 222.
int attributeColumn(int a) { return a / 5; }
int attributeRow(int a) { return kRowY[static_cast<std::size_t>(a % 5)]; }
int columnX(int c) { return kColumnX[static_cast<std::size_t>(c)]; }
int costsEnd(int c) { return kCostsEnd[static_cast<std::size_t>(c)]; }
// The 22 abilities run down column 2, from y 72 to 72 + 16 * 21 = 408.
int abilityY(int k) { return kAbilityY + kAbilityStep * k; }

std::size_t racialoptAt(int i) { return static_cast<std::size_t>(i); }

// The pairs of abilities that switch each other off.
constexpr std::array<std::pair<int, int>, 5> kPairs{{{0, 1}, {5, 6}, {8, 9}, {10, 11}, {12, 13}}};

// One picture serves all markers of its kind and keeps the frame it was last given, so the frame
// is set before every draw. Of specialSeg, frame 0 is the empty marker and frame 1 the chosen one;
// offSeg is drawn with frame 0.
Result<void> drawFrame(engine::Engine& e, int x, int y, gfx::Picture* pic, int frame) {
  if (pic == nullptr) return failf("custom race: a marker picture is not loaded");
  pic->CurrentFrame = frame;
  return engine::Draw(e, x, y, *pic);
}

// The race's name edited on the screen, cut at its first zero.
std::string editedName(const raceOptState& o) {
  // With no zero in the buffer, find gives its end and the whole buffer is the name.
  const auto end = std::find(o.curRaceName.begin(), o.curRaceName.end(), '\0');
  return std::string(o.curRaceName.begin(), end);
}

}  // namespace

// Loads what the drawing and the pick count need. Picture 4, the background, is missing from the
// list because it is drawn from the cache. Texts are numbered 4a for attribute a's heading and 4a
// + l for its level l, 36 for the governments' heading, 37 to 40 for the governments, 41 for the
// abilities' heading and 42 to 63 for the abilities. A text that is not there becomes empty, while
// a failed picture or archive entry ends the loading at once.
Result<void> reloadRacialOptionScreen(Game& g) {
  raceOptState& o = raceSelect(g).opt;
  const std::string opt = archiveName(g, kRaceOptArchive);
  for (auto [pic, n] : {std::pair{&o.specialSeg, 1}, std::pair{&o.defaultSeg, 2},
                        std::pair{&o.acceptSeg, 3}, std::pair{&o.offSeg, 5}}) {
    auto p = picture(g, opt, n);
    if (!p) return fail(p.error());
    *pic = *p;
  }
  const std::string stuf = archiveName(g, kRaceStufArchive);
  auto a = archive(g, stuf);
  if (!a) return fail(a.error());
  auto texts = (*a)->Entry(g.settings.Language());
  if (!texts) return fail(wrap(stuf, texts.error()));
  for (int i = 0; i < 64; ++i)
    o.optString[racialoptAt(i)] = nthText(*texts, i).value_or(std::string());
  // The costs are packed without headings: 3a + l - 1 for level l of attribute a, 27 to 30 for the
  // governments, 31 to 52 for the abilities. Level 2 of attribute 4 thus has text 18 but cost 13.
  auto costs = (*a)->Entry(6);
  if (!costs) return fail(wrap(stuf, costs.error()));
  // Must come before the copy, which reads kPickCosts bytes without looking at the entry's size.
  if (costs->size() < kPickCosts)
    return failf("custom race: {} entry 6 holds {} pick costs, fewer than {}", stuf, costs->size(),
                 kPickCosts);
  // Any places past the copied costs stay zero. The bytes are read as signed, so 0xFD becomes -3,
  // a cost that gives picks back.
  o.costs.fill(0);
  std::transform(costs->begin(), costs->begin() + static_cast<std::ptrdiff_t>(kPickCosts),
                 o.costs.begin(), [](std::uint8_t b) { return static_cast<std::int8_t>(b); });
  return {};
}

// Each entry is a help number and the corners of its area. The numbers run with the options: 443
// to 451 for attributes, 452 to 473 for abilities, 474 to 477 for governments, and 478 to 481 for
// the areas at the foot of the screen. Apart from the ability rows, which use abilityY, the areas
// are written out here, so moving an option means changing them too.
void setRaceOptionHelpList(Game& g) {
  std::vector<engine::HelpEntry> help;
  const int groups[][4] = {{54, 49, 209, 111},   {54, 123, 209, 185},  {54, 197, 208, 259},
                           {54, 271, 208, 333},  {54, 345, 208, 411},  {229, 49, 395, 112},
                           {229, 123, 395, 186}, {229, 197, 395, 260}, {229, 271, 395, 334}};
  for (int a = 0; a < 9; ++a) {
    const auto& r = groups[a];
    help.push_back({443 + a, r[0], r[1], r[2], r[3]});
  }
  for (int k = 0; k < 22; ++k) help.push_back({452 + k, 422, abilityY(k), 594, abilityY(k) + 9});
  help.push_back({479, 190, 442, 309, 464});
  help.push_back({480, 326, 442, 457, 465});
  help.push_back({478, 73, 446, 146, 471});
  help.push_back({481, 504, 447, 574, 470});
  for (int gv = 0; gv < 4; ++gv) help.push_back({474 + gv, 227, 371 + 13 * gv, 398, 382 + 13 * gv});
  g.e->f.SetHelpList(std::move(help));
}

// Prints in whatever style the caller has set, which lets the same line be printed once on the
// background and again in other colours at the same place. The first dot starts one pixel inside
// the label's width, so dotsFirst decides whether the label or the dots lie on top there.
Result<void> optLine(Game& g, int column, int y, int text, int costIndex, bool dotsFirst) {
  engine::Engine& e = *g.e;
  const raceOptState& o = raceSelect(g).opt;
  const std::string cost = itoa10(o.costs[racialoptAt(costIndex)]);
  const std::string& label = o.optString[racialoptAt(text)];
  const int x = columnX(column);
  const int end = costsEnd(column);
  auto dots = [&]() -> Result<void> {
    const std::string dot = g.exe->cstring(kDot);
    // The dots stop 4 pixels short of the cost. In column 0, with a label 60 wide and a cost 10
    // wide, they run from 80 + 60 - 1 = 139 in steps of 4 to 187, below the stop at 204 - 10 - 4 =
    // 190.
    const int stop = end - e.text->P.Width(cost) - 4;
    for (int dx = x + e.text->P.Width(label) - 1; dx < stop; dx += 4) {
      if (auto r = e.text->Print(dx, y, dot); !r) return r;
    }
    return {};
  };
  if (dotsFirst) {
    if (auto r = dots(); !r) return r;
  }
  if (auto r = e.text->Print(x, y, label); !r) return r;
  if (!dotsFirst) {
    if (auto r = dots(); !r) return r;
  }
  return e.text->PrintRight(end, y, cost);
}

// Draws the parts that do not depend on the choices, with every marker empty, on the page that is
// current. drawRacialOptionScreen then draws over it whatever is chosen or cannot be taken.
Result<void> drawRaceOptionBackground(Game& g) {
  engine::Engine& e = *g.e;
  raceOptState& o = raceSelect(g).opt;
  auto bg = cached(g, archiveName(g, kRaceOptArchive), 4);
  if (!bg) return fail(bg.error());
  if (auto r = engine::Draw(e, 0, 0, **bg); !r) return r;
  auto plate = cached(g, archiveName(g, kPlateArchive), 0);
  if (!plate) return fail(plate.error());
  if (auto r = engine::Draw(e, 131, 0, **plate); !r) return r;

  font::Printer& p = e.text->P;
  p.SetStyleShadow(4, o.colorOpt, 1);
  p.SetOutlineColor(kOutline, p.AliasOutlineColor);
  for (int a = 0; a < 9; ++a) {
    const int x = columnX(attributeColumn(a)), y = attributeRow(a);
    if (auto r = e.text->Print(x - 22, y - 22, o.optString[racialoptAt(4 * a)]); !r) return r;
  }
  if (auto r = e.text->Print(columnX(1) - 22, kRowY[4] - 22, o.optString[36]); !r) return r;
  if (auto r = e.text->Print(420, 50, o.optString[41]); !r) return r;

  p.SetStyleShadow(2, kLineColours, 1);
  for (int a = 0; a < 9; ++a) {
    const int c = attributeColumn(a), y = attributeRow(a);
    for (int l = 1; l <= 3; ++l) {
      const int ly = y + 13 * (l - 1);
      // A level without a field gets no empty marker, so the fields must have been added before
      // this is drawn.
      if (o.groupButton[racialoptAt(4 * a + l)] > 0) {
        if (auto r = drawFrame(e, columnX(c) - 20, ly, o.specialSeg.get(), 0); !r) return r;
      }
      if (auto r = optLine(g, c, ly, 4 * a + l, 3 * a + l - 1, false); !r) return r;
    }
  }
  for (int gv = 0; gv < 4; ++gv) {
    const int ly = kRowY[4] + 13 * gv;
    if (auto r = drawFrame(e, columnX(1) - 20, ly, o.specialSeg.get(), 0); !r) return r;
    if (auto r = optLine(g, 1, ly, 37 + gv, 27 + gv, false); !r) return r;
  }
  for (int k = 0; k < 22; ++k) {
    if (auto r = drawFrame(e, 422, abilityY(k), o.specialSeg.get(), 0); !r) return r;
    if (auto r = optLine(g, 2, abilityY(k), 42 + k, 31 + k, true); !r) return r;
  }
  p.SetStyle(4, o.colorOpt);
  return {};
}

// Draws the budget and the lines that differ from the background: chosen ones get the full marker
// and o.colorOpt, ones that cannot be taken get the off marker and kOffColours. A line that is
// free to take is not touched, so the background has to be on the page already.
Result<void> drawRacialOptionScreen(Game& g) {
  engine::Engine& e = *g.e;
  raceOptState& o = raceSelect(g).opt;
  font::Printer& p = e.text->P;
  p.SetStyleShadow(3, o.colorOpt, 1);
  p.SetOutlineColor(kOutline, p.AliasOutlineColor);
  if (auto r = e.text->PrintRight(303, 449, itoa10(o.picks)); !r) return r;
  // Ten percent for each pick left over or overspent: 3 picks left give 130, 4 overspent give 60.
  // From -11 down the sum would be negative, so 0 is shown.
  if (auto r = e.text->PrintRight(439, 449, itoa10(o.picks < -10 ? 0 : 100 + 10 * o.picks)); !r)
    return r;
  if (auto r = e.text->PrintRight(453, 449, g.exe->cstring(kPercent)); !r) return r;

  // Prints line text again in a colour set over its background form.
  auto reprint = [&](int column, int y, int text, int costIndex, bool dotsFirst,
                     const std::array<std::uint8_t, 8>& colours) -> Result<void> {
    // Set on every call, because optLine prints in the current style and the line before may have
    // used other colours.
    p.SetStyleShadow(2, colours, 1);
    return optLine(g, column, y, text, costIndex, dotsFirst);
  };
  const bool barred = o.toggle[9] == 1;  // ability 9 bars attribute 1
  for (int a = 0; a < 9; ++a) {
    const int c = attributeColumn(a), y = attributeRow(a);
    const int chosenLevel = o.button[racialoptAt(a)];
    for (int l = 1; l <= 3; ++l) {
      const int ly = y + 13 * (l - 1);
      const int cost = o.costs[racialoptAt(3 * a + l - 1)];
      const bool chosen = chosenLevel == l;
      // The change in the budget if this level replaced the chosen one. With the chosen level at 3
      // picks and this one at 6, d is 3, so 2 picks left are too few. With no level chosen the
      // whole cost counts.
      const int d = chosenLevel >= 1 && chosenLevel <= 3
                        ? cost - o.costs[racialoptAt(3 * a + chosenLevel - 1)]
                        : cost;
      // kMostNegativePicks is a floor for the total of negative costs. With a floor of -10 and -8
      // already used, a cost of -3 would reach -11 and the line is shown as refused, while a cost
      // of -2 would still pass.
      const bool refused = o.negativePicks + cost < kMostNegativePicks;
      const std::int64_t f = o.groupButton[racialoptAt(4 * a + l)];
      const bool unaffordable = o.picks - d < 0;
      const int mx = columnX(c) - 20;
      if (chosen) {
        if (auto r = drawFrame(e, mx, ly, o.specialSeg.get(), 1); !r) return r;
      } else if (f < 1 || unaffordable || refused) {
        if (auto r = drawFrame(e, mx, ly, o.offSeg.get(), 0); !r) return r;
      }
      // Drawn after the other markers so that the bar covers whichever of them is there.
      if (a == 1 && barred) {
        if (auto r = drawFrame(e, mx, ly, o.offSeg.get(), 0); !r) return r;
      }
      if (chosen) {
        if (auto r = reprint(c, ly, 4 * a + l, 3 * a + l - 1, false, o.colorOpt); !r) return r;
      } else if (refused || unaffordable || (a == 1 && barred) || f == kRacialoptNone) {
        if (auto r = reprint(c, ly, 4 * a + l, 3 * a + l - 1, false, kOffColours); !r) return r;
      }
    }
  }
  for (int gv = 0; gv < 4; ++gv) {
    const int ly = kRowY[4] + 13 * gv;
    const int cost = o.costs[racialoptAt(27 + gv)];
    const bool chosen = o.button[9] == gv;
    // The held government's cost is given back when another takes its place, so just the
    // difference counts against the budget. A number outside 0 to 3 counts as holding none and
    // keeps the index inside the governments' costs.
    const int held =
        o.button[9] >= 0 && o.button[9] <= 3 ? o.costs[racialoptAt(27 + o.button[9])] : 0;
    const int d = cost - held;
    const bool refused = o.negativePicks + cost < kMostNegativePicks;
    const std::int64_t f = o.groupButton[racialoptAt(37 + gv)];
    const bool unaffordable = o.picks - d < 0;
    // A government without a field is marked off even when it is held, though its text keeps the
    // chosen colours below.
    if (f < 0 || (!chosen && (unaffordable || refused))) {
      if (auto r = drawFrame(e, columnX(1) - 20, ly, o.offSeg.get(), 0); !r) return r;
    } else if (chosen) {
      if (auto r = drawFrame(e, columnX(1) - 20, ly, o.specialSeg.get(), 1); !r) return r;
    }
    if (chosen) {
      if (auto r = reprint(1, ly, 37 + gv, 27 + gv, false, o.colorOpt); !r) return r;
    } else if (refused || unaffordable) {
      if (auto r = reprint(1, ly, 37 + gv, 27 + gv, false, kOffColours); !r) return r;
    }
  }
  for (int k = 0; k < 22; ++k) {
    const int ly = abilityY(k);
    if (o.toggle[racialoptAt(k)] == 1) {
      if (auto r = drawFrame(e, 422, ly, o.specialSeg.get(), 1); !r) return r;
      if (auto r = reprint(2, ly, 42 + k, 31 + k, true, o.colorOpt); !r) return r;
      continue;
    }
    // The budget is tested with realAbilityCost, but the floor for negative picks with the plain
    // cost from the table.
    const int real = realAbilityCost(g, k);
    if (o.optionButton[racialoptAt(k)] < 0 || o.picks - real < 0 ||
        o.negativePicks + o.costs[racialoptAt(31 + k)] < kMostNegativePicks) {
      if (auto r = drawFrame(e, 422, ly, o.offSeg.get(), 0); !r) return r;
      if (auto r = reprint(2, ly, 42 + k, 31 + k, true, kOffColours); !r) return r;
    }
  }
  p.SetStyle(4, o.colorOpt);
  return {};
}

// Rebuilds both layers: the background goes to the back page, is copied to the off page, and the
// choices are drawn over the copy before the pages are toggled. Drawing the choices on the back
// page instead would leave old markers in later copies.
Result<void> raceOptRedraw(Game& g) {
  engine::Engine& e = *g.e;
  e.V.SetPageBack();
  if (auto r = drawRaceOptionBackground(g); !r) return r;
  e.V.CopyBackToOff();
  e.V.SetPageOff();
  if (auto r = drawRacialOptionScreen(g); !r) return r;
  return engine::TogglePages(e);
}

// Shows text n in a message box, then redraws the screen the box covered. The redraw shows the
// options as they stand at the call; racialOptionInput undoes a refused choice after it, and the
// input loop's next draw shows the result.
Result<void> raceOptWarning(Game& g, int n) {
  auto text = rulTextMax(g, n, 80);
  if (!text) return fail(text.error());
  if (auto r = messageBoxExploding(g, *text); !r) return r;
  return raceOptRedraw(g);
}

// The first call, with nameButton at 0, clears all fields and creates the name field on
// curRaceName. Later calls remove just the fields above it, so an edit of the name goes on while
// the buttons and lines are added anew. Setting nameButton back to 0 is how a caller asks for a
// full rebuild.
Result<void> addRaceOptionsFields(Game& g) {
  engine::Engine& e = *g.e;
  raceOptState& o = raceSelect(g).opt;
  if (o.nameButton <= 0) {
    engine::ClearFields(e);
    e.text->P.SetStyleShadow(4, o.colorOpt, 0);
    auto name = engine::AddContinuousStringInputField(
        e, 248, 15, 150, 14, std::span<char>(o.curRaceName), 15, 0, nullptr, 41, 0);
    if (!name) return fail(name.error());
    o.nameButton = *name;
  } else {
    engine::ClearFieldsAbove(e, o.nameButton);
  }
  auto escape = engine::AddHotKey(e, g.exe->cstring(kRacialoptEscape));
  if (!escape) return fail(escape.error());
  o.exitRul = *escape;
  auto accept =
      engine::AddButtonField(e, 506, 448, "", o.acceptSeg.get(), g.exe->cstring(kAcceptKey), 40);
  if (!accept) return fail(accept.error());
  o.accept = *accept;
  auto defalt =
      engine::AddButtonField(e, 76, 448, "", o.defaultSeg.get(), g.exe->cstring(kDefaultKey), 40);
  if (!defalt) return fail(defalt.error());
  o.defalt = *defalt;

  // Covers a line from its marker, 20 to the left of the text, to the end of its cost. Lines are
  // 13 apart and a field ends at y + 9, so neighbours do not overlap.
  auto line = [&](int x, int y, int end) -> Result<std::int64_t> {
    return engine::AddHiddenField(e, x - 20, y, end, y + 9, "", 41);
  };
  for (int a = 0; a < 9; ++a) {
    const int c = attributeColumn(a), y = attributeRow(a);
    o.groupButton[racialoptAt(4 * a)] = kRacialoptNone;
    for (int l = 1; l <= 3; ++l) {
      auto f = line(columnX(c), y + 13 * (l - 1), costsEnd(c));
      if (!f) return fail(f.error());
      o.groupButton[racialoptAt(4 * a + l)] = *f;
    }
  }
  o.groupButton[36] = kRacialoptNone;
  for (int gv = 0; gv < 4; ++gv) {
    auto f = line(columnX(1), kRowY[4] + 13 * gv, costsEnd(1));
    if (!f) return fail(f.error());
    o.groupButton[racialoptAt(37 + gv)] = *f;
  }
  for (int k = 0; k < 22; ++k) {
    auto f = engine::AddHiddenField(e, 422, abilityY(k), 594, abilityY(k) + 9, "", 41);
    if (!f) return fail(f.error());
    o.optionButton[racialoptAt(k)] = *f;
  }
  return {};
}

// Finds the option whose field was pressed and changes button or toggle. An option may be taken
// even when it costs more than is left; overspending is stopped at the accept button. What stops a
// choice here is the floor for negative picks and the bar on attribute 1. The caller counts the
// picks again afterwards, so not every branch does so itself.
Result<bool> racialOptionInput(Game& g, std::int64_t input,
                               const std::array<std::int16_t, 10>& previous) {
  raceOptState& o = raceSelect(g).opt;
  auto refuse = [&g](int n) { return raceOptWarning(g, n); };
  for (int a = 0; a < 9; ++a) {
    for (int l = 1; l <= 3; ++l) {
      if (o.groupButton[racialoptAt(4 * a + l)] != input) continue;
      auto& level = o.button[racialoptAt(a)];
      if (a == 1 && o.toggle[9] == 1) {
        if (auto r = refuse(73); !r) return fail(r.error());
        level = 0;
      } else if (l == previous[racialoptAt(a)]) {
        // Pressing the chosen level again switches it off: with previous at 2, a press on level 2
        // gives 0 and a press on level 3 gives 3.
        level = 0;
        calculateRacePicks(g);
      } else if (o.negativePicks + o.costs[racialoptAt(3 * a + l - 1)] < kMostNegativePicks) {
        if (auto r = refuse(74); !r) return fail(r.error());
        level = previous[racialoptAt(a)];
        calculateRacePicks(g);
      } else {
        level = static_cast<std::int16_t>(l);
      }
      return false;
    }
  }
  for (int gv = 0; gv < 4; ++gv) {
    if (o.groupButton[racialoptAt(37 + gv)] != input) continue;
    calculateRacePicks(g);
    // Pressing the government already held is not tested against the floor, since its cost is in
    // the total already.
    if (gv != o.button[9] && o.negativePicks + o.costs[racialoptAt(27 + gv)] < kMostNegativePicks) {
      if (auto r = refuse(74); !r) return fail(r.error());
      o.button[9] = previous[9];
      calculateRacePicks(g);
    } else {
      o.button[9] = static_cast<std::int16_t>(gv);
    }
    return false;
  }
  for (int k = 0; k < 22; ++k) {
    if (o.optionButton[racialoptAt(k)] != input) continue;
    auto& t = o.toggle[racialoptAt(k)];
    // The flip comes before the count, so negativePicks already includes this ability and is
    // compared with the floor as it is. The attributes and governments are tested before they
    // change and must add their cost first.
    t = static_cast<std::int16_t>(1 - t);
    calculateRacePicks(g);
    if (t == 1) {
      if (o.negativePicks < kMostNegativePicks) {
        if (auto r = refuse(74); !r) return fail(r.error());
        t = 0;
      }
      // Switching one of a pair on clears the other: taking ability 5 sets toggle 6 to 0.
      // Switching an ability off leaves its partner as it is.
      for (const auto& [x, y] : kPairs) {
        if (k == x) o.toggle[racialoptAt(y)] = 0;
        if (k == y) o.toggle[racialoptAt(x)] = 0;
      }
      // While ability 9 is on, a press on attribute 1 is refused above, so a level chosen earlier
      // has to be dropped here.
      if (k == 9) o.button[1] = 0;
    }
    return false;
  }
  // Back to no attribute levels, government 1 and no abilities. The race's name is kept.
  if (input == o.defalt) {
    std::fill_n(o.button.begin(), 9, 0);
    o.button[9] = 1;
    o.toggle.fill(0);
    return false;
  }
  if (input == o.accept) {
    // A budget spent to exactly 0 is accepted. A negative one shows text 75 and the player stays
    // on the screen.
    if (o.picks >= 0) return finishCustomRace(g);
    if (auto r = refuse(75); !r) return fail(r.error());
  }
  return false;
}

// Turns the player's Picks into button and toggle, lets the player change those, and ends when
// racialOptionInput reports a finished race. The choices stay in o until the accept button, so
// Escape before that leaves the player's Picks as they were.
Result<bool> racialOptionScreen(Game& g) {
  engine::Engine& e = *g.e;
  raceSelectState& rs = raceSelect(g);
  raceOptState& o = rs.opt;
  if (rs.player == nullptr) return fail("custom race: no player is being chosen");
  o.nameButton = 0;
  setRaceOptionHelpList(g);
  engine::ClearFields(e);
  convertPlayerToFlags(g, rs.player->Picks);
  if (auto r = reloadRacialOptionScreen(g); !r) return fail(r.error());
  // Cleared first so that a shorter name leaves nothing of an earlier one behind it.
  o.curRaceName.fill(0);
  const auto& name = rs.player->RaceName;
  std::copy(name.begin(), std::find(name.begin(), name.end(), 0), o.curRaceName.begin());
  // Needs the flags from convertPlayerToFlags and the costs from the reload, so it comes after
  // both.
  calculateRacePicks(g);
  e.f.AssignAutoFunction([&g] { return drawRacialOptionScreen(g); }, 1);
  o.colorOpt = kColorOpt;
  e.text->P.SetStyleShadow(4, o.colorOpt, 0);
  if (auto r = addRaceOptionsFields(g); !r) return fail(r.error());
  std::array<std::int16_t, 10> previous = o.button;
  if (auto r = addRaceOptionsFields(g); !r) return fail(r.error());

  e.V.SetPageBack();
  if (auto r = drawRaceOptionBackground(g); !r) return fail(r.error());
  e.V.CopyBackToOff();
  e.V.SetPageOff();
  if (auto r = drawRacialOptionScreen(g); !r) return fail(r.error());
  if (auto r = engine::TogglePages(e); !r) return fail(r.error());

  for (bool finished = false; !finished;) {
    // Cleared before each input, so that when it is found set below, something during this pass
    // asked for the background to be drawn again.
    g.fullDrawScreen = false;
    auto in = engine::getInput(e);
    if (!in) return fail(in.error());
    if (*in != 0) {
      if (*in == o.exitRul) {
        engine::ClearFields(e);
        e.f.DeactivateAutoFunction();
        return false;
      }
      auto done = racialOptionInput(g, *in, previous);
      if (!done) return fail(done.error());
      // Taken after the input is handled, so that at the next press previous holds the levels the
      // player saw. The pick count follows because several branches change an option without
      // counting.
      previous = o.button;
      calculateRacePicks(g);
      finished = *done;
    }
    if (g.fullDrawScreen) {
      e.V.SetPageBack();
      if (auto r = drawRaceOptionBackground(g); !r) return fail(r.error());
      e.V.CopyBackToOff();
    }
    // A finished race skips this: finishCustomRace has already faded the screen out, and drawing
    // would bring the options back.
    if (!finished) {
      if (auto r = addRaceOptionsFields(g); !r) return fail(r.error());
      e.V.SetPageOff();
      if (auto r = drawRacialOptionScreen(g); !r) return fail(r.error());
      if (auto r = engine::TogglePages(e); !r) return fail(r.error());
    }
  }
  e.f.DeactivateHelpList();
  e.f.DeactivateAutoFunction();
  return true;
}

// Asks for the emperor's name, then the banner, and writes the rest of the player once both are
// settled. Picks are converted before the popups, so they stay written even when the name is
// cancelled and the player returns to the options.
Result<bool> finishCustomRace(Game& g) {
  engine::Engine& e = *g.e;
  raceSelectState& rs = raceSelect(g);
  raceOptState& o = rs.opt;
  Player& p = *rs.player;
  convertFlagsToPlayer(g, p.Picks);
  // An auto function that does nothing replaces the one that draws the options, which would
  // otherwise be drawn over the popups.
  e.f.AssignAutoFunction([]() -> Result<void> { return {}; }, 2);
  const std::string opt = archiveName(g, kRaceOptArchive);
  auto background = [&]() -> Result<void> {
    e.V.SetPageBack();
    for (auto [n, y] : {std::pair{4, 0}, std::pair{6, 430}}) {
      auto pic = cached(g, opt, n);
      if (!pic) return fail(pic.error());
      if (auto r = engine::Draw(e, 0, y, **pic); !r) return r;
    }
    e.V.SetPageOff();
    return {};
  };
  if (auto r = background(); !r) return fail(r.error());
  // n is the step: 1 asks for the name, 0 means the name was cancelled and 2 that a banner was
  // taken. Escape on the banner gives 1 again, so it leads back to the name and not out to the
  // options.
  int n = 1;
  while (n == 1) {
    e.f.DeactivateHelpList();
    auto named = namingPopup(g, p.EmperorName, p.Race);
    if (!named) return fail(named.error());
    n = *named ? 1 : 0;
    // Puts the plain picture back on both pages, so the name popup is gone before the banner
    // screen opens or the options return.
    if (auto r = background(); !r) return fail(r.error());
    e.V.CopyBackToOff();
    if (auto r = engine::TogglePages(e); !r) return fail(r.error());
    if (n == 1) {
      auto c = flagScreen(g, p.Color);
      if (!c) return fail(c.error());
      n = *c ? 2 : 1;
    }
  }
  // Hands the screen back to racialOptionScreen: the help list and the drawing function are set
  // again, and nameButton at 0 makes the next addRaceOptionsFields create the name field anew.
  if (n == 0) {
    setRaceOptionHelpList(g);
    o.nameButton = 0;
    e.f.AssignAutoFunction([&g] { return drawRacialOptionScreen(g); }, 2);
    return false;
  }
  const std::string name = editedName(o);
  // Zeros first, then at most RaceName's size is copied, so a shorter name is closed by a zero and
  // one that fills the field has none. This has to precede writeLastRace, which is given the
  // player as it stands.
  p.RaceName.fill(0);
  std::copy_n(name.begin(), std::min(name.size(), p.RaceName.size()), p.RaceName.begin());
  // A failed write is logged there; the race is finished all the same.
  (void)writeLastRace(g, p);
  g.currentScreen = g.returnScreen;
  if (auto r = engine::FastFadeOut(e); !r) return fail(r.error());
  return true;
}

}  // namespace starmantle::game
