// The information screen's race statistics page: a panel per known empire
// with its race's picks, four panels at a time.
#include <algorithm>
#include <cctype>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/line.h"
#include "engine/text.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/diplomacy/services.h"
#include "game/report/info.h"
#include "game/report/news.h"
#include "game/report/services.h"
#include "gfx/picture.h"
#include "lbx/archive.h"

namespace starmantle::game {
namespace {

// Builds eight race panels as bitmaps once per visit and then shows four of them at a time. The
// list of pick lines is made in one place and used twice, once to print a panel and once to lay
// help areas over it, so line and help record stay paired. Each draw clears and refills the help
// list, since the areas depend on which four panels are up. The empire list and colours have to be
// set before the panels are built.
constexpr std::uint32_t kRaceStuff = 0x1789B2;  // "RACESTUF.lbx"
constexpr std::uint32_t kGovernments = 0x192228;
constexpr std::uint32_t kBullet = 0x17A2D5;
constexpr std::uint32_t kMinus = 0x17A2D8, kPlus = 0x17A2DA;
constexpr std::uint32_t kOneBC = 0x17A2DC, kHalfBC = 0x17A2E1;
constexpr std::uint32_t kMinusHalf = 0x17A2E8, kPlusOne = 0x17A2ED, kPlusTwo = 0x17A2F0;
constexpr std::uint32_t kSignedFormat = 0x17A2F3;
constexpr std::uint32_t kInfoRacestatsNormalColours = 0x183B1E;
constexpr std::uint32_t kBandColours = 0x183B2E;
constexpr std::uint32_t kLineColour = 0x183B24;
constexpr std::uint32_t kPanelAreas = 0x183CA7;
constexpr std::uint32_t kPanelX = 0x183E57, kPanelY = 0x183E5F;
constexpr const char* kInfoRacestatsVosktext = "vosktext.lbx";
constexpr int kPanelW = 183, kPanelH = 164;
constexpr int kPicks = 31;
constexpr int kNegativeAbility = 31;  // the name of pick 15 below zero

font::Target infoRacestatsTargetOf(gfx::Picture& bitmap) {
  return font::Target{bitmap.MutablePixels(), bitmap.Width, bitmap.Height};
}

std::string upper(std::string s) {
  // The cast matters: toupper is undefined for a negative char, which an accented letter can be.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

Result<std::string> specialAbilityName(Game& g, int n) {
  const std::string name = g.exe->cstring(kRaceStuff);
  auto a = archive(g, name);
  if (!a) return fail(a.error());
  auto names = (*a)->Entry(8 + g.settings.Language());
  if (!names) return fail(wrap(name, names.error()));
  // A negative index reads the first text, and an index without a text gives an empty name instead
  // of an error.
  return nthText(*names, std::max(n, 0)).value_or(std::string());
}

Result<std::vector<pickLine>> playerPickLines(Game& g, int player) {
  std::vector<pickLine> lines;
  const State& s = *g.state;
  // A player number outside the game gives an empty list, not an error.
  if (player < 0 || player >= std::min<int>(s.NumPlayers, kMaxPlayers)) return lines;
  exeImage& x = *g.exe;
  const Player& p = s.player(player);
  for (int i = 0; i < kPicks; ++i) {
    const int d = p.Picks[static_cast<std::size_t>(i)];
    // A zero pick is one the race doesn't have, except pick 0, where zero is a valid government
    // and must still be listed.
    if (d == 0 && i != 0) continue;
    Result<std::string> name = std::string();
    if (i == 0) {
      name = eStringAt(g, kGovernments + 4 * static_cast<std::uint32_t>(d));
    } else {
      // The picks end at 30, so name index 31 is free to hold the second name of pick 15.
      name = specialAbilityName(g, i == 15 && d < 0 ? kNegativeAbility : i);
    }
    if (!name) return fail(name.error());
    std::string line = x.cstring(kBullet) + *name;
    if (i == 2) {
      // Picks 2 and 5 take fixed texts for their amounts. The other picks from 1 to 9 print the
      // stored number itself, and those from 10 on show the name alone.
      line += x.cstring(d < 0 ? kMinusHalf : d == 2 ? kPlusOne : kPlusTwo);
    } else if (i == 5) {
      line += x.cstring(d < 0 ? kMinus : kPlus);
      line += x.cstring(d == 2 ? kOneBC : kHalfBC);
    } else if (i >= 1 && i <= 9) {
      line = cSprintf(cFormat(x.cstring(kSignedFormat)), {line, std::int64_t{d}});
    }
    int help = 0;
    // The help records run on without a gap: picks 1 to 14 use 443 to 456, pick 15 uses 457 or 458
    // by its sign, and picks 16 to 30 use 459 to 473. The extra record of pick 15 is why the
    // offset grows from 442 to 443. Governments start at 474, two values to a record, so 2 and 3
    // both give 475.
    if (i == 0) {
      help = 474 + d / 2;
    } else if (i == 15) {
      help = d < 0 ? 458 : 457;
    } else if (i < 15) {
      help = 442 + i;
    } else {
      help = 443 + i;
    }
    lines.push_back({std::move(line), help});
  }
  return lines;
}

// Prints in whatever style the printer has at the time, so the caller sets font and colours first.
Result<void> printPlayerSpecialsToBitmap(Game& g, int x, int y, int player, gfx::Picture& bitmap) {
  auto lines = playerPickLines(g, player);
  if (!lines) return fail(lines.error());
  font::Printer& P = g.e->text->P;
  for (const pickLine& l : *lines) {
    if (auto r = P.ToBitmap(infoRacestatsTargetOf(bitmap), x, y, l.text); !r) return r;
    y += P.LineFeed();
  }
  return {};
}

Result<void> raceStatisticsSpecialsHelp(Game& g, int x, int y, int player) {
  auto lines = playerPickLines(g, player);
  if (!lines) return fail(lines.error());
  infoState& in = infoRec(g);
  for (const pickLine& l : *lines) {
    in.specials.push_back({l.help, x, y, x + 175, y + 9});
    // The step of 13 is fixed here, while the printed lines advance by the printer's line feed.
    // The two have to agree for each area to lie over its line.
    y += 13;
  }
  return {};
}

Result<std::int64_t> raceStatsSubscreen(Game& g, std::int64_t base) {
  engine::Engine& e = *g.e;
  engine::Text& text = *e.text;
  infoState& in = infoRec(g);
  const State& s = *g.state;
  auto title = textMessage(g, kInfoRacestatsVosktext, 7, 40);
  if (!title) return fail(title.error());
  if (auto r = text.PrintCentered(416, 31, *title); !r) return fail(r.error());
  setUpPlayerColors(g);
  activePlayers(g).player[0] = static_cast<std::uint8_t>(s.PlayerNum);
  getPlayersDeadOrAliveOrOmniscient(g, 1, true);

  const engine::ColorSet normal = colourSetAt(g, kInfoRacestatsNormalColours);
  gfx::Picture band = gfx::NewBlankBitmap(kPanelW, 20);
  auto bandText = textMessage(g, kInfoRacestatsVosktext, 14, 40);
  if (!bandText) return fail(bandText.error());
  text.P.SetStyleShadow(2, colourSetAt(g, kBandColours), 4);
  if (auto r = text.P.CenteredToBitmap(infoRacestatsTargetOf(band), 91, 2, *bandText); !r)
    return fail(r.error());

  std::array<gfx::Picture, 8> panels;
  for (int i = 0; i < 8; ++i) {
    gfx::Picture& panel = panels[static_cast<std::size_t>(i)];
    panel = gfx::NewBlankBitmap(kPanelW, kPanelH);
    // The panels follow the order of the empire list, and those past its end get a placeholder
    // heading, so every panel can be drawn without a check.
    if (i < activePlayers(g).count) {
      const int p = activePlayers(g).player[static_cast<std::size_t>(i)];
      const engine::ColorSet set = in.histPal[static_cast<std::size_t>(p & 7)];
      text.P.SetStyleShadow(4, set, 0);
      const std::string race = upper(save::CString(s.player(p).RaceName));
      if (auto r = text.P.CenteredToBitmap(infoRacestatsTargetOf(panel), 91, 0, race); !r)
        return fail(r.error());
      text.P.SetStyleShadow(2, set, 0);
      if (auto r = printPlayerSpecialsToBitmap(g, 0, 22, p, panel); !r) return fail(r.error());
    } else {
      auto empty = textMessage(g, kInfoRacestatsVosktext, 15, 40);
      if (!empty) return fail(empty.error());
      text.P.SetStyleShadow(4, normal, 0);
      if (auto r = text.P.CenteredToBitmap(infoRacestatsTargetOf(panel), 91, 0, *empty); !r)
        return fail(r.error());
    }
  }
  // This is the only field the page adds, which is why the loop below takes any number from base
  // on as a switch between the two sets of four.
  if (activePlayers(g).count > 4) {
    if (auto f = engine::AddButtonField(e, 385, 427, "", in.pics[20].get(), "", 40); !f)
      return fail(f.error());
  }
  e.f.AssignAutoFunction([] { return Result<void>{}; }, 2);

  const auto draw = [&]() -> Result<void> {
    // draw runs again on every switch, and without this the areas of the panels shown before would
    // stay in the list.
    in.specials.clear();
    for (std::uint32_t k = 0; k < 4; ++k) {
      if (auto r = drawDropArea(g, kPanelAreas + 17 * k); !r) return r;
    }
    const int first = in.racePage == 1 ? 0 : 4;
    const std::uint8_t lineColour = g.exe->u8(kLineColour);
    for (std::uint32_t j = 0; j < 4; ++j) {
      const int i = first + static_cast<int>(j);
      const int x = g.exe->i16(kPanelX + 2 * j), y = g.exe->i16(kPanelY + 2 * j);
      engine::Line(e.V, static_cast<std::int16_t>(x + 10), static_cast<std::int16_t>(y + 17),
                   static_cast<std::int16_t>(x + 173), static_cast<std::int16_t>(y + 17),
                   lineColour);
      if (auto r = engine::Draw(e, x, y, panels[static_cast<std::size_t>(i)]); !r) return r;
      if (i >= activePlayers(g).count) continue;
      const int p = activePlayers(g).player[static_cast<std::size_t>(i)];
      // An eliminated empire gets the band across its panel and no help areas for its picks.
      if (s.player(p).Eliminated != 0) {
        if (auto r = engine::Draw(e, x, y + 11, band); !r) return r;
      } else if (auto r = raceStatisticsSpecialsHelp(g, x, y + 22, p); !r) {
        return r;
      }
    }
    in.specials.push_back({242, 0, 40, 205, 197});
    in.specials.push_back({243, 0, 198, 205, 479});
    // This area spans the whole right part of the screen and so overlaps the pick areas, which
    // stand ahead of it in the list.
    in.specials.push_back({248, 206, 0, 639, 479});
    e.f.SetHelpList(in.specials);
    e.V.CopyOffToBack();
    return introduceSubscreen(g);
  };
  if (auto r = draw(); !r) return fail(r.error());
  for (;;) {
    auto polled = engine::getInput(e);
    if (!polled) return fail(polled.error());
    const std::int64_t n = *polled;
    // Zero makes the screen draw again and run the current page anew, which also rebuilds the
    // panels.
    if (g.fullDrawScreen) return 0;
    if (n >= base) {
      in.racePage = in.racePage == 1 ? 0 : 1;
      if (auto r = draw(); !r) return fail(r.error());
    } else if (n == 0) {
      engine::MarkTime(e);
      if (auto r = engine::TogglePages(e); !r) return fail(r.error());
      if (auto r = engine::ReleaseTime(e, 2); !r) return fail(r.error());
    } else {
      return n;
    }
  }
}

}  // namespace starmantle::game
