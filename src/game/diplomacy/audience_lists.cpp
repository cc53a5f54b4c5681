// The option lists of an audience: the titled list with per-line enables,
// the generic list with a closing line and the paged list of technology
// applications, drawn at the left while the ambassador goes on.
#include <algorithm>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/string_list.h"
#include "engine/text.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/diplomacy/audience.h"
#include "game/diplomacy/audience_record.h"
#include "game/diplomacy/relations.h"
#include "game/diplomacy/texts.h"

namespace starmantle::game {

namespace {

// Addresses in the executable image; colours() copies one font colour set from each.
constexpr std::uint32_t kAudienceListsNormalColours = 0x180DCC;
constexpr std::uint32_t kHighlightColours = 0x180DD4;
constexpr std::uint32_t kSpecialColours = 0x180DDC;
constexpr std::uint32_t kAppLine = 0x178A8A;  // "  %s"
constexpr int kListX = 10, kListY = 118, kListW = 245;
constexpr int kScreenHelp = 694;
constexpr int kClosingHelp = 613;
// The character's position is the row it picks, so key 1 answers the first row. diplomacyListAt
// binds these keys just while its list runs and only when the game's listKey is set.
constexpr const char* kRowKeys = "1234567890QWERTYUIOP";

// Reads as many bytes as a colour set holds, so the address must have a full set behind it.
font::Colors colours(Game& g, std::uint32_t address) {
  font::Colors c{};
  auto b = g.exe->bytes(address, c.size());
  std::copy_n(b.begin(), c.size(), c.begin());
  return c;
}

// In a game type above 1 the ambassador may be another human; both help set-ups in this file then
// leave the help list off.
bool humanNetAmbassador(Game& g) {
  return g.gameType > 1 && isHuman(*g.state, dipScreen(g).ambassador);
}

// Covers the full 640 by 480 screen, for points that lie in no row's own rectangle.
engine::HelpEntry wholeScreen() { return {kScreenHelp, 0, 0, 639, 479}; }

// The lines as the remote control reports them, cleared when the list ends.
struct shownLines {
  diplomacyScreenState& d;
  shownLines(diplomacyScreenState& d, std::span<const std::string> lines) : d(d) {
    d.listLines.clear();
    for (const std::string& l : lines) {
      // An empty text marks the end of a list, so the reported lines stop at the same place as the
      // menu arrays do.
      if (l.empty()) break;
      d.listLines.push_back(l);
    }
  }
  // Runs on every way out of diplomacyListAt, the failed list included, so no stale lines are
  // reported.
  ~shownLines() { d.listLines.clear(); }
};

}  // namespace

// Sets the shared printer's state, which stays in force afterwards; the lists below call it before
// they open. Without an engine or its text part it does nothing.
void diplomacyListStyle(Game& g, bool outlined) {
  if (!g.e || !g.e->text) return;
  font::Printer& p = g.e->text->P;
  const font::Colors normal = colours(g, kAudienceListsNormalColours);
  p.SetStyle(4, normal);
  p.Normal = normal;
  p.Current = normal;
  p.Highlight = colours(g, kHighlightColours);
  p.Special = colours(g, kSpecialColours);
  if (outlined) {
    p.SetOutlineColor(0, 248);
    p.Shadow = 4;
  } else {
    p.Shadow = 0;
  }
  p.SetLF(4);
}

// The caller must have assigned the automatic drawing before, since this only activates it. The
// result is the row index, negative when no row was chosen.
Result<int> diplomacyListAt(Game& g, int y, const std::string& title,
                            std::span<const std::string> lines,
                            std::span<const std::uint8_t> enables, std::int16_t* highlighted) {
  engine::Engine& e = *g.e;
  diplomacyScreenState& d = dipScreen(g);
  shownLines shown(d, lines);
  engine::SetListRowKeys(e, g.listKey ? kRowKeys : "");
  e.f.ActivateAutoFunction();
  auto r = engine::GetListField(e, kListX, y, kListW, title, lines, highlighted, enables,
                                engine::ListFillHighlight, {10, 17, 0, 0});
  // The row keys are taken off before the error is looked at, so a failed list doesn't leave them
  // bound.
  engine::SetListRowKeys(e, "");
  if (!r) return fail(r.error());
  return static_cast<int>(*r);
}

std::vector<std::int16_t> helpIDs(Game& g, std::uint32_t address, int count) {
  std::vector<std::int16_t> ids;
  for (int i = 0; i < count; ++i)
    ids.push_back(g.exe->i16(address + 2 * static_cast<std::uint32_t>(i)));
  return ids;
}

// The count includes one line that gets no entry of its own. The exchange list passes its help
// vector's size: 3 applications, the closing line and the screen's id make 5, so 4 rows get help
// and the screen entry is appended after them.
void setupDiplomacyHelp(Game& g, int count, std::span<const std::int16_t> ids) {
  engine::Engine& e = *g.e;
  e.f.DeactivateHelpList();
  if (humanNetAmbassador(g)) return;
  const int row = e.text ? e.text->P.Height() + e.text->P.VSpacing() : 0;
  std::vector<engine::HelpEntry> help;
  for (int i = 0; i + 1 < count && i < static_cast<int>(ids.size()); ++i) {
    // The title takes the first text row, hence i + 1. With a row of 12 pixels the first line's
    // help starts at 118 + 12 = 130, the second's at 142.
    const int y = kListY + (i + 1) * row;
    help.push_back({ids[static_cast<std::size_t>(i)], kListX, y, kListX + kListW,
                    y + (e.text ? e.text->P.Height() : 0)});
  }
  help.push_back(wholeScreen());
  e.f.SetHelpList(std::move(help));
}

Result<int> diplomacyList(Game& g, const std::string& title, std::span<const std::string> lines,
                          std::span<const std::uint8_t> enables) {
  g.e->f.AssignAutoFunction([&g] { return drawDiplomacySynchMode(g); }, 2);
  // Starts with the first line highlighted. The variable lives on this stack frame, which is
  // enough because the list finishes before the return.
  std::int16_t highlighted = 0;
  return diplomacyListAt(g, kListY, title, lines, enables, &highlighted);
}

Result<int> diplomacyGenericList(Game& g, std::vector<std::string> lines, bool closing,
                                 const std::string& title) {
  engine::Engine& e = *g.e;
  engine::ClearFields(e);
  e.f.DeactivateHelpList();
  if (!humanNetAmbassador(g)) e.f.SetHelpList({wholeScreen()});
  engine::SetInputDelay(e, 1);
  // The cut comes before the closing line is added, so that line can't be lost; the list shows at
  // most 9 rows.
  if (lines.size() > 8) lines.resize(8);
  // An empty line would end the list early; the lines end at the first.
  auto end = std::ranges::find(lines, std::string());
  lines.erase(end, lines.end());
  // With 3 lines and a closing one, row 3 closes. Without one the caller's own last line, row 2,
  // counts as the closing line and also gives -1.
  const int closingLine =
      closing ? static_cast<int>(lines.size()) : static_cast<int>(lines.size()) - 1;
  if (closing) {
    auto c = textMessage(g, kZavtext, 46, 50);
    if (!c) return fail(c.error());
    lines.push_back(*c);
  }
  diplomacyListStyle(g, false);
  auto r = diplomacyList(g, title, lines, {});
  if (!r) return r;
  if (*r < 0 || *r == closingLine) return -1;
  return *r;
}

// Pages through apps until a row is chosen or the list is closed. The result is an index into
// apps, not an application number.
Result<int> diplomacyGenericExchangeTechList(Game& g, int player, const std::string& title,
                                             std::span<const std::uint8_t> apps, bool shortForm) {
  engine::Engine& e = *g.e;
  engine::ClearFields(e);
  diplomacyListStyle(g, false);
  auto back = textMessage(g, kZavtext, 76, 40);
  if (!back) return fail(back.error());
  auto next = textMessage(g, kZavtext, 77, 40);
  if (!next) return fail(next.error());
  auto closing = textMessage(g, kZavtext, shortForm ? 70 : 46, 40);
  if (!closing) return fail(closing.error());
  const std::string format = g.exe->cstring(kAppLine);
  const int page = shortForm ? 8 : 11;
  const int n = static_cast<int>(apps.size());
  int start = 0;
  for (;;) {
    // Each row: -2 turns back, -3 turns on, -1 closes, else an index.
    std::vector<std::string> rows;
    // Runs parallel to rows, entry for entry, so each push to one needs a push to the other.
    std::vector<int> meaning;
    std::vector<std::int16_t> help;
    if (start > 0) {
      rows.push_back(*back);
      meaning.push_back(-2);
      // A placeholder that keeps the help ids in step with the rows.
      help.push_back(-1);
    }
    for (int i = start; i < std::min(n, start + page); ++i) {
      auto name = technologyApplicationsName(g, apps[static_cast<std::size_t>(i)], player);
      if (!name) return fail(name.error());
      rows.push_back(cSprintf(format, {*name}));
      meaning.push_back(i);
      help.push_back(apps[static_cast<std::size_t>(i)]);
    }
    // With 25 applications and pages of 11 the starts are 0, 11 and 22; the forward row appears at
    // 0 and 11, but not at 22, as 33 is past the end.
    if (start + page < n) {
      rows.push_back(*next);
      meaning.push_back(-3);
      help.push_back(-1);
    }
    rows.push_back(*closing);
    meaning.push_back(-1);
    help.push_back(kClosingHelp);
    help.push_back(kScreenHelp);
    setupDiplomacyHelp(g, static_cast<int>(help.size()), help);
    auto r = diplomacyList(g, title, rows, {});
    if (!r) return r;
    const int m = *r < 0 ? -1 : meaning[static_cast<std::size_t>(*r)];
    if (m == -2) {
      // Can't go below 0: the back row exists only when start is above 0, and start moves in whole
      // pages.
      start -= page;
    } else if (m == -3) {
      start += page;
    } else {
      return m;
    }
  }
}

}  // namespace starmantle::game
