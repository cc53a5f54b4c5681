/*
 * Downloads a JSON list of timed messages, keeps the last list that parsed and picks out those due
 * at the moment. Start runs Fetch repeatedly on a background thread; Fetch downloads and parses
 * without the lock and takes mu_ just to swap in the new list, which Active copies from under the
 * same lock. URL and Client are read on that thread without a lock, so set them before Start.
 */
#include "announce/announce.h"

#include <nlohmann/json.hpp>

namespace starmantle::announce {
namespace {

Result<std::string> stringField(const nlohmann::json& obj, std::string_view name) {
  const nlohmann::json* v = update::jsonField(obj, name);
  if (!v) return std::string();
  if (!v->is_string()) return failf("\"{}\" is not a string", name);
  return v->get<std::string>();
}

// Takes exactly n ASCII digits, no sign or space. The length is checked first, so callers may pass
// a position past the end; after a failure out is not to be used.
bool digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

}  // namespace

std::optional<Clock::time_point> parseTime(std::string_view s) {
  int y, mo, d, h, mi, sec;
  // The size test must precede the indexed reads: date and time fill 19 characters and the zone
  // needs at least one more.
  if (!digits(s, 0, 4, y) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' ||
      !digits(s, 8, 2, d) || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') ||
      !digits(s, 11, 2, h) || s[13] != ':' || !digits(s, 14, 2, mi) || s[16] != ':' ||
      !digits(s, 17, 2, sec)) {
    return std::nullopt;
  }
  std::size_t at = 19;
  std::chrono::nanoseconds frac{0};
  if (at < s.size() && s[at] == '.') {
    ++at;
    // Nanoseconds per unit of the first decimal: ".5" adds 500,000,000. After nine digits the
    // scale is 0, so further digits are accepted but add nothing.
    long long scale = 100'000'000;
    const std::size_t first = at;
    for (; at < s.size() && s[at] >= '0' && s[at] <= '9'; ++at) {
      frac += std::chrono::nanoseconds((s[at] - '0') * scale);
      scale /= 10;
    }
    if (at == first) return std::nullopt;
  }
  if (at >= s.size()) return std::nullopt;
  std::chrono::minutes offset{0};
  if (s[at] == 'Z' || s[at] == 'z') {
    ++at;
  } else if (s[at] == '+' || s[at] == '-') {
    int oh, om;
    if (!digits(s, at + 1, 2, oh) || at + 3 >= s.size() || s[at + 3] != ':' ||
        !digits(s, at + 4, 2, om) || oh > 23 || om > 59) {
      return std::nullopt;
    }
    offset = std::chrono::hours(oh) + std::chrono::minutes(om);
    if (s[at] == '-') offset = -offset;
    at += 6;
  } else {
    return std::nullopt;
  }
  if (at != s.size()) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(y), std::chrono::month(mo),
                                         std::chrono::day(d)};
  // ok() refuses days such as February 30. Second 60 is let through for leap seconds and counts as
  // the next minute's first second.
  if (!date.ok() || h > 23 || mi > 59 || sec > 60) return std::nullopt;
  using std::chrono::seconds;
  // Subtracting the offset gives UTC: 18:05+01:00 becomes 17:05. Whole seconds hold any four-digit
  // year without overflow.
  const seconds moment = std::chrono::sys_days(date).time_since_epoch() + std::chrono::hours(h) +
                         std::chrono::minutes(mi) + seconds(sec) - offset;
  // The clock spans some centuries around 1970: a moment past its ends is
  // its first or last moment ("from" far ahead is never, "until" far back
  // is gone).
  constexpr seconds kMax = std::chrono::duration_cast<seconds>(Clock::duration::max()) - seconds(1);
  // kMax stops a second short of the clock's end, which leaves room for the fraction added below.
  if (moment >= kMax) return Clock::time_point::max();
  if (moment <= -kMax) return Clock::time_point::min();
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(moment + frac));
}

Result<std::vector<Message>> parseFeed(std::string_view json) {
  // With false as the last argument bad JSON gives a discarded value instead of an exception,
  // which would end the program if it escaped the feed's thread.
  nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
  if (doc.is_discarded()) return fail("the feed is not JSON");
  if (!doc.is_object()) return fail("the feed is not an object");
  std::vector<Message> out;
  const nlohmann::json* list = update::jsonField(doc, "messages");
  if (!list) return out;
  if (!list->is_array()) return fail("\"messages\" is not a list");
  for (const nlohmann::json& m : *list) {
    if (m.is_null()) continue;
    if (!m.is_object()) return fail("an announcement is not an object");
    Message msg;
    for (auto [name, dst] :
         {std::pair{"id", &msg.ID}, std::pair{"text", &msg.Text}, std::pair{"level", &msg.Level}}) {
      auto v = stringField(m, name);
      if (!v) return fail(v.error());
      *dst = *v;
    }
    for (auto [name, dst] : {std::pair{"from", &msg.From}, std::pair{"until", &msg.Until}}) {
      auto v = stringField(m, name);
      if (!v) return fail(v.error());
      // A missing or empty time leaves the bound unset, so the message is not limited on that
      // side.
      if (v->empty()) continue;
      *dst = parseTime(*v);
      if (!*dst) return failf("\"{}\" is not a date-time: {}", name, *v);
    }
    out.push_back(std::move(msg));
  }
  return out;
}

Feed::~Feed() {
  {
    // Setting stop_ under the lock keeps the thread from missing the wake-up between its check and
    // its sleep. The lock must be released before the join, since a running Fetch needs it to
    // finish.
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  stopCv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Feed::Start(std::chrono::milliseconds period) {
  if (thread_.joinable()) return;
  thread_ = std::thread([this, period] {
    for (;;) {
      (void)Fetch();
      std::unique_lock lock(mu_);
      // The wait releases mu_ while it sleeps, and tests stop_ first, so a stop made during a
      // fetch ends the loop at once.
      if (stopCv_.wait_for(lock, period, [this] { return stop_; })) return;
    }
  });
}

Result<void> Feed::Fetch() {
  update::HttpClient http;
  http.Timeout = std::chrono::seconds(15);
  // A set Client replaces the whole default, its 15 second timeout included.
  if (Client) http = *Client;
  auto r = update::Get(http, URL.empty() ? kDefaultURL : URL, {}, kDocumentCap);
  if (!r) return fail(r.error());
  if (r->Status != 200) return failf("announce: {}", r->StatusText);
  if (r->OverLimit) return fail("announce: the feed is larger than 64 KiB");
  auto msgs =
      parseFeed(std::string_view(reinterpret_cast<const char*>(r->Body.data()), r->Body.size()));
  if (!msgs) return failWrap("announce", msgs.error());
  std::lock_guard lock(mu_);
  msgs_ = std::move(*msgs);
  return {};
}

std::vector<Message> Feed::Active() const {
  // Read once, so every message is judged against the same moment.
  const Clock::time_point now = Now ? Now() : Clock::now();
  std::vector<Message> out;
  std::lock_guard lock(mu_);
  for (const Message& m : msgs_) {
    if (m.Text.empty()) continue;
    if (m.From && *m.From > now) continue;
    if (m.Until && !(*m.Until > now)) continue;
    out.push_back(m);
  }
  return out;
}

}  // namespace starmantle::announce
