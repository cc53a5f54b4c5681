// An empire's technology at the start of a new game: the fields open and
// researched by the tech level, the applications known, offered and barred
// by its race picks and the settings.
#include <fmt/format.h>

#include "game/ai/services.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/design/services.h"
#include "game/newgame/empires.h"
#include "game/newgame/generation.h"
#include "game/turn/tech.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kBarredApps = 0x17D998;   // up to 4 int16, ended by <= 0
constexpr std::uint32_t kBasicFields = 0x18111C;  // 6 int16
constexpr int kStarttechHuman = 100;
// Fields that start with status 2, the same status research() gives to the field that follows a
// researched one.
constexpr std::array<int, 8> kOpenFields{18, 55, 57, 29, 7, 22, 28, 10};

std::int32_t fieldCost(Game& g, int field) {
  if (field < 0 || field >= kTechFields) return 0;
  // Each field has a 23-byte record with its cost 10 bytes in, so field 2's cost is 56 bytes into
  // the table.
  return g.exe->i32(kTechFieldTable + 10 + 23 * static_cast<std::uint32_t>(field));
}

// Numbers outside the table are ignored, so callers need not check them first.
void setField(Player& p, int field, std::uint8_t status) {
  if (field >= 0 && field < kTechFields) p.FieldStatus[static_cast<std::size_t>(field)] = status;
}

void setApp(Player& p, int app, std::uint8_t status) {
  if (app >= 0 && app < kTechApps) p.AppStatus[static_cast<std::size_t>(app)] = status;
}

// A field researched at the start: it and the field it opens, and its
// allowed applications known (all of them, or only one).
void research(Game& g, int player, int field, int onlyApp) {
  // The index is not checked here; initPlayerTech has already looked the player up.
  Player& p = g.state->Players[static_cast<std::size_t>(player)];
  setField(p, field, 3);
  const int next = techFieldNextOf(g, field);
  if (next > 0) setField(p, next, 2);
  // An onlyApp of 0 means every application the player is allowed, through the loop below.
  if (onlyApp > 0) {
    setApp(p, onlyApp, 3);
    return;
  }
  for (int k = 0; k < 4; ++k) {
    const int a = techFieldApp(g, field, k);
    if (a == 0) break;
    if (techLegalForPlayer(g, player, a)) setApp(p, a, 3);
  }
}

}  // namespace

// Tells whether the race picks and settings allow an application. It does not look at what the
// player already knows.
bool techLegalForPlayer(Game& g, int player, int app) {
  const Player& p = g.state->player(player);
  auto in = [app](std::initializer_list<int> l) {
    for (int a : l)
      if (a == app) return true;
    return false;
  };
  if (p.Picks[0] == 6 && in({86, 141, 195})) return false;
  if (p.Picks[23] != 0 && in({19, 50, 113, 142})) return false;
  if (p.Picks[18] != 0 && in({6, 29, 68, 87, 162, 178})) return false;
  if (g.settings.StrategicCombat() && !techAppStrategic(g, app)) return false;
  if (app == 52 && !g.settings.VeydransAttack()) return false;
  return true;
}

void initPlayerTech(Game& g, int player) {
  Player* pp = g.state->playerAt(player);
  if (!pp) return;
  Player& p = *pp;
  for (int f : kOpenFields) setField(p, f, 2);
  const int level = g.settings.TechLevel();
  // The first six fields come from a fixed table, so levels 0 and 1 use nothing else, while level
  // 2 has 19 more chosen one by one.
  const int count = level == 0 ? 1 : level == 1 ? 6 : level == 2 ? 25 : 0;
  p.FieldStatus[0] = 3;
  for (int i = 1; i < kTechApps; ++i) {
    const int f = techAppFieldOf(g, i);
    if (f == 6) continue;
    if (f == 0) {
      setApp(p, i, 3);
    } else {
      // With Picks[21] set, most applications start at 0 here, and the draw further down then
      // offers one for each field left with none.
      const bool offered = p.Picks[21] == 0 || f == -1 || fieldCost(g, f) == 50 || f == 23;
      setApp(p, i, offered && techLegalForPlayer(g, player, i) ? 1 : 0);
    }
    // Applications of field 0 are set to 3 without asking techLegalForPlayer, so the setting is
    // applied again here.
    if (i == 52 && !g.settings.VeydransAttack()) setApp(p, 52, 0);
  }
  for (int k = 0; k < 4; ++k) {
    const int a = g.exe->i16(kBarredApps + 2 * static_cast<std::uint32_t>(k));
    if (a <= 0) break;
    setApp(p, a, 0);
  }
  // Runs after the barred list, so an application set here stays offered even if that list has
  // just cleared it.
  switch (p.Picks[0]) {
    case 0:
      setApp(p, 42, 1);
      break;
    case 2:
      setApp(p, 92, 1);
      break;
    case 4:
      setApp(p, 65, 1);
      break;
    case 6:
      setApp(p, 77, 1);
      setApp(p, 86, 0), setApp(p, 141, 0), setApp(p, 195, 0);
      break;
    default:
      break;
  }
  p.AppStatus[0] = 0;
  for (int f = 1; f <= 73; ++f) {
    if (p.FieldStatus[static_cast<std::size_t>(f)] == 0)
      p.FieldStatus[static_cast<std::size_t>(f)] = 1;
    // k counts the field's applications at status 0. The draw is reached only when none is above
    // 0, so k is then the number of applications in the field.
    int k = 0, legal = 0;
    bool offered = false;
    for (int slot = 0; slot < 4; ++slot) {
      const int a = techFieldApp(g, f, slot);
      if (a == 0) break;
      if (p.AppStatus[static_cast<std::size_t>(a)] > 0) offered = true;
      if (p.AppStatus[static_cast<std::size_t>(a)] == 0) ++k;
      if (techLegalForPlayer(g, player, a)) ++legal;
    }
    if (offered) continue;
    // The classic draw never ends for a field without an allowed application.
    if (legal == 0) {
      logOnce(g, fmt::format("Init_Player_Tech_: field {} has no allowed application", f));
      continue;
    }
    // Draws again until an allowed application comes up. The check on legal above guarantees there
    // is one, without which this would not end.
    for (;;) {
      // The draw counts from 1 and the slots from 0, hence e - 1.
      const int e = genDraw(g, k);
      const int d = techFieldApp(g, f, e - 1);
      if (techLegalForPlayer(g, player, d)) {
        setApp(p, d, 1);
        break;
      }
    }
  }
  p.FieldStatus[74] = 0;
  for (int f = 75; f < kTechFields; ++f)
    if (p.FieldStatus[static_cast<std::size_t>(f)] == 0)
      p.FieldStatus[static_cast<std::size_t>(f)] = 1;
  const bool human = p.Objective == kStarttechHuman;
  // The marker 100 is replaced by 1 while the applications are chosen and put back after the loop.
  // Leaving the loop early must still reach that line.
  if (human) p.Objective = 1;
  for (int n = 0; n < count; ++n) {
    if (n < 6) {
      research(g, player, g.exe->i16(kBasicFields + 2 * static_cast<std::uint32_t>(n)), 0);
      continue;
    }
    const int a = chooseTechApplication(g, player);
    const int e = techAppFieldOf(g, a);
    if (a <= 0 || e < 0) {
      logOnce(g, "Init_Player_Tech_: no application left to research");
      break;
    }
    // With Picks[22] set the whole field becomes known, otherwise only the chosen application.
    research(g, player, e, p.Picks[22] != 0 ? 0 : a);
    // Researching field 6 moves the code to the second of its pair: 4 becomes 5, and both halve to
    // government 2.
    if (e == 6) ++p.Picks[0];
  }
  if (human) p.Objective = kStarttechHuman;
  // Worked out last, so that the applications just researched count.
  p.BestWarpDrive = static_cast<std::uint8_t>(bestWarpDrive(g, player));
  p.FTLSpeed = static_cast<std::uint8_t>(calcPlayerFTLSpeed(g, player));
}

}  // namespace starmantle::game
