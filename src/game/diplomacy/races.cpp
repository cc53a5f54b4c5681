// Screen 6, the races screen: the other empires in seven slots, the human's
// spies posted with them, the agents at home and the four actions.
#include "game/diplomacy/races.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/fileanim.h"
#include "engine/input_scan.h"
#include "engine/line.h"
#include "engine/palette.h"
#include "engine/text.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/design/services.h"
#include "game/diplomacy/relations.h"
#include "game/diplomacy/services.h"
#include "game/diplomacy/spies.h"
#include "game/netgame/services.h"
#include "game/report/news.h"
#include "game/report/services.h"
#include "host/system.h"

namespace starmantle::game {
namespace {

constexpr const char* kRacesRacesLbx = "races.lbx";
constexpr const char* kRacesVosktext = "vosktext.lbx";
constexpr const char* kVosktex2 = "vosktex2.lbx";

// Apart from kKnobX, the XY tables hold an x and a y of two bytes each per slot and are read
// through xy. kKnobX has a single two-byte x per slot.
constexpr std::uint32_t kPortraitXY = 0x183FF1;
constexpr std::uint32_t kSliderXY = 0x18400D;
constexpr std::uint32_t kKnobX = 0x184029;
constexpr std::uint32_t kTextXY = 0x184037;
constexpr std::uint32_t kSpyXY = 0x184053;
constexpr std::uint32_t kMissionXY = 0x18406F;
constexpr std::uint32_t kSpyGroups = 0x183F8F;  // 7 records of 14 bytes
constexpr std::uint32_t kAgentGroup = 0x18408B;
constexpr std::uint32_t kCarriedGroup = 0x184099;
constexpr std::uint32_t kRelationSteps = 0x183F7E;  // 17 bytes
constexpr std::uint32_t kKnobOffsets = 0x183F64;    // 26 signed bytes
constexpr std::uint32_t kPlainColours = 0x1840A7;
constexpr std::uint32_t kHoverColours = 0x1840AF;
constexpr std::uint32_t kRacesOuterBanner = 0x1840B7;
constexpr std::uint32_t kRacesInnerBanner = 0x1840BF;
constexpr std::uint32_t kBannerDots = 0x1840C7;
constexpr std::uint32_t kRacesHelpList = 0x1837A4;  // 7 records and an end record
constexpr std::uint32_t kSpyBonusFormat = 0x183F54;
constexpr std::uint32_t kAgentBonusFormat = 0x183F5C;
constexpr std::uint32_t kTreatyNames = 0x199150;
constexpr std::uint32_t kResearchFormat = 0x17A366;
constexpr std::uint32_t kRacesMinSpace = 0x183684;

// One of these is kept in r.action while an empire is being chosen; -1 there means that no action
// is waiting.
constexpr int kActionAudience = 0, kActionReport = 1, kActionIgnore = 2, kActionWar = 3;

// Forces a slot into the range of the arrays. Because -1 would become 0, code that uses -1 for the
// agents has to test for it first.
std::size_t slotIx(int i) { return static_cast<std::size_t>(std::clamp(i, 0, kRaceSlots - 1)); }

// Each slot takes 4 bytes: slot 2 has its x at table + 8 and its y at table + 10.
std::pair<int, int> xy(Game& g, std::uint32_t table, int slot) {
  const auto a = table + static_cast<std::uint32_t>(4 * slotIx(slot));
  return {g.exe->i16(a), g.exe->i16(a + 2)};
}

// The tables hold one palette index per banner colour, so the lookup goes by the empire's colour
// and not by its number.
std::uint8_t bannerColour(Game& g, std::uint32_t table, int empire) {
  return g.exe->u8(table + (g.state->Players[empire & 7].Color & 7));
}

int racesHuman(const Game& g) { return g.state->PlayerNum & 7; }
// Returns a reference into the state, so writing to it changes the game itself.
save::Player& humanRec(Game& g) { return g.state->Players[static_cast<std::size_t>(racesHuman(g))]; }

Result<std::shared_ptr<gfx::Picture>> racesPicture(Game& g, int entry) {
  return picture(g, kRacesRacesLbx, entry);
}

// Contacted slots: the first activeCount once the list holds the living
// contacted empires only.
bool contacted(Game& g, int slot) { return slot < activePlayers(g).count && slot < kRaceSlots; }

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The carried spies back where they came from, with that group's mission
// as it was when they were picked up.
Result<void> dropBack(Game& g) {
  raceScreenState& r = raceRec(g);
  // With nothing carried there is nothing to return, so callers may use this at any moment before
  // leaving the carrying mode.
  if (!r.inSpyMode || !r.source) {
    r.inSpyMode = false;
    return {};
  }
  moveIconGroupIcons(r.mouse, *r.source, r.mouse.count);
  // A source slot of -1 means the agents at home, who have no mission to restore.
  if (r.sourceSlot >= 0) r.display[slotIx(r.sourceSlot)].mission = r.sourceMission;
  r.inSpyMode = false;
  r.source = nullptr;
  r.spyXferCount = 0;
  if (r.mouseSeg) return voskPictureToMouse(g, *r.mouseSeg);
  return {};
}

}  // namespace

// Makes the record on first use and returns the same one afterwards. The functions of this screen
// share their modes, fields and spy groups through it.
raceScreenState& raceRec(Game& g) {
  if (!g.race) g.race = newRecord<raceScreenState>();
  return *g.race;
}

// Either the GalacticLore value or pick 27 is enough.
bool playerIsOmniscient(const Game& g, int player) {
  const save::Player& p = g.state->Players[static_cast<std::size_t>(player & 7)];
  return p.GalacticLore != 0 || p.Picks[27] != 0;
}

// Shifts a relation from -100..100 to 0..200 and takes the first step that is not below it.
// Relation 0 looks for the first step of 100 or more; if no step is high enough, the last word,
// 16, is used.
int relationWord(Game& g, int relation) {
  auto steps = g.exe->bytes(kRelationSteps, 17);
  for (int k = 0; k < 17; ++k)
    if (steps[static_cast<std::size_t>(k)] >= relation + 100) return k;
  return 16;
}

// Has to run before initRaceDisplayData, which copies the relation words from the record into the
// slots.
Result<void> loadRaceTexts(Game& g) {
  raceScreenState& r = raceRec(g);
  auto load = [&g](const char* archive, int n, int limit, std::string& out) -> Result<void> {
    auto t = textMessage(g, archive, n, limit);
    if (!t) return fail(t.error());
    out = *t;
    return {};
  };
  // Texts 33 to 49 line up with the 17 results of relationWord.
  for (int k = 0; k < 17; ++k) {
    if (auto t = load(kRacesVosktext, 33 + k, 15, r.relationText[static_cast<std::size_t>(k)]); !t)
      return t;
  }
  const struct {
    const char* archive;
    int n, limit;
    std::string* out;
  } texts[] = {
      {kRacesVosktext, 50, 20, &r.ignoring},      {kRacesVosktext, 51, 20, &r.noContact},
      {kRacesVosktext, 52, 20, &r.spyBonus},      {kRacesVosktext, 53, 20, &r.agentBonus},
      {kRacesVosktext, 57, 30, &r.researchLabel}, {kRacesVosktext, 58, 30, &r.tradeLabel},
      {kRacesVosktext, 59, 80, &r.givingLabel},   {kRacesVosktext, 60, 80, &r.receiveLabel},
      {kRacesVosktext, 76, 100, &r.netAsking},    {kRacesVosktext, 77, 100, &r.netWaitText},
      {kVosktex2, 26, 120, &r.declareWar},
  };
  for (const auto& t : texts) {
    if (auto l = load(t.archive, t.n, t.limit, *t.out); !l) return l;
  }
  return {};
}

// Fills the seven slots and the agents' group from the state. The list of active players must be
// ready, since a slot is just a position in it. An eliminated empire keeps its portrait and slider
// but gets no spies and no mission pictures.
Result<void> initRaceDisplayData(Game& g) {
  raceScreenState& r = raceRec(g);
  State& s = *g.state;
  const save::Player& me = humanRec(g);
  auto spyIcon = racesPicture(g, 46 + me.Race);
  if (!spyIcon) return fail(spyIcon.error());
  for (int i = 0; i < kRaceSlots; ++i) {
    raceDisplay& d = r.display[static_cast<std::size_t>(i)];
    // Starting from an empty record keeps the previous build from showing through in a slot that
    // now holds less.
    d = raceDisplay{};
    auto knob = racesPicture(g, 2);
    if (!knob) return fail(knob.error());
    d.slider = *knob;
    // A slot past the end of the list has just a knob, which drawRelationsSliders still draws.
    if (i >= activePlayers(g).count) {
      d.noSlot = true;
      continue;
    }
    const int e = activePlayers(g).player[static_cast<std::size_t>(i)] & 7;
    // The limit protects the lookup below: (rel + 100) / 8 gives 0 for -100, 12 for 0 and 25 for
    // 100, exactly the 26 entries of kKnobOffsets.
    const int rel = std::clamp<int>(me.Relations[static_cast<std::size_t>(e)], -100, 100);
    d.relation = r.relationText[static_cast<std::size_t>(relationWord(g, rel))];
    d.sliderY = static_cast<std::int16_t>(xy(g, kSliderXY, i).second +
                                          g.exe->i8(kKnobOffsets + (rel + 100) / 8) - 6);
    d.idx = static_cast<std::int16_t>(i);
    d.player = static_cast<std::int16_t>(e);
    auto elim = racesPicture(g, 31);
    if (!elim) return fail(elim.error());
    d.elimPic = *elim;
    if (isOut(s, e)) {
      d.eliminated = true;
    } else {
      // Kept one higher than in the state, so that 1 to 3 match the three mission buttons and 0
      // can mean no mission. updateSpyStuff takes the one off again.
      d.mission = static_cast<std::int16_t>(theirSpyMission(s, racesHuman(g), e) + 1);
      d.group = iconGroupFromData(g, kSpyGroups + static_cast<std::uint32_t>(14 * i),
                                  theirSpyNumber(s, racesHuman(g), e), *spyIcon);
      calculateIconGroupData(d.group);
      for (int k = 0; k < 3; ++k) {
        // The three missions are 7 pictures apart: slot 2 uses entries 12, 19 and 26.
        auto m = racesPicture(g, i + 10 + 7 * k);
        if (!m) return fail(m.error());
        d.missionPics[static_cast<std::size_t>(k)] = *m;
      }
    }
    auto portrait = racesPicture(g, 32 + s.Players[static_cast<std::size_t>(e)].Race);
    if (!portrait) return fail(portrait.error());
    d.portrait = *portrait;
  }
  // The human's spies posted with the human himself are the agents at home, so the same count
  // function serves with one empire in both places.
  r.agent = iconGroupFromData(g, kAgentGroup, theirSpyNumber(s, racesHuman(g), racesHuman(g)), *spyIcon);
  calculateIconGroupData(r.agent);
  return {};
}

// Writes the missions and spy counts shown on screen back to the state. Carried spies belong to
// none of these groups, so they must be put down first or they would be missing from the counts.
// It has to run before a rebuild, which reads the state again.
void updateSpyStuff(Game& g) {
  raceScreenState& r = raceRec(g);
  State& s = *g.state;
  for (int i = 0; i < kRaceSlots && contacted(g, i); ++i) {
    const raceDisplay& d = r.display[static_cast<std::size_t>(i)];
    if (d.noSlot || d.eliminated) continue;
    // A mission of 0 has no counterpart in the state and leaves the stored one alone.
    if (d.mission > 0) setTheirSpyMission(s, racesHuman(g), d.player, d.mission - 1);
    setTheirSpyNumber(s, racesHuman(g), d.player, d.group.count);
  }
  setTheirSpyNumber(s, racesHuman(g), racesHuman(g), r.agent.count);
}

// Builds the lines under an empire's name: treaty, research, trade and tribute, separated by
// carriage returns. Each line appears only if its agreement exists, and with none of them the
// first treaty name is used.
Result<std::string> raceTreatyText(Game& g, int e) {
  raceScreenState& r = raceRec(g);
  State& s = *g.state;
  const save::Player& me = humanRec(g);
  const auto ue = static_cast<std::size_t>(e & 7);
  const int language = g.settings.Language();
  std::string text;
  auto line = [&text](const std::string& l) {
    if (!text.empty()) text += '\r';
    text += l;
  };
  const int status = me.TreatyStatus[ue];
  if (status > 0) {
    // Statuses above 5 share the name of entry 5, which keeps the lookup inside the names used
    // here.
    auto name = eStringAt(g, kTreatyNames + 4 * static_cast<std::uint32_t>(std::min(status, 5)));
    if (!name) return fail(name.error());
    line(upper(*name));
  }
  if (me.ResearchTreaty[ue] != 0) {
    const int v = me.ResearchValue[ue];
    // The sign chooses the unit: -3 is shown as money and 4 as research. The abbreviations depend
    // on the language, with BC and RP as the defaults.
    const char* unit = v < 0 ? (language == 1 ? "MC" : "BC")
                             : (language == 1   ? "FP"
                                : language == 4 ? "PR"
                                                : "RP");
    // The format starts with its own line break.
    std::string l = cSprintf(cFormat(g.exe->cstring(kResearchFormat)),
                             {r.researchLabel, std::int64_t{v}, std::string(unit)});
    // As the first line it must lose its own break. After a treaty name the break does the
    // separating, which is why the helper above is not used here.
    if (text.empty() && !l.empty() && l.front() == '\r') l.erase(0, 1);
    text += l;
  }
  if (me.TradeTreaty[ue] != 0) {
    std::string l =
        fmt::format("{}{}{}", r.tradeLabel, me.TradeValue[ue], language == 1 ? "MC" : "BC");
    line(l);
  }
  const int paid = me.Tribute[ue];
  const int received = s.Players[ue].Tribute[static_cast<std::size_t>(racesHuman(g))];
  if (paid != 0 || received != 0) {
    // The human's own payment comes first: if both empires pay, the one received is not mentioned.
    // Level 1 is shown as 5 and other levels as 10.
    const int kind = paid != 0 ? paid : received;
    auto t = decodeTextMessage(g, paid != 0 ? r.givingLabel : r.receiveLabel, e, -1, -1,
                               kind == 1 ? 5 : 10, -1, -1, -1, 64);
    if (!t) return fail(t.error());
    line(*t);
  }
  if (text.empty()) {
    auto none = eStringAt(g, kTreatyNames);
    if (!none) return fail(none.error());
    text = *none;
  }
  return text;
}

namespace {

// Draws the portraits in layers: picture, elimination mark, frame, corner dots. The mark goes
// under the frame, so the banner colours stay visible for a lost empire.
Result<void> drawRacePhotos(Game& g) {
  engine::Engine& e = *g.e;
  raceScreenState& r = raceRec(g);
  for (int i = 0; i < kRaceSlots; ++i) {
    raceDisplay& d = r.display[static_cast<std::size_t>(i)];
    if (d.noSlot || !d.portrait) continue;
    const auto [x, y] = xy(g, kPortraitXY, i);
    if (auto p = engine::Draw(e, x, y, *d.portrait); !p) return p;
    if (d.eliminated && d.elimPic) {
      if (auto p = engine::Draw(e, x, y, *d.elimPic); !p) return p;
    }
    engine::Box(e.V, x, y, 76, 88, 1, bannerColour(g, kRacesOuterBanner, d.player));
    engine::Box(e.V, x + 1, y + 1, 74, 86, 1, bannerColour(g, kRacesInnerBanner, d.player));
    const std::uint8_t dot = bannerColour(g, kBannerDots, d.player);
    // Offsets 75 and 87 are the last column and row of the 76 by 88 frame, so each dot lands on a
    // corner.
    for (auto [dx, dy] : {std::pair{0, 0}, {75, 0}, {0, 87}, {75, 87}})
      engine::Dot(e.V, x + dx, y + dy, dot);
  }
  return {};
}

// Prints the leader's name over the lower edge of the portrait, 76 pixels down, squeezed into its
// 76-pixel width.
Result<void> printName(Game& g, int slot, int empire) {
  font::Printer& p = g.e->text->P;
  const auto [x, y] = xy(g, kPortraitXY, slot);
  p.SetStyleShadow(2, colourSetAt(g, kHoverColours), 1);
  return squeezeCenteredPrint(g, x, y + 76, save::CString(g.state->Players[empire & 7].EmperorName),
                              76);
}

Result<void> drawRaceText(Game& g) {
  engine::Engine& e = *g.e;
  raceScreenState& r = raceRec(g);
  if (!e.text) return {};
  font::Printer& p = e.text->P;
  const save::Player& me = humanRec(g);
  const bool all = playerIsOmniscient(g, racesHuman(g));
  for (int i = 0; i < kRaceSlots; ++i) {
    const raceDisplay& d = r.display[static_cast<std::size_t>(i)];
    const bool met = !d.noSlot && me.Contact[static_cast<std::size_t>(d.player & 7)] != 0;
    const auto [tx, ty] = xy(g, kTextXY, i);
    // The no-contact text below is for empty slots and for empires that an omniscient player sees
    // without having met. The latter still get their name.
    if (!d.noSlot && !(all && !met)) {
      if (auto n = printName(g, i, d.player); !n) return n;
      // An eliminated empire shows its name but no treaty lines.
      if (!d.eliminated) {
        auto text = raceTreatyText(g, d.player);
        if (!text) return fail(text.error());
        p.SetStyleShadow(2, colourSetAt(g, kPlainColours), 0);
        if (auto t = e.text->SqueezePrintParagraph(tx, ty + 21, 182, 43, *text, 0, false,
                                                   g.exe->bytes(kRacesMinSpace, 6));
            !t)
          return t;
      }
      continue;
    }
    p.SetStyleShadow(4, colourSetAt(g, kPlainColours), 0);
    if (auto t = e.text->PrintCentered(tx + 91, ty + 10, r.noContact); !t) return t;
    if (!d.noSlot) {
      if (auto n = printName(g, i, d.player); !n) return n;
    }
  }
  const spyBonuses b = computeSpyBonuses(g, racesHuman(g));
  p.SetStyleShadow(3, colourSetAt(g, kPlainColours), 0);
  const std::string spy =
      cSprintf(cFormat(g.exe->cstring(kSpyBonusFormat)), {r.spyBonus, std::int64_t{b.spy}});
  if (auto t = squeezeCenteredPrint(g, 417, 372, spy, 98); !t) return t;
  const std::string agent =
      cSprintf(cFormat(g.exe->cstring(kAgentBonusFormat)), {r.agentBonus, std::int64_t{b.agent}});
  return squeezeCenteredPrint(g, 519, 372, agent, 97);
}

// Occupied slots get a track and a knob at the height worked out in initRaceDisplayData. Empty
// ones get just the knob, at a fixed place 75 pixels below the slider's top.
Result<void> drawRelationsSliders(Game& g) {
  engine::Engine& e = *g.e;
  raceScreenState& r = raceRec(g);
  auto track = racesPicture(g, 3);
  if (!track) return fail(track.error());
  for (int i = 0; i < kRaceSlots; ++i) {
    raceDisplay& d = r.display[static_cast<std::size_t>(i)];
    const auto [sx, sy] = xy(g, kSliderXY, i);
    const int kx = g.exe->i16(kKnobX + 2 * static_cast<std::uint32_t>(i));
    if (!d.slider) continue;
    if (d.noSlot) {
      if (auto k = engine::Draw(e, kx, sy + 75, *d.slider); !k) return k;
      continue;
    }
    if (auto t = engine::Draw(e, sx, sy, **track); !t) return t;
    if (auto k = engine::Draw(e, kx, d.sliderY, *d.slider); !k) return k;
  }
  return {};
}

// Makes the fields that last through both browsing and choosing: the exit button and, if there are
// empires in the list, the four actions.
Result<void> setupMainRaceFields(Game& g) {
  engine::Engine& e = *g.e;
  raceScreenState& r = raceRec(g);
  engine::ClearFields(e);
  // The cleared fields take their numbers with them, so the button states and field records start
  // afresh too.
  r.vars = raceButtonVars{};
  r.fields = raceMainFields{};
  auto pic = [&g](int n) { return cached(g, kRacesRacesLbx, n); };
  auto exitPic = pic(9);
  if (!exitPic) return fail(exitPic.error());
  auto exit = engine::AddButtonField(e, 535, 433, "", exitPic->get(), "\x1b", 40);
  if (!exit) return fail(exit.error());
  // The last field marks where the lasting ones end. The other setup functions clear everything
  // above it and build their own on top.
  r.fields.exit = r.fields.last = *exit;
  if (activePlayers(g).count > 0) {
    const struct {
      int entry, x, y;
      const char* key;
      std::int16_t* var;
      std::int64_t* field;
    } buttons[] = {
        {6, 429, 444, "I", &r.vars.ignore, &r.fields.ignore},
        {7, 429, 423, "R", &r.vars.report, &r.fields.report},
        {8, 334, 423, "A", &r.vars.audience, &r.fields.audience},
        {60, 334, 444, "D", &r.vars.war, &r.fields.war},
    };
    for (const auto& b : buttons) {
      auto p = pic(b.entry);
      if (!p) return fail(p.error());
      auto f = engine::AddRadioButtonField(e, b.x, b.y, "", p->get(), b.var, b.key, 40);
      if (!f) return fail(f.error());
      *b.field = r.fields.last = *f;
    }
  }
  return {};
}

// Builds the browsing fields above the lasting ones: the agents' row and, for each living empire,
// three mission buttons, a spy row and the slider.
Result<void> setupRaceDisplayFields(Game& g, std::int64_t last) {
  engine::Engine& e = *g.e;
  raceScreenState& r = raceRec(g);
  if (activePlayers(g).count <= 0) return {};
  engine::ClearFieldsAbove(e, last);
  auto agents = engine::AddHiddenField(e, 328, 386, 613, 415, "", -1);
  if (!agents) return fail(agents.error());
  r.agentField = *agents;
  for (int i = 0; i < kRaceSlots && contacted(g, i); ++i) {
    raceDisplay& d = r.display[static_cast<std::size_t>(i)];
    if (d.noSlot || d.eliminated) continue;
    const auto [mx, my] = xy(g, kMissionXY, i);
    constexpr int kOffsets[] = {0, 76, 149};
    for (int k = 0; k < 3; ++k) {
      // The three buttons share d.mission and differ in the value they stand for, 1 to 3.
      // raceScreen therefore has no branch for missions; updateSpyStuff picks the value up later.
      auto m = engine::AddMultiButtonField(e, mx + kOffsets[k], my, "",
                                           d.missionPics[static_cast<std::size_t>(k)].get(),
                                           &d.mission, static_cast<std::int16_t>(k + 1), 41, "");
      if (!m) return fail(m.error());
    }
    const auto [sx, sy] = xy(g, kSpyXY, i);
    auto spy = engine::AddHiddenField(e, sx, sy - 6, sx + 187, sy + 25, "", -1);
    if (!spy) return fail(spy.error());
    d.spyField = *spy;
    const auto [bx, by] = xy(g, kSliderXY, i);
    // Reacts to the pointer and not to a press: drawRaceScreen prints the relation word while the
    // pointer is over it.
    auto bar = engine::AddHiddenField(e, bx - 6, by - 6, bx + 8, by + 88, "", -1);
    if (!bar) return fail(bar.error());
    d.barField = *bar;
  }
  return {};
}

// Replaces the browsing fields while an empire is being chosen. Each slot becomes one large area,
// and its number is stored in d.spyField, so that field means a spy row or a whole slot depending
// on r.inWhoMode.
Result<void> setupRaceWhoFields(Game& g, std::int64_t last) {
  engine::Engine& e = *g.e;
  raceScreenState& r = raceRec(g);
  engine::ClearFieldsAbove(e, last);
  for (int i = 0; i < kRaceSlots && contacted(g, i); ++i) {
    raceDisplay& d = r.display[static_cast<std::size_t>(i)];
    // Slots 0 to 3 fill the left half of the screen and the rest the right half, each area being
    // 320 pixels wide.
    const int x = i < 4 ? 0 : 320;
    const int y = xy(g, kPortraitXY, i).second;
    std::string key;
    if (g.diploKeys) {
      // Slot 2 answers to the key 3.
      key = std::string(1, static_cast<char>('1' + i));
    } else if (g.listKey) {
      key = "1";
    }
    auto f = engine::AddHiddenField(e, x, y, x + 319, y + 88, key, -1);
    if (!f) return fail(f.error());
    d.spyField = *f;
  }
  // A number standing for no field, so the agents' row is not matched while an empire is being
  // chosen.
  r.agentField = 9999;
  return {};
}

// Takes the presses that belong to no other field, as well as the space bar. Callers add it last.
// While spies are carried, pressing it puts them back; while choosing, it cancels.
Result<void> addWholeScreenField(Game& g) {
  auto whole = engine::AddHiddenField(*g.e, 0, 0, 639, 479, " ", -1);
  if (!whole) return fail(whole.error());
  raceRec(g).whole = *whole;
  return {};
}

// Steps 1 to 5 of the opening: the whole screen built anew, browsing.
Result<void> buildRaceScreen(Game& g) {
  engine::Engine& e = *g.e;
  raceScreenState& r = raceRec(g);
  // Cleared at the start, since raceScreen would otherwise rebuild the screen on every pass.
  g.fullDrawScreen = false;
  e.f.DeactivateHelpList();
  e.f.SetHelpList(helpListAt(g, kRacesHelpList, 7));
  engine::ClearFields(e);
  e.V.SetPageOff();
  e.V.SetRefreshFull();
  r.mouseBitmap = gfx::NewBlankBitmap(187, 25);
  const struct {
    int entry;
    std::shared_ptr<gfx::Picture>* out;
  } pictures[] = {{0, &r.background}, {1, &r.arrowSeg}, {4, &r.mouseSeg}, {59, &r.netBox}};
  for (const auto& p : pictures) {
    auto pic = racesPicture(g, p.entry);
    if (!pic) return fail(pic.error());
    *p.out = *pic;
  }
  const int language = g.settings.Language();
  auto choose = racesPicture(g, language == 1 ? 61 : language == 2 ? 62 : language == 4 ? 63 : 5);
  if (!choose) return fail(choose.error());
  r.chooseCursor = *choose;
  if (auto m = voskPictureToMouse(g, *r.mouseSeg); !m) return m;
  // The list must be filled before initRaceDisplayData, which takes the empires from it by
  // position.
  getPlayersDeadOrAliveOrOmniscient(g, 0, false);
  if (auto d = initRaceDisplayData(g); !d) return d;
  // The carried group starts empty and draws into its own bitmap, which drawRaceScreen then paints
  // beside the pointer.
  r.mouse = iconGroupFromData(g, kCarriedGroup, 0, nullptr);
  r.mouse.bitmap = &r.mouseBitmap;
  r.mouse.erase = true;
  calculateIconGroupData(r.mouse);

  e.V.Fill(0, 0, 639, 479, 0);
  if (r.background->Palette) engine::setAnimationPalette(e, *r.background);
  if (auto b = engine::Draw(e, 0, 0, *r.background); !b) return b;
  // If the screen is still faded out, the new picture is darkened as well, so that it does not
  // show before the fade-in at the end.
  if (engine::FadePercent(e) != 0) {
    if (auto d = engine::darken(e, 100); !d) return d;
  }
  engine::ResetCyclePaletteColor(e);
  e.f.SetFieldOutlineColor(177);
  if (auto p = drawRacePhotos(g); !p) return p;
  if (auto t = drawRaceText(g); !t) return t;
  // Refills the list after the portraits and texts were made from the earlier one. The slot tests
  // in the field setup below count by the new list.
  getActivePlayers(g, 0, false);
  if (auto s = drawRelationsSliders(g); !s) return s;
  e.V.CopyOffToBack();

  if (auto f = setupMainRaceFields(g); !f) return f;
  if (auto f = setupRaceDisplayFields(g, r.fields.last); !f) return f;
  if (auto f = addWholeScreenField(g); !f) return f;
  // From here the engine can redraw the moving parts by itself. The first picture is drawn by
  // hand, so that the page is complete before it is shown.
  e.f.AssignAutoFunction([&g] { return drawRaceScreen(g); }, 2);
  if (auto d = drawRaceScreen(g); !d) return d;
  engine::ClearPaletteChanges(e, 0, 255);
  if (auto t = engine::TogglePages(e); !t) return t;
  if (auto f = engine::FastFadeIn(e); !f) return f;
  e.V.SetRefreshStencil();
  r.inSpyMode = r.inWhoMode = false;
  // The groups were made anew, so a source kept from before the rebuild must not be used for
  // putting spies back.
  r.source = nullptr;
  r.action = -1;
  r.spyXferCount = 0;
  return {};
}

// The group a field stands for, and its slot (-1 the agents).
std::pair<iconGroup*, int> spyGroupForField(Game& g, std::int64_t field) {
  raceScreenState& r = raceRec(g);
  if (field == r.agentField) return {&r.agent, -1};
  for (int i = 0; i < kRaceSlots && contacted(g, i); ++i) {
    raceDisplay& d = r.display[static_cast<std::size_t>(i)];
    if (!d.noSlot && !d.eliminated && field == d.spyField) return {&d.group, i};
  }
  // No group under the field: while spies are carried, raceScreen answers this by putting them
  // back.
  return {nullptr, -1};
}

// Returns from choosing to browsing without a full rebuild: pointer picture, button states and
// fields go back, and the waiting action is dropped.
Result<void> leaveChoosing(Game& g) {
  raceScreenState& r = raceRec(g);
  if (r.mouseSeg) {
    if (auto m = voskPictureToMouse(g, *r.mouseSeg); !m) return m;
  }
  r.vars = raceButtonVars{};
  // Clears the large slot areas and gives d.spyField back its meaning as a spy row.
  if (auto f = setupRaceDisplayFields(g, r.fields.last); !f) return f;
  if (auto f = addWholeScreenField(g); !f) return f;
  r.inWhoMode = false;
  r.action = -1;
  return {};
}

// The chosen action applied to empire e.
Result<void> applyAction(Game& g, int action, int e) {
  raceScreenState& r = raceRec(g);
  save::Player& me = humanRec(g);
  switch (action) {
    case kActionIgnore:
      // Flips one bit per empire: for empire 3 it is the bit worth 8, so choosing the same empire
      // twice restores the old value.
      me.Ignoring = static_cast<std::uint8_t>(me.Ignoring ^ (1u << (e & 7)));
      return {};
    case kActionAudience:
      // Asking for an audience ends the ignoring of that empire; the bits of the others stay as
      // they are.
      me.Ignoring = static_cast<std::uint8_t>(me.Ignoring & ~(1u << (e & 7)));
      if (g.gameType == 2 || g.gameType == 3) return raceScreenNetAudience(g, e);
      return diplomacyScreen(g, e);
    case kActionReport:
      // The choosing pointer has to go before the report takes over the screen, which fades in on
      // its own after the fade-out below.
      if (r.mouseSeg) {
        if (auto m = voskPictureToMouse(g, *r.mouseSeg); !m) return m;
      }
      if (auto f = engine::FastFadeOut(*g.e); !f) return f;
      return raceReportScreen(g, e);
    case kActionWar: {
      // From status 4 up the empires already count as enemies, as in the report's list, so nothing
      // is asked.
      if (me.TreatyStatus[static_cast<std::size_t>(e & 7)] >= 4) return {};
      auto text = decodeTextMessage(g, r.declareWar, e, -1, -1, -1, -1, -1, -1, 120);
      if (!text) return fail(text.error());
      auto yes = confirmationBox(g, *text);
      if (!yes) return fail(yes.error());
      // A yes only leaves an order for that empire; the treaty status is not changed here.
      if (*yes) me.DelayedOrder[static_cast<std::size_t>(e & 7)] = 0;
      return {};
    }
    default:
      return {};
  }
}

// The way out of raceScreen. The three saved arguments were taken on entry, before this screen put
// in its own, and are given back here.
Result<void> leaveRaceScreen(Game& g, const engine::AutoFunction& savedAuto,
                             const std::vector<engine::HelpEntry>& savedHelp,
                             const std::vector<engine::MouseRegion>& savedMouse) {
  engine::Engine& e = *g.e;
  // Carried spies go back before updateSpyStuff stores the counts; the other way round they would
  // be lost.
  if (auto d = dropBack(g); !d) return d;
  updateSpyStuff(g);
  if (auto f = engine::FastFadeOut(e); !f) return f;
  e.f.PutAutoFunction(savedAuto);
  e.f.DeactivateHelpList();
  e.f.SetHelpList(savedHelp);
  engine::SetMouseList(e, savedMouse);
  e.f.EnableDrawAllFields();
  engine::RestorePalette(e);
  engine::SetPaletteChanges(e, 0, 255);
  // The restored palette is kept dark, so that the next screen can fade in from black.
  if (auto d = engine::darken(e, 100); !d) return d;
  engine::ClearFields(e);
  g.currentScreen = kScreenMain;
  return {};
}

}  // namespace

// Paints the parts that move or follow the pointer onto the off page, over the picture
// buildRaceScreen left. It serves both as the engine's auto function and for the idle passes of
// raceScreen, and leaves turning the page to the caller.
Result<void> drawRaceScreen(Game& g) {
  if (!g.e) return {};
  engine::Engine& e = *g.e;
  raceScreenState& r = raceRec(g);
  const std::int64_t under = engine::scanField(e);
  const host::MouseState m = g.sys ? g.sys->Mouse() : host::MouseState{};
  e.V.SetPageOff();
  if (e.text) e.text->P.SetStyleShadow(2, colourSetAt(g, kHoverColours), 1);
  for (int i = 0; i < kRaceSlots && contacted(g, i); ++i) {
    raceDisplay& d = r.display[static_cast<std::size_t>(i)];
    if (d.noSlot) continue;
    if (!d.eliminated) {
      if (auto s = drawIconGroup(g, d.group); !s) return s;
    }
    const auto [px, py] = xy(g, kPortraitXY, i);
    if (r.inWhoMode) {
      // While choosing, the portrait is framed in colour 255, the same entry the palette cycling
      // below works on.
      if (under == d.spyField) engine::Box(e.V, px, py, 76, 88, 1, 255);
    } else {
      // An empty row is highlighted only while spies are carried, because then it is a place to
      // put them down.
      if (!d.eliminated && under == d.spyField && (d.group.count > 0 || r.inSpyMode)) {
        auto c = drawIconGroupCursor(g, d.group, m.X, 255, true);
        if (!c) return fail(c.error());
        r.spyXferCount = static_cast<std::int16_t>(*c);
      }
      if (under == d.barField && e.text) {
        const auto [sx, sy] = xy(g, kSliderXY, i);
        (void)sy;
        if (auto t = e.text->PrintCentered(sx + 4, d.sliderY + 1, d.relation); !t) return t;
      }
    }
    // Shifts the empire's bit to the lowest place: with Ignoring at 8, empire 3 is marked and no
    // other.
    if ((humanRec(g).Ignoring >> (d.player & 7) & 1) != 0 && e.text) {
      if (auto t = e.text->PrintCentered(px + 37, py + 66, r.ignoring); !t) return t;
    }
  }
  if (auto a = drawIconGroup(g, r.agent); !a) return a;
  if (!r.inWhoMode && under == r.agentField && (r.agent.count > 0 || r.inSpyMode)) {
    auto c = drawIconGroupCursor(g, r.agent, m.X, 255, true);
    if (!c) return fail(c.error());
    r.spyXferCount = static_cast<std::int16_t>(*c);
  }
  if (r.inSpyMode) {
    // Drawn after the groups so that the carried icons lie on top, a little to the right of and
    // below the pointer.
    if (auto c = engine::drawClipped(e, m.X + 3, m.Y + 2, r.mouseBitmap); !c) return c;
  }
  engine::CyclePaletteColor(e, 255, 10, 20, 5, 40, 60, 10, 7);
  // State 1 shows the asking text and state 2 the waiting text. The box comes last and covers
  // whatever is beneath it.
  if ((r.netState == 1 || r.netState == 2) && r.netBox) {
    if (auto b = engine::Draw(e, 133, 191, *r.netBox); !b) return b;
    auto text = decodeTextMessage(g, r.netState == 1 ? r.netAsking : r.netWaitText, r.netEmpire, -1,
                                  -1, -1, -1, -1, -1, 100);
    if (!text) return fail(text.error());
    if (e.text) {
      if (auto p = e.text->PrintFormatted(143, r.netState == 1 ? 218 : 209, 350, *text, 0); !p)
        return p;
    }
  }
  return {};
}

// Runs the screen until the exit. It is in one of three modes: browsing, carrying spies
// (r.inSpyMode) or choosing an empire for an action (r.inWhoMode). The same field can mean
// something different in each, so the order of the tests below matters: redraw, idle, exit,
// actions, choosing, then spies.
Result<void> raceScreen(Game& g) {
  if (!g.e) {
    g.currentScreen = kScreenMain;
    return {};
  }
  engine::Engine& e = *g.e;
  raceScreenState& r = raceRec(g);
  // Taken before anything is changed, since leaveRaceScreen hands these back.
  const engine::AutoFunction savedAuto = e.f.GetAutoFunction();
  const std::vector<engine::HelpEntry> savedHelp = e.f.HelpList();
  const std::vector<engine::MouseRegion> savedMouse = e.f.MouseList();
  engine::SavePalette(e);
  e.f.DisableDrawAllFields();
  if (auto t = loadRaceTexts(g); !t) return t;
  if (auto f = engine::FastFadeOut(e); !f) return f;
  e.f.EnableDrawAllFields();
  if (auto b = buildRaceScreen(g); !b) return b;
  auto rebuild = [&g]() -> Result<void> {
    // The rebuild reads counts and missions from the state, so changes made on screen must be
    // stored first.
    updateSpyStuff(g);
    return buildRaceScreen(g);
  };
  for (;;) {
    if (g.fullDrawScreen) {
      if (auto d = dropBack(g); !d) return d;
      if (auto b = rebuild(); !b) return b;
      continue;
    }
    engine::MarkTime(e);
    auto in = engine::getInput(e);
    if (!in) return fail(in.error());
    std::int64_t f = *in;
    // Cancel is treated as the exit button; another negative result stands for the field with the
    // same positive number.
    if (f < 0) f = f == engine::result::Cancel ? r.fields.exit : -f;
    if (f == 0) {
      if (auto d = drawRaceScreen(g); !d) return d;
      if (auto t = engine::TogglePages(e); !t) return t;
      if (auto t = engine::ReleaseTime(e, 2); !t) return t;
      continue;
    }
    if (f == r.fields.exit) return leaveRaceScreen(g, savedAuto, savedHelp, savedMouse);
    int action = -1;
    if (activePlayers(g).count > 0) {
      if (f == r.fields.audience) action = kActionAudience;
      if (f == r.fields.report) action = kActionReport;
      if (f == r.fields.ignore) action = kActionIgnore;
      if (f == r.fields.war) action = kActionWar;
    }
    if (action >= 0) {
      // Pressing an action button while choosing cancels the choice instead of starting another
      // action.
      if (r.inWhoMode) {
        if (auto l = leaveChoosing(g); !l) return l;
        continue;
      }
      // Choosing and carrying must not overlap, so spies in hand go back before the fields are
      // replaced.
      if (auto d = dropBack(g); !d) return d;
      if (action == kActionReport && (g.state->Stars[0].Name[14] & 4) != 0)
        return leaveRaceScreen(g, savedAuto, savedHelp, savedMouse);
      // All four are cleared before one is set, so that a single button looks pressed. Drawing the
      // fields and copying the page then keeps that look while the empire is chosen.
      r.vars = raceButtonVars{};
      const std::int16_t on = 1;
      if (action == kActionAudience) r.vars.audience = on;
      if (action == kActionReport) r.vars.report = on;
      if (action == kActionIgnore) r.vars.ignore = on;
      if (action == kActionWar) r.vars.war = on;
      if (e.DrawFields) {
        if (auto d = e.DrawFields(); !d) return d;
      }
      e.V.CopyOffToBack();
      if (auto w = setupRaceWhoFields(g, r.fields.last); !w) return w;
      if (auto w = addWholeScreenField(g); !w) return w;
      if (r.chooseCursor) {
        if (auto c = voskPictureToMouse(g, *r.chooseCursor); !c) return c;
      }
      r.inWhoMode = true;
      r.action = action;
      continue;
    }
    if (r.inWhoMode) {
      // Stored before the action, because the action may open another screen and the rebuild
      // afterwards reads the state.
      updateSpyStuff(g);
      int slot = -1;
      for (int i = 0; i < kRaceSlots && contacted(g, i); ++i)
        if (f == r.display[static_cast<std::size_t>(i)].spyField) slot = i;
      if (slot >= 0) {
        if (auto a = applyAction(g, r.action, r.display[static_cast<std::size_t>(slot)].player); !a)
          return a;
      } else if (f != r.whole) {
        continue;
      }
      // Reached after an action and after a press outside the slots. The rebuild shows the result
      // and also ends the choosing mode.
      if (auto b = buildRaceScreen(g); !b) return b;
      continue;
    }
    auto [group, slot] = spyGroupForField(g, f);
    if (r.inSpyMode) {
      if (group) {
        // The spies may be put down on any group, including the one they came from.
        if (auto d = moveSpyGroupFromMouse(g, *group); !d) return d;
      } else {
        // No group here: a mission button, a slider or the screen around.
        if (auto d = dropBack(g); !d) return d;
      }
      // Carrying ends only when the pointer's group is empty; if icons remain, the mode and the
      // source are kept.
      if (r.mouse.count == 0) {
        r.inSpyMode = false;
        r.source = nullptr;
      }
      continue;
    }
    if (group && group->count > 0) {
      // The press takes the icons from the one under the pointer to the
      // row's end, as the hover highlight shows them.
      const int x = g.sys ? g.sys->Mouse().X : group->x1;
      // Counted again at the moment of the press, so the number fits the pointer's present place
      // and not the last drawn highlight.
      r.spyXferCount = static_cast<std::int16_t>(iconGroupCursorCount(*group, x));
      // Slot, mission and group are noted before the icons move, so that dropBack can restore
      // them. The agents have slot -1 and a mission of 0.
      r.sourceSlot = slot;
      r.sourceMission = slot >= 0 ? r.display[slotIx(slot)].mission : 0;
      r.source = group;
      moveIconGroupIcons(*group, r.mouse, r.spyXferCount);
      if (auto m = redrawSpyMouse(g); !m) return m;
      r.inSpyMode = true;
    }
  }
}

}  // namespace starmantle::game
