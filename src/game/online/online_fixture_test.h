#pragma once

// A Game on a fakegame directory whose lobby text uses the testkit's tiny
// BDF font, so that tests know every glyph's pixels.

#include <string>

#include "engine/engine.h"
#include "game/core/fixture_test.h"
#include "game/online/record.h"
#include "game/online/uni_text.h"
#include "testkit/bdf_font.h"

namespace starmantle::game {

class OnlineTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    start();
    const std::string bdf = testkit::tinyBdfFont();
    auto f = uniFont::open(Bytes(bdf.begin(), bdf.end()));
    ASSERT_TRUE(f) << f.error().text();
    online(*g).font = std::move(*f);
    g->e->V.SetPageOff();
    fill(0);
  }
  uniFont& font() { return *online(*g).font; }
  const host::Pixels& page() { return g->e->V.Off; }
  void fill(std::uint8_t c) { std::fill_n(g->e->V.EditOff(), engine::kPageSize, c); }
  std::uint8_t at(int x, int y) { return page()[static_cast<std::size_t>(y * 640 + x)]; }
  // The columns of row y that hold colour c.
  std::vector<int> columns(int y, std::uint8_t c) {
    std::vector<int> out;
    for (int x = 0; x < 640; ++x) {
      if (at(x, y) == c) out.push_back(x);
    }
    return out;
  }
};

}  // namespace starmantle::game
