// The remote control over real HTTP on 127.0.0.1: the fields a screen adds
// are listed by GET /fields, a POST /click on one makes the poll return it,
// and the state and act hooks answer through the poll.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "gfx/picture.h"
#include "host/run.h"
#include "lbx/archive.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

namespace starmantle::engine {
namespace {

struct Seen {
  std::string fields;  // the answer of GET /fields
  std::string state;
  std::string act;
  std::string click;
  std::string key;
};

// Asks the running game for its fields until the first poll published them,
// reads the state and an act, clicks the centre of field `want` and types q.
Seen client(int port, int want) {
  Seen seen;
  httplib::Client c("127.0.0.1", port);
  c.set_read_timeout(40, 0);
  // A minute at most: a loaded machine may take long to its first poll.
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < end) {
    auto r = c.Get("/fields");
    if (r && r->status == 200 && r->body != "null\n") {
      seen.fields = r->body;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (seen.fields.empty()) return seen;
  auto list = nlohmann::json::parse(seen.fields);
  for (const auto& f : list) {
    if (f["n"] != want) continue;
    auto rect = f["rect"];
    int x = (rect[0].get<int>() + rect[2].get<int>()) / 2;
    int y = (rect[1].get<int>() + rect[3].get<int>()) / 2;
    if (auto r = c.Get("/state")) seen.state = r->body;
    if (auto r = c.Post("/act", "build", "application/json")) seen.act = r->body;
    httplib::Params p{{"x", std::to_string(x)}, {"y", std::to_string(y)}};
    if (auto r = c.Post("/click", p)) seen.click = r->body;
    if (auto r = c.Post("/key", httplib::Params{{"name", "q"}})) seen.key = r->body;
  }
  return seen;
}

TEST(RemoteControl, FieldsAreListedAndAClickChoosesOne) {
  auto fonts = lbx::Parse(testkit::lbxArchive({Bytes(9116, 0), Bytes(1024, 0)}));
  ASSERT_TRUE(fonts);
  auto pic = gfx::ParseOwned(testkit::bitmapPicture(40, 20, {Bytes(800, 3), Bytes(800, 4)}));
  ASSERT_TRUE(pic);
  std::vector<std::int64_t> results;
  Seen seen;
  host::Options o;
  o.Headless = true;
  o.Control = "127.0.0.1:0";
  o.Frames = 100000;  // the screen ends the run once it saw the click
  auto game = [&](host::System& sys) -> Result<void> {
    auto e = New(sys, *fonts);
    // The game hands its state over as text already written.
    e->ControlState = [] { return nlohmann::ordered_json("{\n \"screen\": \"test\"\n}"); };
    e->ControlAct = [](const std::string& body) { return "did " + body; };
    ClearFields(*e);
    AddHiddenField(*e, 10, 10, 59, 39, "q", 0);
    AddButtonField(*e, 300, 200, "Go", &*pic, "g", 0);
    std::atomic<bool> finished{false};
    std::thread t([&, port = sys.controlPort()] {
      seen = client(port, 2);
      finished = true;
    });
    // Poll until the client has its answers; a gesture is answered only
    // after its frames were played, so the frames must go on.
    Result<void> end;
    for (int frame = 0; frame < 20000 && !finished; frame++) {
      MarkTime(*e);
      auto r = GetInput(*e);
      if (!r) {
        end = fail(r.error());
        break;
      }
      if (*r != 0) results.push_back(*r);
      if (auto tp = TogglePages(*e); !tp) {
        end = tp;
        break;
      }
    }
    t.join();
    return end;
  };
  auto r = host::runHeadless(game, o);
  ASSERT_TRUE(r) << r.error().text();
  auto list = nlohmann::json::parse(seen.fields);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["n"], 1);
  EXPECT_EQ(list[0]["type"], 7);
  EXPECT_EQ(list[0]["hotkey"], "Q");
  EXPECT_EQ(list[0]["rect"], nlohmann::json({10, 10, 59, 39}));
  EXPECT_EQ(list[1]["n"], 2);
  EXPECT_EQ(list[1]["type"], 0);
  EXPECT_EQ(list[1]["label"], "Go");
  EXPECT_EQ(list[1]["rect"], nlohmann::json({300, 200, 339, 219}));
  EXPECT_EQ(seen.state, "{\n \"screen\": \"test\"\n}\n");  // as it was written
  EXPECT_EQ(seen.act, "did build\n");
  EXPECT_EQ(seen.click, "ok\n");
  EXPECT_EQ(seen.key, "ok\n");
  EXPECT_EQ(results, (std::vector<std::int64_t>{2, 1}));  // the click, then the hot key
}

}  // namespace
}  // namespace starmantle::engine
