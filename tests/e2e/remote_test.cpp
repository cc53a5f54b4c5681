// A curl session at the remote control of a loaded game: the state of the
// main screen, a help box, ships sent and jobs set through /act, and the
// refusals that leave the game as it was.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "program.h"
#include "testkit/game_in_progress.h"

namespace starmantle::e2e {
namespace {

// Each test starts the program headless on a port the system picks (port 0), gets the number from
// controlPort and then talks to that one process in two ways. A Player waits for screens and quits
// at the end, while curl, run through the shell, sends the requests under test and hands back a
// Reply. A curl call asks once and does not poll, so a wait comes before the first request and
// again after a box is closed. Status 0 with an empty body means that curl could not be started or
// that its output held no newline.
struct Reply {
  int status = 0;
  std::string body;
};

// One curl request: the body and the status that curl reports last.
Reply curl(const std::string& args) {
  // The doubled backslash gives curl the two characters \n, which -w turns into a newline, so the
  // status stands on a last line of its own. args goes to the shell as it is, so the caller does
  // the quoting.
  const std::string cmd = "curl -s --max-time 60 -w '\\n%{http_code}' " + args;
  Reply r;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return r;
  std::array<char, 4096> buf{};
  std::string out;
  while (std::size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
  pclose(p);
  // The last newline is the one from -w, as a body may hold newlines itself. Output of "ok",
  // newline, newline, "200" splits into status 200 and a body of "ok" plus one newline, which is
  // dropped below.
  const std::size_t nl = out.rfind('\n');
  if (nl == std::string::npos) return r;
  // Without an HTTP answer curl prints 000, which becomes 0 and matches no status expected here.
  r.status = std::atoi(out.c_str() + nl + 1);
  r.body = out.substr(0, nl);
  if (r.body.ends_with('\n')) r.body.pop_back();  // every answer ends with one
  return r;
}

TEST(Remote, ACurlSessionReadsTheStateMovesShipsAndSetsJobs) {
  TempDir game;
  ASSERT_TRUE(fakegame::write(game.path()));
  // This goes after fakegame::write, which puts its own SAVE1.GAM in the directory and would
  // otherwise replace this one.
  ASSERT_TRUE(
      base::writeFileAtomic(game.path() / "SAVE1.GAM", fakegame::firstSaveWithFleetsInFlight()));
  Running program(
      {"-headless", "-game", game.path().string(), "-load", "1", "-control", "127.0.0.1:0"});
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitState("\"screen\": \"main\"")) << withoutExeDataLines(program.err());
  const std::string at = "http://127.0.0.1:" + std::to_string(*port);
  auto state = [&] {
    // With exceptions off, a body that is not JSON gives a discarded value instead of throwing.
    return nlohmann::ordered_json::parse(curl(at + "/state").body, nullptr, false);
  };
  auto act = [&](const std::string& body) {
    // Single quotes keep the JSON's double quotes from the shell, so a body must not hold a single
    // quote. The header replaces the form type that curl sends with --data-binary by default.
    return curl("-H 'Content-Type: application/json' --data-binary '" + body + "' " + at + "/act");
  };

  const nlohmann::ordered_json first = state();
  EXPECT_EQ(first["screen"], "main") << first.dump();
  EXPECT_EQ(first["stardate"], "3501.7");
  EXPECT_EQ(first["stars"][5]["name"], "Fallow");
  // An assertion that stops the test, because the lines below index fleets 0 to 2.
  ASSERT_EQ(first["fleets"].size(), 3u) << first.dump();
  EXPECT_EQ(first["fleets"][0]["at"], "Aldera");
  EXPECT_EQ(first["fleets"][1]["to"], "Cantor");
  EXPECT_EQ(first["fleets"][2]["eta"], 2);
  EXPECT_FALSE(first["options"].empty());

  // The colonies button's help.
  ASSERT_EQ(curl("-d x=40 -d y=450 -d button=right " + at + "/click").status, 200);
  const nlohmann::ordered_json help = state();
  EXPECT_EQ(help["box_kind"], "message") << help.dump();
  EXPECT_FALSE(help.contains("options"));
  // On the main screen the same empty object is answered with "nothing to do", so the screen is
  // checked before the content.
  EXPECT_EQ(act("{}").body, "not on the main screen");
  ASSERT_EQ(curl("-d x=320 -d y=240 " + at + "/click").status, 200);
  // The snapshot below must be taken with the box gone, or it would not match the state after the
  // refusals.
  ASSERT_TRUE(p.waitState("\"screen\": \"main\""));

  // Refusals: each its status, and the state as it was.
  const std::string before = curl(at + "/state").body;
  struct Refusal {
    const char* body;
    int status;
    // Empty where only the "bad request: " prefix is checked and the rest of the message is left
    // open.
    const char* answer;
  };
  const Refusal refusals[] = {
      {"{\"move\":", 400, ""},
      {"{}", 400, "nothing to do"},
      {R"({"move":{"From":"Aldera","To":"Nowhere"}})", 404, "no such star"},
      {R"({"move":{"From":"Aldera","To":"Fallow"}})", 409, "out of range"},
  };
  for (const Refusal& r : refusals) {
    const Reply reply = act(r.body);
    EXPECT_EQ(reply.status, r.status) << r.body << ": " << reply.body;
    if (*r.answer != 0) {
      EXPECT_EQ(reply.body, r.answer) << r.body;
    } else {
      EXPECT_TRUE(reply.body.starts_with("bad request: ")) << reply.body;
    }
  }
  // Compared as raw text, so a change in any field of the state shows.
  EXPECT_EQ(curl(at + "/state").body, before);

  // Key and star name are in lower case here, while the refusals wrote From and Aldera: both
  // spellings are understood.
  const Reply moved = act(R"({"move":{"from":"aldera","to":"Evrin","kind":"Scouts"}})");
  EXPECT_EQ(moved.status, 200);
  EXPECT_EQ(moved.body, "ok: 1 ship(s) to Evrin in 4 turn(s)");
  const nlohmann::ordered_json after = state();
  // The scout, ship 0, now leads the list.
  ASSERT_EQ(after["fleets"].size(), 4u) << after.dump();
  // The delimiter j is needed because the text holds a closing parenthesis followed by a quote,
  // which would end a plain raw string. The dump also fixes the order of the keys.
  EXPECT_EQ(after["fleets"][0].dump(), R"j({"to":"Evrin","eta":4,"ships":["Scout (scout)"]})j");

  const Reply jobs = act(R"({"jobs":{"Colony":"Aldera Prime","Focus":"research"}})");
  EXPECT_EQ(jobs.status, 200);
  EXPECT_TRUE(jobs.body.starts_with("ok: ")) << jobs.body;
  // Copied, not bound by reference, since the parsed state is a temporary that ends with this
  // statement.
  const nlohmann::ordered_json home = state()["colonies"][0];
  EXPECT_EQ(home["workers"], 0) << home.dump();
  EXPECT_GT(home["scientists"].get<int>(), 2) << home.dump();

  EXPECT_EQ(quitThroughGameMenu(p, program), "");
}

// A program that plays the whole empire of the game in progress: it reads
// the view, then queues a warship, sets the home's jobs and sends its ship
// in flight elsewhere in one batch, and the state shows all three.
TEST(Remote, AProgramReadsTheViewAndGivesOrdersInOneBatch) {
  TempDir game;
  ASSERT_TRUE(fakegame::write(game.path()));
  ASSERT_TRUE(base::writeFileAtomic(game.path() / "SAVE2.GAM", testkit::gameInProgressForOrders()));
  Running program(
      {"-headless", "-game", game.path().string(), "-load", "2", "-control", "127.0.0.1:0"});
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitState("\"screen\": \"main\"")) << withoutExeDataLines(program.err());
  const std::string at = "http://127.0.0.1:" + std::to_string(*port);
  auto act = [&](const std::string& body) {
    return curl("-H 'Content-Type: application/json' --data-binary '" + body + "' " + at + "/act");
  };

  const Reply view = act(R"({"view":{}})");
  ASSERT_EQ(view.status, 200) << view.body;
  const auto v = nlohmann::ordered_json::parse(view.body, nullptr, false);
  std::vector<std::string> keys;
  for (const auto& [key, _] : v.items()) keys.push_back(key);
  // ordered_json keeps the keys as they were sent, so this checks their order as well as their
  // names.
  EXPECT_EQ(keys, (std::vector<std::string>{"setup", "me", "designs", "players", "stars", "planets",
                                            "colonies", "ships"}))
      << view.body;
  ASSERT_TRUE(v["colonies"].is_array()) << view.body;
  // The view shows seven queue slots, with -1 in each while nothing is queued; the state read
  // below lists just the one entry ordered.
  EXPECT_EQ(v["colonies"][0]["queue"].dump(), "[-1,-1,-1,-1,-1,-1,-1]");
  EXPECT_EQ(v["ships"][0]["dest"], 2);

  // Keys are indices in the view's lists: colony 0 gets 3 farmers and 5 workers, which leaves 0
  // scientists, and ship 0 turns from star 2 to star 1.
  const Reply done =
      act(R"({"orders":{"queue":{"0":[-1000]},"jobs":{"0":[3,5]},"dest":{"999":1,"0":1}}})");
  EXPECT_EQ(done.status, 200);
  // One bad order does not stop the batch: ship 999 is named in refused, the status stays 200 and
  // the other orders are carried out.
  EXPECT_EQ(done.body, R"({"ok":true,"refused":["ship 999: not his"]})");

  const auto state = nlohmann::ordered_json::parse(curl(at + "/state").body, nullptr, false);
  const auto& home = state["colonies"][0];
  ASSERT_TRUE(home["queue"].is_array()) << state.dump();
  EXPECT_EQ(home["queue"].size(), 1u) << home.dump();
  EXPECT_EQ(home["farmers"], 3) << home.dump();
  EXPECT_EQ(home["workers"], 5) << home.dump();
  EXPECT_EQ(home["scientists"], 0) << home.dump();
  // The fleet's place in the list is not assumed. The state gives destinations by name, so star 1
  // is looked up there, and an entry without "to" counts as an empty name.
  bool sent = false;
  for (const auto& fleet : state["fleets"])
    sent = sent || fleet.value("to", "") == state["stars"][1]["name"];
  EXPECT_TRUE(sent) << state["fleets"].dump();

  EXPECT_EQ(quitThroughGameMenu(p, program), "");
}

}  // namespace
}  // namespace starmantle::e2e
