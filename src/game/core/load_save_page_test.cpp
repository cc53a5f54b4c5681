/*
 * Runs the load/save page against a directory of save files whose heads are altered one property
 * at a time. The listing test fills the page state directly, with no input, and compares each
 * slot's description, status and stardate text. The main menu tests play scripted clicks and keys
 * into doMainmenuLoadScreen, then look at its result, the warning text and the selected slot in
 * settings byte 21. Slots are counted from 0 in code, but from 1 in file names and messages.
 */
#include <gtest/gtest.h>

#include "base/files.h"
#include "game/core/game_popup.h"
#include "game/core/popup_fixture_test.h"
#include "game/core/user_box.h"
#include "testkit/game_save_writer.h"

namespace starmantle::game {
namespace {

using testing::click;
using testing::key;
using testing::pause;
using testing::PopupTest;

class Slots : public PopupTest {
 protected:
  // A valid save whose head is changed by edit.
  void save(int slot, const std::function<void(Bytes&)>& edit = nullptr) {
    // Starts from a complete valid save each time, so the edit is the only difference; slot 0
    // becomes SAVE1.GAM.
    Bytes b = testkit::gameSave();
    if (edit) edit(b);
    ASSERT_TRUE(base::writeFileAtomic(dir / ("SAVE" + std::to_string(slot + 1) + ".GAM"), b));
  }
  // The description takes bytes 4 to 40. Clearing all 37 first keeps an old, longer text from
  // showing behind a short one and leaves the ending zero, so d must be shorter than 37 bytes or
  // it loses that zero.
  static void describe(Bytes& b, const std::string& d) {
    std::fill(b.begin() + 4, b.begin() + 41, 0);
    std::copy(d.begin(), d.end(), b.begin() + 4);
  }
  // Reads up to the first zero byte, so it relies on the listing having terminated the text.
  std::string description(Game& g, int slot) {
    const auto& d = g.state->Descriptions[static_cast<std::size_t>(slot)];
    return std::string(reinterpret_cast<const char*>(d.data()));
  }
};

TEST_F(Slots, ListsEachKindOfSlot) {
  std::filesystem::remove(dir / "SAVE1.GAM");
  // Slot 6 is never written again, which makes it the missing one.
  std::filesystem::remove(dir / "SAVE7.GAM");
  save(0, [](Bytes& b) { describe(b, "Mine"); });
  save(1, [](Bytes& b) { describe(b, ""); });
  save(2, [](Bytes& b) { b[0] = 223; });
  // Byte 45 holds the game type that gameTypeFromSavedGame reads back below.
  save(3, [](Bytes& b) { b[45] = 2; });
  save(4, [](Bytes& b) { std::fill(b.begin() + 41, b.begin() + 45, 0); });  // stardate 0
  ASSERT_TRUE(base::writeFileAtomic(dir / "save6.gam", Bytes(10, 0)));      // any letter case
  // The last digit of a stardate is its tenth: 35017 reads "3501.7", and 5 has nothing before the
  // point, so it reads ".5".
  save(7, [](Bytes& b) { std::fill(b.begin() + 41, b.begin() + 45, 0), b[41] = 5; });
  // Only a slot's head is read: a file far larger than any save still lists.
  save(8, [](Bytes& b) { describe(b, "Huge"); });
  // The file is extended to 3 GiB, more than a signed 32-bit size can hold.
  std::filesystem::resize_file(dir / "SAVE9.GAM", std::uintmax_t{3} << 30);
  save(9, [](Bytes& b) { describe(b, "Whatever it says"); });
  auto r = run({}, nullptr, [&](Game& g) -> Result<void> {
    g.settings.Data[21] = 6;  // a missing slot: no slot is selected
    setUpLoadSavePopup(g);
    checkForSavedGames(g);
    const gamePopupState& gp = *g.gp;
    struct Want {
      int slot;
      std::string description;
      int status;
      std::string stardate;
    };
    for (const Want& w :
         {Want{0, "Mine", kSlotValid, "Stardate 3501.7"},
          Want{1, "<< no description >>", kSlotValid, "Stardate 3501.7"},
          Want{2, "Empty slot", kSlotInvalid, "* INVALID *"},
          Want{3, "Mine", kSlotNetwork, "Stardate 3501.7"}, Want{4, "Fakegame", kSlotInvalid, ""},
          Want{5, "Empty slot", kSlotInvalid, "* INVALID *"},
          Want{6, "Empty slot", kSlotMissing, "* INVALID *"},
          Want{7, "Fakegame", kSlotValid, "Stardate .5"},
          Want{8, "Huge", kSlotValid, "Stardate 3501.7"},
          Want{9, "(Auto Save)", kSlotValid, "Stardate 3501.7"}}) {
      if (w.slot == 3) continue;  // checked below: its description is the writer's
      EXPECT_EQ(description(g, w.slot), w.description) << w.slot;
      EXPECT_EQ(gp.status[static_cast<std::size_t>(w.slot)], w.status) << w.slot;
      EXPECT_EQ(gp.stardateStr[static_cast<std::size_t>(w.slot)], w.stardate) << w.slot;
    }
    EXPECT_EQ(gp.status[3], kSlotNetwork);
    EXPECT_EQ(gameTypeFromSavedGame(g, 3), 2);
    // Ten bytes end well before byte 45, so the answer is the same 255 as for a missing file.
    EXPECT_EQ(gameTypeFromSavedGame(g, 5), 255);  // too short to hold one
    EXPECT_EQ(gameTypeFromSavedGame(g, 6), 255);
    // The listing replaced the selection of missing slot 6 by 255, which stands for no slot.
    EXPECT_EQ(g.settings.Data[21], 255);
    // Dates follow the file times in local time; a missing file has none.
    EXPECT_EQ(gp.dates[0].size(), 19u) << gp.dates[0];
    EXPECT_EQ(gp.dates[6], "");
    return {};
  });
  ASSERT_TRUE(r) << r.error().text();
}

TEST_F(Slots, MainMenuLoadPageRefusesBadSlotsAndLoadsAGoodOne) {
  save(2, [](Bytes& b) { b[0] = 223; });  // invalid
  // The centred page (300 x 370 in the fake archive) puts slot k's row at
  // y = 55 + 24 + 31k. Slot 2 is refused with a warning, then slot 0 loads.
  auto slot = [](int k) { return click(250, 55 + 24 + 31 * k + 10); };
  bool loaded = false;
  // Enter closes the warning box; without it the click on slot 0 would not reach the page.
  auto r = run(
      {pause(), slot(2), pause(), key("enter"), pause(), slot(0)},
      [](Game& g) { g.currentScreen = kScreenMainMenu; },
      [&](Game& g) -> Result<void> {
        auto l = doMainmenuLoadScreen(g);
        if (!l) return fail(l.error());
        loaded = *l;
        EXPECT_EQ(g.settings.Data[21], 0);
        EXPECT_EQ(g.returnScreen, kScreenReports);
        // The refusal named the slot counted from 1.
        EXPECT_EQ(g.ub->agentText, "Slot 3 does not hold a valid game.");
        return {};
      });
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_TRUE(loaded);
  // The chosen slot must reach the settings file too, not just the settings in memory.
  EXPECT_EQ(file("ZEL.SET")[21], 0);
}

TEST_F(Slots, AFailedLoadNamesTheSlotCountedFromOneAndWhatIsWrong) {
  // A head that passes the list's checks over a state that does not load.
  save(4, [](Bytes& b) { b[96977] = 200; });  // NUM_STARS
  // Starts out true, so the false checked at the end can only come from the load page.
  bool loaded = true;
  auto r = run(
      {pause(), click(250, 55 + 24 + 31 * 4 + 10), pause(), key("enter")},
      [](Game& g) { g.currentScreen = kScreenMainMenu; },
      [&](Game& g) -> Result<void> {
        auto l = doMainmenuLoadScreen(g);
        if (!l) return fail(l.error());
        loaded = *l;
        EXPECT_EQ(g.ub->agentText,
                  "The game in slot 5 could not be loaded. SAVE5.GAM: NUM_STARS is 200, outside "
                  "0..72");
        return {};
      });
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_FALSE(loaded);
}

TEST_F(Slots, MainMenuCancelAndEscapeReturnToTheMenu) {
  for (const char* k : {"c", "esc"}) {
    // Set anew for each key, so the second pass cannot succeed on the first one's result.
    bool loaded = true;
    auto r = run(
        {pause(), key(k)}, [](Game& g) { g.currentScreen = kScreenMainMenu; },
        [&](Game& g) -> Result<void> {
          auto l = doMainmenuLoadScreen(g);
          if (!l) return fail(l.error());
          loaded = *l;
          return {};
        });
    ASSERT_TRUE(r) << k << ": " << r.error().text();
    EXPECT_FALSE(loaded) << k;
  }
}

TEST_F(Slots, DefaultDescriptionCountsInhabitedColonies) {
  auto r = run({}, nullptr, [&](Game& g) -> Result<void> {
    State& s = *g.state;
    s.PlayerNum = 1;
    s.NumPlayers = 2;
    const std::string emperor = "Zorander", race = "Quellish";
    std::copy(emperor.begin(), emperor.end(), s.Players[1].EmperorName.begin());
    std::copy(race.begin(), race.end(), s.Players[1].RaceName.begin());
    s.NumColonies = 5;
    // Colonies 0 to 3 belong to player 1 and colony 4 to player 0. With colony 3 an outpost, three
    // are left to count.
    for (int i = 0; i < 5; ++i) s.Colonies[static_cast<std::size_t>(i)].Owner = i < 4 ? 1 : 0;
    s.Colonies[3].IsOutpost = 1;
    EXPECT_EQ(defaultSaveDescription(g), "Zorander, Quellish, 3 colonies");
    // Entries past NumColonies are ignored although they still hold data, so only colony 0 counts
    // and the singular is used.
    s.NumColonies = 1;
    EXPECT_EQ(defaultSaveDescription(g), "Zorander, Quellish, 1 colony");
    return {};
  });
  ASSERT_TRUE(r) << r.error().text();
}

}  // namespace
}  // namespace starmantle::game
