// The message layer on one Game over a recording endpoint: where sends go,
// how a failed send ends the game, what each received message does, and
// the per-frame update's rotation.
#include "game/netgame/net_message.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>

#include "base/log.h"
#include "game/core/state.h"
#include "game/netgame/net_record.h"
#include "game/netgame/net_recorder_test.h"
#include "game/netgame/services.h"
#include "game/netgame/state_transfer.h"
#include "game/newgame/race_select.h"
#include "netplay/errors.h"
#include "testkit/game/rules_game.h"
#include "testkit/game_in_progress.h"

namespace starmantle::game {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The game in progress as machine 1 of a network game: empires 0, 1 and 2
// are humans on machines 1, 2 and 3, empire 3 is a computer.
struct NetMessage : ::testing::Test {
  testkit::RulesGame rg{testkit::gameInProgress(), 1};
  // The test shares ownership, so sends and closes can still be read after netEnd has reset the
  // game's own pointer.
  std::shared_ptr<recorder> ep = std::make_shared<recorder>();
  std::vector<NetRecord> logged;

  void SetUp() override {
    ASSERT_TRUE(rg.ok()) << rg.error();
    Game& g = rg.game();
    g.gameType = 2;
    netGame& n = net(g);
    n.ep = ep;
    n.inited = true;
    n.ownID() = 1;
    n.netLive() = 1;
    // The real receive path, so a frame in the inbox has its full effect. Tests interested only in
    // routing put their own hook here.
    n.receive = receiveMessage;
    n.log = [this](const NetRecord& r) { logged.push_back(r); };
    State& s = *g.state;
    for (int p = 0; p < 4; ++p) {
      // Player p sits on machine p + 1, so in the tests below a message from 2 comes from player
      // 1, and one from 3 from player 2.
      s.Players[p].NetID = static_cast<std::int16_t>(p < 3 ? p + 1 : -1);
      // 100 is the value servePlayer compares with before it sends a vote or a talk record; the
      // computer's 1 keeps it out of both.
      s.Players[p].Objective = p < 3 ? 100 : 1;
    }
    s.PlayerNum = 0;
  }
  Game& g() { return rg.game(); }
  netGame& n() { return net(g()); }
  State& s() { return *g().state; }
};

TEST_F(NetMessage, SendsGoToTheOwnMachineOneOtherOrEachOther) {
  const Bytes one = {7};
  zelSendMessageStale(g(), kNetEveryone, 54, one);
  // Players 2 and 1, the last first; never the own machine.
  EXPECT_THAT(ep->sends, ElementsAre(sent{3, 54, one}, sent{2, 54, one}));

  ep->sends.clear();
  // Leaves machine 2 as the only other one, which takes the broadcast down its single-destination
  // route with the same visible result.
  s().Players[2].NetID = -1;
  zelSendMessageStale(g(), kNetEveryone, 54, one);
  EXPECT_THAT(ep->sends, ElementsAre(sent{2, 54, one}));

  ep->sends.clear();
  s().Players[1].NetID = -1;
  // With nobody else left the send still reports success, because a broadcast without listeners is
  // no failure.
  EXPECT_TRUE(zelSendMessageStale(g(), kNetEveryone, 54, one));
  EXPECT_TRUE(ep->sends.empty());

  // To the own id: carried out before the send returns, from the own player,
  // an empty payload arriving as one zero byte.
  n().announced(0) = 0;
  logged.clear();
  zelSendMessageStale(g(), 1, 54, {});
  EXPECT_TRUE(ep->sends.empty());
  EXPECT_EQ(n().announced(0), 1);
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0].Dir, 'S');
  // The sending side logs the payload as the caller gave it; the receiving side logs the zero byte
  // put in its place, marked by a stale span over that byte.
  EXPECT_EQ(logged[0].Len, 0);
  EXPECT_EQ(logged[1].Dir, 'R');
  EXPECT_EQ(logged[1].Payload, Bytes{0});
  EXPECT_THAT(logged[1].Stale, ElementsAre(netSpan{0, 1}));
}

TEST_F(NetMessage, AFailedSendEndsTheGameAndClosesTheNetworkOnce) {
  // Any error but ErrNoSuchUser ends the game, whatever inGame and dropEnd hold.
  ep->failWith = Error("netplay: connection lost");
  try {
    zelSendMessageStale(g(), 2, 54, {});
    FAIL() << "no ExitError";
  } catch (const ExitError& x) {
    EXPECT_EQ(x.Msg, "net send error!");
    EXPECT_FALSE(x.Notice);
  }
  EXPECT_EQ(ep->closes, 1);
  EXPECT_FALSE(n().ep);
  // Still throws when the network is already closed, but has no endpoint left to close, so the
  // count below stays at 1.
  EXPECT_THROW(netEnd(g(), "again"), ExitError);
  EXPECT_EQ(ep->closes, 1);

  // recoverRunExit turns the exception into a failed Result carrying the same text, which is how a
  // run sees the end of the game.
  auto r = recoverRunExit(g(), [&]() -> Result<void> { netEnd(g(), "host left"); });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "host left");
}

// Calls netSendMessage directly: its false answer can be looked at here, while zelSendMessageStale
// would turn it into an ExitError.
TEST_F(NetMessage, AMachineThatLeftCountsAsSentOnlyInAGameThatGoesOnWithoutIt) {
  ep->failWith = netplay::ErrNoSuchUser;
  n().inGame = true;
  EXPECT_TRUE(netSendMessage(g(), 2, 54, Bytes{0}));
  // Each of the two conditions is broken on its own, inGame still true here and dropEnd false
  // again below, so that neither can hide the other.
  n().dropEnd = true;
  EXPECT_FALSE(netSendMessage(g(), 2, 54, Bytes{0}));
  n().dropEnd = false;
  n().inGame = false;
  EXPECT_FALSE(netSendMessage(g(), 2, 54, Bytes{0}));
  n().connType = 1;
  // The endpoint would accept the send now, so the false answer comes from connType alone.
  ep->failWith.reset();
  EXPECT_FALSE(netSendMessage(g(), 2, 54, Bytes{0}));
}

// Builds message 0 as case 0 reads it: host id at 0, machine count at 4, player ids from 6,
// settings from 38 and the build text from 46. There is room for eight ids and for 49 characters
// with a closing zero.
Bytes header(std::uint8_t players, std::vector<std::uint32_t> ids, const std::string& build) {
  Bytes h(96, 0);
  h[0] = 2;  // the game host's id
  h[4] = 3;
  // Ids are written low byte first in four bytes, so 0x50002 becomes 2, 0, 5, 0 and the receiver's
  // 16-bit read sees 2.
  for (std::size_t i = 0; i < ids.size(); ++i)
    for (int k = 0; k < 4; ++k) h[6 + 4 * i + k] = static_cast<std::uint8_t>(ids[i] >> (8 * k));
  h[38] = 1;
  // Each byte holds its own offset, which shows in the checks which byte landed where.
  for (int i = 39; i <= 45; ++i) h[i] = static_cast<std::uint8_t>(i);
  // Must follow the loop, which has just put 40 here.
  h[40] = players;
  std::copy(build.begin(), build.end(), h.begin() + 46);
  return h;
}

void waitingForHeader(Game& g) { net(g).netState() = kNetJoined; }

TEST_F(NetMessage, ReceivedMessagesAndTheirEffects) {
  // A header with this text passes checkBuild; any other text would end the run instead of
  // reaching a check.
  const std::string build = netBuildDate(g(), kBuildDateSent);
  // Case 4 reads only byte 0, the vote, and byte 4, the turn-ended flag, so the upper vote bytes
  // can stay zero.
  auto vote = [](std::int8_t v, std::uint8_t f) {
    return Bytes{static_cast<std::uint8_t>(v), 0, 0, 0, f};
  };
  // Each row is one message: before prepares the game or is null, then from sends number with
  // payload, then check looks at the result. Rows do not build on each other, since the loop below
  // resets everything first.
  const struct {
    const char* name;
    std::uint16_t from, number;
    Bytes payload;
    std::function<void(Game&)> before;
    std::function<void(Game&)> check;
  } cases[] = {
      {"0: the header gives this machine player 2", 2, 0, header(3, {0x50002, 7, 1}, build),
       waitingForHeader,
       [](Game& g) {
         EXPECT_EQ(g.state->NumPlayers, 3);
         // The own id 1 is the third in the list, hence player 2.
         EXPECT_EQ(g.state->PlayerNum, 2);
         EXPECT_EQ(g.state->Players[0].NetID, 2);  // the low 16 bits
         EXPECT_EQ(g.state->Players[1].NetID, 7);
         EXPECT_EQ(net(g).gameHostID(), 2);
         EXPECT_EQ(net(g).netPlayerCount(), 3);
         EXPECT_EQ(g.settings.Data[2], 1);
         EXPECT_EQ(g.settings.Data[212], 39);
         // Byte 40 is the player count as well as a setting, so 3 stands here and not the offset
         // 40.
         EXPECT_EQ(g.settings.Data[213], 3);
         EXPECT_EQ(g.settings.Data[211], 45);
         EXPECT_EQ(net(g).netState(), kNetGotHeader);
       }},
      {"0: no player here", 2, 0, header(2, {2, 3}, build), waitingForHeader,
       [](Game& g) {
         EXPECT_EQ(g.state->PlayerNum, -1);
         EXPECT_EQ(net(g).netState(), kNetNoPlayer);
       }},
      {"0: a player count of 9 is dropped", 2, 0, header(9, {2, 3}, build), waitingForHeader,
       [](Game& g) {
         // The fixture's four players remain, as the count is tested before the first write.
         EXPECT_EQ(g.state->NumPlayers, 4);
         EXPECT_EQ(net(g).netState(), kNetJoined);
       }},
      {"1: a joiner's record, its colour taken", 2, 1,
       [] {
         Bytes b = save::encodePacked(Player{});
         b[1] = 'Z';  // the emperor's name
         return Bytes(b.begin(), b.begin() + 30);
       }(),
       [](Game& g) {
         // Players 1 and 2 share colour 3. The sender is player 1, so it is the one to end up with
         // 8.
         g.state->Players[1].Color = 3;
         g.state->Players[2].Color = 3;
         g.state->Players[1].Race = 6;
       },
       [](Game& g) {
         EXPECT_EQ(net(g).recordIn(1), 1);
         EXPECT_EQ(g.state->Players[1].EmperorName[0], 'Z');
         EXPECT_EQ(g.state->Players[1].Race, 6);  // past the payload: kept
         EXPECT_EQ(g.state->Players[1].Color, 8);
       }},
      {"2: a transfer announced",
       3,
       2,
       {7, 0},
       [](Game& g) { net(g).vote(0) = 1; },
       [](Game& g) {
         EXPECT_EQ(net(g).chunksDue(), 7);
         EXPECT_EQ(net(g).recv.size(), kNetBufferSize);
         EXPECT_EQ(net(g).stateSenderID(), 3);
         EXPECT_EQ(net(g).vote(0), 255);  // a new election
       }},
      {"4: 5 hears 2 and takes it", 2, 4, vote(2, 1), [](Game& g) { net(g).vote(0) = 5; },
       [](Game& g) {
         // The sender's vote is stored under player 1, and the own vote, player 0's, drops from 5
         // to 2 as the lower one.
         EXPECT_EQ(net(g).vote(1), 2);
         EXPECT_EQ(net(g).turnEnded(1), 1);
         EXPECT_EQ(net(g).vote(0), 2);
       }},
      {"4: 2 hears 5 and keeps 2", 2, 4, vote(5, 0), [](Game& g) { net(g).vote(0) = 2; },
       [](Game& g) { EXPECT_EQ(net(g).vote(0), 2); }},
      {"4: a vote for a dropped player", 2, 4, vote(3, 1),
       [](Game& g) {
         // Player 3 is the one voted for, not the sender. The sender's vote is voided to 255,
         // while its turn-ended flag is still taken.
         net(g).dropped[3] = 1;
         net(g).vote(0) = 0;
       },
       [](Game& g) {
         EXPECT_EQ(net(g).vote(1), 255);
         EXPECT_EQ(net(g).turnEnded(1), 1);
         EXPECT_EQ(net(g).vote(0), 0);
       }},
      {"11: orders ready",
       3,
       11,
       {},
       nullptr,
       [](Game& g) { EXPECT_EQ(net(g).ordersReady(2), 1); }},
      {"12: orders asked",
       2,
       12,
       {},
       nullptr,
       [](Game& g) { EXPECT_EQ(net(g).netState(), kNetOrdersAsked); }},
      {"14: the last orders chunk", 2, 14, Bytes(10, 1),
       [](Game& g) {
         // One chunk due and none in, so this chunk completes the transfer; three orders in before
         // it make four, equal to NumPlayers.
         net(g).chunksDue() = 1;
         net(g).ordersIn() = 3;
       },
       [](Game& g) {
         // Counts the 10 bytes sent, not the 96 the payload is padded to.
         EXPECT_EQ(net(g).recvBytes(), 10u);
         EXPECT_EQ(net(g).ordersIn(), 4);
         EXPECT_EQ(net(g).netState(), kNetOrdersIn);
       }},
      {"26: the battle phase is over",
       2,
       26,
       {},
       nullptr,
       [](Game& g) { EXPECT_EQ(net(g).netState(), kNetAwaitState); }},
      {"32: a loaded game's players, the second cut short", 2, 32,
       [] {
         // The count 2, low byte first, and then a whole record and 30 bytes of a second.
         Bytes b = {2, 0};
         Player a{}, c{};
         a.Race = 4;
         c.Race = 9;
         const Bytes ra = save::encodePacked(a), rc = save::encodePacked(c);
         b.insert(b.end(), ra.begin(), ra.end());
         b.insert(b.end(), rc.begin(), rc.begin() + 30);
         return b;
       }(),
       [](Game& g) {
         // Race lies beyond the 30 bytes, so the 7 set here must outlast the 9 in the cut record.
         g.state->Players[1].Race = 7;
         net(g).netState() = kNetJoined;
       },
       [](Game& g) {
         EXPECT_EQ(net(g).netState(), kNetPicking);
         EXPECT_EQ(net(g).gameHostID(), 2);
         EXPECT_EQ(g.state->NumPlayers, 2);
         EXPECT_EQ(g.state->Players[0].Race, 4);
         EXPECT_EQ(g.state->Players[1].Race, 7);
       }},
      {"33: the joiner asked picks player 3, which was offered",
       3,
       33,
       {3, 0, 0, 0},
       [](Game& g) {
         // pickingJoiner holds a machine id and offered a bit per player: machine 3 has been
         // asked, and bit 3 offers player 3. The two threes are different things.
         net(g).pickingJoiner() = 3;
         net(g).offered = 1 << 3;
         g.state->Players[3].NetID = -1;
         g.state->Players[3].Objective = 100;
       },
       [](Game& g) {
         EXPECT_EQ(g.state->Players[3].NetID, 3);
         EXPECT_EQ(net(g).pickingJoiner(), -1);
       }},
      {"43: a colour given",
       2,
       43,
       {5, 3},
       nullptr,
       [](Game& g) {
         EXPECT_EQ(raceSelect(g).colorFlag[5], 1);
         EXPECT_EQ(g.state->Players[3].Color, 5);
       }},
      {"43: to a player past the eight",
       2,
       43,
       {5, 8},
       nullptr,
       [](Game& g) { EXPECT_EQ(raceSelect(g).colorFlag[5], 0); }},
      // The host's own claims reach the joiners before its header does.
      {"43 and 57 before the header",
       2,
       43,
       {5, 2},
       [](Game& g) {
         // With no players the sender resolves to -1, so neither message may depend on a sender.
         // Message 57 is delivered here and 43 by the loop afterwards.
         g.state->NumPlayers = 0;
         receiveMessage(g, 2, 57, Bytes{12, 2});
       },
       [](Game& g) {
         EXPECT_EQ(g.state->Players[2].Color, 5);
         EXPECT_EQ(g.state->Players[2].Race, 12);
         EXPECT_EQ(raceSelect(g).raceFlag[12], 1);
       }},
      {"57: a race above 13",
       2,
       57,
       {14, 1},
       nullptr,
       [](Game& g) { EXPECT_NE(g.state->Players[1].Race, 14); }},
      {"44: a free colour claimed",
       3,
       44,
       {6},
       nullptr,
       [](Game& g) {
         EXPECT_EQ(g.state->Players[2].Color, 6);
         EXPECT_EQ(net(g).colorDue(2), 1);
       }},
      {"44: a taken colour",
       3,
       44,
       {6},
       [](Game& g) {
         // The flag alone decides that a colour is taken; no player needs to hold it.
         raceSelect(g).colorFlag[6] = 1;
         g.state->Players[2].Color = 1;
       },
       [](Game& g) {
         EXPECT_EQ(g.state->Players[2].Color, 1);
         EXPECT_EQ(net(g).colorDue(2), 0);
       }},
      {"54: announced", 3, 54, {}, nullptr, [](Game& g) { EXPECT_EQ(net(g).announced(2), 1); }},
      {"57: a race given",
       2,
       57,
       {11, 1},
       [](Game& g) { net(g).gameHostID() = 2; },
       [](Game& g) {
         EXPECT_EQ(raceSelect(g).raceFlag[11], 1);
         EXPECT_EQ(g.state->Players[1].Race, 11);
       }},
      {"58: a taken race",
       3,
       58,
       {4},
       [](Game& g) {
         raceSelect(g).raceFlag[4] = 1;
         g.state->Players[2].Race = 1;
       },
       [](Game& g) {
         EXPECT_EQ(g.state->Players[2].Race, 1);
         // No due flag, so a refused claim is never announced to the others.
         EXPECT_EQ(net(g).raceDue(2), 0);
       }},
      {"58: race 14 is dropped",
       3,
       58,
       {14},
       nullptr,
       [](Game& g) { EXPECT_EQ(net(g).raceDue(2), 0); }},
      {"59: eliminated",
       2,
       59,
       {},
       nullptr,
       [](Game& g) { EXPECT_EQ(g.state->Players[0].Eliminated, 1); }},
      {"62: a race released",
       3,
       62,
       {4},
       [](Game& g) { raceSelect(g).raceFlag[4] = 1; },
       [](Game& g) {
         EXPECT_EQ(raceSelect(g).raceFlag[4], 0);
         // The flag was cleared on the spot; this due flag is what later produces 61 and then 63.
         EXPECT_EQ(net(g).releaseDue(2), 1);
       }},
      {"63: release acknowledged",
       2,
       63,
       {},
       [](Game& g) { net(g).releasePending() = 1; },
       [](Game& g) { EXPECT_EQ(net(g).releasePending(), 0); }},
      {"66: nebulas refused",
       2,
       66,
       {0, 0, 0, 0},
       [](Game& g) { net(g).nebulasAllowed() = 1; },
       [](Game& g) { EXPECT_EQ(net(g).nebulasAllowed(), 0); }},
      {"66: the joiners' value",
       2,
       66,
       {0x44, 0x50, 0x6F, 0},
       [](Game& g) { net(g).nebulasAllowed() = 1; },
       [](Game& g) { EXPECT_EQ(net(g).nebulasAllowed(), 1); }},
      {"54 from a machine without a player",
       9,
       54,
       {},
       nullptr,
       [](Game& g) {
         // Machine 9 holds no player, so the sender is -1 and needsPlayer drops the message before
         // its case could index by it.
         for (int i = 0; i < 8; ++i) EXPECT_EQ(net(g).announced(i), 0);
       }},
  };
  // The block n().mem, the state and the settings are saved once and put back before each row. The
  // dropped list and the race and colour flags are not part of them and are cleared separately.
  const Bytes blockBefore(n().mem.begin(), n().mem.end());
  const State stateBefore = s();
  const save::Settings settingsBefore = g().settings;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    std::copy(blockBefore.begin(), blockBefore.end(), n().mem.begin());
    raceSelect(g()).colorFlag = {};
    raceSelect(g()).raceFlag = {};
    n().dropped = {};
    s() = stateBefore;
    g().settings = settingsBefore;
    if (k.before) k.before(g());
    receiveMessage(g(), k.from, k.number, k.payload);
    k.check(g());
    // Shows that the hold on inReceive has put back the value from before the message.
    EXPECT_EQ(n().inReceive(), 0);
  }
}

TEST_F(NetMessage, UnlistedNumbersChangeNothing) {
  const Bytes block(n().mem.begin(), n().mem.end());
  // Encoding the save gives one byte string over state and settings, so a change in any saved
  // field shows without naming it.
  const Bytes before = encodeSave(*g().state, 9, 2, g().settings);
  // Up to 99 these are gaps in the receive table; from 101 on the numbers lie past its range but
  // still under 1000, so they reach the main switch.
  for (int number : {30, 40, 41, 69, 80, 99, 101, 500, 999}) {
    SCOPED_TRACE(number);
    // The sender is a real player and the payload full of ones, so a case that did run would have
    // something to write.
    receiveMessage(g(), 2, static_cast<std::uint16_t>(number), Bytes(96, 1));
    EXPECT_EQ(Bytes(n().mem.begin(), n().mem.end()), block);
    EXPECT_EQ(encodeSave(*g().state, 9, 2, g().settings), before);
  }
}

// A header other than the host's to a machine waiting for it, even of
// another build, changes nothing and ends nothing. The host is the earliest
// member but this machine (2 here), whatever a header claims.
TEST_F(NetMessage, AHeaderFromAnyoneButTheHostToAJoinerIsRefused) {
  const struct {
    const char* name;
    std::uint16_t from;
    std::uint8_t state;
    std::uint8_t hostByte;
  } cases[] = {
      {"on the game's host itself", 2, kNetHostWaiting, 2},
      {"on a joiner that has its header", 2, kNetGotHeader, 2},
      {"in the main phase", 2, kNetMainPhase, 2},
      {"naming another machine the host", 3, kNetJoined, 2},
      {"naming this machine the host", 1, kNetJoined, 1},
      {"naming itself, from a member after the host", 3, kNetJoined, 3},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Both texts are needed: the matching one shows that the refusal does not rest on the build,
    // the other that checkBuild, which would throw, is never reached.
    for (const std::string& build :
         {netBuildDate(g(), kBuildDateSent), std::string("Jan 01 1996")}) {
      n().netState() = k.state;
      n().gameHostID() = 1;
      const Bytes block(n().mem.begin(), n().mem.end());
      const Bytes before = encodeSave(*g().state, 9, 2, g().settings);
      // Eight ids of 5 would overwrite every player and leave this machine without one, so an
      // accepted header could not go unnoticed.
      Bytes h = header(8, {5, 5, 5, 5, 5, 5, 5, 5}, build);
      // Differs from the sender in the row where 3 names 2. Where 3 names itself the two agree,
      // and only the transport's member list gives it away.
      h[0] = k.hostByte;
      EXPECT_NO_THROW(receiveMessage(g(), k.from, 0, h));
      EXPECT_EQ(Bytes(n().mem.begin(), n().mem.end()), block);
      EXPECT_EQ(encodeSave(*g().state, 9, 2, g().settings), before);
      EXPECT_TRUE(n().ep);
    }
  }
}

// A loaded game's header (42) or players (32) reach the game host, or come
// from a machine that is not the host: refused, nothing changes or ends.
TEST_F(NetMessage, ALoadedGamesHeaderOrPlayersFromAnyoneButItsHostAreRefused) {
  const struct {
    const char* name;
    std::uint16_t from, number;
    std::int16_t host;
    std::uint8_t state;
  } cases[] = {
      {"42 on the host", 2, 42, 1, kNetMainPhase},
      {"42 from another than the host", 3, 42, 2, kNetMainPhase},
      {"32 on the host", 2, 32, 1, kNetHostWaiting},
      {"32 in the main phase", 2, 32, 2, kNetMainPhase},
      {"32 from a member after the host", 3, 32, 1, kNetJoined},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    n().gameHostID() = k.host;
    n().netState() = k.state;
    const Bytes block(n().mem.begin(), n().mem.end());
    const Bytes before = encodeSave(*g().state, 9, 2, g().settings);
    // One payload serves both numbers. As 42 it carries a foreign build, which would throw if it
    // got past the sender check; as 32 it begins with a valid count of 2, so the count is not what
    // refuses it.
    Bytes p = header(8, {5, 5, 5, 5, 5, 5, 5, 5}, "Jan 01 1996");
    p[0] = 2;
    EXPECT_NO_THROW(receiveMessage(g(), k.from, k.number, p));
    EXPECT_EQ(Bytes(n().mem.begin(), n().mem.end()), block);
    EXPECT_EQ(encodeSave(*g().state, 9, 2, g().settings), before);
  }
}

TEST_F(NetMessage, AHeaderOfAnotherBuildEndsTheRunWithBothTexts) {
  const std::string own = netBuildDate(g(), kBuildDateOwn);
  EXPECT_EQ(own, "Dec 14 2026 21:00:00 v0.9.12");
  // Together with sender 2 and the host id 2 in the header, this lets the message through to the
  // build check.
  n().netState() = kNetJoined;
  auto r = recoverRunExit(g(), [&]() -> Result<void> {
    receiveMessage(g(), 2, 0, header(2, {1, 2}, "Jan 01 1996 v0.9.11"));
    return {};
  });
  ASSERT_FALSE(r);
  // The host's text comes first and the own second, as the two places in the format expect.
  EXPECT_EQ(r.error().text(),
            "Incompatible program versions (host Jan 01 1996 v0.9.11, you " + own + ")");
  EXPECT_EQ(ep->closes, 1);
}

// Another machine's race grant on the game host is refused, without ending
// the game; the host hearing its own still ends.
TEST_F(NetMessage, AGameHostHearingAnotherHostRefusesIt) {
  n().gameHostID() = 1;
  const Bytes block(n().mem.begin(), n().mem.end());
  const Bytes before = encodeSave(*g().state, 9, 2, g().settings);
  // From machine 2, which holds a player and sends a valid race and player, so only the sender's
  // not being the host can refuse it.
  EXPECT_NO_THROW(receiveMessage(g(), 2, 57, Bytes{3, 1}));
  EXPECT_EQ(Bytes(n().mem.begin(), n().mem.end()), block);
  EXPECT_EQ(encodeSave(*g().state, 9, 2, g().settings), before);
  try {
    // The same bytes from the own id pass that refusal and reach netEnd.
    receiveMessage(g(), 1, 57, Bytes{3, 1});
    FAIL() << "no ExitError";
  } catch (const ExitError& x) {
    EXPECT_EQ(x.Msg, "only 1 host allowed");
  }
}

TEST_F(NetMessage, ChunksStopAtTheEndOfTheReceptionBuffer) {
  // Announces 40 chunks, more room than the reception buffer has or exactly as much, which the
  // byte count below confirms.
  receiveMessage(g(), 2, 2, Bytes{40, 0});
  const Bytes chunk(kNetChunk, 9);
  for (int k = 0; k < 40; ++k) receiveMessage(g(), 2, 3, chunk);
  // All 40 are counted although the bytes stop at the buffer's size; a count that stopped too
  // would never reach the number due.
  EXPECT_EQ(n().chunksIn(), 40);
  EXPECT_EQ(n().recvBytes(), kNetBufferSize);
  EXPECT_EQ(n().recv.size(), kNetBufferSize);
  // The final byte is filled as well, so the chunk that meets the end is cut there and not left
  // out.
  EXPECT_EQ(n().recv.back(), 9);
}

TEST_F(NetMessage, TheDrainRoutesFramesToTheHook) {
  std::vector<std::uint16_t> heard;
  n().receive = [&](Game&, std::uint16_t, std::uint16_t number, ByteSpan) {
    heard.push_back(number);
  };
  // A frame's number comes first, then its sender. 0xFE00 and 0xFE04 belong to the transport and
  // resume handlers, so the hook hears only 54 and 1500, in the order they were queued.
  ep->inbox = {{54, 2, 1, {}}, {0xFE00, 0, 1, {}}, {0xFE04, 0, 1, {}}, {1500, 3, 1, {}}};
  netUpdate(g());
  EXPECT_THAT(heard, ElementsAre(54, 1500));
  EXPECT_TRUE(ep->inbox.empty());
}

TEST_F(NetMessage, TheFrameUpdateServesOnePlayerACallWithOneMessage) {
  // Neither 2 nor 3, so the update returns before it drains or advances the turn.
  g().gameType = 0;
  zelNetUpdate(g());
  EXPECT_EQ(n().turn, 0);

  g().gameType = 2;
  n().netState() = kNetMainPhase;
  // Rotation over 4 players: each machine hears once that this one has
  // reached the main phase, its own included; the computer has none.
  for (int i = 0; i < 4; ++i) zelNetUpdate(g());
  // The own machine's copy is carried out directly and never reaches the endpoint, which is why
  // only two sends are recorded.
  EXPECT_EQ(n().announced(0), 1);
  EXPECT_THAT(ep->sends, ElementsAre(sent{2, 54, {0}}, sent{3, 54, {0}}));
  // A new own vote goes to each other human once.
  ep->sends.clear();
  n().vote(0) = 2;
  n().turnEnded(0) = 1;
  // Two rotations of four. The second sends nothing, because voteSent already equals the vote.
  for (int i = 0; i < 8; ++i) zelNetUpdate(g());
  // The vote 2 in four bytes, low first, then the turn-ended flag 1.
  const Bytes two = {2, 0, 0, 0, 1};
  EXPECT_THAT(ep->sends, ElementsAre(sent{2, 4, two}, sent{3, 4, two}));

  // With no players the update only drains.
  ep->sends.clear();
  s().NumPlayers = 0;
  ep->inbox = {{54, 2, 1, {}}};
  n().receive = receiveMessage;
  zelNetUpdate(g());
  EXPECT_TRUE(ep->inbox.empty());
  EXPECT_TRUE(ep->sends.empty());
}

TEST_F(NetMessage, TheFrameUpdateSendsTheSetUpClaimsInOrder) {
  n().netState() = kNetHostRaces;
  // Makes the vote step find nothing new; otherwise it would use up a turn ahead of the three
  // claims.
  n().voteSent(1) = n().vote(0);
  n().colorDue(1) = 1;
  n().raceDue(1) = 1;
  n().releaseDue(1) = 1;
  s().Players[1].Color = 4;
  s().Players[1].Race = 9;
  // 1 % 4 picks player 1. Setting it back after every call holds the rotation there, so each call
  // shows that player's next due message.
  n().turn = 1;
  for (int i = 0; i < 4; ++i) {
    zelNetUpdate(g());
    n().turn = 1;  // player 1 again
  }
  // 43 and 57 go to everyone (machines 3 and 2), 61 too, then 63 to player
  // 1's machine.
  ASSERT_EQ(ep->sends.size(), 7u);
  // Every broadcast takes two entries, machine 3 before 2, so the three start at 0, 2 and 4 and
  // the single acknowledgement is the seventh entry.
  EXPECT_EQ(ep->sends[0], (sent{3, 43, {4, 1}}));
  EXPECT_EQ(ep->sends[2], (sent{3, 57, {9, 1}}));
  EXPECT_EQ(ep->sends[4], (sent{3, 61, {9}}));
  EXPECT_EQ(ep->sends[6], (sent{2, 63, {0}}));
}

TEST_F(NetMessage, TheGuardsKeepTheDrainOutOfItselfAndOutOfAReceive) {
  int depth = 0, deepest = 0;
  std::vector<std::uint16_t> heard;
  // This hook does not set inReceive as the real receive path does, so only the reentrant flag
  // stops the drain from nesting here.
  n().receive = [&](Game& g, std::uint16_t, std::uint16_t number, ByteSpan) {
    ++depth;
    deepest = std::max(deepest, depth);
    heard.push_back(number);
    netUpdate(g);
    zelNetUpdate(g);
    --depth;
  };
  ep->inbox = {{54, 2, 1, {}}, {11, 3, 1, {}}};
  netUpdate(g());
  // The second frame was still queued during the first hook call, and the outer loop took it
  // afterwards.
  EXPECT_THAT(heard, ElementsAre(54, 11));
  EXPECT_EQ(deepest, 1);
  EXPECT_FALSE(n().reentrant);

  // While a message is carried out, neither a pump nor the frame update
  // drains the queue.
  n().receive = receiveMessage;
  ep->inbox = {{54, 2, 1, {}}};
  // Set by hand to stand for a message in progress, without needing a handler that pumps.
  n().inReceive() = 1;
  const std::uint8_t turn = n().turn;
  netPump(g());
  zelNetUpdate(g());
  EXPECT_EQ(ep->inbox.size(), 1u);
  // An unchanged turn shows that the frame update returned before serving anyone, not merely that
  // it left the queue alone.
  EXPECT_EQ(n().turn, turn);
  n().inReceive() = 0;
  // The same frame is taken once the flag is down, so it was only held back, not lost.
  netPump(g());
  EXPECT_TRUE(ep->inbox.empty());
  EXPECT_EQ(n().announced(1), 1);
}

}  // namespace
}  // namespace starmantle::game
