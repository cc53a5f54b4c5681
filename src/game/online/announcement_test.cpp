/*
 * Checks the announcement line, its box and the chat and game notices against a feed fetched from
 * a local test server. The tests put messages on the server with serve, which also fetches them,
 * and then call the game's functions on the fixture's game. Time comes from the fixture's now, so
 * a message starts or expires when a test assigns it. The sets of shown announcements live in the
 * game's online state and carry over from one serve to the next within a test.
 */
#include <gmock/gmock.h>

#include "announce/announce.h"
#include "engine/engine.h"
#include "game/core/exe_image.h"
#include "game/netgame/record.h"
#include "game/online/online.h"
#include "game/online/online_fixture_test.h"
#include "testkit/https_server.h"

namespace starmantle::game {
namespace {

using ::testing::ElementsAre;

// A feed served on the loopback, read at a moment the test sets.
class Announcements : public OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    auto feed = std::make_shared<announce::Feed>();
    feed->URL = server.url("/feed.json");
    // The lambda reads the member at each call, so assigning now is enough to move the feed's
    // clock.
    feed->Now = [this] { return now; };
    online(*g).feed = feed;
  }
  // Takes the JSON objects without the enclosing array and replaces what the server had before.
  void serve(const std::string& messages) {
    server.set("/feed.json", {200, R"({"messages":[)" + messages + "]}"});
    auto r = online(*g).feed->Fetch();
    ASSERT_TRUE(r) << r.error().text();
  }

  testkit::TestServer server;
  announce::Clock::time_point now = *announce::parseTime("2026-12-14T17:00:00Z");
};

// At 17:00:00 "a" and "b" are active and "c" has yet to start. At 17:01:00 "b" has passed its end
// and "c" begins at that very moment.
TEST_F(Announcements, TheLineJoinsTheActiveTextsAndFollowsTheClock) {
  serve(R"({"id":"a","text":" A "},
           {"id":"b","text":"B\n  b","until":"2026-12-14T17:00:30Z"},
           {"id":"c","text":"C","from":"2026-12-14T17:01:00Z"},
           {"id":"d","text":"\u00e9\u4e00","level":"warning"})");
  announcementLine line = announcementOf(*g);
  EXPECT_EQ(line.text, "A - B b");
  EXPECT_TRUE(line.warning);  // from a message whose text is left out
  now = *announce::parseTime("2026-12-14T17:01:00Z");
  EXPECT_EQ(announcementOf(*g).text, "A - C");
}

TEST_F(Announcements, ALongLineIsCutWithDotsAndBoxedInItsColours) {
  font::Printer& p = g->e->text->P;
  p.SetStyleShadow(1, font::Colors{}, 0);
  std::string words;
  for (int i = 0; i < 60; ++i) words += "word ";
  const std::string cut = fitAnnouncement(p, words);
  EXPECT_LE(p.Width(cut), 590);
  EXPECT_TRUE(cut.ends_with("...")) << cut;
  // The character before the three dots: spaces at the cut are trimmed before the dots go on.
  EXPECT_NE(cut[cut.size() - 4], ' ') << cut;
  EXPECT_EQ(fitAnnouncement(p, "short"), "short");

  serve(R"({"id":"a","text":"Hello"})");
  ASSERT_TRUE(drawAnnouncement(*g));
  EXPECT_EQ(at(320, 36), 180);  // the box's top edge
  EXPECT_EQ(at(320, 37), 0);
  font::Colors plain{};
  plain.fill(180);
  EXPECT_EQ(p.Current, plain);

  serve(R"({"id":"a","text":"Hello","level":"warning"})");
  ASSERT_TRUE(drawAnnouncement(*g));
  font::Colors warning{};
  auto b = g->exe->bytes(0x80AD4, 8);
  std::copy_n(b.begin(), 8, warning.begin());
  EXPECT_EQ(p.Current, warning);
}

// The second text loses its control character and keeps the other one, so the lobby shows it but
// the game, which keeps ASCII alone, does not. The third is empty for both.
TEST_F(Announcements, LobbyAndGameEachShowAnAnnouncementOnce) {
  serve(
      R"({"id":"1","text":"Maintenance"},{"id":"2","text":"\u4e00\u0085"},{"id":"3","text":"\u0001"})");
  std::vector<std::string> chat;
  auto note = [&](const std::string& l) { chat.push_back(l); };
  announceToLobby(*g, note);
  announceToLobby(*g, note);
  EXPECT_THAT(chat, ElementsAre("Announcement: Maintenance", "Announcement: \xE4\xB8\x80"));

  announceInGame(*g);  // not in a lobby game: nothing
  EXPECT_TRUE(online(*g).netNotices.empty());
  g->net->lobbyPlaying = true;
  announceInGame(*g);
  announceInGame(*g);
  EXPECT_THAT(online(*g).netNotices, ElementsAre("Announcement: Maintenance"));

  // The same id with a new text is new.
  serve(R"({"id":"1","text":"Maintenance at six"})");
  announceToLobby(*g, note);
  announceInGame(*g);
  EXPECT_EQ(chat.back(), "Announcement: Maintenance at six");
  EXPECT_EQ(online(*g).netNotices.back(), "Announcement: Maintenance at six");
}

}  // namespace
}  // namespace starmantle::game
