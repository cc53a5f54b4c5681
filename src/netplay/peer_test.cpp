// The relay against a machine written in Python from the frame layout
// alone (tests/netplay/peer.py).

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "netplay/relay.h"
#include "netplay/testpeer.h"

namespace starmantle::netplay {
namespace {

using namespace netplay::testing;

// Runs a whole exchange across the process border: the script joins as member 2, sends frame 600,
// receives 601 and broadcasts the payload back reversed as 602.
TEST(Peer, PythonMachineJoinsSendsAndReceives) {
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  auto r = ListenConfig("127.0.0.1:0", "Mantle Deep", fastConfig());
  ASSERT_TRUE(r);
  auto relay = *r;
  auto creator = relay->Local();
  std::string port = SplitHostPort(relay->Addr())->second;
  // The script's path is a string literal set by the build and joins its neighbours. Error output
  // is merged into the pipe, so a failing script explains itself in the test's message.
  std::string cmd =
      "/usr/bin/python3 " STARMANTLE_PEER_PY " 127.0.0.1 " + port + " 'Mantle Deep' 2>&1";
  FILE* out = ::popen(cmd.c_str(), "r");
  ASSERT_NE(out, nullptr);

  std::optional<Frame> f;
  ASSERT_TRUE(eventually([&] { return bool(f = creator->Recv()); }));
  EXPECT_EQ(f->ID, 600);
  EXPECT_EQ(f->From, 2);
  EXPECT_EQ(std::string(f->Payload.begin(), f->Payload.end()), "hello from python");

  Bytes big(MaxPayload);
  // Neighbouring bytes differ and the pattern repeats only after 256 bytes: i = 37 gives 259,
  // stored as 3. Lost or shifted bytes therefore show.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
  ASSERT_TRUE(creator->Send(2, 601, big));
  ASSERT_TRUE(eventually([&] { return bool(f = creator->Recv()); }));
  EXPECT_EQ(f->ID, 602);
  EXPECT_EQ(f->From, 2);
  EXPECT_EQ(f->To, Broadcast);
  // Reversed, so a frame merely echoed would not pass.
  EXPECT_EQ(f->Payload, Bytes(big.rbegin(), big.rend()));

  // Read to the end before pclose, so that the script cannot block on a full pipe while it is
  // being waited for.
  std::string text;
  char line[256];
  while (std::fgets(line, sizeof line, out)) text += line;
  EXPECT_EQ(::pclose(out), 0) << text;
  EXPECT_EQ(text, "welcome id=2 game=Mantle Deep users=1,2\ngot 601 from 1: 65535 bytes\n");
  (void)relay->Close();
}

}  // namespace
}  // namespace starmantle::netplay
