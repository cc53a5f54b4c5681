// The end-of-combat message of a strategic battle shown to a human: a
// table of the ships each side brought and lost, the base and the
// colony's planetary weapons, and the outcome, laid out with the text
// printer's column markup from the classic data.
#include "game/combatview/endmsg.h"

#include <fmt/format.h>

#include <array>

#include "base/index.h"
#include "game/combat/record.h"
#include "game/combat/services.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/design/services.h"
#include "game/report/services.h"
#include "save/file.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kSideNames = 0x178D90;
constexpr std::uint32_t kVeydranHome = 0x178DC1;
constexpr std::uint32_t kX35 = 0x178DC9, kX255 = 0x178DCF, kEndmsgBreak = 0x178DD6,
                        kRight25 = 0x178DD8, kX227 = 0x178DDF, kRight21 = 0x178DE6, kX18 = 0x178DED,
                        kDash = 0x178DF3, kX80 = 0x178DF5, kX120 = 0x178DFB, kX250 = 0x178E02,
                        kX312 = 0x178E09, kOne = 0x178E10, kEndmsgTwoBreaks = 0x178E12,
                        kControl = 0x178E15;
constexpr int kShipSizes = 6;
constexpr int kMessageLimit = 80;

// The text being built and the first lookup error, after which nothing is
// added.
struct builder {
  Game& g;
  std::string text;
  std::optional<Error> error;

  void add(const std::string& s) {
    if (!error) text += s;
  }
  void at(std::uint32_t address) { add(g.exe->cstring(address)); }
  void add(Result<std::string> r) {
    if (error) return;
    if (r)
      text += *r;
    else
      error = r.error();
  }
  void message(int n) { add(rulTextMax(g, n, kMessageLimit)); }
  std::string count(int n) const { return n == 0 ? g.exe->cstring(kDash) : std::to_string(n); }
  // One row of the table: the attacker's columns (none on the row of a
  // defender's base or weapon), the name, the defender's columns.
  void row(std::optional<std::pair<int, int>> attacker, Result<std::string> name,
           const std::string& brought, const std::string& lost) {
    if (attacker) {
      at(kX18), add(count(attacker->first));
      at(kX80), add(count(attacker->second));
    }
    at(kX120), add(std::move(name));
    at(kX250), add(brought);
    at(kX312), add(lost);
    at(kEndmsgBreak);
  }
};

}  // namespace

std::string nonPlayerName(Game& g, int side) {
  static constexpr std::array<std::uint32_t, 7> kOffsets = {0, 8, 17, 41, 24, 37, 31};
  if (side < 8 || side > 14) {
    logOnce(g, fmt::format("Build_End_Of_Combat_Message_: side {} has no name", side));
    return {};
  }
  return g.exe->cstring(kSideNames + kOffsets[u(side - 8)]);
}

std::string combatSideName(Game& g, int side) {
  if (side >= 0 && side < kMaxPlayers) return save::CString(g.state->player(side).RaceName);
  return nonPlayerName(g, side);
}

endOfCombatMessage buildEndOfCombatMessage(Game& g, int star, int flagsBefore, int result) {
  State& s = *g.state;
  const qcombat& q = qcombatOf(g);
  std::array<std::array<int, 2>, kShipSizes> att{}, def{};  // brought, lost
  int baseSize = -1;
  bool baseSurvived = false;
  for (int i = 1; i < q.n && i < static_cast<int>(q.rec.size()); ++i) {
    const qship& r = q.rec[u(i)];
    if (r.size >= kShipSizes) {
      baseSize = r.size;
      baseSurvived = r.dead == 0;
      continue;
    }
    auto& side = r.owner == q.att ? att[r.size] : def[r.size];
    ++side[0];
    if (r.dead != 0) ++side[1];
  }

  builder title{g, {}, {}};
  title.message(98);
  if (star == s.NumStars) {
    title.at(kVeydranHome);
  } else if (const Colony* c = q.colony != -1 ? s.colonyAt(q.colony) : nullptr; c != nullptr) {
    title.add(planetName(g, c->Planet));
  } else {
    title.add(save::CString(s.star(star).Name));
  }

  builder b{g, {}, title.error};
  b.at(kX35), b.add(combatSideName(g, q.att));
  b.at(kX255), b.add(combatSideName(g, q.def));
  b.at(kEndmsgBreak);
  b.message(99), b.at(kRight25), b.message(100);
  b.at(kX227), b.message(99), b.at(kRight21), b.message(100);
  b.at(kEndmsgBreak);
  for (int size = 0; size < kShipSizes; ++size) {
    const auto& a = att[u(size)];
    const auto& d = def[u(size)];
    if (a[0] == 0 && d[0] == 0) continue;
    b.row(std::pair{a[0], a[1]}, hullName(g, size, true), b.count(d[0]), b.count(d[1]));
  }
  const std::string one = g.exe->cstring(kOne), dash = g.exe->cstring(kDash);
  if (baseSize >= 0)
    b.row(std::nullopt, hullName(g, baseSize, false), one, baseSurvived ? dash : one);
  // The planetary weapons the colony had, in the table's order.
  static constexpr std::array<std::pair<int, int>, 4> kWeapons = {
      {{26, 1}, {27, 2}, {47, 8}, {42, 4}}};
  for (const auto& [building, flag] : kWeapons) {
    if ((flagsBefore & flag) == 0) continue;
    b.row(std::nullopt, techName(g, 295 + building), one, (q.flags & flag) != 0 ? dash : one);
  }
  b.at(kEndmsgTwoBreaks), b.at(kControl);
  b.message(result > 0 ? 101 : result < 0 ? 102 : 103);
  return {title.text, b.text, b.error};
}

}  // namespace starmantle::game
