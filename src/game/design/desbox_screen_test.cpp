// The replacement boxes on a running engine over the fakegame's design
// pictures: their sections and fields by row count, and the shield box and
// the weapons box played by clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/files.h"
#include "engine/field_add.h"
#include "game/core/popup_fixture_test.h"
#include "game/core/saved_game.h"
#include "game/design/design.h"
#include "game/design/design_boxes.h"
#include "game/design/design_state.h"
#include "game/design/design_template.h"
#include "gfx/picture.h"
#include "testkit/help_writer.h"

namespace starmantle::game {
namespace {

using testing::click;
using testing::key;
using testing::Step;

// Plays the replacement boxes on a loaded save and checks both their layout and what they leave in
// the template. The click tests first lay out the box's fields themselves to learn a field's id,
// then open the real box, which has to give that row the same id for the scripted click to land.
// Ids and the game pointer reach the script through variables captured by reference, filled in
// while the run is under way. The layout test needs no input and walks row counts on both sides of
// each size limit.
class DesignBoxes : public testing::PopupTest {
 protected:
  // SAVE1.GAM loaded, the design screen's pictures and design 0 on the
  // template, every kind switch on.
  static Result<void> openDesign(Game& g) {
    auto loaded = loadGame(g, 0);
    if (!loaded) return fail(loaded.error());
    // A load can return without an error and still report false, so both outcomes are turned into
    // failures.
    if (!*loaded) return failf("SAVE1.GAM did not load");
    // Has to come before any layout, since box sizes are taken from the heights of these pictures.
    if (auto r = loadDesignScreenPictures(g); !r) return r;
    buildInitialDesignTemplate(g, g.state->PlayerNum, 0);
    // With a kind switched off its weapons would drop out of the list and the expected rows would
    // shift.
    g.des->box.filterOn = {1, 1, 1, 1};
    return {};
  }
  static int height(Game& g, int n) { return g.des->pics[static_cast<std::size_t>(n)]->Height; }
  // A click at the middle of a field once it is known.
  static Step clickField(const std::int64_t& field, Game*& game) {
    // Both references are read when the step is played, not when the script is built, at which
    // point game is still null. The variables must therefore outlive the run, and the rectangle
    // comes from the layout in force at the click.
    return [&field, &game](host::System& s) {
      const auto r = game->e->f.FieldRect(field);
      click(static_cast<int>((r.X1 + r.X2) / 2), static_cast<int>((r.Y1 + r.Y2) / 2))(s);
    };
  }
};

TEST_F(DesignBoxes, ShieldRowsOnConsecutiveLinesAndAClickChoosesOne) {
  Game* game = nullptr;
  // Declared outside the loop because the script in cases holds a reference to it; each run sets
  // it again before the box opens.
  std::int64_t classThree = 0;
  struct Case {
    std::vector<Step> script;
    int want;
  };
  // The player knows shields 1 (application 11) and 3 (61); -1 wants the
  // template's shield unchanged.
  const std::vector<Case> cases{
      {{clickField(classThree, game)}, 3},
      {{key("esc")}, -1},
      {{click(5, 5)}, -1},  // outside: the current class stays
  };
  int before = 0;
  for (const Case& c : cases) {
    auto r = run(
        c.script, [&game](Game& g) { game = &g; },
        [&](Game& g) -> Result<void> {
          if (auto o = openDesign(g); !o) return o;
          // Makes class 3 known while class 2 stays unknown, which leaves the gap that the row
          // checks below depend on.
          g.state->Players[0].AppStatus[61] = 3;
          designBoxState& b = g.des->box;
          before = g.des->t.shield;
          // The item must match the template's shield, because a click outside writes the item
          // back and the test expects no change.
          b.typ = 2, b.item = g.des->t.shield;
          genericReplacementBoxChoices(g);
          genericReplacementBoxDimensions(g);
          // The box also clears the fields before laying them out, so starting from the same state
          // here gives class 3 the id it will have there.
          engine::ClearFields(*g.e);
          auto f = addGenericReplacementFields(g);
          if (!f) return fail(f.error());
          EXPECT_EQ(b.items[2], -1);
          EXPECT_EQ(b.replF[2], kNoDesignField);
          const auto y = [&](int r) {
            return g.e->f.FieldRect(b.replF[static_cast<std::size_t>(r)]).Y1;
          };
          EXPECT_EQ(y(1) - y(0), 14);
          EXPECT_EQ(y(3) - y(1), 14) << "the unknown class takes no line";
          // A lower id means the field was added earlier, so these comparisons pin the order in
          // which overlapping fields are tried.
          EXPECT_LT(b.replF[3], f->cancel);
          EXPECT_LT(f->area, f->outside) << "a click in the box goes to the box, not outside";
          // All six rows count towards the height, even though class 2 takes no line.
          EXPECT_EQ(b.midHeight, 6 * 16 + height(g, 71));
          classThree = b.replF[3];
          return genericReplacementBox(g);
        },
        [&](Game& g) { EXPECT_EQ(g.des->t.shield, c.want < 0 ? before : c.want); });
    ASSERT_TRUE(r) << r.error().text();
  }
}

TEST_F(DesignBoxes, BoxSectionsAndFieldsByRowCount) {
  auto r = run({}, nullptr, [&](Game& g) -> Result<void> {
    if (auto o = openDesign(g); !o) return o;
    designBoxState& b = g.des->box;
    const int top = height(g, 28), bottom = height(g, 30), middle = height(g, 29);
    // 6 and 7 lie on either side of the switch from a fixed middle of 102 to the full middle
    // picture; 10 and 11 lie on either side of the point where scrolling starts.
    for (int rows : {6, 7, 10, 11}) {
      b.bar.rows = static_cast<std::int16_t>(rows);
      // Set to no row on purpose, so that the last check of the pass proves the layout itself
      // picks row 0.
      b.chosen = -1;
      getWeaponsBoxBaseDimensions(g);
      engine::ClearFields(*g.e);
      auto f = addReplacementWeaponFields(g);
      if (!f) return fail(f.error());
      EXPECT_EQ(b.height, (rows < 7 ? 102 : middle) + top + bottom) << rows;
      // With 11 rows ten are shown, so the last field is at index 9.
      const int shown = std::min(rows, 10);
      EXPECT_NE(b.replF[static_cast<std::size_t>(shown - 1)], kNoDesignField) << rows;
      // Six rows must leave index 6 without a field, which also shows that ids from an earlier
      // layout are not kept.
      if (shown < 10) EXPECT_EQ(b.replF[static_cast<std::size_t>(shown)], kNoDesignField);
      const bool scrolls = rows > 10;
      EXPECT_EQ(b.scrollF != kNoDesignField, scrolls) << rows;
      EXPECT_EQ(b.upF != kNoDesignField, scrolls) << rows;
      EXPECT_EQ(b.downF != kNoDesignField, scrolls) << rows;
      // Holds without scrolling too, where both are expected to be kNoDesignField.
      EXPECT_EQ(b.bar.upField, b.upF);
      EXPECT_LT(b.replF[0], f->cancel);
      EXPECT_LT(f->cancel, b.acceptF);
      EXPECT_LT(b.acceptF, f->outside);
      EXPECT_EQ(b.chosen, 0) << "laying out takes row 0 for no chosen row";
    }
    for (int rows : {1, 10, 11}) {
      b.bar.rows = static_cast<std::int16_t>(rows);
      specialSystemReplacementBoxDimensions(g, rows);
      engine::ClearFields(*g.e);
      auto f = addSpecialSystemFields(g);
      if (!f) return fail(f.error());
      // The height stops growing at ten rows: 10 and 11 both give 160 + 20 plus the height of
      // picture 71.
      EXPECT_EQ(b.midHeight, height(g, 71) + 16 * std::min(rows, 10) + 20) << rows;
      const bool scrolls = rows > 10;
      EXPECT_EQ(b.scrollF != kNoDesignField, scrolls) << rows;
      EXPECT_EQ(b.spUpF != kNoDesignField, scrolls) << rows;
      EXPECT_EQ(b.bar.downField, b.spDownF);
      EXPECT_LT(b.replF[static_cast<std::size_t>(std::min(rows, 10) - 1)], f->cancel);
      EXPECT_LT(f->cancel, f->outside);
    }
    return {};
  });
  ASSERT_TRUE(r) << r.error().text();
}

TEST_F(DesignBoxes, WeaponsBoxAcceptsAnotherWeaponIntoTheSlot) {
  Game* game = nullptr;
  std::int64_t row = 0;
  // The second step builds its click only when played, because game is null while the script is
  // put together and acceptF is not known until the box has laid out its fields.
  std::vector<Step> script{clickField(row, game), [&](host::System& s) {
                             // Accept as laid out after the row was chosen.
                             clickField(game->des->box.acceptF, game)(s);
                           }};
  auto r = run(
      script, [&game](Game& g) { game = &g; },
      [&](Game& g) -> Result<void> {
        if (auto o = openDesign(g); !o) return o;
        designBoxState& b = g.des->box;
        b.slot = 0;
        b.typ = 3;
        // Rows: none, weapon 5 (a missile), weapon 3, weapon 1 (the slot's).
        weaponChoices(g, g.state->PlayerNum);
        sortWeaponFilter(g);
        // Guards the row used below: if the sort order changed, the click would pick another
        // weapon and the later checks would mislead.
        EXPECT_EQ(b.filter[2].weapon, 3);
        getWeaponsBoxBaseDimensions(g);
        engine::ClearFields(*g.e);
        if (auto f = addReplacementWeaponFields(g); !f) return fail(f.error());
        // Row 2 is weapon 3, which the slot does not hold, so accepting it has to change the
        // template.
        row = b.replF[2];
        return weaponsReplacementBox(g);
      },
      [&](Game& g) {
        const designTemplate& t = g.des->t;
        EXPECT_EQ(t.weapons[0], 3);
        EXPECT_EQ(t.counts[0], 1);
        EXPECT_EQ(t.arcs[0], 1) << "a beam the slot did not hold starts with arc bit 0";
        EXPECT_EQ(g.currentScreen, 3);
      });
  ASSERT_TRUE(r) << r.error().text();
}

TEST_F(DesignBoxes, AModificationWithoutItsHelpRecordHasAnEmptyText) {
  // Records run from 0 to 402. Modification n reads record 400 + n, so 2 finds the last one while
  // 5 would need 405, past the end.
  std::vector<testkit::HelpSpec> records(403, testkit::HelpSpec{.title = "\x14"});
  records[400] = {.title = "Mods", .next = 0, .text = "All modifications."};
  records[402] = {.title = "Heavy", .next = 0, .text = "Hits harder."};
  // The archive has to be in place before the run starts reading help.
  ASSERT_TRUE(base::writeFileAtomic(dir / "HELP.LBX", testkit::helpArchive(records)));
  auto r = run({}, nullptr, [&](Game& g) -> Result<void> {
    auto two = weaponModHelpText(g, 2);
    if (!two) return fail(two.error());
    EXPECT_EQ(two->first, "Heavy");
    // The text joins record 400's general text, a colon and the modification's own text.
    EXPECT_EQ(two->second, "All modifications.: Hits harder.");
    // Asked twice so that the count at the end can show the missing record is logged once, not on
    // each request.
    for (int i = 0; i < 2; ++i) {
      auto five = weaponModHelpText(g, 5);
      if (!five) return fail(five.error());
      EXPECT_EQ(five->first, "");
      // The general part is still there when the modification's own text is missing, and the call
      // succeeds.
      EXPECT_EQ(five->second, "All modifications.: ");
    }
    return {};
  });
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(std::ranges::count_if(lines,
                                  [](const std::string& l) {
                                    return l.find("holds no text for modification 5") !=
                                           std::string::npos;
                                  }),
            1);
}

}  // namespace
}  // namespace starmantle::game
