/*
 * Reads the technology tables of the executable image, decides which applications an empire may
 * get, and carries out what follows when it gets one. initTechTables first completes the tables by
 * entering the applications in their fields. playerGetsTechApp is the centre: it marks the
 * application known, refreshes governments, star masks or ship designs and ranges, has the
 * colonies recomputed, and then moves research along the chain of fields. In AppStatus 3 means
 * known and 1 open to research; in FieldStatus 2 is the current field and 3 one that is passed.
 */
#include "game/turn/tech.h"

#include <fmt/format.h>

#include <array>
#include <string>

#include "base/bytes.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/design/services.h"
#include "game/galaxy/main_screen_state.h"
#include "game/turn/services.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kFieldSize = 23;
constexpr std::uint32_t kAppSize = 13;
constexpr int kFieldSlots = 4;

// One equipment table in the image. Each record starts with the 16-bit application that gives the
// item; records counts record 0 too, although initTechTables skips it.
struct EquipmentTable {
  std::uint32_t address;
  std::uint32_t recordSize;
  int records;
  std::uint8_t category;
};

// In the order the categories are written.
constexpr std::array<EquipmentTable, 8> kEquipment{{
    {0x17EB43, 19, 49, 1},  // buildings
    {0x17EEE6, 47, 40, 9},  // specials
    {0x17F63E, 15, 7, 7},   // armour
    {0x17F6A7, 59, 6, 2},   // shields
    {0x17F80D, 28, 46, 3},  // weapons
    {0x17FDF2, 22, 6, 8},   // computers
    {0x17FE76, 46, 7, 5},   // drives
    {kFuelCellTable, 10, 6, 4},
}};

bool appInRange(int app) { return app >= 0 && app < kTechApps; }
bool fieldInRange(int field) { return field >= 0 && field < kTechFields; }

// A field record holds the next field at byte 0, four 16-bit application slots from byte 2 and the
// cost at byte 10. The caller checks the range.
std::uint32_t fieldAt(int field) {
  return kTechFieldTable + static_cast<std::uint32_t>(field) * kFieldSize;
}
// An application record holds its field at byte 0, the strategic combat flag at byte 5 and the
// category at byte 6.
std::uint32_t appAt(int app) { return kTechAppTable + static_cast<std::uint32_t>(app) * kAppSize; }
// An application's record, from the table read once: the rules ask in
// their loops. The data holds the records from two bytes before the table,
// where the equipment rules read them whole.
const std::uint8_t* appRecord(Game& g, int app) {
  return g.exe->table(kTechAppTable - 2, kAppSize * kTechApps).data() + 2 + kAppSize * app;
}

bool veydranAttacks(const Game& g) { return g.settings.Data[211] != 0; }
bool strategicCombat(const Game& g) { return g.settings.Data[216] == 1; }

std::uint8_t& appStatus(Player& p, int app) { return p.AppStatus[static_cast<std::size_t>(app)]; }
std::uint8_t& fieldStatus(Player& p, int field) {
  return p.FieldStatus[static_cast<std::size_t>(field)];
}

// Null means the player is out of range and has been logged under the routine's name, so callers
// must test the result.
Player* techPlayer(Game& g, int player, std::string_view routine) {
  if (player < 0 || player >= kMaxPlayers) {
    logOnce(g, fmt::format("{}: player {} out of range", routine, player));
    return nullptr;
  }
  return g.state->playerAt(player);
}

// The fields whose research stays on while another of their applications
// is open, creative race or not.
bool keepsResearchInField(int field) {
  switch (field) {
    case 22:
    case 23:
    case 28:
    case 29:
    case 55:
    case 57:
      return true;
    default:
      return false;
  }
}

}  // namespace

void initTechTables(Game& g) {
  exeImage& x = *g.exe;
  // The second loop takes the first free slot, so a second run would enter the applications again.
  // That is why the work sits inside techOnce.
  x.techOnce([&] {
    for (const EquipmentTable& t : kEquipment) {
      for (int r = 1; r < t.records; ++r) {
        const int app = x.i16(t.address + static_cast<std::uint32_t>(r) * t.recordSize);
        if (!appInRange(app)) {
          logOnce(g, fmt::format("Init_Tech_Tables_: item {} of the table at {:#x} names "
                                 "application {}",
                                 r, t.address, app));
          continue;
        }
        x.bytes(appAt(app) + 6, 1)[0] = t.category;
      }
    }
    for (int app = 0; app < kTechApps; ++app) {
      const int field = x.i16(appAt(app));
      // Applications with these three values belong in no field's slots and are passed over
      // without a log line.
      if (field == 0 || field == 74 || field == -1) continue;
      if (!fieldInRange(field)) {
        logOnce(g, fmt::format("Init_Tech_Tables_: application {} names field {}", app, field));
        continue;
      }
      bool placed = false;
      for (int slot = 0; slot < kFieldSlots && !placed; ++slot) {
        auto b = x.bytes(fieldAt(field) + 2 + 2 * static_cast<std::uint32_t>(slot), 2);
        // Zero marks a free slot, which is why the readers of the slots skip application 0.
        if (base::loadU16(b.data()) != 0) continue;
        b[0] = static_cast<std::uint8_t>(app);
        b[1] = static_cast<std::uint8_t>(app >> 8);
        placed = true;
      }
      // The tables have room for four; a fifth would overrun the record.
      if (!placed)
        logOnce(g, fmt::format("Init_Tech_Tables_: field {} has no room for application {}", field,
                               app));
    }
  });
}

std::int16_t techFieldNextOf(Game& g, int field) {
  if (!fieldInRange(field)) {
    logOnce(g, fmt::format("Tech_Field_Next_Of_: field {} out of range", field));
    return 0;
  }
  // From the fields read whole once: the chains are walked in loops.
  return static_cast<std::int16_t>(
      base::loadU16(g.exe->table(kTechFieldTable, kFieldSize * kTechFields).data() +
                    kFieldSize * static_cast<std::size_t>(field)));
}

std::int16_t techFieldApp(Game& g, int field, int slot) {
  if (!fieldInRange(field) || slot < 0 || slot >= kFieldSlots) {
    logOnce(g, fmt::format("Tech_Field_App_: field {} slot {} out of range", field, slot));
    return 0;
  }
  return static_cast<std::int16_t>(base::loadU16(techFieldRecords(g).data() +
                                                 kFieldSize * static_cast<std::size_t>(field) + 2 +
                                                 2 * static_cast<std::size_t>(slot)));
}

std::span<const std::uint8_t> techFieldRecords(Game& g) {
  // Must come before the read, since it writes the slots that callers look for in these records.
  initTechTables(g);
  // The fields read whole once: the research rules ask in their loops.
  return g.exe->table(kTechFieldTable, kFieldSize * kTechFields);
}

std::int32_t techFieldCost(Game& g, int field) {
  // An out-of-range field costs 0 and, unlike in the other lookups, is not logged.
  return fieldInRange(field) ? g.exe->i32(fieldAt(field) + 10) : 0;
}

std::int16_t techAppFieldOf(Game& g, int app) {
  if (!appInRange(app)) {
    logOnce(g, fmt::format("Tech_App_Field_Of_: application {} out of range", app));
    return -1;
  }
  return static_cast<std::int16_t>(base::loadU16(appRecord(g, app)));
}

bool techAppStrategic(Game& g, int app) { return appInRange(app) && appRecord(g, app)[5] != 0; }

// Asks whether the application can be given at all, not whether it is open to research. The four
// government applications and 52 are settled in the switch, so the strategic combat test does not
// apply to them.
bool playerMayGetTechApp(Game& g, int player, int app) {
  Player* p = techPlayer(g, player, "Player_May_Get_Tech_App_");
  if (!p || !appInRange(app)) return false;
  if (appStatus(*p, app) == 3) return false;
  if (app == 0 || app == 32) return false;
  // Each government application asks for one even value, which playerGetsTechApp then raises by
  // one. With Picks[0] at 0 only 42 passes; once it is 1, none of the four does.
  const int government = p->Picks[0];
  switch (app) {
    case 42:
      return government == 0;
    case 65:
      return government == 4;
    case 77:
      return government == 6;
    case 92:
      return government == 2;
    case 52:
      return veydranAttacks(g);
    default:
      break;
  }
  if (strategicCombat(g) && !techAppStrategic(g, app)) return false;
  return app < 204 && techAppFieldOf(g, app) != -1;
}

// Does not ask whether the player may have the application; callers that care ask
// playerMayGetTechApp first. The status is set before anything else because the updates below read
// it.
void playerGetsTechApp(Game& g, int player, int app) {
  Player* p = techPlayer(g, player, "Player_Gets_Tech_App_");
  if (!p || !appInRange(app)) return;
  State& s = *g.state;
  appStatus(*p, app) = 3;
  p->Unknown323 = 1;
  switch (app) {
    case 24:
      // 14 runs through this whole function, its research step included, before the research step
      // for 24 is reached.
      if (playerMayGetTechApp(g, player, 14)) playerGetsTechApp(g, player, 14);
      break;
    case 42:
      p->Picks[0] = 1;
      break;
    case 65:
      p->Picks[0] = 5;
      break;
    case 77:
      p->Picks[0] = 7;
      break;
    case 92:
      p->Picks[0] = 3;
      break;
    case 99:
    case 170:
    case 176:
    case 180:
      // These four statuses feed the star masks, so the masks of all stars are rebuilt.
      for (int star = s.NumStars - 1; star >= 0; --star) computeStarColonyStuff(s, star);
      break;
    default:
      updatePlayerShipDesigns(g, player);
      updateAllShipRanges(g);
      break;
  }
  // Comes after the switch so that the colony figures see the new government and status.
  doPlayerColonyCalculations(g, player);

  const int researched = p->ResearchField;
  // The application was the one under research. The field is held in a local because moveOn clears
  // ResearchField.
  if (app == p->ResearchApp && fieldInRange(researched) && fieldStatus(*p, researched) == 2) {
    const auto moveOn = [&] {
      // With keepCurrent the field is left only if no open application remains in it.
      advancePlayerField(g, player, researched, true);
      p->ResearchField = 0;
      p->ResearchPoints = 0;
    };
    if (p->Picks[22] == 0 && !keepsResearchInField(researched)) {
      moveOn();
      return;
    }
    int next = -1;
    // The loop runs on after a match, so the highest open slot wins: with slots 1 and 3 open, slot
    // 3 is researched next.
    for (int slot = 0; slot < kFieldSlots; ++slot) {
      const int other = techFieldApp(g, researched, slot);
      if (other != 0 && other != app && appInRange(other) && appStatus(*p, other) == 1)
        next = other;
    }
    if (next >= 0) {
      // Only the application changes; the field and the points gathered so far stay.
      p->ResearchApp = static_cast<std::uint8_t>(next);
    } else {
      moveOn();
    }
    return;
  }
  const int field = techAppFieldOf(g, app);
  if (!fieldInRange(field)) return;
  // Has to run before the advance: it may open an application in the field, and advancePlayerField
  // would otherwise find none there and pass the field.
  if (p->Picks[21] != 0) ensureUncreativeFieldOK(g, player, field);
  if (fieldStatus(*p, field) == 2) advancePlayerField(g, player, field, true);
}

// Walks the chain from field to the first one with an open application, marking those it leaves 3
// and the one it enters 2. With keepCurrent the starting field is examined first and kept if
// something is open in it; without it the walk leaves that field at once.
void advancePlayerField(Game& g, int player, int field, bool keepCurrent) {
  if (field < 1) {
    logOnce(g, "Advance_Player_Field_ on field 0: nothing to advance");
    return;
  }
  Player* p = techPlayer(g, player, "Advance_Player_Field_");
  if (!p || !fieldInRange(field)) return;
  int open = 0;
  // A chain visits each field once; more passes mean the data loops.
  for (int pass = 0; pass <= kTechFields; ++pass) {
    if (pass != 0 || !keepCurrent) {
      const int next = techFieldNextOf(g, field);
      // Marked before the next field is checked, so a field whose chain ends stays at 3 with no
      // successor at 2.
      fieldStatus(*p, field) = 3;
      if (!fieldInRange(next) || next == 0) {
        // The classic walk would go on from field 0 and, in data whose
        // chains end there, never stop.
        logOnce(g, fmt::format("Advance_Player_Field_: the chain of field {} ends", field));
        return;
      }
      field = next;
      fieldStatus(*p, field) = 2;
    }
    for (int slot = kFieldSlots - 1; slot >= 0; --slot) {
      const int app = techFieldApp(g, field, slot);
      if (app != 0 && appInRange(app) && appStatus(*p, app) == 1) ++open;
    }
    // From kFirstHyperField on the walk stops even with nothing open.
    if (open != 0 || field >= kFirstHyperField) return;
  }
  logOnce(g, "Advance_Player_Field_: the field chain loops");
}

// Makes sure the field has an application open to research: if none has status 1, one of those
// with status 0 is picked at random and opened. If nothing qualifies, the field is left as it is.
void ensureUncreativeFieldOK(Game& g, int player, int field) {
  Player* p = techPlayer(g, player, "Ensure_Uncreative_Field_OK_");
  if (!p || !fieldInRange(field)) return;
  bool pending = false;
  int candidates = 0;
  int choice = -1;
  for (int slot = kFieldSlots - 1; slot >= 0; --slot) {
    const int app = techFieldApp(g, field, slot);
    if (app == 0 || !appInRange(app)) continue;
    const int status = appStatus(*p, app);
    if (status == 1) {
      pending = true;
    } else if (status == 0) {
      if ((app == 52 && !veydranAttacks(g)) || field == 6 ||
          (strategicCombat(g) && !techAppStrategic(g, app)))
        continue;
      ++candidates;
      // The k-th candidate replaces the choice with chance 1/k, so three candidates end at 1/3
      // each. A draw is spent per candidate even when an open application makes the choice unused,
      // which matters for the shared random sequence.
      if (g.state->Random.Random(static_cast<std::uint32_t>(candidates)) == 1) choice = app;
    }
  }
  if (!pending && choice >= 0) appStatus(*p, choice) = 1;
}

int allTechAdvances(Game& g, int player) {
  int granted = 0;
  for (int app = 1; app <= 203; ++app) {
    // Asked afresh for each application, since a grant can change the answer for later ones: after
    // 42 has raised Picks[0] to 1, the other government applications are refused. Only grants made
    // by this loop are counted.
    if (!playerMayGetTechApp(g, player, app)) continue;
    playerGetsTechApp(g, player, app);
    ++granted;
  }
  return granted;
}

Result<void> giveMeAllTechAdvances(Game& g, int player) {
  const int granted = allTechAdvances(g, player);
  const std::string text = cSprintf(cFormat(hMessage(g, 220)), {std::int64_t{granted}});
  // Without g.e there is no box to show, so the text goes to the log.
  if (!g.e) {
    Log(g, text);
    return {};
  }
  bool redraw = false;
  // With no main screen state the flag is a local that is dropped after the call.
  auto r = userBox(g, g.ms ? g.ms->drawToBack : redraw, text, 0);
  if (!r) return fail(r.error());
  return {};
}

void computeStarColonyStuff(State& s, int star) {
  Star* st = s.starAt(star);
  if (!st) return;
  // The masks are rebuilt from nothing, so a lost colony or building leaves no bit behind.
  st->ColonyOwners = st->WarpInterdictor = 0;
  st->BaseTachyon = st->BaseSubspace = st->Stargate = st->Jumpgate = 0;
  st->ArtemisNet = st->DimensionalPortal = 0;
  for (int slot = 4; slot >= 0; --slot) {
    const int planet = st->Planets[static_cast<std::size_t>(slot)];
    if (planet < 0) continue;
    const int c = s.planet(planet).Colony;
    if (c < 0) continue;
    const Colony& col = s.colony(c);
    const int owner = col.Owner;
    if (owner < 0) continue;
    // One bit per empire: owner 2 gives 4. Owners past the player table get 0 and so add nothing
    // to a mask.
    const auto m = static_cast<std::uint8_t>(owner < kMaxPlayers ? 1u << owner : 0u);
    const auto has = [&](int b) { return col.Buildings[static_cast<std::size_t>(b)] != 0; };
    st->ColonyOwners |= m;
    if (has(45)) st->WarpInterdictor |= m;
    // Must precede the read of the player, as these owners have no entry there.
    if (owner >= kMaxPlayers) continue;
    const Player& p = s.player(owner);
    if (has(8) || has(40) || has(41)) {
      if (p.AppStatus[180] == 3) st->BaseTachyon |= m;
      if (p.AppStatus[176] == 3) st->BaseSubspace |= m;
    }
    if (has(3)) st->ArtemisNet |= m;
    if (has(14)) st->DimensionalPortal |= m;
    // These two need no building: a colony whose owner knows the application is enough.
    if (p.AppStatus[99] == 3) st->Jumpgate |= m;
    if (p.AppStatus[170] == 3) st->Stargate |= m;
  }
}

void updatePlayerShipRange(Game& g, int player) {
  Player* p = techPlayer(g, player, "Update_Player_Ship_Range_");
  if (!p) return;
  p->FuelRange = 0;
  // Goes down from the last record and takes the first one known, so the result rests on the
  // table's order and not on comparing ranges. With none known the range stays 0.
  for (int r = 5; r >= 1; --r) {
    const std::uint32_t at = kFuelCellTable + 10 * static_cast<std::uint32_t>(r);
    const int app = g.exe->i16(at);
    if (appInRange(app) && appStatus(*p, app) == 3) {
      p->FuelRange = g.exe->i16(at + 2);
      return;
    }
  }
}

int calcPlayerFTLSpeed(Game& g, int owner) {
  // Owners that are not players move at speed 1, without a look at their drives.
  if (owner >= kMaxPlayers) return 1;
  return ftlSpeed(g, owner, bestWarpDrive(g, owner));
}

// Derives range, best drive and speed anew for all players in the game, so it has to run after a
// status change that may affect them.
void updateAllShipRanges(Game& g) {
  State& s = *g.state;
  for (int player = s.NumPlayers - 1; player >= 0; --player) {
    updatePlayerShipRange(g, player);
    Player* p = s.playerAt(player);
    if (!p) continue;
    p->BestWarpDrive = static_cast<std::uint8_t>(bestWarpDrive(g, player));
    p->FTLSpeed = static_cast<std::uint8_t>(calcPlayerFTLSpeed(g, player));
  }
}

}  // namespace starmantle::game
