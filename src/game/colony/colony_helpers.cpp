/*
 * Turns a colony's and a planet's state into what the colony screens show: picture rows for
 * production and morale, and a text box for a planet. Each row has two steps: a plan function
 * works out slots and spacing from the game state alone, and a draw function loads the pictures,
 * puts them on the engine's screen and stores the squeeze in g.col. Pictures come by entry number
 * through colony2Pic, while colour sets and many texts are read from fixed addresses in g.exe.
 * Text lookups that fail are logged once and give an empty string, but a missing picture or a
 * failed draw is normally returned to the caller.
 */
#include "game/colony/colony_helpers.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "base/bytes.h"
#include "engine/engine.h"
#include "engine/remap.h"
#include "engine/text.h"
#include "game/ai/services.h"
#include "game/colony/colony_screen_state.h"
#include "game/colony/services.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/msg_text.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/galaxy/poplimits.h"
#include "game/report/services.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

// Apart from kColsumCodeSize, a length, these are addresses in the executable image read through
// g.exe. Each colour set is eight bytes, and each name table is a run of four-byte entries.
constexpr std::uint32_t kNormalColours = 0x182C2E;
constexpr std::uint32_t kColonyHelpersHighlightColours = 0x182C26;
constexpr std::uint32_t kColonyHelpersSpecialColours = 0x182C46;
constexpr std::uint32_t kBlueNormalColours = 0x182C3E;
constexpr std::uint32_t kBlueSpecialColours = 0x182C4E;
constexpr std::uint32_t kColony2Name = 0x182984;
constexpr std::uint32_t kColsumCode = 0xC2259;  // the colony summary's start-up code
constexpr std::size_t kColsumCodeSize = 561;
constexpr std::uint32_t kLeftCode = 0x179E6E;
constexpr std::uint32_t kRightCode = 0x179E6B;
constexpr std::uint32_t kSizeNames = 0x192BE0;
constexpr std::uint32_t kClimateNames = 0x18F990;
constexpr std::uint32_t kMineralNames = 0x192BF4;
constexpr std::uint32_t kGravityNames = 0x192C74;
constexpr std::uint32_t kSpecialNames = 0x18F9B8;
constexpr std::uint32_t kColonyHelpersMinSpace = 0x183684;  // one byte per style 0..5

font::Colors colonyHelpersColours(Game& g, std::uint32_t at) { return classicColourSet(g, at); }

}  // namespace

// A short read is copied as far as it goes and the remaining colours stay 0.
std::array<std::uint8_t, 8> classicColourSet(Game& g, std::uint32_t at) {
  auto b = g.exe->bytes(at, 8);
  std::array<std::uint8_t, 8> c{};
  std::copy_n(b.begin(), std::min<std::size_t>(b.size(), c.size()), c.begin());
  return c;
}

// Does nothing without an engine or text, so it can be called where only the rules run. Only the
// shadow colours belong to the given style; the outline, Highlight and Special are set on the
// shared printer and stay until something else changes them. The highlight set is the same for
// both looks.
void setColonyFontToBlue(Game& g, int style, bool blue) {
  if (!g.e || !g.e->text) return;
  font::Printer& p = g.e->text->P;
  p.SetOutlineColor(80, 80);
  p.SetStyleShadow(style, colonyHelpersColours(g, blue ? kBlueNormalColours : kNormalColours), 1);
  p.Highlight = colonyHelpersColours(g, kColonyHelpersHighlightColours);
  p.Special = colonyHelpersColours(g, blue ? kBlueSpecialColours : kColonyHelpersSpecialColours);
}

void setColonyFontTo(Game& g, int style) { setColonyFontToBlue(g, style, false); }

colonyPic colony2Pic(Game& g, int n) { return cached(g, g.exe->cstring(kColony2Name), n); }

// Entries come in blocks of eight: four unit pictures by resource, then four tens pictures. The
// full-size block starts at 0 and the small one at 27, so the small tens picture of resource 2 is
// entry 2 + 4 + 27 = 33.
colonyPic prodAnims(Game& g, int resource, bool tens, bool small) {
  return colony2Pic(g, resource + 4 * tens + (small ? 27 : 0));
}

// Laid out like prodAnims, with the blocks starting at 8 and 35.
colonyPic importAnims(Game& g, int resource, bool tens, bool small) {
  return colony2Pic(g, resource + 4 * tens + (small ? 35 : 8));
}

colonyPic shortAnims(Game& g, int resource, bool tens, bool small) {
  auto imp = importAnims(g, resource, tens, small);
  if (!imp) return imp;
  // The import picture is shared through the cache, so the outline is drawn on a new bitmap and
  // never on the cached one. Placing it at (1, 1) keeps a one-pixel margin at the top and left.
  auto bm = std::make_shared<gfx::Picture>(gfx::NewBlankBitmap(30, 30));
  if (auto r = bm->AddPicture(1, 1, **imp); !r) return fail(r.error());
  bm->Outline(*bm, 237, false);
  return bm;
}

colonyPic cAnims(Game& g, int code) {
  static constexpr std::array<std::pair<int, int>, 10> kCodes{{{1, 49},
                                                               {5, 16},
                                                               {6, 17},
                                                               {7, 18},
                                                               {8, 43},
                                                               {9, 44},
                                                               {10, 45},
                                                               {13, 50},
                                                               {14, 51},
                                                               {15, 52}}};
  for (const auto& [c, entry] : kCodes) {
    if (c == code) return colony2Pic(g, entry);
  }
  return failf("C_Anims_({}) is not ported", code);
}

std::string selectionName(Game& g, int code) {
  auto src = msgTextSources(g);
  if (!src) {
    logOnce(g, src.error().text());
    return {};
  }
  auto name = productName(*src, *g.state, code);
  if (!name) {
    logOnce(g, name.error().text());
    return {};
  }
  return *name;
}

int calculateCurrentProductionTurnCount(Game& g, int colony) {
  // Checked first, so a product with Pending set counts as one turn even when
  // colonyNTurnsToProduce would give -1.
  if (g.state->colony(colony).Pending != 0) return 1;
  const int n = colonyNTurnsToProduce(g, colony);
  return n == -1 ? 10000 : n;
}

// Finds the string number by matching bytes in the code block. A store is byte 232, four bytes
// that are not checked, byte 163 and then the 32-bit address, ten bytes in all.
std::string colsumEString(Game& g, std::uint32_t address) {
  auto code = g.exe->bytes(kColsumCode, kColsumCodeSize);
  const std::size_t n = code.size();
  for (std::size_t i = 0; i + 10 <= n; ++i) {
    if (code[i] != 232 || code[i + 5] != 163 || base::loadU32(&code[i + 6]) != address) continue;
    // Walks back from the store to the nearest byte 184, whose next four bytes are the string
    // number. It starts at i - 5 so that those five bytes end before the store, and the signed
    // index lets the walk stop at the start of the block. If none turns up in this window, the
    // outer search goes on.
    for (std::ptrdiff_t j = static_cast<std::ptrdiff_t>(i) - 5;
         j >= 0 && j >= static_cast<std::ptrdiff_t>(i) - 16; --j) {
      const auto k = static_cast<std::size_t>(j);
      if (code[k] == 184 && k + 5 <= n) {
        return eStr(g, static_cast<int>(base::loadU32(&code[k + 1])));
      }
    }
  }
  logOnce(g, fmt::format("no colony summary string at {:#x}", address));
  return {};
}

// The index is not checked against the table's length. kSizeNames, for one, has room for five
// entries before kMineralNames begins, so index 5 would read a mineral name.
std::string psEString(Game& g, std::uint32_t table, int index) {
  auto s = eStringAt(g, table + 4 * static_cast<std::uint32_t>(index));
  if (s) return *s;
  logOnce(g, s.error().text());
  return {};
}

// Splits every amount into tens and units pictures, so 23 takes two tens and three units. With
// food output 4, transfer 3 and upkeep 10, the shortage is 10 - (4 + 3) = 3, and the row is four
// products, a gap, three imports and three shortages.
prodRowPlan colonyProdRow(Game& g, int colony, int resource, int x, int y, int x1, int step) {
  const Colony& c = g.state->colony(colony);
  const auto r = static_cast<std::size_t>(std::clamp(resource, 0, 3));
  const bool industry = r == 1;
  const int transfer =
      std::array<int, 4>{c.FoodImport, c.IndustryPaid, c.Unknown0F7, c.BCDeficit}[r];
  const int given = industry ? 0 : std::abs(transfer);
  const int t1 = given / 10, u1 = given % 10;
  int second = 0;
  // The second group is shown with industry pictures: the size of IndustryPaid in the food row,
  // Pollution in the industry row. The other rows have none.
  if (r == 0) second = std::abs(c.IndustryPaid);
  if (industry) second = c.Pollution;
  const int t2 = second / 10, u2 = second % 10;
  const int output = c.Output[r], upkeep = c.Upkeep[r];
  const int shortage = std::max(upkeep - (output + transfer), 0);
  const int t4 = shortage / 10, u4 = shortage % 10;
  int kept = 0;
  if (industry) {
    kept = (upkeep != 0 || transfer < 0) ? std::max(output - upkeep, 0) : output;
  } else {
    // A negative transfer is taken out of the kept amount because it gets its own group further
    // right: output 12 with transfer -5 shows 7, a gap, then 5.
    kept = transfer < 0 ? output - std::abs(transfer) : output;
  }
  const int t3 = kept / 10, u3 = kept % 10;
  int n = t1 + u1 + t2 + u2 + t3 + u3 + t4 + u4;
  // The two additions count the empty slots left between groups, so they must match the slot
  // increments below or the spacing will be off.
  if (transfer != 0 && !industry) ++n;
  if (t2 != 0 || u2 != 0) ++n;

  prodRowPlan plan;
  // The pixels available for each slot, after holding back a third of a step. From 0 to 210 with
  // step 30 and 10 slots this is (210 - 10) / 10 = 20, so stepSquish is 10. The lower limits of 1
  // prevent a division by zero and a slot width of zero or less.
  const int v = std::max((x1 - x - step / 3) / std::max(n, 1), 1);
  plan.stepSquish = v < step ? step - v : 0;
  // Reached when the slot width is down to 1. Slots are then fixed 2 pixels apart, which may run
  // past x1, so the row is clipped to a window kept within 640 x 480.
  if (plan.stepSquish + 1 >= step) {
    plan.stepSquish = step - 2;
    plan.clipped = true;
    plan.clipX1 = std::max(x, 0), plan.clipY1 = std::max(y - 20, 0);
    plan.clipX2 = std::min(x1, 639), plan.clipY2 = y >= 460 ? 479 : y + 20;
  }
  int slot = 0;
  auto put = [&](int count, prodRowItem::Kind kind, int res, bool tens) {
    for (int i = 0; i < count; ++i) plan.items.push_back({slot++, kind, res, tens});
  };
  const auto R = static_cast<int>(r);
  put(t3, prodRowItem::Product, R, true);
  put(u3, prodRowItem::Product, R, false);
  if (t2 != 0 || u2 != 0) {
    const auto kind = industry ? prodRowItem::Import : prodRowItem::Product;
    put(t2, kind, 1, true);
    put(u2, kind, 1, false);
    ++slot;
  }
  ++slot;
  if (transfer <= 0 || industry) {
    put(t1, prodRowItem::Product, R, true);
    put(u1, prodRowItem::Product, R, false);
  } else {
    put(t1, prodRowItem::Import, R, true);
    put(u1, prodRowItem::Import, R, false);
    put(t4, prodRowItem::Shortage, R, true);
    put(u4, prodRowItem::Shortage, R, false);
  }
  return plan;
}

Result<void> drawColonyProdBoth(Game& g, int colony, int resource, int x, int y, int x1, int step,
                                bool small) {
  const prodRowPlan plan = colonyProdRow(g, colony, resource, x, y, x1, step);
  // Stored before any drawing, so it holds this row's value even if a picture fails.
  g.col->stepSquish = static_cast<std::int16_t>(plan.stepSquish);
  engine::Video& v = g.e->V;
  if (plan.clipped) {
    v.SetWindow(plan.clipX1, plan.clipY1, plan.clipX2, plan.clipY2);
    v.ClipOn();
  }
  Result<void> out{};
  for (const prodRowItem& it : plan.items) {
    colonyPic pic = it.kind == prodRowItem::Product  ? prodAnims(g, it.resource, it.tens, small)
                    : it.kind == prodRowItem::Import ? importAnims(g, it.resource, it.tens, small)
                                                     : shortAnims(g, it.resource, it.tens, small);
    if (!pic) {
      // Leaves the loop instead of returning, so that ClipOff below still runs and the clip window
      // does not affect later drawing.
      out = fail(pic.error());
      break;
    }
    out = engine::Draw(*g.e, x + it.slot * (step - plan.stepSquish), y, **pic);
    if (!out) break;
  }
  v.ClipOff();
  return out;
}

moraleRowPlan colonyMoraleRow(Game& g, int colony, int x, int y, int x1, bool small) {
  const Colony& c = g.state->colony(colony);
  moraleRowPlan plan;
  // Integer division drops towards zero, so a morale of 1 or -1 shows no pictures.
  const int m = c.Morale / 2;
  plan.government = g.state->player(c.Owner).Picks[0];
  plan.drawsGovernment = !small;
  if (!small) x += 30;
  const int count = plan.government <= 5 ? std::abs(m) : 0;
  // Spacing uses the whole count although at most 20 pictures are placed. For the full-size row
  // from 0 to 200 with a count of 8, x becomes 30, the step is (200 - 30 - 10) / 8 = 20 and
  // stepSquish is 10.
  const int step = std::max((x1 - x - 10) / std::max(count, 1), 1);
  plan.stepSquish = step < 30 ? 30 - step : 0;
  plan.y = small ? y + 1 : y + 2;
  plan.code = m > 0 ? (small ? 8 : 5) : (small ? 9 : 6);
  // Governments above 5 get no morale pictures; xs stays empty and only the government picture can
  // be drawn.
  if (plan.government > 5) return plan;
  for (int i = 0; i < std::min(std::abs(m), 20); ++i)
    plan.xs.push_back(x + i * (30 - plan.stepSquish));
  return plan;
}

Result<void> drawInfoMoraleBoth(Game& g, int colony, int x, int y, int x1, bool small) {
  const moraleRowPlan plan = colonyMoraleRow(g, colony, x, y, x1, small);
  if (plan.drawsGovernment) {
    auto gov = colony2Pic(g, 19 + plan.government);
    if (!gov) return fail(gov.error());
    if (auto r = engine::Draw(*g.e, x, y - 1, **gov); !r) return r;
  }
  g.col->stepSquish = static_cast<std::int16_t>(plan.stepSquish);
  // Comes before the picture lookup, so a row without pictures cannot fail on its code.
  if (plan.xs.empty()) return {};
  auto pic = cAnims(g, plan.code);
  if (!pic) return fail(pic.error());
  for (const int px : plan.xs) {
    if (auto r = engine::Draw(*g.e, px, plan.y, **pic); !r) return r;
  }
  return {};
}

// Builds one text by appending formatted E strings. An uncolonised planet is described by its
// potential for the current player, a colony by its actual figures and its owner's population
// limit.
std::string planetDescription(Game& g, int planet) {
  const State& s = *g.state;
  const Planet& p = s.planet(planet);
  const std::string name = planetName(g, planet);
  const std::string L = g.exe->cstring(kLeftCode), R = g.exe->cstring(kRightCode);
  std::string t;
  auto names = [&](int climate) {
    t += fmtE(g, 77, {L, psEString(g, kSizeNames, p.Size), psEString(g, kClimateNames, climate)});
    t += fmtE(g, 111, {L, psEString(g, kMineralNames, p.Minerals)});
    t += fmtE(g, 83, {L, psEString(g, kGravityNames, p.Gravity)});
  };
  auto n64 = [](int v) { return CArg{std::int64_t{v}}; };
  const int player = s.PlayerNum;
  if (p.Colony < 0) {
    // Planets of any type but 3 get a short text and skip the climate, mineral and gravity lines.
    if (p.Type != 3) return fmtE(g, 86, {name}) + eStr(g, 307);
    const auto f = computePotentialColonyInfo(g, player, planet);
    t += fmtE(g, 82, {L, name});
    names(p.Climate);
    // f[4] counts halves, so 7 is passed as 3 and 1 to the text with a fraction, while 6 is passed
    // as just 3.
    if (f[4] % 2 != 0) {
      t += fmtE(g, 100, {L, R, n64(f[4] / 2), n64(f[4] % 2)});
    } else {
      t += fmtE(g, 101, {L, R, n64(f[4] / 2)});
    }
    t += fmtE(g, 107, {L, R, n64(f[5])});
    t += fmtE(g, 116, {L, R, n64(f[6])});
    t += fmtE(g, 108, {L, R, n64(f[1])});
    t += fmtE(g, 121, {L, R, n64(f[3])});
    t += fmtE(g, 109, {L, R, n64(planetMaxPopulationForPlayer(g, planet, player))});
  } else {
    const Colony& c = s.colony(p.Colony);
    t += fmtE(g, 73, {L, name, save::CString(s.player(c.Owner).RaceName)});
    // A colony keeps its own climate, which is used here in place of the planet's;
    // drawPlanetSummary picks its picture the same way.
    names(c.Climate);
    t += fmtE(g, 94, {L, R, n64(c.FoodPerFarmer / 2)});
    t += fmtE(g, 95, {L, R, n64(c.IndustryPer)});
    t += fmtE(g, 96, {L, R, n64(c.ResearchPer)});
    // The morale line appears only when the current player owns the colony.
    if (c.Owner == player) t += fmtE(g, 112, {L, R, n64(c.Morale * 5)});
    t += fmtE(g, 113,
              {L, R, n64(c.PopCount), n64(planetMaxPopulationForPlayer(g, planet, c.Owner))});
  }
  if (p.Special != 0) t += fmtE(g, 80, {L, psEString(g, kSpecialNames, p.Special)});
  return t;
}

// Needs a live engine with text. The order matters: the fill clears the box, the frame goes over
// it and the text is printed last.
Result<void> drawPlanetSummary(Game& g, int x, int y, int planet) {
  engine::Engine& e = *g.e;
  setColonyFontTo(g, 1);
  e.V.Fill(x + 5, y + 2, x + 176, y + 195, 233);
  const Planet& p = g.state->planet(planet);
  const int climate = p.Colony >= 0 ? g.state->colony(p.Colony).Climate : p.Climate;
  // Five pictures per climate, one for each size: climate 3 with size 2 is entry 17. A failure
  // here is only logged, so the frame and the text still appear.
  auto look = cached(g, eStr(g, 222), climate * 5 + p.Size);
  if (!look) {
    logOnce(g, look.error().text());
  } else if (auto r = engine::CalculatePictureRemapColors(e, **look); !r) {
    logOnce(g, r.error().text());
  }
  auto frame = cAnims(g, 14);
  if (!frame) return fail(frame.error());
  if (auto r = engine::Draw(e, x, y, **frame); !r) return r;
  auto minSpace = g.exe->bytes(kColonyHelpersMinSpace, 6);
  return e.text->SqueezePrintFormattedParagraph(x + 14, y + 45, 154, 140,
                                                planetDescription(g, planet), 0, false, minSpace);
}

}  // namespace starmantle::game
