// The research selection: one entry for each of the eight research groups
// with its next field, cost and application lines; a line chosen becomes
// the empire's research. Opened after a breakthrough over the race's room,
// or as screen 36 over the screen as it was.
#include <algorithm>
#include <cctype>
#include <string>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/field_draw.h"
#include "engine/fileanim.h"
#include "engine/input_scan.h"
#include "engine/line.h"
#include "engine/palette.h"
#include "engine/text.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/help_box.h"
#include "game/core/log.h"
#include "game/core/music.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/design/research.h"
#include "game/design/services.h"
#include "game/diplomacy/services.h"
#include "game/galaxy/panel.h"
#include "game/turn/tech.h"
#include "gfx/picture.h"
#include "host/system.h"

namespace starmantle::game {
namespace {

constexpr const char* kTechselectArchive = "TECHSEL.LBX";
constexpr const char* kTechselectTexts = "vosktext.lbx";
constexpr std::uint32_t kDescriptionFormat = 0x1841A2;
// Eight x and y pairs of 16-bit values, 32 bytes in all, so the table for the change screen starts
// at 0x1841D5.
constexpr std::uint32_t kBreakthroughPositions = 0x1841B5;
constexpr std::uint32_t kChangingPositions = 0x1841D5;
constexpr std::uint32_t kLineTops = 0x1841F5;
constexpr std::uint32_t kLineBottoms = 0x1841FD;
constexpr std::uint32_t kLineOffsets = 0x184205;
constexpr std::uint32_t kListX = 0x18420F;
constexpr std::uint32_t kButtonPositions = 0x18421F;
constexpr std::uint32_t kGroups = 0x18423F;
constexpr std::uint32_t kBreakthroughColours = 0x184247;
constexpr std::uint32_t kChangingColours = 0x18426F;
constexpr std::uint32_t kTechselectGroupFirstField = 0x17CF18;
constexpr std::uint32_t kCostFormat = 0x17A3CC;
constexpr std::uint32_t kPointsSuffix = 0x17A3DE;
constexpr std::uint32_t kBreakthroughHelp = 0x183718;
constexpr std::uint32_t kChangingHelp = 0x183736;
constexpr std::uint32_t kTechselectResearchRoom = 0x1840EB;
constexpr int kTechselectMusic = 117;
// Indices into the colour sets in the selection state, passed to useColours.
constexpr std::uint8_t kNormal = 0, kSelected = 1, kCurrent = 2;

// Fields whose every application comes with the field.
bool wholeField(Game& g, int field) {
  const int player = g.state->PlayerNum;
  // With this pick set to 1 every field counts as whole; otherwise only the six listed below do. A
  // whole field has all its lines lit and an arrow to each, though the choice still stores one
  // application.
  if (g.state->player(player).Picks[22] == 1) return true;
  return field == 22 || field == 23 || field == 28 || field == 29 || field == 55 || field == 57;
}

// PlayerNum is checked against the players when a game is loaded.
Player& human(Game& g) {
  // The mask limits the index to 0 to 7.
  return g.state->Players[static_cast<std::size_t>(g.state->PlayerNum & 7)];
}

// Ignores case but needs equal lengths. The casts matter because tolower is undefined for a
// negative char.
bool sameText(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

void useColours(Game& g, int style, std::uint8_t set) {
  g.e->text->P.SetStyleShadow(style, techSel(g).colors[set], 0);
}

// Draws one entry in its resting colours and skips an empty one. initEntryData passes over the
// field under research, so the current colours appear on the change screen, where techSelectScreen
// hides that field from it while the entries are filled.
Result<void> displayEntryText(Game& g, const techEntry& t) {
  if (t.field == 0 || !g.e || !g.e->text) return {};
  const Player& p = human(g);
  const bool current = t.field == p.ResearchField;
  const std::uint8_t set = current ? kCurrent : kNormal;
  useColours(g, 4, set);
  if (auto r = squeezePrintTyp(g, t.x, t.y + 21, t.name, 218, 0); !r) return r;
  useColours(g, 3, set);
  if (auto r = g.e->text->PrintRight(t.x + 212, t.y + 2, t.costText); !r) return r;
  std::string researched;
  if (current) {
    if (auto n = techAppName(g, p.ResearchApp)) researched = *n;
  }
  for (int i = 0; i < t.napps; ++i) {
    const auto& line = t.appNames[static_cast<std::size_t>(i)];
    const bool lit =
        current && (wholeField(g, t.field) || (!researched.empty() && sameText(line, researched)));
    useColours(g, 3, lit ? kCurrent : kNormal);
    if (auto r = squeezePrintTyp(g, t.appX, t.appY[static_cast<std::size_t>(i)], line, 208, 0); !r)
      return r;
  }
  return {};
}

// Prints over the text from displayEntryText at the same positions, in the selected colours, and
// boxes the entry. A null, unselected or empty entry draws nothing, so callers may pass the result
// of selectedEntry unchecked.
Result<void> displaySelectedEntryText(Game& g, const techEntry* t) {
  if (t == nullptr || !t->selected || t->field == 0 || !g.e || !g.e->text) return {};
  useColours(g, 4, kSelected);
  if (auto r = squeezePrintTyp(g, t->x, t->y + 21, t->name, 218, 0); !r) return r;
  useColours(g, 3, kSelected);
  if (auto r = g.e->text->PrintRight(t->x + 212, t->y + 2, t->costText); !r) return r;
  if (t->app < t->napps) {
    if (auto r = squeezePrintTyp(g, t->appX, t->appY[t->app], t->appNames[t->app], 208, 0); !r)
      return r;
  }
  box(g, t->x - 2, t->y + 18, 218, 82, 1, techSel(g).cursorColor);
  return {};
}

void drawLittleArrow(Game& g, const techEntry* t) {
  if (t == nullptr || !t->selected || t->field == 0 || !g.e) return;
  const std::uint8_t c = techSel(g).cursorColor;
  engine::Video& v = g.e->V;
  const int x = t->appX, top = t->appY[0];
  // A stem runs down from the first line, then a shaft goes right to the line at d. With top at
  // 100 and d at 112, the stem spans 97 to 117, the shaft lies at 117, and the head strokes start
  // at 114 and 120.
  auto arrow = [&](int d) {
    engine::Line(v, x - 9, top - 3, x - 9, d + 5, c);
    engine::Line(v, x - 9, d + 5, x - 2, d + 5, c);
    engine::Line(v, x - 5, d + 2, x - 2, d + 5, c);
    engine::Line(v, x - 5, d + 8, x - 2, d + 5, c);
  };
  if (wholeField(g, t->field)) {
    for (int i = 0; i < t->napps; ++i) arrow(t->appY[static_cast<std::size_t>(i)]);
  } else if (t->app < 4) {
    arrow(t->appY[t->app]);
  }
}

// selectLine marks at most one entry, so the first one found is the selection; null means there is
// none.
techEntry* selectedEntry(techSelectState& ts) {
  for (techEntry& t : ts.entries) {
    if (t.selected) return &t;
  }
  return nullptr;
}

// Selects the first entry with a line of field f; false when none has.
bool selectLine(techSelectState& ts, std::int64_t f) {
  // Every mark is cleared before the search, so a field that belongs to no line leaves nothing
  // selected.
  for (techEntry& t : ts.entries) t.selected = false;
  for (techEntry& t : ts.entries) {
    if (t.field == 0) continue;
    for (int j = 0; j < t.napps; ++j) {
      if (t.appFields[static_cast<std::size_t>(j)] == f) {
        t.selected = true;
        t.app = static_cast<std::uint16_t>(j);
        return true;
      }
    }
  }
  return false;
}

// The line field that field f stands for: an entry's box stands for its
// last line (none for an empty entry).
std::int64_t lineOf(const techSelectState& ts, std::int64_t f) {
  // The boxes are numbered in entry order. With firstField at 20, field 22 is entry 2, and if that
  // entry has three lines the result is the field of its third.
  if (f >= ts.firstField && f <= ts.lastField && f > 0) {
    const techEntry& t = ts.entries[static_cast<std::size_t>(f - ts.firstField)];
    return t.napps > 0 ? t.appFields[static_cast<std::size_t>(t.napps - 1)] : 0;
  }
  return f;
}

// Moves the selection to the line under the mouse and draws it. A scan of zero or less keeps the
// old selection, while a field outside the lines, such as a group button, clears it. It is the
// redraw function, and fullRedraw and the idle branch of the main loop also call it directly.
Result<void> drawTechSelect(Game& g) {
  engine::Engine& e = *g.e;
  techSelectState& ts = techSel(g);
  auto scan = engine::ScanInput(e);
  if (!scan) return fail(scan.error());
  if (const std::int64_t f = lineOf(ts, *scan); f > 0) selectLine(ts, f);
  const techEntry* sel = selectedEntry(ts);
  if (auto r = displaySelectedEntryText(g, sel); !r) return r;
  drawLittleArrow(g, sel);
  engine::CyclePaletteColor(e, ts.cursorColor, 8, 32, 0, 40, 63, 8, 8);
  return {};
}

// Gives each filled entry the button of its group; an empty entry gets none, so its list can't be
// opened. The field is handed the address of the entry's own radioVar.
Result<void> setupEntryButtons(Game& g, std::span<const std::shared_ptr<gfx::Picture>, 8> pics) {
  engine::Engine& e = *g.e;
  techSelectState& ts = techSel(g);
  for (std::size_t i = 0; i < ts.entries.size(); ++i) {
    techEntry& t = ts.entries[i];
    if (t.field == 0) continue;
    t.radioVar = 0;
    // Each position is an x and y pair of 16-bit values relative to the screen origin; entry 3
    // reads its pair at 0x18422B.
    const auto at = kButtonPositions + 4 * static_cast<std::uint32_t>(i);
    auto f =
        engine::AddRadioButtonField(e, ts.scrnX + g.exe->i16(at), ts.scrnY + g.exe->i16(at + 2), "",
                                    pics[i].get(), &t.radioVar, g.listKey ? "2" : "", 40);
    if (!f) return fail(f.error());
    t.radio = *f;
    t.pic = pics[i];
  }
  return {};
}

// Rebuilds the whole view, reinstalls the redraw function and help list, and so must follow
// anything that replaces them, such as techList or a description box.
Result<void> fullRedraw(Game& g) {
  engine::Engine& e = *g.e;
  techSelectState& ts = techSel(g);
  const std::int64_t x1 = ts.scrnX + 4, y1 = ts.scrnY + 4, x2 = ts.scrnX + 471, y2 = ts.scrnY + 472;
  // The change screen leaves the surroundings as techChange prepared them; only the breakthrough
  // view repaints the full page with the room.
  if (!ts.changing) {
    e.V.SetPageOff();
    e.V.Fill(0, 0, engine::kPageWidth - 1, engine::kPageHeight - 1, 0);
    if (ts.room) {
      // Race 7 asks for frame 17, limited to the last frame. A room with one frame gives frame 0,
      // and the outer max keeps a picture without frames from yielding -1.
      ts.room->CurrentFrame =
          std::max(0, std::min(human(g).Race == 7 ? 17 : 0, ts.room->Frames - 1));
      if (auto r = engine::DrawFileAnimation(e, *ts.room); !r) return r;
    }
    e.V.Fill(x1, y1, x2, y2, 0);
    if (ts.panel && ts.panel->Palette) engine::setAnimationPalette(e, *ts.panel);
    if (ts.science && ts.science->Palette) engine::setAnimationPalette(e, *ts.science);
    e.V.refreshPalette();
  }
  engine::SetInputDelay(e, 5);
  setHelpListAt(g, ts.changing ? kChangingHelp : kBreakthroughHelp, 3);
  // Cleared here, or the main loop would redraw on every round.
  g.fullDrawScreen = false;
  e.f.AssignAutoFunction([&g] { return drawTechSelect(g); }, 4);
  e.f.ActivateAutoFunction();
  e.V.SetPageOff();
  e.V.Fill(x1, y1, x2, y2, 0);
  if (auto r = engine::Draw(e, ts.scrnX, ts.scrnY, *ts.panel); !r) return r;
  for (const techEntry& t : ts.entries) {
    if (auto r = displayEntryText(g, t); !r) return r;
  }
  // The back copy is taken before the selection is drawn, so it holds the plain entries without
  // box or arrow.
  e.V.CopyOffToBack();
  if (auto r = drawTechSelect(g); !r) return r;
  if (!ts.changing && ts.pointer) {
    if (auto r = voskPictureToMouse(g, *ts.pointer); !r) return r;
  }
  if (auto r = engine::FastFadeIn(e); !r) return r;
  engine::SetCycleDirection(e, -1);
  clearMouseBuffer(g);
  // From here on researchChoiceShowing reports the entries, as all their fields and texts are in
  // place.
  ts.showing = true;
  return {};
}

// Leaving: the redraw function and the raised hyper levels put back on
// every way out, errors included.
struct selectionExit {
  Game& g;
  ~selectionExit() {
    techSelectState& ts = techSel(g);
    ts.showing = false;
    ts.listShowing = false;
    // Undoes the raise made by techSelectScreen, and does so before the engine check because it is
    // game state and not display.
    human(g).HyperLevels = ts.savedHyper;
    if (!g.e) return;
    engine::Engine& e = *g.e;
    e.f.PutAutoFunction(ts.savedRedraw);
    e.f.autoActive = ts.savedRedrawOn;
    engine::ClearFields(e);
    e.f.DeactivateHelpList();
  }
};

// Flips the page three times and draws the selected text only on the middle pass.
Result<void> chooseFlash(Game& g, techEntry* sel) {
  engine::Engine& e = *g.e;
  for (int pass = 3; pass >= 1; --pass) {
    engine::MarkTime(e);
    if (pass == 2) {
      if (auto r = displaySelectedEntryText(g, sel); !r) return r;
    }
    if (auto r = engine::TogglePages(e); !r) return r;
    if (auto r = engine::ReleaseTime(e, 4); !r) return r;
  }
  return {};
}

// Shows the pressed button, runs the group's list on top, then redraws, because the list's exit
// turns the help list off and leaves the popup on the page.
Result<void> pressGroupButton(Game& g, techEntry& t) {
  engine::Engine& e = *g.e;
  if (t.pic) {
    const engine::FieldRectangle at = e.f.FieldRect(t.radio);
    // Frame 1 is the pressed look; a picture with a single frame stays on 0.
    t.pic->CurrentFrame = std::min(1, std::max(0, t.pic->Frames - 1));
    e.V.SetPageOff();
    if (auto r = engine::Draw(e, at.X1, at.Y1, *t.pic); !r) return r;
    // The button field uses this same picture, so it has to go back to its resting frame.
    t.pic->CurrentFrame = 0;
    e.V.CopyOffToBack();
  }
  t.radioVar = 0;
  if (auto r = techList(g, t, techSel(g).changing); !r) return r;
  return fullRedraw(g);
}

}  // namespace

// Created on first use and kept in the game, so values from an earlier opening remain until
// techSelectScreen and initEntryPositions overwrite them.
techSelectState& techSel(Game& g) {
  if (!g.ts) g.ts = newRecord<techSelectState>();
  return *g.ts;
}

// The language variants lie stride bytes apart. For the cost format with stride 6, language 1
// reads at 0x17A3D2, language 4 at 0x17A3D8, and every other language at 0x17A3CC.
std::string techCostFormat(Game& g, std::uint32_t address, std::uint32_t stride) {
  const int language = g.settings.Data[210];
  if (language == 1) return g.exe->cstring(address + stride);
  if (language == 4) return g.exe->cstring(address + 2 * stride);
  return g.exe->cstring(address);
}

// Needs the changing flag and scrnX to be set already, and must run before initEntryData, which
// uses the group and coordinates written here.
void initEntryPositions(Game& g) {
  techSelectState& ts = techSel(g);
  const std::uint32_t positions = ts.changing ? kChangingPositions : kBreakthroughPositions;
  for (std::size_t i = 0; i < ts.entries.size(); ++i) {
    techEntry& t = ts.entries[i];
    // Wipes the entry, so a group that gets no field this time doesn't show old text or keep old
    // field numbers.
    t = techEntry{};
    const auto k = static_cast<std::uint32_t>(i);
    t.group = g.exe->u8(kGroups + k);
    // Entry positions are used as screen coordinates as they stand; only listX has the screen
    // origin added.
    t.x = g.exe->i16(positions + 4 * k);
    t.y = g.exe->i16(positions + 4 * k + 2);
    t.appX = static_cast<std::int16_t>(t.x + 10);
    t.listX = static_cast<std::int16_t>(ts.scrnX + g.exe->i16(kListX + 2 * k));
    for (std::uint32_t j = 0; j < 4; ++j)
      t.appY[j] = static_cast<std::int16_t>(t.y + g.exe->i16(kLineOffsets + 2 * j) + 21);
  }
}

// Finds for each group the first field of status 2 in its chain, skipping the one under research,
// and gives the entry its lines, their input fields and its cost. It returns how many entries were
// filled; the others keep field 0, which the rest of the code reads as empty.
Result<int> initEntryData(Game& g, std::int32_t points) {
  techSelectState& ts = techSel(g);
  const int player = g.state->PlayerNum;
  const Player& p = g.state->player(player);
  auto placeholder = textMessage(g, kTechselectTexts, 62, 80);
  if (!placeholder) return fail(placeholder.error());
  int filled = 0;
  for (techEntry& t : ts.entries) {
    int f = g.exe->u8(kTechselectGroupFirstField + t.group);
    // A chain that loops back on itself ends after every field once.
    for (int steps = 0; f > 0 && f < kTechFields && steps < kTechFields; ++steps) {
      if (p.FieldStatus[static_cast<std::size_t>(f)] == 2 && f != p.ResearchField) break;
      f = techFieldNextOf(g, f);
    }
    // The walk can also end by leaving the chain or running out of steps, so the field it stopped
    // on is tested again.
    if (f <= 0 || f >= kTechFields || p.FieldStatus[static_cast<std::size_t>(f)] != 2 ||
        f == p.ResearchField)
      continue;
    std::vector<std::pair<int, std::string>> lines;
    // A hyper field always has one line, whose application number is the field number plus 129;
    // its application status is not consulted.
    if (f >= kFirstHyperField) {
      const int a = f + 129;
      auto name = technologyApplicationsName(g, a, player);
      if (!name) return fail(name.error());
      lines.emplace_back(a, *name);
    } else {
      for (int k = 0; k < 4; ++k) {
        const int a = techFieldApp(g, f, k);
        if (a <= 0 || a >= kTechApps || p.AppStatus[static_cast<std::size_t>(a)] != 1) continue;
        auto name = technologyApplicationsName(g, a, player);
        if (!name) return fail(name.error());
        lines.emplace_back(a, *name);
      }
      // A field with nothing of status 1 still gets one line to click. Its application number 0
      // means that a right click opens no description and that choosing it stores 0.
      if (lines.empty()) lines.emplace_back(0, *placeholder);
    }
    for (std::size_t j = 0; j < lines.size(); ++j) {
      // The loop above adds at most four lines, which matches the four line offsets read for an
      // entry.
      t.apps[j] = static_cast<std::int16_t>(lines[j].first);
      t.appNames[j] = lines[j].second;
      // Without an engine the entries are still filled with numbers and names, just without input
      // fields.
      if (!g.e) continue;
      const auto k = static_cast<std::uint32_t>(2 * j);
      auto field =
          engine::AddHiddenField(*g.e, t.x, t.y + g.exe->i16(kLineTops + k) + 21, t.x + 218,
                                 t.y + g.exe->i16(kLineBottoms + k) + 21, g.listKey ? "1" : "", 0);
      if (!field) return fail(field.error());
      t.appFields[j] = *field;
    }
    t.napps = static_cast<std::uint8_t>(lines.size());
    t.field = static_cast<std::int16_t>(f);
    // Points already gathered reduce the cost shown, never below zero: 150 with 40 points gives
    // 110, with 200 points 0.
    t.cost = std::max<std::int32_t>(researchCost(g, player, f) - points, 0);
    t.costText = cSprintf(cFormat(techCostFormat(g, kCostFormat, 6)), {std::int64_t{t.cost}});
    auto name = technologyFieldsName(g, f);
    if (!name) return fail(name.error());
    t.name = *name;
    ++filled;
  }
  return filled;
}

// Shows a text box with the application's help text and its research cost. Both this screen and
// techList use it, and each must redraw afterwards.
Result<void> drawApplicationDescription(Game& g, int app) {
  engine::Engine& e = *g.e;
  e.f.DeactivateAutoFunction();
  e.f.DisableDrawAllFields();
  // Turns the redraw function and field drawing back on for every return. Both are off meanwhile
  // so that the screen underneath doesn't draw while the box is open.
  struct Back {
    Game& g;
    ~Back() {
      g.e->f.ActivateAutoFunction();
      clearMouseBuffer(g);
      g.e->f.EnableDrawAllFields();
    }
  } back{g};
  auto rec = helpRecordAt(g, app);
  if (!rec) return fail(rec.error());
  // This is the full cost of the application's field; points already gathered are not taken off as
  // they are in an entry.
  const std::int32_t cost = researchCost(g, g.state->PlayerNum, techAppFieldOf(g, app));
  auto words = textMessage(g, kTechselectTexts, 61, 80);
  if (!words) return fail(words.error());
  const std::string line = *words + std::to_string(cost) + techCostFormat(g, kPointsSuffix, 4);
  const std::string text = cSprintf(cFormat(g.exe->cstring(kDescriptionFormat)), {rec->text, line});
  return doTextBox(g, rec->title, text, 0);
}

// Runs the selection from setup to choice. It saves the redraw function and hyper levels, fills
// the entries, adds the fields, draws, then loops on input until a line is chosen or, on the
// change screen, the exit is used. A choice is written straight into the player's record.
Result<void> techSelectScreen(Game& g, bool changing) {
  engine::Engine& e = *g.e;
  techSelectState& ts = techSel(g);
  Player& p = human(g);
  engine::ClearFields(e);
  e.V.SetRefreshStencil();
  e.V.dump = 0;
  ts.savedRedraw = e.f.GetAutoFunction();
  ts.savedRedrawOn = e.f.autoActive;
  // Saved before the raise below, and before the guard exists, because the guard's destructor
  // writes these values back. Moving the guard up would restore values from an earlier opening.
  ts.savedHyper = p.HyperLevels;
  for (auto& level : p.HyperLevels) ++level;
  selectionExit leave{g};
  e.f.DisableCancel();
  ts.changing = changing;
  ts.listShowing = false;
  const int kept = p.ResearchField;
  ts.scrnX = changing ? 80 : 161;
  ts.scrnY = 0;
  ts.cursorColor = changing ? 239 : 255;
  auto colours = g.exe->bytes(changing ? kChangingColours : kBreakthroughColours, 40);
  // The 40 bytes form five sets of eight colours; byte 17, for example, goes to place 1 of set 2.
  for (std::size_t k = 0; k < 40 && k < colours.size(); ++k) ts.colors[k / 8][k % 8] = colours[k];

  // The panel comes first and the eight buttons follow it: pictures 0 and 1 to 8, or 14 and 15 to
  // 22 on the change screen.
  const int first = changing ? 14 : 0;
  auto panel = picture(g, kTechselectArchive, first);
  if (!panel) return fail(panel.error());
  ts.panel = *panel;
  std::array<std::shared_ptr<gfx::Picture>, 8> buttons;
  for (int i = 0; i < 8; ++i) {
    auto b = picture(g, kTechselectArchive, first + 1 + i);
    if (!b) return fail(b.error());
    buttons[static_cast<std::size_t>(i)] = *b;
  }
  auto extra = picture(g, kTechselectArchive, changing ? 27 : 13);
  if (!extra) return fail(extra.error());
  (changing ? ts.exit : ts.pointer) = *extra;

  // Stands for no exit button, as the breakthrough view has none.
  ts.exitField = -1000;
  Result<int> filled = 0;
  if (changing) {
    auto exit =
        engine::AddButtonField(e, ts.scrnX + 189, ts.scrnY + 452, "", ts.exit.get(), "\x1b", 40);
    if (!exit) return fail(exit.error());
    ts.exitField = *exit;
    // With the current field hidden, initEntryData offers it again in its group, so the player can
    // keep it. The value goes back before the result is checked, so a failure doesn't lose the
    // research.
    p.ResearchField = 0;
    initEntryPositions(g);
    filled = initEntryData(g, p.ResearchPoints);
    p.ResearchField = static_cast<std::uint8_t>(kept);
  } else {
    initEntryPositions(g);
    // initEntryData skips the field under research, so without this a hyper field could not be
    // offered again right after it was finished.
    if (p.ResearchField >= kFirstHyperField) p.ResearchField = 0;
    filled = initEntryData(g, 0);
  }
  if (!filled) return fail(filled.error());
  ts.firstField = e.f.FieldsCount();
  // Empty entries get a box too. lineOf finds the entry by subtracting firstField, which works
  // only with exactly one box per entry.
  for (const techEntry& t : ts.entries) {
    auto f = engine::AddHiddenField(e, t.x - 2, t.y + 18, t.x + 215, t.y + 99, "", -1);
    if (!f) return fail(f.error());
    ts.lastField = *f;
  }
  // With nothing to offer the screen closes at once without being drawn; the exit guard still
  // restores the saved state.
  if (*filled == 0) return {};
  ts.radioFirst = e.f.FieldsCount();
  if (auto r = setupEntryButtons(g, buttons); !r) return r;
  auto whole =
      engine::AddHiddenField(e, 0, 0, engine::kPageWidth - 1, engine::kPageHeight - 1, "", -1);
  if (!whole) return fail(whole.error());
  ts.wholeField = *whole;
  ts.room.reset();
  ts.science.reset();
  if (!changing) {
    auto name = cSprintf(cFormat(g.exe->cstring(kTechselectResearchRoom)), {std::int64_t{p.Race}});
    auto room = picture(g, name, 0);
    if (!room) return fail(room.error());
    ts.room = *room;
    engine::OpenFileAnimation(e, ts.room.get());
    auto science = picture(g, "SCIENCE.LBX", 0);
    if (!science) return fail(science.error());
    ts.science = *science;
  }
  if (auto r = fullRedraw(g); !r) return r;

  for (;;) {
    engine::ZelUpdate(e);
    if (!changing) playStreamingMusic(g, kTechselectMusic, -2, true);
    auto in = engine::getInput(e);
    if (!in) return fail(in.error());
    if (g.fullDrawScreen) {
      if (auto r = fullRedraw(g); !r) return r;
      continue;
    }
    std::int64_t n = *in;
    auto ownerOf = [&](std::int64_t f) -> techEntry* {
      for (techEntry& t : ts.entries) {
        if (t.field != 0 && t.radio == f) return &t;
      }
      return nullptr;
    };
    // A right click on a group button counts as a left click and opens the list.
    if (n < 0 && ownerOf(-n) != nullptr) n = -n;
    if (n < 0) {
      // A right click selects the line under it first, so the description belongs to that line and
      // not to an older selection. A miss, or a line with application 0, becomes an idle frame.
      const bool found = selectLine(ts, -n);
      techEntry* sel = selectedEntry(ts);
      if (found && sel && sel->apps[sel->app] != 0) {
        if (auto r = displaySelectedEntryText(g, sel); !r) return r;
        if (auto r = drawApplicationDescription(g, sel->apps[sel->app]); !r) return r;
        if (auto r = fullRedraw(g); !r) return r;
        continue;
      }
      n = 0;
    }
    if (n == 0) {
      engine::MarkTime(e);
      if (auto r = drawTechSelect(g); !r) return r;
      if (auto r = engine::ReleaseTime(e, 2); !r) return r;
      if (auto r = engine::TogglePages(e); !r) return r;
      continue;
    }
    if (changing && n == ts.exitField) return {};
    if (techEntry* t = ownerOf(n)) {
      if (auto r = pressGroupButton(g, *t); !r) return r;
      continue;
    }
    // Both an entry's box and its single lines count as a choice; the full-page field and anything
    // else is ignored.
    bool choice = n >= ts.firstField && n <= ts.lastField;
    for (const techEntry& t : ts.entries) {
      for (int j = 0; j < t.napps; ++j)
        choice = choice || t.appFields[static_cast<std::size_t>(j)] == n;
    }
    if (!choice) continue;
    // The line under the click is the one the hover selects; a click that
    // comes before any hover (the remote control's) chooses it too.
    if (const std::int64_t line = lineOf(ts, n); line > 0) selectLine(ts, line);
    techEntry* sel = selectedEntry(ts);
    if (sel == nullptr) {
      // The classic screen failed here; a click on an empty entry's box is
      // ignored instead.
      logOnce(g, "_Tech_Select_: a row was picked with nothing selected");
      continue;
    }
    if (auto r = chooseFlash(g, sel); !r) return r;
    p.ResearchField = static_cast<std::uint8_t>(sel->field);
    // Field and application are stored together from the same selected entry, which keeps the pair
    // consistent; a placeholder line stores application 0.
    p.ResearchApp = static_cast<std::uint8_t>(sel->apps[sel->app]);
    return {};
  }
}

// The breakthrough path: shows what was researched, runs the selection, then fades out and puts
// palette, pointer, fields and music back for the next screen. Without an engine it leaves the
// research alone and reports success.
Result<void> techSelect(Game& g) {
  if (!g.e) {
    logOnce(g, "Tech_Select_ without a screen: the research stays as it is");
    return {};
  }
  engine::Engine& e = *g.e;
  // Saved before anything is shown, since fullRedraw loads the palettes of the panel and the
  // science picture.
  engine::SavePalette(e);
  if (auto r = showOffResearchedTech(g, g.state->PlayerNum); !r) return r;
  if (auto r = techSelectScreen(g, false); !r) return r;
  if (auto r = engine::FastFadeOut(e); !r) return r;
  // Comes after the fade, so the old colours don't appear on the selection while it is still
  // visible.
  engine::RestorePalette(e);
  turnOffPalettes(g);
  engine::ClearPaletteChanges(e, 0, 255);
  e.f.DeactivateHelpList();
  engine::SetMouseList(e, engine::defaultPointerList());
  engine::checkMouseShape(e);
  e.f.EnableDrawAllFields();
  playBackgroundMusic(g);
  return {};
}

// Draws the present screen with its fields and copies it to the back page before the selection
// opens, because in this mode fullRedraw repaints only the panel's area.
Result<void> techChange(Game& g) {
  engine::Engine& e = *g.e;
  e.V.SetPageOff();
  if (auto r = engine::drawVisibleFieldsOn(e, false); !r) return r;
  e.V.CopyOffToBack();
  if (auto r = techSelectScreen(g, true); !r) return r;
  // Reached both after a choice and after the exit button; an error returns earlier and leaves the
  // current screen unchanged.
  g.currentScreen = g.returnScreen;
  return {};
}

// No value means that no selection is open; an empty vector means that it is open but a group's
// list covers it. Otherwise there is one item per line, with the field number that
// techSelectScreen accepts as a choice. It checks the state directly, so asking doesn't create it.
std::optional<std::vector<researchChoiceEntry>> researchChoiceShowing(Game& g) {
  if (!g.ts || !g.ts->showing) return std::nullopt;
  std::vector<researchChoiceEntry> out;
  // The list's own fields replace the selection's while it shows.
  if (g.ts->listShowing) return out;
  for (const techEntry& t : g.ts->entries) {
    if (t.field == 0) continue;
    for (int j = 0; j < t.napps; ++j)
      out.push_back({t.name, t.appNames[static_cast<std::size_t>(j)],
                     t.appFields[static_cast<std::size_t>(j)]});
  }
  return out;
}

bool scienceRoomShowing(Game& g) { return g.sr && g.sr->showing; }

}  // namespace starmantle::game
