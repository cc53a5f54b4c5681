/*
 * Tests the URL helpers, the handshake and wsConn without a network: a MemoryConn supplies
 * prepared bytes and records what is written. frame() builds what a peer would send, readAll()
 * runs a wsConn over it until an error, and unframe() takes apart what the client side wrote, so
 * both directions are checked against code that is separate from the transport's own.
 */
#include "netplay/websocket.h"

#include <gtest/gtest.h>

#include "netplay/errors.h"
#include "netplay/web.h"
#include "testkit/memory_conn.h"

namespace starmantle::netplay {
namespace {

using testkit::MemoryConn;

TEST(WebSocket, AcceptValueOfTheRfcKey) {
  // The handshake test uses the same key and value, so a failure here explains one there.
  EXPECT_EQ(wsAccept("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(WebSocket, GatewayURLs) {
  // The value is escaped, while the gateway's own ':' and '/' stay as they are.
  EXPECT_EQ(webURL("ws://gw/relay", "create", ":52525"), "ws://gw/relay?create=%3A52525");
  EXPECT_EQ(webURL("ws://gw/r?a=b", "join", "[::1]:52525"),
            "ws://gw/r?a=b&join=%5B%3A%3A1%5D%3A52525");
  EXPECT_EQ(webURL("ws://gw", "join", "a b~c"), "ws://gw?join=a+b~c");

  // host keeps a port only if the URL names one, while address must have one in each row. The
  // cases cover a default port, a query without a path, a scheme in capitals and bracketed hosts.
  const struct {
    const char* url;
    bool tls;
    const char *host, *address, *uri;
  } ok[] = {
      {"ws://gw.example", false, "gw.example", "gw.example:80", "/"},
      {"wss://gw.example", true, "gw.example", "gw.example:443", "/"},
      {"ws://gw.example:8080/relay?join=x", false, "gw.example:8080", "gw.example:8080",
       "/relay?join=x"},
      {"ws://gw.example?join=x", false, "gw.example", "gw.example:80", "/?join=x"},
      {"WS://[::1]/a", false, "[::1]", "[::1]:80", "/a"},
      {"wss://[::1]:9/", true, "[::1]:9", "[::1]:9", "/"},
  };
  for (const auto& c : ok) {
    auto t = parseWebURL(c.url);
    ASSERT_TRUE(t) << c.url << ": " << t.error().text();
    EXPECT_EQ(t->tls, c.tls) << c.url;
    EXPECT_EQ(t->host, c.host) << c.url;
    EXPECT_EQ(t->address, c.address) << c.url;
    EXPECT_EQ(t->uri, c.uri) << c.url;
  }
  const struct {
    const char *url, *err;
  } bad[] = {
      {"http://gw/", "netplay: \"http://gw/\" is not a websocket URL"},
      {"gw:80", "netplay: \"gw:80\" is not a websocket URL"},
      {"ws:///path", "netplay: bad websocket URL \"ws:///path\": no host"},
      {"ws://[::1/", "netplay: bad websocket URL \"ws://[::1/\": missing ']' in the host"},
  };
  for (const auto& c : bad) {
    auto t = parseWebURL(c.url);
    ASSERT_FALSE(t) << c.url;
    EXPECT_EQ(t.error().text(), c.err);
    // Nothing is dialled for a URL that does not parse.
    auto d = DialWebSocket(c.url);
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error().text(), c.err);
  }
}

std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }
// Zero bytes inside s are kept, since the view carries its length.
Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(WebSocket, HandshakeRequestAndAnswers) {
  const std::string key = "dGhlIHNhbXBsZSBub25jZQ==";
  // The accept header's name is in lower case and its value has blanks around it, so this answer
  // passes only if case and blanks are ignored.
  const std::string good =
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "sec-websocket-accept:  s3pPLMBiTxaQ9kYGzzhZRbK+xOo= \r\n\r\n";
  auto t = parseWebURL("ws://gw.example/relay?join=h%3A1");
  ASSERT_TRUE(t);

  // Data the gateway sent right behind its answer is the stream's first.
  auto mem = std::make_shared<MemoryConn>(bytes(good + std::string("\x82\x02hi", 4)), 7);
  auto c = wsHandshake(mem, *t, key);
  ASSERT_TRUE(c) << c.error().text();
  // With a fixed key the whole request can be compared byte for byte.
  EXPECT_EQ(text(mem->written()),
            "GET /relay?join=h%3A1 HTTP/1.1\r\nHost: gw.example\r\nUpgrade: websocket\r\n"
            "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
            "Sec-WebSocket-Version: 13\r\n\r\n");
  // wsHandshake sets a deadline for itself and has to clear it again on success.
  EXPECT_EQ(mem->readDeadline(), Conn::Deadline{});
  std::uint8_t buf[8];
  // The frame behind the answer is 0x82 0x02, final and binary with two bytes of payload. It must
  // reach the reader even when the handshake's own reads have already taken part of it.
  auto n = (*c)->read(buf);
  ASSERT_TRUE(n);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), *n), "hi");

  // The second and third rows each have one of code and accept value right and the other wrong, so
  // both must be checked. The last answer ends before its blank line.
  const struct {
    std::string answer, err;
  } refused[] = {
      {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n",
       "netplay: websocket refused: 404 Not Found"},
      {"HTTP/1.1 101 Switching Protocols\r\nSec-WebSocket-Accept: x\r\n\r\n",
       "netplay: websocket refused: 101 Switching Protocols"},
      {"HTTP/1.1 200 OK\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n",
       "netplay: websocket refused: 200 OK"},
      {"SSH-2.0\r\n\r\n", "netplay: websocket handshake: malformed HTTP response"},
      {"HTTP/1.1 101 Switching", "unexpected EOF"},
  };
  for (const auto& r : refused) {
    auto m = std::make_shared<MemoryConn>(bytes(r.answer));
    auto got = wsHandshake(m, *t, key);
    ASSERT_FALSE(got) << r.answer;
    EXPECT_EQ(got.error().text(), r.err);
    // The handshake has taken the connection over, so it must close it, and just once.
    EXPECT_EQ(m->closes(), 1) << r.answer;
  }
}

// A frame header as a gateway sends it (unmasked unless a key is given).
Bytes frame(std::uint8_t first, std::uint64_t len, std::string_view payload,
            const std::uint8_t* key = nullptr) {
  // len goes into the header as given and need not match payload, so a test can announce 1048576
  // bytes and supply two.
  Bytes b{first};
  std::uint8_t m = key ? 0x80 : 0;
  if (len <= 125) {
    b.push_back(static_cast<std::uint8_t>(m | len));
  } else if (len <= 65535) {
    b.insert(b.end(), {static_cast<std::uint8_t>(m | 126), static_cast<std::uint8_t>(len >> 8),
                       static_cast<std::uint8_t>(len)});
  } else {
    b.push_back(m | 127);
    for (int s = 56; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(len >> s));
  }
  if (key) b.insert(b.end(), key, key + 4);
  for (std::size_t i = 0; i < payload.size(); ++i)
    b.push_back(static_cast<std::uint8_t>(payload[i]) ^ (key ? key[i % 4] : 0));
  return b;
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Unmasks one frame written by a client: opcode and payload.
std::pair<int, std::string> unframe(const Bytes& w) {
  // Two header bytes and four of mask are the least a client sends, for an empty payload.
  EXPECT_GE(w.size(), 6u);
  EXPECT_EQ(w[0] & 0xf0, 0x80);
  EXPECT_TRUE(w[1] & 0x80) << "a client masks";
  std::uint64_t len = w[1] & 0x7f;
  std::size_t at = 2;
  if (len == 126) {
    len = (std::uint64_t{w[2]} << 8) | w[3];
    at = 4;
  } else if (len == 127) {
    len = 0;
    for (int i = 0; i < 8; ++i) len = (len << 8) | w[2 + static_cast<std::size_t>(i)];
    at = 10;
  }
  // Taken before at moves past the key: with a 200-byte payload the key is at 4 and the data at 8.
  const std::uint8_t* key = &w[at];
  at += 4;
  // One write must hold exactly one frame, with nothing after it.
  EXPECT_EQ(w.size(), at + len);
  std::string p;
  for (std::size_t i = 0; i < len; ++i) p.push_back(static_cast<char>(w[at + i] ^ key[i % 4]));
  return {w[0] & 0x0f, p};
}

// Everything a client-side wsConn reads from in, until its first error.
struct ReadAll {
  std::string data;
  Error err;
  std::vector<Bytes> written;
};
// Only an error ends the loop, so the input has to run out or break a rule. written then holds the
// pongs and close answers that reading caused, one entry per write.
ReadAll readAll(const Bytes& in, bool client = true) {
  auto mem = std::make_shared<MemoryConn>(in, 5);
  wsConn ws(mem, client);
  ReadAll r;
  std::uint8_t buf[3000];
  for (;;) {
    auto n = ws.read(buf);
    if (!n) {
      r.err = n.error();
      break;
    }
    r.data.append(reinterpret_cast<char*>(buf), *n);
  }
  r.written = mem->writes();
  return r;
}

TEST(WebSocket, ReaderOverRawFrames) {
  const std::uint8_t key[4] = {1, 2, 3, 4};
  const std::string ping125(125, 'p');
  // data is what must arrive before the error err. The first row mixes binary, text and
  // continuation frames, which still give one stream. 0xc2 is 0x82 with the reserved bit 0x40
  // added. The two 1 MiB rows sit on either side of the limit: the announced length passes and
  // fails only for lack of bytes, while one more is refused from the header. In the close row the
  // "b" behind the close frame must not be delivered.
  const struct {
    const char* name;
    Bytes in;
    std::string data;
    const Error* err;
  } cases[] = {
      {"data frames make one stream",
       join({frame(0x02, 3, "abc"), frame(0x01, 2, "de"), frame(0x80, 1, "f")}), "abcdef", &ErrEOF},
      {"empty data frame skipped", join({frame(0x82, 0, ""), frame(0x82, 1, "x")}), "x", &ErrEOF},
      {"masked frame to a client", frame(0x82, 2, "hi", key), "", &ErrBadWebSocketFrame},
      {"reserved bit", frame(0xc2, 2, "hi"), "", &ErrBadWebSocketFrame},
      {"unknown opcode", frame(0x83, 0, ""), "", &ErrBadWebSocketFrame},
      {"ping without FIN", frame(0x09, 0, ""), "", &ErrBadWebSocketFrame},
      {"126-byte ping", frame(0x89, 126, std::string(126, 'p')), "", &ErrBadWebSocketFrame},
      {"top bit of a 64-bit length", Bytes{0x82, 127, 0x80, 0, 0, 0, 0, 0, 0, 1}, "",
       &ErrBadWebSocketFrame},
      {"1 MiB + 1", frame(0x82, 1048577, ""), "", &ErrBadWebSocketFrame},
      {"1 MiB announced, cut short", frame(0x82, 1048576, "ab"), "ab", &ErrUnexpectedEOF},
      {"cut inside the length", Bytes{0x82, 126, 0}, "", &ErrUnexpectedEOF},
      {"pong ignored", join({frame(0x8a, 3, "xyz"), frame(0x82, 1, "a")}), "a", &ErrEOF},
      {"close", join({frame(0x82, 1, "a"), frame(0x88, 0, ""), frame(0x82, 1, "b")}), "a", &ErrEOF},
  };
  for (const auto& c : cases) {
    auto r = readAll(c.in);
    EXPECT_EQ(r.data, c.data) << c.name;
    EXPECT_TRUE(r.err.is(*c.err)) << c.name << ": " << r.err.text();
  }

  // A ping of 125 bytes is answered with a pong of the same bytes, and the
  // stream goes on.
  auto r = readAll(join({frame(0x82, 1, "a"), frame(0x89, 125, ping125), frame(0x82, 1, "b")}));
  EXPECT_EQ(r.data, "ab");
  ASSERT_EQ(r.written.size(), 1u);
  // Opcode 10 is the pong; unframe() has also checked that it was masked, as all client frames
  // are.
  EXPECT_EQ(unframe(r.written[0]), std::make_pair(10, ping125));
  // A close is answered with an empty close.
  r = readAll(frame(0x88, 0, ""));
  ASSERT_EQ(r.written.size(), 1u);
  EXPECT_EQ(unframe(r.written[0]), std::make_pair(8, std::string()));

  // The serving side wants masked frames and unmasks them.
  r = readAll(frame(0x82, 6, "masked", key), false);
  // The same masked frame form was refused on the client side above, and the unmasked one below is
  // refused here.
  EXPECT_EQ(r.data, "masked");
  EXPECT_TRUE(r.err.is(ErrEOF));
  r = readAll(frame(0x82, 2, "no"), false);
  EXPECT_TRUE(r.err.is(ErrBadWebSocketFrame));
}

TEST(WebSocket, WritesPickTheLengthForm) {
  // One size for each length form: 125 is the largest that fits the second byte, 200 needs two
  // more bytes and 70000 eight more. With the mask, 200 bytes make 4 + 4 + 200 = 208.
  const struct { std::size_t n, header; } cases[] = {{125, 2}, {200, 4}, {70000, 10}};
  for (const auto& c : cases) {
    auto mem = std::make_shared<MemoryConn>();
    wsConn ws(mem, true);
    std::string payload(c.n, '\0');
    // A varying pattern, so that a payload shifted or masked from the wrong offset would not
    // compare equal.
    for (std::size_t i = 0; i < c.n; ++i) payload[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(ws.write(bytes(payload)));
    auto w = mem->writes();
    ASSERT_EQ(w.size(), 1u) << c.n;
    EXPECT_EQ(w[0].size(), c.header + 4 + c.n) << c.n;
    EXPECT_EQ(unframe(w[0]), std::make_pair(2, payload)) << c.n;
  }
}

TEST(WebSocket, CloseOnceThenNothingMoreIsSent) {
  auto mem = std::make_shared<MemoryConn>();
  wsConn ws(mem, true);
  EXPECT_TRUE(ws.close());
  auto second = ws.close();
  ASSERT_FALSE(second);
  EXPECT_TRUE(second.error().is(ErrClosedConn));
  auto w = mem->writes();
  ASSERT_EQ(w.size(), 1u);
  // Two calls to close() leave a single close frame, and it is empty.
  EXPECT_EQ(unframe(w[0]), std::make_pair(8, std::string()));
  EXPECT_EQ(mem->closes(), 1);
  EXPECT_NE(mem->writeDeadline(), Conn::Deadline{});

  // After the peer's close was answered, writes fail.
  auto in = std::make_shared<MemoryConn>(frame(0x88, 0, ""));
  wsConn peerClosed(in, true);
  std::uint8_t b[4];
  // The read fails with the end of the stream, but on the way it has sent the close answer, which
  // bars later writes even though close() was not called.
  EXPECT_FALSE(peerClosed.read(b));
  auto wr = peerClosed.write(bytes("x"));
  ASSERT_FALSE(wr);
  EXPECT_TRUE(wr.error().is(ErrClosedConn));
}

}  // namespace
}  // namespace starmantle::netplay
