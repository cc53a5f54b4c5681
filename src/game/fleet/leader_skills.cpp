// The leaders screen's skill texts in the chosen language, the count of
// skill lines of each listed leader, the screen's right-click help list
// (which leaves the skill lines to their own help fields) and the help box
// of one skill.
#include "game/fleet/leader_skills.h"

#include <algorithm>
#include <vector>

#include "base/index.h"
#include "engine/engine.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/user_box.h"
#include "game/fleet/fleet_icons.h"
#include "game/fleet/leader_popups.h"
#include "game/fleet/leaders_draw.h"
#include "game/fleet/leaders_state.h"
#include "game/fleet/services.h"
#include "game/galaxy/main_screen_state.h"
#include "game/turn/empire_economy.h"
#include "lbx/archive.h"
#include "save/file.h"

namespace starmantle::game {
namespace {

// Offsets into the executable's image: 54 skill records of 18 bytes each. Two neighbouring skills
// share one text, which makes the 27 texts of the archive.
constexpr std::uint32_t kLeaderSkillsSkills = 0x17D219;
constexpr std::uint32_t kLeaderSkillsSkillSize = 18;
constexpr int kLeaderSkillsSkillCount = 54;
constexpr std::uint32_t kSkillArchive = 0x179B25;
// The default archive name is followed directly by the four language names, each in 13 bytes:
// 0x179B25 + 13 = 0x179B32.
constexpr std::uint32_t kSkillArchives = 0x179B32;
constexpr std::uint32_t kColonyHelp = 0x181C7C, kShipHelp = 0x181D1C;
constexpr std::uint32_t kTitleSeparator = 0x179AF9;
constexpr int kLeaderSkillsScreenLeaders = 29;
constexpr int kGridHelp = 333;

// Reads byte 4 of the skill's record, so skill 2 is read at offset 2 x 18 + 4 = 40 of the table.
// Kind 0 is a common skill, 1 belongs to leaders of type 0 and 2 to those of type 1. The index is
// not checked here and must lie in 0 to 53.
int skillKind(Game& g, int skill) {
  return g.exe->u8(kLeaderSkillsSkills +
                   kLeaderSkillsSkillSize * static_cast<std::uint32_t>(skill) + 4);
}

Result<void> readTexts(Game& g, const lbx::Archive& a, int entry, const std::string& name,
                       std::array<std::string, kSkillTexts>& out) {
  auto t = a.Table(entry);
  if (!t) return failWrap(name, t.error());
  // The count is checked before the loop slices the data, so no slice runs past a short table. A
  // longer table is accepted and its extra records are ignored.
  if (t->Count < kSkillTexts) {
    return failf("{}: entry {} holds {} skill texts, want {}", name, entry, t->Count, kSkillTexts);
  }
  const auto size = static_cast<std::size_t>(t->Size);
  for (int j = 0; j < kSkillTexts; ++j) out[u(j)] = save::CString(t->Data.subspan(u(j) * size, size));
  (void)g;
  return {};
}

}  // namespace

std::string skillDescriptionLBXName(Game& g) {
  const int language = g.settings.Language();
  // Languages 1 to 4 have their own name, language 2 for example at 13 bytes into the list; any
  // other value falls back to the default archive.
  if (language >= 1 && language <= 4)
    return g.exe->cstring(kSkillArchives + 13 * static_cast<std::uint32_t>(language - 1));
  return g.exe->cstring(kSkillArchive);
}

Result<void> loadOfficerSkillNameDescriptions(Game& g) {
  offScreen& o = *g.off;
  const std::string name = skillDescriptionLBXName(g);
  auto a = archive(g, name);
  if (!a) return fail(a.error());
  // Both tables are read before either is kept, so a short one changes
  // nothing.
  std::array<std::string, kSkillTexts> names, descs;
  if (auto r = readTexts(g, **a, 0, name, names); !r) return r;
  if (auto r = readTexts(g, **a, 1, name, descs); !r) return r;
  o.skillNames = std::move(names);
  o.skillDescs = std::move(descs);
  // Set only after both tables were kept. After a failed load the old number stays, so the next
  // help request in the new language tries again.
  o.skillTextLanguage = static_cast<std::int16_t>(g.settings.Language());
  return {};
}

std::array<int, 4> nSkillsPerOfficerDisplayed(Game& g) {
  std::array<int, 4> n{};
  const State& s = *g.state;
  for (int slot = 0; slot < 4; ++slot) {
    const int leader = g.flt->officerIDs[u(slot)];
    if (leader < 0 || leader >= 67) continue;
    const int type = s.Leaders[u(leader)].Type;
    // Type 0 wants special skills of kind 1, type 1 those of kind 2; a leader of another type
    // counts no lines.
    const int wanted = type == 0 ? 1 : type == 1 ? 2 : -1;
    if (wanted < 0) continue;
    for (int j = 0; j < kLeaderSkillsSkillCount; ++j) {
      const int kind = skillKind(g, j);
      // The kind decides which test applies, so a special skill of the other leader type adds no
      // line even if its bit is set.
      if ((kind == 0 && leaderHasSkill(g, leader, j)) ||
          (kind == wanted && leaderHasSpecialSkill(g, leader, j)))
        ++n[u(slot)];
    }
  }
  return n;
}

std::vector<engine::HelpEntry> officerScreenHelpList(Game& g) {
  const std::array<int, 4> c = nSkillsPerOfficerDisplayed(g);
  const bool ships = g.ms->officerScrnType == 0;
  std::vector<engine::HelpEntry> list =
      ships ? helpListAt(g, kShipHelp, 33) : helpListAt(g, kColonyHelp, 16);
  const int first = ships ? 2 : 3;
  for (int i = 0; i < 4; ++i) {
    // The panel's top moves below the skill lines, 17 per line plus 16: three lines move it by 67.
    // Without lines it stays put.
    if (c[u(i)] > 0) list[u(i + first)].Y1 += 17 * c[u(i)] + 16;
  }
  if (!ships) return list;
  const int added = g.flt->nAdded;
  // Cuts the 33 ship records to the first 18; the grid's records are then rebuilt from the number
  // of icons.
  list.resize(18);
  if (added == 0) {
    list.push_back({kGridHelp, 301, 16, 610, 198});
    return list;
  }
  // Only places without an icon get a record, five to a row in steps of 63 by 62. With all 15
  // filled the loop adds nothing.
  for (int p = added; p < 15; ++p) {
    list.push_back({kGridHelp, 301 + 63 * (p % 5), 16 + 62 * (p / 5), 364 + 63 * (p % 5),
                    78 + 62 * (p / 5)});
  }
  return list;
}

// Does nothing without an engine. Otherwise the old list is switched off before the new one goes
// in; the list depends on the view, the listed leaders and the icon count, so it has to be set
// again when one of them changes.
void setOfficerScreenHelp(Game& g) {
  if (!g.e) return;
  g.e->f.DeactivateHelpList();
  g.e->f.SetHelpList(officerScreenHelpList(g));
}

Result<skillHelpText> officerSkillHelpText(Game& g, int skill, int bonus, int leader) {
  offScreen& o = *g.off;
  // Rejected before any lookup, since the halved number indexes the 27 texts: skill 53 gives the
  // last, 26.
  if (skill < 0 || skill >= kLeaderSkillsSkillCount)
    return failf("Print_Officer_Skill_Help_: no skill {}", skill);
  // The popups over the main screen ask before the leaders screen ever
  // loaded the texts, or after the language changed.
  if (o.skillTextLanguage != g.settings.Language()) {
    if (auto r = loadOfficerSkillNameDescriptions(g); !r) return fail(r.error());
  }
  std::string name = leaderName(g, leader, true);
  // The separator follows the name only when a title ends it, and never in language 4.
  if (g.settings.Language() != 4 && !save::CString(g.state->leader(leader).Title).empty())
    name += g.exe->cstring(kTitleSeparator);
  // These two skills show a fixed bonus whatever the caller passes.
  if (skill == 28) bonus = 10;
  if (skill == 29) bonus = 15;
  const auto n = u(skill / 2);
  skillHelpText out;
  // The format takes the name first and then a 16-bit number, so the order and the cast must match
  // it.
  out.text = cSprintf(cFormat(o.skillDescs[n]), {name, static_cast<std::int16_t>(bonus)});
  out.title = o.skillNames[n];
  std::replace(out.title.begin(), out.title.end(), '_', ' ');
  return out;
}

Result<void> printOfficerSkillHelp(Game& g, int skill, int bonus, int leader) {
  offScreen& o = *g.off;
  auto help = officerSkillHelpText(g, skill, bonus, leader);
  if (!help) return fail(help.error());
  if (auto r = doTextBox(g, help->title, help->text, 0); !r) return r;
  // Once the box is done, the leaders screen is drawn again, unless a full draw is already
  // pending. The page is selected and drawToBack set before drawing, and the toggle comes last so
  // that the finished page is what it brings up.
  if (g.currentScreen == kLeaderSkillsScreenLeaders && o.fullDraw == 0) {
    engine::Engine& e = *g.e;
    e.V.SetPageOff();
    o.drawToBack = 1;
    if (auto r = drawOfficerScreen(g); !r) return r;
    if (auto r = engine::TogglePages(e); !r) return r;
  }
  return {};
}

}  // namespace starmantle::game
