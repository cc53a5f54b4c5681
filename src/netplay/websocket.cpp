/*
 * Opens a WebSocket to a gateway and carries a plain byte stream in its frames. The URL is parsed
 * and dialled over TCP or TLS; then the handshake checks the answer and hands any bytes read past
 * it to a new wsConn. Reading fetches frame headers and answers pings and closes on the way, so a
 * reader also sends. Reading and sending have a lock each, which lets one thread read while
 * another writes.
 */
#include "netplay/websocket.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>

#include "netplay/errors.h"
#include "netplay/web.h"

namespace starmantle::netplay {

namespace {

using namespace std::chrono_literals;

// The largest payload next() accepts, checked before any of it is read: 1048576 bytes pass,
// 1048577 are refused.
constexpr std::uint64_t kMaxWsFrame = 1048576;
constexpr std::size_t kMaxResponseHead = 16384;

std::string base64(ByteSpan b) {
  // EVP_EncodeBlock also writes a closing NUL, hence the extra byte: 16 bytes give 24 characters,
  // so 25 are set aside and the resize drops the last.
  std::string out(4 * ((b.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), b.data(),
                          static_cast<int>(b.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

Result<void> secureRandom(std::span<std::uint8_t> out) {
  if (RAND_bytes(out.data(), static_cast<int>(out.size())) != 1)
    return fail("netplay: no secure random bytes");
  return {};
}

bool equalFold(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Go-style quoting of a URL in messages.
std::string quoted(std::string_view s) { return fmt::format("{:?}", s); }

}  // namespace

std::string wsAccept(std::string_view key) {
  std::string s(key);
  s += "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  std::uint8_t d[SHA_DIGEST_LENGTH];
  // The digest is taken over the key's base64 text as sent in the header, not over the bytes it
  // encodes. Its 20 bytes become 28 characters.
  SHA1(reinterpret_cast<const unsigned char*>(s.data()), s.size(), d);
  return base64(d);
}

std::string queryEscape(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

std::string webURL(std::string_view gateway, std::string_view key, std::string_view value) {
  std::string url(gateway);
  url += url.find('?') == std::string::npos ? '?' : '&';
  url += key;
  url += '=';
  url += queryEscape(value);
  return url;
}

Result<WebTarget> parseWebURL(std::string_view url) {
  auto sep = url.find("://");
  if (sep == std::string_view::npos)
    return failf("netplay: {} is not a websocket URL", quoted(url));
  std::string scheme(url.substr(0, sep));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  WebTarget t;
  if (scheme == "wss") {
    t.tls = true;
  } else if (scheme != "ws") {
    return failf("netplay: {} is not a websocket URL", quoted(url));
  }
  std::string_view rest = url.substr(sep + 3);
  if (auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
  auto end = rest.find_first_of("/?");
  std::string_view authority = rest.substr(0, end);
  std::string_view tail = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  if (auto at = authority.rfind('@'); at != std::string_view::npos)
    authority = authority.substr(at + 1);
  if (authority.empty()) return failf("netplay: bad websocket URL {}: no host", quoted(url));
  // Host and uri go into the request unescaped, so a CR or LF let through here would start a
  // header line of its own.
  for (char c : authority) {
    if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f')
      return failf("netplay: bad websocket URL {}: invalid character in the host", quoted(url));
  }
  for (char c : tail) {
    if (static_cast<unsigned char>(c) < ' ' || c == ' ' || c == '\x7f')
      return failf("netplay: bad websocket URL {}: invalid character", quoted(url));
  }
  t.host = std::string(authority);
  // A port is named when the authority ends in ":digits" after any bracket.
  auto close = authority.rfind(']');
  // In "[::1]" the last colon stands before the bracket, so no port is named; in "[::1]:9" it
  // stands after it.
  auto colon = authority.rfind(':');
  bool hasPort =
      colon != std::string_view::npos && (close == std::string_view::npos || colon > close);
  if (authority.front() == '[' && close == std::string_view::npos)
    return failf("netplay: bad websocket URL {}: missing ']' in the host", quoted(url));
  if (!hasPort && authority.front() != '[' && colon != std::string_view::npos)
    return failf("netplay: bad websocket URL {}: IPv6 host without brackets", quoted(url));
  t.address = hasPort ? t.host : t.host + (t.tls ? ":443" : ":80");
  t.uri = tail.empty() || tail.front() == '?' ? "/" + std::string(tail) : std::string(tail);
  return t;
}

// Takes c over: a failure closes it before returning, and success moves it into the wsConn.
Result<std::shared_ptr<Conn>> wsHandshake(std::shared_ptr<Conn> c, const WebTarget& t,
                                          std::string_view key) {
  auto closeWith = [&](Error e) -> Result<std::shared_ptr<Conn>> {
    (void)c->close();
    return fail(std::move(e));
  };
  if (auto r = c->setDeadline(std::chrono::steady_clock::now() + 10s); !r)
    return closeWith(r.error());
  std::string req = fmt::format(
      "GET {} HTTP/1.1\r\nHost: {}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Key: {}\r\nSec-WebSocket-Version: 13\r\n\r\n",
      t.uri, t.host, key);
  if (auto r = c->write({reinterpret_cast<const std::uint8_t*>(req.data()), req.size()}); !r)
    return closeWith(r.error());

  // The answer's head, up to its blank line; what follows is the stream's.
  std::string head;
  std::size_t endOfHead = std::string::npos;
  std::uint8_t chunk[4096];
  // Searches the whole head after each read, since the blank line may arrive split over two reads.
  while ((endOfHead = head.find("\r\n\r\n")) == std::string::npos) {
    if (head.size() > kMaxResponseHead)
      return closeWith(Error("netplay: websocket answer too long"));
    auto n = c->read(chunk);
    if (!n) return closeWith(n.error().is(ErrEOF) ? Error(ErrUnexpectedEOF) : n.error());
    head.append(reinterpret_cast<const char*>(chunk), *n);
  }
  std::string rest = head.substr(endOfHead + 4);
  head.resize(endOfHead);

  std::string_view lines(head);
  auto eol = lines.find("\r\n");
  std::string_view status = lines.substr(0, eol);
  lines = eol == std::string_view::npos ? std::string_view() : lines.substr(eol + 2);
  // "HTTP/1.1 101 Switching Protocols": the status text is what follows the
  // version.
  auto sp = status.find(' ');
  // Three characters must follow the first blank for the code to be cut out: "HTTP/1.1 101" has sp
  // 8 and size 12, which just passes.
  if (!status.starts_with("HTTP/") || sp == std::string_view::npos || status.size() < sp + 4)
    return closeWith(Error("netplay: websocket handshake: malformed HTTP response"));
  std::string_view statusText = trim(status.substr(sp + 1));
  std::string_view code = statusText.substr(0, 3);
  std::string accept;
  while (!lines.empty()) {
    eol = lines.find("\r\n");
    std::string_view line = lines.substr(0, eol);
    lines = eol == std::string_view::npos ? std::string_view() : lines.substr(eol + 2);
    auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    if (equalFold(trim(line.substr(0, colon)), "Sec-WebSocket-Accept"))
      accept = trim(line.substr(colon + 1));
  }
  if (code != "101" || accept != wsAccept(key))
    return closeWith(errorf("netplay: websocket refused: {}", statusText));
  // Left in place, the handshake's deadline would cut off later reads and writes.
  if (auto r = c->setDeadline({}); !r) return closeWith(r.error());
  // The span points into rest, which ends with this call; BufferedReader's constructor copies the
  // bytes.
  return std::shared_ptr<Conn>(std::make_shared<wsConn>(
      std::move(c), true,
      ByteSpan(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size())));
}

Result<std::shared_ptr<Conn>> DialWebSocket(std::string_view url) { return dialWebSocket(url, {}); }

Result<std::shared_ptr<Conn>> dialWebSocket(std::string_view url, const TlsConfig& tls) {
  auto t = parseWebURL(url);
  if (!t) return fail(t.error());
  std::shared_ptr<Conn> c;
  if (t->tls) {
    auto tc = DialTLS(t->address, 10s, tls);
    if (!tc) return fail(tc.error());
    c = std::move(*tc);
  } else {
    auto tc = DialTCP(t->address, 10s);
    if (!tc) return fail(tc.error());
    c = std::move(*tc);
  }
  std::uint8_t raw[16];
  if (auto r = secureRandom(raw); !r) {
    (void)c->close();
    return fail(r.error());
  }
  return wsHandshake(std::move(c), *t, base64(raw));
}

// br_ refers to *c_, so c_ has to stay declared before br_ in the class: members are initialised
// in that order.
wsConn::wsConn(std::shared_ptr<Conn> c, bool client, ByteSpan buffered)
    : c_(std::move(c)), client_(client), br_(*c_, buffered) {}

// Serves one source per call: the bytes read ahead, then what is left in buf_, refilled by a
// single read once empty. The count can therefore be smaller than out.
Result<std::size_t> BufferedReader::read(std::span<std::uint8_t> out) {
  if (aheadPos_ < ahead_.size()) {
    std::size_t n = std::min(out.size(), ahead_.size() - aheadPos_);
    std::copy_n(ahead_.begin() + static_cast<std::ptrdiff_t>(aheadPos_), n, out.begin());
    aheadPos_ += n;
    return n;
  }
  if (start_ == end_) {
    auto n = c_.read(buf_);
    if (!n) return fail(n.error());
    start_ = 0;
    end_ = *n;
  }
  std::size_t n = std::min(out.size(), end_ - start_);
  std::copy_n(buf_.begin() + static_cast<std::ptrdiff_t>(start_), n, out.begin());
  start_ += n;
  return n;
}

Result<std::size_t> wsConn::read(std::span<std::uint8_t> buf) {
  std::lock_guard lock(rmu_);
  if (buf.empty()) return std::size_t{0};
  // next() leaves remain_ at 0 after a ping, a pong or an empty data frame, so the loop goes on to
  // the following header.
  while (remain_ == 0) {
    if (auto r = next(); !r) return fail(r.error());
  }
  // Stops at the end of the frame; a longer read would take the next header for data.
  auto want = static_cast<std::size_t>(std::min<std::uint64_t>(remain_, buf.size()));
  auto n = br_.read(buf.first(want));
  if (!n) return fail(n.error().is(ErrEOF) ? Error(ErrUnexpectedEOF) : n.error());
  if (masked_) {
    // mpos_ runs on over several reads of one frame: if the first took 5 bytes, the next starts
    // with mask_[1].
    for (std::size_t i = 0; i < *n; ++i) buf[i] ^= mask_[mpos_++ % 4];
  }
  remain_ -= *n;
  return n;
}

// Handles a control frame whole but leaves a data frame's payload to read(), with its length in
// remain_. Needs rmu_ held and remain_ at 0, as it overwrites the previous frame's mask state.
Result<void> wsConn::next() {
  std::uint8_t h[2];
  if (auto r = base::readFull(br_, h); !r) return r;
  bool fin = (h[0] & 0x80) != 0;
  std::uint8_t opcode = h[0] & 0x0f;
  bool masked = (h[1] & 0x80) != 0;
  // masked == client_ refuses both wrong cases: a masked frame to a client and an unmasked one to
  // a server.
  if ((h[0] & 0x70) != 0 || masked == client_) return fail(ErrBadWebSocketFrame);
  std::uint64_t len = h[1] & 0x7f;
  auto more = [&](std::span<std::uint8_t> b) -> Result<void> {
    auto r = base::readFull(br_, b);
    if (!r && r.error().is(ErrEOF)) return fail(ErrUnexpectedEOF);
    return r;
  };
  if (len == 126) {
    std::uint8_t l[2];
    if (auto r = more(l); !r) return r;
    len = (std::uint64_t{l[0]} << 8) | l[1];
  } else if (len == 127) {
    std::uint8_t l[8];
    if (auto r = more(l); !r) return r;
    len = 0;
    for (auto b : l) len = (len << 8) | b;
  }
  if (len > kMaxWsFrame) return fail(ErrBadWebSocketFrame);
  masked_ = masked;
  mpos_ = 0;
  if (masked) {
    if (auto r = more(mask_); !r) return r;
  }
  switch (opcode) {
    case 0:
    case 1:
    case 2:
      // FIN is not looked at here: fragments and whole messages, text or binary, run together as
      // one stream.
      remain_ = len;
      return {};
    case 8:
    case 9:
    case 10: {
      // This must come before p is formed: payload holds 125 bytes and p is laid over it with len.
      if (!fin || len > 125) return fail(ErrBadWebSocketFrame);
      std::uint8_t payload[125];
      std::span<std::uint8_t> p(payload, static_cast<std::size_t>(len));
      if (auto r = more(p); !r) return r;
      if (masked) {
        for (std::size_t i = 0; i < p.size(); ++i) p[i] ^= mask_[i % 4];
      }
      // The reader gets a normal end of stream whether or not the answer goes out; send() refuses
      // it when this side has already sent a close.
      if (opcode == 8) {
        (void)send(8, {});
        return fail(ErrEOF);
      }
      if (opcode == 9) return send(10, p);
      return {};
    }
    default:
      return fail(ErrBadWebSocketFrame);
  }
}

// Builds the whole frame first and writes it with one call under wmu_, so a pong from a reading
// thread cannot land inside another thread's frame.
Result<void> wsConn::send(std::uint8_t opcode, ByteSpan payload) {
  std::lock_guard lock(wmu_);
  if (closed_) return fail(ErrClosedConn);
  // Set before the write, so nothing follows a close frame even when writing it fails.
  if (opcode == 8) closed_ = true;
  Bytes frame;
  frame.reserve(14 + payload.size());
  frame.push_back(static_cast<std::uint8_t>(0x80 | opcode));
  std::uint8_t maskBit = client_ ? 0x80 : 0;
  std::uint64_t n = payload.size();
  if (n <= 125) {
    frame.push_back(static_cast<std::uint8_t>(maskBit | n));
  } else if (n <= 65535) {
    frame.push_back(maskBit | 126);
    frame.push_back(static_cast<std::uint8_t>(n >> 8));
    frame.push_back(static_cast<std::uint8_t>(n));
  } else {
    frame.push_back(maskBit | 127);
    for (int s = 56; s >= 0; s -= 8) frame.push_back(static_cast<std::uint8_t>(n >> s));
  }
  // Marks where the payload will start, so that masking changes the copy in frame and not the
  // caller's data.
  std::size_t at = frame.size();
  std::uint8_t key[4] = {};
  if (client_) {
    if (auto r = secureRandom(key); !r) return r;
    frame.insert(frame.end(), key, key + 4);
    at += 4;
  }
  frame.insert(frame.end(), payload.begin(), payload.end());
  if (client_) {
    for (std::size_t i = 0; i < payload.size(); ++i) frame[at + i] ^= key[i % 4];
  }
  return c_->write(frame);
}

Result<void> wsConn::write(ByteSpan data) { return send(2, data); }

Result<void> wsConn::close() {
  // Separate from closed_, which is already true once the peer's close was answered, while c_
  // still has to be closed. The deadline set next bounds the wait for a peer that has stopped
  // reading.
  if (closeOnce_.exchange(true)) return fail(ErrClosedConn);
  (void)c_->setWriteDeadline(std::chrono::steady_clock::now() + 1s);
  (void)send(8, {});
  return c_->close();
}

}  // namespace starmantle::netplay
