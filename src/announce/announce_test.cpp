/*
 * Tests the parsing of date-times and of the announcement feed, and the feed's behaviour over HTTP
 * against a local fixture server. The feed tests point a Feed at the server, call Fetch or Start,
 * and then look at Active or at the server's hit count. Active is judged by the feed's own clock,
 * which a test can replace, and works from the last successful fetch.
 */
#include "announce/announce.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testkit/https_server.h"

namespace starmantle::announce {
namespace {

using namespace std::chrono_literals;
using testkit::TestKeys;
using testkit::TestServer;

// Dereferences the result unchecked, so the literal must be valid; bad texts go to parseTime
// directly.
Clock::time_point at(const char* rfc3339) { return *parseTime(rfc3339); }

TEST(Time, ReadsRfc3339WithOffsetsAndFractions) {
  EXPECT_EQ(at("2026-12-14T17:00:00Z"), at("2026-12-14T18:00:00+01:00"));
  // An offset of -00:30 is half an hour behind UTC, so 16:30 there is 17:00Z.
  EXPECT_EQ(at("2026-12-14T17:00:00Z"), at("2026-12-14T16:30:00-00:30"));
  EXPECT_EQ(at("2026-12-14T17:00:00.5Z") - at("2026-12-14T17:00:00Z"), 500ms);
  EXPECT_EQ(at("1970-01-01T00:00:01Z").time_since_epoch(), 1s);
  // Past the clock's span: its last and first moments.
  EXPECT_EQ(at("4052-12-28T17:00:00Z"), Clock::time_point::max());
  EXPECT_EQ(at("0001-01-01T00:00:00Z"), Clock::time_point::min());
  // In order: no time, no offset, month 13, an offset without its colon, trailing text, and a day
  // February lacks.
  for (const char* bad :
       {"2026-12-14", "2026-12-14T17:00:00", "2026-13-01T00:00:00Z", "2026-12-14T17:00:00+0100",
        "2026-12-14T17:00:00Zx", "2026-02-30T00:00:00Z"}) {
    EXPECT_FALSE(parseTime(bad)) << bad;
  }
}

TEST(Feed, ActiveFollowsTheClockWithoutANewFetch) {
  auto msgs = parseFeed(R"({"Messages":[
      {"ID":"soon","text":"A","from":"2026-12-14T17:01:00Z"},
      {"id":"ending","text":"B","until":"2026-12-14T17:00:30Z","level":null},
      {"id":"empty","text":""},
      {"id":"always","TEXT":"C","level":"warning","unknown":1}]})");
  ASSERT_TRUE(msgs) << msgs.error().text();
  // Parsing keeps the empty message and the one not yet due; choosing by time is left to Active.
  ASSERT_EQ(msgs->size(), 4u);
  EXPECT_EQ((*msgs)[3].Level, "warning");

  // Feed the parsed messages through a fixture server to set them.
  TestServer server;
  server.set("/feed.json", {200, R"({"messages":[
      {"id":"soon","text":"A","from":"2026-12-14T17:01:00Z"},
      {"id":"ending","text":"B","until":"2026-12-14T17:00:30Z"},
      {"id":"empty","text":""},
      {"id":"always","text":"C"}]})"});
  Clock::time_point now = at("2026-12-14T17:00:00Z");
  Feed f;
  f.URL = server.url("/feed.json");
  // Captures now by reference, so assigning to it moves the feed's clock with no new Fetch.
  f.Now = [&] { return now; };
  ASSERT_TRUE(f.Fetch());
  auto texts = [&] {
    std::string s;
    for (const Message& m : f.Active()) s += m.Text;
    return s;
  };
  EXPECT_EQ(texts(), "BC");
  now = at("2026-12-14T17:00:30Z");  // "until" is the first moment it is gone
  EXPECT_EQ(texts(), "C");
  // "from" is inclusive: A appears at exactly 17:01:00, in its feed position before C.
  now = at("2026-12-14T17:01:00Z");
  EXPECT_EQ(texts(), "AC");
}

TEST(Feed, AFailedFetchKeepsTheLastAnnouncements) {
  TestKeys keys;
  TestServer server(&keys);
  Feed f;
  f.URL = server.url("/feed.json");
  f.Client = update::HttpClient{5s, keys.caFile().string()};
  server.set("/feed.json", {200, R"({"messages":[{"id":"1","text":"kept"}]})"});
  ASSERT_TRUE(f.Fetch());

  // The text alone fills the cap, so the JSON around it takes the document over; it is otherwise
  // well formed, which leaves size as the reason for refusal.
  std::string big = R"({"messages":[{"id":"2","text":")" + std::string(kDocumentCap, 'x') + "\"}]}";
  struct Case {
    testkit::Served answer;
    std::string error;
  };
  // The answers fail at different stages: status, size, JSON syntax, then a field's value. They
  // hit the same Feed in turn, so "kept" must survive each of them.
  for (const Case& c : {Case{{500, "{}"}, "announce: 500 Internal Server Error"},
                        Case{{200, big}, "announce: the feed is larger than 64 KiB"},
                        Case{{200, "{\"messages\":"}, "announce: the feed is not JSON"},
                        Case{{200, R"({"messages":[{"id":"3","from":"tomorrow"}]})"},
                             "announce: \"from\" is not a date-time: tomorrow"}}) {
    server.set("/feed.json", c.answer);
    auto r = f.Fetch();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), c.error);
    ASSERT_EQ(f.Active().size(), 1u);
    EXPECT_EQ(f.Active()[0].Text, "kept");
  }
}

TEST(Feed, StartFetchesAtOnceAndAgainEachPeriod) {
  TestServer server;
  server.set("/feed.json", {200, R"({"messages":[]})"});
  {
    // The inner block destroys the Feed before the final check, while the server it fetches from
    // still exists.
    Feed f;
    f.URL = server.url("/feed.json");
    f.Start(50ms);
    // A minute at most: a loaded machine may run the fetches late.
    for (int i = 0; i < 6000 && server.hits("/feed.json") < 3; ++i)
      std::this_thread::sleep_for(10ms);
  }
  EXPECT_GE(server.hits("/feed.json"), 3);
}

}  // namespace
}  // namespace starmantle::announce
