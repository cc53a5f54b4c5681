#include "testkit/game_in_progress.h"

#include <array>
#include <cstdlib>
#include <functional>
#include <span>
#include <string_view>
#include <utility>

#include "save/file.h"
#include "save/records.h"
#include "save/settler.h"
#include "testkit/game_save_writer.h"
#include "testkit/save_records.h"
#include "testkit/save_writer.h"

namespace starmantle::testkit {

Bytes gameInProgress() {
  GameSaveOptions o;
  o.seed = 35100;
  o.stardate = 35100;
  o.stars = 8;
  o.humanIgnoring = kIgnoreAll;
  o.humanAgents = kHumanAgents;
  const Bytes base = gameSave(o);
  const auto file = save::File::Parse(base);
  if (!file) std::abort();
  auto stars = decodedBlock<std::array<save::Star, 72>>(*file, "star");
  auto planets = decodedBlock<std::array<save::Planet, 360>>(*file, "planet");
  auto colonies = decodedBlock<std::array<save::Colony, 250>>(*file, "colony");
  auto players = decodedBlock<std::array<save::Player, 8>>(*file, "player");
  auto ships = decodedBlock<std::array<save::Ship, 500>>(*file, "ship");
  save::Settings settings = file->Settings();
  settings.Data[213] = 4;

  // Empires 2 and 3 after empire 1's pattern; all four have met.
  constexpr std::array<std::string_view, 2> kRaces = {"Quessar", "Tolvin"};
  constexpr std::array<std::string_view, 2> kEmperors = {"Cera", "Dario"};
  for (std::size_t p = 2; p < 4; ++p) {
    save::Player& pl = players[p];
    pl = players[1];
    setText(pl.RaceName, kRaces[p - 2]);
    setText(pl.EmperorName, kEmperors[p - 2]);
    pl.Race = static_cast<std::uint8_t>(p);
    pl.Color = static_cast<std::uint8_t>(p);
    pl.HomePlanet = p == 2 ? 8 : -1;
  }
  for (std::size_t p = 0; p < 4; ++p) {
    for (std::size_t q = 0; q < 4; ++q) players[p].Contact[q] = p != q ? 1 : 0;
    // The range of fuel cell 3 in fakegame's tables, which the range update
    // after a new technology then keeps.
    players[p].FuelRange = 6;
    players[p].AppStatus[56] = 3;
    players[p].FTLSpeed = 1;
  }
  // Empires 1 and 2 are at war.
  players[1].TreatyStatus[2] = 4;
  players[2].TreatyStatus[1] = 4;

  // Star 4 holds a colony of empire 2 (its home) and one of empire 1.
  for (std::size_t c = 2; c < 4; ++c) {
    colonies[c] = colonies[1];
    colonies[c].Owner = static_cast<std::int8_t>(c == 2 ? 2 : 1);
    colonies[c].Planet = static_cast<std::int16_t>(6 + c);
    planets[6 + c].Colony = static_cast<std::int16_t>(c);
  }
  stars[4].ColonyOwners = 0b110;
  stars[4].Owner = 1;  // as the human sees it: a tie goes to the lower empire

  // Surrenders agreed this turn: empire 3, with one colony at star 7, hands
  // everything to empire 2; empire 1 hands its colony at star 3 to empire
  // 0. A black hole lies between stars 5 and 7, so that empire 3's ship at
  // star 5 has nowhere to retreat.
  colonies[kSurrenderingColony] = colonies[1];
  colonies[kSurrenderingColony].Owner = kWhollySurrendering;
  colonies[kSurrenderingColony].Planet = 14;
  planets[14].Colony = kSurrenderingColony;
  stars[7].ColonyOwners = 1 << kWhollySurrendering;
  stars[7].Visited = stars[7].ColonyOwners;
  players[kWhollySurrendering].HomePlanet = 14;
  players[kWhollySurrendering].SurrenderTo = 2;
  players[kWhollySurrendering].BC = 75;
  colonies[kStarSurrenderedColony] = colonies[1];
  colonies[kStarSurrenderedColony].Planet = 6;
  planets[6].Colony = kStarSurrenderedColony;
  stars[kSurrenderStar].ColonyOwners = 1 << 1;
  stars[kSurrenderStar].Visited = stars[kSurrenderStar].ColonyOwners;
  stars[kSurrenderStar].Owner = 1;
  stars[kSurrenderStar].SurrenderTo[1] = 0;
  stars[5].BlackHoleBlocked[0] |= 1 << 7;
  stars[7].BlackHoleBlocked[0] |= 1 << 5;

  // A settler of empire 0 one turn from its home colony, which has room
  // for 12 of its race.
  save::Settler settler;
  settler.SetFrom(save::Settler::kUnderWay);
  settler.SetPlanet(0);
  settler.SetTurns(1);
  settler.SetJob(save::Colonist::Worker);
  players[0].Settlers[0] = settler.Word;
  players[0].SettlersCount = 1;
  planets[0].Climate = 9;
  colonies[0].Climate = 9;

  const auto place = [&](save::Ship& sh, int owner, int star) {
    sh = ships[2];
    sh.Owner = static_cast<std::int8_t>(owner);
    sh.Location = static_cast<std::int16_t>(star);
    sh.X = stars[static_cast<std::size_t>(star)].X;
    sh.Y = stars[static_cast<std::size_t>(star)].Y;
  };
  ships[0].Status = 1;
  ships[0].Location = 500 + 2;
  ships[0].X = 60;
  ships[0].Speed = -1;
  ships[0].ETA = 2;
  ships[1].Status = 2;
  ships[1].Location = 1000 + 6;
  ships[1].Speed = 1;
  ships[1].ETA = 2;
  place(ships[4], 2, 4);
  ships[4].Experience = 700;
  place(ships[5], 1, 4);
  place(ships[6], 3, 5);
  ships[2].ShieldDamage = 3;
  ships[2].StructureDamage = 10;
  ships[2].Design.Weapons[0].Count = 2;
  ships[3].Status = 7;
  // The warships at star 4 carry missiles; a space monster waits at star 5.
  for (std::size_t i : {4, 5}) {
    ships[i].Design.Weapons[0].Weapon = 10;
    ships[i].Design.Weapons[0].Count = 2;
    ships[i].Design.Weapons[0].Working = 2;
  }
  place(ships[7], 10, 5);
  ships[7].StructureDamage = 0;
  ships[7].ShieldDamage = 0;
  ships[7].Design.Weapons[0] = ships[4].Design.Weapons[0];

  // Empire 1 holds star 2 too, and has agreed to hand it to empire 2 (the
  // surrender the computer players' analysis takes up); empire 1 has
  // evolved and its new picks wait.
  colonies[kPendingSurrenderColony] = colonies[1];
  colonies[kPendingSurrenderColony].Planet = 4;
  colonies[kPendingSurrenderColony].PopCount = 2;
  planets[4].Colony = kPendingSurrenderColony;
  stars[2].ColonyOwners = 0b10;
  stars[2].SurrenderTo[1] = 8 + 2;
  players[kEvolvedEmpire].Evolved = 1;
  players[kEvolvedEmpire].BasePicks = players[kEvolvedEmpire].Picks;
  players[kEvolvedEmpire].BasePicks[12] = 1;
  stars[5].SpecialPopup = 0b100;  // left from an earlier turn

  // Random events are on; an empire with the luck pick has gathered turns
  // toward a good event, and another has neither hiring picks, leaders nor
  // an offer while leaders 0..33 are free for hire.
  settings.Data[2] = 1;
  players[kLuckyEmpire].Picks[26] = 1;
  players[kLuckyEmpire].LuckyCounter = 8000;
  save::Player& leaderless = players[kLeaderlessEmpire];
  leaderless.Picks[19] = 0;
  leaderless.Picks[20] = 0;
  leaderless.OfficerForHire = -1;
  leaderless.OfficerOfferDate = 0;
  auto leaders = decodedBlock<std::array<save::Leader, 67>>(*file, "leaders");
  for (auto& l : leaders) {
    if (l.Owner == kLeaderlessEmpire) l.Owner = -1, l.Status = -1, l.Location = -1;
  }
  for (std::size_t i = 0; i < 34; ++i) {
    leaders[i].Owner = -1;
    leaders[i].Status = -1;
    leaders[i].Location = -1;
  }

  // The player phase, the beast, contacts and agreements: empire 2 is
  // broke with buildings to sell at its home colony; the hyperspace beast
  // runs against it, whose only ship in flight (ship 8) is far from its
  // star; empires 0 and 1, in reach of each other, hold a trade agreement.
  players[kBrokeEmpire].BC = -500;
  for (const int b : {26, 27, 28, 29, 30}) colonies[2].Buildings[static_cast<std::size_t>(b)] = 1;
  ships[8] = ships[2];
  ships[8].Owner = kBrokeEmpire;
  ships[8].Status = 1;
  ships[8].Location = 500 + 6;
  ships[8].X = static_cast<std::int16_t>(stars[5].X - 30);
  ships[8].Y = stars[5].Y;
  ships[8].Speed = 1;
  ships[8].ETA = 12;
  const std::array<std::uint8_t, 9> beast = {kBrokeEmpire, 2,    0,    0xFF, 0xFF,
                                             0xFF,         0xFF, 0xFF, 0xFF};
  for (const auto& [a, b] : {std::pair{0, 1}, std::pair{1, 0}}) {
    save::Player& pl = players[static_cast<std::size_t>(a)];
    pl.TradeTreaty[static_cast<std::size_t>(b)] = 1;
    pl.TradeValue[static_cast<std::size_t>(b)] = 100;
    pl.TradePops = 40;
  }

  // The computer empires' fleets (see the header).
  players[1].Diplo80E[2] = 1;
  save::Planet& free = planets[kColonyShipPlanet];
  free.Colony = -1;
  free.Type = 3;
  free.Size = 3;
  free.Climate = 9;
  free.FoodPerFarmer = 2;
  stars[1].ColonizePlayer = 1;
  colonies[7].ReservedFor = 1;
  colonies[7].Owner = -1;
  colonies[7].Planet = -1;
  place(ships[kColonyShip], 1, 1);
  setText(ships[kColonyShip].Design.Name, "Colony Ship");
  ships[kColonyShip].Design.Type = 1;
  ships[kColonyShip].Design.Specials[1] = 8;
  ships[kColonyShip].Design.Weapons = {};
  ships[2].AIMission = 4;  // the damaged warship escorted it here
  place(ships[kAssaultShip], 1, 1);
  ships[kAssaultShip].Design.Weapons[0] = ships[4].Design.Weapons[0];
  ships[kAssaultShip].AIMission = 6;
  ships[kAssaultShip].Design.Weapons[0].Count = ships[kAssaultShip].Design.Weapons[0].Working = 4;
  place(ships[kTransportShip], 1, 1);
  setText(ships[kTransportShip].Design.Name, "Transport");
  ships[kTransportShip].Design.Type = 2;
  ships[kTransportShip].Design.Weapons = {};
  for (std::size_t k = 0; k < 2; ++k) {
    save::Ship& eel = ships[static_cast<std::size_t>(kEelShips[k])];
    place(eel, 13, kEelStar);
    setText(eel.Design.Name, "Space Eel");
    eel.Design.Size = 3;
    eel.Design.FTLSpeed = 1;
    eel.Design.Computer = 4;
    eel.Design.Builder = 13;
    eel.Design.BuildDate = static_cast<std::uint16_t>(10 * (k + 1));  // breeding counter
    eel.Design.Weapons = {};
    eel.Design.Weapons[0].Weapon = 44;
    eel.Design.Weapons[0].Count = eel.Design.Weapons[0].Working = 2;
  }
  for (std::size_t i = kColonyShip; i <= static_cast<std::size_t>(kEelShips[1]); ++i) {
    ships[i].StructureDamage = 0;
    ships[i].ShieldDamage = 0;
  }

  // The researching empire's technology (fakegame's tables): drive 2,
  // shield 1, computer 1, armour 2, beams 1 and 3, missile 5, fighter bay
  // 29, bomb 36 and devices 1, 3 and 8. Its field 10 costs 400 and its
  // points already reach the sure breakthrough.
  save::Player& researcher = players[kResearchingEmpire];
  for (const int app : {20, 11, 12, 15, 3, 7, 59, 73, 151, 153, 158})
    researcher.AppStatus[static_cast<std::size_t>(app)] = 3;
  for (const int app : {10, kBreakthroughApp, 156})
    researcher.AppStatus[static_cast<std::size_t>(app)] = 1;
  researcher.FieldStatus[10] = 2;
  researcher.ResearchField = 10;
  researcher.ResearchApp = kBreakthroughApp;
  researcher.ResearchPoints = 3 * 400;

  // The computer empires' economy (see the header).
  for (std::size_t k = 0; k < kOfferedLeaders.size(); ++k) {
    save::Leader& l = leaders[static_cast<std::size_t>(kOfferedLeaders[k])];
    l.Type = 0;
    l.Status = -1;
    l.Owner = -1;
    l.CommonSkills = k == 0 ? 1u << 8 : 0;
    players[k + 1].OfficerForHire = static_cast<std::int8_t>(kOfferedLeaders[k]);
  }
  save::Leader& hero = leaders[kHeroLeader];
  hero.Type = 1;
  hero.Status = 5;
  hero.Location = kHeroStar;
  hero.Owner = -1;
  stars[kHeroStar].Special = 80 + 1;
  save::Player& finished = players[kResearchDoneEmpire];
  finished.ResearchField = 10;
  finished.ResearchApp = 10;
  finished.FieldStatus[10] = 3;
  finished.AppStatus[kOpenBasicApp] = 1;
  finished.FieldStatus[kOpenBasicApp] = 2;
  save::Colony& farmers = colonies[kAllFarmersColony];
  for (int i = 0; i < farmers.PopCount; ++i) {
    save::Colonist& w = farmers.Colonists[static_cast<std::size_t>(i)];
    w.SetRaceSlot(1), w.SetAllegiance(1), w.SetJob(save::Colonist::Farmer), w.SetInPlace(false);
  }
  save::Colonist& android = farmers.Colonists[farmers.PopCount++];
  android.Word = 0;
  android.SetRaceSlot(save::Colonist::Android), android.SetAllegiance(1);
  android.SetJob(save::Colonist::Worker), android.SetInPlace(true);
  stars[4].Blockaded |= 1 << 2;
  planets[8 + kBlockadedColony - 2].FoodPerFarmer = 1;

  // Diplomacy: empire 1 carries out its order to declare war on empire 2
  // (already at war, so nothing but the order's end); the human's peace
  // treaty with empire 2 runs out this turn; the human has met empires 2
  // and 3, and meets empire 1, within its range, this turn.
  players[1].DelayedOrder[kDelayedWarTarget] = 0;
  for (auto [x, y] : {std::pair{0, kPeaceEmpire}, std::pair{kPeaceEmpire, 0}}) {
    players[static_cast<std::size_t>(x)].TreatyStatus[static_cast<std::size_t>(y)] = 3;
    players[static_cast<std::size_t>(x)].PrevTreatyStatus[static_cast<std::size_t>(y)] = 3;
    players[static_cast<std::size_t>(x)].TreatyTimer[static_cast<std::size_t>(y)] = 1;
  }
  players[0].WarDeclared = {0, 0, 1, 1};
  // Enough for a gift of money, whose first sum is then 20 BC.
  players[0].BC = kHumanBC;
  players[0].InNormalRange[kFirstContactEmpire] = 1;
  players[kFirstContactEmpire].InNormalRange[0] = 1;
  players[kFirstContactEmpire].ThreatTurn[0] = 0;

  SaveBuilder b;
  b.mutableBytes() = base;
  b.block("event_data", beast, 9 * kBeastEvent);
  b.settings(settings);
  b.u16("NUM_PLAYERS", 4);
  b.u16("NUM_COLONIES", 7);
  b.u16("NUM_SHIPS", static_cast<std::uint16_t>(kEelShips[1] + 1));
  // The council met at turn 100 and is not due before turn 125.
  b.u16("COUNCIL_FLAG", 1);
  b.u16("next_council_meeting_turn", 125);
  b.description("Fakegame in progress");
  for (std::size_t i = 0; i < 8; ++i) b.record("star", i, stars[i]);
  for (std::size_t i : {0, 3, 4, 6, 8, 9, 14}) b.record("planet", i, planets[i]);
  for (std::size_t i = 0; i < 8; ++i) b.record("colony", i, colonies[i]);
  for (std::size_t i = 0; i < 4; ++i) b.record("player", i, players[i]);
  for (std::size_t i = 0; i <= static_cast<std::size_t>(kEelShips[1]); ++i)
    b.record("ship", i, ships[i]);
  for (std::size_t i = 0; i < leaders.size(); ++i) b.record("leaders", i, leaders[i]);
  return b.bytes();
}

Bytes gameInProgressWithSpies() {
  const Bytes base = gameInProgress();
  const auto file = save::File::Parse(base);
  if (!file) std::abort();
  auto players = decodedBlock<std::array<save::Player, 8>>(*file, "player");
  auto leaders = decodedBlock<std::array<save::Leader, 67>>(*file, "leaders");
  for (std::size_t p = 0; p < 4; ++p)
    for (std::size_t q = 0; q < 8; ++q)
      if (p != q) players[p].Spies[q] = 0;
  save::Player& spy = players[kSpyEmpire];
  spy.Spies[kSpiedEmpire] = kSpiesPosted;
  spy.Picks[9] = -10;
  spy.Picks[25] = 0;
  for (std::size_t app : {43, 114, 147, 173, 182}) spy.AppStatus[app] = 0;
  for (save::Leader& l : leaders)
    if (l.Owner == kSpyEmpire) l.CommonSkills &= ~(0x4000u | 0x8000u);

  SaveBuilder b;
  b.mutableBytes() = base;
  b.description("Fakegame with spies");
  for (std::size_t i = 0; i < 4; ++i) b.record("player", i, players[i]);
  for (std::size_t i = 0; i < leaders.size(); ++i) b.record("leaders", i, leaders[i]);
  return b.bytes();
}

Bytes gameInProgressForOrders() {
  const Bytes base = gameInProgress();
  const auto file = save::File::Parse(base);
  if (!file) std::abort();
  auto players = decodedBlock<std::array<save::Player, 8>>(*file, "player");
  auto colonies = decodedBlock<std::array<save::Colony, 250>>(*file, "colony");
  players[0].AppStatus[kOrdersApp] = 3;
  save::Colony& home = colonies[0];
  for (std::size_t k = 0; k < home.PopCount; ++k) home.Colonists[k].SetInPlace(true);
  SaveBuilder b;
  b.mutableBytes() = base;
  b.description("Fakegame orders");
  b.record("player", 0, players[0]);
  b.record("colony", 0, home);
  return b.bytes();
}

Bytes councilDue() {
  const Bytes base = gameInProgress();
  const auto file = save::File::Parse(base);
  if (!file) std::abort();
  auto colonies = decodedBlock<std::array<save::Colony, 250>>(*file, "colony");
  for (std::size_t c = 0; c < 8; ++c) {
    save::Colony& col = colonies[c];
    if (c == 0) {
      for (std::size_t k = col.PopCount; k < kCouncilHomeColonists; ++k)
        col.Colonists[k] = col.Colonists[0];
      col.PopCount = kCouncilHomeColonists;
    } else if (col.PopCount > 1) {
      col.PopCount = 1;
    }
  }
  SaveBuilder b;
  b.mutableBytes() = base;
  b.u16("COUNCIL_FLAG", 0);
  b.u16("next_council_meeting_turn", 25);
  b.description("Fakegame council due");
  for (std::size_t i = 0; i < 8; ++i) b.record("colony", i, colonies[i]);
  return b.bytes();
}

namespace {

// The game in progress with the given humans, of a multiplayer game type,
// saved after the humans' start-of-turn reports.
Bytes multiplayerGame(std::span<const int> humans, std::uint8_t type, std::string_view name,
                      const std::function<void(std::array<save::Player, 8>&)>& change = nullptr) {
  const Bytes base = gameInProgress();
  const auto file = save::File::Parse(base);
  if (!file) std::abort();
  auto players = decodedBlock<std::array<save::Player, 8>>(*file, "player");
  std::uint8_t reportsDone = 0;
  for (int p : humans) {
    players[static_cast<std::size_t>(p)].Objective = 100;
    players[static_cast<std::size_t>(p)].TurnDone = 0;
    reportsDone = static_cast<std::uint8_t>(reportsDone | 1 << p);
  }
  if (change) change(players);
  SaveBuilder b;
  b.mutableBytes() = base;
  b.u8("game_type", type);
  b.u8("done_player_reports", reportsDone);
  b.description(name);
  for (std::size_t i = 0; i < 4; ++i) b.record("player", i, players[i]);
  return b.bytes();
}

}  // namespace

Bytes endingGame() {
  const Bytes base = gameInProgress();
  const auto file = save::File::Parse(base);
  if (!file) std::abort();
  auto players = decodedBlock<std::array<save::Player, 8>>(*file, "player");
  auto colonies = decodedBlock<std::array<save::Colony, 250>>(*file, "colony");
  auto ships = decodedBlock<std::array<save::Ship, 500>>(*file, "ship");
  save::Player& human = players[0];
  for (std::size_t p = 1; p < 4; ++p) {
    players[p].Eliminated = 1;
    human.Eliminations[p] = static_cast<std::int16_t>(kEndingEliminations[p - 1]);
  }
  human.CapturedColonists = kEndingCaptured;
  human.Cheated = 0;
  // The rivals' worlds are the human's now, their ships gone.
  for (save::Colony& c : colonies) {
    if (c.Owner >= 1 && c.Owner < 4) c.Owner = 0;
  }
  for (save::Ship& sh : ships) {
    if (sh.Owner >= 1 && sh.Owner < 4) sh.Status = 7;
  }
  SaveBuilder b;
  b.mutableBytes() = base;
  b.description("Fakegame ending");
  for (std::size_t i = 0; i < 4; ++i) b.record("player", i, players[i]);
  for (std::size_t i = 0; i < colonies.size(); ++i) b.record("colony", i, colonies[i]);
  for (std::size_t i = 0; i < ships.size(); ++i) b.record("ship", i, ships[i]);
  return b.bytes();
}

Bytes networkGame(const NetworkGameOptions& o) {
  // Humans 1 and 2 have met without a treaty, so that either may propose
  // one in an audience. Their first contact was taken in an earlier turn:
  // else the next turn would take it now and end any treaty made since.
  const Bytes base = multiplayerGame(kNetworkHumans, 2, "Fakegame network", [](auto& players) {
    for (auto [x, y] : {std::pair{1, 2}, std::pair{2, 1}}) {
      players[static_cast<std::size_t>(x)].TreatyStatus[static_cast<std::size_t>(y)] = 0;
      players[static_cast<std::size_t>(x)].WarDeclared[static_cast<std::size_t>(y)] = 1;
    }
  });
  if (!o.battles) return base;
  const auto file = save::File::Parse(base);
  if (!file) std::abort();
  auto players = decodedBlock<std::array<save::Player, 8>>(*file, "player");
  auto ships = decodedBlock<std::array<save::Ship, 500>>(*file, "ship");
  auto stars = decodedBlock<std::array<save::Star, 72>>(*file, "star");
  auto war = [&](std::size_t a, std::size_t b) {
    for (auto [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
      players[x].TreatyStatus[y] = 4;
      players[x].PrevTreatyStatus[y] = 4;
      players[x].TradeTreaty[y] = 0;
      players[x].TradeValue[y] = 0;
      players[x].ResearchTreaty[y] = 0;
    }
  };
  war(0, 1);
  war(3, 2);
  // Empire 3 holds a non-aggression pact with human 1, whose colony shares
  // star 4 with human 2's, so that human 2 is the one it attacks there.
  for (auto [x, y] : {std::pair{1, 3}, std::pair{3, 1}}) {
    players[x].TreatyStatus[y] = 1;
    players[x].PrevTreatyStatus[y] = 1;
  }
  players[3].SurrenderTo = -1;
  const save::Ship armed = ships[4];
  const auto station = [&](int i, int owner, int star) {
    save::Ship& sh = ships[static_cast<std::size_t>(i)];
    sh = armed;
    sh.Owner = static_cast<std::int8_t>(owner);
    sh.Status = 0;
    sh.Location = static_cast<std::int16_t>(star);
    sh.X = stars[static_cast<std::size_t>(star)].X;
    sh.Y = stars[static_cast<std::size_t>(star)].Y;
    sh.Experience = 0;
    sh.Officer = -1;
  };
  station(kNetBattleShips[0], 0, kNetBattleStar);
  station(kNetBattleShips[1], 1, kNetBattleStar);
  station(kNetRaidShip, 3, kNetRaidStar);
  // They move on the grid; human 0's and empire 3's ships carry beams
  // besides, and human 0's is the larger hull, so that each beats the ship
  // it fights (human 1's after it has acted once).
  for (const int i : {kNetBattleShips[0], kNetBattleShips[1], kNetRaidShip}) {
    save::Design& d = ships[static_cast<std::size_t>(i)].Design;
    d.Drive = 1;
    d.CombatSpeed = 6;
    if (i != kNetBattleShips[1]) d.Weapons[1] = {17, 2, 2, 16, 0, 0};
  }
  ships[static_cast<std::size_t>(kNetBattleShips[0])].Design.Size = 3;
  SaveBuilder b;
  b.mutableBytes() = base;
  b.description("Fakegame network battles");
  for (std::size_t i = 0; i < 4; ++i) b.record("player", i, players[i]);
  for (const int i : {kNetBattleShips[0], kNetBattleShips[1], kNetRaidShip})
    b.record("ship", static_cast<std::size_t>(i), ships[static_cast<std::size_t>(i)]);
  return b.bytes();
}

Bytes hotSeatGame() { return multiplayerGame(kHotSeatHumans, 1, "Fakegame hot seat"); }

}  // namespace starmantle::testkit
