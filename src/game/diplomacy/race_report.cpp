// The race report: one other empire's leader, personality and objective,
// its spies in the human's empire, its allies and enemies, and its
// technologies on the review page.
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/line.h"
#include "engine/palette.h"
#include "engine/text.h"
#include "game/core/box_draw.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/diplomacy/races.h"
#include "game/diplomacy/relations.h"
#include "game/diplomacy/services.h"
#include "game/diplomacy/spies.h"
#include "game/report/news.h"
#include "game/report/services.h"

namespace starmantle::game {
namespace {

constexpr const char* kRacesLbx = "races.lbx";
constexpr const char* kReportLbx = "racerprt.lbx";
constexpr const char* kVosktext = "vosktext.lbx";
// These are addresses in the executable image. The first two are tables of 4-byte pointers to
// texts, indexed by the empire's personality and objective.
constexpr std::uint32_t kPersonalities = 0x197FA0;
constexpr std::uint32_t kObjectives = 0x192210;
constexpr std::uint32_t kTwoLines = 0x183F34;   // "%s\r%s"
constexpr std::uint32_t kFourLines = 0x183F28;  // "%s\n%s\n%s\n%s"
constexpr std::uint32_t kHelpList = 0x1837F4;
constexpr std::uint32_t kSpyGroup = 0x183F43;
constexpr std::uint32_t kRaceReportColours = 0x183F3A;
constexpr std::uint32_t kOuterBanner = 0x1840B7;
constexpr std::uint32_t kInnerBanner = 0x1840BF;
constexpr std::uint32_t kMinSpace = 0x183684;
constexpr int kTextLimit = 40;

// The E string of a pointer table entry; an index the table cannot hold
// (a damaged save) gives the empty text.
Result<std::string> tableText(Game& g, std::uint32_t table, int index, int count) {
  if (index < 0 || index >= count) {
    logOnce(g, fmt::format("race report: no text {} in the table at {:#x}", index, table));
    return std::string();
  }
  // Entries are 4 bytes apart, so index 3 is read at table + 12.
  return eStringAt(g, table + 4 * static_cast<std::uint32_t>(index));
}

}  // namespace

// Gathers the words of the report without drawing anything: character, allies and enemies, and the
// spy sentence. It needs no engine, so raceReportScreen can call it once and reuse the result for
// each redraw.
Result<raceReportTexts> raceReportText(Game& g, int e) {
  State& s = *g.state;
  const save::Player& p = s.Players[static_cast<std::size_t>(e & 7)];
  raceReportTexts out;
  auto personality = tableText(g, kPersonalities, p.Personality, 6);
  if (!personality) return fail(personality.error());
  out.personality = *personality;
  // An objective of 100 means there is none to name. The lookup is then skipped and the
  // personality stands alone on its line.
  if (p.Objective != 100) {
    auto objective = tableText(g, kObjectives, p.Objective, 6);
    if (!objective) return fail(objective.error());
    out.personality = cSprintf(cFormat(g.exe->cstring(kTwoLines)), {out.personality, *objective});
  }
  auto text = [&g](int n) { return textMessage(g, kVosktext, n, kTextLimit); };
  std::string allies, enemies;
  for (int l = 0; l < numPlayersOf(s); ++l) {
    if (l == e) continue;
    // Read from e's own record, and the human is not left out of the loop. Status 2 puts a name
    // among the allies, 4 and above among the enemies; 0, 1 and 3 appear in neither list.
    const int status = p.TreatyStatus[static_cast<std::size_t>(l)];
    const std::string name = save::CString(s.Players[static_cast<std::size_t>(l)].RaceName) + "\n";
    if (status == 2) allies += name;
    if (status >= 4) enemies += name;
  }
  // An empty list gets a text of its own, so that neither heading stands over a blank space.
  for (auto [list, n] : {std::pair{&allies, 29}, {&enemies, 30}}) {
    if (!list->empty()) continue;
    auto none = text(n);
    if (!none) return fail(none.error());
    *list = *none + "\n";
  }
  auto alliesHeading = text(31);
  if (!alliesHeading) return fail(alliesHeading.error());
  auto enemiesHeading = text(32);
  if (!enemiesHeading) return fail(enemiesHeading.error());
  out.lists = cSprintf(cFormat(g.exe->cstring(kFourLines)),
                       {*alliesHeading, allies, *enemiesHeading, enemies});
  // Counts e's spies posted with the human, not the human's spies with e.
  out.spyCount = theirSpyNumber(s, e, s.PlayerNum);
  if (out.spyCount == 0) {
    auto none = text(28);
    if (!none) return fail(none.error());
    out.spies = *none;
  } else if (out.spyCount == 1) {
    auto one = text(75);
    if (!one) return fail(one.error());
    out.spies = *one;
  } else {
    auto several = text(74);
    if (!several) return fail(several.error());
    // The texts for no spies and for one spy are used as they are; this one has the count filled
    // in, for instance 4.
    auto filled = decodeTextMessage(g, *several, e, -1, -1, out.spyCount, -1, -1, -1, kTextLimit);
    if (!filled) return fail(filled.error());
    out.spies = *filled;
  }
  return out;
}

// Prepares texts, pictures and the exit button once, then loops: draw the page, let techReviewPage
// handle the technologies and the input, and stop when it returns the exit field.
Result<void> raceReportScreen(Game& g, int e) {
  if (!g.e) return {};
  engine::Engine& eng = *g.e;
  State& s = *g.state;
  const save::Player& p = s.Players[static_cast<std::size_t>(e & 7)];
  auto texts = raceReportText(g, e);
  if (!texts) return fail(texts.error());
  engine::ClearFields(eng);
  eng.f.DeactivateHelpList();
  eng.f.SetHelpList(helpListAt(g, kHelpList, 1));
  eng.f.EnableDrawAllFields();
  // Both pictures are picked by race from runs in the same archive: race 5 takes portrait 37 and
  // spy icon 51.
  auto portrait = picture(g, kRacesLbx, 32 + p.Race);
  if (!portrait) return fail(portrait.error());
  auto spyIcon = picture(g, kRacesLbx, 46 + p.Race);
  if (!spyIcon) return fail(spyIcon.error());
  std::array<std::shared_ptr<gfx::Picture>, 10> pics;
  // Picture 0 is the background, 1 the exit button, and 2 to 9 go to techReviewPage.
  for (int i = 0; i < 10; ++i) {
    auto pic = picture(g, kReportLbx, i);
    if (!pic) return fail(pic.error());
    pics[static_cast<std::size_t>(i)] = *pic;
  }
  iconGroup spies = iconGroupFromData(g, kSpyGroup, texts->spyCount, *spyIcon);
  calculateIconGroupData(spies);
  auto exit = engine::AddButtonField(eng, 534, 433, "", pics[1].get(), "\x1b", 40);
  if (!exit) return fail(exit.error());
  // This is a reference, so storing the field here also sets the exit field that infoExitField
  // gives to other callers.
  std::int64_t& exitField = infoExitField(g);
  exitField = *exit;

  bool first = true;
  for (;;) {
    if (g.fullDrawScreen) {
      // A full redraw drops the fields above the exit button but keeps the button, whose number is
      // still compared below.
      engine::ClearFieldsAbove(eng, exitField);
      g.fullDrawScreen = false;
    }
    eng.V.SetPageOff();
    eng.V.Fill(0, 0, 639, 479, 0);
    triInterlacedFill(eng.V, 212, 23, 620, 457, 178, 179, 179);
    if (auto b = engine::Draw(eng, 0, 0, *pics[0]); !b) return b;
    // The screen is darkened on the first pass only, so that the fade-in shows a finished page.
    // Later passes redraw without going dark again.
    if (first) {
      if (auto d = engine::darken(eng, 100); !d) return d;
      engine::SetFadePercent(eng, 100);
      first = false;
    }
    if (auto d = engine::Draw(eng, 70, 28, **portrait); !d) return d;
    // Two frames, one pixel apart, in the outer and inner shade of the empire's banner. The mask
    // keeps the colour index within 0 to 7.
    engine::Box(eng.V, 70, 28, 76, 88, 1, g.exe->u8(kOuterBanner + (p.Color & 7)));
    engine::Box(eng.V, 71, 29, 74, 86, 1, g.exe->u8(kInnerBanner + (p.Color & 7)));
    if (eng.text) {
      font::Printer& pr = eng.text->P;
      const font::Colors colours = colourSetAt(g, kRaceReportColours);
      const auto minSpace = g.exe->bytes(kMinSpace, 6);
      pr.SetStyleShadow(3, colours, 0);
      if (auto n = eng.text->SqueezePrintParagraph(42, 148, 128, 26, save::CString(p.EmperorName),
                                                   engine::JustifyCentre, false, minSpace);
          !n)
        return n;
      pr.SetStyleShadow(4, colours, 0);
      if (auto t = eng.text->SqueezePrintParagraph(24, 188, 164, 42, texts->personality,
                                                   engine::JustifyCentre, false, minSpace);
          !t)
        return t;
      // The icons and text style 2 go with spies present; with none, the sentence is printed in
      // style 3 and no icons are drawn.
      if (texts->spyCount > 0) {
        if (auto d = drawIconGroup(g, spies); !d) return d;
        pr.SetStyleShadow(2, colours, 0);
      } else {
        pr.SetStyleShadow(3, colours, 0);
      }
      if (auto t = squeezeCenteredPrint(g, 24, 222, texts->spies, 164); !t) return t;
      pr.SetStyleShadow(4, colours, 0);
      if (auto l = eng.text->SqueezePrintFormattedParagraph(24, 376, 164, 170, texts->lists,
                                                            engine::JustifyLeft, false, minSpace);
          !l)
        return l;
    } else if (texts->spyCount > 0) {
      if (auto d = drawIconGroup(g, spies); !d) return d;
    }
    eng.V.CopyOffToBack();
    if (auto f = engine::FastFadeIn(eng); !f) return f;
    // Holds just for the call below and is cleared before the error check, so a failure cannot
    // leave it set.
    g.raceReportZavHack = true;
    // Field numbers from exitField + 1 up are left to the page, which matches the clearing at the
    // top of the loop.
    auto chosen = techReviewPage(g, std::span<const std::shared_ptr<gfx::Picture>, 8>(&pics[2], 8),
                                 exitField + 1, e);
    g.raceReportZavHack = false;
    if (!chosen) return fail(chosen.error());
    // Any other field leads to another pass, with the page drawn again from the start.
    if (*chosen == exitField) return engine::FastFadeOut(eng);
  }
}

}  // namespace starmantle::game
