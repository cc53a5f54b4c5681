#pragma once

// A machine's side of a relay: the handshake, the client endpoint with its
// reader and keep-alive threads, and the probe that asks a relay for its
// game without joining.

#include <cstdint>
#include <memory>
#include <string_view>

#include "netplay/config.h"
#include "netplay/control.h"
#include "netplay/endpoint.h"
#include "netplay/socket.h"

namespace starmantle::netplay {

// The client side of the handshake on an open connection, within timeout.
// A REFUSE gives ErrRefused with the relay's reason; anything but a sound
// WELCOME gives ErrBadFrame.
Result<Welcome> hello(Conn& c, std::uint8_t mode, std::string_view game, std::string_view player,
                      Duration timeout);

// The handshake on c and the endpoint that then runs on it. On an error the
// connection is closed.
Result<std::shared_ptr<Endpoint>> startClient(std::shared_ptr<Conn> c, std::uint8_t mode,
                                              std::string_view game, std::string_view player,
                                              Config cfg);

// Connects to the relay at addr over TCP and joins its game.
Result<std::shared_ptr<Endpoint>> DialConfig(std::string_view addr, std::string_view game,
                                             std::string_view player, Config cfg);

// The relay's game, asked on an open connection, which is closed afterwards.
Result<GameInfo> probeConn(std::shared_ptr<Conn> c, Config cfg = {});

// Connects to the relay at addr over TCP and asks for its game.
Result<GameInfo> Probe(std::string_view addr, Config cfg = {});

}  // namespace starmantle::netplay
