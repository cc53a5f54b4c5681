// The leader popups over the main screen (a leader who gained a level or a
// marooned hero, and a leader offered for hire) and the leader texts that
// the popups, the fleet screen and the leaders screen share.
#include "game/fleet/leader_popups.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/line.h"
#include "engine/text.h"
#include "game/core/box_text.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/design/services.h"
#include "game/fleet/services.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/moveorders.h"
#include "game/galaxy/popup_frame.h"
#include "game/galaxy/services.h"
#include "game/turn/empire_economy.h"
#include "gfx/picture.h"
#include "host/system.h"

namespace starmantle::game {
namespace {

constexpr const char* kMainPups = "MAINPUPS.LBX";
constexpr std::uint32_t kLeaderArchiveName = 0x182278;
// Table of skill records, 18 bytes apart. The code reads a bit mask at offset 0, the kind at 4 (0
// common, 1 special for leader type 0, 2 special for the other type), a pointer to the name at 9
// and one to the bonus format at 13.
constexpr std::uint32_t kSkills = 0x17D219;
constexpr std::uint32_t kSkillSize = 18;
constexpr int kSkillCount = 54;
constexpr std::uint32_t kPopupColours = 0xC6E2E;
constexpr std::uint32_t kDataColours = 0x182284;
constexpr std::uint32_t kEtaColours = 0x18227C;
constexpr std::uint32_t kLevelHelp = 0x183538;
constexpr std::uint32_t kSqueezeSpaces = 0x183684;
constexpr std::uint32_t kSumFormat = 0x179B0E;
constexpr std::uint32_t kCurrency = 0x17952C, kCurrencyGerman = 0x17952F;
constexpr std::uint32_t kTechSeparator = 0x179E1C;
constexpr std::uint32_t kRankNames = 0x190430;
constexpr std::uint32_t kPickNames = 0x19222C;
constexpr int kScreenLeaders = 29;
// First archive entry of each portrait size; a leader's Picture number is added to it. Picture 5
// at size 1 is entry 215.
constexpr std::array<int, 3> kPortraits{21, 210, 277};
constexpr int kSkillIcons = 88;
// Experience needed for the next level, indexed by the present level 0 to 3. From level 4 on,
// officerExperience shows 1000 instead.
constexpr std::array<int, 4> kNextLevel{60, 150, 300, 500};

// Takes a set of eight font colours straight from the executable's data, so the address must have
// eight readable bytes.
engine::ColorSet colours(Game& g, std::uint32_t at) {
  auto b = g.exe->bytes(at, 8);
  engine::ColorSet c{};
  std::copy_n(b.begin(), 8, c.begin());
  return c;
}

// Gives the key for a button or region. An empty string gives an empty key and does not throw.
std::string firstLetter(const std::string& s) { return s.substr(0, 1); }

// Does no range check; callers pass skills from 0 to kSkillCount - 1.
std::uint32_t skillRecord(int skill) {
  return kSkills + kSkillSize * static_cast<std::uint32_t>(skill);
}

// The skills a leader's data block lists, in order: the special skills of
// the leader's kind, then the common skills.
std::vector<int> shownSkills(Game& g, int leader) {
  const save::Leader& l = g.state->leader(leader);
  // Leader type 0 takes the special skills of kind 1, any other type those of kind 2.
  const int special = l.Type == 0 ? 1 : 2;
  std::vector<int> out;
  for (int i = 0; i < kSkillCount; ++i) {
    if (g.exe->u8(skillRecord(i) + 4) == special && leaderHasSpecialSkill(g, leader, i))
      out.push_back(i);
  }
  // Remembers where the special skills end, because a -1 is put there as a divider. Two special
  // skills and one common one give four entries with -1 in third place. The divider is there even
  // when one of the groups is empty, so whoever walks the list must handle it before using an
  // entry as a skill number.
  const std::size_t specials = out.size();
  for (int i = 0; i < kSkillCount; ++i) {
    if (g.exe->u8(skillRecord(i) + 4) == 0 && leaderHasSkill(g, leader, i)) out.push_back(i);
  }
  // The regions of the special skills sit a pixel higher (kept for help).
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(specials), -1);
  return out;
}

Result<std::string> leaderArchive(Game& g) {
  return g.exe->cstring(g.exe->u32(kLeaderArchiveName));
}

// Clears the press flags and sets an input delay of 3 when the buttons change, so that a press on
// the old set is not taken up by the new one.
void nextMouseFrame(Game& g) {
  engine::clearPressFlags(*g.e);
  engine::SetInputDelay(*g.e, 3);
}

std::int64_t ticks(Game& g) { return engine::ticksOf(g.sys->Elapsed().count()); }

// The popup frame's field set put back and saved again.
void renewFieldSet(Game& g) {
  // Putting the saved set back removes the fields added since the save, which are the popup's own.
  // The save is popped and taken again, so the stack keeps its depth and the cleanup still finds
  // one entry for this popup.
  mainPopups& mp = *g.mp;
  if (!mp.fieldSaves.empty()) {
    engine::RestoreFieldStats(*g.e, mp.fieldSaves.back());
    mp.fieldSaves.pop_back();
  }
  mp.fieldSaves.push_back(engine::SaveFieldStats(*g.e));
}

// A popup that ends by an error still gives back the frame's field set and
// backdrop, so the screen under it goes on.
struct popupGuard {
  Game& g;
  // Set to false by the normal way out, which does its own cleanup. Left true, the destructor
  // would clean up a second time.
  bool open = true;
  ~popupGuard() {
    if (!open) return;
    // The player number is reset as well, since a popup that returned early would leave it set.
    g.mp->playerN = -1;
    doPopupCleanup(g);
  }
};

Result<void> drawOfficerGainsLevelPopup(Game& g);
Result<void> drawRandomNewOfficerPopup(Game& g);

// Builds the fields for the present state: 0 is the open offer, 1 a refusal, 2 a treasury too
// short, 3 a hire. The old fields must be gone first, which is why callers that change the state
// run renewFieldSet before this.
Result<void> addRandomNewOfficerFields(Game& g) {
  engine::Engine& e = *g.e;
  mainPopups& mp = *g.mp;
  nextMouseFrame(g);
  const int state = mp.fieldState;
  auto reject = engine::AddButtonField(e, mp.x + 44, mp.y + 226, eStr(g, 12), mp.rejectPic.get(),
                                       firstLetter(eStr(g, state == 0 ? 436 : 384)), 40);
  if (!reject) return fail(reject.error());
  mp.reject = *reject;
  // Stays at -1000 in states 1 and 2, where there is no hire button. The input loop tests for this
  // value before comparing.
  mp.hire = -1000;
  if (state == 0 || state == 3) {
    auto hire = engine::AddButtonField(e, mp.x + 175, mp.y + 226, eStr(g, 12), mp.hirePic.get(),
                                       firstLetter(eStr(g, state == 0 ? 316 : 561)), 40);
    if (!hire) return fail(hire.error());
    mp.hire = *hire;
  }
  // Once the offer is settled, a click anywhere on the screen is enough to go on.
  if (state != 0) {
    auto whole = engine::AddHiddenField(e, 0, 0, 639, 479, firstLetter(eStr(g, 12)), -1);
    if (!whole) return fail(whole.error());
  }
  // The offsets must match the drawing. Skill data starts at x + 95 and y + 58 and its icons sit 2
  // to the right and 4 higher, which is x + 97 and y + 54.
  return addSkillDescriptionHelpFields(g, mp.x + 97, mp.y + 54, mp.officer);
}

// Shows the help for a button that was right-clicked, then rebuilds the popup. The text box works
// with fields and a draw function of its own, so afterwards the draw function, the field set and
// the buttons are set up again, and a full draw covers the place where the box was.
Result<void> officerButtonHelp(Game& g, bool onHire) {
  mainPopups& mp = *g.mp;
  const save::Leader& l = g.state->leader(mp.officer);
  auto rank = eStringAt(g, kRankNames + 4 * static_cast<std::uint32_t>(l.RankName));
  if (!rank) return fail(rank.error());
  const std::string text = cSprintf(
      eStr(g, onHire ? 506 : 507),
      {*rank, save::CString(l.Name), static_cast<int>(officerCost(g, mp.playerN, mp.officer))});
  if (auto r = doTextBox(g, eStr(g, onHire ? 321 : 447), text, 0); !r) return r;
  g.e->f.AssignAutoFunction([&g] { return drawRandomNewOfficerPopup(g); }, 1);
  renewFieldSet(g);
  if (auto r = addRandomNewOfficerFields(g); !r) return r;
  mp.fullDraw = true;
  return {};
}

Result<void> drawOfficerGainsLevelPopup(Game& g) {
  engine::Engine& e = *g.e;
  mainPopups& mp = *g.mp;
  // Runs on every pass of the loop but draws only when asked, either by the popup or by the screen
  // as a whole.
  if (!mp.fullDraw && !g.fullDrawScreen) return {};
  mp.fullDraw = g.fullDrawScreen = true;
  g.ms->dontDrawToBack = true;
  // The screen underneath has to be drawn first, or it would cover the popup.
  if (auto r = mainpupsTestedExecuteAutofunction(g); !r) return r;
  // Centres the popup on the 640 by 480 screen. A background 310 wide starts at 320 - 155 = 165.
  mp.x = 320 - mp.bg->Width / 2;
  mp.y = 240 - mp.bg->Height / 2;
  if (auto r = engine::Draw(e, mp.x, mp.y, *mp.bg); !r) return r;
  if (auto r = colonyOfficerPopupData(g, mp.x, mp.y + 53, mp.officer); !r) return r;
  if (auto r = engine::Draw(e, mp.x + 13, mp.y + 55, *mp.officerPic); !r) return r;
  // Levels states 0, 1 and 2 choose texts 1, 584 and 585. For any other state the number chosen
  // here is not used and the text stays empty.
  const int message = mp.levelState == 0 ? 1 : mp.levelState == 1 ? 584 : 585;
  std::string text;
  if (mp.levelState >= 0 && mp.levelState <= 2)
    text = cSprintf(eStr(g, message), {leaderName(g, mp.officer, false)});
  if (auto r = printParagraphCenteredVertically(g, mp.x + 14, mp.y + 149, 281, 62, text, 2); !r)
    return r;
  if (auto r = printParagraphCenteredVertically(g, mp.x + 11, mp.y + 12, 285, 33,
                                                leaderName(g, mp.officer, true), 2);
      !r)
    return r;
  e.V.CopyOffToBack();
  // Cleared only after everything has been drawn. An early return by an error leaves the request
  // standing.
  mp.fullDraw = false;
  return {};
}

// Draws the offer at the position already in the record, unlike the level popup, which works it
// out itself. What stands under the portrait depends on who opened the popup: the leaders screen
// brings a finished message, the main screen's text follows the field state.
Result<void> drawRandomNewOfficerPopup(Game& g) {
  engine::Engine& e = *g.e;
  mainPopups& mp = *g.mp;
  if (!mp.fullDraw && !g.fullDrawScreen) return {};
  g.ms->drawToBack = true;
  if (auto r = mainpupsTestedExecuteAutofunction(g); !r) return r;
  if (auto r = engine::Draw(e, mp.x, mp.y, *mp.bg); !r) return r;
  if (auto r = colonyOfficerPopupData(g, mp.x, mp.y + 53, mp.officer); !r) return r;
  if (auto r = engine::Draw(e, mp.x + 13, mp.y + 55, *mp.officerPic); !r) return r;
  if (mp.onOfficerScreen) {
    if (auto r = printParagraphCenteredVertically(g, mp.x + 14, mp.y + 149, 281, 62, mp.hireMsg, 2);
        !r)
      return r;
  } else {
    const std::string name = leaderName(g, mp.officer, false);
    const int cost = officerCost(g, mp.playerN, mp.officer);
    std::string text;
    switch (mp.fieldState) {
      // Only the open offer lists upkeep and technologies. The other states need just the name and
      // the cost.
      case 0: {
        auto techs = leaderTechnologyString(g, mp.playerN, mp.officer);
        if (!techs) return fail(techs.error());
        text = cSprintf(
            eStr(g, 2),
            {name, cost, static_cast<int>(officerMaintenance(g, mp.playerN, mp.officer)), *techs});
        break;
      }
      case 1:
        text = cSprintf(eStr(g, 6), {name, cost});
        break;
      case 2:
        text = cSprintf(eStr(g, 5), {name, cost});
        break;
      case 3:
        text = cSprintf(eStr(g, 4), {name, cost});
        break;
      default:
        break;
    }
    auto spaces = g.exe->bytes(kSqueezeSpaces, 6);
    if (auto r =
            e.text->SqueezePrintParagraph(mp.x + 14, mp.y + 180, 281, 62, text, 2, true, spaces);
        !r)
      return r;
  }
  if (auto r = printParagraphCenteredVertically(g, mp.x + 11, mp.y + 12, 285, 33,
                                                leaderName(g, mp.officer, true), 2);
      !r)
    return r;
  e.V.CopyOffToBack();
  mp.fullDraw = false;
  return {};
}

}  // namespace

// Puts together rank, name and, if wanted, the title. The rank texts start at 776 for type 0 and
// at 782 for the others, with the level added, so a type 0 leader of level 2 uses text 778.
std::string leaderName(Game& g, int leader, bool withTitle) {
  const save::Leader& l = g.state->leader(leader);
  const int level = leaderLevel(*g.state, leader);
  std::string text = eStr(g, (l.Type == 0 ? 776 : 782) + level) + " " + save::CString(l.Name);
  const std::string title = save::CString(l.Title);
  // A leader without a title gets the short form even when the long one is asked for, so no
  // joining word is left hanging.
  if (!withTitle || title.empty()) return text;
  const int language = g.settings.Language();
  // The cast to unsigned char matters: tolower is undefined for negative values, and letters above
  // 127 may be negative as plain char.
  const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(title[0])));
  // Language 2 has a separate joining text before a vowel. Only the five plain vowels count, so a
  // title starting with an accented letter gets the usual text.
  if (language == 2 && std::string_view("aeiou").find(first) != std::string_view::npos) {
    text += hMessage(g, 390);
  } else if (language == 4) {
    logOnce(g, "Get_Italian_The_ is not ported");
  } else {
    // These six leaders take joining text 386 instead of 272.
    constexpr std::array kOfThe{10, 22, 34, 37, 39, 60};
    text += hMessage(g, std::ranges::find(kOfThe, leader) != kOfThe.end() ? 386 : 272);
  }
  return text + title;
}

Result<std::shared_ptr<gfx::Picture>> loadOfficerPicture(Game& g, int leader, int size) {
  auto name = leaderArchive(g);
  if (!name) return fail(name.error());
  // A size outside 0 to 2 is brought to the nearest valid one, which keeps the index inside the
  // table.
  const int first = kPortraits[static_cast<std::size_t>(std::clamp(size, 0, 2))];
  return picture(g, *name, first + g.state->leader(leader).Picture);
}

Result<void> reloadOfficerSkillIcons(Game& g) {
  auto name = leaderArchive(g);
  if (!name) return fail(name.error());
  // The icons are replaced one by one, so an error halfway leaves the new ones before it and the
  // old ones after it.
  for (std::size_t i = 0; i < g.mp->skillIcons.size(); ++i) {
    auto p = picture(g, *name, kSkillIcons + static_cast<int>(i));
    if (!p) return fail(p.error());
    g.mp->skillIcons[i] = *p;
  }
  return {};
}

// Gives the experience as present over needed. The wording around the numbers is cut out of a
// rules text: the last pair of brackets is used if it holds exactly one %d. A text ending in (%d
// XP) would thus give 45/60 XP for a level 0 leader with 45 points.
std::string officerExperience(Game& g, int leader) {
  const save::Leader& l = g.state->leader(leader);
  const int level = ownedOfficerLevel(*g.state, leader);
  const int next = level < 4 ? kNextLevel[static_cast<std::size_t>(level)] : 1000;
  std::string format = "%d";
  if (auto msg = rulTextMax(g, 31, 80)) {
    const auto open = msg->rfind('('), close = msg->rfind(')');
    if (open != std::string::npos && close != std::string::npos && open < close) {
      const std::string inner = msg->substr(open + 1, close - open - 1);
      const auto at = inner.find("%d");
      // With a second %d in the brackets the format would want more values than are passed, so the
      // plain form is kept.
      if (at != std::string::npos && inner.find("%d", at + 1) == std::string::npos) format = inner;
    }
  }
  // The search cannot fail, since the format is either the plain %d or a text just checked to
  // contain one.
  format.replace(format.find("%d"), 2, "%d/%d");
  // Read as an unsigned 16-bit number, so values above 32767 do not turn negative.
  return cSprintf(format, {static_cast<int>(static_cast<std::uint16_t>(l.Experience)), next});
}

// Prices for the local player, whoever owns the leader. Skill 28 or 29 makes the upkeep shown 0;
// the hiring cost is not touched.
officerPrice officerCosts(Game& g, int leader) {
  const int me = g.state->PlayerNum;
  officerPrice p{officerCost(g, me, leader), officerMaintenance(g, me, leader)};
  // The record starts with the skill's bit, which is compared directly with the leader's common
  // skills.
  const std::uint32_t mask28 = g.exe->u32(skillRecord(28));
  if ((g.state->leader(leader).CommonSkills & mask28) != 0 || leaderHasSkill(g, leader, 29))
    p.upkeep = 0;
  return p;
}

std::string monetaryUnit(Game& g) {
  return g.exe->cstring(g.settings.Language() == 1 ? kCurrencyGerman : kCurrency);
}

// Lists what the leader brings along. The first technology follows text 208 and the later ones the
// separator, so the list needs no trimming. With nothing to list, text 12 is returned.
Result<std::string> leaderTechnologyString(Game& g, int player, int leader) {
  const save::Leader& l = g.state->leader(leader);
  std::string text;
  for (std::uint8_t app : l.Techs) {
    // A 0 marks an unused slot, which may lie between used ones.
    if (app == 0) continue;
    text += text.empty() ? eStr(g, 208) : g.exe->cstring(kTechSeparator);
    auto name = techAppName(g, app);
    if (!name) return fail(name.error());
    text += cSprintf(eStr(g, 7), {*name});
  }
  if (leader == 47) {
    const int pick = g.state->player(player).Picks[0];
    // Leader 47 adds a gift only if the player's first pick is an even number; an odd one leaves
    // the list as it is.
    if (pick % 2 == 0) {
      auto gift = eStringAt(g, kPickNames + 4 * static_cast<std::uint32_t>(pick));
      if (!gift) return fail(gift.error());
      text += cSprintf(eStr(g, 207), {*gift});
    }
  }
  return text.empty() ? eStr(g, 12) : text;
}

// Picks one of the player's colonies in a single pass without counting them first. The nth one
// found replaces the choice with a chance of 1 in n: of three colonies the first survives with 1/2
// times 2/3, so each has 1/3. Returns -1 for a player with no colonies.
int pickRandomPlayerColony(Game& g, int player) {
  State& s = *g.state;
  int chosen = -1;
  std::uint32_t n = 0;
  // The count is capped at the array size, so a larger number in the state cannot lead past the
  // end.
  for (int c = 0; c < std::min<int>(s.NumColonies, kMaxColonies); ++c) {
    if (s.Colonies[static_cast<std::size_t>(c)].Owner != player) continue;
    // Draws once for each colony owned, which moves the game's random sequence on.
    if (s.Random.Random(++n) == 1) chosen = c;
  }
  return chosen;
}

// Takes the first colony of the player that has building 9. Without one it falls back to a random
// colony, so in that case the answer can change between calls and the random sequence moves on.
// The result is -1 if the player has no colony.
int playerCapitolWorld(Game& g, int player) {
  const State& s = *g.state;
  for (int c = 0; c < std::min<int>(s.NumColonies, kMaxColonies); ++c) {
    const save::Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    if (col.Owner == player && col.Buildings[9] != 0) return c;
  }
  return pickRandomPlayerColony(g, player);
}

Result<void> printETAOnOfficerPicture(Game& g, int leader, std::int64_t x, std::int64_t y,
                                      std::int64_t w) {
  engine::Engine& e = *g.e;
  if (!e.text) return {};
  font::Printer& p = e.text->P;
  p.SetStyleShadow(2, colours(g, kEtaColours), 5);
  p.OutlineColor = 0;
  const int h = p.Height();
  const std::string text =
      cSprintf(hMessage(g, 303), {static_cast<int>(g.state->leader(leader).ETA)});
  const int n = p.Width(text);
  // Centres the text across the width: 30 pixels of text on an 80 wide portrait start 25 in. The
  // 45 added later puts its middle halfway down a portrait 90 high.
  const std::int64_t tx = x + w / 2 - n / 2, ty = y - h / 2;
  if (auto r = e.text->Print(tx, ty + 45, text); !r) return r;
  // Two lines above and two below frame the text, with colour 75 on the inside and 129 outside.
  // They are as wide as the text.
  const auto line = [&](std::int64_t ly, std::uint8_t c) {
    engine::Line(e.V, static_cast<std::int16_t>(tx), static_cast<std::int16_t>(ly),
                 static_cast<std::int16_t>(tx + n), static_cast<std::int16_t>(ly), c);
  };
  line(ty + 41, 129);
  line(ty + 42, 75);
  line(ty + h + 45, 75);
  line(ty + h + 46, 129);
  return {};
}

// Writes a leader's data block for the leaders screen and for popups. The p arguments give the
// portrait's box, used for the status and the ETA; x, y and width give the text column. The second
// argument is not read.
Result<void> printOfficerData(Game& g, int, int leader, std::int64_t x, std::int64_t y,
                              std::int64_t px, std::int64_t py, std::int64_t pw, std::int64_t ph,
                              std::int64_t width) {
  engine::Engine& e = *g.e;
  if (!e.text) return {};
  engine::Text& t = *e.text;
  font::Printer& p = t.P;
  const State& s = *g.state;
  const save::Leader& l = s.leader(leader);
  const std::int64_t a = x, r = x + width;
  engine::ColorSet c = colours(g, kDataColours);
  p.OutlineColor = 0;
  // The header with name, price and status belongs to the leaders screen itself. A popup over that
  // screen has the same screen number, so the flag from colonyOfficerPopupData is needed to tell
  // them apart.
  const bool header = g.currentScreen == kScreenLeaders && !g.mp->offscreenAskForHirePopup;
  std::int64_t lineY = y;
  if (header) {
    const std::string name = leaderName(g, leader, false);
    p.SetStyleShadow(3, c, 4);
    p.SetSpacing(1);
    if (auto res = t.Print(a + 22 + (160 - p.Width(name)) / 2, y, name); !res) return res;
    c[0] = 59;
    p.SetStyleShadow(0, c, 0);
    const int h0 = p.Height();
    const officerPrice price = officerCosts(g, leader);
    const std::string sum = g.exe->cstring(kSumFormat);
    // An offered leader shows what hiring costs, any other one what he costs in upkeep.
    if (l.Status == 4) {
      const std::string& label = hMessage(g, 264);
      if (auto res = t.PrintRight(r - 2, y, cSprintf(sum, {price.cost, monetaryUnit(g)})); !res)
        return res;
      if (auto res = t.Print(r - 2 - p.Width(label), y + h0, label); !res) return res;
    } else {
      const std::string& label = hMessage(g, 265);
      const std::string value =
          price.upkeep == 0 ? hMessage(g, 266) : cSprintf(sum, {price.upkeep, monetaryUnit(g)});
      // The upkeep starts at the left edge of its label, while the hiring cost above is aligned to
      // the right.
      if (auto res = t.Print(r - 2 - p.Width(label), y, value); !res) return res;
      if (auto res = t.Print(r - 2 - p.Width(label), y + h0, label); !res) return res;
    }
    if (auto res = t.PrintRight(293, y + h0 + 91, officerExperience(g, leader)); !res) return res;
    c[0] = 61;

    std::string status;
    engine::ColorSet statusColours = c;
    switch (l.Status) {
      case 0:
        status = hMessage(g, 267);
        break;
      case 1:
        // A posted leader with no location leaves the status empty; looking up ship or star -1
        // would go outside the arrays.
        if (l.Location != -1) {
          status = l.Type == 0 ? save::CString(s.ship(l.Location).Design.Name)
                               : save::CString(s.star(l.Location).Name);
        }
        break;
      case 2:
        status = hMessage(g, 268);
        break;
      case 4:
        // The ETA of an offered leader counts up, and the text shows what is left of 30: an ETA of
        // 7 reads as 23.
        status = cSprintf(hMessage(g, 269), {30 - l.ETA});
        statusColours = colours(g, kEtaColours);
        break;
      default:
        break;
    }
    p.SetStyleShadow(2, statusColours, 0);
    // May choose another font to make the status fit, so the height must be read after it.
    setFittedFontStyle(g, status, p.Style, p.Spacing, 4, 74, 1, statusColours);
    const int h = p.Height();
    // A tall font is moved up so that it does not run too low. Height 10 gives no shift; height 16
    // gives 12 - 14, which is 2 pixels up.
    if (auto res =
            t.PrintCentered(px + pw / 2, py + ph + 1 + std::min(0, 12 - (h + 12) / 2), status);
        !res)
      return res;
    lineY = y + 16;
  }
  if (l.Status == 1 && l.ETA > 0) {
    if (auto res = printETAOnOfficerPicture(g, leader, px, py, pw); !res) return res;
  }
  // The header and the ETA have changed the font, so it is set again for the skill lines.
  p.SetStyleShadow(3, c, 4);
  p.SetSpacing(1);
  int k = 0;
  for (int skill : shownSkills(g, leader)) {
    if (skill < 0) continue;
    // Only lines really printed are counted, so the divider in the skill list leaves no gap.
    const std::int64_t ly = lineY + 17 * k++;
    // Neighbouring skills share an icon: 6 and 7 both use icon 3.
    const auto& icon = g.mp->skillIcons[static_cast<std::size_t>(skill / 2)];
    if (icon) {
      if (auto res = engine::Draw(e, a + 2, ly - 4, *icon); !res) return res;
    }
    auto name = eStringAt(g, skillRecord(skill) + 9);
    if (!name) return fail(name.error());
    if (auto res = t.Print(a + 24, ly, *name); !res) return res;
    const std::string bonus = cSprintf(g.exe->cstring(g.exe->u32(skillRecord(skill) + 13)),
                                       {static_cast<int>(officerSkillBonus(g, leader, skill))});
    const std::int64_t end = g.currentScreen == kScreenLeaders ? r - 3 : r + 3;
    if (auto res = t.PrintRight(end, ly, bonus); !res) return res;
  }
  return {};
}

Result<void> colonyOfficerPopupData(Game& g, std::int64_t x, std::int64_t y, int leader) {
  mainPopups& mp = *g.mp;
  // Held only for this one call. The result is kept and the flag cleared before returning, so an
  // error cannot leave the leaders screen without its headers.
  mp.offscreenAskForHirePopup = true;
  auto r = printOfficerData(g, -1, leader, x + 95, y + 5, x + 10, y + 2, 80, 90, 195);
  mp.offscreenAskForHirePopup = false;
  return r;
}

// Lays a hidden region over each skill line and remembers which skill it belongs to. It walks the
// same list as printOfficerData with the same 17 pixel step, so a change to one needs the same
// change in the other.
Result<void> addSkillDescriptionHelpFields(Game& g, std::int64_t x, std::int64_t y, int leader) {
  mainPopups& mp = *g.mp;
  // Numbers from an earlier leader are wiped, or an old region could call up the wrong skill.
  mp.helpFields.fill(-1000);
  mp.helpSkills.fill(0);
  int k = 0;
  bool special = true;
  for (int skill : shownSkills(g, leader)) {
    if (skill < 0) {
      special = false;
      continue;
    }
    const std::int64_t top = special ? y - 1 + 17 * k : y + 17 * k;
    auto f = engine::AddHiddenField(*g.e, x, top, x + 190, y + 15 + 17 * k, "", 41);
    if (!f) return fail(f.error());
    // The record is filled for the first five lines only, which keeps the index within range.
    if (k < 5) {
      mp.helpFields[static_cast<std::size_t>(k)] = *f;
      mp.helpSkills[static_cast<std::size_t>(k)] = skill;
    }
    ++k;
  }
  return {};
}

Result<void> officerPopupHelpFields(Game& g, std::int64_t input, int leader) {
  const mainPopups& mp = *g.mp;
  for (std::size_t i = 0; i < mp.helpFields.size(); ++i) {
    // A right click arrives as the negative field number. Empty slots hold -1000 and must be
    // skipped, because an input of 1000 would otherwise match them.
    if (mp.helpFields[i] == -1000 || input != -mp.helpFields[i]) continue;
    const int skill = mp.helpSkills[i];
    return printOfficerSkillHelp(g, skill, officerSkillBonus(g, leader, skill), leader);
  }
  return {};
}

Result<void> addOfficerGainsLevelFields(Game& g) {
  auto f = engine::AddHiddenField(*g.e, 0, 0, 639, 479, firstLetter(eStr(g, 12)), -1);
  if (!f) return fail(f.error());
  return {};
}

// Shows the popup for a gained level or a hero and waits for any input. The pictures are loaded
// before the popup is set up, so a missing one returns while there is still nothing to undo.
Result<void> officerGainsLevelPopup(Game& g, int star, int leader) {
  engine::Engine& e = *g.e;
  mainPopups& mp = *g.mp;
  if (e.text) e.text->P.SetStyleShadow(1, colours(g, kPopupColours), 1);
  mp.sysDispStar = star;
  mp.officer = leader;
  auto bg = picture(g, kMainPups, 51);
  if (!bg) return fail(bg.error());
  mp.bg = *bg;
  auto portrait = loadOfficerPicture(g, leader, 0);
  if (!portrait) return fail(portrait.error());
  mp.officerPic = *portrait;
  if (auto r = reloadOfficerSkillIcons(g); !r) return r;
  if (auto r = doPopupSetup(g, star, *mp.bg); !r) return r;
  e.f.AssignAutoFunction([&g] { return drawOfficerGainsLevelPopup(g); }, 1);
  // The save must come before the popup adds its own region, and the guard after the save, so that
  // the cleanup has a field set to go back to.
  mp.fieldSaves.push_back(engine::SaveFieldStats(e));
  popupGuard guard{g};
  if (auto r = addOfficerGainsLevelFields(g); !r) return r;
  setHelpListAt(g, kLevelHelp, 1);
  e.V.SetPageOff();
  if (auto r = drawOfficerGainsLevelPopup(g); !r) return r;
  if (auto r = engine::TogglePages(e); !r) return r;
  for (;;) {
    const std::int64_t t = ticks(g);
    auto input = engine::getInput(e);
    if (!input) return fail(input.error());
    if (auto scan = engine::ScanInput(e); !scan) return fail(scan.error());
    if (auto r = drawOfficerGainsLevelPopup(g); !r) return r;
    if (auto r = engine::TogglePages(e); !r) return r;
    // Left and right clicks and keys all close it, as any input other than 0 will do. The frame
    // has already been drawn by then.
    if (*input != 0) break;
    if (auto r = paceTicks(g, t, 1); !r) return r;
  }
  guard.open = false;
  doPopupCleanup(g);
  return {};
}

// The leader shown is the player's offer, or on the leaders screen the one
// that screen put into the record; the leader argument is not read.
Result<bool> randomNewOfficerPopup(Game& g, int player, int /*leader*/) {
  engine::Engine& e = *g.e;
  mainPopups& mp = *g.mp;
  State& s = *g.state;
  if (player < 0 || player >= kMaxPlayers)
    return failf("Random_New_Officer_Popup_: no player {}", player);
  const int capital = playerCapitolWorld(g, player);
  // A player without colonies gives star -1, which is passed on as no star.
  const int star = capital < 0 ? -1 : s.planet(s.colony(capital).Planet).Star;
  if (!mp.onOfficerScreen) mp.officer = s.player(player).OfficerForHire;
  mp.playerN = player;
  // With too little money the popup opens in state 2, without a hire button, and can only be
  // closed.
  mp.fieldState = s.player(player).BC < officerCost(g, player, mp.officer) ? 2 : 0;
  mp.sysDispStar = star;
  if (e.text) e.text->P.SetStyleShadow(1, colours(g, kPopupColours), 1);
  const int first = mp.onOfficerScreen ? 57 : 48;
  for (auto [slot, entry] : {std::pair{&mp.bg, first}, std::pair{&mp.rejectPic, first + 1},
                             std::pair{&mp.hirePic, first + 2}}) {
    auto p = picture(g, kMainPups, entry);
    if (!p) {
      // Until the guard exists, each failing step has to reset the player number by hand.
      mp.playerN = -1;
      return fail(p.error());
    }
    *slot = *p;
  }
  auto portrait = loadOfficerPicture(g, mp.officer, 0);
  if (!portrait) {
    mp.playerN = -1;
    return fail(portrait.error());
  }
  mp.officerPic = *portrait;
  // From the leaders screen the icons already in the record are used as they are.
  if (!mp.onOfficerScreen) {
    if (auto r = reloadOfficerSkillIcons(g); !r) {
      mp.playerN = -1;
      return fail(r.error());
    }
  }
  if (auto r = doPopupSetup(g, star, *mp.bg); !r) {
    mp.playerN = -1;
    return fail(r.error());
  }
  e.f.AssignAutoFunction([&g] { return drawRandomNewOfficerPopup(g); }, 1);
  mp.fieldSaves.push_back(engine::SaveFieldStats(e));
  popupGuard guard{g};
  if (auto r = addRandomNewOfficerFields(g); !r) return fail(r.error());
  e.V.SetRefreshStencil();
  e.V.dump = false;
  e.V.SetPageOff();
  if (auto r = drawRandomNewOfficerPopup(g); !r) return fail(r.error());
  if (auto r = engine::TogglePages(e); !r) return fail(r.error());
  bool hired = false;
  // Skips the closing message: the popup then shuts on the same pass as the click. Otherwise it
  // stays open in its new state until a further click.
  const bool quick = g.settings.Difficulty() >= 2 || mp.onOfficerScreen;
  for (;;) {
    const std::int64_t t = ticks(g);
    auto polled = engine::getInput(e);
    if (!polled) return fail(polled.error());
    const std::int64_t h = *polled;
    if (auto scan = engine::ScanInput(e); !scan) return fail(scan.error());
    if (auto r = officerPopupHelpFields(g, h, mp.officer); !r) return fail(r.error());
    bool close = false;
    if (mp.fieldState != 0) {
      // Only positive input closes a settled offer. Right clicks are negative, so they can open
      // skill help without ending the popup.
      close = h > 0;
    } else if (mp.hire != -1000 && h == mp.hire) {
      const int cost = officerCost(g, mp.playerN, mp.officer);
      // The money is compared again at the click, and a shortfall turns into state 2 instead of a
      // hire. A treasury exactly at the cost is enough.
      hired = s.player(mp.playerN).BC >= cost;
      mp.fieldState = hired ? 3 : 2;
      // The old buttons go before the new ones are added, otherwise both sets would react.
      renewFieldSet(g);
      if (auto r = addRandomNewOfficerFields(g); !r) return fail(r.error());
      close = quick;
      if (!close) mp.fullDraw = true;
      nextMouseFrame(g);
    } else if (h == mp.reject) {
      mp.fieldState = 1;
      renewFieldSet(g);
      if (auto r = addRandomNewOfficerFields(g); !r) return fail(r.error());
      hired = false;
      if (quick) {
        // A quick refusal puts the state back to 0, as no message about it will be shown.
        mp.fieldState = 0;
        close = true;
      } else {
        mp.fullDraw = true;
      }
    } else if (h != 0 && ((mp.hire != -1000 && h == -mp.hire) || h == -mp.reject)) {
      if (auto r = officerButtonHelp(g, h == -mp.hire); !r) return fail(r.error());
    }
    if (auto r = drawRandomNewOfficerPopup(g); !r) return fail(r.error());
    if (auto r = engine::TogglePages(e); !r) return fail(r.error());
    if (close) break;
    if (auto r = paceTicks(g, t, 1); !r) return fail(r.error());
  }
  // From here the cleanup is done by hand, so the guard is switched off first.
  guard.open = false;
  mp.playerN = -1;
  doPopupCleanup(g);
  return hired;
}

}  // namespace starmantle::game
