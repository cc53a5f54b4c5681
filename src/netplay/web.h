#pragma once

// The way through a web gateway: when Web of TCP holds a ws or wss URL,
// Create, Join and Games open a WebSocket to the gateway and speak the
// relay's frames inside it. The WebSocket transport provides these; the
// direct network only calls them.

#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "netplay/socket.h"

namespace starmantle::netplay {

// gateway, then "?" (or "&" when it already holds a query), key, "=" and
// value escaped as a query component.
std::string webURL(std::string_view gateway, std::string_view key, std::string_view value);

// The opening handshake with the gateway; the stream of the data frames
// after it as a connection.
Result<std::shared_ptr<Conn>> DialWebSocket(std::string_view url);

}  // namespace starmantle::netplay
