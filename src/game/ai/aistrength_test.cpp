#include <gtest/gtest.h>

#include <set>

#include "game/ai/ai_fixture_test.h"
#include "game/ai/services.h"
#include "game/core/exe_image.h"
#include "game/turn/turn.h"

namespace starmantle::game {
namespace {

// The fake weapons: weapon w does 10 w damage, every fifth is a missile
// (kind 1), the others beams (kind 0). Nobody knows any technology, so the
// target's drive gives a defence of 20 and a beam's factor is 30.
TEST_F(AiTest, StrengthAgainstShips) {
  struct Case {
    const char* name;
    int weapon, working, mods, designShield, shield, hits, attackPick;
    std::uint32_t want;
  };
  const Case cases[] = {
      {"no weapons", 0, 0, 0, 0, 0, 100, 0, 0},
      {"every hit absorbed: 0, not 1", 10, 2, 0, 0, 100, 100, 0, 0},
      {"missile, full hit points", 10, 2, 0, 0, 0, 100, 0, 200},
      {"40 hit points: factor 46", 10, 2, 0, 0, 0, 40, 0, 92},
      {"300 hit points: factor 150", 10, 2, 0, 0, 0, 300, 0, 300},
      {"a weak damaged ship keeps 1", 10, 1, 0, 0, 99, 40, 0, 1},
      {"mods 0x40 ignore the shield", 10, 2, 0x40, 0, 1000, 100, 0, 200},
      {"shield two above the best known: 80 %", 10, 2, 0, 2, 0, 100, 0, 160},
      {"beam at attack 0 against defence 20", 6, 1, 0, 0, 0, 100, 0, 18},
      {"beam with attack 60 over defence: limited to 100", 6, 1, 0, 0, 0, 100, 80, 60},
  };
  for (const Case& c : cases) {
    Ship& sh = warship(0, 0, 0, c.weapon, c.working);
    sh.Design.Weapons[0].Mods = static_cast<std::uint16_t>(c.mods);
    sh.Design.Shield = static_cast<std::uint8_t>(c.designShield);
    s.Players[0].Picks[7] = static_cast<std::int8_t>(c.attackPick);
    hits(0, c.hits);
    EXPECT_EQ(shipStrengthVsShield(g, 0, 1, c.shield), c.want) << c.name;
  }
}

TEST_F(AiTest, BombSlotsCountNothingAgainstShips) {
  g.exe->bytes(0x17F803 + 28 * 21 + 12, 1)[0] = 3;  // weapon 21, the default bomb
  for (int w : {29, 30}) {
    warship(0, 0, 0, w, 4);
    hits(0, 100);
    EXPECT_EQ(shipStrengthVsShips(g, 0, 1), 0u) << w;
  }
}

TEST_F(AiTest, MonsterShieldsAndDefence) {
  EXPECT_EQ(bestShipShieldValue(g, 8), 6);
  EXPECT_EQ(bestShipShieldValue(g, 9), 8);
  for (int o = 10; o <= 14; ++o) EXPECT_EQ(bestShipShieldValue(g, o), 0) << o;
  s.Players[1].AppStatus[31] = 3;  // shield class 2 absorbs 4
  EXPECT_EQ(bestShipShieldValue(g, 1), 4);
  s.Players[1].Picks[6] = -5;
  s.Players[1].Picks[29] = 1;
  EXPECT_EQ(baseGenericDcv(g, 1), 20 - 5 + 20);
  EXPECT_EQ(baseGenericDcv(g, 8), 5 * (6 + 4));  // drive 6 at combat speed 10
}

TEST_F(AiTest, PlanetaryStrengthsAndStealth) {
  warship(0, 0, 0, 10, 2);  // a missile of 100 against shields 0, 5, 10, 15
  hits(0, maxShipHits(g, 0) / 2);
  const auto v = planetaryShieldStrengths(g, 0);
  const int most = maxShipHits(g, 0);
  const int now = currentShipHits(g, 0);
  EXPECT_EQ(v[0], 200 * now / most);
  EXPECT_EQ(v[3], 170 * now / most);

  // The strengths worked out with a ship's parts are those asked alone, for
  // every mix of beams, missiles, stand-ins and armour damage.
  Ship& mixed = warship(1, 0, 0, 6, 3);
  mixed.Design.Weapons[1] = mixed.Design.Weapons[0];
  mixed.Design.Weapons[1].Weapon = 31;  // stands in for the best point defence
  mixed.Design.Weapons[2] = mixed.Design.Weapons[0];
  mixed.Design.Weapons[2].Weapon = 15;
  mixed.Design.Weapons[2].Mods = 0x42;
  for (const auto& [structure, armor] : {std::pair{0, 0}, {5, 3}, {0, 7}}) {
    mixed.StructureDamage = static_cast<std::int16_t>(structure);
    mixed.ArmorDamage = static_cast<std::int16_t>(armor);
    std::array<std::uint16_t, 4> bombs{};
    const shipStrengthParts parts = prepareShipStrength(g, 1, nullptr, &bombs);
    EXPECT_EQ(bombs, planetaryShieldStrengths(g, 1)) << structure << " " << armor;
    EXPECT_EQ(finishShipStrength(parts, baseGenericDcv(g, 1), 3), shipStrengthVsShield(g, 1, 1, 3));
  }

  Ship& sh = s.Ships[0];
  EXPECT_FALSE(shipHasStealthDevice(s, 0));
  sh.Design.Specials[0] = 0x40;
  EXPECT_TRUE(shipHasStealthDevice(s, 0));
  sh.DamagedSpecials[0] = 0x40;
  EXPECT_FALSE(shipHasStealthDevice(s, 0)) << "a damaged device does not hide";
}

// The table of warship strengths works a ship out once for those alike in
// all it rests on: a ship differing in any one of these keeps its own.
TEST_F(AiTest, WarshipsAlikeButForOneThingKeepTheirOwnStrengths) {
  star(0, 0, 0);
  Ship& first = warship(0, 0, 0, 10, 2);
  first.Design.Weapons[1] = first.Design.Weapons[0];
  first.Design.Weapons[1].Weapon = 6;  // a beam, which the attack bonus weighs
  first.Design.Weapons[1].Working = 3;
  first.Design.Weapons[1].Count = 3;
  hits(0, maxShipHits(g, 0) / 2);
  const Ship model = first;
  const std::pair<const char*, void (*)(Ship&)> changes[] = {
      {"the same", [](Ship&) {}},
      {"structure damage", [](Ship& sh) { ++sh.StructureDamage; }},
      {"armour damage", [](Ship& sh) { sh.ArmorDamage = 2; }},
      {"crew", [](Ship& sh) { sh.CrewLevel = 3; }},
      {"a slot's working weapons", [](Ship& sh) { sh.Design.Weapons[1].Working = 1; }},
      {"a slot's modifications", [](Ship& sh) { sh.Design.Weapons[0].Mods = 0x02; }},
      {"a slot's ammunition", [](Ship& sh) { sh.Design.Weapons[0].Ammo = 2; }},
      {"the shield", [](Ship& sh) { sh.Design.Shield = 2; }},
      {"the armour", [](Ship& sh) { sh.Design.Armor = 1; }},
      {"the computer", [](Ship& sh) { sh.Design.Computer = 2; }},
      {"the owner", [](Ship& sh) { sh.Owner = 1; }},
  };
  int i = 1;
  for (const auto& [name, change] : changes) {
    Ship& sh = at(i, 0, 0);
    sh = model;
    change(sh);
    ++i;
  }
  ai().clear(shipStrengths);
  ai().clear(shipNebulaStrengths);
  ai().clear(shipPlanetStrengths);
  aiShipStrengthsAndEnroute(g);
  std::set<std::uint16_t> seen;
  for (int k = 0; k < i; ++k) {
    const char* name = k == 0 ? "the model" : changes[k - 1].first;
    const int target = s.Ships[static_cast<std::size_t>(k)].Owner == 0 ? 1 : 0;
    const auto v = ai().u16(aiArena::at(shipStrengths) + k * 16 + target * 2);
    EXPECT_EQ(v, shipStrengthVsShips(g, k, target)) << name;
    EXPECT_EQ(ai().u16(aiArena::at(shipNebulaStrengths) + k * 16 + target * 2),
              shipStrengthVsShield(g, k, target, 0))
        << name;
    const auto bombs = planetaryShieldStrengths(g, k);
    for (int j = 0; j < 4; ++j)
      EXPECT_EQ(ai().u16(aiArena::at(shipPlanetStrengths) + k * 8 + j * 2),
                bombs[static_cast<std::size_t>(j)])
          << name << " against planetary shield " << j;
    seen.insert(static_cast<std::uint16_t>(v));
  }
  EXPECT_GE(seen.size(), 5u) << "the changes should tell the ships apart";
}

// An analysis takes the strengths of a ship alike to one the last analysis
// worked out from there: each thing they rest on, changed between two
// analyses, must show in the next one's tables.
TEST_F(AnalysisTest, StrengthsKeptFromTheLastAnalysisFollowAllTheyRestOn) {
  // Weapon 7 a point defence and weapon 8 a bomb, each known by its own
  // application (weapon records of 28 bytes: application at 10, kind at
  // 12, flags at 26).
  const auto weaponField = [&](int w, int at) { return g.exe->bytes(0x17F803 + 28 * w + at, 2); };
  weaponField(7, 10)[0] = 100;
  weaponField(7, 10)[1] = 0;
  weaponField(7, 26)[0] |= 4;
  weaponField(8, 10)[0] = 101;
  weaponField(8, 10)[1] = 0;
  weaponField(8, 12)[0] = 3;
  g.exe->bytes(0x17FD32, 1)[0] = 0;  // no miniaturisation needed

  Ship& mine = warship(0, 0, 0, 6, 3);  // beams, which attack and defence weigh
  const save::WeaponSlot beam = mine.Design.Weapons[0];
  mine.Design.Weapons[1] = beam, mine.Design.Weapons[1].Weapon = 31;  // the best point defence
  mine.Design.Weapons[2] = beam, mine.Design.Weapons[2].Weapon = 29;  // the best bomb
  mine.Design.Weapons[3] = beam, mine.Design.Weapons[3].Weapon = 10;  // missiles
  mine.Design.Shield = 2;  // above the best known: 80 %
  hits(0, maxShipHits(g, 0) / 2);
  warship(1, 0, 0, 6, 3);  // the same ship, alike
  s.Ships[1] = s.Ships[0];
  warship(2, 1, 1, 12, 2);

  // What each ship meets each other empire with, worked out alone.
  struct strengths {
    std::uint32_t v, inNebula;
    std::array<std::uint16_t, 4> bombs;
    bool operator==(const strengths&) const = default;
  };
  const auto plain = [&](int k) {
    const int target = s.Ships[static_cast<std::size_t>(k)].Owner == 0 ? 1 : 0;
    return strengths{shipStrengthVsShips(g, k, target), shipStrengthVsShield(g, k, target, 0),
                     planetaryShieldStrengths(g, k)};
  };
  const auto analysed = [&](int k) {
    const int target = s.Ships[static_cast<std::size_t>(k)].Owner == 0 ? 1 : 0;
    strengths r{ai().u16(aiArena::at(shipStrengths) + k * 16 + target * 2),
                ai().u16(aiArena::at(shipNebulaStrengths) + k * 16 + target * 2),
                {}};
    for (int j = 0; j < 4; ++j)
      r.bombs[static_cast<std::size_t>(j)] =
          ai().u16(aiArena::at(shipPlanetStrengths) + k * 8 + j * 2);
    return r;
  };
  using change = void (*)(State&);
  const std::pair<const char*, change> changes[] = {
      {"nothing", [](State&) {}},
      {"structure damage", [](State& st) { st.Ships[0].StructureDamage += 3; }},
      {"armour damage", [](State& st) { st.Ships[0].ArmorDamage = 2; }},
      {"crew", [](State& st) { st.Ships[0].CrewLevel = 3; }},
      {"a slot's working weapons", [](State& st) { st.Ships[0].Design.Weapons[0].Working = 1; }},
      {"a slot's modifications", [](State& st) { st.Ships[0].Design.Weapons[3].Mods = 0x02; }},
      {"the design's shield", [](State& st) { st.Ships[0].Design.Shield = 3; }},
      {"the computer", [](State& st) { st.Ships[0].Design.Computer = 2; }},
      {"the owner's attack pick", [](State& st) { st.Players[0].Picks[7] = 30; }},
      {"the owner's best shield", [](State& st) { st.Players[0].AppStatus[31] = 3; }},
      {"the owner's best point defence", [](State& st) { st.Players[0].AppStatus[100] = 3; }},
      {"the owner's best bomb", [](State& st) { st.Players[0].AppStatus[101] = 3; }},
      {"the target's defence", [](State& st) { st.Players[1].Picks[6] = 10; }},
      {"the target's shield", [](State& st) { st.Players[1].AppStatus[31] = 3; }},
  };
  computeAIData(g);
  deallocateAIData(g);
  for (const auto& [name, changeIt] : changes) {
    const strengths before = plain(0);
    changeIt(s);
    if (std::string_view(name) != "nothing") EXPECT_NE(plain(0), before) << name << " counts";
    computeAIData(g);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(analysed(k), plain(k)) << name << ", ship " << k;
    deallocateAIData(g);
  }
}

}  // namespace
}  // namespace starmantle::game
