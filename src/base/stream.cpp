/*
 * Defines the shared stream conditions and fills a buffer from as many reads as it takes.
 */
#include "base/stream.h"

namespace starmantle::base {

const Error ErrEOF = Error::sentinel("EOF");
const Error ErrUnexpectedEOF = Error::sentinel("unexpected EOF");
const Error ErrTimeout = Error::sentinel("i/o timeout");
const Error ErrClosedConn = Error::sentinel("use of closed network connection");

Result<void> readFull(Stream& s, std::span<std::uint8_t> buf) {
  std::size_t got = 0;
  // An empty buffer succeeds without a read.
  while (got < buf.size()) {
    auto n = s.read(buf.subspan(got));
    if (!n) {
      // Other errors, such as a timeout, pass through unchanged even after some bytes have
      // arrived.
      if (got > 0 && n.error().is(ErrEOF)) return fail(ErrUnexpectedEOF);
      return fail(n.error());
    }
    got += *n;
  }
  return {};
}

}  // namespace starmantle::base
