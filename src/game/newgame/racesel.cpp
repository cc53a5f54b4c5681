// The race selection screen: one of the 13 races, or a custom race in the
// look of one of them or the last custom race of lastrace.rac; then the
// emperor's name and the banner colour. Fills one player record.
#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "engine/text.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/design/services.h"
#include "game/netgame/services.h"
#include "game/newgame/empires.h"
#include "game/newgame/generation.h"
#include "game/newgame/lastrace.h"
#include "game/newgame/race_select.h"
#include "game/newgame/racesel.h"
#include "game/newgame/racialopt.h"
#include "game/report/services.h"
#include "gfx/picture.h"

namespace starmantle::game {

namespace {

constexpr std::uint32_t kRaceselBackgroundArchive = 0x182A87;
constexpr std::uint32_t kLastRaceArchive = 0x178F65;
constexpr std::uint32_t kHalf = 0x178F71;
constexpr std::uint32_t kPlus = 0x178F77;
constexpr std::uint32_t kComma = 0x178F79;
constexpr std::uint32_t kRaceselEscape = 0x178F88;
// Both name tables hold 4-byte entries, so the entry for index i is read at the base plus 4 * i.
constexpr std::uint32_t kRaceselRaceNames = 0x192630;
constexpr std::uint32_t kGovernmentNames = 0x192228;
constexpr std::array<std::uint8_t, 8> kTextColours{120, 124, 124, 124, 124, 124, 124, 124};
constexpr int kButtonSound = 40;
constexpr int kCustomButton = 13;
// Stands for a field that is not on the screen, such as the cancel field in a net game.
constexpr std::int64_t kNone = -1000;

std::size_t at(int i) { return static_cast<std::size_t>(i); }

std::string selArchive(Game& g) { return archiveName(g, kRaceSelArchive); }

// The screen's fields: the cancel field and the 14 race buttons.
struct raceFields {
  std::int64_t cancel = kNone;
  std::array<std::int64_t, kRaceButtons> race{};
};

// The record of the shown race, as the selection holds it.
const std::vector<std::int8_t>& shownRecord(raceSelectState& rs) {
  return rs.specials[at(std::clamp<int>(rs.displayedRace, 0, kRaceButtons - 1))];
}

bool raceTaken(const raceSelectState& rs, int r) {
  return r >= 0 && r < kRaceButtons && rs.raceFlag[at(r)] != 0;
}

}  // namespace

// Builds one line from a record in level form: the attributes 1 to 9, the abilities 10 to 30, then
// the government. A record under 31 bytes is refused, since entry 30 is read.
Result<std::string> raceSpecialsText(Game& g, std::span<const std::int8_t> record) {
  if (record.size() < 31) return failf("race specials: a record of {} bytes", record.size());
  // The count starts at 1 for the government, which is always listed. It has to be known
  // beforehand, because the last item is preceded by the joiner and not by the comma: two specials
  // give three items, joined by one comma and then the joiner.
  int count = 1;
  for (int j = 1; j <= 30; ++j) count += record[at(j)] != 0;
  std::string joiner;
  if (count >= 2) {
    auto t = rulTextMax(g, 104, 80);
    if (t) {
      joiner = *t;
    } else {
      // A missing joiner is logged and left empty; the line is still built.
      logOnce(g, t.error().text());
    }
  }
  std::string text;
  int counter = 0;
  auto item = [&](const std::string& s) {
    ++counter;
    if (counter == count && count >= 2) {
      text += joiner;
    } else if (counter > 1) {
      text += g.exe->cstring(kComma);
    }
    text += s;
  };
  for (int j = 1; j <= 9; ++j) {
    const int level = record[at(j)];
    if (level == 0) continue;
    auto name = specialAbilityName(g, j);
    if (!name) return fail(name.error());
    const int v = raceLevelValue(g, j, level);
    std::string value;
    // Attributes 2 and 5 are held in halves. A value of 4 prints as 2, and 1 or -1 as the half
    // string, with a minus put in front by hand because the integer division would give 0.
    if ((j == 2 || j == 5) && (v == 1 || v == -1)) {
      value = g.exe->cstring(kHalf);
      if (v < 0) value = "-" + value;
    } else {
      value = itoa10(j == 2 || j == 5 ? v / 2 : v);
    }
    if (v > 0) value = g.exe->cstring(kPlus) + value;
    item(*name + value);
  }
  for (int j = 10; j <= 30; ++j) {
    if (record[at(j)] != 1) continue;
    auto name = specialAbilityName(g, j);
    if (!name) return fail(name.error());
    item(*name);
  }
  // A negative government is read as 0, which keeps the address from falling before the table.
  auto government =
      eStringAt(g, kGovernmentNames + 4 * static_cast<std::uint32_t>(std::max<int>(record[0], 0)));
  if (!government) return fail(government.error());
  item(*government);
  return text;
}

Result<void> drawRaceSpecials(Game& g, const std::array<std::uint8_t, 8>& colours) {
  engine::Engine& e = *g.e;
  raceSelectState& rs = raceSelect(g);
  auto text = raceSpecialsText(g, shownRecord(rs));
  if (!text) return fail(text.error());
  font::Printer& p = e.text->P;
  p.SetStyleShadow(2, colours, 1);
  p.SetOutlineColor(0, p.AliasOutlineColor);
  if (auto r = e.text->PrintParagraph(50, 391, 295, *text, engine::JustifyLeft); !r) return r;
  if (rs.displayedRace == kCustomButton) {
    p.SetStyle(4, colours);
    // The name may fill all 15 bytes without a closing zero; the search then stops at the end of
    // the array.
    const auto& n = rs.lastRaceName;
    if (auto r = e.text->PrintCentered(197, 42,
                                       std::string(n.begin(), std::find(n.begin(), n.end(), 0)));
        !r)
      return r;
  }
  return {};
}

// Draws one frame and also moves the highlight. The input loop sets displayedRace, and this
// compares it with oldRace, the race of the frame before. It runs both from the loop and as the
// auto function, so it must stay callable at any moment while the fields are up.
Result<void> drawRaceSelectionScreen(Game& g) {
  engine::Engine& e = *g.e;
  raceSelectState& rs = raceSelect(g);
  const std::string sel = selArchive(g);
  const bool custom = rs.customFlag != 0;
  auto title = cached(g, sel, custom ? 29 : 33);
  if (!title) return fail(title.error());
  if (auto r = engine::Draw(e, custom ? 367 : 366, custom ? 48 : 52, **title); !r) return r;

  const int shown = std::clamp<int>(rs.displayedRace, 0, kRaceButtons - 1);
  if (rs.displayedRace != rs.oldRace) {
    // The old button goes out before the new one is lit. On this frame only the palette of the new
    // picture is set; the picture itself is drawn from the next frame on, when oldRace has caught
    // up.
    rs.buttonStatus[at(std::clamp<int>(rs.oldRace, 0, kRaceButtons - 1))] = 0;
    rs.buttonStatus[at(shown)] = 1;
    if (!raceTaken(rs, shown)) {
      auto pic = cached(g, sel, 15 + shown);
      if (!pic) return fail(pic.error());
      engine::setAnimationPalette(e, **pic);
    }
  } else if (raceTaken(rs, shown)) {
    auto taken = rulTextMax(g, 72, 100);
    if (!taken) return fail(taken.error());
    e.text->P.SetStyleShadow(4, kTextColours, 1);
    if (auto r = e.text->PrintParagraph(60, 175, 280, *taken, engine::JustifyCentre); !r) return r;
  } else {
    auto pic = cached(g, sel, 15 + shown);
    if (!pic) return fail(pic.error());
    if (auto r = engine::Draw(e, 54, 63, **pic); !r) return r;
  }
  rs.oldRace = rs.displayedRace;

  // While a look is being chosen for a custom race, the specials of the classic races are not
  // shown, as only their look would be used. The last custom race does show its own, provided its
  // record was loaded.
  const bool classic = !custom && shown < kCustomButton && !raceTaken(rs, shown);
  const bool lastRace = custom && shown == kCustomButton && !rs.specials[kCustomButton].empty();
  if (classic || lastRace) {
    if (auto r = drawRaceSpecials(g, kTextColours); !r) return r;
  }
  // The frame goes on last, over the edges of the picture or text drawn before it.
  auto frame = cached(g, sel, 0);
  if (!frame) return fail(frame.error());
  return engine::Draw(e, 48, 58, **frame);
}

void setRaceSelectHelp(Game& g) {
  std::vector<engine::HelpEntry> help;
  for (int i = 0; i < kRaceButtons; ++i) {
    // These boxes follow the button positions in addRaceButtons and must change with them. Button
    // 8 is in the second column, second row: x = 477, y = 138.
    const int x = i < 7 ? 351 : 477, y = 90 + 48 * (i % 7);
    help.push_back({630 + i, x, y, x + 122, y + 44});
  }
  help.push_back({644, 0, 0, 639, 479});
  g.e->f.SetHelpList(std::move(help));
}

Result<void> addRaceButtons(Game& g, std::span<std::int64_t> fields, int n) {
  engine::Engine& e = *g.e;
  raceSelectState& rs = raceSelect(g);
  for (int i = 0; i < n; ++i) {
    // The field is given the address of the status entry that drawRaceSelectionScreen sets, and a
    // bare pointer to the picture. Both belong to the selection record, so the picture must not be
    // replaced while the field is in use.
    auto f = engine::AddRadioButtonField(e, 351 + 126 * (i / 7), 90 + 48 * (i % 7), "",
                                         rs.buttonSeg[at(i)].get(), &rs.buttonStatus[at(i)], "",
                                         kButtonSound);
    if (!f) return fail(f.error());
    fields[at(i)] = *f;
    // The key comes from the field number, not from the race: field 2 gets code 65, the letter A.
    // Fields added before the buttons shift the letters.
    if (g.newGameKeys) e.f.SetFieldHotKey(*f, static_cast<std::uint8_t>(*f + 63));
  }
  return {};
}

Result<void> raceSelectionBackground(Game& g) {
  engine::Engine& e = *g.e;
  e.V.SetPageBack();
  auto bg = cached(g, archiveName(g, kRaceselBackgroundArchive), 0);
  if (!bg) return fail(bg.error());
  if (auto r = engine::Draw(e, 0, 0, **bg); !r) return r;
  e.V.CopyBackToOff();
  return {};
}

// Unlike raceSelectionBackground, this does not choose the page: the caller must have made the
// back page current, as netRequestRace does.
Result<void> raceSelectionBackgroundPage(Game& g) {
  engine::Engine& e = *g.e;
  auto bg = cached(g, archiveName(g, kRaceselBackgroundArchive), 0);
  if (!bg) return fail(bg.error());
  if (auto r = engine::Draw(e, 0, 0, **bg); !r) return r;
  e.V.CopyBackToOff();
  return {};
}

// Fills the records and pictures the screen draws from. It replaces the button pictures, so the
// callers clear the fields first and add them again afterwards.
Result<void> reloadRaceSelectionScreen(Game& g) {
  raceSelectState& rs = raceSelect(g);
  for (int r = 0; r < kRaces; ++r) {
    auto rec = raceSpecialsRecord(g, r);
    if (!rec) return fail(rec.error());
    rs.specials[at(r)].assign(rec->begin(), rec->end());
  }
  if (auto last = readLastRace(g)) {
    // The custom record starts as a copy of record 12, so that it has the full length; the saved
    // picks then overwrite its front. If no last race can be read, entry 13 and the name keep what
    // they held.
    std::vector<std::int8_t> rec = rs.specials[12];
    std::copy_n(last->picks.begin(), last->pickBytes(), rec.begin());
    convertCustomRaceFlags(g, rec);
    rs.specials[kCustomButton] = std::move(rec);
    std::copy_n(last->name.begin(), last->nameBytes(), rs.lastRaceName.begin());
  }
  const std::string sel = selArchive(g);
  for (int i = 0; i < kRaceButtons; ++i) {
    // Picture 0 of this archive is the frame, so the button for race i is picture i + 1.
    auto pic = picture(g, sel, i + 1);
    if (!pic) return fail(pic.error());
    rs.buttonSeg[at(i)] = *pic;
  }
  auto last = picture(g, archiveName(g, kLastRaceArchive), 1);
  if (!last) return fail(last.error());
  rs.lastRaceSeg = *last;
  return {};
}

// Needs rs.player to be set. The field is zeroed first so that a shorter name leaves no tail of
// the old one; a name that fills the field has no closing zero. If the lookup fails, the name
// stays blank and the error is logged.
void copyRaceName(Game& g, int race) {
  raceSelectState& rs = raceSelect(g);
  auto name = eStringAt(g, kRaceselRaceNames + 4 * static_cast<std::uint32_t>(race));
  const std::string s = name ? *name : std::string();
  if (!name) logOnce(g, name.error().text());
  rs.player->RaceName.fill(0);
  std::copy_n(s.begin(), std::min(s.size(), rs.player->RaceName.size()),
              rs.player->RaceName.begin());
}

// Tells whether the race may be used. Below game type 2 there is nobody to ask. A refusal is not
// an error: the player sees a message, the background is restored and false sends the loop on to
// the next input.
Result<bool> netRequestRace(Game& g, int race) {
  if (g.gameType < 2) return true;
  auto granted = requestRace(g, race);
  if (!granted) return fail(granted.error());
  if (*granted) return true;
  auto taken = rulTextMax(g, 72, 100);
  if (!taken) return fail(taken.error());
  if (auto r = doTextBox(g, std::nullopt, *taken, 0); !r) return fail(r.error());
  g.e->V.SetPageBack();
  if (auto r = raceSelectionBackgroundPage(g); !r) return fail(r.error());
  return false;
}

namespace {

// Gives a race back when the player turned away from it.
void releaseRace(Game& g, int race) {
  // Undoes what taking the race did: in a net game the grant is handed back, otherwise the local
  // flag is cleared.
  if (g.gameType >= 2) {
    unrequestRace(g, race);
  } else {
    raceSelect(g).raceFlag[at(race)] = 0;
  }
}

}  // namespace

// The last button has two meanings. The first press sets customFlag, after which a classic button
// chooses the look; the button itself is replaced by one for the last custom race, if there is
// one. A press on that one loads the saved race and opens the option screen. On success done is
// set, which ends the caller's loop.
Result<void> customRaceButton(Game& g, std::span<std::int64_t> fields, bool& done,
                              const std::function<Result<void>()>& rebuild) {
  engine::Engine& e = *g.e;
  raceSelectState& rs = raceSelect(g);
  std::optional<lastRace> file = readLastRace(g);
  if (rs.customFlag == 0) {
    rs.customFlag = 1;
    // The custom button is added after the button of race 12, so clearing above that one removes
    // it and leaves the cancel field and the 13 races.
    engine::ClearFieldsAbove(e, fields[12]);
    fields[kCustomButton] = kNone;
    if (file && g.currentScreen < 15) {
      auto f = engine::AddRadioButtonField(e, 477, 378, "", rs.lastRaceSeg.get(),
                                           &rs.buttonStatus[kCustomButton], "", kButtonSound);
      if (!f) return fail(f.error());
      fields[kCustomButton] = *f;
    }
    return {};
  }
  if (!file || rs.specials[kCustomButton].empty()) return {};
  Player& p = *rs.player;
  const auto& rec = rs.specials[kCustomButton];
  std::copy_n(rec.begin(), std::min<std::size_t>(rec.size(), 31), p.Picks.begin());
  p.Race = file->race;
  p.RaceName.fill(0);
  std::copy_n(file->name.begin(), file->nameBytes(), p.RaceName.begin());
  // The auto function draws this screen, so it is stopped before the option screen takes over; it
  // is assigned again below if the player comes back.
  e.f.DeactivateAutoFunction();
  engine::ClearFields(e);
  rs.oldRace = p.Race;
  auto finished = racialOptionScreen(g);
  if (!finished) return fail(finished.error());
  if (*finished) {
    done = true;
    rs.raceFlag[at(p.Race)] = 1;
    return {};
  }
  rs.raceFlag[at(p.Race)] = 0;
  // The order matters: the reload replaces the button pictures, and rebuild then hands the new
  // ones to the fields. The old fields were cleared before the option screen opened.
  if (auto r = reloadRaceSelectionScreen(g); !r) return r;
  if (auto r = rebuild(); !r) return r;
  e.f.AssignAutoFunction([&g] { return drawRaceSelectionScreen(g); }, 2);
  setRaceSelectHelp(g);
  rs.customFlag = 0;
  return {};
}

// Runs the screen until a race is settled for the player. Returns 1 when the record is filled and
// 0 when the player backs out; an unknown player index or a failing call gives an error.
Result<int> raceSelectionScreen(Game& g, int playerIndex) {
  engine::Engine& e = *g.e;
  raceSelectState& rs = raceSelect(g);
  Player* chosen = g.state->playerAt(playerIndex);
  if (chosen == nullptr) return failf("race selection: player {}", playerIndex);
  Player& player = *chosen;
  rs.player = &player;
  e.f.DisableCancel();
  e.f.DeactivateHelpList();
  engine::ClearFields(e);
  if (auto r = engine::FastFadeOut(e); !r) return fail(r.error());
  if (auto r = engine::LoadPalette(e, 9, 0, 255); !r) return fail(r.error());
  rs.customFlag = 0;
  rs.displayedRace = 3;
  rs.buttonStatus.fill(0);
  rs.buttonStatus[3] = 1;
  if (auto r = reloadRaceSelectionScreen(g); !r) return fail(r.error());
  setRaceSelectHelp(g);
  if (auto r = raceSelectionBackground(g); !r) return fail(r.error());

  raceFields fields;
  auto addFields = [&]() -> Result<void> {
    // The cancel field comes before the buttons so that clearing above race 12 spares it. From
    // game type 2 on there is none, and the screen can only be left by choosing.
    fields.cancel = kNone;
    if (g.gameType < 2) {
      auto f = engine::AddHotKey(e, g.exe->cstring(kRaceselEscape));
      if (!f) return fail(f.error());
      fields.cancel = *f;
    }
    return addRaceButtons(g, fields.race, kRaceButtons);
  };
  auto rebuild = [&]() -> Result<void> {
    engine::ClearFields(e);
    if (auto r = raceSelectionBackground(g); !r) return r;
    return addFields();
  };
  if (auto r = addFields(); !r) return fail(r.error());
  e.f.AssignAutoFunction([&g] { return drawRaceSelectionScreen(g); }, 2);
  // Race 3 is shown first. With oldRace at 0 the first draw sees a change and so sets that race's
  // palette before the fade in.
  rs.oldRace = 0;

  e.V.SetPageOff();
  if (auto r = drawRaceSelectionScreen(g); !r) return fail(r.error());
  if (auto r = engine::DarkenPalette(e, 100); !r) return fail(r.error());
  e.V.ClearPaletteChanges(0, 255);
  if (auto r = engine::TogglePages(e); !r) return fail(r.error());
  if (auto r = engine::FastFadeIn(e); !r) return fail(r.error());

  bool done = false;
  while (!done) {
    auto in = engine::getInput(e);
    if (!in) return fail(in.error());
    auto under = engine::ScanInput(e);
    if (!under) return fail(under.error());
    // This relies on the buttons having consecutive field numbers: with the first at 2, a pointer
    // over field 5 shows race 3. Off the buttons the last shown race stays.
    const std::int64_t pointed = *under - fields.race[0];
    rs.displayedRace =
        pointed >= 0 && pointed < kRaceButtons ? static_cast<std::int16_t>(pointed) : rs.oldRace;

    for (int r = 0; r < kRaces && !done && *in != 0; ++r) {
      // A taken race is passed over here, before the net request, so clicking it does nothing.
      if (fields.race[at(r)] != *in || rs.raceFlag[at(r)] != 0) continue;
      auto granted = netRequestRace(g, r);
      if (!granted) return fail(granted.error());
      if (!*granted) continue;
      const auto& rec = rs.specials[at(r)];
      if (rs.customFlag != 0) {
        std::copy_n(rec.begin(), 31, player.Picks.begin());
        player.Race = static_cast<std::uint8_t>(r);
        copyRaceName(g, r);
        e.f.DeactivateAutoFunction();
        engine::ClearFields(e);
        // The banners shown at the end are of the race's look, even when no
        // frame was drawn since the pointer came to its button.
        rs.oldRace = static_cast<std::int16_t>(r);
        auto finished = racialOptionScreen(g);
        if (!finished) return fail(finished.error());
        if (*finished) {
          done = true;
          rs.raceFlag[at(r)] = 1;
          break;
        }
        // The player came back from the option screen: the race is given up and the whole screen
        // is set up again, out of custom mode.
        releaseRace(g, r);
        if (auto x = reloadRaceSelectionScreen(g); !x) return fail(x.error());
        if (auto x = rebuild(); !x) return fail(x.error());
        e.f.AssignAutoFunction([&g] { return drawRaceSelectionScreen(g); }, 2);
        setRaceSelectHelp(g);
        rs.customFlag = 0;
        continue;
      }
      engine::MarkTime(e);
      if (auto x = engine::ReleaseTime(e, 5); !x) return fail(x.error());
      engine::ClearFields(e);
      std::copy_n(rec.begin(), 31, player.Picks.begin());
      player.Race = static_cast<std::uint8_t>(r);
      copyRaceName(g, r);
      e.f.DeactivateHelpList();
      int n = 1;
      // Here n is 1 while the popups go on, 0 when naming was cancelled and 2 when a banner was
      // chosen. Cancelling the banner screen leaves n at 1, so the name is asked for again.
      while (n == 1) {
        auto named = namingPopup(g, player.EmperorName, r);
        if (!named) return fail(named.error());
        n = *named ? 1 : 0;
        if (auto x = raceSelectionBackground(g); !x) return fail(x.error());
        if (auto x = engine::TogglePages(e); !x) return fail(x.error());
        rs.oldRace = static_cast<std::int16_t>(r);
        if (n == 1) {
          auto c = flagScreen(g, player.Color);
          if (!c) return fail(c.error());
          n = *c ? 2 : 1;
          if (!*c) {
            if (auto x = reloadRaceSelectionScreen(g); !x) return fail(x.error());
          }
        }
      }
      if (n == 2) {
        // The record was copied in level form; the player keeps values, so picks 1 to 9 are
        // converted once the choice is final. The government and the abilities stay as they are.
        for (int j = 1; j <= 9; ++j) {
          auto& v = player.Picks[at(j)];
          if (v != 0) v = raceLevelValue(g, j, v);
        }
        done = true;
        rs.raceFlag[at(r)] = 1;
        break;
      }
      // Naming was cancelled: the race is free again, and exactly one button is lit before the
      // fields are rebuilt.
      releaseRace(g, r);
      setRaceSelectHelp(g);
      rs.oldRace = 0;
      rs.buttonStatus.fill(0);
      rs.buttonStatus[at(std::clamp<int>(rs.displayedRace, 0, kRaceButtons - 1))] = 1;
      if (auto x = rebuild(); !x) return fail(x.error());
      e.V.SetPageOff();
      if (auto x = drawRaceSelectionScreen(g); !x) return fail(x.error());
      if (auto x = engine::TogglePages(e); !x) return fail(x.error());
      e.f.AssignAutoFunction([&g] { return drawRaceSelectionScreen(g); }, 2);
    }
    if (done) break;

    if (*in != 0 && *in == fields.cancel) {
      // Cancel leaves the screen only in normal mode. In custom mode it steps back to the race
      // list and puts the custom button in place of the last-race one.
      if (rs.customFlag == 0) {
        engine::ClearFields(e);
        e.f.DeactivateAutoFunction();
        return 0;
      }
      rs.customFlag = 0;
      engine::ClearFieldsAbove(e, fields.race[12]);
      // This is the place addRaceButtons gives button 13: 351 + 126 = 477 and 90 + 48 * 6 = 378.
      auto f = engine::AddRadioButtonField(e, 477, 378, "", rs.buttonSeg[kCustomButton].get(),
                                           &rs.buttonStatus[kCustomButton], "", kButtonSound);
      if (!f) return fail(f.error());
      fields.race[kCustomButton] = *f;
    } else if (*in != 0 && *in == fields.race[kCustomButton]) {
      if (auto x = customRaceButton(g, fields.race, done, rebuild); !x) return fail(x.error());
      if (done) break;
    }

    // On request the background is painted again on the back page and copied to the off page; the
    // flag is then dropped so that this happens once.
    if (g.fullDrawScreen) {
      e.V.SetPageBack();
      e.V.Fill(0, 0, 639, 479, 0);
      auto bg = cached(g, archiveName(g, kRaceselBackgroundArchive), 0);
      if (!bg) return fail(bg.error());
      if (auto x = engine::Draw(e, 0, 0, **bg); !x) return fail(x.error());
      e.V.CopyBackToOff();
      g.fullDrawScreen = false;
    }
    e.V.SetPageOff();
    if (auto x = drawRaceSelectionScreen(g); !x) return fail(x.error());
    if (auto x = engine::TogglePages(e); !x) return fail(x.error());
  }
  engine::ClearFields(e);
  e.f.DeactivateAutoFunction();
  if (auto r = engine::FastFadeOut(e); !r) return fail(r.error());
  return 1;
}

}  // namespace starmantle::game
