#pragma once

// Verified HTTPS requests for the online services (release service,
// announcement feed). Certificates and host names are always checked;
// plain http is taken only for the loopback address, where tests and
// local tools serve. Redirects are followed over https only.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/bytes.h"
#include "base/error.h"

namespace starmantle::update {

struct HttpClient {
  std::chrono::milliseconds Timeout{std::chrono::seconds(600)};  // per request
  std::string CAFile;  // trust this root instead of the system's (tests)
};

struct HttpResponse {
  long Status = 0;
  std::string StatusText;    // "404 Not Found"
  Bytes Body;                // at most the limit's bytes
  bool OverLimit = false;    // more than the limit arrived; the rest was not read
  std::int64_t Length = -1;  // the announced length, -1 when none
};

// Called after every piece received: the bytes so far and the announced
// total (-1 when none).
using Progress = std::function<void(std::int64_t got, std::int64_t total)>;

// GET url with the headers ("Name: value"). Stops reading once more than
// limit bytes arrived (OverLimit). A transport failure is an error.
Result<HttpResponse> Get(const HttpClient& client, const std::string& url,
                         const std::vector<std::string>& headers, std::size_t limit,
                         const Progress& progress = nullptr);

// The field of a JSON object read leniently, as the service documents are:
// the key matched without regard to letter case (the last match wins), a
// null as no field.
const nlohmann::json* jsonField(const nlohmann::json& obj, std::string_view name);

// True for http://127.x.x.x, http://[::1] and http://localhost addresses.
bool loopbackHttp(const std::string& url);

}  // namespace starmantle::update
