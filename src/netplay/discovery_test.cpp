#include "netplay/discovery.h"

#include <gtest/gtest.h>

#include <thread>

#include "netplay/relay.h"
#include "netplay/tcp.h"
#include "netplay/testpeer.h"

namespace starmantle::netplay {
namespace {

using namespace netplay::testing;
using Addrs = std::vector<std::string>;

// A search collects answers for the whole window: long enough by default
// for a loaded machine's answer to come; a test that expects none gives a
// short one.
Lan lanOf(Addrs targets, Addrs own = {"127.0.0.1"}, Duration window = 5s) {
  Lan lan;
  lan.Targets = std::move(targets);
  lan.OwnAddrs = [own] { return own; };
  lan.Window = window;
  return lan;
}

std::shared_ptr<Relay> relayOn(const std::string& host, int discovery) {
  auto r = ListenConfig(host + ":0", "g", fastConfig());
  EXPECT_TRUE(r) << r.error().text();
  if (!r) return nullptr;
  (*r)->answerDiscovery(discovery);
  return *r;
}

std::string portOf(const std::shared_ptr<Relay>& r) { return SplitHostPort(r->Addr())->second; }

// Answers every query with the given datagrams after a pause.
struct FakeAnswerer {
  std::unique_ptr<UdpSocket> s;
  std::thread t;
  FakeAnswerer(int port, std::vector<std::string> answers, Duration pause = {}) {
    auto u = UdpSocket::Listen("127.0.0.1", static_cast<std::uint16_t>(port), false);
    EXPECT_TRUE(u);
    s = std::move(*u);
    t = std::thread([this, answers, pause] {
      std::uint8_t buf[64];
      for (;;) {
        auto d = s->ReadFrom(buf);
        if (!d) return;
        std::this_thread::sleep_for(pause);
        for (const auto& a : answers) {
          (void)s->SendTo(ByteSpan(reinterpret_cast<const std::uint8_t*>(a.data()), a.size()),
                          d->host, d->port);
        }
      }
    });
  }
  ~FakeAnswerer() {
    (void)s->Close();
    t.join();
  }
};

TEST(Discovery, OwnAddressReadsAsLoopbackAndIsListedOnce) {
  int port = freeUdpPort();
  auto relay = relayOn("127.0.0.2", port);
  // Two queries reach the one relay; 127.0.0.2 counts as this machine.
  auto found = Discover(port, lanOf({"127.0.0.2", "127.0.0.2"}, {"127.0.0.2"}));
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, Addrs{"127.0.0.1:" + portOf(relay)});
  // Not one of ours: listed as it answered.
  found = Discover(port, lanOf({"127.0.0.2"}, {}));
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, Addrs{"127.0.0.2:" + portOf(relay)});
  (void)relay->Close();
}

TEST(Discovery, RelayOnOneAddressAnswersOnlyThere) {
  int port = freeUdpPort();
  auto relay = relayOn("127.0.0.2", port);
  auto found = Discover(port, lanOf({"127.0.0.1"}, {"127.0.0.1"}, 600ms));
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->empty());
  (void)relay->Close();
}

TEST(Discovery, BadAnswersAreIgnored) {
  int port = freeUdpPort();
  FakeAnswerer a(port, {"STARMANTLE 0", "STARMANTLE 65536", "STARMANTLE x1", "STARMANTLE ",
                        "STARMANTLE? 5", "STARMANTLE 4242"});
  auto found = Discover(port, lanOf({"127.0.0.1"}));
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, Addrs{"127.0.0.1:4242"});
}

TEST(Discovery, LateAnswerIsNotListed) {
  int port = freeUdpPort();
  FakeAnswerer a(port, {"STARMANTLE 4242"}, 1s);
  auto found = Discover(port, lanOf({"127.0.0.1"}, {"127.0.0.1"}, 100ms));
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->empty());
}

TEST(Discovery, QueryWithATrailingByteGetsNoAnswer) {
  int port = freeUdpPort();
  auto relay = relayOn("127.0.0.1", port);
  auto asker = UdpSocket::Listen("127.0.0.1", 0, false);
  ASSERT_TRUE(asker);
  std::string q = "STARMANTLE?!";
  ASSERT_TRUE((*asker)->SendTo(ByteSpan(reinterpret_cast<const std::uint8_t*>(q.data()), q.size()),
                               "127.0.0.1", port));
  std::uint8_t buf[64];
  (*asker)->SetReadDeadline(Clock::now() + 150ms);
  EXPECT_FALSE((*asker)->ReadFrom(buf));
  q.pop_back();
  ASSERT_TRUE((*asker)->SendTo(ByteSpan(reinterpret_cast<const std::uint8_t*>(q.data()), q.size()),
                               "127.0.0.1", port));
  (*asker)->SetReadDeadline(Clock::now() + 60s);
  auto d = (*asker)->ReadFrom(buf);
  ASSERT_TRUE(d);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), d->size), "STARMANTLE " + portOf(relay));
  (void)relay->Close();
}

TEST(Discovery, CacheAnswersAtOnceAndRefreshesBehind) {
  int port = freeUdpPort();
  TCP t;
  t.Discovery = port;
  t.Config = fastConfig();
  // Short searches: they run again until the relay is seen, and the last
  // one has to end before the test does.
  t.LanSearch = lanOf({"127.0.0.1"}, {"127.0.0.1"}, 600ms);
  EXPECT_TRUE(t.cachedLANGames().games.empty());  // the first call searched: nothing

  auto relay = relayOn("127.0.0.1", port);
  // The second call gives the first search's result and starts a new one.
  EXPECT_TRUE(t.cachedLANGames().games.empty());
  ASSERT_TRUE(eventually([&] { return t.cachedLANGames().games.size() == 1; }));
  LanGames lan = t.cachedLANGames();
  EXPECT_EQ(lan.addrs, Addrs{"127.0.0.1:" + portOf(relay)});
  EXPECT_EQ(lan.games[0].Name, "g");
  (void)relay->Close();
  // Let the background search started by the last call end.
  std::this_thread::sleep_for(1s);
}

}  // namespace
}  // namespace starmantle::netplay
