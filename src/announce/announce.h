#pragma once

// The announcement feed: a small JSON document fetched at start and every
// 60 seconds; the announcements active at the moment are shown by the game.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/error.h"
#include "update/http.h"

namespace starmantle::announce {

using Clock = std::chrono::system_clock;

// Where the announcements are unless set otherwise. The reserved .invalid
// name never resolves, so no request leaves the machine until a real feed
// address is set here.
inline constexpr const char* kDefaultURL = "https://starmantle.invalid/announce.json";
inline constexpr std::size_t kDocumentCap = 64 * 1024;

struct Message {
  std::string ID;
  std::string Text;
  std::string Level;
  std::optional<Clock::time_point> From;   // shown from then on
  std::optional<Clock::time_point> Until;  // shown until just before then

  // The same id with a new text is a new announcement.
  std::string key() const { return ID + '\0' + Text; }
};

// RFC 3339 date-time ("2026-12-14T17:05:00Z", "...T18:05:00.5+01:00").
std::optional<Clock::time_point> parseTime(std::string_view text);

// The feed document's messages; keys match without regard to letter case
// and a null leaves a field unset.
Result<std::vector<Message>> parseFeed(std::string_view json);

class Feed {
 public:
  std::string URL;                           // empty: kDefaultURL
  std::optional<update::HttpClient> Client;  // none: 15 s per request
  std::function<Clock::time_point()> Now;    // none: the system clock

  Feed() = default;
  ~Feed();
  Feed(const Feed&) = delete;
  Feed& operator=(const Feed&) = delete;

  // Fetches at once and then every period on a thread of its own, until
  // the feed goes; failed fetches keep the last announcements.
  void Start(std::chrono::milliseconds period = std::chrono::seconds(60));
  Result<void> Fetch();
  // The messages of the last fetch that have a text and are due now.
  std::vector<Message> Active() const;

 private:
  mutable std::mutex mu_;
  std::vector<Message> msgs_;
  std::condition_variable stopCv_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace starmantle::announce
