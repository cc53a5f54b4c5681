/*
 * Runs the screen on which a new game's settings are chosen, from loading its pictures to handing
 * over to the next screen. The settings bytes are copied into working values in the newGameState
 * record, clicks change only those, and accepting writes them back. Two extra choices live in
 * patch flags instead and share a step with an ordinary value. Fields, label lists and pictures
 * all hang on the same record, so pictures must be loaded before fields are added, and fields must
 * be added again whenever the engine's list is cleared. Drawing reads the working values afresh
 * for each frame.
 */
#include "game/newgame/newgame_screen.h"

#include <algorithm>
#include <cstring>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/line.h"
#include "engine/palette.h"
#include "engine/text.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/netgame/record.h"
#include "game/newgame/generation.h"
#include "game/newgame/newgame_sequence.h"
#include "game/newgame/race_select.h"
#include "game/newgame/services.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kOrigin = 0x1831D4;
constexpr std::uint32_t kNewgameScreenBackgroundArchive = 0x182A87;
constexpr std::uint32_t kPicturesArchive = 0x182A6E;
constexpr std::uint32_t kPostWarp = 0x178514;
constexpr std::uint32_t kCluster = 0x1784E0;
constexpr std::uint32_t kPiccola = 0x179E78;
constexpr std::uint32_t kMinSpace = 0x183684;
constexpr std::uint32_t kHelpList = 0x18348E;
constexpr int kHelpRecords = 11;
constexpr int kPatchPostWarp = 1;
constexpr int kPatchCluster = 2;
constexpr std::size_t kNameAt = 23;  // the network player's name in the settings
constexpr std::size_t kNameChars = 8;

// A label box is this wide and high from its corner.
constexpr int kLabelW = 100, kLabelH = 20;

// One row describes a value that is changed by clicking its picture or its label. Member pointers
// let the constant table refer to fields of a record that is created later.
struct valueLayout {
  std::int16_t newGameState::*value;
  std::vector<std::string> newGameState::*labels;
  int px1, py1, px2, py2;  // the picture's rectangle from the origin
  int lx, ly;              // the label box's corner from the origin
};

const std::array<valueLayout, 5> kValues{{
    {&newGameState::diff, &newGameState::diffStrings, 121, 119, 188, 184, 105, 204},
    {&newGameState::galSize, &newGameState::galSizeStrings, 276, 119, 343, 184, 261, 204},
    {&newGameState::galAge, &newGameState::galAgeStrings, 431, 119, 498, 184, 417, 204},
    {&newGameState::opp, &newGameState::oppStrings, 121, 259, 188, 324, 105, 349},
    {&newGameState::civ, &newGameState::civStrings, 276, 259, 343, 324, 261, 349},
}};

// The race selection's taken colours and races, which a single-player or
// hot-seat set-up starts without.
void clearRaceClaims(Game& g) {
  raceSelect(g).colorFlag.fill(0);
  raceSelect(g).raceFlag.fill(0);
}

bool fromMainMenu(const Game& g) { return g.previousScreen == kScreenMainMenu; }

// Writes straight to the game's patch flags, not to the working values, so tempsToGlobals plays no
// part in keeping it. The result is the new state.
bool flipPatch(Game& g, int n) {
  const std::uint8_t now = patchByte(g, n) ? 0 : 1;
  g.patchFlags[n] = now;
  return now != 0;
}

// A settings byte in its value list, else the setting's default.
std::int16_t inList(Game& g, std::size_t at, int lo, int hi, int fallback) {
  const int v = g.settings.Data[at];
  if (v >= lo && v <= hi) return static_cast<std::int16_t>(v);
  logOnce(g, fmt::format("new game: settings byte {} holds {}, outside {}..{}; taken as {}", at, v,
                         lo, hi, fallback));
  return static_cast<std::int16_t>(fallback);
}

Result<void> clearScreen(Game& g) {
  engine::Engine& e = *g.e;
  newGameState& ng = newGameRecord(g);
  engine::ClearFields(e);
  // These entries hold ids of the engine fields just cleared, so the two lists are emptied
  // together.
  ng.clickThru.clear();
  e.f.DeactivateHelpList();
  e.f.DeactivateAutoFunction();
  return {};
}

void stateStyle(Game& g) {
  if (g.e->text) g.e->text->P.SetStyleShadow(3, newGameRecord(g).colors, 0);
}

// The screen built (again) on its working values.
Result<void> buildScreen(Game& g) {
  engine::Engine& e = *g.e;
  newGameState& ng = newGameRecord(g);
  ng.clickThru.clear();
  // The old fields go before new ones are added; otherwise each return from the race selection
  // would register the whole set a second time.
  engine::ClearFields(e);
  if (auto r = addNewGameFields(g); !r) return r;
  ng.fullDraw = true;
  // The callback holds a reference to g and stays assigned until clearScreen deactivates it, so
  // every normal way out of the screen has to pass through there.
  e.f.AssignAutoFunction([&g] { return drawNewgameScreen(g); }, 2);
  setNewGameScreenHelpList(g, ng.civ);
  return {};
}

}  // namespace

// Types 2 and 3 are the ones that show the player name field and store the name on leaving.
bool linkedGameType(int gameType) { return gameType == 2 || gameType == 3; }

// Created on first use, so any function here may call it without regard to order. The label and
// value pointers in clickThru point into this record and last only as long as it does.
newGameState& newGameRecord(Game& g) {
  if (!g.ng) g.ng = newRecord<newGameState>();
  return *g.ng;
}

// For a game type other than 0 the result is ignored, because newgameScreen has already set
// currentScreen on both ways out. For type 0, accepting goes on to create the game, and cancelling
// leads to the main menu whatever returnScreen held.
Result<void> newGameScreenControl(Game& g) {
  if (g.gameType != 0) {
    g.returnScreen = kScreenMultiplayer;
    auto r = newgameScreen(g);
    if (!r) return fail(r.error());
    return {};
  }
  auto r = newgameScreen(g);
  if (!r) return fail(r.error());
  if (*r == 1) {
    if (g.newGameHook) g.newGameHook(g);
    return initNewGameWrapper(g);
  }
  g.currentScreen = kScreenMainMenu;
  return {};
}

// Returns 1 when the settings were accepted and 0 when the player backed out; currentScreen is set
// here except when type 0 is accepted.
Result<int> newgameScreen(Game& g) {
  engine::Engine& e = *g.e;
  State& s = *g.state;
  newGameState& ng = newGameRecord(g);
  // The old game's state is wiped on entry, so cancelling does not bring it back.
  s.Stars = {};
  s.Planets = {};
  s.Colonies = {};
  s.Ships = {};
  s.Players = {};
  s.Leaders = {};

  engine::SetMouseList(e, engine::hiddenPointerList());
  if (auto r = engine::FastFadeOut(e); !r) return fail(r.error());
  if (auto r = engine::LoadPalette(e, 9, 0, 255); !r) return fail(r.error());
  // Other game types keep the colours and races already claimed.
  if (g.gameType == 0 || g.gameType == 1) clearRaceClaims(g);

  // Order matters: the fields take picture pointers from the record, and click-through entries
  // take the length of their label lists, so both must be loaded before buildScreen.
  if (auto r = reloadNewgameScreen(g); !r) return fail(r.error());
  globalsToTemps(g);
  if (auto r = buildScreen(g); !r) return fail(r.error());
  e.V.SetRefreshStencil();
  e.V.dump = 0;

  // The first frame is drawn and shown while the palette is dark, so the fade-in reveals a
  // finished screen.
  e.V.SetPageOff();
  stateStyle(g);
  if (auto r = drawNewgameScreen(g); !r) return fail(r.error());
  if (auto r = engine::DarkenPalette(e, 100); !r) return fail(r.error());
  e.V.ClearPaletteChanges(0, 255);
  if (auto r = engine::TogglePages(e); !r) return fail(r.error());
  if (auto r = engine::FastFadeIn(e); !r) return fail(r.error());
  engine::SetMouseList(e, engine::defaultPointerList());

  int result = -1;
  std::int16_t civBefore = ng.civ;
  while (result < 0) {
    auto in = engine::getInput(e);
    if (!in) return fail(in.error());
    const std::int64_t chosen = *in;
    evaluateClickThruFields(g, chosen);
    // Leaving this way writes no settings bytes; the working values are simply dropped and read
    // again on the next visit.
    if (chosen == ng.cancelField || chosen == ng.escField) {
      g.currentScreen = g.returnScreen;
      result = 0;
    } else if (chosen == ng.acceptField) {
      // Saved before the race selection opens, so that backing out of it can rebuild the screen
      // from the settings without losing the player's choices.
      tempsToGlobals(g);
      if (g.gameType >= 1 && g.gameType <= 3) {
        g.currentScreen = g.gameType == 1 ? 16 : 21;
        result = 1;
      } else {
        auto chose = raceSelectionScreen(g, 0);
        if (!chose) return fail(chose.error());
        if (*chose == 1) {
          s.Players[0].Objective = 100;
          result = 1;
        } else {
          // Back from the race selection: the settings as they were accepted.
          if (auto r = reloadNewgameScreen(g); !r) return fail(r.error());
          e.V.SetRefreshStencil();
          globalsToTemps(g);
          if (auto r = buildScreen(g); !r) return fail(r.error());
        }
      }
    }
    // The first help entry depends on the technology level, so the list is replaced only when that
    // value changed during this pass.
    if (ng.civ != civBefore) setNewGameScreenHelpList(g, ng.civ);
    if (result < 0) {
      e.V.SetPageOff();
      stateStyle(g);
      if (auto r = drawNewgameScreen(g); !r) return fail(r.error());
      stateStyle(g);
      if (auto r = engine::TogglePages(e); !r) return fail(r.error());
    }
    civBefore = ng.civ;
  }

  if (result == 1) tempsToGlobals(g);
  if (auto r = clearScreen(g); !r) return fail(r.error());
  if (result == 1 && linkedGameType(g.gameType)) {
    // The search stops one short of the array's end, so a name filling the field is still cut to a
    // bounded length before the zero is written after it.
    const std::size_t n = ::strnlen(ng.netName.data(), ng.netName.size() - 1);
    std::copy_n(ng.netName.begin(), n, g.settings.Data.begin() + kNameAt);
    g.settings.Data[kNameAt + n] = 0;
    net(g).name.assign(ng.netName.data(), n);
  }
  return result;
}

// Loads the background and then the pictures in one running count from entry 1. The order of the
// load calls is the order in the archive: swapping two of them, or resizing a list, shifts every
// picture that follows.
Result<void> reloadNewgameScreen(Game& g) {
  newGameState& ng = newGameRecord(g);
  auto background = picture(g, archiveName(g, kNewgameScreenBackgroundArchive), 0);
  if (!background) return fail(background.error());
  ng.background = *background;
  const std::string pictures = archiveName(g, kPicturesArchive);
  int entry = 1;
  auto load = [&](auto& list) -> Result<void> {
    for (auto& p : list) {
      auto pic = picture(g, pictures, entry++);
      if (!pic) return fail(pic.error());
      p = *pic;
    }
    return {};
  };
  if (auto r = load(ng.galAgeAnims); !r) return r;
  if (auto r = load(ng.diffAnims); !r) return r;
  if (auto r = load(ng.galSizeAnims); !r) return r;
  if (auto r = load(ng.playersAnims); !r) return r;
  if (auto r = load(ng.techAnims); !r) return r;
  if (auto r = load(ng.anims); !r) return r;
  loadNewGameStrings(g);
  return {};
}

// The vectors are replaced in place, so pointers to them stay valid. Each list's length sets how
// many steps a click runs through, since addClickThruField copies it, and each index is the
// working value itself.
void loadNewGameStrings(Game& g) {
  newGameState& ng = newGameRecord(g);
  auto labels = [&g](std::initializer_list<int> numbers) {
    std::vector<std::string> v;
    for (int n : numbers) v.push_back(eStr(g, n));
    return v;
  };
  ng.diffStrings = labels({545, 280, 190, 318, 328});
  ng.galSizeStrings = labels({480, 371, 360, 323});
  ng.galAgeStrings = labels({377, 190, 402});
  // Index 0 stands for a stored setting of 2, so the seven labels cover 2 to 8.
  ng.oppStrings = labels({148, 150, 152, 154, 156, 157, 158});
  ng.civStrings = labels({429, 190, 169});
  ng.combatStrings = labels({503, 496});
  if (g.settings.Language() == 4) ng.galSizeStrings[0] = g.exe->cstring(kPiccola);
}

std::pair<int, int> newGameOrigin(Game& g) {
  return {g.exe->i16(kOrigin), g.exe->i16(kOrigin + 2)};
}

// Each value gets two fields, one over its picture and one over its label. The picture's id is
// passed as the linked field, so a click on either one steps the value.
Result<void> addNewGameFields(Game& g) {
  engine::Engine& e = *g.e;
  newGameState& ng = newGameRecord(g);
  const auto [ox, oy] = newGameOrigin(g);
  stateStyle(g);
  const std::string none = eStr(g, 12);
  for (const valueLayout& v : kValues) {
    auto hidden =
        engine::AddHiddenField(e, ox + v.px1, oy + v.py1, ox + v.px2, oy + v.py2, none, 0);
    if (!hidden) return fail(hidden.error());
    auto added =
        addClickThruField(g, ox + v.lx, oy + v.ly, ox + v.lx + kLabelW, oy + v.ly + kLabelH,
                          ng.*v.labels, ng.*v.value, 0, none, 0, *hidden);
    if (!added) return fail(added.error());
  }
  // The position in this array also picks the button picture, anims[0] to anims[2]; the cancel and
  // accept buttons use anims[3] and anims[4].
  const std::array<std::pair<std::int16_t*, int>, 3> toggles{
      {{&ng.combat, 259}, {&ng.randomEvents, 295}, {&ng.xenonAttacks, 330}}};
  for (std::size_t i = 0; i < toggles.size(); ++i) {
    auto added = engine::AddRadioButtonField(e, ox + 380, oy + toggles[i].second, "",
                                             ng.anims[i].get(), toggles[i].first, "", 41);
    if (!added) return fail(added.error());
  }
  if (g.gameType == 2 || g.gameType == 3) {
    ng.netName.fill(0);
    // Copies one byte less than the array holds, so the zero from fill() remains at the end even
    // if the settings bytes have none.
    std::copy_n(g.settings.Data.begin() + kNameAt, ng.netName.size() - 1, ng.netName.begin());
    auto added = engine::AddContinuousStringInputField(e, ox + 225, oy + 394, 168, 18, ng.netName,
                                                       kNameChars, 0, nullptr, 0, 0);
    if (!added) return fail(added.error());
  }
  auto cancel = engine::AddButtonField(e, ox + 100, oy + 386, none, ng.anims[3].get(), none, 40);
  if (!cancel) return fail(cancel.error());
  ng.cancelField = *cancel;
  auto accept = engine::AddButtonField(e, ox + 418, oy + 387, none, ng.anims[4].get(), none, 40);
  if (!accept) return fail(accept.error());
  ng.acceptField = *accept;
  auto esc = engine::AddHotKey(e, eStr(g, 135));
  if (!esc) return fail(esc.error());
  ng.escField = *esc;
  return {};
}

std::vector<engine::HelpEntry> newGameHelpList(Game& g, int techLevel) {
  std::vector<engine::HelpEntry> list = helpListAt(g, kHelpList, kHelpRecords);
  static constexpr std::array<int, 3> kTechHelp{550, 549, 548};
  // Levels 0, 1 and 2 put help 550, 549 and 548 first. Any other level leaves the record as it was
  // read.
  if (!list.empty() && techLevel >= 0 && techLevel <= 2)
    list[0].ID = kTechHelp[static_cast<std::size_t>(techLevel)];
  return list;
}

void setNewGameScreenHelpList(Game& g, int techLevel) {
  auto list = newGameHelpList(g, techLevel);
  // The first ID is read before the list is moved away, after which its contents can no longer be
  // relied on.
  newGameRecord(g).helpFirst = list.empty() ? 0 : list[0].ID;
  g.e->f.SetHelpList(std::move(list));
  g.e->f.SetHelpActive(true);
}

// Reads the settings into the working values, replacing a byte out of range by its default. It
// discards any change not yet saved by tempsToGlobals.
void globalsToTemps(Game& g) {
  newGameState& ng = newGameRecord(g);
  ng.diff = inList(g, 212, 0, 4, 0);
  ng.galSize = inList(g, 214, 0, 3, 1);
  ng.galAge = inList(g, 215, 0, 2, 1);
  // Stored as 2..8 but used as a label and picture index 0..6: a byte of 5 becomes 3.
  ng.opp = static_cast<std::int16_t>(inList(g, 213, 2, 8, 5) - 2);
  // The sense is reversed: byte 0 means the button is on. Any other byte means off, so no range
  // check is needed.
  ng.combat = g.settings.Data[216] == 0 ? 1 : 0;
  ng.civ = inList(g, 217, 0, 2, 1);
  ng.randomEvents = inList(g, 2, 0, 1, 1);
  ng.xenonAttacks = inList(g, 211, 0, 1, 1);
}

// The inverse of globalsToTemps: the 2 is added back to opp and combat is reversed again. A change
// to one mapping must be made in both.
void tempsToGlobals(Game& g) {
  newGameState& ng = newGameRecord(g);
  auto& d = g.settings.Data;
  d[212] = static_cast<std::uint8_t>(ng.diff);
  d[214] = static_cast<std::uint8_t>(ng.galSize);
  d[215] = static_cast<std::uint8_t>(ng.galAge);
  d[213] = static_cast<std::uint8_t>(ng.opp + 2);
  d[216] = ng.combat == 1 ? 0 : 1;
  d[217] = static_cast<std::uint8_t>(ng.civ);
  d[2] = static_cast<std::uint8_t>(ng.randomEvents);
  d[211] = static_cast<std::uint8_t>(ng.xenonAttacks);
}

// Adds a hidden field and records how a click on it steps the value. The entry keeps the addresses
// of labels and value, so both must outlive it; here they are members of the record. The returned
// id is the new field's own, not the linked one.
Result<std::int64_t> addClickThruField(Game& g, int x1, int y1, int x2, int y2,
                                       const std::vector<std::string>& labels, std::int16_t& value,
                                       std::uint8_t color, const std::string& label, int sound,
                                       std::int64_t linked) {
  auto field = engine::AddHiddenField(*g.e, x1, y1, x2, y2, label, sound);
  if (!field) return fail(field.error());
  clickThruField c;
  c.x1 = static_cast<std::int16_t>(x1);
  c.y1 = static_cast<std::int16_t>(y1);
  c.x2 = static_cast<std::int16_t>(x2);
  c.y2 = static_cast<std::int16_t>(y2);
  c.field = *field;
  c.linked = linked;
  c.strings = &labels;
  c.n = static_cast<std::int16_t>(labels.size());
  c.v = &value;
  c.color = color;
  newGameRecord(g).clickThru.push_back(c);
  return *field;
}

// Steps the value whose label or picture was clicked and stops at the first match. An id that
// belongs to neither, such as the cancel button's, changes nothing.
void evaluateClickThruFields(Game& g, std::int64_t field) {
  newGameState& ng = newGameRecord(g);
  for (clickThruField& c : ng.clickThru) {
    if (field != c.field && field != c.linked) continue;
    std::int16_t& v = *c.v;
    // Value 1 takes two clicks to leave: the first turns the flag on and stays at 1, the second
    // turns it off and moves to 2. The full round is 0, 1, 1 with the flag, 2, 0.
    if (c.v == &ng.civ && v == 1) {
      v = flipPatch(g, kPatchPostWarp) ? 1 : 2;
    } else if (c.v == &ng.galSize && v == 2 && fromMainMenu(g)) {
      // The same extra step at size 2, offered only when the screen was opened from the main menu.
      // Otherwise 2 goes directly to 3 by the branch below.
      v = flipPatch(g, kPatchCluster) ? 2 : 3;
    } else if (c.n > 0) {
      // Wraps after the last label: with seven labels, 6 becomes 7 % 7 = 0.
      v = static_cast<std::int16_t>((v + 1) % c.n);
    }
    return;
  }
}

// A patch flag that is on takes precedence over the label list.
std::string clickThruLabel(Game& g, const clickThruField& c) {
  newGameState& ng = newGameRecord(g);
  if (c.v == &ng.civ && patchByte(g, kPatchPostWarp)) return g.exe->cstring(kPostWarp);
  if (c.v == &ng.galSize) {
    // Asking for the label also changes state here: away from the main menu the flag is cleared,
    // so drawing the screen is enough to drop it.
    if (!fromMainMenu(g)) g.patchFlags[kPatchCluster] = 0;
    if (patchByte(g, kPatchCluster)) return g.exe->cstring(kCluster);
  }
  const int v = *c.v;
  // A value outside the list gives an empty label rather than a read past its end.
  if (c.strings == nullptr || v < 0 || static_cast<std::size_t>(v) >= c.strings->size()) return {};
  return (*c.strings)[static_cast<std::size_t>(v)];
}

Result<void> drawClickThruFields(Game& g) {
  engine::Engine& e = *g.e;
  newGameState& ng = newGameRecord(g);
  auto minSpace = g.exe->bytes(kMinSpace, 6);
  for (const clickThruField& c : ng.clickThru) {
    if (c.color != 0) engine::Box(e.V, c.x1, c.y1, c.x2 - c.x1, c.y2 - c.y1, 1, c.color);
    // Clips the text to its own box, itself kept within the 640 by 480 screen, so a long label
    // cannot spill over its neighbours.
    e.V.SetWindow(std::max<int>(c.x1, 0), std::max<int>(c.y1, 0), std::min<int>(c.x2, 639),
                  std::min<int>(c.y2, 479));
    e.V.ClipOn();
    const std::string text = clickThruLabel(g, c);
    Result<void> r = {};
    if (e.text)
      r = e.text->SqueezePrintParagraph(c.x1, c.y1 + 2, c.x2 - c.x1, c.y2 - c.y1 - 2, text,
                                        engine::JustifyCentre, true, minSpace);
    e.V.ClipOff();
    e.V.ResetWindow();
    // Checked only after clipping and window are reset, so a failed print does not leave later
    // drawing confined to this box.
    if (!r) return r;
  }
  return {};
}

// Picks each picture by the current working value. The patch flags change only the label, so the
// extra step at size 2 or level 1 keeps the ordinary picture.
Result<void> drawNewGamePictures(Game& g) {
  engine::Engine& e = *g.e;
  newGameState& ng = newGameRecord(g);
  const auto [ox, oy] = newGameOrigin(g);
  auto at = [](auto& list, std::int16_t v) {
    // Limits the index to the list, so an odd value shows the nearest picture.
    const std::size_t i = static_cast<std::size_t>(std::clamp<int>(v, 0, int(list.size()) - 1));
    return list[i].get();
  };
  const std::array<std::tuple<gfx::Picture*, int, int>, 5> pictures{{
      {at(ng.diffAnims, ng.diff), 121, 119},
      {at(ng.playersAnims, ng.opp), 121, 259},
      {at(ng.galSizeAnims, ng.galSize), 276, 119},
      {at(ng.techAnims, ng.civ), 276, 259},
      {at(ng.galAgeAnims, ng.galAge), 431, 119},
  }};
  for (const auto& [pic, x, y] : pictures) {
    if (pic == nullptr) continue;
    if (auto r = engine::Draw(e, ox + x, oy + y, *pic); !r) return r;
  }
  return {};
}

Result<void> drawNewgameScreen(Game& g) {
  engine::Engine& e = *g.e;
  newGameState& ng = newGameRecord(g);
  const auto [ox, oy] = newGameOrigin(g);
  if (e.text) {
    e.text->P.SetStyleShadow(4, ng.colors, 1);
    e.text->P.SetOutlineColor(0, 0x40);
  }
  // The background first, so that the frame shows on the first frame too.
  e.V.SetPageOff();
  // Done once after each buildScreen: the background is drawn on a cleared page and copied to the
  // back page. Later frames skip it until fullDraw is set again.
  if (ng.fullDraw) {
    e.V.Fill(0, 0, 639, 479, 0);
    if (ng.background) {
      if (auto r = engine::Draw(e, 0, 0, *ng.background); !r) return r;
    }
    e.V.CopyOffToBack();
    ng.fullDraw = false;
  }
  // The frame goes down before labels, pictures and the name box, which would otherwise be covered
  // by it.
  if (ng.anims[5]) {
    if (auto r = engine::Draw(e, ox, oy, *ng.anims[5]); !r) return r;
  }
  stateStyle(g);
  if (auto r = drawClickThruFields(g); !r) return r;
  if (auto r = drawNewGamePictures(g); !r) return r;
  if (linkedGameType(g.gameType) && ng.anims[6]) {
    if (auto r = engine::Draw(e, ox + 217, oy + 377, *ng.anims[6]); !r) return r;
  }
  if (e.text) {
    stateStyle(g);
    for (auto* set :
         {&e.text->P.Current, &e.text->P.Normal, &e.text->P.Highlight, &e.text->P.Special})
      (*set)[0] = 154;
  }
  return {};
}

}  // namespace starmantle::game
