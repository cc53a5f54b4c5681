#include "netplay/relay.h"

#include <dirent.h>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <atomic>

#include "netplay/client.h"
#include "netplay/errors.h"
#include "netplay/inbox.h"
#include "netplay/testpeer.h"

namespace starmantle::netplay {
namespace {

using namespace netplay::testing;
using IDs = std::vector<std::uint16_t>;

struct RelayTest : ::testing::Test {
  std::shared_ptr<Relay> relay;
  std::vector<std::shared_ptr<Endpoint>> clients;

  void SetUp() override {
    auto r = ListenConfig("127.0.0.1:0", "Mantle Deep", fastConfig());
    ASSERT_TRUE(r) << r.error().text();
    relay = *r;
  }
  void TearDown() override {
    for (auto& c : clients) (void)c->Close();
    if (relay) (void)relay->Close();
  }
  Result<std::shared_ptr<Endpoint>> join(const std::string& game = "Mantle Deep") {
    auto e = DialConfig(relay->Addr(), game, "Ama", fastConfig());
    if (e) clients.push_back(*e);
    return e;
  }
  std::shared_ptr<Endpoint> creator() { return relay->Local(); }
};

TEST_F(RelayTest, AdmitsSevenMachinesThenRefusesGameFull) {
  EXPECT_EQ(creator()->ID(), 1);
  for (std::uint16_t want = 2; want <= 8; ++want) {
    auto e = join();
    ASSERT_TRUE(e) << e.error().text();
    EXPECT_EQ((*e)->ID(), want);
  }
  EXPECT_EQ(relay->Members(), 8);
  auto ninth = join();
  ASSERT_FALSE(ninth);
  EXPECT_TRUE(ninth.error().is(ErrRefused));
  EXPECT_EQ(ninth.error().text(), "netplay: refused: game full");
  EXPECT_TRUE(eventually([&] { return creator()->Users() == IDs{1, 2, 3, 4, 5, 6, 7, 8}; }));
  EXPECT_TRUE(eventually([&] { return clients[0]->Users().size() == 8; }));
}

TEST_F(RelayTest, ClosedGameRefusesJoinsButAnswersProbes) {
  auto before = Probe(relay->Addr(), fastConfig());
  ASSERT_TRUE(before);
  EXPECT_TRUE(before->Open);
  EXPECT_EQ(before->Name, "Mantle Deep");
  EXPECT_EQ(before->Users, IDs{1});

  ASSERT_TRUE(creator()->SetOpen(false));
  auto refused = join();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "netplay: refused: game closed to new players");

  // A probe leaves the generation alone: two probes read the same one.
  auto gen = [&] {
    RawPeer p = RawPeer::dial(relay->Addr());
    EXPECT_TRUE(p.hello(ModeProbe, ""));
    auto f = p.next();
    EXPECT_TRUE(f && f->ID == kWelcome);
    auto w = readWelcome(f ? f->Payload : Bytes{});
    EXPECT_TRUE(w);
    EXPECT_EQ(w ? w->id : 99, 0);
    EXPECT_FALSE(w && w->info.Open);
    return w ? w->gen : 0;
  };
  std::uint32_t g = gen();
  EXPECT_EQ(gen(), g);
  EXPECT_EQ(g, 2u);  // the creator's admission and SetOpen
}

TEST_F(RelayTest, RefusesWrongVersionModeAndName) {
  struct Case {
    const char* name;
    std::uint16_t version;
    std::uint8_t mode;
    const char* game;
    const char* reason;
  };
  const Case cases[] = {
      {"version 2", 2, ModeJoin, "Mantle Deep", "incompatible versions"},
      {"mode 2", 1, ModeCreate, "Mantle Deep", "no such game"},
      {"name case", 1, ModeJoin, "mantle deep", "no such game"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawPeer p = RawPeer::dial(relay->Addr());
    ASSERT_TRUE(p.hello(c.mode, c.game, c.version));
    EXPECT_EQ(p.refusal(), c.reason);
  }
  EXPECT_EQ(relay->Members(), 1);
}

TEST_F(RelayTest, MalformedHelloGetsNoAnswer) {
  const std::pair<const char*, Frame> cases[] = {
      {"short", Frame{kHello, 0, 0, {1, 0}}},
      {"names not ended", Frame{kHello, 0, 0, {1, 0, 0, 'a', 0, 'b'}}},
      {"not a hello", Frame{kPing, 0, 0, {}}},
  };
  for (const auto& [name, f] : cases) {
    SCOPED_TRACE(name);
    RawPeer p = RawPeer::dial(relay->Addr());
    ASSERT_TRUE(p.send(f));
    auto r = p.next();
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().is(ErrEOF)) << r.error().text();
  }
}

int threadCount() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

// Connections that never log in: the oldest give way to newer ones, so the
// threads stay bounded and a machine still joins at once.
TEST_F(RelayTest, IdleConnectionsGiveWayAndThreadsStayBounded) {
  const int before = threadCount();
  std::vector<RawPeer> idle;
  for (int i = 0; i < 120; ++i) idle.push_back(RawPeer::dial(relay->Addr()));
  auto first = idle.front().next();
  ASSERT_FALSE(first);
  EXPECT_TRUE(first.error().is(ErrEOF)) << first.error().text();
  EXPECT_TRUE(eventually([&] { return threadCount() <= before + int(MaxPending); }))
      << threadCount() - before;
  auto e = join();
  ASSERT_TRUE(e) << e.error().text();
  EXPECT_EQ((*e)->ID(), 2);
}

// Runs a relay whose serving threads cannot be had, then can: exits 0 when
// the connections without a thread were closed and a later one joined.
[[noreturn]] void serveWithoutThreads() {
  // A user of its own, since the limit does not bind root; 2 threads are
  // this one and the relay's accept thread.
  if (setgid(54321) != 0 || setuid(54321) != 0) _exit(3);
  rlimit lim{2, 64};
  if (setrlimit(RLIMIT_NPROC, &lim) != 0) _exit(4);
  auto r = ListenConfig("127.0.0.1:0", "g", fastConfig());
  if (!r) _exit(5);
  for (int i = 0; i < 3; ++i) {
    RawPeer p = RawPeer::dial((*r)->Addr());
    if (p.next()) _exit(6);
  }
  lim.rlim_cur = 64;
  if (setrlimit(RLIMIT_NPROC, &lim) != 0) _exit(7);
  auto e = DialConfig((*r)->Addr(), "g", "Ama", fastConfig());
  _exit(e && (*e)->ID() == 2 ? 0 : 8);
}

// A connection that gets no thread is closed and logged; the relay goes on
// and serves the next one once threads can be had again.
TEST(RelayThreads, AConnectionWithoutAThreadIsClosedAndTheRelayGoesOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(serveWithoutThreads(), ::testing::ExitedWithCode(0),
              "dropped before logging in .*no thread to serve them");
}

// Frames, member reports and failures wake a sleeping game; the relay's
// pings do not, and a cleared wake is no longer called.
TEST_F(RelayTest, ArrivalsWakeTheGameAndPingsDoNot) {
  std::atomic<int> creatorWakes{0}, joinerWakes{0};
  auto own = std::dynamic_pointer_cast<InboxEndpoint>(creator());
  ASSERT_TRUE(own);
  own->SetWake([&] { ++creatorWakes; });
  auto e = join();
  ASSERT_TRUE(e) << e.error().text();
  auto joiner = std::dynamic_pointer_cast<InboxEndpoint>(*e);
  ASSERT_TRUE(joiner);
  EXPECT_TRUE(eventually([&] { return creatorWakes > 0; }));  // the member report
  joiner->SetWake([&] { ++joinerWakes; });
  ASSERT_TRUE(creator()->Send(2, 7, Bytes{1}));
  EXPECT_TRUE(eventually([&] { return joiner->Recv().has_value(); }));
  // The wake follows the frame into the inbox: it may come just after.
  EXPECT_TRUE(eventually([&] { return joinerWakes > 0; }));
  EXPECT_EQ(joinerWakes, 1);
  // Several of the relay's pings (every 50 ms) go by.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(joinerWakes, 1);
  joiner->SetWake(nullptr);
  ASSERT_TRUE(creator()->Send(2, 7, Bytes{2}));
  EXPECT_TRUE(eventually([&] { return joiner->Recv().has_value(); }));
  EXPECT_EQ(joinerWakes, 1);
  joiner->SetWake([&] { ++joinerWakes; });
  (void)relay->Close();
  EXPECT_TRUE(eventually([&] { return joiner->Err().has_value(); }));
  EXPECT_GE(joinerWakes, 2);
}

TEST_F(RelayTest, RoutesWithTheSendersOwnIdOnly) {
  auto b = join();
  ASSERT_TRUE(b);
  RawPeer raw = RawPeer::dial(relay->Addr());
  ASSERT_TRUE(raw.hello(ModeJoin, "Mantle Deep"));
  auto w = raw.next();
  ASSERT_TRUE(w && w->ID == kWelcome);
  std::uint16_t rawID = readWelcome(w->Payload)->id;
  EXPECT_EQ(rawID, 3);

  // To itself, and a forged sender: both arrive with the real id.
  ASSERT_TRUE(raw.send(Frame{40, 0, rawID, {1}}));
  ASSERT_TRUE(raw.send(Frame{41, 2, 1, {2}}));
  // A forged member report and departure never leave the relay.
  ASSERT_TRUE(raw.send(Frame{kMembers, 0, 2, membersPayload(99, true, {2})}));
  ASSERT_TRUE(raw.send(Frame{kLeft, 0, Broadcast, leftPayload(1)}));
  ASSERT_TRUE(raw.send(Frame{42, 0, Broadcast, {3}}));

  Result<Frame> back = raw.next();
  while (back && back->ID == kMembers) back = raw.next();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->ID, 40);
  EXPECT_EQ(back->From, rawID);

  std::optional<Frame> got;
  ASSERT_TRUE(eventually([&] { return bool(got = creator()->Recv()); }));
  EXPECT_EQ(got->ID, 41);
  EXPECT_EQ(got->From, rawID);
  ASSERT_TRUE(eventually([&] { return bool(got = creator()->Recv()); }));
  EXPECT_EQ(got->ID, 42);
  EXPECT_EQ(got->To, Broadcast);

  ASSERT_TRUE(eventually([&] { return bool(got = (*b)->Recv()); }));
  EXPECT_EQ(got->ID, 42);
  EXPECT_EQ(got->From, rawID);
  EXPECT_EQ((*b)->Users(), (IDs{1, 2, 3}));
  EXPECT_TRUE((*b)->Dropped().empty());
}

TEST_F(RelayTest, SetOpenNeedsExactlyOneByte) {
  RawPeer raw = RawPeer::dial(relay->Addr());
  ASSERT_TRUE(raw.hello(ModeJoin, "Mantle Deep"));
  ASSERT_TRUE(raw.next());
  ASSERT_TRUE(raw.send(Frame{kSetOpen, 2, 0, {0, 0}}));
  ASSERT_TRUE(raw.send(Frame{kSetOpen, 2, 0, {0}}));
  ASSERT_TRUE(eventually([&] { return !creator()->Game().Open; }));
  // Only the one-byte SET_OPEN raised the generation: admission 1 and 2, then 3.
  auto p = raw.next();
  ASSERT_TRUE(p && p->ID == kMembers);
  auto m = readMembers(p->Payload);
  EXPECT_EQ(m->gen, 3u);
  EXPECT_FALSE(m->open);
}

TEST_F(RelayTest, CreatorLeavingHandsTheRelayToTheOthers) {
  auto b = join();
  auto c = join();
  ASSERT_TRUE(b && c);
  ASSERT_TRUE(creator()->Close());
  for (auto* e : {&*b, &*c}) {
    ASSERT_TRUE(eventually([&] { return (*e)->Users() == IDs{2, 3}; }));
    EXPECT_EQ((*e)->Dropped(), IDs{1});
  }
  EXPECT_FALSE(relay->Done().waitFor(100ms));
  ASSERT_TRUE((*b)->Send(3, 50, Bytes{5}));
  std::optional<Frame> got;
  ASSERT_TRUE(eventually([&] { return bool(got = (*c)->Recv()); }));
  EXPECT_EQ(got->From, 2);

  ASSERT_TRUE((*b)->Close());
  ASSERT_TRUE(eventually([&] { return (*c)->Dropped() == IDs{1, 2}; }));
  EXPECT_FALSE(relay->Done().waitFor(50ms));
  ASSERT_TRUE((*c)->Close());
  EXPECT_TRUE(relay->Done().waitFor(60s));
}

TEST_F(RelayTest, CreatorLeavingAloneClosesTheRelay) {
  ASSERT_TRUE(creator()->Close());
  EXPECT_TRUE(relay->Done().waitFor(60s));
  EXPECT_FALSE(DialTCP(relay->Addr(), 1s));
}

TEST_F(RelayTest, CloseOnceDropsEveryMember) {
  auto b = join();
  ASSERT_TRUE(b);
  auto first = relay->Close();
  auto second = relay->Close();
  EXPECT_TRUE(first);
  EXPECT_EQ(first.has_value(), second.has_value());
  EXPECT_TRUE(relay->Done().closed());
  ASSERT_TRUE(creator()->Err());
  EXPECT_TRUE(creator()->Err()->is(ErrConnectionLost));
  ASSERT_TRUE(eventually([&] { return (*b)->Err().has_value(); }));
  EXPECT_TRUE((*b)->Err()->is(ErrConnectionLost));
  auto open = (*b)->SetOpen(true);
  ASSERT_FALSE(open);
  EXPECT_TRUE(open.error().is(ErrConnectionLost));
}

TEST_F(RelayTest, IdsAreNeverGivenTwice) {
  auto b = join();
  auto c = join();
  ASSERT_TRUE(b && c);
  EXPECT_EQ((*c)->ID(), 3);
  ASSERT_TRUE((*c)->Close());
  ASSERT_TRUE(eventually([&] { return relay->Members() == 2; }));
  auto d = join();
  ASSERT_TRUE(d);
  EXPECT_EQ((*d)->ID(), 4);
}

TEST_F(RelayTest, UnknownDestinationIsRefusedAtTheSender) {
  auto r = creator()->Send(5, 1, Bytes{});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is(ErrNoSuchUser));
  EXPECT_TRUE(creator()->Send(Broadcast, 1, Bytes{}));  // alone: reaches nobody
  EXPECT_FALSE(creator()->Recv());
  EXPECT_FALSE(creator()->Err());
}

// Keep-alive: with pings every 20 ms a quiet member stays past Dead; a
// machine that never speaks after its HELLO is dropped after Dead. Dead is
// far above the ping's period, so that a loaded machine's late pings do not
// count as silence.
TEST(RelayTiming, PingsKeepQuietMembersAndSilenceDropsThem) {
  Config cfg = fastConfig();
  cfg.Ping = 20ms;
  cfg.Dead = 5s;
  auto r = ListenConfig("127.0.0.1:0", "g", cfg);
  ASSERT_TRUE(r);
  auto relay = *r;
  auto quiet = DialConfig(relay->Addr(), "g", "Ama", cfg);
  ASSERT_TRUE(quiet);
  RawPeer silent = RawPeer::dial(relay->Addr());
  ASSERT_TRUE(silent.hello(ModeJoin, "g"));
  ASSERT_TRUE(silent.next());
  EXPECT_EQ(relay->Members(), 3);
  // The quiet member came first, so it has been quiet longer than the
  // silent one once that one is dropped.
  ASSERT_TRUE(eventually([&] { return (*quiet)->Dropped() == IDs{3}; }));
  EXPECT_FALSE((*quiet)->Err());
  EXPECT_EQ(relay->Members(), 2);
  EXPECT_EQ((*quiet)->Dropped(), IDs{3});
  (void)(*quiet)->Close();
  (void)relay->Close();
}

}  // namespace
}  // namespace starmantle::netplay
