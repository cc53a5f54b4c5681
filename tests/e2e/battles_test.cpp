// The battle phase of one turn, played by the program: the computer
// players' battles, discoveries and eliminations, and the beaten colonies
// (the testkit's saves, in slot 6 of the test's own game directory), and
// the human's battles (SAVE3.GAM, and a variant whose home is attacked),
// where the popups and the combat screen are answered over the remote
// control (the shared helper closes the defence popup and clicks AUTO).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "gfx/picture.h"
#include "host/screen.h"
#include "lbx/archive.h"
#include "program.h"
#include "save/file.h"
#include "save/records.h"
#include "testkit/colony_battles.h"
#include "testkit/computer_battles.h"
#include "testkit/human_battles.h"
#include "testkit/save_writer.h"

namespace starmantle::e2e {
namespace {

// One turn of the slot on the directory, quit through the game menu; the
// run's standard error, or the failure.
struct OneTurn {
  std::string failure;
  std::string err;
};

OneTurn playOneTurn(const fs::path& game, const std::string& slot, std::uint32_t next) {
  Running program({"-headless", "-game", game.string(), "-control", ":0", "-load", slot});
  auto port = controlPort(program);
  if (!port) return {"no control port", program.err()};
  Player p(*port);
  if (!p.waitScreen("main")) return {"no main screen", program.err()};
  p.key("t");
  if (!untilTurnEnds(p, next)) return {"no main screen after the turn", program.err()};
  if (!program.waitForLine("starmantle: main screen: stardate " + std::to_string(next)))
    return {"the turn did not end", program.err()};
  if (!p.waitScreen("main")) return {"no main screen after the turn", program.err()};
  p.key("g");
  if (!p.waitField("Q")) return {"no game menu", program.err()};
  p.key("q");
  if (!p.waitField("Y")) return {"no quit question", program.err()};
  p.key("y");
  if (program.wait() != 0) return {"exit status not 0", program.err()};
  return {"", program.err()};
}

bool logged(const std::string& err, const std::string& line) {
  return err.find("starmantle: " + line) != std::string::npos;
}

TEST(Battles, ComputerPlayersFightFindAndAnEmpireOfOutpostsIsEliminated) {
  TempDir a, b, variant;
  const Bytes battles = testkit::computerBattles();
  for (const TempDir* d : {&a, &b, &variant}) {
    ASSERT_TRUE(fakegame::write(d->path()));
    ASSERT_TRUE(base::writeFileAtomic(d->path() / "SAVE6.GAM", battles));
  }
  // The same game with a special that brings no BC at star 1.
  Bytes save = battles;
  {
    auto f = save::File::Parse(save);
    ASSERT_TRUE(f);
    std::array<save::Star, 72> stars{};
    ASSERT_TRUE(f->DecodeBlock("star", stars));
    stars[testkit::kSpecialStar].Special = 8;
    testkit::SaveBuilder sb;
    sb.mutableBytes() = save;
    sb.record("star", testkit::kSpecialStar, stars[testkit::kSpecialStar]);
    save = sb.bytes();
  }
  ASSERT_TRUE(base::writeFileAtomic(variant.path() / "SAVE6.GAM", save));

  const OneTurn first = playOneTurn(a.path(), "6", 35101);
  ASSERT_EQ(first.failure, "") << withoutExeDataLines(first.err);
  EXPECT_FALSE(logged(first.err, "Defense_Colony_Selection_Popup_")) << "the human fights nowhere";
  EXPECT_FALSE(logged(first.err, "Defense_Selection_Popup_"));
  EXPECT_FALSE(logged(first.err, "Player_Attacked_Popup_"));
  const OneTurn second = playOneTurn(b.path(), "6", 35101);
  ASSERT_EQ(second.failure, "") << withoutExeDataLines(second.err);
  const OneTurn other = playOneTurn(variant.path(), "6", 35101);
  ASSERT_EQ(other.failure, "") << withoutExeDataLines(other.err);

  auto bytesA = base::readFile(a.path() / "SAVE10.GAM");
  auto bytesB = base::readFile(b.path() / "SAVE10.GAM");
  ASSERT_TRUE(bytesA && bytesB);
  EXPECT_TRUE(*bytesA == *bytesB) << "the same seed and save give the same turn";

  SavedGame got, without;
  ASSERT_EQ(decodeSave(*bytesA, got), "");
  ASSERT_EQ(readAutosave(variant.path(), without), "");
  const int p = testkit::kFinder;
  EXPECT_EQ(got.stars[testkit::kSpecialStar].Special, 50 + p);
  EXPECT_EQ(without.stars[testkit::kSpecialStar].Special, 80 + p);
  EXPECT_EQ(got.players[p].BC, without.players[p].BC + 50);

  EXPECT_EQ(got.players[testkit::kOutpostEmpire].Eliminated, 1);
  EXPECT_EQ(got.colonies[testkit::kOutpostColony].Owner, -1);
  auto f = save::File::Parse(*bytesA);
  ASSERT_TRUE(f);
  std::array<std::array<std::uint8_t, 9>, 36> events{};
  ASSERT_TRUE(f->DecodeBlock("event_data", events));
  EXPECT_EQ(events[29][0], testkit::kOutpostEmpire);
  EXPECT_NE(events[29][1], 0);
}

TEST(Battles, TheHumanDeclinesItsTargetAndItsDefendedHomeIsLeftAlone) {
  TempDir game;
  ASSERT_TRUE(fakegame::write(game.path()));
  const OneTurn run = playOneTurn(game.path(), "3", 35018);
  ASSERT_EQ(run.failure, "") << withoutExeDataLines(run.err);
  // At empire 1's home the human is asked for a target and closes the
  // popup, so it is not asked there again.
  SavedGame saved;
  ASSERT_EQ(readAutosave(game.path(), saved), "");
  EXPECT_EQ(saved.stars[testkit::kHumanBattleStar].IgnoreCombat & 1, 1);
  // The human's home has a star base and a missile base: empire 1's fleet
  // there is too weak to attack it, must retreat from the enemy colony,
  // cannot make the way home and is lost, which empire 1 is told.
  EXPECT_FALSE(logged(run.err, "Player_Attacked_Popup_")) << withoutExeDataLines(run.err);
  for (const int i : testkit::kComputerFleet) {
    const save::Ship& sh = saved.ships[static_cast<std::size_t>(i)];
    EXPECT_FALSE(sh.Owner == 1 && sh.Status == 0) << i;
  }
  bool told = false;
  for (const auto& m : saved.share(1))
    told = told || (m[0] == 14 && m[2] == testkit::kComputerBattleStar && m[4] == 2);
  EXPECT_TRUE(told) << "empire 1's two ships lost at the human's home";
  EXPECT_EQ(saved.colonies[0].Owner, 0) << "the human keeps its colony";
}

// SAVE3.GAM with empire 1's fleet armed to attack the human's defended
// home: ship 2 (with the officer) a large hull of beams and loaded
// missiles, ship 3 a small hull of beams, both firing all round. One of the
// human's warships (kHomeGuard, hull size 3 with beams) stays home with an
// officer (kGuardOfficer).
constexpr int kHomeGuard = 6;
constexpr int kGuardOfficer = 41;
Bytes armedAttackOnTheHome(int guardWeapon = 12) {
  Bytes save = testkit::humanBattles(testkit::kSave3Battles);
  auto f = save::File::Parse(save);
  if (!f) return {};
  std::array<save::Ship, 500> ships{};
  std::array<save::Leader, 67> leaders{};
  std::array<save::Star, 72> stars{};
  if (!f->DecodeBlock("ship", ships) || !f->DecodeBlock("leaders", leaders) ||
      !f->DecodeBlock("star", stars))
    return {};
  testkit::SaveBuilder sb;
  sb.mutableBytes() = save;
  save::Ship& guard = ships[kHomeGuard];
  guard.Location = testkit::kComputerBattleStar;
  guard.X = stars[testkit::kComputerBattleStar].X;
  guard.Y = stars[testkit::kComputerBattleStar].Y;
  guard.Officer = kGuardOfficer;
  auto& gd = guard.Design;
  gd.Size = 3;
  gd.Armor = 2;
  gd.Shield = 2;
  gd.Drive = 1;
  gd.CombatSpeed = 6;
  gd.Weapons[0] = {static_cast<std::int16_t>(guardWeapon), 4, 4, 16, 0, 0};
  sb.record("ship", kHomeGuard, guard);
  save::Leader& l = leaders[kGuardOfficer];
  l.Type = 0;
  l.Owner = 0;
  l.Status = 1;
  l.Location = kHomeGuard;
  l.ETA = 0;
  sb.record("leaders", kGuardOfficer, l);
  for (const int i : testkit::kComputerFleet) {
    save::Ship& sh = ships[static_cast<std::size_t>(i)];
    auto& d = sh.Design;
    d.Size = i == testkit::kComputerFleet[0] ? 4 : 0;
    d.Drive = 1;
    d.CombatSpeed = 6;
    d.Weapons = {};
    d.Weapons[0] = {17, 6, 6, 16, 0, 0};
    if (d.Size == 4) d.Weapons[1] = {20, 4, 4, 16, 0, 3};
    sb.record("ship", static_cast<std::size_t>(i), sh);
  }
  return sb.bytes();
}

// Empire 1 attacks the human's home, which is defended on the grid (the
// human's side handed to the computer with AUTO on the combat screen);
// twice from the same save: the same autosave, with the battle written
// back.
TEST(Battles, AnAttackOnTheHumansHomeIsFoughtAndWrittenBackTheSameTwice) {
  const Bytes save = armedAttackOnTheHome();
  ASSERT_FALSE(save.empty());
  TempDir a, b;
  for (const TempDir* d : {&a, &b}) {
    ASSERT_TRUE(fakegame::write(d->path()));
    ASSERT_TRUE(base::writeFileAtomic(d->path() / "SAVE3.GAM", save));
  }
  const OneTurn first = playOneTurn(a.path(), "3", 35018);
  ASSERT_EQ(first.failure, "") << withoutExeDataLines(first.err);
  const OneTurn second = playOneTurn(b.path(), "3", 35018);
  ASSERT_EQ(second.failure, "") << withoutExeDataLines(second.err);
  auto bytesA = base::readFile(a.path() / "SAVE10.GAM");
  auto bytesB = base::readFile(b.path() / "SAVE10.GAM");
  ASSERT_TRUE(bytesA && bytesB);
  EXPECT_TRUE(*bytesA == *bytesB) << "the same seed and save give the same battle";

  SavedGame got, before;
  ASSERT_EQ(decodeSave(*bytesA, got), "");
  ASSERT_EQ(decodeSave(save, before), "");
  // The defences won: every ship that fought was destroyed and its record
  // freed, and both empires count higher war losses against each other.
  for (const int i : {testkit::kComputerFleet[0], testkit::kComputerFleet[1], kHomeGuard})
    EXPECT_EQ(got.ships[static_cast<std::size_t>(i)].Status, 5) << i;
  EXPECT_GT(got.players[1].WarLosses[0], before.players[1].WarLosses[0]);
  EXPECT_GT(got.players[0].WarLosses[1], before.players[0].WarLosses[1]);
  // Empire 1's officer could escape (application 179), but no ship of its
  // empire came through: it died. The human keeps its colony.
  EXPECT_EQ(got.leaders[testkit::kFleetOfficer].Status, -2);
  EXPECT_EQ(got.colonies[0].Owner, 0);
}

// The colours of a banner's side palette in the fakegame (a ramp of 32 to
// the banner's colour), as the screen shows them.
std::set<std::uint32_t> bannerRamp(int colour) {
  static constexpr std::array<std::array<int, 3>, 8> kBanner = {{{63, 10, 6},
                                                                 {8, 60, 12},
                                                                 {10, 24, 62},
                                                                 {62, 58, 8},
                                                                 {60, 10, 58},
                                                                 {8, 58, 60},
                                                                 {62, 34, 6},
                                                                 {40, 8, 62}}};
  const auto vga = [](int v) { return static_cast<std::uint32_t>((v * 4) | (v / 16)); };
  std::set<std::uint32_t> out;
  const auto& base = kBanner[static_cast<std::size_t>(colour & 7)];
  for (int i = 0; i < 32; ++i) {
    std::uint32_t rgb = 0;
    for (int c : base) rgb = rgb << 8 | vga(c * (12 + i) / 43);
    out.insert(rgb);
  }
  return out;
}

// The human's defended home attacked (SAVE3.GAM with empire 1's fleet
// armed): after T the warning names the attacker and the place; then the
// combat screen waits for the human with AUTO offered; its shot shows the
// panel from y 351, and the view and the radar with both sides in their
// colour ranges (the attacker's 32..63, the defender's 96..127); AUTO
// plays the battle out and the game quits with its autosave.
TEST(Battles, TheHumansBattleIsFoughtOnTheCombatScreenAndPlayedOutByAuto) {
  const Bytes save = armedAttackOnTheHome();
  ASSERT_FALSE(save.empty());
  SavedGame before;
  ASSERT_EQ(decodeSave(save, before), "");
  TempDir game;
  ASSERT_TRUE(fakegame::write(game.path()));
  ASSERT_TRUE(base::writeFileAtomic(game.path() / "SAVE3.GAM", save));
  Running program({"-headless", "-game", game.path().string(), "-control", ":0", "-load", "3"});
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitScreen("main")) << program.err();
  p.key("t");
  // The human declines its own attack at empire 1's home; then the warning
  // that empire 1 attacks the human's home colony.
  ASSERT_TRUE(p.waitState("\"choose target\"")) << withoutExeDataLines(program.err());
  p.key("esc");
  ASSERT_TRUE(p.waitState("\"box\"")) << p.state() << withoutExeDataLines(program.err());
  auto warning = nlohmann::json::parse(p.state(), nullptr, false);
  ASSERT_TRUE(warning.is_object());
  const std::string text = warning.value("box", "");
  EXPECT_NE(text.find("The " + std::string(save::CString(before.players[1].RaceName)) + " attack"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(std::string(save::CString(before.stars[0].Name))), std::string::npos) << text;
  p.click(320, 240);
  ASSERT_TRUE(p.waitState("\"tactical combat\"")) << withoutExeDataLines(program.err());
  auto state = nlohmann::json::parse(p.state(), nullptr, false);
  ASSERT_TRUE(state.is_object());
  ASSERT_EQ(state.value("screen", ""), "tactical combat");
  ASSERT_TRUE(state.contains("options"));
  ASSERT_EQ(state["options"].size(), 1u);
  EXPECT_EQ(state["options"][0].value("label", ""), "AUTO");

  // The pointer rests at the screen's corner, so the view has scrolled
  // to the grid's corner; a press on the radar centres it on cell (40, 34),
  // between the human's ships and the attackers.
  p.click(560, 415);
  const std::string png = p.screenshot();
  auto shot = host::decodePNG(
      base::ByteSpan(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
  ASSERT_TRUE(shot);
  const auto at = [&](int x, int y) {
    const std::uint8_t* px = &shot->rgba[static_cast<std::size_t>((y * shot->width + x) * 4)];
    return static_cast<std::uint32_t>(px[0] << 16 | px[1] << 8 | px[2]);
  };
  // The panel's frame: colour 207 of palette 3 on its top row.
  constexpr std::uint32_t kPanelFrame = 207u << 16 | 8u << 8 | 154u;
  EXPECT_EQ(at(320, 351), kPanelFrame);
  EXPECT_NE(at(320, 350), kPanelFrame) << "the view ends above the panel";
  const std::set<std::uint32_t> attacker = bannerRamp(before.players[1].Color);
  const std::set<std::uint32_t> defender = bannerRamp(before.players[0].Color);
  // Both sides' ships in the view, above the panel.
  int inView[2] = {0, 0};
  for (int y = 0; y < 351; ++y)
    for (int x = 0; x < 640; ++x)
      for (int side = 0; side < 2; ++side)
        if ((side == 0 ? attacker : defender).contains(at(x, y))) ++inView[side];
  EXPECT_GT(inView[0], 0) << "the attacker's ships in the view";
  EXPECT_GT(inView[1], 0) << "the defender's ships in the view";
  // Both sides' marks on the radar, in their sides' colours.
  int onRadar[2] = {0, 0};
  for (int y = 364; y <= 466; ++y)
    for (int x = 500; x <= 621; ++x)
      for (int side = 0; side < 2; ++side)
        if ((side == 0 ? attacker : defender).contains(at(x, y))) ++onRadar[side];
  EXPECT_GT(onRadar[0], 0) << "the attacker on the radar";
  EXPECT_GT(onRadar[1], 0) << "the defender on the radar";

  p.click(state["options"][0].value("x", 0), state["options"][0].value("y", 0));
  ASSERT_TRUE(untilTurnEnds(p, 35018)) << withoutExeDataLines(program.err());
  EXPECT_EQ(quitThroughGameMenu(p, program), "");
  EXPECT_TRUE(fs::exists(game.path() / "SAVE10.GAM"));
}

// After T on SAVE3.GAM or a variant: the defence popup at empire 1's home
// offers its planets, the computer's colony named with its owner, and
// CLOSE; the colony is clicked, which starts the attack.
::testing::AssertionResult pickTheComputersColony(Player& p, const SavedGame& before) {
  if (!p.waitState("\"choose target\"")) return ::testing::AssertionFailure() << "no defence popup";
  auto state = nlohmann::json::parse(p.state(), nullptr, false);
  if (!state.is_object() || !state.contains("options"))
    return ::testing::AssertionFailure() << "no options: " << state.dump();
  const std::string owner = "(" + std::string(save::CString(before.players[1].RaceName)) + ")";
  const nlohmann::json* colony = nullptr;
  bool close = false;
  for (const auto& o : state["options"]) {
    const std::string label = o.value("label", "");
    if (label.find(owner) != std::string::npos) colony = &o;
    close = close || label == "CLOSE";
  }
  if (colony == nullptr || !close)
    return ::testing::AssertionFailure() << "no colony or no CLOSE: " << state.dump();
  p.click((*colony).value("x", 0), (*colony).value("y", 0));
  return ::testing::AssertionSuccess();
}

// Empire 1's home colony at the human's battle star.
constexpr int kComputersHome = 1;

// SAVE3.GAM: the human picks the computer's colony in the defence popup; its
// undefended colony is beaten, the colony combat popup left with CANCEL, so
// the star is not marked as declined and the colony stays empire 1's.
TEST(Battles, TheHumanPicksTheComputersColonyInTheDefencePopup) {
  TempDir game;
  ASSERT_TRUE(fakegame::write(game.path()));
  SavedGame before;
  auto bytes = base::readFile(game.path() / "SAVE3.GAM");
  ASSERT_TRUE(bytes);
  ASSERT_EQ(decodeSave(*bytes, before), "");
  Running program({"-headless", "-game", game.path().string(), "-control", ":0", "-load", "3"});
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitScreen("main")) << program.err();
  p.key("t");
  ASSERT_TRUE(pickTheComputersColony(p, before)) << withoutExeDataLines(program.err());
  ASSERT_TRUE(untilTurnEnds(p, 35018)) << withoutExeDataLines(program.err());
  EXPECT_EQ(quitThroughGameMenu(p, program), "");
  SavedGame saved;
  ASSERT_EQ(readAutosave(game.path(), saved), "");
  EXPECT_EQ(saved.stars[testkit::kHumanBattleStar].IgnoreCombat & 1, 0) << "the human attacked";
  EXPECT_EQ(saved.colonies[kComputersHome].Owner, 1);
}

// SAVE3.GAM with marines enough to take empire 1's home: three of the
// human's warships at star 1 refitted as transports (16 marines with the
// first), the colony down to 2 marines (and 1 militia of its population).
// Empire 1 has a second colony, at star 2 (its planet 5), so that losing
// its home does not end the game.
constexpr int kRefitted[] = {6, 7, 8};
constexpr int kSecondColony = 2, kSecondStar = 2, kSecondPlanet = 5;
Bytes invasionOfTheComputersHome() {
  Bytes save = testkit::humanBattles(testkit::kSave3Battles);
  auto f = save::File::Parse(save);
  if (!f) return {};
  std::array<save::Ship, 500> ships{};
  std::array<save::Colony, 250> colonies{};
  std::array<save::Planet, 360> planets{};
  std::array<save::Star, 72> stars{};
  if (!f->DecodeBlock("ship", ships) || !f->DecodeBlock("colony", colonies) ||
      !f->DecodeBlock("planet", planets) || !f->DecodeBlock("star", stars))
    return {};
  if (planets[kSecondPlanet].Star != kSecondStar || planets[kSecondPlanet].Colony != -1) return {};
  testkit::SaveBuilder sb;
  sb.mutableBytes() = save;
  for (const int i : kRefitted) {
    save::Ship& sh = ships[static_cast<std::size_t>(i)];
    sh.Design.Type = ships[testkit::kHumanTransport].Design.Type;
    sb.record("ship", static_cast<std::size_t>(i), sh);
  }
  save::Colony second = colonies[kComputersHome];
  second.Planet = kSecondPlanet;
  sb.record("colony", kSecondColony, second);
  planets[kSecondPlanet].Colony = kSecondColony;
  sb.record("planet", kSecondPlanet, planets[kSecondPlanet]);
  stars[kSecondStar].ColonyOwners |= 1 << 1;
  sb.record("star", kSecondStar, stars[kSecondStar]);
  sb.u16("NUM_COLONIES", kSecondColony + 1);
  colonies[kComputersHome].Marines = 2;
  sb.record("colony", kComputersHome, colonies[kComputersHome]);
  return sb.bytes();
}

// The human picks the computer's colony, chooses INVADE in the colony
// combat popup and clicks the ground combat replay through (the first
// click ends the battle, the next leaves); the rest of the turn's reports
// are answered, and G Q Y writes the autosave with the colony the human's.
TEST(Battles, TheHumanInvadesTheComputersColonyAndTheAutosaveHasItOwned) {
  const Bytes save = invasionOfTheComputersHome();
  ASSERT_FALSE(save.empty());
  SavedGame before;
  ASSERT_EQ(decodeSave(save, before), "");
  ASSERT_EQ(before.colonies[kComputersHome].Owner, 1);
  TempDir game;
  ASSERT_TRUE(fakegame::write(game.path()));
  ASSERT_TRUE(base::writeFileAtomic(game.path() / "SAVE3.GAM", save));
  Running program({"-headless", "-game", game.path().string(), "-control", ":0", "-load", "3"});
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitScreen("main")) << program.err();
  p.key("t");
  ASSERT_TRUE(pickTheComputersColony(p, before)) << withoutExeDataLines(program.err());
  ASSERT_TRUE(untilTurnEnds(p, 35018, "INVADE")) << withoutExeDataLines(program.err());
  EXPECT_EQ(quitThroughGameMenu(p, program), "");
  SavedGame saved;
  ASSERT_EQ(readAutosave(game.path(), saved), "");
  const save::Colony& taken = saved.colonies[kComputersHome];
  EXPECT_EQ(taken.Owner, 0);
  EXPECT_GE(taken.Marines, 1) << "the surviving marines hold the colony";
}

TEST(Battles, BeatenColoniesAreInvadedDisarmedAndRaided) {
  TempDir a, b;
  const Bytes battles = testkit::colonyBattles();
  for (const TempDir* d : {&a, &b}) {
    ASSERT_TRUE(fakegame::write(d->path()));
    ASSERT_TRUE(base::writeFileAtomic(d->path() / "SAVE6.GAM", battles));
  }
  const OneTurn first = playOneTurn(a.path(), "6", 35101);
  ASSERT_EQ(first.failure, "") << withoutExeDataLines(first.err);
  const OneTurn second = playOneTurn(b.path(), "6", 35101);
  ASSERT_EQ(second.failure, "") << withoutExeDataLines(second.err);
  auto bytesA = base::readFile(a.path() / "SAVE10.GAM");
  auto bytesB = base::readFile(b.path() / "SAVE10.GAM");
  ASSERT_TRUE(bytesA && bytesB);
  EXPECT_TRUE(*bytesA == *bytesB) << "the same seed and save give the same turn";

  SavedGame got;
  ASSERT_EQ(decodeSave(*bytesA, got), "");
  const auto ship = [&](int i) -> const save::Ship& {
    return got.ships[static_cast<std::size_t>(i)];
  };
  // Star 6: empire 1 takes the colony; of its 12 marines one stays, two
  // transports re-embark 4 each and the first, unloaded, is freed, so the
  // colony holds 1 + 3.
  const save::Colony& invaded = got.colonies[testkit::kInvadedColony];
  EXPECT_EQ(invaded.Owner, 1);
  EXPECT_EQ(invaded.Marines, 4);
  EXPECT_EQ(ship(testkit::kInvasionTransports[0]).Status, 5);
  for (const int i : {testkit::kInvasionTransports[1], testkit::kInvasionTransports[2]}) {
    EXPECT_EQ(ship(i).Status, 0) << i;
    EXPECT_EQ(ship(i).Location, testkit::kInvasionStar) << i;
  }
  // Star 7: the armed colony loses its weapon buildings and stays empire
  // 3's (no transports); its weapons destroyed an attacker, whose slot is
  // free.
  const save::Colony& armed = got.colonies[testkit::kArmedColony];
  EXPECT_EQ(armed.Owner, 3);
  for (const int bld : {26, 27, 42})
    EXPECT_EQ(armed.Buildings[static_cast<std::size_t>(bld)], 0) << bld;
  int lost = 0;
  for (int i = 18; i < 24; ++i) lost += ship(i).Status == 5 ? 1 : 0;
  EXPECT_GE(lost, 1);
  EXPECT_LT(lost, 6);
  auto f = save::File::Parse(*bytesA);
  ASSERT_TRUE(f);
  // Star 5: empire 2 beat the monster with a drive, which its event slot
  // records (status 4); the turn's event step then closes the amoeba's
  // event (3).
  std::array<std::array<std::uint8_t, 9>, 36> events{};
  ASSERT_TRUE(f->DecodeBlock("event_data", events));
  EXPECT_EQ(events[19][0], 2);
  EXPECT_EQ(events[19][1], 3);
  // Star 2: the raiders bombed colony 6 and are gone; only their
  // out-on-raid count drops.
  for (const int i : testkit::kRaiders) EXPECT_EQ(ship(i).Status, 5) << i;
  std::array<std::uint8_t, 66> veydrans{};
  ASSERT_TRUE(f->DecodeBlock("veydrans", veydrans));
  const auto count = [&](int at) {
    return veydrans[static_cast<std::size_t>(at)] | veydrans[static_cast<std::size_t>(at + 1)] << 8;
  };
  EXPECT_EQ(count(42 + 2 * testkit::kRaiderSize), testkit::kRaidersOut - 2);
  EXPECT_EQ(count(24 + 2 * testkit::kRaiderSize), testkit::kRaidersHome);
}

// The human's defended home attacked, played to its first volley by
// scripted input at fixed host frames (the run advances only as the game
// waits, so each falls at the same point of the game every time): T, the
// target popup declined, the warning clicked away, DONE for the planet
// (whose turn would otherwise centre the view on it), a press on the radar,
// AUTO. The first volley is then the home guard's, armed here with weapon
// 13 (the usual weapon 12 takes its colours from a classic beam record, not
// from a BEAMS row). Its bolt shows for a few frames only and the frames
// shown before it depend on what the computer's turn animates, so the run
// writes a shot of every frame after AUTO and the test takes the first that
// shows the bolt. The remote control takes over once the turn has ended (it
// sends nothing before, so nothing moves the scripted frames) and quits
// with G Q Y.
constexpr int kWarningClick = 800, kPlanetDone = 1100, kRadarClick = 1300, kAutoClick = 1600;
constexpr int kShots = 300;  // frames shot after AUTO; the bolt now shows from the 128th
constexpr int kVolleyWeapon = 13, kVolleyRow = 2;  // weapon 13's row of BEAMS.LBX entry 0

struct ScriptedBattle {
  std::string failure;
  Bytes autosave;
  std::vector<fs::path> shots;  // in frame order
};

ScriptedBattle failed(std::string why) {
  ScriptedBattle out;
  out.failure = std::move(why);
  return out;
}

ScriptedBattle fightToTheFirstVolley(const TempDir& game, const Bytes& save, bool shot) {
  ScriptedBattle out;
  if (!fakegame::write(game.path()) || !base::writeFileAtomic(game.path() / "SAVE3.GAM", save))
    return failed("no game directory");
  std::vector<std::string> args = {"-headless",
                                   "-game",
                                   game.path().string(),
                                   "-control",
                                   ":0",
                                   "-load",
                                   "3",
                                   "-key",
                                   "t,200",
                                   "-key",
                                   "esc,500",
                                   "-click",
                                   "320,240," + std::to_string(kWarningClick),
                                   "-click",
                                   "366,428," + std::to_string(kPlanetDone),
                                   "-click",
                                   "560,415," + std::to_string(kRadarClick),
                                   "-click",
                                   "300,372," + std::to_string(kAutoClick)};
  if (shot) {
    // Every other frame: the bolt shows for at least four.
    for (int f = kAutoClick; f < kAutoClick + kShots; f += 2) {
      out.shots.push_back(game.path() / ("frame" + std::to_string(f) + ".png"));
      args.push_back("-shotat");
      args.push_back(std::to_string(f) + "," + out.shots.back().string());
    }
  }
  Running program(args);
  auto port = controlPort(program);
  if (!port) return failed("no control port: " + program.err());
  Player p(*port);
  // The whole scripted battle plays before the state can show the next
  // stardate, which on a loaded machine takes longer than one of the
  // player's usual waits: up to five of them.
  bool ended = false;
  for (int wait = 0; wait < 5 && !ended; ++wait) ended = p.waitState("\"stardate\": \"3501.8\"");
  if (!ended) return failed("the battle did not end: " + withoutExeDataLines(program.err()));
  if (!untilMainScreen(p)) return failed("no main screen after the turn: " + program.err());
  if (auto q = quitThroughGameMenu(p, program); !q.empty()) return failed(q);
  auto autosave = base::readFile(game.path() / "SAVE10.GAM");
  if (!autosave) return failed("no autosave");
  out.autosave = *autosave;
  return out;
}

// The first frame after AUTO that shows the home guard's bolt in its
// weapon's colours (row 2 of the BEAMS.LBX palette, loaded into colours
// 144..159) has it beside the guard, heading for empire 1's ships; and the
// run ends with the autosave of the same run without the shots.
TEST(Battles, TheFirstVolleyShowsItsBeamBesideTheGuardAndTheShotsChangeNothing) {
  const Bytes save = armedAttackOnTheHome(kVolleyWeapon);
  ASSERT_FALSE(save.empty());
  SavedGame before;
  ASSERT_EQ(decodeSave(save, before), "");
  TempDir shotGame, plainGame;
  const ScriptedBattle withShots = fightToTheFirstVolley(shotGame, save, true);
  ASSERT_EQ(withShots.failure, "");
  const ScriptedBattle plain = fightToTheFirstVolley(plainGame, save, false);
  ASSERT_EQ(plain.failure, "");
  EXPECT_TRUE(withShots.autosave == plain.autosave) << "the shots change nothing";

  // The weapon's row: colours 16 x row .. 16 x row + 15 of entry 0's
  // palette, as the screen shows them.
  auto entry = lbx::ReadEntry(shotGame.path() / "BEAMS.LBX", 0);
  ASSERT_TRUE(entry);
  auto rows = gfx::ParseOwned(*entry);
  ASSERT_TRUE(rows && rows->Palette);
  std::set<std::uint32_t> beam;
  for (int i = 0; i < 16; ++i) {
    const gfx::Color c = rows->Palette->Colors.at(
        static_cast<std::size_t>(16 * kVolleyRow + i - rows->Palette->Start));
    beam.insert(static_cast<std::uint32_t>(c.R << 16 | c.G << 8 | c.B));
  }
  // Boxes of the beam's pixels and of each side's ships in the view.
  struct Box {
    int x1 = 640, y1 = 480, x2 = -1, y2 = -1, n = 0;
    void add(int x, int y) {
      x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
      ++n;
    }
  } bolt, guard, attackers;
  const std::set<std::uint32_t> attacker = bannerRamp(before.players[1].Color);
  const std::set<std::uint32_t> defender = bannerRamp(before.players[0].Color);
  std::optional<host::DecodedPNG> shot;
  for (const fs::path& file : withShots.shots) {
    auto bytes = base::readFile(file);
    ASSERT_TRUE(bytes) << file;
    auto decoded = host::decodePNG(*bytes);
    ASSERT_TRUE(decoded) << file;
    bolt = {};
    for (int y = 0; y < 351; ++y)
      for (int x = 0; x < 640; ++x) {
        const std::uint8_t* px =
            &decoded->rgba[static_cast<std::size_t>((y * decoded->width + x) * 4)];
        if (beam.contains(static_cast<std::uint32_t>(px[0] << 16 | px[1] << 8 | px[2])))
          bolt.add(x, y);
      }
    if (bolt.n > 20) {
      shot = std::move(*decoded);
      break;
    }
  }
  ASSERT_TRUE(shot) << "no frame after AUTO shows the bolt in its weapon's colours";
  const auto at = [&](int x, int y) {
    const std::uint8_t* px = &shot->rgba[static_cast<std::size_t>((y * shot->width + x) * 4)];
    return static_cast<std::uint32_t>(px[0] << 16 | px[1] << 8 | px[2]);
  };
  for (int y = 0; y < 351; ++y)
    for (int x = 0; x < 640; ++x) {
      const std::uint32_t c = at(x, y);
      if (defender.contains(c)) guard.add(x, y);
      if (attacker.contains(c)) attackers.add(x, y);
    }
  ASSERT_GT(guard.n, 0) << "the guard in the view";
  // The bolt leaves the guard toward empire 1's ships, which lie to its
  // right: up to them when they are in the view, else to the view's edge.
  EXPECT_GT(bolt.x1, guard.x2);
  if (attackers.n > 0)
    EXPECT_LT(bolt.x2, attackers.x1);
  else
    EXPECT_EQ(bolt.x2, 639);
  EXPECT_LT(bolt.y1, guard.y2) << "no lower than the guard";
}

}  // namespace
}  // namespace starmantle::e2e
