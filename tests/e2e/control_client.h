#pragma once

// A test's client of the remote control. The control closes a connection
// that spends too long outside a handler (reading the request, waiting for
// a worker): its defence against slow clients, which a starved test process
// or server trips on a loaded machine. A request whose connection was
// closed that way is sent again on a new connection.

#include <httplib.h>

#include <string>

namespace starmantle::e2e {

class ControlClient {
 public:
  explicit ControlClient(int port);

  httplib::Result Get(const std::string& path, const httplib::Headers& headers = {});
  httplib::Result Post(const std::string& path, const std::string& body,
                       const std::string& contentType);
  httplib::Result Post(const std::string& path, const httplib::Params& params);

 private:
  template <class Send>
  httplib::Result again(Send&& send);

  httplib::Client http_;
};

}  // namespace starmantle::e2e
