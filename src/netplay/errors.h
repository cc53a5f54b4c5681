#pragma once

// The transport's conditions. Each is one shared value that callers test
// for with Error::is, also when it comes wrapped.

#include "base/error.h"
#include "base/stream.h"

namespace starmantle::netplay {

extern const Error ErrConnectionLost;     // "netplay: connection lost"
extern const Error ErrClosed;             // "netplay: closed"
extern const Error ErrNoSuchUser;         // "netplay: no such user"
extern const Error ErrRefused;            // "netplay: refused", restated with the relay's reason
extern const Error ErrBadFrame;           // "netplay: bad frame"
extern const Error ErrBadWebSocketFrame;  // "netplay: bad websocket frame"

// Conditions of the byte streams underneath.
using base::ErrClosedConn;
using base::ErrEOF;
using base::ErrTimeout;
using base::ErrUnexpectedEOF;

// "netplay: refused: <reason>", still ErrRefused.
Error refusedBecause(std::string_view reason);

}  // namespace starmantle::netplay
