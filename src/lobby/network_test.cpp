// The lobby session and a lobby game as a network, against the scripted
// lobby server; the endpoint's push handling also on its own.
#include "lobby/network.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "base/files.h"
#include "crash/crash.h"
#include "netplay/errors.h"
#include "netplay/testpeer.h"
#include "test_lobby.h"
#include "testkit/temp_dir.h"

namespace starmantle::lobby {
namespace {

using netplay::testing::eventually;
using starmantle::testing::account;
using starmantle::testing::pushScript;
using starmantle::testing::TestLobby;

// The scripted server is shared by all tests of the suite, while each test logs in connections of
// its own. What a test sends to the server can therefore outlive it, but a client State starts
// fresh with every login.
class Session : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new TestLobby({{"Ama", account("a")}, {"Bex", account("b")}, {"Cy", account("c")}});
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

  // Polls until the first change so that a test starts with the login's snapshot applied and
  // cannot mistake it for a later push. Returns null when dialling fails, which is why the tests
  // assert the pointer before they use it; a failed login is recorded as a failed expectation and
  // the connection is returned all the same.
  std::shared_ptr<Conn> login(const std::string& user, const std::string& password) {
    Settings s{server->addr(), server->tls(), ""};
    auto c = Conn::Dial(s);
    EXPECT_TRUE(c) << c.error().text();
    if (!c) return nullptr;
    auto t = (*c)->Login(user, password);
    EXPECT_TRUE(t) << t.error().text();
    // The snapshot of the login.
    EXPECT_TRUE(eventually([&] { return (*c)->Poll().changed; }));
    return *c;
  }

  static TestLobby* server;
};
TestLobby* Session::server = nullptr;

TEST_F(Session, ChatAndPrivateLinesComeBackAsPushes) {
  auto ama = login("ama", "a");
  ASSERT_TRUE(ama);
  // The login was typed as "ama"; the session carries the account's own spelling.
  EXPECT_EQ(ama->User, "Ama");
  EXPECT_EQ(ama->State.Me, "Ama");
  auto bex = login("Bex", "b");
  ASSERT_TRUE(bex);
  // Counting, instead of just finding, also catches a name listed twice, since the online list
  // keeps doubles.
  ASSERT_TRUE(eventually([&] {
    ama->Poll();
    return std::count(ama->State.Online.begin(), ama->State.Online.end(), "Bex") == 1;
  }));

  ASSERT_TRUE(ama->Say("hello all"));
  ASSERT_TRUE(ama->Whisper("bex", "psst"));
  // The public and the private line are separate pushes that one poll need not deliver together,
  // so the wait asks for both.
  ASSERT_TRUE(eventually([&] {
    bex->Poll();
    return !bex->State.Chat.empty() && !bex->State.Dialogs.empty();
  }));
  EXPECT_EQ(bex->State.Chat.back().Text, "hello all");
  EXPECT_EQ(bex->State.Chat.back().User, "Ama");
  // MarkRead changes the dialog it is given, so this has to be a reference into the State, not a
  // copy.
  Dialog& d = bex->State.Dialogs[0];
  EXPECT_EQ(d.With, "Ama");
  EXPECT_EQ(d.Unread, 1);
  ASSERT_TRUE(bex->MarkRead(d));
  EXPECT_EQ(d.Unread, 0);
  EXPECT_EQ(d.read, d.last);
  // The sender sees the line under the addressee, unread count untouched.
  ASSERT_TRUE(eventually([&] {
    ama->Poll();
    return ama->State.dialog("Bex") != nullptr;
  }));
  EXPECT_EQ(ama->State.dialog("Bex")->Unread, 0);

  // The refusal is the result of the call itself; no push has to be polled for.
  auto none = ama->Whisper("nobody", "hi");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text(), "No such user.");
}

TEST_F(Session, MarkReadAtTheMarkSendsNothingYetClearsTheCount) {
  auto ama = login("Ama", "a");
  ASSERT_TRUE(ama);
  // With the link closed, success can only mean that no request was made.
  ASSERT_TRUE(ama->Close());
  Dialog d;
  d.Unread = 3;
  d.last = d.read = 7;
  EXPECT_TRUE(ama->MarkRead(d));  // a request would fail on the closed link
  EXPECT_EQ(d.Unread, 0);
  // One line past the mark, 8 against 7, calls for a request, and that fails here. The mark moves
  // to 8 all the same: a failed call does not take the local change back.
  d.last = 8;
  EXPECT_FALSE(ama->MarkRead(d));
  EXPECT_EQ(d.read, 8u);
}

// Follows one game from its creation through play to a lost member and the host's close. Pushes
// take effect when a Conn polls or its endpoint receives, so the waits below keep calling Recv on
// the host even where no frame is expected.
TEST_F(Session, ALobbyGameCarriesFramesAndMembership) {
  auto ama = login("Ama", "a");
  auto bex = login("Bex", "b");
  ASSERT_TRUE(ama && bex);
  auto made = ama->CreateGame("  Mantle Deep", true);
  ASSERT_TRUE(made) << made.error().text();
  Network hostNet(ama, *made);
  // The name is cut to nine characters before it is trimmed: "  Mantle Deep" gives "  Mantle ",
  // which leaves "Mantle". Trimming first would give "Mantle De".
  EXPECT_EQ(hostNet.JoinedGame(), "Mantle");
  auto host = hostNet.Create("ignored", "ignored");
  ASSERT_TRUE(host) << host.error().text();
  EXPECT_EQ((*host)->ID(), 1);
  // A game has one endpoint at a time, whichever call asked for it: after Create, Join is refused
  // too.
  auto twice = hostNet.Join("", "");
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().text(), "lobby: the game is already being played");

  auto joined = bex->JoinGame(made->game().id());
  ASSERT_TRUE(joined) << joined.error().text();
  // Bex's frame comes before his endpoint exists: Ama queues nothing for
  // him, he for himself the membership the join caused.
  Network guestNet(bex, *joined);
  auto games = guestNet.Games();
  ASSERT_TRUE(games);
  EXPECT_EQ((*games)[0].Users, (std::vector<std::uint16_t>{1, 2}));
  auto guest = guestNet.Join("", "");
  ASSERT_TRUE(guest) << guest.error().text();
  EXPECT_EQ(guestNet.GameID(), made->game().id());

  // Ama's endpoint was made before Bex joined, so member 2 can reach it only as a push. The result
  // of Recv can be dropped because nobody has sent a frame yet.
  ASSERT_TRUE(eventually([&] {
    (void)(*host)->Recv();
    return (*host)->Users().size() == 2;
  }));
  const Bytes payload = {9, 8, 7};
  // One frame each for a member, for everyone and for the sender itself: the host is to get 400
  // and 401, the guest 402.
  ASSERT_TRUE((*guest)->Send(1, 400, payload));
  ASSERT_TRUE((*guest)->Send(netplay::Broadcast, 401, {}));
  ASSERT_TRUE((*guest)->Send(2, 402, payload));  // to itself: never leaves
  auto nobody = (*guest)->Send(5, 1, {});
  ASSERT_FALSE(nobody);
  EXPECT_TRUE(nobody.error().is(netplay::ErrNoSuchUser));

  // The broadcast 401 was sent before 402, so finding 402 at the head shows that a broadcast puts
  // no copy into its sender's own queue.
  auto own = (*guest)->Recv();
  ASSERT_TRUE(own);
  EXPECT_EQ(own->ID, 402);
  EXPECT_EQ(own->From, 2);
  EXPECT_EQ(own->Payload, payload);
  // The frames may arrive over several calls. The inner loop drains what is there and the outer
  // wait repeats until both are in; got[0] being 400 then shows that the order of sending is kept.
  std::vector<netplay::Frame> got;
  ASSERT_TRUE(eventually([&] {
    while (auto f = (*host)->Recv()) got.push_back(*f);
    return got.size() == 2;
  }));
  EXPECT_EQ(got[0].ID, 400);
  EXPECT_EQ(got[0].From, 2);
  EXPECT_EQ(got[0].To, 1);
  EXPECT_EQ(got[0].Payload, payload);
  EXPECT_EQ(got[1].ID, 401);
  EXPECT_EQ(dynamic_cast<endpoint&>(**host).UserName(2), "Bex");
  EXPECT_EQ(dynamic_cast<endpoint&>(**host).UserName(7), "");
  EXPECT_EQ(dynamic_cast<endpoint&>(**guest).UserName(1), "Ama");

  // The creator's first close starts the game; later closes only close.
  ASSERT_TRUE((*host)->SetOpen(false));
  ASSERT_TRUE(eventually([&] {
    (void)(*host)->Recv();
    return ama->State.Mine && ama->State.Mine->state() == v1::GAME_STATE_STARTED;
  }));
  // Opening again after the start changes only the open flag; the state checked at the end of this
  // part is still STARTED.
  ASSERT_TRUE((*host)->SetOpen(true));
  ASSERT_TRUE(eventually([&] {
    (void)(*host)->Recv();
    return (*host)->Game().Open;
  }));
  // Closing is not the creator's alone: the guest's call reaches the host as a changed open flag.
  ASSERT_TRUE((*guest)->SetOpen(false));
  ASSERT_TRUE(eventually([&] {
    (void)(*host)->Recv();
    return !(*host)->Game().Open;
  }));
  EXPECT_EQ(ama->State.Mine->state(), v1::GAME_STATE_STARTED);

  // Bex's link ends: Ama hears that he was lost.
  ASSERT_TRUE(bex->Close());
  // Dropped and Users are separate lists, so the wait asks that member 2 has entered the one and
  // left the other.
  ASSERT_TRUE(eventually([&] {
    (void)(*host)->Recv();
    return !(*host)->Dropped().empty() && (*host)->Users().size() == 1;
  }));
  EXPECT_EQ((*host)->Dropped(), std::vector<std::uint16_t>{2});
  EXPECT_EQ((*host)->Users(), std::vector<std::uint16_t>{1});
  // To everyone passes the check even when nobody else is listed.
  EXPECT_TRUE((*host)->Send(netplay::Broadcast, 1, {}));
  // The same break seen from the other end. The guest did not close its endpoint, so it gets
  // ErrConnectionLost, while the host below closes by itself and gets ErrClosed.
  auto gone = (*guest)->Send(1, 1, {});
  ASSERT_FALSE(gone);
  EXPECT_TRUE(gone.error().is(netplay::ErrConnectionLost));
  ASSERT_TRUE((*guest)->Err());

  EXPECT_TRUE((*host)->Close());
  EXPECT_FALSE(ama->State.Mine);
  EXPECT_TRUE((*host)->Err()->is(netplay::ErrClosed));
  // Left already: nothing to send.
  EXPECT_TRUE((*host)->Close());
  // Close cleared the session's own game, so this Network can hand out no further endpoint. The
  // message differs from the one for a game that is still being played.
  auto again = hostNet.Create("", "");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().text(), "lobby: no longer in that game");
}

TEST_F(Session, RoomPushesWaitForTheEndpointAndTheOwnGamesEndEndsIt) {
  auto ama = login("Ama", "a");
  auto bex = login("Bex", "b");
  ASSERT_TRUE(ama && bex);
  auto made = ama->CreateGame("Room", false);
  ASSERT_TRUE(made);
  auto joined = bex->JoinGame(made->game().id());
  ASSERT_TRUE(joined);
  Network guestNet(bex, *joined);
  auto guest = guestNet.Join("", "");
  ASSERT_TRUE(guest);
  ASSERT_TRUE((*guest)->Send(1, 10, {}));
  ASSERT_TRUE((*guest)->Send(1, 11, {}));
  // Ama polls before her endpoint exists: the frames wait in order.
  std::this_thread::sleep_for(300ms);
  // A held frame leaves no trace in the State, so there is no condition to wait for and a fixed
  // pause has to do. A frame that comes after this poll is still picked up by the wait below.
  ama->Poll();
  Network hostNet(ama, *made);
  auto host = hostNet.Create("", "");
  ASSERT_TRUE(host);
  std::vector<std::uint16_t> ids;
  ASSERT_TRUE(eventually([&] {
    while (auto f = (*host)->Recv()) ids.push_back(f->ID);
    return ids.size() == 2;
  }));
  EXPECT_EQ(ids, (std::vector<std::uint16_t>{10, 11}));

  // A finished update of the own game: handed to the room and applied.
  Envelope end;
  *end.mutable_game_update()->mutable_game() = made->game();
  // The rest of the update is the game as it was created, so its id matches Mine, and the changed
  // state is what makes State::apply clear Mine.
  end.mutable_game_update()->mutable_game()->set_state(v1::GAME_STATE_FINISHED);
  // The push travels as the text of a chat line, which the scripted server turns back into the
  // envelope and sends.
  ASSERT_TRUE(ama->Say(pushScript(end)));
  ASSERT_TRUE(eventually([&] {
    (void)(*host)->Recv();
    return (*host)->Err().has_value();
  }));
  EXPECT_TRUE((*host)->Err()->is(netplay::ErrConnectionLost));
  EXPECT_FALSE(ama->State.Mine);
  EXPECT_TRUE((*host)->Close());  // the game is no longer the session's: nothing sent
}

TEST_F(Session, FramesWithoutAnOwnGameAreDroppedAndANewGameReplacesTheNames) {
  auto cy = login("Cy", "c");
  ASSERT_TRUE(cy);
  Envelope frame;
  frame.mutable_frame()->set_msg(5);
  ASSERT_TRUE(cy->Say(pushScript(frame)));
  // Cy is in no game at this poll, so the frame has no room to wait for. If it were kept, it would
  // turn up in the endpoint of the game created next.
  cy->Poll();
  auto first = cy->CreateGame("One", false);
  ASSERT_TRUE(first);
  Network net(cy, *first);
  auto ep = net.Create("", "");
  ASSERT_TRUE(ep);
  EXPECT_FALSE((*ep)->Recv());
  ASSERT_TRUE((*ep)->Close());

  // Names is still set after the close, as this line needs it to be. The next game must start a
  // new map: entry 9 goes and the creator, member 1, is the one name left.
  cy->State.Names->emplace(9, "Old");
  auto second = cy->CreateGame("Two", false);
  ASSERT_TRUE(second);
  EXPECT_EQ(cy->State.Names->size(), 1u);
  EXPECT_EQ(cy->State.Names->at(1), "Cy");
}

TEST_F(Session, PollOnADeadLinkAppliesWhatCameBefore) {
  auto ama = login("Ama", "a");
  ASSERT_TRUE(ama);
  Envelope line;
  line.mutable_chat()->set_text("last words");
  ASSERT_TRUE(ama->Say(pushScript(line)));
  // This text makes the scripted server end the link, so Say fails for want of an answer.
  EXPECT_FALSE(ama->Say("!cut"));
  EXPECT_FALSE(ama->Alive());
  // One poll reports both the change and the error: pushes that came in before the break are
  // applied first, and a caller that stops at the error would miss them.
  auto p = ama->Poll();
  EXPECT_TRUE(p.changed);
  ASSERT_TRUE(p.err);
  EXPECT_EQ(p.err->text(), "lobby: connection lost");
  EXPECT_EQ(ama->State.Chat.back().Text, "last words");
}

TEST_F(Session, CrashAndDesyncReportsReachTheServer) {
  testkit::TempDir dir("lobby");
  // SendCrash gets a directory, not a connection, so the server's address and its CA file have to
  // be written where it looks for them.
  const std::string yaml =
      "server: " + server->addr() + "\nca: " + server->keys().caFile().string() + "\n";
  ASSERT_TRUE(base::writeFileAtomic(dir / "lobby.yaml", Bytes(yaml.begin(), yaml.end())));
  v1::CrashReport report;
  report.set_build("starmantle 0.9.12");
  report.set_crash("gz");

  // A remembered user with an empty token counts as not logged in, and the error tells the player
  // what to do.
  ASSERT_TRUE((Remembered{"Ama", ""}.Save(dir.path())));
  auto r = SendCrash(dir.path(), std::nullopt, report);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "log in to the online lobby once (Multiplayer) to send it");

  auto ama = login("Ama", "a");
  ASSERT_TRUE(ama);
  // login() drops the token that Login returns, so a second connection logs in to get one worth
  // remembering.
  Settings s{server->addr(), server->tls(), ""};
  auto c = Conn::Dial(s);
  ASSERT_TRUE(c);
  auto token = (*c)->Login("Ama", "a");
  ASSERT_TRUE(token);
  ASSERT_TRUE((Remembered{"Ama", *token}.Save(dir.path())));
  // Other tests may have left reports on the shared server, so the new ones are found relative to
  // this count.
  const std::size_t before = server->reports().size();
  r = SendCrash(dir.path(), std::nullopt, report);
  ASSERT_TRUE(r) << r.error().text();

  auto made = ama->CreateGame("Desync", false);
  ASSERT_TRUE(made);
  Network net(ama, *made);
  const Bytes hash(32, 1), other(32, 2), save = {1, 2, 3, 4};
  // The result comes on the report's own thread. The promise carries it over and also keeps a
  // value set before get_future is called, so the order of the two does not matter.
  std::promise<Result<void>> done;
  net.ReportDesync(7, 2, hash, other, "starmantle 0.9.12", save,
                   [&](Result<void> res) { done.set_value(res); });
  auto f = done.get_future();
  ASSERT_EQ(f.wait_for(20s), std::future_status::ready);
  EXPECT_TRUE(f.get());

  auto reports = server->reports();
  // One crash report and then one desync report; the refused attempt was made before the count was
  // taken.
  ASSERT_EQ(reports.size(), before + 2);
  EXPECT_EQ(reports[before].crash_report().build(), "starmantle 0.9.12");
  const auto& d = reports[before + 1].desync_report();
  EXPECT_EQ(d.stardate(), 7u);
  EXPECT_EQ(d.other_net_id(), 2u);
  EXPECT_EQ(d.hash(), std::string(32, '\1'));
  // The save travels packed with gzip, unlike the hash, so it is compared after unpacking.
  auto unpacked = crash::gunzip(Bytes(d.save().begin(), d.save().end()));
  ASSERT_TRUE(unpacked);
  EXPECT_EQ(*unpacked, save);
}

// The endpoint's handling of room pushes, without a server.
TEST(Endpoint, MembershipGenerationsAndLostMembers) {
  // No link is needed here, as the pushes are handed to the endpoint directly.
  auto conn = std::make_shared<Conn>(nullptr);
  v1::GameJoined j;
  j.set_net_id(2);
  j.set_generation(5);
  j.set_open(true);
  j.add_members(1);
  j.add_members(2);
  endpoint ep(conn, j);
  auto members = [](std::uint32_t gen, bool open, std::vector<std::uint32_t> ids) {
    Envelope e;
    e.mutable_members()->set_generation(gen);
    e.mutable_members()->set_open(open);
    for (auto id : ids) e.mutable_members()->add_ids(id);
    return e;
  };
  // The endpoint starts at generation 5. A list of generation 4 is stale and is ignored whole, its
  // open flag included, while the one below with an equal 5 is applied.
  ep.handle(members(4, false, {1}));
  EXPECT_EQ(ep.Users(), (std::vector<std::uint16_t>{1, 2}));
  EXPECT_TRUE(ep.Game().Open);
  ep.handle(members(5, false, {1, 2, 3}));
  EXPECT_EQ(ep.Users(), (std::vector<std::uint16_t>{1, 2, 3}));
  EXPECT_FALSE(ep.Game().Open);

  // Dropped records that a member was lost: 3 stays in it even after generation 6 lists that
  // member again.
  Envelope lost;
  lost.mutable_member_lost()->set_net_id(3);
  ep.handle(lost);
  ep.handle(members(6, false, {1, 2, 3}));  // back again
  EXPECT_EQ(ep.Dropped(), std::vector<std::uint16_t>{3});

  // The first error stays, so a link that breaks after the endpoint's own close does not hide the
  // close.
  ep.fail(netplay::ErrClosed);
  ep.fail(netplay::ErrConnectionLost);
  EXPECT_TRUE(ep.Err()->is(netplay::ErrClosed));
}

// Characters that are not printable ASCII are dropped, so the third case keeps "t war". A
// description with nothing left, whether by dropping or by trimming, becomes "Lobby".
TEST(GameName, NinePrintableCharactersTrimmed) {
  const struct {
    const char* description;
    const char* name;
  } cases[] = {
      {"Mantle Deep", "Mantle De"},
      {"  Mantle Deep", "Mantle"},
      {"\xC3\xA9t\xC3\xA9 war", "t war"},
      {"\xE6\x98\x9F\xE9\x99\x85", "Lobby"},
      {"", "Lobby"},
      {"   ", "Lobby"},
  };
  for (const auto& k : cases) {
    v1::GameInfo g;
    g.set_description(k.description);
    EXPECT_EQ(gameName(g), k.name) << k.description;
  }
}

}  // namespace
}  // namespace starmantle::lobby
