#include "control_client.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "program.h"

namespace starmantle::e2e {

namespace {

using namespace std::chrono_literals;

// Where a client gives up on a server that keeps closing it: far beyond a
// loaded machine's stalls.
constexpr auto kGiveUp = 60s;

// The answer's wait is longer than any handler's own (a gesture waits up
// to 30 s for its frames), so a request ends without an answer only when
// the server closed its connection. The control never closes one whose
// handler runs, and gives it a second after the handler before it may,
// while the answer is written at once: a closed request was, in practice,
// not taken, and sending it again gestures once.
constexpr time_t kAnswerSeconds = 120;

}  // namespace

ControlClient::ControlClient(int port) : http_("127.0.0.1", port) {
  http_.set_read_timeout(kAnswerSeconds, 0);
  http_.set_write_timeout(kAnswerSeconds, 0);
  http_.set_connection_timeout(kAnswerSeconds, 0);
}

template <class Send>
httplib::Result ControlClient::again(Send&& send) {
  const auto end = std::chrono::steady_clock::now() + kGiveUp;
  for (;;) {
    httplib::Result r = send();
    if (r || std::chrono::steady_clock::now() > end) return r;
    // A refused connection: nobody listens any more, the program ended.
    if (r.error() != httplib::Error::Read && r.error() != httplib::Error::Write) return r;
    std::this_thread::sleep_for(10ms);
  }
}

namespace {

// Under a run of the suite (STARMANTLE_TEXT_LOG names its log of printed
// texts), the raw text ids that a state answer holds join that log, for
// the check that no screen shows one.
void logRawIds(const std::string& body) {
  static const char* const log = std::getenv("STARMANTLE_TEXT_LOG");
  if (log == nullptr || *log == 0) return;
  const std::vector<std::string> ids = rawTextIds(body);
  if (ids.empty()) return;
  std::string line = "/state:";
  for (const auto& id : ids) line += " " + id;
  line += "\n";
  const int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t n = ::write(fd, line.data(), line.size());
  ::close(fd);
}

}  // namespace

httplib::Result ControlClient::Get(const std::string& path, const httplib::Headers& headers) {
  httplib::Result r = again([&] { return http_.Get(path, headers); });
  if (r && r->status == 200 && path.starts_with("/state")) logRawIds(r->body);
  return r;
}

httplib::Result ControlClient::Post(const std::string& path, const std::string& body,
                                    const std::string& contentType) {
  return again([&] { return http_.Post(path, body, contentType); });
}

httplib::Result ControlClient::Post(const std::string& path, const httplib::Params& params) {
  return again([&] { return http_.Post(path, params); });
}

}  // namespace starmantle::e2e
