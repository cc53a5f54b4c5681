// Screen 9, the information screen: its frame, the chart, the player lists
// and the pieces its pages share.
#include "game/report/info.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/fileanim.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "engine/text.h"
#include "game/core/box_draw.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/state.h"
#include "game/design/services.h"
#include "game/diplomacy/services.h"
#include "game/report/news.h"
#include "game/report/report_text.h"
#include "game/report/services.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

// Runs one screen as a fixed frame around changing pages. infoScreen loads the pictures, scales
// the income figures, builds the chart bitmaps and adds the shared buttons, then loops: it redraws
// the frame and hands control to runPage, which returns the field chosen, until that is the exit
// field. State passes between these steps through infoRec's record, which must hold the pictures
// before the bitmaps are built and the scaled figures before they are drawn. The player lists,
// colours, help and list tracking work on the same record for the pages to use.
constexpr std::uint32_t kInfoArchive = 0x17A280;  // "INFO.LBX"
constexpr std::uint32_t kStardateFormat = 0x17A28C;
constexpr std::uint32_t kStardateFormatComma = 0x17A292;
constexpr std::uint32_t kPercentFormat = 0x17A2A8;
constexpr std::uint32_t kCommonHelp = 0x1836A0;
constexpr std::uint32_t kNormalColours = 0x183B1E;
constexpr std::uint32_t kNegativeColours = 0x183B2E;
constexpr std::uint32_t kBarTables = 0x183B77;
constexpr std::uint32_t kRowColours = 0x183BCB;
constexpr std::uint32_t kBannerColours = 0x183BE7;
// Pairs of bytes, x then y, one pair per page button, so a button's position cannot exceed 255.
constexpr std::uint32_t kPageButtons = 0x183C27;
constexpr std::uint32_t kHistoryHelp = 0x18370E;
constexpr std::uint32_t kTechHelp = 0x183704;
constexpr std::uint32_t kRaceHelp = 0x1836FA;
constexpr std::uint32_t kTurnHelp = 0x1836E6;
constexpr const char* kVosktext = "vosktext.lbx";
constexpr int kInfoScreen = 9;
// A bar scaled to 100 starts at row 0; the 8 rows past 100 leave room for the foot, which is drawn
// at row 102.
constexpr int kBarW = 24, kBarH = 108;
constexpr int kRowW = 160, kRowH = 20;
// For chart rows 1 to 6, so it is indexed with i - 1; row 0, the income, prints its label in its
// row colours instead.
constexpr std::array<std::uint8_t, 6> kRowFirstColour = {20, 168, 174, 162, 151, 185};

// Either mark is enough to list players without contact.
bool omniscient(const Player& p) { return p.GalacticLore != 0 || p.Picks[27] != 0; }

// Also finds entries the caller placed below pos, which keeps the list builders from adding the
// same player twice.
bool listed(Game& g, int player) {
  for (int k = 0; k < std::min<int>(activePlayers(g).count, 8); ++k) {
    if (activePlayers(g).player[static_cast<std::size_t>(k)] == player) return true;
  }
  return false;
}

// A ninth player is dropped silently, so the order in which the builders append decides who is
// left out.
void append(Game& g, int player) {
  if (activePlayers(g).count >= 8) return;
  activePlayers(g).player[static_cast<std::size_t>(activePlayers(g).count)] =
      static_cast<std::uint8_t>(player);
  ++activePlayers(g).count;
}

font::Target targetOf(gfx::Picture& bitmap) {
  return font::Target{bitmap.MutablePixels(), bitmap.Width, bitmap.Height};
}

// The value returned is the field that ended the page; infoScreen compares it with the exit field.
// Page 4 sets no help list here.
Result<std::int64_t> runPage(Game& g, infoState& in, std::int64_t base) {
  switch (in.page) {
    case 0:
      infoHelp(g, kHistoryHelp);
      return historySubscreen(g, base);
    case 1: {
      infoHelp(g, kTechHelp);
      auto r = techReviewSubscreen(g, base);
      // Cleared before the result is returned, so a failing page does not leave it set.
      g.raceReportZavHack = false;
      return r;
    }
    case 2:
      infoHelp(g, kRaceHelp);
      return raceStatsSubscreen(g, base);
    case 3:
      infoHelp(g, kTurnHelp);
      return turnSummarySubscreen(g, base);
    case 4:
      return referenceSubscreen(g, base);
    default:
      return failf("info page {}", in.page);
  }
}

}  // namespace

// Created on first use and held by the report record, so references and the page buttons' pointer
// to page stay good while that record keeps it.
infoState& infoRec(Game& g) {
  reportRecord& rep = reportRec(g);
  if (!rep.info) rep.info = std::make_shared<infoState>();
  return *rep.info;
}

// The date counts tenths: 35001 is passed to the format as 3500 and 1. Language 0 has its own
// format string, the other languages share the second.
std::string stardateText(Game& g, std::int32_t date) {
  const std::uint32_t format = g.settings.Language() == 0 ? kStardateFormat : kStardateFormatComma;
  return cSprintf(cFormat(g.exe->cstring(format)),
                  {std::int64_t{date / 10}, std::int64_t{date % 10}});
}

std::string stardateString(Game& g) {
  return stardateText(g, static_cast<std::int32_t>(g.state->Stardate));
}

// Installs two common entries followed by one for the page. Without an engine it does nothing;
// infoScreen switches the help off again when the page returns.
void infoHelp(Game& g, std::uint32_t address) {
  if (!g.e) return;
  auto list = helpListAt(g, kCommonHelp, 2);
  for (const auto& h : helpListAt(g, address, 1)) list.push_back(h);
  g.e->f.DeactivateHelpList();
  g.e->f.SetHelpList(std::move(list));
  g.e->f.SetHelpActive(true);
}

// Shows a page that has just been drawn. At fade percent 0 the new page comes in by blinds over
// the full 640 by 480; otherwise the pages are swapped first and then faded in, so the old page
// does not reappear.
Result<void> introduceSubscreen(Game& g) {
  engine::Engine& e = *g.e;
  if (engine::FadePercent(e) == 0) return engine::BlindsFade(e, 0, 0, 639, 479, 3);
  engine::ClearPaletteChanges(e, 0, 255);
  if (auto r = engine::TogglePages(e); !r) return r;
  turnOffPalettes(g);
  return engine::FastFadeIn(e);
}

// Reads 17 bytes at the address: four 16-bit corners x1, y1, x2, y2, then three colour triples for
// the fill, the left edge and the right edge. With t = 1 the lambda takes c[3] to c[5].
Result<void> drawDropArea(Game& g, std::uint32_t address) {
  exeImage& x = *g.exe;
  const std::int64_t x1 = x.i16(address), y1 = x.i16(address + 2);
  const std::int64_t x2 = x.i16(address + 4), y2 = x.i16(address + 6);
  std::array<std::uint8_t, 9> c{};
  for (std::uint32_t k = 0; k < 9; ++k) c[k] = x.u8(address + 8 + k);
  engine::Video& v = g.e->V;
  const auto fill = [&](std::int64_t a, std::int64_t b, std::int64_t cc, std::int64_t d, int t) {
    const std::size_t o = static_cast<std::size_t>(3 * t);
    triInterlacedFill(v, a, b, cc, d, c[o], c[o + 1], c[o + 2]);
  };
  // The top and bottom bands are two pixels narrower at each end, which
  // cuts the corners.
  for (const auto& [top, bottom] : {std::pair{y1, y1 + 2}, std::pair{y2 - 2, y2}}) {
    fill(x1 + 2, top, x2 - 2, bottom, 0);
    // The edges go on after the fill because they lie inside its columns.
    fill(x1 + 2, top, x1 + 2, bottom, 1);
    fill(x2 - 2, top, x2 - 2, bottom, 2);
  }
  // The middle takes up exactly where the bands stop: for y1 = 10 and y2 = 50 the bands cover 10
  // to 12 and 48 to 50, this 13 to 47.
  fill(x1, y1 + 3, x2, y2 - 3, 0);
  fill(x1, y1 + 3, x1, y2 - 3, 1);
  fill(x2, y1 + 3, x2, y2 - 3, 2);
  return {};
}

// Fills histPal by player number, not by colour: a player of Color 3 gets the 8 bytes at offset 24
// of the banner table. The palette part is skipped without an engine, the colour sets are still
// filled.
void setUpPlayerColors(Game& g) {
  infoState& in = infoRec(g);
  if (g.e) {
    engine::SetPaletteChanges(*g.e, 192, 255);
    if (in.pics[1] && in.pics[1]->Palette) engine::setAnimationPalette(*g.e, *in.pics[1]);
  }
  const State& s = *g.state;
  for (int i = 0; i < std::min<int>(s.NumPlayers, 8); ++i) {
    const auto b = g.exe->bytes(kBannerColours + 8u * s.player(i).Color, 8);
    std::copy(b.begin(), b.end(), in.histPal[static_cast<std::size_t>(i)].begin());
  }
}

// Gives what setUpPlayerColors last stored, so that has to run first; a number outside 0 to 7
// gives a set of zeros.
engine::ColorSet playerColorSet(Game& g, int player) {
  if (player < 0 || player >= 8) return {};
  return infoRec(g).histPal[static_cast<std::size_t>(player)];
}

// A page that returns this field's number ends infoScreen's loop.
std::int64_t& infoExitField(Game& g) { return infoRec(g).exitField; }

// Null when the selected entry is on another page of the list or nothing is selected.
listEntry* selectedOnPage(listHeader& h) {
  for (listEntry& e : h.currentPage()) {
    if (e.selected) return &e;
  }
  return nullptr;
}

// Moves the selection to the row under the mouse. False is returned only by the call that changed
// it; that call sets updateNeeded, and the next one clears it and returns true without looking for
// a new row.
Result<bool> followListMouse(Game& g, listHeader& h) {
  engine::Engine& e = *g.e;
  infoListState& l = infoRec(g).list;
  auto scan = engine::ScanInput(e);
  if (!scan) return fail(scan.error());
  const std::int64_t w = *scan;
  const bool onList = w > 0 && w >= l.firstField && w <= l.lastField;
  e.V.SetPageOff();
  // prior survives the mouse leaving the list, so coming back to the same row selects nothing
  // anew.
  if (engine::MouseButton(e) != 0 || l.updateNeeded || !onList || w == l.prior) {
    l.updateNeeded = false;
    return true;
  }
  h.setSelectedListEntry(w);
  l.sel = selectedOnPage(h);
  l.updateNeeded = true;
  l.prior = w;
  return false;
}

playerList& activePlayers(Game& g) { return infoRec(g).active; }

// The player lists. Each leaves the entries below pos as the caller set
// them and lists at most 8 players.
void getActivePlayers(Game& g, int pos, bool withLost) {
  const State& s = *g.state;
  activePlayers(g).count = static_cast<std::int16_t>(std::clamp(pos, 0, 8));
  if (s.PlayerNum < 0 || s.PlayerNum >= kMaxPlayers) return;
  const Player& me = s.player(s.PlayerNum);
  const int n = std::min<int>(s.NumPlayers, kMaxPlayers);
  const auto sweep = [&](bool lost) {
    for (int i = 0; i < n; ++i) {
      if (i == s.PlayerNum || s.player(i).Eliminated != 0) continue;
      const bool contact = me.Contact[static_cast<std::size_t>(i)] != 0;
      if (lost ? (!contact && me.LostContactCount[static_cast<std::size_t>(i)] != 0) : contact)
        append(g, i);
    }
  };
  sweep(false);
  if (withLost) sweep(true);
}

// Extends the active list with eliminated players, known or not, and for an omniscient player with
// everyone still missing. These come after the contacts, so they are the first to be cut at 8.
void getPlayersDeadOrAliveOrOmniscient(Game& g, int pos, bool withLost) {
  getActivePlayers(g, pos, withLost);
  const State& s = *g.state;
  if (s.PlayerNum < 0 || s.PlayerNum >= kMaxPlayers) return;
  const bool all = omniscient(s.player(s.PlayerNum));
  for (int i = 0; i < std::min<int>(s.NumPlayers, kMaxPlayers); ++i) {
    if (i == s.PlayerNum || listed(g, i)) continue;
    if (all || s.player(i).Eliminated != 0) append(g, i);
  }
}

// As above but without the eliminated; only an omniscient player gets more than the active list.
void getPlayersAliveOrOmniscient(Game& g, int pos, bool withLost) {
  getActivePlayers(g, pos, withLost);
  const State& s = *g.state;
  if (s.PlayerNum < 0 || s.PlayerNum >= kMaxPlayers) return;
  if (!omniscient(s.player(s.PlayerNum))) return;
  for (int i = 0; i < std::min<int>(s.NumPlayers, kMaxPlayers); ++i) {
    if (i == s.PlayerNum || s.player(i).Eliminated != 0 || listed(g, i)) continue;
    append(g, i);
  }
}

// Scales the figures to whole percents of the largest one, not of their sum, so the tallest bar is
// 100. Without a positive figure the result is all zeros, which also avoids dividing by zero.
std::array<std::int32_t, 7> maintenanceValues(std::int32_t income,
                                              std::span<const std::int16_t, 6> parts) {
  std::array<std::int32_t, 7> fig{income};
  for (std::size_t i = 0; i < 6; ++i) fig[i + 1] = parts[i];
  std::array<std::int32_t, 7> out{};
  const std::int32_t m = std::max(0, *std::max_element(fig.begin(), fig.end()));
  if (m <= 0) return out;
  for (std::size_t i = 0; i < 7; ++i) {
    // Works in tenths of a percent to round halves up: 33 of 200 gives 165, plus 5 is 170, so 17.
    // The product is taken in 64 bits because a large income times 1000 would overflow 32.
    out[i] = static_cast<std::int32_t>((static_cast<std::int64_t>(fig[i]) * 1000 / m + 5) / 10);
  }
  return out;
}

// Returns how many figures are not zero, the income included; infoScreen passes one less as the
// number of expense bars. It must run before buildMaintChartBitmaps, which reads in.maint.
int initializeMaintenanceValues(Game& g) {
  infoState& in = infoRec(g);
  const State& s = *g.state;
  const Player& p = s.player(s.PlayerNum);
  in.maint = maintenanceValues(p.GrossIncome, p.MaintenanceParts);
  return static_cast<int>(
      std::count_if(in.maint.begin(), in.maint.end(), [](std::int32_t v) { return v != 0; }));
}

// Income stands at 30; the n expense bars are centred on 120, the x of their heading. For n = 3
// the rightmost starts at 126, the others at 108 and 90, and with a width of 24 they span 90 to
// 150. Figures below 1 take no place.
std::array<int, 7> maintenanceBarX(const std::array<std::int32_t, 7>& maint, int n) {
  std::array<int, 7> at{30};
  if (n <= 0) return at;
  int x = (18 * n - 42) / 2 + 120;
  for (int i = 6; i >= 1; --i) {
    if (maint[static_cast<std::size_t>(i)] < 1) continue;
    at[static_cast<std::size_t>(i)] = x;
    x -= 18;
  }
  return at;
}

// Replaces colours low to high by table entries: with low = 1, colour 3 becomes table[2]. Colours
// outside the range or past the table's end stay, as do pictures that are not bitmaps.
void colorizeBitmap(gfx::Picture& pic, std::span<const std::uint8_t> table, int low, int high) {
  if (pic.Kind() != gfx::Kind::Bitmap || pic.Frames < 1) return;
  for (std::uint8_t& c : pic.MutablePixels()) {
    if (c >= low && c <= high && static_cast<std::size_t>(c - low) < table.size())
      c = table[static_cast<std::size_t>(c - low)];
  }
}

Result<void> buildMaintChartBitmaps(Game& g) {
  infoState& in = infoRec(g);
  gfx::Picture mask = gfx::NewBlankBitmap(kBarW, 9);
  gfx::Picture base = gfx::NewBlankBitmap(kBarW, 6);
  gfx::Picture body = gfx::NewBlankBitmap(kBarW, kBarH);
  if (auto r = mask.AddPicture(0, 0, *in.pics[23]); !r) return r;
  if (auto r = base.AddPicture(0, 0, *in.pics[25]); !r) return r;
  if (auto r = body.AddPicture(0, 0, *in.pics[22]); !r) return r;
  engine::Text& text = *g.e->text;
  const Player& p = g.state->player(g.state->PlayerNum);
  for (std::uint32_t i = 0; i < 7; ++i) {
    // The table at kBarTables holds addresses, so this is a double lookup: the i-th address, then
    // the 7 colours found there.
    const auto table = g.exe->bytes(g.exe->u32(kBarTables + 4 * i), 7);
    const std::int32_t value = in.maint[i];
    // Dropped first, so a figure that has fallen below 1 since the last visit does not keep its
    // old bar.
    in.bars[i].reset();
    if (i == 0 || value >= 1) {
      auto bar = std::make_shared<gfx::Picture>(gfx::NewBlankBitmap(kBarW, kBarH));
      // A higher value puts the body higher: 25 starts it at row 75, 100 at row 0, and what passes
      // the bottom is cut off.
      if (auto r = bar->AddPicture(0, 100 - value, body); !r) return r;
      bar->MaskOut(0, 99, mask, true);
      // Added after the mask, whose rows 99 to 107 overlap the foot's rows 102 to 107.
      if (auto r = bar->AddPicture(0, 102, base); !r) return r;
      colorizeBitmap(*bar, table, 1, 7);
      in.bars[i] = bar;
    }
    auto row = std::make_shared<gfx::Picture>(gfx::NewBlankBitmap(kRowW, kRowH));
    if (auto r = row->AddPicture(0, 0, *in.pics[24]); !r) return r;
    // Recoloured before any text is printed: the labels use colours 1 to 4, which would be
    // remapped too.
    colorizeBitmap(*row, table, 1, 7);
    in.rows[i] = row;
    font::Printer& P = text.P;
    P.SetStyleShadow(2, colourSetAt(g, g.exe->u32(kRowColours + 4 * i)), 0);
    if (i >= 1) {
      const std::string pct =
          cSprintf(cFormat(g.exe->cstring(kPercentFormat)), {std::int64_t{value}});
      if (auto r = P.ToBitmap(targetOf(*row), 27, 3, pct); !r) return r;
      auto label = textMessage(g, kVosktext, 19 + static_cast<int>(i), 40);
      if (!label) return fail(label.error());
      const engine::ColorSet set = {kRowFirstColour[i - 1], 1, 2, 2, 3, 3, 4, 4};
      P.SetStyleShadow(2, set, 0);
      if (auto r = P.CenteredToBitmap(targetOf(*row), 108, 3, *label); !r) return r;
    } else {
      auto label = textMessage(g, kVosktext, 19, 40);
      if (!label) return fail(label.error());
      const std::string t = std::to_string(p.GrossIncome) + *label;
      const int spacing = P.Spacing;
      // Narrows the letter spacing for a long income line. The printer is shared, so the old
      // spacing is put back before the result is checked.
      if (P.Width(t) > 126) P.SetSpacing(1);
      auto r = P.CenteredToBitmap(targetOf(*row), 92, 3, t);
      P.SetSpacing(spacing);
      if (!r) return r;
    }
  }
  return {};
}

Result<void> drawMaintIncomeChart(Game& g, int n) {
  engine::Engine& e = *g.e;
  infoState& in = infoRec(g);
  const auto xs = maintenanceBarX(in.maint, n);
  if (in.bars[0]) {
    if (auto r = engine::Draw(e, xs[0], 212, *in.bars[0]); !r) return r;
  }
  if (n > 0) {
    // Right to left: the bars are 24 wide but 18 apart, so where two overlap the left one is drawn
    // last.
    for (std::size_t i = 6; i >= 1; --i) {
      if (!in.bars[i]) continue;
      if (auto r = engine::Draw(e, xs[i], 212, *in.bars[i]); !r) return r;
    }
  }
  for (std::size_t i = 0; i < 7; ++i) {
    if (!in.rows[i]) continue;
    // The rows are 20 high at steps of 16, so each later row covers the last 4 lines of the one
    // before.
    if (auto r = engine::Draw(e, 25, 344 + 16 * static_cast<std::int64_t>(i), *in.rows[i]); !r)
      return r;
  }
  engine::Text& text = *e.text;
  const engine::ColorSet normal = colourSetAt(g, kNormalColours);
  text.P.SetStyleShadow(1, normal, 0);
  for (const auto& [m, x] : {std::pair{17, 42}, std::pair{18, 120}}) {
    auto t = textMessage(g, kVosktext, m, 40);
    if (!t) return fail(t.error());
    if (auto r = text.PrintCentered(x, 324, *t); !r) return r;
  }
  const Player& p = g.state->player(g.state->PlayerNum);
  // An income of 100 with maintenance of 130 gives -30 and the negative colours; zero still prints
  // in the normal ones.
  const std::int32_t net = p.GrossIncome - p.Maintenance;
  text.P.SetStyleShadow(2, net < 0 ? colourSetAt(g, kNegativeColours) : normal, 0);
  auto t = textMessage(g, kVosktext, 27, 64);
  if (!t) return fail(t.error());
  auto line = decodeTextMessage(g, *t, -1, -1, -1, net, -1, -1, -1, 64);
  if (!line) return fail(line.error());
  return text.PrintCentered(105, 196, *line);
}

Result<void> infoScreen(Game& g) {
  engine::Engine& e = *g.e;
  State& s = *g.state;
  infoState& in = infoRec(g);
  Player& me = s.Players[static_cast<std::size_t>(s.PlayerNum)];

  engine::SavePalette(e);
  engine::ClearFields(e);
  if (auto r = engine::FastFadeOut(e); !r) return r;
  e.V.SetPageOff();
  e.V.SetRefreshStencil();
  e.V.dump = 0;
  in.refType = 0;
  if (g.returnScreen == 0) in.msgIx = 0;
  // The player takes slot 0 and pos is 1, so the list starts with him and the contacts follow.
  activePlayers(g).player[0] = static_cast<std::uint8_t>(s.PlayerNum);
  getActivePlayers(g, 1, false);
  const std::string name = g.exe->cstring(kInfoArchive);
  for (int i = 0; i < kInfoPictures; ++i) {
    auto p = picture(g, name, i);
    if (!p) return fail(p.error());
    in.pics[static_cast<std::size_t>(i)] = *p;
  }
  const int count = initializeMaintenanceValues(g);
  if (auto r = buildMaintChartBitmaps(g); !r) return r;
  engine::SetPaletteChanges(e, 0, 255);
  if (in.pics[1]->Palette) engine::setAnimationPalette(e, *in.pics[1]);
  turnOffPalettes(g);
  if (auto r = voskPictureToMouse(g, *in.pics[1]); !r) return r;

  // The last page is kept in bits 4 to 6 of InfoButtons: 0x25 opens page 2.
  in.page = static_cast<std::int16_t>((me.InfoButtons >> 4) & 7);
  if (in.page >= kInfoPages) {
    // A damaged save's page: the screen opens on the history instead of
    // failing at every visit.
    logOnce(g, fmt::format("info page {}", in.page));
    in.page = 0;
  }
  auto exitField = engine::AddButtonField(e, 535, 434, "", in.pics[2].get(), "\x1b", 40);
  if (!exitField) return fail(exitField.error());
  in.exitField = *exitField;
  for (std::uint32_t i = 0; i < kInfoPages; ++i) {
    const int x = g.exe->u8(kPageButtons + 2 * i), y = g.exe->u8(kPageButtons + 2 * i + 1);
    // The buttons write their number straight into in.page, so the next round of the loop runs the
    // page chosen.
    auto f = engine::AddMultiButtonField(e, x, y, "", in.pics[3 + i].get(), &in.page,
                                         static_cast<std::int16_t>(i), 41, "");
    if (!f) return fail(f.error());
  }
  // Counted after the exit and page buttons, so each round can clear the fields a page added and
  // keep these.
  const std::int64_t base = e.f.FieldsCount();
  in.stardate = stardateString(g);
  in.racePage = 1;

  const engine::ColorSet normal = colourSetAt(g, kNormalColours);
  for (;;) {
    g.fullDrawScreen = false;
    activePlayers(g).player[0] = static_cast<std::uint8_t>(s.PlayerNum);
    getActivePlayers(g, 1, false);
    e.V.Fill(0, 0, 639, 479, 0);
    e.text->P.SetOutlineColor(176, 176);
    triInterlacedFill(e.V, 212, 23, 620, 457, 178, 179, 179);
    if (auto r = engine::Draw(e, 0, 0, *in.pics[0]); !r) return r;
    e.text->P.SetStyleShadow(4, normal, 0);
    if (auto r = e.text->PrintCentered(151, 27, in.stardate); !r) return r;
    if (auto r = drawMaintIncomeChart(g, count - 1); !r) return r;
    engine::ClearFieldsAbove(e, base - 1);
    engine::SetCycleDirection(e, -1);
    e.text->P.SetStyleShadow(5, normal, 0);
    auto chosen = runPage(g, in, base);
    // Done before the result is checked, so the page's help is off on a failure as well.
    e.f.DeactivateHelpList();
    e.f.SetHelpActive(false);
    if (!chosen) return fail(chosen.error());
    if (*chosen == in.exitField) break;
  }
  // Replaces only the page bits: 0x25 left on page 3 becomes 0x35. A failing page returns earlier
  // and leaves the stored page as it was.
  me.InfoButtons = static_cast<std::uint8_t>((me.InfoButtons & ~0x70) | ((in.page & 7) << 4));
  engine::ClearFields(e);
  e.f.autoActive = false;
  // Another screen set while a page ran is kept.
  if (g.currentScreen == kInfoScreen) g.currentScreen = kScreenMain;
  return {};
}

}  // namespace starmantle::game
