/*
 * Builds the command point explanation as one text and shows it in a box over the main screen.
 * showCommandPoints hands a screenText to computePlayerMaintenanceText, whose callbacks pass the
 * counted sources and uses to the two text builders, and these append to the same string. Wording
 * comes from the language's report strings, while line layouts and the separator come from the
 * executable image. A report string or name that cannot be read is logged and left empty, so the
 * box still opens.
 */
#include "game/galaxy/commandpoints.h"

#include <fmt/format.h>

#include <optional>
#include <vector>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/settings.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/galaxy/services.h"
#include "game/turn/empire_economy.h"
#include "lbx/archive.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kNumberLine = 0x179FE1;  // a number, a blank, a text
constexpr std::uint32_t kNamedLine = 0x179FE8;   // a number, " : ", a text
constexpr std::uint32_t kSeparator = 0x179FF1;

// The format must take the number first and the text second.
std::string line(Game& g, std::uint32_t format, std::int64_t n, const std::string& text) {
  return cSprintf(cFormat(g.exe->cstring(format)), {n, text});
}

std::string orEmpty(Game& g, const Result<std::string>& r) {
  if (r) return *r;
  logOnce(g, r.error().text());
  return {};
}

// The explanation's text builders plugged into the command point count.
struct screenText : maintenanceText {
  void sources(Game& g, const commandPointSources& s) override {
    commandPointsSourcesText(g, text, s);
  }
  void used(Game& g, const commandPointsUse& u) override { commandPointsUsedText(g, text, u); }
  // The qualifier is needed: the bare name would find this member and call itself without end.
  std::string cpmString(Game& g, int n) override { return game::cpmString(g, n); }
};

}  // namespace

// The table is a run of zero-terminated strings, counted from 0 and scanned from the start on each
// call. With the bytes A, 0, 0, B, string 0 is "A", 1 is empty and 2 is "B".
std::string cpmString(Game& g, int n) {
  const std::string name = fmt::format("rstring{}.lbx", g.settings.Language());
  auto arc = archive(g, name);
  if (!arc) return orEmpty(g, fail(arc.error()));
  auto table = (*arc)->Table(0);
  if (!table) return orEmpty(g, failWrap(name, table.error()));
  int i = 0;
  std::string cur;
  for (const std::uint8_t b : table->Data) {
    if (b != 0) {
      cur.push_back(static_cast<char>(b));
      continue;
    }
    // Empty strings take a number as well, so the count rises at each terminator, not at each
    // text.
    if (i++ == n) return cur;
    cur.clear();
  }
  // The last string may lack its terminator, but it counts only if it has characters.
  if (i == n && !cur.empty()) return cur;
  return orEmpty(g, failf("{}: no report string {}", name, n));
}

void commandPointsSourcesText(Game& g, std::string& text, const commandPointSources& src) {
  // The 5 points here are fixed and not read from src, though src.total is expected to include
  // them.
  text += line(g, kNumberLine, 5, cpmString(g, 42));
  const struct {
    int count, points, singular, plural;
  } bases[] = {
      {src.starBases, 1, 44, 43}, {src.battlestations, 2, 46, 45}, {src.fortresses, 3, 48, 47}};
  for (const auto& b : bases) {
    // The singular text takes only the points. The plural takes the product and then the count, so
    // three fortresses pass 9 and 3.
    if (b.count == 1) {
      text += cSprintf(cFormat(cpmString(g, b.singular)), {std::int64_t{b.points}});
    } else if (b.count != 0) {
      text += cSprintf(cFormat(cpmString(g, b.plural)),
                       {std::int64_t{b.count} * b.points, std::int64_t{b.count}});
    }
  }
  if (src.appBonus != 0)
    text += line(g, kNamedLine, src.appBonus, orEmpty(g, techAppName(g, src.app)));
  // The leader is looked up only for a nonzero bonus, so src.leader need not be a valid index
  // otherwise.
  if (src.leaderBonus != 0) {
    const save::Leader& l = g.state->leader(src.leader);
    text += line(g, kNamedLine, src.leaderBonus, save::CString(l.Name));
  }
  if (src.colonyPoints != 0) text += line(g, kNumberLine, src.colonyPoints, cpmString(g, 49));
  if (src.governmentBonus != 0) text += line(g, kNumberLine, src.governmentBonus, cpmString(g, 50));
  // A total of 5 or less adds nothing to the first line and is left out. It is judged as a signed
  // 16-bit value, so 65535 counts as -1.
  if (static_cast<std::int16_t>(src.total) > 5)
    text += line(g, kNumberLine, src.total, cpmString(g, 51));
  text += g.exe->cstring(kSeparator);
}

void commandPointsUsedText(Game& g, std::string& text, const commandPointsUse& use) {
  for (int i = 0; i < 9; ++i) {
    // A ship of hull i uses i + 1 points: two ships of hull 2 show 6 points for 2 ships.
    const int c = use.byHull[static_cast<std::size_t>(i)];
    if (c == 0) continue;
    const std::string name = orEmpty(g, hullName(g, i, c != 1));
    if (c == 1) {
      text += cSprintf(cFormat(cpmString(g, 52)), {std::int64_t{i + 1}, name});
    } else {
      text +=
          cSprintf(cFormat(cpmString(g, 53)), {std::int64_t{c} * (i + 1), std::int64_t{c}, name});
    }
  }
  // Other ships use one point each, so the plural text gets the same number as points and as
  // count.
  if (use.others == 1) {
    text += cSprintf(cFormat(cpmString(g, 54)), {std::int64_t{1}});
  } else if (use.others != 0) {
    text +=
        cSprintf(cFormat(cpmString(g, 55)), {std::int64_t{use.others}, std::int64_t{use.others}});
  }
  // The total is printed as given, not summed from the lines above; only exactly 1 takes the
  // singular text.
  text += line(g, kNumberLine, use.total, cpmString(g, use.total == 1 ? 56 : 57));
  text += g.exe->cstring(kSeparator);
}

Result<void> showCommandPoints(Game& g, int player) {
  screenText t;
  computePlayerMaintenanceText(g, player, &t);
  return doTextBox(g, cpmString(g, 59), t.text, 0);
}

Result<void> showCommandPointsScreen(Game& g) {
  engine::Engine& e = *g.e;
  e.f.DeactivateHelpList();
  e.f.AssignAutoFunction([&g] { return drawMiniMainScreen(g); }, 1);
  engine::ClearFields(e);
  // An invisible field over the whole screen, also bound to Escape.
  auto esc = engine::AddHiddenField(e, 0, 0, 639, 479, "\x1b", 41);
  if (!esc) return fail(esc.error());
  e.f.DisableDrawAllFields();
  // The main screen is drawn on the hidden page and swapped in before the text box opens, so the
  // box appears over a finished picture.
  e.V.SetPageOff();
  e.V.Fill(0, 0, 639, 479, 0);
  if (auto r = drawMiniMainScreen(g); !r) return r;
  if (auto r = engine::TogglePages(e); !r) return r;
  e.f.EnableDrawAllFields();
  if (auto r = showCommandPoints(g, g.state->PlayerNum); !r) return r;
  // This is reached only after the box has closed without an error; a failure leaves currentScreen
  // as it was.
  g.currentScreen = g.returnScreen;
  return {};
}

}  // namespace starmantle::game
