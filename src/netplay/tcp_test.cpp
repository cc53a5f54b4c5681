#include "netplay/tcp.h"

#include <gtest/gtest.h>

#include "netplay/errors.h"
#include "netplay/testpeer.h"

namespace starmantle::netplay {
namespace {

using namespace netplay::testing;

// With loopback as the sole target, games on other machines cannot enter the list, which the test
// expects to hold exactly one.
Lan loopbackOnly() {
  Lan lan;
  lan.Targets = {"127.0.0.1"};
  lan.OwnAddrs = [] { return std::vector<std::string>{"127.0.0.1"}; };
  lan.Window = 600ms;
  return lan;
}

TEST(TCP, WithPort) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ":52525"},           {"example.org", "example.org:52525"}, {"::1", "[::1]:52525"},
      {"[::1]", "[::1]:52525"}, {"10.0.0.2:6000", "10.0.0.2:6000"},   {":6000", ":6000"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(withPort(in), want) << in;
}

TEST(TCP, CreateJoinAndListOneRelay) {
  std::shared_ptr<Relay> started;
  TCP host;
  host.Listen = "127.0.0.1:0";
  host.Config = fastConfig();
  host.Discovery = -1;
  host.Started = [&](std::shared_ptr<Relay> r) { started = r; };
  auto creator = host.Create("Mantle Deep", "Ama");
  ASSERT_TRUE(creator) << creator.error().text();
  ASSERT_TRUE(started);
  // IDs count up from the creator's 1, so the guest is 2, the sender expected in the frame below.
  EXPECT_EQ((*creator)->ID(), 1);

  TCP guest;
  guest.Addr = started->Addr();
  guest.Config = fastConfig();
  guest.Discovery = -1;
  auto games = guest.Games();
  ASSERT_TRUE(games) << games.error().text();
  ASSERT_EQ(games->size(), 1u);
  EXPECT_EQ((*games)[0].Name, "Mantle Deep");

  auto joined = guest.Join("Mantle Deep", "Bex");
  ASSERT_TRUE(joined) << joined.error().text();
  ASSERT_TRUE((*joined)->Send(1, 300, Bytes{1, 2}));
  std::optional<Frame> f;
  // Recv is polled, since the frame crosses the relay some time after Send returns. The assignment
  // inside the condition keeps the frame that ended the wait.
  ASSERT_TRUE(eventually([&] { return bool(f = (*creator)->Recv()); }));
  EXPECT_EQ(f->From, 2);
  EXPECT_EQ(f->Payload, (Bytes{1, 2}));
  (void)(*joined)->Close();
  (void)started->Close();
}

TEST(TCP, WithoutAnAddressTheLanIsAskedFirst) {
  int port = freeUdpPort();
  TCP host;
  host.Listen = "127.0.0.1:0";
  host.Config = fastConfig();
  host.Discovery = port;
  std::shared_ptr<Relay> relay;
  host.Started = [&](std::shared_ptr<Relay> r) { relay = r; };
  ASSERT_TRUE(host.Create("Nebula Five", "Ama"));

  TCP guest;
  guest.Config = fastConfig();
  guest.Discovery = port;
  // Addr stays empty, which together with a discovery port of 0 or more turns the search on.
  // Falling back to port 52525 would not reach this host, whose relay listens on a port the system
  // chose.
  guest.LanSearch = loopbackOnly();
  auto games = guest.Games();
  ASSERT_TRUE(games) << games.error().text();
  ASSERT_EQ(games->size(), 1u);
  EXPECT_EQ((*games)[0].Name, "Nebula Five");

  auto joined = guest.Join("Nebula Five", "Bex");
  ASSERT_TRUE(joined) << joined.error().text();
  EXPECT_EQ((*joined)->ID(), 2);
  (void)(*joined)->Close();
  (void)relay->Close();
}

TEST(TCP, GamesWithNoRelayAnsweringGivesTheProbesError) {
  // A port nobody listens on: taken and released again.
  std::string addr;
  {
    auto ln = ListenTCP("127.0.0.1:0");
    ASSERT_TRUE(ln);
    addr = (*ln)->Addr();
  }
  TCP guest;
  guest.Addr = addr;
  guest.Config = fastConfig();
  // Turning discovery off keeps the test to the single probe of addr.
  guest.Discovery = -1;
  auto games = guest.Games();
  ASSERT_FALSE(games);
  // The probe's error has to name the address tried, so that a user can tell which relay did not
  // answer.
  EXPECT_NE(games.error().text().find(addr), std::string::npos) << games.error().text();
}

}  // namespace
}  // namespace starmantle::netplay
