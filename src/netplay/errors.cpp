/*
 * Gives the declared network errors their one definition and message text, and builds a refusal
 * that also carries a reason.
 */
#include "netplay/errors.h"

namespace starmantle::netplay {

const Error ErrConnectionLost = Error::sentinel("netplay: connection lost");
const Error ErrClosed = Error::sentinel("netplay: closed");
const Error ErrNoSuchUser = Error::sentinel("netplay: no such user");
const Error ErrRefused = Error::sentinel("netplay: refused");
const Error ErrBadFrame = Error::sentinel("netplay: bad frame");
const Error ErrBadWebSocketFrame = Error::sentinel("netplay: bad websocket frame");

// The reason "game full" gives the text "netplay: refused: game full".
Error refusedBecause(std::string_view reason) {
  return ErrRefused.restated(fmt::format("{}: {}", ErrRefused.message(), reason));
}

}  // namespace starmantle::netplay
