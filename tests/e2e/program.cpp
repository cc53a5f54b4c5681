#include "program.h"

#include "base/files.h"
#include "control_client.h"
#include "fakegame/fakegame.h"
#include "save/file.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace starmantle::e2e {
namespace {

// Asks again every 10 ms until the answer is yes or the time is up.
template <class Ask>
bool poll(std::chrono::milliseconds within, Ask&& ask) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  for (;;) {
    if (ask()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

pid_t spawn(const Launch& launch, const fs::path& out, const fs::path& err) {
  std::vector<std::string> args{launch.program.empty() ? STARMANTLE_BIN : launch.program.string()};
  args.insert(args.end(), launch.args.begin(), launch.args.end());
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    // The program's own variables are the test's to give, but for the logs
    // that a run of the suite collects and the fake game that fakegame copies.
    const std::string_view v(*e);
    if (!v.starts_with("STARMANTLE_") || v.starts_with("STARMANTLE_FILE_LOG=") ||
        v.starts_with("STARMANTLE_EXE_READS=") || v.starts_with("STARMANTLE_TEXT_LOG=") ||
        v.starts_with("STARMANTLE_FAKEGAME_TEMPLATE="))
      env.emplace_back(*e);
  }
  env.insert(env.end(), launch.env.begin(), launch.env.end());
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!launch.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, launch.cwd.c_str());
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error(std::string("spawn: ") + std::strerror(rc));
  return pid;
}

int statusOf(int wstatus) { return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1; }

}  // namespace

Finished run(std::vector<std::string> args, std::vector<std::string> env, fs::path cwd) {
  return run(Launch{std::move(args), std::move(env), std::move(cwd), {}});
}

Finished run(const Launch& launch) {
  TempDir dir;
  pid_t pid = spawn(launch, dir.path() / "out", dir.path() / "err");
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  return {statusOf(wstatus), slurp(dir.path() / "out"), slurp(dir.path() / "err")};
}

Finished runFakegame(std::vector<std::string> args, fs::path cwd) {
  return run(Launch{std::move(args), {}, std::move(cwd), FAKEGAME_BIN});
}

Running::Running(std::vector<std::string> args) : Running(std::move(args), {}) {}

Running::Running(std::vector<std::string> args, fs::path program) {
  pid_ = spawn(Launch{std::move(args), {}, {}, std::move(program)}, dir_.path() / "out",
               dir_.path() / "err");
}

Running::~Running() {
  if (!exited_) {
    ::kill(pid_, SIGTERM);
    int wstatus = 0;
    while (::waitpid(pid_, &wstatus, 0) < 0 && errno == EINTR) {
    }
  }
}

std::string Running::err() const { return slurp(dir_.path() / "err"); }

std::optional<std::string> Running::waitForLine(const std::string& prefix) {
  // Far longer than any line takes on a loaded machine, short enough that a
  // line that never comes fails the case instead of the whole run.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  for (;;) {
    std::istringstream lines(err());
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with(prefix)) return line.substr(prefix.size());
    }
    if (exited_) return std::nullopt;
    int wstatus = 0;
    if (::waitpid(pid_, &wstatus, WNOHANG) == pid_) {
      exited_ = true;  // one more look at what it wrote
      status_ = statusOf(wstatus);
      continue;
    }
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int Running::wait() {
  if (!exited_) {
    int wstatus = 0;
    while (::waitpid(pid_, &wstatus, 0) < 0 && errno == EINTR) {
    }
    exited_ = true;
    status_ = statusOf(wstatus);
  }
  return status_;
}

std::optional<int> Running::waitEnd() {
  // As waitForLine: only a run that never ends reaches the limit.
  const bool ended = poll(std::chrono::minutes(5), [&] {
    int wstatus = 0;
    if (exited_) return true;
    if (::waitpid(pid_, &wstatus, WNOHANG) != pid_) return false;
    exited_ = true;
    status_ = statusOf(wstatus);
    return true;
  });
  if (!ended) return std::nullopt;
  return status_;
}

std::vector<std::string> rawTextIds(std::string_view text) {
  static const std::regex raw(R"((^|[^A-Za-z0-9_])(E[0-9]+|Fake text [0-9]+)(?![A-Za-z0-9_]))");
  std::vector<std::string> ids;
  const std::string s(text);
  for (auto it = std::sregex_iterator(s.begin(), s.end(), raw); it != std::sregex_iterator(); ++it) {
    const std::string id = (*it)[2];
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  return ids;
}

std::string withoutExeDataLines(const std::string& err) {
  std::string out;
  std::size_t at = 0;
  while (at < err.size()) {
    std::size_t end = err.find('\n', at);
    end = end == std::string::npos ? err.size() : end + 1;
    std::string_view line(err.data() + at, end - at);
    if (!line.starts_with("starmantle: exe data: ")) out.append(line);
    at = end;
  }
  return out;
}

bool Stall::over(const std::string& state) {
  const auto now = std::chrono::steady_clock::now();
  if (state != last_) {
    last_ = state;
    since_ = now;
  }
  return now - since_ > std::chrono::minutes(5);
}

void OnFakegame::SetUp() { ASSERT_TRUE(fakegame::write(game.path())); }

std::vector<std::string> OnFakegame::args(std::vector<std::string> more) const {
  std::vector<std::string> a{"-headless", "-game", game.path().string()};
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

std::optional<int> controlPort(Running& program) {
  auto port = program.waitForLine("starmantle: control: remote control on http://127.0.0.1:");
  if (!port) return std::nullopt;
  return std::stoi(*port);
}

struct Player::Client {
  explicit Client(int port) : http(port) {}
  ControlClient http;
};

Player::Player(int port) : c_(std::make_unique<Client>(port)) {}
Player::~Player() = default;

void Player::key(const std::string& name) { post("/key?name=" + name); }

void Player::click(int x, int y) {
  post("/click?x=" + std::to_string(x) + "&y=" + std::to_string(y));
}

void Player::text(const std::string& s) {
  auto r = c_->http.Post("/text", httplib::Params{{"s", s}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << r->body;
}

void Player::paste(const std::string& s) {
  auto r = c_->http.Post("/paste", httplib::Params{{"s", s}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << r->body;
}

Bytes Player::screen() {
  auto r = c_->http.Get("/screen.png");
  if (!r || r->status != 200) return {};
  return Bytes(r->body.begin(), r->body.end());
}

bool Player::waitState(const std::string& text, std::chrono::milliseconds within) {
  return poll(within, [&] {
    auto r = c_->http.Get("/state");
    return r && r->status == 200 && r->body.find(text) != std::string::npos;
  });
}

bool Player::waitStateWithout(const std::string& text) {
  return poll(kPatience, [&] {
    auto r = c_->http.Get("/state");
    return r && r->status == 200 && r->body.find(text) == std::string::npos;
  });
}

bool Player::waitStateOtherThan(const std::string& before) {
  // A busy game's empty answer is no state.
  return poll(kPatience, [&] {
    const std::string now = state();
    return !now.empty() && now != before;
  });
}

bool Player::waitScreen(const std::string& name) {
  if (name != "main") return waitState("\"screen\": \"" + name + "\"");
  return poll(kPatience, [&] {
    auto r = c_->http.Get("/state");
    return r && r->status == 200 &&
           (r->body.find("\"screen\": \"main\"") != std::string::npos ||
            r->body.find("\"screen\": \"over main\"") != std::string::npos);
  });
}

bool Player::waitFields(const std::string& text, std::chrono::milliseconds within) {
  return poll(within, [&] {
    auto r = c_->http.Get("/fields");
    if (!r || r->status != 200) return false;
    std::string body = r->body;
    std::erase(body, ' ');
    return body.find(text) != std::string::npos;
  });
}

bool Player::waitField(const std::string& hotkey) {
  return waitFields("\"hotkey\":\"" + hotkey + "\"");
}

std::optional<std::vector<Player::Field>> Player::waitFieldList(
    const std::function<bool(const std::vector<Field>&)>& test) {
  std::vector<Field> list;
  const bool found = poll(kPatience, [&] {
    auto r = c_->http.Get("/fields");
    if (!r || r->status != 200) return false;
    auto json = nlohmann::json::parse(r->body, nullptr, false);
    if (!json.is_array()) return false;
    list.clear();
    for (const auto& f : json) {
      const auto& rect = f["rect"];
      list.push_back({rect[0].get<int>(), rect[1].get<int>(), rect[2].get<int>(),
                      rect[3].get<int>(), f["type"].get<int>(), f.value("hotkey", ""),
                      f.value("label", "")});
    }
    return test(list);
  });
  if (!found) return std::nullopt;
  return list;
}

void Player::click(const Field& f) { click((f.x1 + f.x2) / 2, (f.y1 + f.y2) / 2); }

std::string Player::state() {
  auto r = c_->http.Get("/state");
  return r && r->status == 200 ? r->body : std::string();
}

std::string Player::screenshot() {
  auto r = c_->http.Get("/screen.png");
  return r && r->status == 200 ? r->body : std::string();
}

void Player::post(const std::string& path) {
  auto r = c_->http.Post(path, "", "application/x-www-form-urlencoded");
  ASSERT_TRUE(r) << path;
  EXPECT_EQ(r->status, 200) << path << ": " << r->body;
}

std::string playOneTurnAndQuit(const std::filesystem::path& game, const std::string& slot,
                               std::uint32_t nextStardate) {
  return playTurnsAndQuit(game, slot, nextStardate, 1);
}

std::string playTurnsAndQuit(const std::filesystem::path& game, const std::string& slot,
                             std::uint32_t nextStardate, int turns) {
  Running program({"-headless", "-game", game.string(), "-control", ":0", "-load", slot});
  auto port = controlPort(program);
  if (!port) return "no control port: " + program.err();
  Player p(*port);
  if (!p.waitScreen("main")) return "no main screen: " + program.err();
  for (int t = 0; t < turns; ++t) {
    p.key("t");
    if (!untilTurnEnds(p, nextStardate + static_cast<std::uint32_t>(t)))
      return "no main screen after the turn: " + withoutExeDataLines(program.err());
    if (!program.waitForLine("starmantle: main screen: stardate " +
                             std::to_string(nextStardate + static_cast<std::uint32_t>(t))))
      return "the turn did not end: " + withoutExeDataLines(program.err());
    if (!untilMainScreen(p)) return "no main screen after the turn: " + program.err();
  }
  return quitThroughGameMenu(p, program);
}

bool untilMainScreen(Player& p) { return answerReportsUntil(p, "main"); }

namespace {

// On the combat screen, while it waits for the human: clicks the AUTO
// option the remote control offers, so that the computer plays the side;
// false on any other screen.
bool answerTacticalCombat(Player& p, const nlohmann::json& state) {
  if (!state.is_object() || state.value("screen", "") != "tactical combat" ||
      !state.contains("options"))
    return false;
  for (const auto& o : state["options"]) {
    if (o.value("label", "") != "AUTO") continue;
    p.click(o.value("x", 0), o.value("y", 0));
    // The click is taken once the pass stops waiting; a second click
    // before that would switch the computer's play off again.
    (void)p.waitStateWithout("\"screen\": \"tactical combat\"");
    return true;
  }
  return false;
}

// The battle popups a turn opens for the human: the defence selection
// popup is closed (no attack), the boarding popup cancelled with Escape, a
// confirmation declined and a message box clicked away. False when none is
// open. The caller waits for the state to show the answer taken.
bool answerBattlePopup(Player& p, const nlohmann::json& state) {
  if (!state.is_object()) return false;
  const std::string screen = state.value("screen", "");
  if (screen == "choose target" || screen == "boarding") {
    p.key("esc");
  } else if (state.value("box_kind", "") == "confirm") {
    p.key("n");
  } else if (state.contains("box")) {
    p.click(320, 240);
  } else {
    return false;
  }
  return true;
}

// After an answer whose effect the state may not show (a click that ends
// the ground combat's replay, a line of a network game's talk that waits
// for the other machine): the next answer waits until the state changed,
// or looks at the screen again after 2 s, as a player would.
void lookAgain(Player& p, const std::string& before) {
  (void)poll(std::chrono::seconds(2), [&] { return p.state() != before; });
}

// The colony combat popup (its button with the label pressed), the ground
// combat replay (the first click ends the battle, the next leaves) and the
// science room that shows off the technology a conquest took (clicked
// away); false on any other screen or while a box is open.
bool answerColonyCombat(Player& p, const nlohmann::json& state,
                        const std::string& choice = kLeaveColonyAlone) {
  if (!state.is_object() || state.contains("box")) return false;
  const std::string screen = state.value("screen", "");
  if (screen == "ground combat" || screen == "science room") {
    p.click(320, 240);
    return true;
  }
  if (screen != "colony combat" || !state.contains("options")) return false;
  for (const auto& o : state["options"]) {
    if (o.value("label", "") != choice) continue;
    p.click(o.value("x", 0), o.value("y", 0));
    return true;
  }
  return false;
}

}  // namespace

bool chooseAudienceLine(Player& p, const std::string& line) {
  constexpr int kListRow = 10;
  // The list with the line, as the state names it.
  std::string before;
  std::vector<std::string> lines;
  const bool listed = poll(Player::kPatience, [&] {
    before = p.state();
    auto json = nlohmann::json::parse(before, nullptr, false);
    if (!json.is_object() || !json.contains("lines") || !json["lines"].is_array()) return false;
    lines = json["lines"].get<std::vector<std::string>>();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  });
  if (!listed) return false;
  // Its rows, known by their labels (the rows, then the title): the field
  // list of another list, even one as long, is never clicked.
  auto rows = p.waitFieldList([&](const auto& l) {
    std::vector<std::string> labels;
    for (const auto& f : l)
      if (f.type == kListRow) labels.push_back(f.label);
    return labels.size() == lines.size() + 1 &&
           std::equal(lines.begin(), lines.end(), labels.begin());
  });
  if (!rows) return false;
  const auto row = std::find_if(rows->begin(), rows->end(), [&](const auto& f) {
    return f.type == kListRow && f.label == line;
  });
  p.click(*row);
  // The choice is taken once the state moves on from the list.
  return p.waitStateOtherThan(before);
}

bool untilTurnEnds(Player& p, std::uint32_t stardate, const std::string& colonyChoice) {
  const std::string want = std::to_string(stardate / 10) + "." + std::to_string(stardate % 10);
  for (Stall stall;;) {
    const std::string before = p.state();
    if (stall.over(before)) return false;
    auto json = nlohmann::json::parse(before, nullptr, false);
    if (json.is_object() && json.value("stardate", "") == want) return untilMainScreen(p);
    if (json.is_object() && json.value("screen", "") == "council") {
      // The meeting of the turn's end, answered until the map is back.
      if (answerReportsUntilOneOf(p, {"main", "over main", "reports"}).empty()) return false;
      continue;
    }
    if (answerTacticalCombat(p, json)) continue;
    if (answerColonyCombat(p, json, colonyChoice)) {
      lookAgain(p, before);
      continue;
    }
    if (answerBattlePopup(p, json)) {
      // The popup closes: the next answer waits for that.
      (void)p.waitStateOtherThan(before);
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool answerReportsUntil(Player& p, const std::string& wanted) {
  return !answerReportsUntilOneOf(p, {wanted}).empty();
}

std::string answerReportsUntilOneOf(Player& p, const std::vector<std::string>& wanted,
                                    const std::function<void(const std::string&)>& seen) {
  constexpr int kListRow = 10;
  std::string last;
  int same = 0;
  for (Stall stall;;) {
    const std::string before = p.state();
    if (stall.over(before)) return {};
    if (seen) seen(before);
    auto json = nlohmann::json::parse(before, nullptr, false);
    const std::string screen = json.is_object() ? json.value("screen", "") : "";
    if (std::find(wanted.begin(), wanted.end(), screen) != wanted.end()) return screen;
    if (answerTacticalCombat(p, json)) continue;
    same = before == last ? same + 1 : 0;
    last = before;
    if (screen == "council" && json.contains("lines") && !json["lines"].empty()) {
      // The first row: a vote for the first nominee, then the ruling
      // accepted, so that a meeting that elects someone ends the game.
      if (!chooseAudienceLine(p, json["lines"][0].get<std::string>())) return {};
    } else if (screen == "audience" && json.contains("lines")) {
      auto rows = p.waitFieldList([](const auto& l) {
        return std::any_of(l.begin(), l.end(), [](const auto& f) { return f.type == kListRow; });
      });
      if (!rows) return {};
      const Player::Field* bottom = nullptr;
      for (const auto& f : *rows) {
        if (f.type == kListRow && (bottom == nullptr || f.y1 > bottom->y1)) bottom = &f;
      }
      p.click(*bottom);
    } else if (answerColonyCombat(p, json)) {
    } else if (screen == "audience" || screen == "news" || screen == "score" ||
               screen == "council") {
      p.click(320, 240);
    } else if (answerBattlePopup(p, json)) {
      // Also a question of the reports (declined) and their message boxes.
      // The popup closes: the next answer waits for that.
      (void)p.waitStateOtherThan(before);
      continue;
    } else if (screen == "turn summary" || screen == "colony" || screen == "choose planet" ||
               screen == "hall of fame") {
      p.key("esc");
    } else if (screen == "research choice" && json.contains("options") &&
               !json["options"].empty()) {
      // A breakthrough's selection: the first choice.
      const auto& o = json["options"][0];
      p.click(o.value("x", 0), o.value("y", 0));
    } else {
      // A popup of the reports that the state does not name waits for a
      // click once the screen has settled.
      // A click that came too early (during a fade) is given again.
      if ((screen == "reports" || screen == "over main") && same >= 30) {
        p.click(320, 240);
        same = 0;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    lookAgain(p, before);
  }
}

std::string setSettings(const fs::path& game,
                        std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
  Finished first = run({"-headless", "-game", game.string(), "-frames", "5"});
  if (first.status != 0) return "first run: " + first.err;
  auto set = base::readFile(game / "ZEL.SET");
  if (!set) return "ZEL.SET: " + set.error().text();
  for (const auto& [at, v] : bytes) {
    if (at >= set->size()) return "ZEL.SET too short";
    (*set)[at] = v;
  }
  if (auto w = base::writeFileAtomic(game / "ZEL.SET", *set); !w) return w.error().text();
  return "";
}

std::string quitThroughGameMenu(Player& p, Running& program) {
  p.key("g");
  if (!p.waitField("Q")) return "no game menu: " + program.err();
  p.key("q");
  if (!p.waitField("Y")) return "no quit question: " + program.err();
  p.key("y");
  if (program.wait() != 0) return "exit status not 0: " + program.err();
  return {};
}

std::string leaveToMainMenu(Player& p, Running& program) {
  p.key("g");
  if (!p.waitField("N")) return "no game menu: " + program.err();
  p.key("n");
  if (!p.waitField("Y")) return "no new game question: " + program.err();
  p.key("y");
  if (!p.waitScreen("new game")) return "no new game: " + program.err();
  p.key("esc");
  // The menu's own Quit choice, not the opening animation's letter field.
  if (!p.waitScreen("main menu") || !p.waitFields("\"rect\":[415,285,567,306]"))
    return "no main menu: " + program.err();
  return {};
}

namespace {

constexpr const char* kEscape = "\x1b";

bool placed(const Player::Field& f) { return f.x1 < 640; }

// The race selection: the Escape hot key, then the race buttons.
bool raceSelection(const std::vector<Player::Field>& l) {
  return l.size() == 15 && l.front().hotkey == kEscape &&
         std::all_of(l.begin() + 1, l.end(), [](const auto& f) { return f.type == 1; });
}

}  // namespace

std::string newGameSettings(Player& p, const fs::path& game, const NewGameChoice& c) {
  // The menu's own choices, not the opening animation's letter fields.
  auto menu = p.waitFieldList([](const auto& l) {
    auto has = [&](const std::string& key) {
      return std::any_of(l.begin(), l.end(),
                         [&](const auto& f) { return f.hotkey == key && placed(f); });
    };
    return has("N") && has("Q");
  });
  if (!menu || !p.waitScreen("main menu")) return "no main menu";
  // The settings screen starts from the settings, which the program has
  // read (or made) by now.
  auto settings = base::readFile(game / "ZEL.SET");
  if (!settings || settings->size() < 218) return "the game directory has no ZEL.SET";
  const Bytes& s = *settings;
  p.key("n");
  // Five values, each a picture and its label, three toggles, cancel,
  // accept and Escape.
  auto fields =
      p.waitFieldList([](const auto& l) { return l.size() == 16 && l.back().hotkey == kEscape; });
  if (!fields || !p.waitScreen("new game")) return "no new-game settings";
  const auto& f = *fields;
  auto clicks = [&](const Player::Field& field, int n) {
    for (int i = 0; i < n; ++i) p.click(field);
  };
  // From the main menu the galaxy size passes a "Cluster" step after 2.
  auto sizeStep = [](int size) { return size <= 2 ? size : size + 1; };
  clicks(f[0], (c.difficulty - s[212] + 5) % 5);
  clicks(f[2], (sizeStep(c.galaxySize) - sizeStep(s[214]) + 5) % 5);
  clicks(f[6], (c.empires - s[213] + 7) % 7);
  clicks(f[10], c.tactical == (s[216] == 0) ? 0 : 1);
  p.click(f[14]);
  if (!p.waitFieldList(raceSelection)) return "no race selection";
  return {};
}

std::string nameEmperorAndBanner(Player& p, const NewGameChoice& c) {
  auto popup = p.waitFieldList([](const auto& l) {
    return std::any_of(l.begin(), l.end(), [](const auto& f) { return f.type == 11; });
  });
  if (!popup) return "no emperor-name popup";
  if (!c.emperor.empty()) {
    for (int i = 0; i < 20; ++i) p.key("backspace");
    p.text(c.emperor);
  }
  p.key("enter");
  // A hidden field over each free banner, then Escape.
  auto banners = p.waitFieldList([](const auto& l) {
    return l.size() > 1 && l.back().hotkey == kEscape &&
           std::all_of(l.begin(), l.end() - 1, [](const auto& f) { return f.type == 7; });
  });
  if (!banners) return "no banner colours";
  if (c.colour < 0 || c.colour + 1 >= static_cast<int>(banners->size()))
    return "banner " + std::to_string(c.colour) + " is not offered";
  p.click((*banners)[static_cast<std::size_t>(c.colour)]);
  if (!p.waitScreen("main")) return "no main screen after the banner";
  return {};
}

std::string startNewGameFromMenu(Player& p, const fs::path& game, const NewGameChoice& c) {
  if (auto why = newGameSettings(p, game, c); !why.empty()) return why;
  auto races = p.waitFieldList(raceSelection);
  if (!races) return "no race selection";
  p.click((*races)[static_cast<std::size_t>(1 + c.race)]);
  return nameEmperorAndBanner(p, c);
}

std::vector<SavedGame::Msg> SavedGame::share(int empire) const {
  std::vector<Msg> out;
  if (empire < 0 || empire >= 8) return out;
  const int first = firstMsg[static_cast<std::size_t>(empire)];
  for (int i = first; i < first + msgCount[static_cast<std::size_t>(empire)] && i < 100; ++i)
    out.push_back(msgs[static_cast<std::size_t>(i)]);
  return out;
}

std::string decodeSave(ByteSpan bytes, SavedGame& out) {
  auto f = save::File::Parse(bytes);
  if (!f) return f.error().text();
  out.stardate = f->U32("stardate");
  for (auto r : {f->DecodeBlock("player", out.players), f->DecodeBlock("colony", out.colonies),
                 f->DecodeBlock("ship", out.ships), f->DecodeBlock("star", out.stars),
                 f->DecodeBlock("leaders", out.leaders), f->DecodeBlock("msgs", out.msgs),
                 f->DecodeBlock("first_msg", out.firstMsg), f->DecodeBlock("n_msgs", out.msgCount),
                 f->DecodeBlock("vosk_savegame", out.vosk)}) {
    if (!r) return r.error().text();
  }
  return "";
}

std::string readAutosave(const fs::path& game, SavedGame& out) {
  auto bytes = base::readFile(game / "SAVE10.GAM");
  if (!bytes) return bytes.error().text();
  return decodeSave(*bytes, out);
}

std::string gameInProgressAfterOneTurn(SavedGame& out) {
  static const std::pair<std::string, SavedGame> played = [] {
    std::pair<std::string, SavedGame> r;
    TempDir game;
    if (auto w = fakegame::write(game.path()); !w) {
      r.first = "fakegame: " + w.error().text();
      return r;
    }
    r.first = playOneTurnAndQuit(game.path(), "2", 35101);
    if (r.first.empty()) r.first = readAutosave(game.path(), r.second);
    return r;
  }();
  out = played.second;
  return played.first;
}

long cpuTicks(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(f)), {});
  std::istringstream in(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  // utime and stime, the 14th and 15th fields; the name was the 2nd.
  for (int i = 3; i <= 15 && in >> field; ++i) {
    if (i >= 14) ticks += std::stol(field);
  }
  return ticks;
}

// Nanoseconds the process's threads spent on a processor and waiting for
// one, from the scheduler's statistics (zeros where the kernel keeps none).
static std::pair<long long, long long> schedNanos(pid_t pid) {
  long long run = 0, wait = 0;
  std::error_code ec;
  for (const auto& t : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream f(t.path() / "schedstat");
    long long r = 0, w = 0;
    if (f >> r >> w) run += r, wait += w;
  }
  return {run, wait};
}

std::vector<double> idleShares(const std::vector<pid_t>& pids) {
  const double hz = static_cast<double>(sysconf(_SC_CLK_TCK));
  struct Window {
    std::vector<double> shares;  // processor time over the window's length
    bool wanting = false;        // a process ran or waited for a processor
  };
  auto window = [&](std::chrono::seconds length) {
    std::vector<long> before;
    std::vector<std::pair<long long, long long>> schedBefore;
    for (pid_t p : pids) before.push_back(cpuTicks(p)), schedBefore.push_back(schedNanos(p));
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(length);
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Window w;
    for (std::size_t i = 0; i < pids.size(); ++i) {
      w.shares.push_back(static_cast<double>(cpuTicks(pids[i]) - before[i]) / hz / secs);
      const auto [run, wait] = schedNanos(pids[i]);
      const double wanted = static_cast<double>(run - schedBefore[i].first + wait -
                                                schedBefore[i].second) / 1e9;
      w.wanting = w.wanting || wanted / secs >= 0.02;
    }
    return w;
  };
  // Settled once a window of 1 s finds every one quiet, or after thirty;
  // then measured over 5 s, where 2 % is ten ticks: a program that polls or
  // redraws while it waits uses far more. Quiet means neither running nor
  // waiting for a processor: on a loaded machine a program still at work
  // can wait a whole second for one and look idle by its processor time.
  for (int i = 0; i < 30; ++i) {
    const Window w = window(std::chrono::seconds(1));
    if (!w.wanting &&
        std::all_of(w.shares.begin(), w.shares.end(), [](double s) { return s < 0.02; }))
      break;
  }
  return window(std::chrono::seconds(5)).shares;
}

// The network new game's settings: the galaxy size and the number of
// empires clicked from those of the game directory's ZEL.SET, then accepted
// (the multiplayer screen's way passes no "Cluster" step).
std::string networkSettings(Player& p, const fs::path& game, int galaxySize, int empires) {
  auto settings = base::readFile(game / "ZEL.SET");
  if (!settings || settings->size() < 218) return "the game directory has no ZEL.SET";
  const Bytes& s = *settings;
  // Five values, each a picture and its label, three toggles, the network
  // name, cancel, accept and Escape.
  auto fields = p.waitFieldList([](const auto& l) { return l.size() == 17; });
  if (!fields || !p.waitScreen("new game")) return "no new-game settings";
  const auto& f = *fields;
  for (int i = 0; i < (galaxySize - s[214] + 4) % 4; ++i) p.click(f[2]);
  for (int i = 0; i < (empires - s[213] + 7) % 7; ++i) p.click(f[6]);
  p.click(f[15]);
  return {};
}

std::string chooseEmperorAndBanner(Player& p, int banner) {
  auto popup = p.waitFieldList([](const auto& l) {
    return std::any_of(l.begin(), l.end(), [](const auto& f) { return f.type == 11; });
  });
  if (!popup) return "no emperor-name popup";
  p.key("enter");
  // A hidden field over each free banner, then Escape.
  auto banners = p.waitFieldList([](const auto& l) {
    return l.size() > 1 && l.back().hotkey == "\x1b" &&
           std::all_of(l.begin(), l.end() - 1, [](const auto& f) { return f.type == 7; });
  });
  if (!banners) return "no banner colours";
  const int offered = static_cast<int>(banners->size()) - 1;
  const int at = banner >= 0 ? banner : offered + banner;
  if (at < 0 || at >= offered) return "banner " + std::to_string(banner) + " is not offered";
  p.click((*banners)[static_cast<std::size_t>(at)]);
  return {};
}

// A player's race, emperor (the suggested name) and banner: the race
// selection of a network game shows its 14 races without Escape; the banner
// is the offered one at the index (negative: from the end, before Escape).
std::string chooseRace(Player& p, int race, int banner) {
  auto races = p.waitFieldList([](const auto& l) {
    return l.size() == 14 &&
           std::all_of(l.begin(), l.end(), [](const auto& f) { return f.type == 1; });
  });
  if (!races) return "no race selection";
  p.click((*races)[static_cast<std::size_t>(race)]);
  if (std::string err = chooseEmperorAndBanner(p, banner); !err.empty()) return err;
  if (!p.waitScreen("main")) return "no main screen after the banner";
  return {};
}

}  // namespace starmantle::e2e
