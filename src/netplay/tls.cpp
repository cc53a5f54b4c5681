#include "netplay/tls.h"

namespace starmantle::netplay {

Result<std::shared_ptr<Conn>> DialTLS(std::string_view, Duration, const TlsConfig&) {
  return fail("netplay: tls not built");
}

}  // namespace starmantle::netplay
