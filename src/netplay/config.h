#pragma once

#include <chrono>

#include "netplay/socket.h"

namespace starmantle::netplay {

// Timing of relays and relay clients. A duration of 0 or below takes its
// default (orDefaults).
struct Config {
  Duration Ping{};       // 5 s: a PING goes out when nothing was written this long
  Duration Dead{};       // 30 s: a peer silent this long is gone
  Duration Write{};      // 20 s: limit of one frame write
  Duration Hello{};      // 10 s: a relay waits this long for a machine's HELLO
  Duration Dial{};       // 10 s: limit of connecting to a relay
  Duration Handshake{};  // 10 s: limit of the client's HELLO and its answer
};

Config orDefaults(Config c);

}  // namespace starmantle::netplay
