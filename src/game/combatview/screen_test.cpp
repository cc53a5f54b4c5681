/*
 * Checks how a combat screen is loaded, coloured and closed on a headless host. A test body places
 * ships, colonies or settings first and then loads, since the load reads what the battle record
 * holds. Remaps and ship pictures are made in later steps, which the tests run in that order
 * before they look at the screen's record, the engine's palette and its glass tables. Two helpers
 * carry the colour checks: one tests a picture's pixels against a range, the other the live
 * palette against a picture's palette chunk.
 */
#include "game/combatview/screen.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/glass.h"
#include "game/combatview/view_fixture_test.h"
#include "game/galaxy/galaxymap.h"

namespace starmantle::game {
namespace {

using CombatScreen = CombatViewTest;

// Every non-zero pixel of a picture's first frame lies in lo..hi.
bool pixelsIn(const gfx::Picture& p, int lo, int hi, int* seen = nullptr) {
  // Colour 0 is skipped as transparent. The remaining pixels are counted so that a blank picture,
  // which has no pixel out of range, fails instead of passing unnoticed.
  bool ok = true;
  int n = 0;
  auto r = p.Render(0, [&](int, int, std::uint8_t c) {
    if (c == 0) return;
    ++n;
    ok = ok && c >= lo && c <= hi;
  });
  if (seen) *seen = n;
  return r && ok && n > 0;
}

// The palette's colours first.. against a palette picture's chunk.
bool paletteHolds(engine::Engine& e, int first, const gfx::Picture& pal) {
  const auto raw = pal.Palette->Raw;
  // The chunk holds four bytes an entry, and the last three are compared as red, green and blue:
  // for k = 2 these are bytes 9, 10 and 11. The bound 4 * k + 3 leaves out a cut-off last entry.
  for (std::size_t k = 0; 4 * k + 3 < raw.size(); ++k) {
    const engine::Color& c = e.V.Palette[first + k];
    if (c.R != raw[4 * k + 1] || c.G != raw[4 * k + 2] || c.B != raw[4 * k + 3]) return false;
  }
  return true;
}

TEST_F(CombatScreen, LoadingMakesTheRecordAndTheMouseRegions) {
  onScreen(
      nullptr,
      [&] {
        g->settings.Data[184] = 1;
        g->settings.Data[181] = 0;
        load();
        const combatScreen& s = scr();
        EXPECT_EQ(combatScreenOf(*g), &s);
        EXPECT_EQ(s.clockFrame, 15);
        EXPECT_EQ(s.lastShipStatus, -2);
        EXPECT_EQ(s.dontDrawShip, -1);
        EXPECT_EQ(s.activeMissiles, 1);
        EXPECT_EQ(s.allWaitKey, -100);
        EXPECT_EQ(s.gridFlag, 1);
        EXPECT_EQ(s.legalBoxes, 0);
        for (const auto& m : s.msl) EXPECT_TRUE(m);
        EXPECT_EQ(s.drawShipBitmap.Width, 98);
        // One region for the whole field, then 32 x 18 cells of 20 x 20 pixels, which take slots 1
        // to 576; the panel region is the last, 877.
        ASSERT_EQ(s.mouseGrid.size(), 878u);
        // Flattens a region into an array so that one comparison covers its image, centre and all
        // four edges.
        const auto region = [&](int i) {
          const engine::MouseRegion& r = s.mouseGrid[static_cast<std::size_t>(i)];
          return std::array<std::int64_t, 6>{r.Image, r.Center, r.X1, r.Y1, r.X2, r.Y2};
        };
        EXPECT_EQ(region(0), (std::array<std::int64_t, 6>{2, 12, 0, 0, 639, 350}));
        // Cells run column by column, 18 rows to a column: slot 1 + 18 * column + row. Column 3,
        // row 5 is slot 60 and starts at x = 60, y = 100; the last cell, column 31, row 17, is
        // slot 576.
        EXPECT_EQ(region(1 + 18 * 3 + 5), (std::array<std::int64_t, 6>{0, 0, 60, 100, 79, 119}));
        EXPECT_EQ(region(576), (std::array<std::int64_t, 6>{0, 0, 620, 340, 639, 359}));
        // The first slot after the cells is still zeroed once loading is done.
        EXPECT_EQ(region(577), (std::array<std::int64_t, 6>{}));
        EXPECT_EQ(region(877), (std::array<std::int64_t, 6>{1, 0, 0, 351, 639, 479}));
      },
      false);
}

TEST_F(CombatScreen, AnArchiveThatCannotBeReadStopsTheLoadingBeforeTheMouseRegions) {
  onScreen(
      nullptr,
      [&] {
        // Taking away one archive fails the load midway, so the checks below can fix what comes
        // before that point and what comes after it.
        std::filesystem::remove(dir / "CMBTMISL.LBX");
        // Called directly because the failed result itself is examined, down to the archive's name
        // in its text.
        auto r = combatScreenLoad(*g);
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().text().find("CMBTMISL.LBX"), std::string::npos) << r.error().text();
        // A failed load leaves the record partly filled: the work bitmaps exist, while the regions
        // and the buttons are still missing.
        EXPECT_EQ(scr().drawShipBitmap.Width, 98) << "the work bitmaps are made";
        EXPECT_TRUE(scr().mouseGrid.empty());
        EXPECT_FALSE(scr().specialsBtn) << "nothing after the failure is loaded";
      },
      false);
}

// Ships of one side share a picture by number; the other side's ship of
// the same number is loaded again in its own colours; picture 44 is a
// monster's.
TEST_F(CombatScreen, EachSideIsRecolouredIntoItsOwnRange) {
  onScreen(
      nullptr,
      [&] {
        // Records 1 and 2 agree in side and number, record 3 differs only in side, record 4 has
        // the monster number and record 5 a second number on the other side.
        ship(1, 0, 0);
        ship(2, 0, 0);
        ship(3, 1, 0);
        ship(4, 0, 44);
        ship(5, 1, 1);
        load();
        ASSERT_TRUE(combatScreenRemaps(*g, {}));
        ASSERT_TRUE(combatShipPictures(*g));
        EXPECT_EQ(recordPicture(*g, 1), recordPicture(*g, 2));
        EXPECT_NE(recordPicture(*g, 1), recordPicture(*g, 3));
        // Sharing happens between the entries: records 1 and 2 hold the same pointer but still
        // have an entry each.
        EXPECT_EQ(scr().shipPics.size(), 5u) << "one entry a record";
        EXPECT_TRUE(pixelsIn(*recordPicture(*g, 1), 32, 63));
        EXPECT_TRUE(pixelsIn(*recordPicture(*g, 3), 96, 127));
        EXPECT_TRUE(pixelsIn(*recordPicture(*g, 5), 96, 127));
        auto monster = picture(*g, "MONSTER.LBX", 25);
        ASSERT_TRUE(monster);
        EXPECT_EQ(recordPicture(*g, 4)->Width, (*monster)->Width);
        // The archive is read as blocks of 45 entries a colour, and entry 44 of a block carries
        // that colour's palette. The attacker's goes to palette index 32 and the defender's to 96,
        // where the recoloured pixels point.
        auto attPal = picture(*g, "CMBTSHP.LBX", kAttColour * 45 + 44);
        auto defPal = picture(*g, "CMBTSHP.LBX", kDefColour * 45 + 44);
        ASSERT_TRUE(attPal && defPal);
        EXPECT_TRUE(paletteHolds(e(), 32, **attPal));
        EXPECT_TRUE(paletteHolds(e(), 96, **defPal));
        // Fighters use only the first 16 colours of their side's range of 32.
        for (const auto& f : scr().fighter[0]) ASSERT_TRUE(f && pixelsIn(*f, 32, 47));
        for (const auto& f : scr().fighter[1]) ASSERT_TRUE(f && pixelsIn(*f, 96, 111));
        EXPECT_FALSE(scr().fighter[2][0]);
        EXPECT_EQ(engine::GlassRemap(e()), scr().shieldRemap->tables)
            << "the shield remap is current";
        // A slot past the list, or none, gives no picture.
        tsp(*g, 1).set32(tsPictureSlot, 99);
        EXPECT_FALSE(recordPicture(*g, 1));
        tsp(*g, 1).set32(tsPictureSlot, 0);
        EXPECT_FALSE(recordPicture(*g, 1));
      },
      false);
}

// A ship that changed hands is drawn in its builder's pictures moved into
// its present side's range, loaded fresh each time.
TEST_F(CombatScreen, ACapturedShipShowsItsBuildersPictureInItsNewSidesColours) {
  onScreen(
      nullptr,
      [&] {
        ship(1, 0, 0);
        // Record 2 was built by side 0 and now fights for side 1, record 3 the other way round, so
        // both directions of the move are covered.
        tship captured = ship(2, 1, 0);
        captured.set8(tsBuilder, 0);
        tship taken = ship(3, 0, 1);
        taken.set8(tsBuilder, 1);
        load();
        ASSERT_TRUE(combatShipPictures(*g));
        for (const auto& [rec, lo] : {std::pair{2, 96}, {3, 32}}) {
          auto p = combatShipPicture(*g, rec);
          ASSERT_TRUE(p && *p);
          // The result must be a picture of its own: recolouring the stored one in place would
          // also change other records that share it.
          EXPECT_NE(*p, recordPicture(*g, rec)) << rec;
          EXPECT_TRUE(pixelsIn(**p, lo, lo + 31)) << rec;
        }
        // Record 1 still belongs to its builder, so the stored pointer itself comes back.
        auto own = combatShipPicture(*g, 1);
        ASSERT_TRUE(own);
        EXPECT_EQ(*own, recordPicture(*g, 1));
      },
      false);
}

// The radar map's planet and the defended planet's pictures by battle.
TEST_F(CombatScreen, TheDefendersPlanetPicturesFollowTheBattlesPlace) {
  onScreen(
      nullptr,
      [&] {
        struct Case {
          const char* name;
          int def, size;  // size -1: open space
          int mapEntry;   // -1: none
        };
        // The radar entry is 54 + 4 * colour + size. The second case gives 54 + 8 + 2 = 64
        // although there is no colony; a colony of size 0 has no entry at all.
        const Case cases[] = {
            {"open space, an empire defends", 1, -1, -1},
            {"open space, the Veydrans defend", 8, -1, 2 * 4 + 2 + 54},
            {"a colony of size 0", 1, 0, -1},
            {"a colony of size 3", 1, 3, kDefColour * 4 + 3 + 54},
        };
        for (const Case& c : cases) {
          SCOPED_TRACE(c.name);
          // Each case starts from a fresh record and no colony, or the pictures of the case before
          // could satisfy the checks.
          g->tc->scr.reset();
          g->tc->def = static_cast<std::int16_t>(c.def);
          g->tc->colony = -1;
          if (c.size >= 0) colony(c.size, 2);
          load();
          if (c.size >= 0) ASSERT_TRUE(loadCombatColonyPicture(*g, 0));
          ASSERT_TRUE(combatShipPalette(*g, c.def));
          if (c.mapEntry < 0) {
            EXPECT_FALSE(scr().mapPlanet);
          } else {
            ASSERT_TRUE(scr().mapPlanet);
            auto plain = picture(*g, "COMBAT.LBX", c.mapEntry);
            ASSERT_TRUE(plain);
            // Recolouring changes the pixels, so the picture is matched to its archive entry by
            // width alone.
            EXPECT_EQ(scr().mapPlanet->Width, (*plain)->Width);
            EXPECT_TRUE(pixelsIn(*scr().mapPlanet, 96, 111)) << "80..95 moved to 96..111";
          }
          if (c.size < 0) {
            EXPECT_FALSE(scr().planet);
          } else if (c.size == 0) {
            // At size 0 both pointers name one picture. Above it they part: for size 3, planet is
            // entry 15 and planet2 stays entry 12.
            EXPECT_EQ(scr().planet2, scr().planet);
          } else {
            auto first = picture(*g, "CMBTPLNT.LBX", 12);
            auto sized = picture(*g, "CMBTPLNT.LBX", 12 + c.size);
            ASSERT_TRUE(first && sized);
            EXPECT_EQ(scr().planet->Width, (*sized)->Width);
            EXPECT_EQ(scr().planet2->Width, (*first)->Width);
          }
        }
      },
      false);
}

TEST_F(CombatScreen, TheRemapsBuiltFollowTheBattlesWeaponsAndPlace) {
  onScreen(
      nullptr,
      [&] {
        struct Case {
          const char* name;
          combatEffects fx;
          int building42;
          std::array<bool, 7> built;  // shield, pulsar, warp core, tractor, bhg, web, converter
        };
        // Shield, pulsar and warp core remaps are expected whatever the flags. The last case has
        // no flag set and still gets the converter, because building 42 on the colony is enough.
        const Case cases[] = {
            {"none", {}, 0, {true, true, true, false, false, false, false}},
            {"the Veydrans' home",
             {false, true, false, true, false, false},
             0,
             {true, true, true, false, true, false, false}},
            {"all",
             {true, true, true, true, true, true},
             0,
             {true, true, true, true, true, true, true}},
            {"a colony with building 42", {}, 1, {true, true, true, false, false, false, true}},
        };
        for (const Case& c : cases) {
          SCOPED_TRACE(c.name);
          g->tc->scr.reset();
          colony(2, 1);
          // Written in every case, zero included, so that the building's effect is tied to the one
          // case that names it.
          g->state->Colonies[0].Buildings[42] = static_cast<std::uint8_t>(c.building42);
          load();
          ASSERT_TRUE(combatScreenRemaps(*g, c.fx));
          const combatScreen& s = scr();
          const std::array<bool, 7> built = {
              s.shieldRemap.has_value(),   s.pulsarRemap.has_value(), s.warpCoreRemap.has_value(),
              s.tractorRemap.has_value(),  s.bhgRemap.has_value(),    s.plasmaWebRemap.has_value(),
              s.converterRemap.has_value()};
          EXPECT_EQ(built, c.built);
          EXPECT_EQ(s.darkenPlasma != nullptr, c.fx.darkening);
          EXPECT_EQ(s.tractorPic != nullptr, c.fx.tractor);
          // Palette entries 144 to 175 must be black after the remaps in every case; a sum of 0
          // means that all three channels are 0.
          for (int k = 144; k <= 175; ++k) {
            const engine::Color& p = e().V.Palette[static_cast<std::size_t>(k)];
            ASSERT_EQ(p.R + p.G + p.B, 0) << k;
          }
        }
      },
      false);
}

// The shield remap's tints: entry k of its glass table.
TEST_F(CombatScreen, TheShieldRemapTintsRiseByEntry) {
  onScreen(
      nullptr,
      [&] {
        load();
        ASSERT_TRUE(combatScreenRemaps(*g, {}));
        const auto& glass = scr().shieldRemap->fontGlass;
        for (int k : {1, 7, 15}) {
          // Four bytes an entry: entry 7 starts at byte 28 and holds 41, 27, 44 and 63. The first
          // three rise with k, the fourth is constant.
          const auto* rec = &glass[static_cast<std::size_t>(4 * k)];
          EXPECT_EQ(rec[0], 3 * k + 20) << k;
          EXPECT_EQ(rec[1], 2 * k + 13) << k;
          EXPECT_EQ(rec[2], 2 * k + 30) << k;
          EXPECT_EQ(rec[3], 63) << k;
        }
      },
      false);
}

TEST_F(CombatScreen, TheEffectFlagsComeFromTheShipsMountsAndSpecials) {
  onScreen(
      nullptr,
      [&] {
        ship(1, 0, 0);
        // Weapon 37 sits in mount 3, so the search has to go past a ship's first mounts to raise
        // blackHole.
        ship(2, 1, 0).set16(tw(3) + mountWeapon, 37);
        tship skipped = ship(3, 1, 0);
        skipped.set16(tw(0) + mountWeapon, 38);
        // A record with ship index -1 is passed over, so its weapon 38 must raise no flag.
        skipped.set16(tsShipIndex, -1);
        tsp(*g, 0).set16(tw(0) + mountWeapon, 39);  // the planet's record is not looked at
        const combatEffects fx = combatEffectFlags(*g);
        EXPECT_TRUE(fx.blackHole);
        EXPECT_FALSE(fx.converter);
        EXPECT_FALSE(fx.tractor);
        EXPECT_FALSE(fx.plasmaWeb);
      },
      false);
}

TEST_F(CombatScreen, ClosingPutsBackTheGlassAndTheRedrawOfTheScreenLeft) {
  onScreen(
      nullptr,
      [&] {
        ASSERT_TRUE(loadGalaxyMapPictures(*g));
        int redraws = 0;
        // The counter stands in for the redraw of the screen left behind. It is a local captured
        // by reference, so the function must not run after this body returns.
        e().f.AssignAutoFunction(
            [&redraws]() -> Result<void> {
              ++redraws;
              return {};
            },
            3);
        const engine::GlassBlock before = engine::SaveGlassRemapBlock(e());
        ship(1, 0, 0);
        ship(2, 1, 0);
        load();
        ASSERT_TRUE(combatScreenRemaps(*g, {true, true, true, true, true, true}));
        ASSERT_TRUE(combatShipPictures(*g));
        // The tables must really have changed here, or finding the old ones after closing would
        // prove nothing.
        ASSERT_NE(engine::GlassRemap(e()), before.tables);
        ASSERT_TRUE(combatScreenClose(*g));
        EXPECT_EQ(engine::GlassRemap(e()), before.tables);
        ASSERT_TRUE(e().f.GetAutoFunction());
        // Running the restored function once and counting 1 shows that it is the function set
        // above, and that it did not run while the combat screen held its place.
        ASSERT_TRUE(e().f.GetAutoFunction().Run());
        EXPECT_EQ(redraws, 1);
      },
      false);
}

}  // namespace
}  // namespace starmantle::game
