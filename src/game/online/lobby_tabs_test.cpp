#include <gmock/gmock.h>

#include "game/online/lobby.h"
#include "game/online/online_fixture_test.h"

namespace starmantle::game {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(WhisperCommand, TakesTheNameAndTheTrimmedMessage) {
  struct Case {
    const char* text;
    bool ok;
    const char* name;
    const char* message;
  };
  for (const Case& c : {
           Case{"/w", false, "", ""},
           Case{"/msg  ", false, "", ""},
           Case{"/W x", false, "", ""},
           Case{"/whisper ann hi", false, "", ""},
           Case{"/msg  ann   hi  there", true, "ann", "hi  there"},
           Case{"/w ann", true, "ann", ""},
           Case{"/w ann hi ", true, "ann", "hi"},
       }) {
    const auto w = whisperCommand(c.text);
    ASSERT_EQ(w.has_value(), c.ok) << c.text;
    if (!w) continue;
    EXPECT_EQ(w->name, c.name) << c.text;
    EXPECT_EQ(w->message, c.message) << c.text;
  }
}

// A home screen on a session without a connection: the tab rules touch
// the lobby state only (a conversation read up to its last line sends
// nothing when marked read).
struct homeOnState {
  homeOnState() {
    s.conn = std::make_shared<lobby::Conn>(nullptr);
    s.state().Me = "Me";
  }
  lobby::Dialog& unread(const std::string& name, int n) {
    lobby::Dialog& d = s.state().Open(name);
    for (int i = 0; i < n; ++i) d.add({name, "hi", false});
    d.Unread = n;
    return d;
  }
  lobbyHomeScr s;
};

class LobbyTabRules : public ::testing::Test, protected homeOnState {};
// The same with a Game, whose test font measures the tabs and lines.
class LobbyTabs : public OnlineTest, protected homeOnState {};

TEST_F(LobbyTabs, TheLayoutFollowsTheBoldLabelsAndItsSignatureTheAreas) {
  // In the test font "ALL" is 16 wide (L is a missing character, 5), bold
  // 19; "AW" bold 16; "x" bold 6.
  s.tabs = {"AW", "aw"};
  s.state().Open("WA");
  std::vector<lobbyTab> t = s.tabLayout(*g);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].label, "ALL");
  EXPECT_EQ(std::tie(t[0].x1, t[0].x2), std::make_tuple(52, 78));
  EXPECT_EQ(std::tie(t[1].x1, t[1].x2, t[1].cx1, t[1].cx2), std::make_tuple(81, 104, 105, 118));
  EXPECT_EQ(t[2].x1, 121);
  EXPECT_EQ(s.tabSig(*g), "52,78,0;81,104,118;121,140,154;");

  // The conversation's own spelling, and its unread count.
  unread("AW", 3);
  t = s.tabLayout(*g);
  EXPECT_EQ(t[1].label, "AW (3)");
  EXPECT_TRUE(t[1].unread);
  EXPECT_EQ(t[2].label, "AW (3)") << "found without regard to case";
  EXPECT_EQ(t[1].x2, 81 + 38 + 7);
  EXPECT_NE(s.tabSig(*g), "52,78,0;81,104,118;121,140,154;");
}

TEST_F(LobbyTabRules, ANinthTabClosesTheFirstNeitherShownNorUnread) {
  for (int i = 1; i <= 8; ++i) s.tabs.push_back("u" + std::to_string(i));
  s.cur = 1;
  unread("u2", 1);
  s.addTab("u9");
  EXPECT_THAT(s.tabs, ElementsAre("u1", "u2", "u4", "u5", "u6", "u7", "u8", "u9"));
  EXPECT_EQ(s.cur, 1);

  // With every tab shown or unread, the row grows.
  for (const char* n : {"u4", "u5", "u6", "u7", "u8", "u9"}) unread(n, 1);
  s.addTab("u10");
  EXPECT_EQ(s.tabs.size(), 9u);
  EXPECT_EQ(s.tabs.back(), "u10");
}

TEST_F(LobbyTabRules, ClosingTheShownTabShowsThePublicChatAndALeftOneKeepsTheView) {
  s.tabs = {"a", "b", "c"};
  s.state().Note("one");
  s.cur = 3;
  s.scroll = 4;
  lobby::Dialog& a = unread("a", 2);
  s.closeTab(1);
  EXPECT_THAT(s.tabs, ElementsAre("b", "c"));
  EXPECT_EQ(s.cur, 2) << "still c";
  EXPECT_EQ(a.Unread, 0) << "a closed tab is marked read";
  s.closeTab(2);
  EXPECT_EQ(s.cur, 0);
  EXPECT_EQ(s.scroll, 0);
  EXPECT_EQ(s.said, 1);
}

TEST_F(LobbyTabRules, UnreadConversationsGetTabsAndTheShownOneIsRead) {
  s.tabs = {"a"};
  s.cur = 1;
  lobby::Dialog& a = unread("a", 1);
  unread("B", 2);
  s.state().Open("c");  // read: stays hidden
  s.syncTabs();
  EXPECT_THAT(s.tabs, ElementsAre("a", "B"));
  EXPECT_EQ(a.Unread, 0);
  EXPECT_EQ(s.state().dialog("b")->Unread, 2);

  // The online list: the own name does nothing, another opens and shows.
  s.state().Online = {"b", "me", "zed"};
  s.onlineF = {};
  for (int i = 0; i < kLobbyOnlineRows; ++i) s.onlineF[static_cast<std::size_t>(i)] = 100 + i;
  s.lobbyTabClick(101);
  EXPECT_EQ(s.cur, 1);
  s.lobbyTabClick(100);
  EXPECT_EQ(s.cur, 2) << "b's tab, found without regard to case";
  s.lobbyTabClick(102);
  EXPECT_THAT(s.tabs, ElementsAre("a", "B", "zed"));
  EXPECT_EQ(s.cur, 3);
}

TEST_F(LobbyTabs, AScrolledBackViewStaysStillAsLinesArrive) {
  lobby::State& st = s.state();
  for (int i = 0; i < 40; ++i) st.add({"A", "A", false});
  s.said = st.Said;
  s.scroll = 10;
  st.add({"A", "A", false});
  s.followChat(*g);
  EXPECT_EQ(s.scroll, 11);
  // A line that wraps in two moves the view by two.
  std::string wide;
  for (int i = 0; i < 20; ++i) wide += "AAAA ";
  st.add({"A", wide, false});
  s.followChat(*g);
  EXPECT_EQ(s.scroll, 13);
  // A rebuilt conversation (fewer lines said) goes back to the newest.
  st.Chat.clear();
  st.Said = 3;
  s.followChat(*g);
  EXPECT_EQ(s.scroll, 0);
  st.add({"A", "A", false});
  s.followChat(*g);
  EXPECT_EQ(s.scroll, 0) << "at the newest the view follows";
}

TEST_F(LobbyTabs, ChatLinesWrapAt394PixelsAndDropEmptySystemLines) {
  std::string wide;
  for (int i = 0; i < 20; ++i) wide += "AAAA ";  // 20 x 27 pixels
  const std::vector<lobbyChatLine> lines =
      lobbyChatLines(*g, {{"", "", true}, {"W", wide, false}, {"", "AW", true}});
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].text.starts_with("W: AAAA"));
  EXPECT_FALSE(lines[0].system);
  EXPECT_LE(uniWidth(lines[0].text, font()), 394);
  EXPECT_FALSE(lines[1].system);
  EXPECT_EQ(lines[2].text, "AW");
  EXPECT_TRUE(lines[2].system);
}

TEST_F(LobbyTabs, TabsPastTheRowsEndAreNeitherDrawnNorFielded) {
  for (int i = 0; i < 12; ++i) s.tabs.push_back("WWWW" + std::to_string(i));
  ASSERT_TRUE(addLobbyTabFields(*g, s));
  const std::vector<lobbyTab> layout = s.tabLayout(*g);
  std::size_t reached = 0;
  while (reached < layout.size() && layout[reached].x1 <= 452) ++reached;
  ASSERT_LT(reached, layout.size());
  EXPECT_EQ(s.tabF.size(), reached);
  EXPECT_EQ(s.closeF.size(), reached - 1);

  // The shown tab is filled, an unread one lit; the underline spans the row.
  unread("WWWW0", 3);
  s.cur = 0;
  drawLobbyTabs(*g, s);
  EXPECT_EQ(at(60, 45), 125);
  EXPECT_EQ(at(52, 50), 126);
  EXPECT_EQ(at(49, 60), 126);
  EXPECT_EQ(at(455, 60), 126);
  const lobbyTab t = s.tabLayout(*g)[1];
  EXPECT_THAT(columns(55, 129), ::testing::Contains(t.x1 + 4)) << "the unread label, lit";
  for (int x = 453; x < 640; ++x) EXPECT_NE(at(x, 50), 126) << x;
}

TEST_F(LobbyTabs, DrawingClampsTheListsAndLightsTheOwnName) {
  lobby::State& st = s.state();
  s.conn->User = "AW";
  st.Online = {"AW"};
  for (int i = 1; i < 30; ++i) st.Online.push_back("W" + std::to_string(i));
  for (int i = 0; i < 40; ++i) st.add({"A", "A", false});
  s.onlineTop = 100;
  s.scroll = 1600;  // Home
  ASSERT_TRUE(drawLobbyHome(*g, s));
  EXPECT_EQ(s.onlineTop, 30 - 22);
  EXPECT_EQ(s.scroll, 40 - 21) << "the oldest line at the top";
  s.onlineTop = 0;
  s.scroll = -1600;  // End
  ASSERT_TRUE(drawLobbyHome(*g, s));
  EXPECT_EQ(s.scroll, 0);
  // The own name lit, the next one plain; the panels edged in 126.
  EXPECT_FALSE(columns(60 + 9, 129).empty());
  EXPECT_TRUE(columns(74 + 9, 129).empty());
  EXPECT_FALSE(columns(74 + 9, 128).empty());
  EXPECT_EQ(at(464, 200), 126);
  EXPECT_EQ(at(456, 200), 126);
}

}  // namespace
}  // namespace starmantle::game
