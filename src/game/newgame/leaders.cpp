// The leaders of a new game: the archive's records, the random skills of
// two leaders, the random technologies of a third, and every skill value.
#include <string>

#include "game/combat/services.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/saved_game.h"
#include "game/core/state.h"
#include "game/newgame/empires.h"
#include "game/newgame/generation.h"
#include "game/turn/tech.h"
#include "lbx/archive.h"
#include "save/pack.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kSkillTable = 0x17D218;  // 54 rows of 18 bytes
constexpr int kSkillRows = 54;
constexpr int kSkillPairs = kSkillRows / 2;
constexpr std::size_t kLeaderRecord = 59;

bool hasSpecial(Game& g, int leader, int row) {
  return (g.state->leader(leader).SpecialSkills &
          static_cast<std::uint32_t>(skillRow(g, row).mask)) != 0;
}

}  // namespace

// A row outside 0..53 yields default fields instead of a read past the table.
skillRowFields skillRow(Game& g, int row) {
  if (row < 0 || row >= kSkillRows) return {};
  const std::uint32_t at = kSkillTable + 18 * static_cast<std::uint32_t>(row);
  return {g.exe->i32(at + 1), g.exe->u8(at + 5), g.exe->u8(at + 9)};
}

// Each of the count rounds picks one pair of rows (2k and 2k+1) of the wanted kind that has
// neither row in the target set yet, then one row of that pair. Checking both masks keeps a skill
// from being held at two levels.
void getRandomSkills(Game& g, std::uint32_t& special, std::uint32_t& common, int kind, int count,
                     bool drawKind) {
  special = 0;
  common = 0;
  for (int n = 0; n < count; ++n) {
    int t = kind;
    // With drawKind set, draws 1 and 2 of 7 turn the round into a common skill; the rest keep the
    // caller's kind.
    if (drawKind && genDraw(g, 7) <= 2) t = 0;
    std::uint32_t& target = t != 0 ? special : common;
    int eligible = 0, chosen = 0;
    for (int k = 0; k < kSkillPairs; ++k) {
      const skillRowFields a = skillRow(g, 2 * k), b = skillRow(g, 2 * k + 1);
      if (a.kind != t) continue;
      if ((target & static_cast<std::uint32_t>(a.mask)) != 0 ||
          (target & static_cast<std::uint32_t>(b.mask)) != 0)
        continue;
      ++eligible;
      // The n-th eligible pair replaces the earlier choice with chance 1/n, so all end equally
      // likely without a list. The row draw happens only on a replacement: pair 4 with a draw of 2
      // gives row 8 + 2 - 1 = 9.
      if (genDraw(g, eligible) == 1) chosen = 2 * k + genDraw(g, 2) - 1;
    }
    target |= static_cast<std::uint32_t>(skillRow(g, chosen).mask);
  }
}

std::int16_t officerSkillValue(Game& g, int leader) {
  const Leader& l = g.state->leader(leader);
  const bool captain = l.Type == 0;
  int v = 0;
  for (int r = 0; r < kSkillRows; ++r) {
    const skillRowFields row = skillRow(g, r);
    if (row.kind == 0 && officerHasGeneralSkill(g, leader, r)) {
      if (r == 2 || r == 3) {
        v += (captain ? 3 : 1) * (r == 3 ? 2 : 1);
      } else {
        v += row.points;
      }
    }
    if (row.kind == (captain ? 1 : 2) && hasSpecial(g, leader, r)) v += row.points;
  }
  for (const std::uint8_t app : l.Techs) {
    // Zero marks an empty technology slot.
    if (app == 0) continue;
    const int f = techAppFieldOf(g, app);
    if (f < 0 || f >= kTechFields) {
      // The sum is overwritten, not added to, so slot order matters: technologies after this one
      // still add to the 1.
      v = 1;
      continue;
    }
    const std::int32_t cost = g.exe->i32(kTechFieldTable + 10 + 23 * static_cast<std::uint32_t>(f));
    // A cost of 999 adds 1, 1000 adds 3 and 5000 adds 4.
    v += cost < 1000 ? 1 : cost < 5000 ? 3 : 4;
  }
  return static_cast<std::int16_t>(v);
}

Result<void> initLeaders(Game& g) {
  const std::string name(leaderTitleArchive(g.settings.Language()));
  auto a = archive(g, name);
  if (!a) return fail(a.error());
  auto t = (*a)->Table(0);
  if (!t) return fail(wrap(name, t.error()));
  // Both shape checks come before decoding, so every subspan below stays inside the table.
  if (t->Size != static_cast<int>(kLeaderRecord)) return failf("{}: record size {}", name, t->Size);
  if (t->Count < kMaxLeaders || t->Data.size() < kMaxLeaders * kLeaderRecord)
    return failf("{}: {} leaders, want {}", name, t->Count, kMaxLeaders);
  State& s = *g.state;
  for (std::size_t i = 0; i < kMaxLeaders; ++i) {
    if (auto r =
            save::decodePacked(t->Data.subspan(i * kLeaderRecord, kLeaderRecord), s.Leaders[i]);
        !r)
      return r;
  }
  // A second pass, since the skill value must be computed after the random skills and technologies
  // are in the record. The order of the draws for 41, 52 and 65 decides what a given seed
  // produces.
  for (int i = 0; i < kMaxLeaders; ++i) {
    Leader& l = s.Leaders[static_cast<std::size_t>(i)];
    if (i == 41) getRandomSkills(g, l.SpecialSkills, l.CommonSkills, 2, 5, true);
    if (i == 52) getRandomSkills(g, l.SpecialSkills, l.CommonSkills, 1, 5, true);
    if (i == 65) {
      // The two ranges cannot overlap: 0..101 here and 102..203 in the next slot.
      l.Techs[0] = static_cast<std::uint8_t>(genDraw(g, 102) - 1);
      l.Techs[1] = static_cast<std::uint8_t>(genDraw(g, 102) - 1 + 102);
    }
    l.SkillValue = officerSkillValue(g, i);
  }
  return {};
}

}  // namespace starmantle::game
