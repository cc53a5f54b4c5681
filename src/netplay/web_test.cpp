// The relay client through web gateways: websockify in front of a relay,
// and a small Python gateway for creating.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "base/files.h"
#include "netplay/client.h"
#include "netplay/errors.h"
#include "netplay/relay.h"
#include "netplay/tcp.h"
#include "netplay/testpeer.h"
#include "netplay/web.h"
#include "netplay/websocket.h"
#include "testkit/temp_dir.h"

namespace starmantle::netplay {
namespace {

using namespace netplay::testing;

// A program started by a test and ended by it; its first line of standard
// output can be read.
class Child {
 public:
  explicit Child(std::vector<std::string> argv) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      std::vector<char*> args;
      for (auto& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    close(out[1]);
    out_ = fdopen(out[0], "r");
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (out_) fclose(out_);
  }
  // False once the program has ended.
  bool alive() {
    if (pid_ <= 0) return false;
    if (waitpid(pid_, nullptr, WNOHANG) == 0) return true;
    pid_ = -1;
    return false;
  }
  std::string line() {
    char buf[256];
    if (!out_ || !fgets(buf, sizeof buf, out_)) return "";
    std::string s(buf);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
};

// A port of 127.0.0.1 that was free a moment ago.
std::string freePort() {
  auto l = ListenTCP("127.0.0.1:0");
  EXPECT_TRUE(l);
  std::string addr = (*l)->Addr();
  (void)(*l)->Close();
  return addr.substr(addr.rfind(':') + 1);
}

// True once addr takes connections; false if child ends first (or after the
// generous limit of a starved machine).
bool listening(const std::string& addr, Child& child) {
  bool ended = false;
  bool up = eventually([&] {
    if (auto c = DialTCP(addr, 10s)) {
      (void)(*c)->close();
      return true;
    }
    ended = !child.alive();
    return ended;
  });
  return up && !ended;
}

// A direct network of quick timing, without LAN discovery.
TCP quickNet() {
  TCP n;
  n.Config = fastConfig();
  n.Discovery = -1;
  return n;
}

// A relay on 127.0.0.1 with websockify (and its extra flags) in front of it.
struct RelayBehindWebsockify {
  std::shared_ptr<Relay> relay;
  std::shared_ptr<Endpoint> creator;
  std::string port;
  std::unique_ptr<Child> gateway;

  explicit RelayBehindWebsockify(std::vector<std::string> flags = {}) {
    TCP host = quickNet();
    host.Listen = "127.0.0.1:0";
    host.Started = [&](std::shared_ptr<Relay> r) { relay = r; };
    auto ep = host.Create("Mantle Deep", "Ama");
    EXPECT_TRUE(ep) << ep.error().text();
    if (!ep) return;
    creator = *ep;
    port = freePort();
    std::vector<std::string> argv = {"/usr/bin/python3", "/usr/bin/websockify"};
    argv.insert(argv.end(), flags.begin(), flags.end());
    argv.push_back("127.0.0.1:" + port);
    argv.push_back(relay->Addr());
    gateway = std::make_unique<Child>(argv);
    EXPECT_TRUE(listening("127.0.0.1:" + port, *gateway));
  }
  ~RelayBehindWebsockify() {
    if (relay) (void)relay->Close();
  }
};

TEST(Web, JoinAndGamesThroughWebsockify) {
  RelayBehindWebsockify g;
  ASSERT_TRUE(g.creator);
  auto& creator = g.creator;
  TCP guest = quickNet();
  guest.Web = "ws://127.0.0.1:" + g.port + "/";
  guest.Addr = g.relay->Addr();
  auto games = guest.Games();
  ASSERT_TRUE(games) << games.error().text();
  ASSERT_EQ(games->size(), 1u);
  EXPECT_EQ((*games)[0].Name, "Mantle Deep");

  auto joined = guest.Join("Mantle Deep", "Bex");
  ASSERT_TRUE(joined) << joined.error().text();
  EXPECT_EQ((*joined)->ID(), 2);
  // Both ways, with a payload that needs the 16-bit and the 64-bit lengths.
  Bytes big(70000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 13);
  ASSERT_TRUE((*joined)->Send(1, 300, Bytes(200, 9)));
  ASSERT_TRUE(creator->Send(2, 301, Bytes(big.begin(), big.begin() + 65535)));
  std::optional<Frame> f;
  ASSERT_TRUE(eventually([&] { return bool(f = creator->Recv()); }));
  EXPECT_EQ(f->From, 2);
  EXPECT_EQ(f->Payload, Bytes(200, 9));
  ASSERT_TRUE(eventually([&] { return bool(f = (*joined)->Recv()); }));
  EXPECT_EQ(f->ID, 301);
  EXPECT_EQ(f->Payload, Bytes(big.begin(), big.begin() + 65535));
  ASSERT_TRUE(eventually([&] { return creator->Users().size() == 2; }));
  EXPECT_TRUE((*joined)->Close());
}

TEST(Web, SecureGatewayIsCheckedAgainstItsRoots) {
  testkit::TempDir dir("wss");
  std::string cert = (dir / "cert.pem").string(), key = (dir / "key.pem").string();
  std::string cmd =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
      "-subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout " +
      key + " -out " + cert + " 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  auto pem = base::readFile(cert);
  ASSERT_TRUE(pem);

  RelayBehindWebsockify g({"--ssl-only", "--cert", cert, "--key", key});
  ASSERT_TRUE(g.creator);
  const std::string& port = g.port;

  // The system's roots do not know the gateway's certificate.
  auto refused = DialWebSocket("wss://localhost:" + port + "/?join=x");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().text().find("certificate verify failed"), std::string::npos)
      << refused.error().text();

  TlsConfig trusted;
  trusted.rootsPEM = std::string(pem->begin(), pem->end());
  TlsConfig otherName = trusted;
  otherName.serverName = "other.example";
  const struct {
    std::string url;
    const TlsConfig& tls;
    bool ok;
  } cases[] = {
      {"wss://localhost:" + port + "/", trusted, true},
      {"wss://127.0.0.1:" + port + "/", trusted, true},
      {"wss://127.0.0.1:" + port + "/", otherName, false},
  };
  for (const auto& c : cases) {
    auto ws = dialWebSocket(c.url, c.tls);
    ASSERT_EQ(bool(ws), c.ok) << c.url << ": " << (ws ? "" : ws.error().text());
    if (!ws) {
      EXPECT_NE(ws.error().text().find("certificate verify failed"), std::string::npos)
          << ws.error().text();
      continue;
    }
    auto info = probeConn(*ws, fastConfig());
    ASSERT_TRUE(info) << info.error().text();
    EXPECT_EQ(info->Name, "Mantle Deep");
  }
}

TEST(Web, CreateThroughAGateway) {
  Child gateway({"/usr/bin/python3", STARMANTLE_WS_GATEWAY_PY});
  std::string port = gateway.line();
  ASSERT_FALSE(port.empty());

  TCP net = quickNet();
  net.Web = "ws://127.0.0.1:" + port + "/relay?v=1";
  net.Listen = "host one:6000";
  auto ep = net.Create("Mantle Deep", "Ama");
  ASSERT_TRUE(ep) << ep.error().text();
  EXPECT_EQ((*ep)->ID(), 1);
  // The gateway answers a frame with the query it was given.
  ASSERT_TRUE((*ep)->Send(Broadcast, 5, Bytes{1}));
  std::optional<Frame> f;
  ASSERT_TRUE(eventually([&] { return bool(f = (*ep)->Recv()); }));
  EXPECT_EQ(f->ID, 77);
  EXPECT_EQ(std::string(f->Payload.begin(), f->Payload.end()), "v=1&create=host one:6000");
  (void)(*ep)->Close();

  // A gateway that is not there.
  TCP none = quickNet();
  none.Web = "ws://127.0.0.1:" + freePort() + "/";
  EXPECT_FALSE(none.Join("Mantle Deep", "Ama"));
}

}  // namespace
}  // namespace starmantle::netplay
