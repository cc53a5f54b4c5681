/*
 * Runs the hire, dismiss, pool, posting and right-click actions on a rules game and checks what
 * they leave behind. The shared fixture first clears the posts and the leaders, then puts two
 * callbacks into the leaders screen's record: one keeps the text and kind of a box and answers
 * questions from a queue, the other keeps the offer text and gives a preset answer. A test sets
 * leaders up by number, runs an action, then reads back the saved state, the selection, the button
 * mode and the kept messages. State carries over between the cases of one test, so the loops set
 * again what they compare.
 */
#include "game/fleet/leader_actions.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "base/index.h"
#include "game/core/state.h"
#include "game/core/user_box.h"
#include "game/fleet/fleet_icons.h"
#include "game/fleet/leader_popups.h"
#include "game/fleet/leaders.h"
#include "game/fleet/leaders_state.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/popup_frame.h"
#include "game/galaxy/ships.h"
#include "game/netgame/record.h"
#include "game/turn/empire_economy.h"
#include "testkit/game/rules_game.h"

namespace starmantle::game {
namespace {

// The leaders screen's actions on a rules game: the boxes and the hire
// popup answered by the test, which keeps what they showed.
class LeaderActions : public ::testing::Test {
 protected:
  // One box as the action asked for it. The kind is kept beside the text because it separates
  // questions, warnings and short notices.
  struct Shown {
    int kind;
    std::string text;
  };

  // Gives each test the same empty start: local player 0, no leader owned, no star or ship with a
  // leader. Without it, leaders from the rules game could count as captains or hold a post that a
  // test wants free.
  void SetUp() override {
    ASSERT_TRUE(rg.ok()) << rg.error();
    State& s = st();
    s.PlayerNum = 0;
    s.NumStars = 6;
    // No leader is written as -1, since 0 is a valid leader number. The loop covers the whole
    // array, not just the six stars in use.
    for (save::Star& star : s.Stars) star.Officer.fill(-1);
    for (save::Leader& l : s.Leaders) {
      l.Owner = -1;
      l.Status = -1;
      l.Location = -1;
      l.ETA = 0;
    }
    for (save::Ship& sh : s.Ships) sh.Officer = -1;
    offScreen& o = *g().off;
    // Stands where the real message box would open, so nothing waits for a click. It must return a
    // value for each kind, because the action goes on with it.
    o.box = [this](const std::string& text, int kind) -> Result<std::int16_t> {
      shown.push_back({kind, text});
      // Only kind 1 is a question. The other kinds give back -1, so they use up no queued answer.
      if (kind != 1) return std::int16_t{-1};
      bool yes = false;
      // Answers are taken in the order they were queued. A question with none left gets a no, so
      // an unexpected extra question leaves the action undone.
      if (!answers.empty()) {
        yes = answers.front();
        answers.pop_front();
      }
      return std::int16_t{yes ? std::int16_t{1} : std::int16_t{0}};
    };
    o.hire = [this](int leader) -> Result<bool> {
      popupFor.push_back(leader);
      // The offer text is copied while the popup would be open, because that is when the real
      // popup reads it.
      hireMsgs.push_back(g().mp->hireMsg);
      return hireAnswer;
    };
  }

  Game& g() { return rg.game(); }
  State& st() { return *g().state; }
  save::Leader& leader(int i) { return st().Leaders[u(i)]; }
  // Sets a leader up completely, so a case does not inherit status, post or ETA from the one
  // before. The skills are cleared to keep them from changing the price or the empire.
  save::Leader& setLeader(int i, int type, int owner, int status, int location, int eta = 0) {
    save::Leader& l = leader(i);
    l.Type = static_cast<std::uint8_t>(type);
    l.Owner = static_cast<std::int8_t>(owner);
    l.Status = static_cast<std::int8_t>(status);
    // The meaning follows the type: a ship number for type 0, a star number for type 1, and -1 for
    // no post.
    l.Location = static_cast<std::int16_t>(location);
    l.ETA = static_cast<std::int8_t>(eta);
    l.SkillValue = 10;  // cost 100 at level 1
    l.Experience = 0;
    l.CommonSkills = l.SpecialSkills = 0;
    return l;
  }
  std::string name(int l) { return leaderName(g(), l, false); }
  std::string starName(int s) { return save::CString(st().Stars[u(s)].Name); }

  testkit::RulesGame rg;
  std::vector<Shown> shown;
  std::deque<bool> answers;
  bool hireAnswer = true;
  std::vector<int> popupFor;
  std::vector<std::string> hireMsgs;
};

TEST_F(LeaderActions, HiringByStatusAndTreasury) {
  // The treasury is given relative to the cost, so the edge cases read as 0 and -1. The mode is
  // the button mode before the call, modeAfter the one expected after it.
  struct Case {
    int status, bcOverCost;
    bool popupAnswer;
    int mode;
    bool hired, popup;
    std::string refusal;  // a part of the message shown, "" none
    int statusAfter, modeAfter;
  };
  const Case cases[] = {
      // The treasury exactly at the cost opens the popup; one BC less refuses.
      {4, 0, true, kOfficerHire, true, true, "", 0, kOfficerNormal},
      {4, -1, true, kOfficerHire, false, false, "The treasury holds", 4, kOfficerHire},
      {0, 50, true, kOfficerNormal, false, false, " is not for hire.", 0, kOfficerNormal},
      // A declined offer keeps hire mode going; in normal mode nothing changes.
      {4, 50, false, kOfficerHire, false, true, "", 4, kOfficerHire},
      {4, 50, false, kOfficerNormal, false, true, "", 4, kOfficerNormal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.status << " " << c.bcOverCost << " " << c.popupAnswer);
    shown.clear();
    popupFor.clear();
    // The ETA of 7 is there to be cleared: a hire must bring it down to 0.
    setLeader(20, 0, 0, c.status, -1, 7);
    const int cost = officerCost(g(), 0, 20);
    // The cases rest on this price. With it, an offset of -1 means a treasury of 99 and an offset
    // of 50 means 150.
    ASSERT_EQ(cost, 100);
    st().Players[0].BC = cost + c.bcOverCost;
    g().off->buttonMode = static_cast<std::int8_t>(c.mode);
    g().off->selected = 20;
    hireAnswer = c.popupAnswer;
    auto hired = doHireOfficer(g(), 20);
    // A refusal or a declined offer is still a good Result holding false; only an error would stop
    // the test here.
    ASSERT_TRUE(hired) << hired.error().text();
    EXPECT_EQ(*hired, c.hired);
    EXPECT_EQ(popupFor.size(), c.popup ? 1u : 0u);
    if (c.refusal.empty()) {
      EXPECT_TRUE(shown.empty());
    } else {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].kind, 0);
      EXPECT_NE(shown[0].text.find(c.refusal), std::string::npos) << shown[0].text;
      // A refusal must also drop the selection, which was set to this leader just before the call.
      EXPECT_EQ(g().off->selected, -1);
    }
    EXPECT_EQ(leader(20).Status, c.statusAfter);
    EXPECT_EQ(g().off->buttonMode, c.modeAfter);
    // The full cost goes only on a hire. The first case starts at 100 and ends at 0, while the
    // declined ones keep their 150.
    EXPECT_EQ(st().Players[0].BC, cost + c.bcOverCost - (c.hired ? cost : 0));
    if (c.hired) {
      EXPECT_EQ(leader(20).Owner, 0);
      EXPECT_EQ(leader(20).ETA, 0);
    }
    // The flag that switches the popup to the leaders screen's text must be off again whatever the
    // outcome, or a later popup over the main screen would show the wrong message.
    EXPECT_FALSE(g().mp->onOfficerScreen);
  }
  // The refusal of a short treasury names it, the leader and the cost.
  setLeader(20, 0, 0, 4, -1);
  st().Players[0].BC = 99;
  shown.clear();
  ASSERT_TRUE(doHireOfficer(g(), 20));
  EXPECT_EQ(shown.at(0).text, "The treasury holds 99 BC; " + leaderName(g(), 20, true) +
                                  " costs 100 BC.");
}

TEST_F(LeaderActions, TheOfferNamesTheUpkeep) {
  // Upkeep 1 (cost 100) takes the singular text; 2 (cost 200) the other.
  for (auto [skill, ending] : {std::pair{10, "a turn?"}, std::pair{20, "each turn?"}}) {
    hireMsgs.clear();
    setLeader(21, 1, 0, 4, -1).SkillValue = static_cast<std::uint8_t>(skill);
    st().Players[0].BC = 1000;
    ASSERT_TRUE(askForHire(g(), 21));
    ASSERT_EQ(hireMsgs.size(), 1u);
    const std::string& m = hireMsgs[0];
    EXPECT_NE(m.find(leaderName(g(), 21, true)), std::string::npos) << m;
    // Only the end of the text is compared, since the wording for one and for several BC differs
    // there.
    EXPECT_EQ(m.substr(m.size() - std::string(ending).size()), ending) << m;
  }
}

TEST_F(LeaderActions, HiringGrantsLoreAndNeverChargesForNothing) {
  // A captain with special skill 18 gives the empire its galactic lore.
  setLeader(22, 0, 0, 4, -1).SpecialSkills = 1u << 18;
  st().Players[0].BC = 500;
  st().Players[0].GalacticLore = 0;
  hireOfficer(g(), 0, 22);
  EXPECT_EQ(leader(22).Status, 0);
  EXPECT_EQ(st().Players[0].BC, 400);
  EXPECT_EQ(st().Players[0].GalacticLore, 1);

  // With four captains already and no other offer to release, the leader
  // cannot join: the treasury keeps its money.
  leader(22).Owner = -1;
  leader(22).Status = -1;
  for (int i = 0; i < 4; ++i) setLeader(i, 0, 0, 0, -1);
  setLeader(23, 0, 0, 4, -1);
  st().Players[0].BC = 500;
  // hireOfficer returns nothing, so a hire that could not happen shows only in the unchanged
  // status and treasury.
  hireOfficer(g(), 0, 23);
  EXPECT_EQ(leader(23).Status, 4);
  EXPECT_EQ(st().Players[0].BC, 500);
}

TEST_F(LeaderActions, DismissalFreesThePostAndMarksTheLeader) {
  struct Case {
    int type, location;
  };
  for (const Case& c : {Case{0, 3}, Case{1, 2}}) {
    SCOPED_TRACE(c.type);
    // The location is a ship for type 0 and a star for type 1. The post is recorded on both sides,
    // in the leader and at the ship or star, and the dismissal has to clear both.
    setLeader(30, c.type, 0, 1, c.location, 2);
    if (c.type == 0) {
      st().Ships[u(c.location)].Officer = 30;
    } else {
      st().Stars[u(c.location)].Officer[0] = 30;
    }
    // Both cases use leader 30, so the mark from the first would otherwise satisfy the check in
    // the second.
    g().net->dismissed.fill(0);
    g().off->buttonMode = kOfficerDismiss;
    dismissOfficer(g(), 30);
    EXPECT_EQ(c.type == 0 ? st().Ships[u(c.location)].Officer
                          : st().Stars[u(c.location)].Officer[0],
              -1);
    EXPECT_EQ(g().net->dismissed[30], 1);
    EXPECT_EQ(leader(30).Status, -1);
    EXPECT_EQ(leader(30).Owner, -1);
    EXPECT_EQ(leader(30).Location, -1);
    EXPECT_EQ(g().off->buttonMode, kOfficerNormal);
  }
}

TEST_F(LeaderActions, ThePoolAndTheColoniesOfTheStarLeft) {
  // An offered leader is refused with a warning and keeps his status.
  setLeader(31, 1, 0, 4, -1);
  g().ms->officerScrnType = 1;
  ASSERT_TRUE(moveOfficerToLimbo(g(), 31));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, 3);
  EXPECT_EQ(shown[0].text, name(31) + " is only offered; hire him first.");
  EXPECT_EQ(leader(31).Status, 4);

  // A governor of the home star (0) and one who stays at star 1.
  const int home = st().planet(st().Players[0].HomePlanet).Star;
  setLeader(32, 1, 0, 1, home, 3);
  st().Stars[u(home)].Officer[0] = 32;
  setLeader(33, 1, 0, 0, -1);
  // Takes the picture of where the leaders stood before the move. The check at the end of the test
  // needs it to know which star was left.
  for (int i = 0; i < 67; ++i) g().off->origStar[u(i)] = st().Leaders[u(i)].Location;
  g().off->selected = 32;
  ASSERT_TRUE(moveOfficerToLimbo(g(), 32));
  // Status 2 marks a leader sent to the pool while the screen is open; the star's slot and his
  // location are cleared at once.
  EXPECT_EQ(leader(32).Status, 2);
  EXPECT_EQ(leader(32).Location, -1);
  EXPECT_EQ(leader(32).ETA, 3) << "the exit sets the ETA";
  EXPECT_EQ(st().Stars[u(home)].Officer[0], -1);
  EXPECT_EQ(g().off->selected, -1);

  // The screen's exit makes him unposted; the colonies of the star he left
  // are recomputed.
  leader(32).Status = 0;
  leader(32).ETA = 0;
  save::Colony& col = st().Colonies[u(st().planet(st().Players[0].HomePlanet).Colony)];
  // A made-up value that the recomputation has to overwrite. If the star left were not noticed,
  // 250 would still be there.
  col.Upkeep[1] = 250;
  checkForColonyCalculationUpdate(g());
  EXPECT_NE(col.Upkeep[1], 250);
}

TEST_F(LeaderActions, PostsAskOnceOrTwice) {
  const int home = st().planet(st().Players[0].HomePlanet).Star;
  // The home star may be any number, so the far star is 3 unless that is home, and then 4.
  const int far = home == 3 ? 4 : 3;
  struct Case {
    int star;
    bool holder;
    int holderEta;
    std::vector<bool> answers;
    int questions;
    bool posted;
    int language = 0;
  };
  // The columns are star, holder, holder's ETA, answers, number of questions and outcome. In the
  // fifth row the player agrees to the post but not to sending the holder away, so both leaders
  // must stay as they were.
  const Case cases[] = {
      {home, false, 0, {true}, 1, true},
      {far, false, 0, {true}, 1, true},
      {far, false, 0, {false}, 1, false},
      {far, true, 2, {true, true}, 2, true},
      {far, true, 0, {true, false}, 2, false},
      {far, false, 0, {true}, 1, true, 4},
  };
  g().ms->officerScrnType = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.star << " " << c.holder << " " << c.language);
    for (save::Star& s : st().Stars) s.Officer.fill(-1);
    setLeader(40, 1, 0, 0, -1);
    // Leader 41 is taken out of play here, because an earlier case may have left him as the
    // holder.
    setLeader(41, 1, 0, -1, -1);
    if (c.holder) {
      setLeader(41, 1, 0, 1, c.star, c.holderEta);
      st().Stars[u(c.star)].Officer[0] = 41;
    }
    g().settings.Data[210] = static_cast<std::uint8_t>(c.language);
    // Language 4's text takes the name before the turns.
    g().hStrings[280] = c.language == 4 ? "%s needs %d turns to the %s. Post him?"
                                        : "%d turns take %s to the %s. Post him?";
    shown.clear();
    answers.assign(c.answers.begin(), c.answers.end());
    ASSERT_TRUE(assignCaptain(g(), 40, c.star));
    ASSERT_EQ(static_cast<int>(shown.size()), c.questions);
    // A post at home takes effect at once and its question names no turns; the far star is 5 turns
    // away.
    const int eta = c.star == home ? 0 : 5;
    std::string first;
    if (eta == 0) {
      first = "Post " + name(40) + " to the " + starName(c.star) + "?";
    } else if (c.language == 4) {
      first = name(40) + " needs 5 turns to the " + starName(c.star) + ". Post him?";
    } else {
      first = "5 turns take " + name(40) + " to the " + starName(c.star) + ". Post him?";
    }
    EXPECT_EQ(shown[0].text, first);
    EXPECT_EQ(shown[0].kind, 1);
    if (c.questions == 2) {
      // The holder's ETA picks the wording: with 2 turns left he is still on the way, with 0 he
      // holds the post.
      const std::string second = leaderName(g(), 41, true) +
                                 (c.holderEta > 0 ? " is on the way to the " : " holds the ") +
                                 starName(c.star) + (c.holderEta > 0 ? "." : " now.") +
                                 " Send him to the pool?";
      EXPECT_EQ(shown[1].text, second);
    }
    EXPECT_EQ(leader(40).Status, c.posted ? 1 : 0);
    EXPECT_EQ(leader(40).Location, c.posted ? c.star : -1);
    EXPECT_EQ(leader(40).ETA, c.posted ? eta : 0);
    // The slot goes to the new leader only after every yes; otherwise it keeps the holder, or
    // stays at -1.
    EXPECT_EQ(st().Stars[u(c.star)].Officer[0], c.posted ? 40 : c.holder ? 41 : -1);
    if (c.holder) {
      EXPECT_EQ(leader(41).Status, c.posted ? 0 : 1);
      EXPECT_EQ(leader(41).Location, c.posted ? -1 : c.star);
    }
  }
  // The later checks expect the texts of language 0.
  g().settings.Data[210] = 0;

  // Ship view: another empire's ship is refused; an own ship's captain is
  // asked about.
  g().ms->officerScrnType = 0;
  const int foreign = 2, own = 0;
  // The ship numbers rely on the rules game's fleet, so their owners are checked before use.
  ASSERT_EQ(st().Ships[foreign].Owner, 1);
  ASSERT_EQ(st().Ships[own].Owner, 0);
  setLeader(42, 0, 0, 0, -1);
  setLeader(43, 0, 0, 1, own);
  st().Ships[own].Officer = 43;
  shown.clear();
  ASSERT_TRUE(assignCaptain(g(), 42, foreign));
  // The refusal is one warning and no question.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, 3);
  EXPECT_EQ(leader(42).Status, 0);
  shown.clear();
  answers = {true, true};
  ASSERT_TRUE(assignCaptain(g(), 42, own));
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(st().Ships[own].Officer, 42);
  EXPECT_EQ(leader(42).Status, 1);
  EXPECT_EQ(leader(43).Status, 0);
  EXPECT_EQ(leader(43).Location, -1);
}

TEST_F(LeaderActions, TheRightClickFindsThePost) {
  // No post: which text by status, in the warning box.
  for (auto [status, start] : {std::pair{0, " has no post"}, std::pair{2, " is without a post"}}) {
    shown.clear();
    setLeader(50, 1, 0, status, -1);
    ASSERT_TRUE(findSelectedLeader(g(), 50));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, 3);
    // Searching backwards from position 0 can match only at the start, so this tests that the text
    // begins with the name and the reason.
    EXPECT_EQ(shown[0].text.rfind(name(50) + start, 0), 0u) << shown[0].text;
  }

  // A governor on his way to star 3 shows it, with a short box the first
  // time only.
  g().off->starShown = g().off->starChosen = -1;
  // Location 1003 with 2 turns to go has to come out as star 3, not as a star numbered 1003.
  setLeader(51, 1, 0, 1, 1003, 2);
  shown.clear();
  ASSERT_TRUE(findSelectedLeader(g(), 51));
  ASSERT_TRUE(findSelectedLeader(g(), 51));
  EXPECT_EQ(g().off->starShown, 3);
  EXPECT_EQ(g().off->starChosen, 3);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, 5);
  EXPECT_EQ(shown[0].text, starName(3) + " is shown.");

  // A captain on a ship in a refit is refused; otherwise his ship's stack
  // is chosen and the ship brought forward.
  shipStacks& stacks = *g().stacks;
  stacks.count = 2;
  stacks.start[0] = 0;
  stacks.start[1] = 1;
  // The first number is a ship, the second the next node, with -1 as the end. Stack 0 is ship 5
  // alone; stack 1 starts at node 1 and holds ship 6, then ship 7.
  stacks.node[0] = {5, -1, 0};
  stacks.node[1] = {6, 2, 0};
  stacks.node[2] = {7, -1, 0};
  setLeader(52, 0, 0, 1, 7);
  st().Ships[7].Status = 4;
  // The refusal has to name the star where the ship lies, here star 2.
  st().Ships[7].Location = 2;
  shown.clear();
  ASSERT_TRUE(findSelectedLeader(g(), 52));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, 3);
  EXPECT_NE(shown[0].text.find(starName(2)), std::string::npos) << shown[0].text;

  st().Ships[7].Status = 0;
  for (int difficulty : {0, 1}) {
    g().settings.Data[212] = static_cast<std::uint8_t>(difficulty);
    // Put back to 0 in both rounds, so that the expected 1 must come from the search finding ship
    // 7 in stack 1.
    g().flt->smallPtr = 0;
    shown.clear();
    int ticks = -1;
    // Replaces the fixture's box to read globalVar while the box is open, as it may be different
    // once the action has returned.
    g().off->box = [&](const std::string& text, int kind) -> Result<std::int16_t> {
      shown.push_back({kind, text});
      ticks = g().ub->globalVar;
      return std::int16_t{-1};
    };
    ASSERT_TRUE(findSelectedLeader(g(), 52));
    EXPECT_EQ(g().flt->smallPtr, 1);
    EXPECT_EQ(g().flt->shipToMove, 7);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, 5);
    EXPECT_EQ(shown[0].text, "The stack of the " +
                                 save::CString(st().Ships[7].Design.Name) + " is shown.");
    // The short box closes by itself above the easiest difficulty.
    EXPECT_EQ(ticks, difficulty == 0 ? 0 : 15);
  }
}

}  // namespace
}  // namespace starmantle::game
