#pragma once

// TLS client connections over the socket layer's TCP, checked against the
// system's trusted roots or a given pool.

#include <memory>
#include <string>
#include <string_view>

#include "netplay/socket.h"

namespace starmantle::netplay {

struct TlsConfig {
  // The name the certificate must carry; empty: the address's host.
  std::string serverName;
  // PEM certificates to trust instead of the system's roots; empty: the
  // system's.
  std::string rootsPEM;
};

// Connects to "host:port" and runs the TLS handshake, both within timeout.
Result<std::shared_ptr<Conn>> DialTLS(std::string_view address, Duration timeout,
                                      const TlsConfig& cfg = {});

}  // namespace starmantle::netplay
