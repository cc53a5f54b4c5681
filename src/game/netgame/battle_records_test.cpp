// The battle records between two machines of one network game: machine 1
// runs the turn (empire 0), machine 2 plays empire 1. Records made on one
// are applied on the other; the sends go through recording endpoints.
#include "game/netgame/battle_records.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/combat/battle.h"
#include "game/combat/record.h"
#include "game/core/state.h"
#include "game/netgame/battle_machines_test.h"
#include "game/netgame/net_message.h"
#include "game/netgame/services.h"
#include "game/netgame/state_transfer.h"
#include "save/pack.h"
#include "testkit/game/rules_game.h"
#include "testkit/game_in_progress.h"

namespace starmantle::game {
namespace {

using ::testing::ElementsAre;

// The battle star: empire 1's warship (ship 5) and empire 2's ship 4 meet
// at empire 2's colony there.
constexpr int kBattleStar = 4;

// Two machines with a State each, so a change made on one is not seen on the other until a message
// is handed over. The tests rely on this: they spoil a field on the receiver or change it on the
// sender, pass the record across, and compare the two States.
struct BattleRecords : ::testing::Test {
  machine host, client;
  void SetUp() override {
    host.start(1, 0);
    client.start(2, 1);
  }
  // Finds the first colony of owner whose planet lies at star, going through the counted colonies
  // of the turn host's State, and gives -1 when there is none. The tests use the number on both
  // machines, so the two States must hold the same colony under the same index.
  int colonyOf(int owner, int star) {
    State& s = host.s();
    for (int c = 0; c < s.NumColonies; ++c)
      if (s.Colonies[c].Owner == owner && s.planet(s.Colonies[c].Planet).Star == star) return c;
    return -1;
  }
};

// The attacker's path: the turn host fills its target lists, packs them with the State around the
// battle star, and the client takes them in as message 16. The fields checked afterwards were
// first made to differ on the client, so equality shows that the record brought them.
TEST_F(BattleRecords, APickTargetInfoGivesTheAttackerTheTurnHostsBattle) {
  Game& h = host.g();
  newBattleSearch(h);
  combatTargets& t = combatTargetsOf(h);
  t.nColT = 1;
  t.colT[0] = static_cast<std::int16_t>(colonyOf(2, kBattleStar));
  t.nShipT = 1;
  t.shipT[0] = 2;
  // The turn host's own player gets the star and the targets only.
  EXPECT_EQ(pickTargetInfo(h, 0, kBattleStar).size(), 46u);

  State& c = client.s();
  // These five edits make the client's State wrong in a ship at the star, a ship away from it, a
  // leader, the target colony and an officer entry of the star. Without them the comparisons below
  // would pass even if the record carried nothing.
  c.Ships[5].Location = 0;
  c.Ships[0].Status = 0;
  c.Leaders[3].Owner = 2;
  c.Colonies[t.colT[0]].PopCount = 1;
  c.Stars[kBattleStar].Officer[1] = 9;
  const Bytes info = pickTargetInfo(h, 1, kBattleStar);
  ASSERT_GT(info.size(), 46u);
  // The arguments after the game are the sending player, the sending machine, the message number
  // and the payload: here player 0 on machine 1 sends message 16.
  mainReceiveMessage(client.g(), 0, 1, 16, info);

  State& s = host.s();
  EXPECT_EQ(net(client.g()).netState(), kBattlePicking);
  EXPECT_EQ(sideRec(client.g(), 1).state(), kBattlePicking);
  EXPECT_EQ(ownRec(client.g()).star(), kBattleStar);
  EXPECT_EQ(ownRec(client.g()).attacker(), 1);
  EXPECT_EQ(combatTargetsOf(client.g()).colT, t.colT);
  EXPECT_EQ(combatTargetsOf(client.g()).nShipT, 1);
  // The presence cells land in the client's current battle, while on the turn host they are kept
  // under the battle star, which is why the two sides are read through different accessors.
  EXPECT_EQ(curHas(client.g()), h.cf->has[kBattleStar]);
  EXPECT_EQ(packed(c.Ships[5]), packed(s.Ships[5]));
  EXPECT_EQ(packed(c.Ships[4]), packed(s.Ships[4]));
  // Ships away from the battle are the turn host's business now.
  EXPECT_EQ(c.Ships[0].Status, 5);
  EXPECT_EQ(packed(c.Leaders), packed(s.Leaders));
  EXPECT_EQ(packed(c.Colonies[t.colT[0]]), packed(s.Colonies[t.colT[0]]));
  EXPECT_EQ(c.Stars[kBattleStar].Officer, s.Stars[kBattleStar].Officer);
  EXPECT_EQ(packed(c.Players[2]), packed(s.Players[2]));
}

// The defender's path, message 18. The target is given as a colony with target side -1; on the
// client the own record ends up holding that colony's planet number, not the colony number.
TEST_F(BattleRecords, AYouAreTargetInfoGivesTheDefenderItsColonyAndTheShips) {
  const int colony = colonyOf(1, kBattleStar);
  ASSERT_GE(colony, 0);
  State& c = client.s();
  // Again the client is put out of step first: the colony's population, the place of the
  // attacker's ship 4 and one AppStatus entry of empire 2 must come back from the turn host's
  // copy.
  c.Colonies[colony].PopCount = 1;
  c.Ships[4].Location = 0;
  c.Players[2].AppStatus[7] = 3;
  const Bytes info = youAreTargetInfo(host.g(), 1, 2, -1, colony, kBattleStar);
  mainReceiveMessage(client.g(), 0, 1, 18, info);

  State& s = host.s();
  combatRec own = ownRec(client.g());
  EXPECT_EQ(net(client.g()).netState(), kBattleAttacked);
  EXPECT_EQ(own.star(), kBattleStar);
  EXPECT_EQ(own.attacker(), 2);
  EXPECT_EQ(own.targetSide(), -1);
  EXPECT_EQ(own.defender(), 1);
  EXPECT_EQ(own.targetPlanet(), s.Colonies[colony].Planet);
  EXPECT_EQ(packed(c.Colonies[colony]), packed(s.Colonies[colony]));
  EXPECT_EQ(packed(c.Ships[4]), packed(s.Ships[4]));
  EXPECT_EQ(c.Players[2].AppStatus, s.Players[2].AppStatus);
  // For a defender on the turn host only the four values travel.
  EXPECT_EQ(youAreTargetInfo(host.g(), 0, 2, -1, colony, kBattleStar).size(), 8u);
}

// The way back: the client changes its copies as a fought battle would, packs them, and the turn
// host applies message 21. Both side records get the result code, but only side 1, the player who
// sent it, is checked for the state kBattleResultsIn.
TEST_F(BattleRecords, BattleResultsBringTheFightersRecordsBackToTheTurnHost) {
  Game& h = host.g();
  newBattleSearch(h);
  State& s = host.s();
  State& c = client.s();
  const int colony = colonyOf(2, kBattleStar);
  const int planet = s.Colonies[colony].Planet;
  // Empire 3's ship at the star takes no part.
  s.Ships[6].Location = kBattleStar;
  // Only the turn host knows of this ship at the star; the client's copy was not moved. If the
  // results replaced more than the fighters' ships, the client's older record would show up here
  // and the two checks on ship 6 would fail.
  s.Ships[6].Status = 0;
  // On the fighting machine: empire 2's ship 4 died, ship 5 took damage,
  // the colony is gone.
  c.Ships[4].Status = 5;
  c.Ships[5].Experience = 77;
  c.Planets[planet].Colony = -1;
  const Bytes results = battleResults(client.g(), kBattleStar, 1, 2, 2, planet, 1);
  mainReceiveMessage(h, 1, 2, 21, results);

  EXPECT_EQ(s.Ships[4].Status, 5);
  // The client set only the Status of ship 4 to 5, so the -1 shows that a ship lost in battle is
  // also taken off the map on the way to the turn host.
  EXPECT_EQ(s.Ships[4].Location, -1);
  EXPECT_EQ(s.Ships[5].Experience, 77);
  EXPECT_EQ(s.Ships[6].Location, kBattleStar);
  EXPECT_EQ(s.Ships[6].Status, 0);
  EXPECT_EQ(s.Planets[planet].Colony, -1);
  EXPECT_EQ(sideRec(h, 1).result(), 1);
  EXPECT_EQ(sideRec(h, 2).result(), 1);
  EXPECT_EQ(sideRec(h, 1).state(), kBattleResultsIn);

  // The results of the defender of a human attacker, and a record cut
  // after its header, set the result codes alone.
  for (const Bytes& cut :
       {battleResults(client.g(), kBattleStar, 2, 1, 1, -1, -1), Bytes{1, 0, 1, 0, 2, 0, 0xFF, 0xFF}}) {
    // The byte record is four little-endian 16-bit values, 1, 1, 2 and -1, with nothing after
    // them. Its last value is the result, so side 2 reads -1, while the packed ships must stay
    // byte for byte the same although every read past the header would give 0xFF.
    const Bytes before = packed(s.Ships);
    mainReceiveMessage(h, 1, 2, 21, cut);
    EXPECT_EQ(packed(s.Ships), before);
    EXPECT_EQ(sideRec(h, 2).result(), -1);
  }
}

// Little-endian reads: 34 12 gives 0x1234, and the next i16 is made of two 0xFF bytes, hence -1.
// The u8 is unsigned, so the same filler reads as 255 there and a caller has to compare with 0xFF.
TEST_F(BattleRecords, AReaderGivesMinusOnePastTheEnd) {
  const Bytes two = {0x34, 0x12};
  netReader r(two);
  EXPECT_EQ(r.i16(), 0x1234);
  EXPECT_EQ(r.i16(), -1);
  EXPECT_EQ(r.u8(), 0xFF);
  EXPECT_EQ(r.i32(), -1);
  EXPECT_EQ(r.take(3), (Bytes{0xFF, 0xFF, 0xFF}));
}

TEST_F(BattleRecords, LargeRecordsGoInChunks) {
  Game& g = client.g();
  // The two sizes sit on either side of the limit. A payload of exactly kNetChunk goes whole as
  // 16; one byte more gives header 46 with the count 2 as the bytes 2, 0, then a full piece and a
  // piece of one byte as 47.
  for (const std::size_t size : {kNetChunk, kNetChunk + 1}) {
    client.ep->sends.clear();
    sendNetMsg(g, 1, 16, 46, 47, Bytes(size, 7));
    std::vector<std::pair<int, std::size_t>> got;
    for (const sent& x : client.ep->sends) got.emplace_back(x.id, x.payload.size());
    if (size == kNetChunk) {
      EXPECT_THAT(got, ElementsAre(std::pair{16, kNetChunk}));
    } else {
      EXPECT_THAT(got, ElementsAre(std::pair{46, 2u}, std::pair{47, kNetChunk}, std::pair{47, 1u}));
      EXPECT_EQ(client.ep->sends[0].payload, (Bytes{2, 0}));
    }
  }
  // Battle results: whole up to 32,768 bytes, else after the turn host's
  // leave.
  client.ep->onSend = [](recorder& r, const sent& x) {
    // Answers the request for leave with message 49 from machine 1. It has to be in place before
    // the long results are sent, because sendBattleResultsBytes waits for that answer before it
    // sends the count and the chunks.
    if (x.id == 48) r.queue(1, 49);
  };
  for (const std::size_t size : {kBattleResultsWhole, kBattleResultsWhole + 1}) {
    client.ep->sends.clear();
    // Set to idle before the send, so the check at the end of the loop shows that the state is
    // idle again after either path, the one with the wait included.
    net(g).netState() = kBattleIdle;
    sendBattleResultsBytes(g, Bytes(size, 3));
    std::vector<std::pair<int, std::size_t>> got;
    for (const sent& x : client.ep->sends) got.emplace_back(x.id, x.payload.size());
    if (size == kBattleResultsWhole) {
      EXPECT_THAT(got, ElementsAre(std::pair{21, size}));
    } else {
      // For 32,769 bytes the order is the request (48), the count (50) and two chunks (51), the
      // second holding what is left after kNetChunk. A chunk ahead of the count would leave the
      // receiver without the number to expect.
      EXPECT_THAT(got, ElementsAre(std::pair{48, 1u}, std::pair{50, 2u}, std::pair{51, kNetChunk},
                                   std::pair{51, size - kNetChunk}));
    }
    EXPECT_EQ(net(g).netState(), kBattleIdle);
  }
}

TEST_F(BattleRecords, AResultRecordHoldsItsFieldsAndTheSpansWithoutValue) {
  combatResult r;
  // Laid out like a combat record: state 14, star 4, target side 2, target planet -1, defender 2,
  // attacker 1 in byte 9. Byte 10 is 0 here, yet 0xFF is expected in the record, because r.result
  // = -1 is written over it.
  r.head = {14, kBattleStar, 2, 0, 0xFF, 0xFF, 2, 0, 0, 1, 0, 0};
  r.result = -1;
  r.title = std::string(120, 'T');
  r.text = "text";
  r.vorevu = {1, 2, 3, 4, 5, 6};
  resultRecord plain = resultBytes(r);
  ASSERT_EQ(plain.bytes.size(), kResultRecordSize);
  EXPECT_TRUE(plain.stale.empty());
  EXPECT_EQ(plain.bytes[1], kBattleStar);
  EXPECT_EQ(plain.bytes[10], 0xFF);
  // The title of 120 letters is cut: its last letter is at 739, the closing zero at 740, and the
  // text starts at 741. The six vorevu values lie at 634 to 639, so value 4 is at 637.
  EXPECT_EQ(plain.bytes[739], 'T');
  EXPECT_EQ(plain.bytes[740], 0);
  EXPECT_EQ(plain.bytes[741], 't');
  EXPECT_EQ(plain.bytes[637], 4);
  EXPECT_EQ(plain.bytes[639], 6);

  struct invasion {
    bool invaded, captured;
    std::vector<netSpan> stale;
  };
  // Spans are begin and end offsets. Without an invasion 198 to 630 has no value; with one, 198 to
  // 206 and 626 to 628 gain theirs; a capture also gives 628 to 630 the planet number. The spans
  // at 116 and 171 stay in the three cases.
  for (const invasion& c : {
           invasion{false, false, {{116, 120}, {171, 175}, {198, 630}}},
           invasion{true, false, {{116, 120}, {171, 175}, {206, 626}, {628, 630}}},
           invasion{true, true, {{116, 120}, {171, 175}, {206, 626}}},
       }) {
    combatResult v;
    v.invasion[0].player = 1;
    v.invasion[0].count[1] = 3;
    v.capture.invaded = c.invaded;
    v.capture.captured = c.captured;
    v.capture.n = 2;
    v.capture.apps = {40, 41, 0, 0};
    v.capture.planet = 9;
    v.seed = 0x01020304;
    const resultRecord rec = resultBytes(v);
    EXPECT_EQ(rec.stale, c.stale) << c.invaded << c.captured;
    EXPECT_EQ(rec.bytes[100], 3);
    // The seed 0x01020304 is stored low byte first, so 4 comes at 198. Bytes without a value are
    // zero, as the 0 expected in the other case shows.
    EXPECT_EQ(rec.bytes[198], c.invaded ? 4 : 0);
    EXPECT_EQ(rec.bytes[628], c.captured ? 9 : 0);
  }
}

TEST_F(BattleRecords, ReceivedMessagesSetTheRecordsAndOutsideIndexesAreNotApplied) {
  Game& h = host.g();
  // Message 17 from player 1: its choice into its record.
  mainReceiveMessage(h, 1, 2, 17, Bytes{2, 0, 0xFF, 0xFF, 2, 0});
  EXPECT_EQ(sideRec(h, 1).state(), kBattlePicked);
  EXPECT_EQ(sideRec(h, 1).defender(), 2);
  // The third value, 40, is the defender and lies outside sides 0 to 14, so the whole message is
  // dropped. It comes from player 2, whose record is still untouched; on side 1 the state left by
  // the first message would hide a failure.
  mainReceiveMessage(h, 2, 3, 17, Bytes{2, 0, 0xFF, 0xFF, 40, 0});
  EXPECT_NE(sideRec(h, 2).state(), kBattlePicked);
  // 37: the dragon's new star, but no star past the table.
  mainReceiveMessage(h, 1, 2, 37, Bytes{3, 0, 0, 0});
  EXPECT_EQ(sideRec(h, 1).state(), kBattleBribe);
  EXPECT_EQ(dragonDestination(h), 3);
  mainReceiveMessage(h, 2, 3, 37, Bytes{200, 0, 0, 0});
  EXPECT_NE(sideRec(h, 2).state(), kBattleBribe);
  // 23: the defender is done.
  sideRec(h, 2).attacker() = 1;
  // The flag and the attacker are given values other than their resting ones, so that the checks
  // see message 23 clear the flag and put kSideNone back.
  battleWaitFlag(h) = 1;
  mainReceiveMessage(h, 2, 3, 23, {});
  EXPECT_EQ(sideRec(h, 2).state(), kBattleIdle);
  EXPECT_EQ(sideRec(h, 2).attacker(), kSideNone);
  EXPECT_EQ(battleWaitFlag(h), 0);

  // 35 and a short result record on the client.
  Game& c = client.g();
  const int colony = colonyOf(1, kBattleStar);
  mainReceiveMessage(c, 0, 1, 35, Bytes{static_cast<std::uint8_t>(colony), 0, 0, 0});
  EXPECT_EQ(net(c).netState(), kBattleDragonOffer);
  EXPECT_EQ(ownRec(c).star(), kBattleStar);
  net(c).netState() = kBattleIdle;
  // 0xFA is colony 250, one past the last number when there can be at most 250 colonies. The state
  // was set back to idle just before, so it staying idle shows that the offer was ignored.
  mainReceiveMessage(c, 0, 1, 35, Bytes{0xFA, 0, 0, 0});
  EXPECT_EQ(net(c).netState(), kBattleIdle);
  mainReceiveMessage(c, 0, 1, 24, Bytes(200, 9));
  EXPECT_EQ(net(c).netState(), kBattleResultIn);
  // The 200 bytes are brought up to the full 1,742 with zeros, so a reader of resBuf can use the
  // fixed offsets even after a short message.
  ASSERT_EQ(net(c).resBuf.size(), kResultRecordSize);
  EXPECT_EQ(net(c).resBuf[199], 9);
  EXPECT_EQ(net(c).resBuf[200], 0);
}

// Three cases of one call: on the client it only sends message 60 to machine 1 and leaves its own
// EventData alone, on the turn host it changes the table directly, and with gameType 0 it changes
// the local table without sending.
TEST_F(BattleRecords, MonsterEventsGoToTheTurnHostInANetworkGame) {
  constexpr int kKind = 12;
  auto slot = [](machine& m) { return m.s().EventData[kKind + 9]; };
  const auto before = slot(client);
  feskEventMonsterUpdate(client.g(), kKind, 3, 1);
  EXPECT_EQ(slot(client), before);
  ASSERT_EQ(client.ep->sends.size(), 1u);
  EXPECT_EQ(client.ep->sends[0].to, 1);
  EXPECT_EQ(client.ep->sends[0].id, 60);
  // The turn host applies it, its own too.
  mainReceiveMessage(host.g(), 1, 2, 60, client.ep->sends[0].payload);
  // The last argument goes to entry 0 of the slot and the one before it to entry 3, so the call
  // with 3 and 1 gives slot[0] = 1 and slot[3] = 3.
  EXPECT_EQ(slot(host)[0], 1);
  EXPECT_EQ(slot(host)[3], 3);
  feskEventMonsterUpdate(host.g(), 13, -1, 2);
  EXPECT_EQ(host.s().EventData[13 + 9][0], 2);
  // Outside network games it applies at once.
  client.g().gameType = 0;
  feskEventMonsterUpdate(client.g(), kKind, 3, 1);
  EXPECT_EQ(slot(client)[3], 3);
  EXPECT_EQ(client.ep->sends.size(), 1u);
}

}  // namespace
}  // namespace starmantle::game
