// The tactical bombardment through the program: the beaten colonies (the
// game in progress, SAVE2.GAM, with four more battles; the testkit's save
// in slot 6 of the test's own game directory). Empire 1's fleet that beats
// the armed colony at star 7 carries bombs, and combat is tactical, so its
// bombardment is the tactical one; the same game with a fleet that carries
// no bombs is the measure.
#include <gtest/gtest.h>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "program.h"
#include "save/records.h"
#include "testkit/colony_battles.h"

namespace starmantle::e2e {
namespace {

int buildings(const save::Colony& c) {
  int n = 0;
  for (const auto b : c.Buildings) n += b != 0 ? 1 : 0;
  return n;
}

TEST(Bombing, TheBombedColonyLosesColonistsOrBuildings) {
  TempDir bombed, spared;
  const Bytes battles = testkit::colonyBattles(true);
  const Bytes unarmed = testkit::colonyBattles();
  for (const auto& [dir, save] : {std::pair{&bombed, &battles}, std::pair{&spared, &unarmed}}) {
    ASSERT_TRUE(fakegame::write(dir->path()));
    ASSERT_TRUE(base::writeFileAtomic(dir->path() / "SAVE6.GAM", *save));
    ASSERT_EQ(playOneTurnAndQuit(dir->path(), "6", 35101), "");
  }
  SavedGame hit, kept;
  ASSERT_EQ(readAutosave(bombed.path(), hit), "");
  ASSERT_EQ(readAutosave(spared.path(), kept), "");
  const save::Colony& a = kept.colonies[testkit::kArmedColony];
  const save::Colony& b = hit.colonies[testkit::kArmedColony];
  EXPECT_TRUE(b.Owner == -1 || b.PopCount < a.PopCount || buildings(b) < buildings(a))
      << "colonists " << int{a.PopCount} << " -> " << int{b.PopCount} << ", buildings "
      << buildings(a) << " -> " << buildings(b);
}

}  // namespace
}  // namespace starmantle::e2e
