#pragma once

// A colony of empire 0 at star 0 for the production queue's rules, on the
// engine-less Game with the fake game's texts, and the queue hooks bound to
// recorders: what was shown and asked, with answers given in advance.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "fakegame/fakegame.h"
#include "game/colony/buildq_queue.h"
#include "game/colony/buildq_state.h"
#include "game/turn/colony_fixture_test.h"
#include "testkit/temp_dir.h"

namespace starmantle::game {

class BuildQueueTest : public ColonyTest {
 protected:
  void SetUp() override {
    ColonyTest::SetUp();
    // The fake game is written once and copied: writing it draws its font.
    static testkit::TempDir fake{"starmantle_buildq"};
    static const bool written = fakegame::write(fake.path()).has_value();
    ASSERT_TRUE(written);
    std::filesystem::copy(fake.path(), dir.path(),
                          std::filesystem::copy_options::overwrite_existing |
                              std::filesystem::copy_options::recursive);
    s.PlayerNum = 0;
    planet(0, 0);
    save::Colony& c = colony(0, 0, 0);
    c.Owner = 0;
    g.colonyHandle = 0;
    for (auto& sh : s.Ships) sh.Status = 5, sh.Owner = 0, sh.Officer = -1;
    s.NumShips = kMaxShips;
    *g.bq = buildQueueState{};
    g.bq->hooks.show = [this](Game&, int n, const std::string& text) -> Result<void> {
      shown.push_back(n);
      texts.push_back(text);
      return {};
    };
    g.bq->hooks.ask = [this](Game&, int n, const std::string& text) -> Result<bool> {
      asked.emplace_back(n, text);
      if (answers.empty()) return fail(std::string("no answer left"));
      const bool a = answers.front();
      answers.pop_front();
      return a;
    };
    g.bq->hooks.refresh = [this](Game&) -> Result<void> {
      ++refreshes;
      return {};
    };
    g.bq->hooks.normalPointer = [this](Game&) { ++pointers; };
  }

  buildQueueState& bq() { return *g.bq; }
  save::Colony& col() { return s.Colonies[0]; }
  save::Player& owner() { return s.Players[0]; }
  // The working copy: the entries given, -1 after them.
  void work(std::vector<int> v) {
    bq().cur.fill(-1);
    for (std::size_t i = 0; i < v.size(); ++i) bq().cur[i] = static_cast<std::int16_t>(v[i]);
  }
  void stored(std::vector<int> v) {
    col().Queue.fill(-1);
    for (std::size_t i = 0; i < v.size(); ++i) col().Queue[i] = static_cast<std::int16_t>(v[i]);
  }
  std::vector<int> cur() const { return {g.bq->cur.begin(), g.bq->cur.end()}; }
  static std::vector<int> q(std::vector<int> v) {
    v.resize(7, -1);
    return v;
  }
  // Design slot k of empire 0, named, of the hull size and kind.
  save::Design& design(int k, const std::string& name, int size = 0, int type = 0) {
    save::Design& d = owner().Designs[static_cast<std::size_t>(k)];
    d = save::Design{};
    std::copy(name.begin(), name.end(), d.Name.begin());
    d.Size = static_cast<std::uint8_t>(size);
    d.Type = static_cast<std::uint8_t>(type);
    d.Cost = static_cast<std::int16_t>(100 + k);
    return d;
  }
  // Ship records that can fly: a fuel range and a drive.
  void canFly() { owner().FuelRange = 4, owner().FTLSpeed = 2; }
  void know(int app) { owner().AppStatus[static_cast<std::size_t>(app)] = 3; }

  std::vector<int> shown;
  std::vector<std::string> texts;
  std::vector<std::pair<int, std::string>> asked;
  std::deque<bool> answers;
  int refreshes = 0;
  int pointers = 0;
};

}  // namespace starmantle::game
