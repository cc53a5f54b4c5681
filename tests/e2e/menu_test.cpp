// The main menu of a headless program on a fakegame directory: its choices
// through the remote control, quitting by key, the version line in a shot,
// and the start-up logos with their skip.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "base/files.h"
#include "control_client.h"
#include "fakegame/fakegame.h"
#include "host/screen.h"
#include "program.h"
#include "screen_text.h"

namespace starmantle::e2e {
namespace {

class Menu : public OnFakegame {
 protected:
  // The PNG written by -shot.
  host::DecodedPNG shot(const fs::path& path) {
    auto bytes = base::readFile(path);
    EXPECT_TRUE(bytes) << path;
    if (!bytes) return {};
    auto png = host::decodePNG(*bytes);
    EXPECT_TRUE(png) << png.error().text();
    return png ? *png : host::DecodedPNG{};
  }
  TempDir work;
};

struct Box {
  int x1 = 640, y1 = 480, x2 = -1, y2 = -1;
  bool empty() const { return x2 < 0; }
};

// Where the picture holds the colour.
Box find(const host::DecodedPNG& png, std::array<std::uint8_t, 3> colour) {
  Box b;
  for (int y = 0; y < png.height; ++y) {
    for (int x = 0; x < png.width; ++x) {
      const std::uint8_t* p = &png.rgba[static_cast<std::size_t>(4 * (y * png.width + x))];
      if (p[0] != colour[0] || p[1] != colour[1] || p[2] != colour[2]) continue;
      b.x1 = std::min(b.x1, x);
      b.y1 = std::min(b.y1, y);
      b.x2 = std::max(b.x2, x);
      b.y2 = std::max(b.y2, y);
    }
  }
  return b;
}

// The version line is printed in style 1 in colours D2 and D7 of the
// palette, which nothing else of the fake menu uses: centred at x 517, its
// base at y 442, and it reads back from the font's glyphs.
void expectVersionLine(const fs::path& game, const host::DecodedPNG& png) {
  Box b = find(png, paletteFive(0xD7));
  ASSERT_FALSE(b.empty()) << "no version line";
  EXPECT_NEAR((b.x1 + b.x2) / 2.0, 517, 4);
  EXPECT_GT(b.x2 - b.x1, 60);
  EXPECT_GE(b.y1, 442 - fontHeight(game, 1));
  EXPECT_LE(b.y2, 441);
  EXPECT_EQ(readText(game, png, 1, {paletteFive(0xD2), paletteFive(0xD7)}, 400, 479),
            "Ver 1.40b23-v0.9.12");
}

TEST_F(Menu, RemoteControlListsTheChoicesAndQuits) {
  // Which saves the directory holds, and the hot keys of the choices then.
  struct Case {
    std::vector<std::string> saves;
    std::string keys;  // in field order, the extra N hot key last
  };
  for (const Case& c :
       {Case{{}, "NMHQN"}, Case{{"SAVE10.GAM"}, "CNMHQN"}, Case{{"save3.gam"}, "LNMHQN"},
        Case{{"SAVE10.GAM", "SAVE1.GAM"}, "CLNMHQN"}}) {
    TempDir dir;
    ASSERT_TRUE(fakegame::write(dir.path()));
    // Only the case's saves: fakegame writes a SAVE1.GAM of its own.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      std::string name = entry.path().filename().string();
      if (name.starts_with("SAVE")) fs::remove(entry.path());
    }
    for (const auto& s : c.saves) ASSERT_TRUE(base::writeFileAtomic(dir.path() / s, Bytes(16, 0)));
    Running program({"-headless", "-game", dir.path().string(), "-control", "127.0.0.1:0"});
    auto port = controlPort(program);
    ASSERT_TRUE(port) << program.err();
    ControlClient client(*port);

    // The opening animation has fields of its own; the menu's lie at x 415.
    nlohmann::json fields;
    auto onMenu = [](const nlohmann::json& f) {
      return f.is_array() && !f.empty() &&
             f.front().value("rect", nlohmann::json::array()) != nlohmann::json::array() &&
             f.front()["rect"].front() == 415;
    };
    for (int tries = 0; tries < 6000 && !onMenu(fields); ++tries) {
      if (tries > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      auto got = client.Get("/fields");
      ASSERT_TRUE(got);
      fields = nlohmann::json::parse(got->body);
    }
    std::string keys;
    for (const auto& f : fields) {
      keys += f["hotkey"].get<std::string>();
      if (f["rect"][0] == 5000) continue;  // the hot key without a place
      EXPECT_EQ(f["rect"][0], 415);
      EXPECT_EQ(f["rect"][2], 567);
    }
    EXPECT_EQ(keys, c.keys) << fields.dump() << program.err();
    EXPECT_EQ(fields[0]["rect"][1], c.keys[0] == 'C' ? 172 : c.keys[0] == 'L' ? 195 : 217);

    auto quit = client.Post("/key", "name=q", "application/x-www-form-urlencoded");
    ASSERT_TRUE(quit);
    EXPECT_EQ(program.wait(), 0) << program.err();
  }
}

TEST_F(Menu, EveryWayBackGivesAWorkingMenu) {
  // SAVE3.GAM: a head the load page takes, over a state that does not load:
  // its colony 0 names a planet past the planets.
  base::Bytes damaged = *base::readFile(game.path() / "SAVE1.GAM");
  damaged[605 + 2] = 400 & 0xFF;  // "colony" block, record 0, Planet
  damaged[605 + 3] = 400 >> 8;
  ASSERT_TRUE(base::writeFileAtomic(game.path() / "SAVE3.GAM", damaged));
  Running program({"-headless", "-game", game.path().string(), "-control", "127.0.0.1:0"});
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  // The menu's own Quit choice, not the opening animation's letter field.
  auto onMenu = [&] {
    return p.waitScreen("main menu") && p.waitFields("\"rect\":[415,285,567,306]");
  };
  auto load = [&](int slot) {
    p.click(490, 205);
    EXPECT_TRUE(p.waitField("D")) << program.err();  // the load page
    p.click(300, 55 + 24 + 31 * slot + 12);
  };
  ASSERT_TRUE(onMenu()) << program.err();

  // New game, left by Escape: back to the menu, nothing saved.
  p.click(490, 227);
  ASSERT_TRUE(p.waitScreen("new game")) << program.err();
  p.key("esc");
  ASSERT_TRUE(onMenu()) << program.err();
  EXPECT_FALSE(fs::exists(game.path() / "SAVE10.GAM"));

  // Escape on the main screen keeps the game in progress: the game popup,
  // the way out, still opens over it.
  load(0);
  ASSERT_TRUE(p.waitScreen("main")) << program.err();
  p.key("esc");
  p.key("g");
  // The game popup's New game, confirmed, then cancelled.
  ASSERT_TRUE(p.waitScreen("game menu")) << program.err();
  ASSERT_TRUE(p.waitField("N")) << program.err();
  p.key("n");
  ASSERT_TRUE(p.waitField("Y")) << program.err();
  p.key("y");
  ASSERT_TRUE(p.waitScreen("new game")) << program.err();
  p.key("esc");
  ASSERT_TRUE(onMenu()) << program.err();

  // A failed load, its slot counted as the user counts it, and what is
  // wrong with its file; the file stays as it was.
  load(2);
  ASSERT_TRUE(p.waitState(
      "The game in slot 3 could not be loaded. SAVE3.GAM: colony 0 names planet 400 of "))
      << p.state() << program.err();
  p.key("enter");
  ASSERT_TRUE(onMenu()) << program.err();
  EXPECT_EQ(*base::readFile(game.path() / "SAVE3.GAM"), damaged);

  // The choices still work: Quit ends the run.
  p.click(490, 295);
  EXPECT_EQ(program.wait(), 0) << program.err();
}

TEST_F(Menu, QuitKeyAloneEndsTheRun) {
  Finished f = run(args({"-key", "q,30"}));
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(withoutExeDataLines(f.err), "");
}

TEST_F(Menu, ShotShowsTheVersionLine) {
  fs::path png = work.path() / "menu.png";
  Finished f = run(args({"-key", "q,150", "-shot", png.string()}));
  ASSERT_EQ(f.status, 0) << f.err;
  expectVersionLine(game.path(), shot(png));
}

TEST_F(Menu, LogosPlayAndAKeySkipsThem) {
  // Frame 250 of a run with the logos falls inside the first logo's slow
  // fade-in: the logo's block shows, the menu does not.
  fs::path playing = work.path() / "logos.png";
  Finished f = run(args({"-logos", "on", "-frames", "250", "-shot", playing.string()}));
  ASSERT_EQ(f.status, 0) << f.err;
  auto logo = shot(playing);
  EXPECT_TRUE(find(logo, paletteFive(0xD7)).empty());
  const std::uint8_t* inside = &logo.rgba[4 * (100 * 640 + 60)];
  const std::uint8_t* outside = &logo.rgba[4 * (300 * 640 + 500)];
  EXPECT_FALSE(std::equal(inside, inside + 3, outside));  // the block on the blank page

  // A key early on skips the rest: by the same frame the menu shows.
  fs::path skipped = work.path() / "skipped.png";
  f = run(args({"-logos", "on", "-key", "space,20", "-frames", "250", "-shot", skipped.string()}));
  ASSERT_EQ(f.status, 0) << f.err;
  expectVersionLine(game.path(), shot(skipped));
}

}  // namespace
}  // namespace starmantle::e2e
