// The resume after a lost player and the loaded game's start on a Game
// without a screen, whose endpoint is a stand-in: it reports the members,
// losses and user names the test sets, keeps what is sent and hands out
// the frames the test queues (or a reply to a sent frame).
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>

#include "base/log.h"
#include "game/core/game.h"
#include "game/core/saved_game.h"
#include "game/core/state.h"
#include "game/netgame/net_lost.h"
#include "game/netgame/net_message.h"
#include "game/netgame/net_resume.h"
#include "game/netgame/net_setup.h"
#include "game/netgame/record.h"
#include "game/netgame/services.h"
#include "save/pack.h"
#include "testkit/game/rules_game.h"
#include "testkit/game_in_progress.h"

namespace starmantle::game {
namespace {

// Drives the resume and the loaded game's start through a scripted endpoint. The fixture below
// seats four humans, keeps an encoded start-of-turn image and installs the endpoint in the game's
// network record. A test then changes the member list or queues frames and calls the netgame
// functions, often through netResumable, whose interrupted flag tells whether a resume unwound the
// call. Results are read back from the sent frames, the captured log lines and the players' NetID
// and Objective. The image has to be encoded after the players are set up, because a resume
// reloads the game from it.
struct scriptEndpoint : netplay::Endpoint {
  std::uint16_t id = 1;
  std::vector<std::uint16_t> users, dropped;
  std::map<std::uint16_t, std::string> names;
  std::deque<netplay::Frame> inbox;
  std::vector<netplay::Frame> sent;
  std::function<void(scriptEndpoint&, const netplay::Frame&)> reply;
  std::function<void(scriptEndpoint&)> tick;  // run at every drain
  bool open = false;
  std::uint16_t ID() const override { return id; }
  std::vector<std::uint16_t> Users() const override { return users; }
  std::vector<std::uint16_t> Dropped() const override { return dropped; }
  netplay::GameInfo Game() const override { return {}; }
  Result<void> Send(std::uint16_t to, std::uint16_t number, ByteSpan payload) override {
    sent.push_back({number, id, to, Bytes(payload.begin(), payload.end())});
    // The frame is stored before reply sees it, and reply gets a reference into sent. A reply may
    // queue answers in inbox, but it must not call Send and then go on using the frame, since the
    // vector may reallocate.
    if (reply) reply(*this, sent.back());
    return {};
  }
  std::optional<netplay::Frame> Recv() override {
    // Runs before the inbox is looked at, so a tick can change the members even when no frame is
    // waiting, and a frame it queues is handed out by this same call.
    if (tick) tick(*this);
    if (inbox.empty()) return std::nullopt;
    auto f = inbox.front();
    inbox.pop_front();
    return f;
  }
  Result<void> SetOpen(bool o) override {
    open = o;
    return {};
  }
  std::optional<Error> Err() const override { return std::nullopt; }
  Result<void> Close() override { return {}; }
  std::string UserName(std::uint16_t m) const override {
    // A member without an entry yields an empty name, which the offer test uses as the case of an
    // unknown user.
    auto it = names.find(m);
    return it == names.end() ? "" : it->second;
  }
  std::vector<netplay::Frame> sentAs(std::uint16_t number) const {
    std::vector<netplay::Frame> out;
    for (const auto& f : sent)
      if (f.ID == number) out.push_back(f);
    return out;
  }
};

Bytes le32(std::int32_t v) {
  // The unsigned copy keeps the shifts well defined for negative values. 35100 is 0x891C and gives
  // 1C 89 00 00; -1 gives four FF bytes.
  const auto u = static_cast<std::uint32_t>(v);
  return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
          static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
}

// The net ids of a message 32's player records.
std::vector<std::int16_t> offeredIds(const Bytes& payload) {
  constexpr std::size_t size = save::packedSize<Player>();
  std::vector<std::int16_t> out;
  // The records start after the payload's first two bytes and lie back to back, so the index in
  // the result is the player's index. An incomplete record at the end is skipped, and a payload
  // too short for one record gives an empty list.
  for (std::size_t at = 2; at + size <= payload.size(); at += size) {
    Player p;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
    // be used in a function that returns one.
    EXPECT_TRUE(save::decodePacked(ByteSpan(payload).subspan(at, size), p));
    out.push_back(p.NetID);
  }
  return out;
}

// Four humans on members 1 to 4 in a started game of type 2 at stardate
// 35100, whose start-of-turn image is kept; this machine is member `own`.
struct ResumeTest : ::testing::Test {
  testkit::RulesGame rg{testkit::gameInProgress(), 1};
  std::shared_ptr<scriptEndpoint> ep = std::make_shared<scriptEndpoint>();
  std::vector<std::string> lines;
  Game& g() { return rg.game(); }
  netGame& n() { return net(g()); }
  State& s() { return *g().state; }
  void SetUp() override {
    ASSERT_TRUE(rg.ok()) << rg.error();
    // The writer captures this fixture, so TearDown has to remove it before the fixture is
    // destroyed.
    base::setLogWriter([this](std::string_view l) { lines.emplace_back(l); });
    for (int p = 0; p < 4; ++p) {
      // Member m plays player m - 1. Losing member 3 therefore concerns Players[2], which is why
      // the tests pair lose({3}) with netWho(g(), 2).
      s().Players[p].NetID = static_cast<std::int16_t>(p + 1);
      s().Players[p].Objective = 100;
    }
    g().gameType = 2;
    s().GameType = 2;
    n().ep = ep;
    n().netLive() = 1;
    n().inGame = true;
    n().netPlayerCount() = 4;
    ep->users = {1, 2, 3, 4};
    be(1);
    // Taken last so that it holds the net ids, objectives and game type set above. It also holds
    // PlayerNum 0 from be(1), whichever machine a test plays later.
    n().resume.start = encodeSave(g(), 9);
  }
  void TearDown() override {
    n().ep.reset();
    base::setLogWriter(nullptr);
  }
  void be(std::uint16_t own) {
    // The machine's identity is kept in three places that must agree: the endpoint's id, the
    // record's ownID and the state's PlayerNum, which is one less.
    ep->id = own;
    n().ownID() = static_cast<std::int16_t>(own);
    s().PlayerNum = static_cast<std::int16_t>(own - 1);
  }
  // Members lost, with their players' places freed as the acting machine's
  // resume frees them.
  void lose(std::vector<std::uint16_t> gone) {
    // Only the endpoint's lists change here. The players keep their NetID until netResumeFreeLost
    // runs, so a test that needs free places calls that afterwards.
    for (auto m : gone) {
      std::erase(ep->users, m);
      ep->dropped.push_back(m);
    }
  }
  bool logged(const std::string& line) const {
    // Compares the whole line, prefix and line end included, so a message with extra text does not
    // match.
    return std::ranges::find(lines, "starmantle: " + line + "\n") != lines.end();
  }
  resumableResult run(const std::function<void()>& f) {
    // Wraps a plain call as a screen function that always succeeds, which leaves interrupted as
    // the only outcome worth checking.
    return netResumable(g(), [&]() -> Result<void> {
      f();
      return {};
    });
  }
};

TEST_F(ResumeTest, ALossGoesBackToTheTurnsStartOnEveryMachine) {
  for (std::uint16_t own : {1, 2}) {
    SCOPED_TRACE(own == 1 ? "the acting machine" : "a waiting machine");
    be(own);
    // The first pass leaves a lost name and a missing member behind. Both are reset so that the
    // second machine meets the loss afresh.
    n().resume.lost.clear();
    ep->users = {1, 2, 3, 4};
    ep->dropped.clear();
    lose({3});
    auto r = run([&] { netCheckLost(g()); });
    EXPECT_TRUE(r.interrupted);
    EXPECT_EQ(n().resume.lost, std::vector<std::string>{netWho(g(), 2)});
    EXPECT_TRUE(logged("network game: " + netWho(g(), 2) +
                       " lost at stardate 35100, back to the turn's start"));
    EXPECT_EQ(s().Players[2].Objective, 100) << "nobody hands it to the computer yet";
    EXPECT_TRUE(ep->sentAs(0xFE00).empty());
  }
  // Without a start-of-turn image there is nothing to go back to.
  be(1);
  // Member 3 is still gone from the last pass, so the missing image is what makes the difference:
  // netCheckLost now returns normally and one 0xFE00 frame goes out.
  n().resume.start.clear();
  n().resume.lost.clear();
  EXPECT_FALSE(run([&] { netCheckLost(g()); }).interrupted);
  EXPECT_EQ(ep->sentAs(0xFE00).size(), 1u);
}

TEST_F(ResumeTest, WhatAMachineTakesWhileAResumeRuns) {
  n().resume.active = true;
  struct Case {
    const char* name;
    std::uint16_t own, resumeFrom, from, number;
    bool taken;
  };
  // The last row repeats the message 3 from member 1 that the sixth row accepts and changes only
  // resume.from to 0. A waiting machine thus takes state only once the sender has announced
  // itself.
  const Case cases[] = {
      {"acting: a newcomer's pick", 1, 0, 5, 33, true},
      {"acting: chat", 1, 0, 2, 39, true},
      {"acting: the nebulas' answer", 1, 0, 5, 66, true},
      {"acting: a vote", 1, 0, 2, 4, false},
      {"acting: state chunks", 1, 0, 2, 3, false},
      {"waiting: the resuming machine's state", 2, 1, 1, 3, true},
      {"waiting: its header", 2, 1, 1, 42, true},
      {"waiting: another machine's chat", 2, 1, 3, 39, false},
      {"waiting: nobody announced yet", 2, 0, 1, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    be(c.own);
    n().resume.from = c.resumeFrom;
    EXPECT_EQ(netResumeTakes(g(), c.from, c.number), c.taken);
  }
}

TEST_F(ResumeTest, TheResumeFrames) {
  const Bytes stardate = le32(35100);
  // A waiting machine that has not seen the loss joins the resume.
  be(2);
  lose({3});
  auto r = run([&] { netResumeFrame(g(), 0xFE04, 1, stardate); });
  EXPECT_TRUE(r.interrupted);
  EXPECT_EQ(n().resume.from, 1);
  EXPECT_EQ(n().resume.lost, std::vector<std::string>{netWho(g(), 2)});
  EXPECT_TRUE(logged("network game: " + netWho(g(), 2) +
                     " lost at stardate 35100, back to the turn's start"))
      << "the loss is logged whichever comes first, the frame or the leave";
  // Once it waits, a later announcement only restarts the transfer.
  n().resume.active = true;
  // Stands for a transfer with two of three chunks received. The new announcer, member 4, sends
  // its state from the beginning, so both counters must return to 0 or chunks of two transfers
  // would be counted together.
  n().chunksDue() = 3;
  n().chunksIn() = 2;
  EXPECT_FALSE(run([&] { netResumeFrame(g(), 0xFE04, 4, stardate); }).interrupted);
  EXPECT_EQ(n().resume.from, 4);
  EXPECT_EQ(n().chunksDue(), 0);
  EXPECT_EQ(n().chunksIn(), 0);
  netResumeFrame(g(), 0xFE05, 4, {});
  EXPECT_FALSE(n().resume.goOn) << "only the acting machine goes on";
  // The acting machine: going on is asked of it; an announcement is not.
  be(1);
  n().resume.from = 0;
  netResumeFrame(g(), 0xFE04, 2, stardate);
  EXPECT_EQ(n().resume.from, 0);
  netResumeFrame(g(), 0xFE05, 2, {});
  EXPECT_TRUE(n().resume.goOn);
  // A machine that plays no player changes nothing.
  n().resume = {};
  be(2);
  EXPECT_FALSE(run([&] { netResumeFrame(g(), 0xFE04, 9, stardate); }).interrupted);
  EXPECT_FALSE(n().resume.active);
}

TEST_F(ResumeTest, TheTextsNameTheLostPlayers) {
  n().resume.lost = {};
  EXPECT_EQ(netResumeText(g()),
            "A player has lost the connection. The game goes back to the start of the turn and "
            "waits for the player to join again: please stay. START NET GAME goes on without "
            "them.");
  EXPECT_EQ(netGoOnText({}), "Go on without the lost players? The computer will play the empire.");
  n().resume.lost = {netWho(g(), 2), netWho(g(), 3)};
  EXPECT_TRUE(netResumeText(g()).starts_with(netWho(g(), 2) + ", " + netWho(g(), 3) +
                                             " has lost the connection."));
  EXPECT_EQ(netGoOnText(n().resume.lost),
            "Go on without " + netWho(g(), 2) + ", " + netWho(g(), 3) +
                "? The computer will play the empire.");
  // On the acting machine the confirmation names every human without a
  // machine now.
  lose({3, 4});
  // Until this call Players[2] and Players[3] still carry net ids 3 and 4. Freeing the places is
  // what turns them into humans without a machine, which the acting machine's list is built from.
  netResumeFreeLost(g());
  EXPECT_EQ(netLostNamesNow(g()), (std::vector<std::string>{netWho(g(), 2), netWho(g(), 3)}));
}

TEST_F(ResumeTest, APlayerWhoComesBackUnderHisNameIsOfferedOnlyHisPlace) {
  // Set before netResumeFreeLost, which records each lost player's user name in resume.owner under
  // the player's index. Later offers compare a newcomer's name with that.
  ep->names = {{3, "ann"}, {4, "bob"}};
  lose({3, 4});
  netResumeFreeLost(g());
  EXPECT_EQ(n().resume.owner[2], "ann");
  EXPECT_EQ(n().resume.owner[3], "bob");
  struct Case {
    const char* name;
    std::string user;
    std::vector<std::int16_t> ids;  // the net ids message 32 shows
  };
  // In the expected ids -1 marks a place on offer. For "Ann" Players[2] stays -1 while bob's place
  // shows kNetReserved; the match ignores case. An empty name matches no owner, so both places are
  // offered.
  const Case cases[] = {
      {"his old name in other letters", "Ann", {1, 2, -1, kNetReserved}},
      {"someone else", "cid", {1, 2, -1, -1}},
      {"no name known", "", {1, 2, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ep->users = {1, 2, 5};
    ep->names[5] = c.user;
    ep->sent.clear();
    netResumeAsk(g(), 5);
    const auto offers = ep->sentAs(32);
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].To, 5);
    EXPECT_EQ(offeredIds(offers[0].Payload), c.ids);
    // The reserved id may exist only in the message sent. Left in the state, it would keep bob's
    // place from being offered to the next newcomer.
    EXPECT_EQ(s().Players[3].NetID, -1) << "the reservation is undone";
  }
}

TEST_F(ResumeTest, TwoNewcomersAreOfferedThePlacesOneAtATime) {
  lose({3, 4});
  ep->users = {1, 2, 5, 6};
  std::vector<std::uint16_t> asked;
  // Each newcomer picks the first place offered to it.
  ep->reply = [&](scriptEndpoint& e, const netplay::Frame& f) {
    if (f.ID != 32) return;
    asked.push_back(f.To);
    const auto ids = offeredIds(f.Payload);
    // Gives the player index of the first free place. Member 6 sees 1, 2, -1, -1 and picks 2;
    // member 5 then sees 1, 2, 6, -1 and picks 3. Offering both at once would let them pick the
    // same place.
    const auto free = std::ranges::find(ids, -1) - ids.begin();
    e.inbox.push_back({33, f.To, 1, le32(static_cast<std::int32_t>(free))});
  };
  n().resume.lost = {netWho(g(), 2), netWho(g(), 3)};
  n().receive = receiveMessage;
  // An entry for the turn about to be replayed, so that the check for an empty map further down
  // has something to prove.
  n().checks.own[35100] = {};
  auto r = netResumable(g(), [&] { return netResumeScreen(g()); });
  ASSERT_FALSE(r.interrupted);
  ASSERT_TRUE(r.result) << r.result.error().text();
  EXPECT_EQ(asked, (std::vector<std::uint16_t>{6, 5})) << "from the end, one at a time";
  EXPECT_EQ(s().Players[2].NetID, 6);
  EXPECT_EQ(s().Players[3].NetID, 5);
  EXPECT_EQ(s().Players[3].Objective, 100);
  EXPECT_FALSE(ep->open) << "closed again to newcomers";
  std::vector<std::uint16_t> headers;
  for (const auto& f : ep->sentAs(42)) headers.push_back(f.To);
  // The order in which the headers go out is not part of the rule, only that each member other
  // than this one gets exactly one.
  std::ranges::sort(headers);
  EXPECT_EQ(headers, (std::vector<std::uint16_t>{2, 5, 6})) << "all matched: the game starts";
  EXPECT_TRUE(n().checks.own.empty()) << "the first playing's hashes are dropped";
  EXPECT_EQ(ep->sentAs(0xFE04).front().Payload, le32(35100));
  EXPECT_TRUE(logged("network game: resuming (" + netWho(g(), 2) + ", " + netWho(g(), 3) + ")"));
  EXPECT_EQ(g().currentScreen, kScreenReports);
  EXPECT_FALSE(n().resume.active);
  // The image outlives the resume, so a further loss in the same turn still has a start to go back
  // to.
  EXPECT_FALSE(n().resume.start.empty());
}

TEST_F(ResumeTest, WhenTheActingMachineIsLostTheNextActsFromTheSameStart) {
  be(2);
  n().receive = receiveMessage;
  n().resume.from = 1;
  lose({3});
  // The turn had run on meanwhile; then machine 1 is lost while this one
  // waits for it.
  s().Stardate = 35101;
  ep->tick = [this](scriptEndpoint& e) {
    // The tick runs at every drain; the check keeps member 1 from being added to the dropped list
    // again each time.
    if (std::ranges::find(e.users, 1) != e.users.end()) lose({1});
  };
  // A change of role unwinds the waiting screen instead of switching inside it. The caller has to
  // enter netResumeScreen again, and the second call then runs as the acting machine.
  auto first = netResumable(g(), [&] { return netResumeScreen(g()); });
  EXPECT_TRUE(first.interrupted) << "it now acts for the others";
  // Machine 4 asks it to go on without the lost players.
  ep->inbox.push_back({0xFE05, 4, 2, {}});
  auto second = netResumable(g(), [&] { return netResumeScreen(g()); });
  ASSERT_FALSE(second.interrupted);
  ASSERT_TRUE(second.result) << second.result.error().text();
  EXPECT_EQ(g().state->Stardate, 35100u);
  // The image was encoded as machine 1 with PlayerNum 0, so the reload must put this machine's own
  // player number back.
  EXPECT_EQ(g().state->PlayerNum, 1) << "this machine's player stays";
  EXPECT_NE(g().state->Players[0].Objective, 100) << "the computer plays the lost empires";
  EXPECT_NE(g().state->Players[2].Objective, 100);
  EXPECT_EQ(g().state->Players[3].NetID, 4);
  const auto header = ep->sentAs(42);
  ASSERT_EQ(header.size(), 1u);
  // The header's net ids start at byte 6 with four bytes for each player, so bytes 6 to 9 are
  // Players[0], whose machine was lost.
  EXPECT_EQ(Bytes(header[0].Payload.begin() + 6, header[0].Payload.begin() + 10), le32(-1));
}

// Message 33 from the member being asked takes an offered place; anything
// else changes no place.
TEST_F(ResumeTest, APickIsTakenOnlyFromTheMemberAskedForAPlaceOffered) {
  n().receive = receiveMessage;
  struct Case {
    const char* name;
    std::uint16_t from;
    std::int32_t picked;
    std::int16_t wantNetID2;
    std::int32_t wantPicking;
  };
  // A stranger's pick leaves pickingJoiner at 5, so the member asked can still answer. Any answer
  // from member 5 ends the asking with -1, even when it picks nothing or a place that was not
  // offered.
  const Case cases[] = {
      {"the member asked, an offered place", 5, 2, 5, -1},
      {"a stranger", 6, 2, -1, 5},
      {"a place not offered", 5, 3, -1, -1},
      {"none picked", 5, -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An earlier case may have filled the place. With Players[3] held by member 4, Players[2] is
    // the only place that sendPickYourPosition notes as offered.
    s().Players[2].NetID = -1;
    s().Players[3].NetID = 4;
    ep->users = {1, 2, 4, 5, 6};
    sendPickYourPosition(g(), 5);
    n().pickingJoiner() = 5;
    receiveMessage(g(), c.from, 33, le32(c.picked));
    EXPECT_EQ(s().Players[2].NetID, c.wantNetID2);
    EXPECT_EQ(s().Players[3].NetID, 4);
    EXPECT_EQ(n().pickingJoiner(), c.wantPicking);
  }
}

TEST_F(ResumeTest, TheLoadedGameStartsWithItsHumansAndWithoutRefusedNebulas) {
  // Two kinds of empty place: Players[2] is still a human with Objective 100 whom nobody picked,
  // while Players[3] is no longer one. Only the players on members 1 and 2 remain, hence the count
  // of 2 below.
  s().Players[2].NetID = -1;
  s().Players[3].NetID = -1;
  s().Players[3].Objective = 0;
  ASSERT_GT(s().NumStars, 0);
  // With nebulas refused, both the count and the stars' InNebula marks must go, or a star would
  // still refer to a nebula that no longer exists.
  s().NumNebulas = 2;
  s().Stars[0].InNebula = 1;
  n().nebulasAllowed() = 0;
  ASSERT_TRUE(netStartLoadedGame(g()));
  EXPECT_EQ(s().Players[1].Objective, 100);
  EXPECT_NE(s().Players[2].Objective, 100) << "an unpicked human goes to the computer";
  EXPECT_EQ(n().netPlayerCount(), 2);
  EXPECT_EQ(s().NumNebulas, 0);
  EXPECT_EQ(s().Stars[0].InNebula, 0);
  std::vector<netSpan> stale;
  const auto header = loadedGameHeader(g(), stale);
  EXPECT_EQ(header[40], 4);
  // The four players' ids fill bytes 6 to 21, so the stale part starts at 6 + 4 * 4 = 22.
  EXPECT_EQ(stale[1], (netSpan{6 + 4 * 4, 40}));
  // Another machine takes the net ids from it.
  testkit::RulesGame other{testkit::gameInProgress(), 1};
  ASSERT_TRUE(other.ok());
  net(other.game()).gameHostID() = 1;  // as its message 32 set it
  receiveMessage(other.game(), 1, 42, header);
  EXPECT_EQ(other.game().state->Players[1].NetID, 2);
  EXPECT_EQ(other.game().state->Players[2].NetID, -1);
}

}  // namespace
}  // namespace starmantle::game
