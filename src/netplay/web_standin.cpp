// Stands in for the WebSocket transport until it is built; that work
// replaces this file.

#include "netplay/web.h"

namespace starmantle::netplay {

std::string webURL(std::string_view gateway, std::string_view key, std::string_view value) {
  std::string url(gateway);
  url += url.find('?') == std::string::npos ? '?' : '&';
  url += key;
  url += '=';
  url += value;
  return url;
}

Result<std::shared_ptr<Conn>> DialWebSocket(std::string_view) {
  return fail("netplay: the websocket transport is not built yet");
}

}  // namespace starmantle::netplay
