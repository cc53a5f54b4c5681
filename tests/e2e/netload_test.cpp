// Saved network games carried on over the host's relay (SAVE8.GAM: three
// humans and a computer empire, all met), and the resume after a lost
// player, by programs driven through the remote control.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "program.h"
#include "save/file.h"
#include "testkit/game_in_progress.h"
#include "testkit/save_writer.h"

namespace starmantle::e2e {
namespace {

using nlohmann::json;

// The fake list boxes are 460 x 380: the saved-game list's rows start at
// (90 + 38, 46 + 64), 27 apart; the choice of an empire (three humans in
// play) has its rows at (206, 208), 36 apart.
constexpr int kListX = 90 + 38, kListY = 46 + 64;
constexpr int kChoiceX = 206, kChoiceY = 208;
const std::string kCera = "Cera (Quessar)";

// Whether the player's /state lists the race among the empires met with
// "human": false, polled until the player's patience runs out.
bool playedByComputer(Player& p, const std::string& race) {
  const auto end = std::chrono::steady_clock::now() + Player::kPatience;
  while (std::chrono::steady_clock::now() < end) {
    const json s = json::parse(p.state(), nullptr, false);
    if (s.is_object() && s.contains("player") && s["player"].contains("others")) {
      for (const auto& o : s["player"]["others"])
        if (o.value("race", "") == race) return o.value("human", true) == false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Clicks the option of the open screen whose label holds the text; false
// when it offers none.
bool clickOption(Player& p, const std::string& label) {
  const json s = json::parse(p.state(), nullptr, false);
  if (!s.is_object() || !s.contains("options")) return false;
  for (const auto& o : s["options"]) {
    if (o.value("label", "").find(label) == std::string::npos) continue;
    p.click(o.value("x", 0), o.value("y", 0));
    return true;
  }
  return false;
}

// One program of the game, on a game directory of its own.
struct Machine {
  std::unique_ptr<Running> run;
  std::unique_ptr<Player> p;
};

struct LoadedGame {
  std::vector<std::unique_ptr<TempDir>> dirs;
  std::vector<Machine> m;
  std::string relay;

  // The host on the test's game directory loads SAVE8.GAM: M, L, the name
  // asked (kept), its row, then empire 0. Empty when its relay is up.
  std::string host(const std::vector<std::string>& args) {
    m.push_back({std::make_unique<Running>(args), nullptr});
    Running& r = *m.back().run;
    auto port = controlPort(r);
    if (!port) return "no host: " + r.err();
    m.back().p = std::make_unique<Player>(*port);
    Player& h = *m.back().p;
    if (!h.waitScreen("main menu")) return "no host menu: " + r.err();
    h.key("m");
    if (!h.waitScreen("multiplayer") || !h.waitField("L")) return "no multiplayer: " + r.err();
    h.key("l");
    auto popup = h.waitFieldList([](const auto& l) {
      return std::any_of(l.begin(), l.end(), [](const auto& f) { return f.type == 11; });
    });
    if (!popup) return "no name asked: " + r.err();
    h.key("enter");
    if (!h.waitFields(rectAt(kListX, kListY + 27 * 7))) return "no saved games: " + r.err();
    h.click(kListX + 100, kListY + 27 * 7 + 10);
    if (auto why = pick(h, 0); !why.empty()) return why + "\n" + r.err();
    auto line = r.waitForLine("starmantle: network game: relay on ");
    if (!line) return "no relay: " + r.err();
    relay = *line;
    return {};
  }

  // A joiner on a directory of its own (the one of an earlier machine when
  // given) joins the relay's game and picks the empire of the row.
  std::string join(int row, std::size_t sameDirAs = 0) {
    if (sameDirAs == 0) {
      dirs.push_back(std::make_unique<TempDir>());
      if (!fakegame::write(dirs.back()->path())) return "no fake game";
    }
    const TempDir& dir = sameDirAs == 0 ? *dirs.back() : *dirs[sameDirAs - 1];
    std::vector<std::string> args{"-headless", "-game",       dir.path().string(),
                                  "-control",  "127.0.0.1:0", "-join",
                                  relay,       "-netcheck"};
    Machine machine{std::make_unique<Running>(args), nullptr};
    Running& r = *machine.run;
    auto port = controlPort(r);
    if (!port) return "no joiner: " + r.err();
    machine.p = std::make_unique<Player>(*port);
    Player& p = *machine.p;
    if (!p.waitScreen("main menu")) return "no joiner menu: " + r.err();
    p.key("m");
    if (!p.waitScreen("multiplayer") || !p.waitField("J")) return "no join: " + r.err();
    p.key("j");
    if (!p.waitFields(rectAt(90 + 38, 46 + 64))) return "no game listed: " + r.err();
    p.click(90 + 200, 46 + 64 + 10);
    if (auto why = pick(p, row); !why.empty()) return why + "\n" + r.err() + errs();
    if (sameDirAs == 0) {
      m.push_back(std::move(machine));
    } else {
      m[sameDirAs] = std::move(machine);
    }
    return {};
  }

  // Picks the empire of the row: empty once the choice has left the screen
  // (the game took the pick), else why not.
  static std::string pick(Player& p, int row) {
    const int y = kChoiceY + 36 * row;
    if (!p.waitFields(rectAt(kChoiceX, y))) return "no empire offered: " + p.state();
    p.click(kChoiceX + 100, y + 10);
    const auto left = p.waitFieldList([y](const auto& l) {
      return std::none_of(l.begin(), l.end(),
                          [y](const auto& f) { return f.x1 == kChoiceX && f.y1 == y; });
    });
    if (!left) return "the empire's row was not taken: " + p.state();
    return {};
  }

  // The host and two joiners, which take the other humans' empires: the
  // game starts at once; empty when all three have it, else why not.
  std::string allThree(const std::vector<std::string>& args) {
    if (auto why = host(args); !why.empty()) return why;
    if (auto why = join(1); !why.empty()) return why;
    if (auto why = join(2); !why.empty()) return why;
    for (std::size_t i = 0; i < 3; ++i)
      if (!run(i).waitForLine("starmantle: netcheck: stardate 35100: "))
        return "no network check on machine " + std::to_string(i) + errs();
    return {};
  }

  Running& run(std::size_t i) { return *m[i].run; }
  // Every machine's state and log, for a failure's message.
  std::string errs() {
    std::string out;
    for (std::size_t i = 0; i < m.size(); ++i) {
      out += "\n== machine " + std::to_string(i) + "\n";
      if (!m[i].run) continue;  // a machine stopped on purpose
      if (m[i].p) out += "state: " + m[i].p->state() + "\n";
      out += withoutExeDataLines(run(i).err());
    }
    return out;
  }
  Player& player(std::size_t i) { return *m[i].p; }

  // The target a machine picks the first time its player is asked for one:
  // the option of the target choice whose label holds the text. A machine
  // without one declines every time.
  std::map<std::size_t, std::string> targets;
  // What a machine showed in its last turn: the screens, the texts of its
  // boxes, and whether it picked its target.
  struct Seen {
    std::set<std::string> screens;
    std::vector<std::string> boxes;
    bool picked = false;
  };
  std::vector<Seen> seen;
  // What the machines showed, for a failure's message.
  std::string shown() const {
    std::string out;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      out += "\n== machine " + std::to_string(i) + (seen[i].picked ? " (picked)" : "") + ":";
      for (const std::string& s : seen[i].screens) out += " [" + s + "]";
      for (const std::string& b : seen[i].boxes) out += " {" + b + "}";
    }
    return out;
  }

  // Each machine given answers what its turn opens (the target choice,
  // the attacked player's box, the combat screen's AUTO, reports) until its
  // main screen shows the stardate given; false when one never gets there.
  bool answerUntil(const std::vector<std::size_t>& machines, int stardate) {
    const std::string want = std::to_string(stardate / 10) + "." + std::to_string(stardate % 10);
    std::vector<std::thread> answering;
    std::vector<char> ended(machines.size(), 0);
    seen.assign(m.size(), {});
    for (std::size_t k = 0; k < machines.size(); ++k)
      answering.emplace_back([this, &ended, &want, &machines, k] {
        Player& p = player(machines[k]);
        Seen& mine = seen[machines[k]];
        const auto look = [&mine](const std::string& state) {
          const json s = json::parse(state, nullptr, false);
          if (!s.is_object()) return;
          mine.screens.insert(s.value("screen", ""));
          if (s.contains("box") && s["box"].is_string() &&
              (mine.boxes.empty() || mine.boxes.back() != s["box"]))
            mine.boxes.push_back(s["box"]);
        };
        const auto target = targets.find(machines[k]);
        const std::string pick = target == targets.end() ? std::string() : target->second;
        for (Stall stall;;) {
          const std::string state = p.state();
          if (stall.over(state)) return;
          look(state);
          const json s = json::parse(state, nullptr, false);
          if (s.is_object() && s.value("stardate", "") == want) {
            ended[k] = answerReportsUntilOneOf(p, {"main"}, look) == "main" ? 1 : 0;
            return;
          }
          if (answerReportsUntilOneOf(p, {"main", "choose target"}, look) == "choose target") {
            const std::string asked = p.state();
            // The first choice with the target picks it; the others decline.
            if (!pick.empty() && !mine.picked && clickOption(p, pick)) {
              mine.picked = true;
            } else {
              p.key("esc");
            }
            // The next answer waits for what this one changed.
            (void)p.waitStateOtherThan(asked);
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
      });
    for (auto& t : answering) t.join();
    return std::all_of(ended.begin(), ended.end(), [](char e) { return e != 0; });
  }

  // Every machine given ends the turn with T and answers what it opens;
  // empty when all log one hash of the next stardate, else what went wrong.
  std::string turn(const std::vector<std::size_t>& machines, int stardate) {
    for (std::size_t i : machines) {
      Player& p = player(i);
      if (!untilMainScreen(p) || !p.waitField("T")) return "no main screen: " + run(i).err();
      p.key("t");
    }
    if (!answerUntil(machines, stardate)) return "no next turn: " + errs();
    const std::string line = "starmantle: netcheck: stardate " + std::to_string(stardate) + ": ";
    auto first = run(machines[0]).waitForLine(line);
    if (!first) return "no hash: " + run(machines[0]).err();
    for (std::size_t i : machines) {
      if (run(i).waitForLine(line) != first) return "another hash: " + run(i).err();
      if (run(i).err().find("NET DESYNC") != std::string::npos) return "desync: " + run(i).err();
    }
    return {};
  }
};

class NetLoad : public OnFakegame {
 protected:
  // These cases carry on the network game without its battles.
  void SetUp() override {
    OnFakegame::SetUp();
    ASSERT_TRUE(base::writeFileAtomic(game.path() / "SAVE8.GAM", testkit::networkGame()));
  }
  std::vector<std::string> hosting() {
    return args({"-control", "127.0.0.1:0", "-host", "127.0.0.1:0", "-netcheck"});
  }
};

// The host loads the three humans' game, one joiner picks an empire; the
// host's START and Y hand the third human's empire to the computer, and a
// turn gives both the same state.
TEST_F(NetLoad, AHostAndAJoinerCarryOnTheSavedGame) {
  LoadedGame lg;
  ASSERT_EQ(lg.host(hosting()), "");
  ASSERT_EQ(lg.join(1), "");
  Player& h = lg.player(0);
  ASSERT_TRUE(h.waitField("S")) << lg.run(0).err();
  h.key("s");
  ASSERT_TRUE(h.waitField("Y")) << lg.run(0).err();
  h.key("y");
  for (std::size_t i = 0; i < 2; ++i)
    ASSERT_TRUE(untilMainScreen(lg.player(i))) << lg.run(i).err() << lg.player(i).state();
  EXPECT_TRUE(playedByComputer(h, "Quessar")) << h.state();
  EXPECT_EQ(lg.turn({0, 1}, 35101), "");
}

// Three machines carry the game on; one is lost. The others go back to the
// turn's start and wait; the program started again joins, takes its place
// and all three play on with one state.
TEST_F(NetLoad, ALostPlayerJoinsAgainAndAllPlayOn) {
  LoadedGame lg;
  ASSERT_EQ(lg.allThree(hosting()), "");
  lg.m[2].run.reset();
  const std::string lost = "starmantle: network game: " + kCera + " lost at stardate 35100";
  for (std::size_t i = 0; i < 2; ++i) ASSERT_TRUE(lg.run(i).waitForLine(lost)) << lg.run(i).err();
  ASSERT_EQ(lg.join(2, 2), "");
  EXPECT_EQ(lg.turn({0, 1, 2}, 35101), "") << lg.errs();
}

// The same loss, but a waiting machine's START and Y go on without the lost
// player, whose empire the computer then plays.
TEST_F(NetLoad, AWaitingMachineGoesOnWithoutTheLostPlayer) {
  LoadedGame lg;
  ASSERT_EQ(lg.allThree(hosting()), "");
  lg.m[2].run.reset();
  ASSERT_TRUE(lg.run(1).waitForLine("starmantle: network game: resuming (")) << lg.run(1).err();
  Player& waiting = lg.player(1);
  ASSERT_TRUE(waiting.waitField("S")) << lg.run(1).err();
  // START counts only once the host's announcement of the resume has come,
  // which the waiting screen does not show (the machine may have seen the
  // loss itself first): pressed before, it is dropped. So it is pressed
  // again until the box asks; the box itself ignores it.
  bool asked = false;
  const auto end = std::chrono::steady_clock::now() + Player::kPatience;
  while (!asked && std::chrono::steady_clock::now() < end) {
    waiting.key("s");
    asked = waiting.waitState("? The computer will play the empire.", std::chrono::seconds(2));
  }
  ASSERT_TRUE(asked) << lg.run(1).err();
  waiting.key("y");
  for (std::size_t i = 0; i < 2; ++i) ASSERT_TRUE(untilMainScreen(lg.player(i))) << lg.run(i).err();
  EXPECT_TRUE(playedByComputer(lg.player(0), "Quessar")) << lg.player(0).state();
  EXPECT_TRUE(playedByComputer(lg.player(1), "Quessar")) << lg.player(1).state();
  EXPECT_EQ(lg.turn({0, 1}, 35101), "");
}

// The reply popup of a diplomacy request: its Accept button (the fake
// background is 440 x 160, so the popup stands at 33 + 21, 120 + 21).
const std::string kAcceptButton = rectAt(33 + 85, 120 + 111);

// From the main screen, the player of machine 1 (empire 1) asks empire 2
// (the races screen's second slot) for an audience.
// On the races screen: "A", then empire 2's slot once the screen is choosing
// an empire (a hidden field over each slot, 320 x 89, that the screen adds
// only then). The "A" field is listed whether or not the screen chooses, so
// it cannot show that "A" was taken; a click taken before the choosing asks
// nobody, and the test would only fail later, waiting for an answer.
bool chooseEmpire2(Player& p) {
  constexpr int kX = 40, kY = 60 + 105;
  p.key("a");
  const auto choosing = p.waitFieldList([&](const std::vector<Player::Field>& l) {
    return std::any_of(l.begin(), l.end(), [&](const Player::Field& f) {
      return f.x2 - f.x1 == 319 && f.y2 - f.y1 == 88 && f.x1 <= kX && kX <= f.x2 && f.y1 <= kY &&
             kY <= f.y2;
    });
  });
  if (!choosing) return false;
  p.click(kX, kY);
  return true;
}

bool askEmpire2(Player& p) {
  if (!untilMainScreen(p) || !p.waitField("R")) return false;
  p.key("r");
  if (!p.waitScreen("races") || !p.waitField("A")) return false;
  return chooseEmpire2(p);
}

// Human 1 asks human 2 from the races screen, who accepts in the reply
// popup; in the audience human 1 proposes a non-aggression pact, human 2
// agrees and both leave; after the turn both hold the pact and every
// machine the same state.
TEST_F(NetLoad, TwoHumansAgreeOnAPactInAnAudienceAcrossMachines) {
  LoadedGame lg;
  ASSERT_EQ(lg.allThree(hosting()), "");
  Player& asker = lg.player(1);
  Player& asked = lg.player(2);
  ASSERT_TRUE(untilMainScreen(asked)) << lg.errs();
  ASSERT_TRUE(askEmpire2(asker)) << lg.errs();
  ASSERT_TRUE(asked.waitFields(kAcceptButton)) << lg.errs();
  asked.key("a");
  for (Player* p : {&asker, &asked})
    ASSERT_TRUE(p->waitState("\"screen\": \"audience\"")) << lg.errs();
  // Human 1 asked, so he talks first.
  ASSERT_TRUE(chooseAudienceLine(asker, "Propose treaty")) << lg.errs();
  ASSERT_TRUE(chooseAudienceLine(asker, "Z 44")) << lg.errs();
  ASSERT_TRUE(chooseAudienceLine(asked, "Accept")) << lg.errs();
  ASSERT_TRUE(chooseAudienceLine(asker, "Good-bye")) << lg.errs();
  // The listener sees the good-bye until he clicks; the asker is back on
  // the races screen.
  ASSERT_TRUE(asker.waitScreen("races")) << lg.errs();
  for (int i = 0; i < 300 && asked.state().find("\"screen\": \"audience\"") != std::string::npos;
       ++i) {
    asked.click(320, 240);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ASSERT_TRUE(asked.waitScreen("main")) << lg.errs();
  // The talk's result is on both machines before the turn carries it.
  for (Player* p : {&asker, &asked})
    EXPECT_TRUE(p->waitState("\"treaty\": \"non-aggression pact\"")) << p->state();
  asker.key("esc");
  EXPECT_EQ(lg.turn({0, 1, 2}, 35101), "") << lg.errs();
  for (Player* p : {&asker, &asked}) {
    ASSERT_TRUE(untilMainScreen(*p)) << lg.errs();
    EXPECT_TRUE(p->waitState("\"treaty\": \"non-aggression pact\"")) << p->state();
  }
}

// A refusal: the asker is told; his next request is refused at once,
// without a popup on the refusing machine.
TEST_F(NetLoad, ARefusedPlayersSecondRequestIsRefusedWithoutAPopup) {
  LoadedGame lg;
  ASSERT_EQ(lg.allThree(hosting()), "");
  Player& asker = lg.player(1);
  Player& asked = lg.player(2);
  ASSERT_TRUE(untilMainScreen(asked)) << lg.errs();
  ASSERT_TRUE(askEmpire2(asker)) << lg.errs();
  ASSERT_TRUE(asked.waitFields(kAcceptButton)) << lg.errs();
  asked.key("i");
  const std::string refused = "will not meet you.";
  ASSERT_TRUE(asker.waitState(refused)) << lg.errs();
  asker.key("enter");
  // The races screen's own fields, once the box is gone: under the box, a
  // key or click would only close it.
  ASSERT_TRUE(asker.waitStateWithout(refused)) << lg.errs();
  ASSERT_TRUE(asker.waitScreen("races")) << lg.errs();
  ASSERT_TRUE(asker.waitField("A")) << lg.errs();
  ASSERT_TRUE(chooseEmpire2(asker)) << lg.errs();
  ASSERT_TRUE(asker.waitState(refused)) << lg.errs();
  asker.key("enter");
  const std::string popup = "starmantle: network diplomacy: player 1 asks for an audience";
  const std::string err = lg.run(2).err();
  EXPECT_EQ(err.find(popup), err.rfind(popup)) << err;
}

}  // namespace
}  // namespace starmantle::e2e

namespace starmantle::e2e {
namespace {

// The player's ships at the star, as its /state lists its fleets.
int shipsAt(Player& p, const std::string& star) {
  const json s = json::parse(p.state(), nullptr, false);
  if (!s.is_object() || !s.contains("fleets")) return 0;
  int n = 0;
  for (const auto& f : s["fleets"])
    if (f.value("at", "") == star) n += static_cast<int>(f["ships"].size());
  return n;
}

// SAVE8.GAM with its battles (the fake game's own): humans 0 and 1 meet at
// war at star 6, where human 0's ship is the stronger; computer empire 3
// attacks human 2 at star 4.
class NetBattles : public OnFakegame {
 protected:
  void SetUp() override {
    OnFakegame::SetUp();
    ASSERT_EQ(decodeSave(testkit::networkGame({.battles = true}), saved), "");
  }
  std::vector<std::string> hosting() {
    return args({"-control", "127.0.0.1:0", "-host", "127.0.0.1:0", "-netcheck"});
  }
  std::string race(int empire) const {
    return save::CString(saved.players[static_cast<std::size_t>(empire)].RaceName);
  }
  std::string starName(int star) const {
    return save::CString(saved.stars[static_cast<std::size_t>(star)].Name);
  }
  // The three machines load the game; human 0's picks human 1's fleet when
  // asked for a target, and all end the turn; empty when all log one hash
  // of the next stardate.
  std::string battleTurn(LoadedGame& lg) {
    if (auto why = lg.allThree(hosting()); !why.empty()) return why;
    for (std::size_t i = 0; i < 3; ++i)
      if (!untilMainScreen(lg.player(i))) return "no main screen: " + lg.errs();
    for (const auto& [player, star] : {std::pair{1, testkit::kNetBattleStar},
                                       std::pair{2, testkit::kNetRaidStar}})
      if (shipsAt(lg.player(static_cast<std::size_t>(player)), starName(star)) != 1)
        return "no ship to lose: " + lg.player(static_cast<std::size_t>(player)).state();
    lg.targets[0] = "fleet: " + race(1);
    return lg.turn({0, 1, 2}, 35101);
  }
  SavedGame saved;
};

// The three humans end the turn. Human 0's machine picks human 1's fleet;
// both humans' machines fight that battle in lock-step, each side handed
// to the computer with AUTO on its own combat screen; human 2's machine
// fights its defence against empire 3, and each attacked player is told.
// All log one hash of the next stardate, and the losers' ships are gone
// from their /state.
TEST_F(NetBattles, TwoHumansFightTacticallyAcrossMachinesAndAllAgree) {
  LoadedGame lg;
  ASSERT_EQ(battleTurn(lg), "");
  EXPECT_TRUE(lg.seen[0].picked);
  for (std::size_t i : {0, 1})
    EXPECT_TRUE(lg.seen[i].screens.contains("tactical combat")) << i << lg.shown() << lg.errs();
  const auto told = [&](std::size_t i, const std::string& text) {
    const auto& boxes = lg.seen[i].boxes;
    return std::any_of(boxes.begin(), boxes.end(),
                       [&](const std::string& b) { return b.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(told(1, "The " + race(0) + " attack your forces at " +
                          starName(testkit::kNetBattleStar) + "!"));
  EXPECT_TRUE(told(2, "The " + race(3) + " attack your forces at "));
  EXPECT_EQ(shipsAt(lg.player(0), starName(testkit::kNetBattleStar)), 1) << lg.player(0).state();
  EXPECT_EQ(shipsAt(lg.player(1), starName(testkit::kNetBattleStar)), 0) << lg.player(1).state();
  EXPECT_EQ(shipsAt(lg.player(2), starName(testkit::kNetRaidStar)), 0) << lg.player(2).state();
}

// A copy of the game with strategic combat (its settings byte 216, which
// a loaded game takes from the save): human 0's machine fights its attack
// at once, and human 1's machine shows its result.
TEST_F(NetBattles, WithStrategicCombatTheAttackedHumanIsShownTheResult) {
  {
    auto file = save::File::Parse(testkit::networkGame({.battles = true}));
    ASSERT_TRUE(file);
    save::Settings settings = file->Settings();
    settings.Data[216] = 1;
    testkit::SaveBuilder b;
    b.mutableBytes() = testkit::networkGame({.battles = true});
    b.settings(settings);
    ASSERT_TRUE(base::writeFileAtomic(game.path() / "SAVE8.GAM", b.bytes()));
  }
  LoadedGame lg;
  ASSERT_EQ(battleTurn(lg), "");
  EXPECT_TRUE(lg.seen[0].picked);
  for (std::size_t i : {0, 1})
    EXPECT_FALSE(lg.seen[i].screens.contains("tactical combat")) << i << lg.errs();
  // The result box names both sides and the outcome.
  const auto& boxes = lg.seen[1].boxes;
  EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [&](const std::string& b) {
    return b.find(race(0)) != std::string::npos && b.find(race(1)) != std::string::npos &&
           b.find("The attacker won.") != std::string::npos;
  })) << ::testing::PrintToString(boxes);
  EXPECT_EQ(shipsAt(lg.player(1), starName(testkit::kNetBattleStar)), 0) << lg.player(1).state();
}

}  // namespace
}  // namespace starmantle::e2e
