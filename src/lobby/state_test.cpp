/*
 * Feeds hand-built pushes into a State with no connection behind it and checks the lists, read
 * marks and system lines that result. Small builders make the messages, with fixed texts that the
 * expected lines repeat. Each test starts from an empty State and sets Me or the own game first
 * where the outcome depends on them.
 */
#include "lobby/state.h"

#include <gtest/gtest.h>

namespace starmantle::lobby {
namespace {

Envelope chat(const std::string& user, const std::string& text) {
  Envelope e;
  e.mutable_chat()->set_user(user);
  e.mutable_chat()->set_text(text);
  return e;
}

// The text is made from the id, so no two lines with different ids look alike.
v1::PrivateLine privateLine(std::uint64_t id, const std::string& from, const std::string& to,
                            bool unread) {
  v1::PrivateLine p;
  p.set_id(id);
  p.set_from(from);
  p.set_to(to);
  p.set_text("line " + std::to_string(id));
  p.set_unread(unread);
  return p;
}

// The creator and the description are fixed because the expected chat lines spell them out; a
// change here breaks those tests.
v1::GameInfo game(const std::string& id, v1::GameState state, bool isPublic) {
  v1::GameInfo g;
  g.set_id(id);
  g.set_description("Mantle Deep");
  g.set_creator("Ama");
  g.set_public_(isPublic);
  g.set_state(state);
  return g;
}

Envelope update(const v1::GameInfo& g) {
  Envelope e;
  *e.mutable_game_update()->mutable_game() = g;
  return e;
}

std::vector<std::string> texts(const std::vector<Line>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(l.Text);
  return out;
}

TEST(State, ASnapshotRebuildsAllButTheOwnGame) {
  State s;
  s.Me = "Bex";
  v1::GameJoined j;
  *j.mutable_game() = game("g1", v1::GAME_STATE_OPEN, true);
  j.mutable_game()->add_players()->set_name("Ama");
  j.mutable_game()->mutable_players(0)->set_net_id(1);
  j.set_net_id(2);
  s.joined(j);
  // This line and the empty conversation opened next are leftovers that the snapshot has to clear.
  s.Note("old line");
  s.Open("Cy");

  Envelope e;
  auto* snap = e.mutable_snapshot();
  *snap->add_chat() = chat("Ama", "hello").chat();
  *snap->add_private_() = privateLine(4, "Cy", "Bex", true);
  *snap->add_private_() = privateLine(5, "Dee", "Bex", false);
  snap->add_online()->set_name("cy");
  snap->add_online()->set_name("Ama");
  *snap->add_games() = game("g2", v1::GAME_STATE_OPEN, true);
  ASSERT_TRUE(s.apply(e));

  EXPECT_EQ(texts(s.Chat), std::vector<std::string>{"hello"});
  // Without the reset of the counter this would be 2, as the old line was counted too.
  EXPECT_EQ(s.Said, 1);
  EXPECT_EQ(s.Online, (std::vector<std::string>{"Ama", "cy"}));
  ASSERT_EQ(s.Games.size(), 1u);
  EXPECT_EQ(s.Games[0].id(), "g2");
  ASSERT_TRUE(s.Mine);
  EXPECT_EQ(s.MyID, 2u);
  EXPECT_EQ(s.Names->at(1), "Ama");
  ASSERT_EQ(s.Dialogs.size(), 2u);
  EXPECT_EQ(s.Dialogs[0].With, "Cy");
  EXPECT_EQ(s.Dialogs[0].Unread, 1);
  EXPECT_EQ(s.Dialogs[0].read, 0u);
  EXPECT_EQ(s.Dialogs[1].Unread, 0);
  EXPECT_EQ(s.Dialogs[1].read, 5u);
  EXPECT_EQ(s.Dialogs[1].last, 5u);
}

TEST(State, TheNewest200LinesStayAndSaidCountsEveryOne) {
  State s;
  Dialog& d = s.Open("Ama");
  // One line more than kMaxLines, so that just the first, "1", falls out of both lists.
  for (int i = 1; i <= 201; ++i) {
    s.apply(chat("Ama", std::to_string(i)));
    d.Note(std::to_string(i));
  }
  for (const auto* lines : {&s.Chat, &d.Lines}) {
    ASSERT_EQ(lines->size(), 200u);
    EXPECT_EQ(lines->front().Text, "2");
    EXPECT_EQ(lines->back().Text, "201");
  }
  EXPECT_EQ(s.Said, 201);
  EXPECT_EQ(d.Said, 201);
  EXPECT_TRUE(d.Lines.back().System);
  EXPECT_FALSE(s.Chat.back().System);
}

TEST(State, PrivateLinesFileUnderTheOtherPartyInAnyCase) {
  State s;
  s.Me = "Bex";
  Envelope in;
  *in.mutable_private_() = privateLine(3, "ama", "Bex", true);
  s.apply(in);
  Envelope out;
  *out.mutable_private_() = privateLine(9, "BEX", "AMA", false);
  s.apply(out);

  ASSERT_EQ(s.Dialogs.size(), 1u);
  const Dialog& d = s.Dialogs[0];
  // The dialog was opened as "ama" by the first line; the second one, sent by the user, renames
  // it.
  EXPECT_EQ(d.With, "AMA");  // the latest line's spelling
  EXPECT_EQ(d.Lines.size(), 2u);
  EXPECT_EQ(d.Lines[1].User, "BEX");
  // The own line moves neither the unread count nor the marks.
  EXPECT_EQ(d.Unread, 1);
  EXPECT_EQ(d.last, 3u);
  EXPECT_EQ(d.read, 0u);
  // The same address proves that the existing conversation was found and no second one opened.
  EXPECT_EQ(&s.Open("aMa"), &d);
  EXPECT_EQ(s.dialog("nobody"), nullptr);
}

TEST(State, GameUpdatesListGamesOnceWithTheirLine) {
  State s;
  const auto open = game("g1", v1::GAME_STATE_OPEN, true);
  s.apply(update(open));
  auto renamed = open;
  renamed.set_description("Second");
  // Same id, new description: the entry is replaced and nothing is said again, so the chat keeps
  // the first description.
  s.apply(update(renamed));
  // Private, and not the user's own game here, yet it is listed: a started game counts as one that
  // waits for the user's return.
  const auto started = game("g2", v1::GAME_STATE_STARTED, false);
  s.apply(update(started));
  s.apply(update(started));
  // A private open game, or a finished one, is not listed.
  s.apply(update(game("g3", v1::GAME_STATE_OPEN, false)));
  s.apply(update(game("g4", v1::GAME_STATE_FINISHED, true)));

  ASSERT_EQ(s.Games.size(), 2u);
  // A replaced game keeps its place in the list.
  EXPECT_EQ(s.Games[0].description(), "Second");
  EXPECT_EQ(texts(s.Chat),
            (std::vector<std::string>{"Ama created a game: Mantle Deep",
                                      "Your game waits for you to come back: Mantle Deep"}));
  EXPECT_TRUE(s.Chat[0].System);

  Envelope removed;
  removed.mutable_game_removed()->set_id("g1");
  s.apply(removed);
  ASSERT_EQ(s.Games.size(), 1u);
  EXPECT_EQ(s.Games[0].id(), "g2");
}

TEST(State, TheOwnGameUpdatesAndEndsWithoutALine) {
  State s;
  v1::GameJoined j;
  *j.mutable_game() = game("g1", v1::GAME_STATE_OPEN, true);
  j.set_net_id(1);
  s.joined(j);
  auto g = game("g1", v1::GAME_STATE_OPEN, true);
  auto* p = g.add_players();
  p->set_name("Bex");
  p->set_net_id(2);
  s.apply(update(g));
  // The own open game is public and so goes into the list, but without the line that another
  // user's new game would get.
  EXPECT_TRUE(s.Chat.empty());
  EXPECT_EQ(s.Names->at(2), "Bex");
  // Started: the own game does not wait for the user.
  g.set_state(v1::GAME_STATE_STARTED);
  s.apply(update(g));
  EXPECT_TRUE(s.Chat.empty());
  g.set_state(v1::GAME_STATE_FINISHED);
  s.apply(update(g));
  EXPECT_FALSE(s.Mine);
  EXPECT_EQ(s.MyID, 0u);
  // The end clears Mine and MyID but not the names; those stay until the next joined call replaces
  // them.
  EXPECT_EQ(s.Names->at(2), "Bex");
}

TEST(State, OnlineListsAreSortedByLowerCaseAndKeepDoubles) {
  State s;
  for (const char* n : {"cy", "Bex", "ama", "Bex"}) {
    Envelope e;
    e.mutable_user_online()->mutable_user()->set_name(n);
    s.apply(e);
  }
  // Plain byte order would put "Bex" before "ama", since capitals sort before small letters.
  EXPECT_EQ(s.Online, (std::vector<std::string>{"ama", "Bex", "Bex", "cy"}));
  Envelope off;
  // One user going offline takes away one of the two equal entries.
  off.mutable_user_offline()->mutable_user()->set_name("Bex");
  s.apply(off);
  off.mutable_user_offline()->mutable_user()->set_name("CY");  // byte for byte only
  s.apply(off);
  EXPECT_EQ(s.Online, (std::vector<std::string>{"ama", "Bex", "cy"}));
}

TEST(State, OtherKindsChangeNothing) {
  // The first envelope has no message set at all. Member lists and frames belong to a game's room
  // and are handled by its endpoint, so the State has to report them as not its own.
  Envelope none, ok, err, ping, members, frame;
  ok.mutable_ok();
  err.mutable_error()->set_text("no");
  ping.mutable_ping();
  members.mutable_members()->add_ids(1);
  frame.mutable_frame()->set_msg(3);
  for (const Envelope* e : {&none, &ok, &err, &ping, &members, &frame}) {
    // A new State for each kind, so that a change made by one cannot be blamed on the next.
    State s;
    EXPECT_FALSE(s.apply(*e)) << e->msg_case();
    EXPECT_TRUE(s.Chat.empty());
    EXPECT_FALSE(s.Names);
  }
}

}  // namespace
}  // namespace starmantle::lobby
