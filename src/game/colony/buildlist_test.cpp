/*
 * Runs list texts against the fixture's colony and compares queue codes, ship records and money
 * afterwards. work sets the working copy and stored the colony's saved queue, so a test can tell
 * an edit that stays in the working copy from one that reached the colony. The last two tests
 * leave lists aside and drive buying outright, where shown and texts record the messages and asked
 * the questions.
 */
#include "game/colony/buildlist.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "game/ai/services.h"
#include "game/colony/buildq_fixture_test.h"
#include "game/colony/colsum_buy.h"
#include "lbx/archive.h"
#include "testkit/lbx_writer.h"

namespace starmantle::game {
namespace {

class BuildList : public BuildQueueTest {
 protected:
  void SetUp() override {
    BuildQueueTest::SetUp();
    // The lists below add 4, 6, 30 and 35 to queues, and canAdd takes a building only when bq.bldg
    // holds it.
    for (int b : {4, 6, 7, 30, 35}) know(b + 100);
  }
  // Runs the text on the working copy.
  void run(const std::string& text) {
    auto list = buildlists::parseBuildList(text);
    ASSERT_TRUE(list) << list.error().text();
    applyBuildList(g, *list);
  }
  void file(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(dir / "buildlists");
    std::ofstream(dir / "buildlists" / name, std::ios::binary) << text;
  }
};

// Index 6 is BUILD5.CFG. The first load creates the file, and once it holds other text the second
// load must return that instead of the default.
TEST_F(BuildList, AMissingFileIsWrittenFromItsDefaultAndLaterReadBack) {
  auto list = loadBuildList(g, 6);
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, *buildlists::parseBuildList("prepend design5"));
  struct stat st {};
  ASSERT_EQ(::stat((dir / "buildlists" / "BUILD5.CFG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  file("BUILD5.CFG", "housing\n");
  EXPECT_EQ(*loadBuildList(g, 6), *buildlists::parseBuildList("housing"));
}

TEST_F(BuildList, AnUnknownWordIsToldAndNothingIsApplied) {
  file("BUILD.CFG", "housing frobnicate\n");
  work({5});
  auto list = loadBuildList(g, 0);
  ASSERT_TRUE(list);
  // housing stands before the unknown word and is still lost: one bad word rejects the whole list.
  EXPECT_TRUE(list->empty());
  EXPECT_EQ(texts, (std::vector<std::string>{"BUILD.CFG: frobnicate"}));
  applyBuildList(g, *list);
  EXPECT_EQ(cur(), q({5}));

  // With stop between the two words, housing is added and nothing told.
  texts.clear();
  file("BUILD.CFG", "housing stop frobnicate\n");
  applyBuildList(g, loadBuildList(g, 0).value());
  EXPECT_EQ(cur(), q({5, -3}));
  EXPECT_TRUE(texts.empty());

  // A file that cannot be read is logged and changes nothing.
  file("BUILD.CFG", std::string(buildlists::kMaxFileSize + 1, ' '));
  // One byte over the size limit makes the read fail, which is logged under the file's name
  // instead of shown.
  EXPECT_TRUE(loadBuildList(g, 0).value().empty());
  EXPECT_EQ(count("build list BUILD.CFG: "), 1);
}

TEST_F(BuildList, Runs) {
  canFly();
  design(0, "Scout");
  struct Case {
    const char* what;
    std::vector<int> before;
    // Nonzero marks the first entry as bought, which is all locked() asks of it.
    int pending;
    std::string text;
    std::vector<int> after;
  };
  // In these rows autolab is 6, supercomputer 30, research_lab 35, astro_university 4, spy -7,
  // housing -3 and the repeat marker -10. In the merge row with a bought 35, research_lab cannot
  // claim place 0 and add refuses it as already queued, so nothing changes.
  const Case cases[] = {
      {"append", {30}, 0, "research_lab housing", {30, 35, -3}},
      {"a building already queued is skipped, the rest goes on",
       {30},
       0,
       "supercomputer autolab",
       {30, 6}},
      {"a building the colony cannot build is skipped", {}, 0, "capitol autolab", {6}},
      {"housing takes no marker", {}, 0, "housing repeat", {-3}},
      {"a repeat with nothing before it", {}, 0, "repeat autolab", {6}},
      {"design1 repeat uses two slots",
       {1, 2, 3, 4, 5},
       0,
       "design1 repeat",
       {1, 2, 3, 4, 5, -101, -10}},
      {"design1 repeat refused with one slot",
       {1, 2, 3, 4, 5, 6},
       0,
       "design1 repeat",
       {1, 2, 3, 4, 5, 6}},
      {"prepend in list order", {30, 35}, 0, "prepend spy housing", {-7, -3, 30, 35}},
      {"prepend after a bought entry", {30, 35}, 1, "prepend spy housing", {30, -7, -3, 35}},
      {"modes switch within a list",
       {30},
       0,
       "housing prepend spy append autolab",
       {-7, 30, -3, 6}},
      {"merge sorts within the places held and appends",
       {35, -7, 30},
       0,
       "merge supercomputer research_lab astro_university",
       {30, -7, 35, 4}},
      {"merge keeps a bought first entry in place",
       {35, 30},
       1,
       "merge supercomputer research_lab",
       {35, 30}},
      {"merge adds a repeat to a matched entry",
       {35, 30},
       0,
       "merge research_lab repeat",
       {35, -10, 30}},
      {"merge: design1 is always a new ship", {-100}, 0, "merge design1", {-100, -101}},
      {"clear", {30, -7, 35}, 0, "clear autolab", {6}},
      {"clear keeps the bought entry", {30, -7, 35}, 1, "clear", {30}},
      {"merge: spy clear removes the spies", {-7, 30, -7, -7}, 1, "merge spy clear", {-7, 30}},
      {"merge: clear forgets the products before it", {30, -7}, 0, "merge spy autolab clear", {30}},
  };
  for (const Case& c : cases) {
    // Status 5 is a free record and ship 0 is kept taken, so the first ship a row makes is ship 1,
    // entry -101.
    for (auto& sh : s.Ships) sh.Status = 5;
    s.Ships[0].Status = 6;
    stored(c.before);
    work(c.before);
    col().Pending = static_cast<std::int16_t>(c.pending);
    run(c.text);
    EXPECT_EQ(cur(), q(c.after)) << c.what;
    // No row buys or unbuys, so the stored queue must stay as it began.
    EXPECT_EQ(std::vector<int>(col().Queue.begin(), col().Queue.end()), q(c.before)) << c.what;
  }
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(asked.empty());
}

TEST_F(BuildList, ShipsMadeByARunAreDroppedByItsClear) {
  canFly();
  design(0, "Scout");
  s.Ships[0].Status = 6;  // named by the stored queue
  s.Ships[5].Status = 4;  // a refit
  stored({-100});
  work({-100, -105});
  // Append mode flushes design1 first, which makes ship 1 as entry -101. clear then takes out -100
  // and -101 and leaves the refit -105; only ship 1 is released, because the stored queue does not
  // name it.
  run("design1 clear");
  EXPECT_EQ(cur(), q({-105}));
  EXPECT_EQ(s.Ships[0].Status, 6);  // the stored queue names it
  EXPECT_EQ(s.Ships[1].Status, 5);  // made and dropped
  EXPECT_EQ(s.Ships[1].Location, -1);

  run("clear_refits");
  EXPECT_EQ(cur(), q({}));
  EXPECT_EQ(s.Ships[5].Status, 5);
}

TEST_F(BuildList, BuyingThresholds) {
  buildingCostIs(35, 100);
  owner().BC = 10000;
  struct Case {
    std::string word;
    int production;
    bool bought;
  };
  // At cost 100 the thresholds are 10, 50 and 300 / 4 = 75; each is tried one below and exactly on
  // it, while plain buy needs no progress.
  const Case cases[] = {
      {"buy", 0, true},     {"buy10%", 9, false},  {"buy10%", 10, true}, {"buy50%", 49, false},
      {"buy50%", 50, true}, {"buy75%", 74, false}, {"buy75%", 75, true},
  };
  for (const Case& c : cases) {
    work({35, 30});
    // Emptied so that the comparison below can only pass if the command stored the working copy.
    stored({});
    col().Pending = 0, col().Production = static_cast<std::int16_t>(c.production);
    owner().BC = 10000;
    run(c.word);
    // The working copy is stored whether or not it is bought.
    EXPECT_EQ(std::vector<int>(col().Queue.begin(), col().Queue.end()), q({35, 30})) << c.word;
    EXPECT_EQ(col().Pending != 0, c.bought) << c.word << " " << c.production;
    if (c.bought) {
      EXPECT_EQ(col().Pending, 100 - c.production);
      // With 10 produced the price is 50 x 2 + 40 x 5 = 300 BC, the dearest tenth being done
      // already.
      EXPECT_EQ(owner().BC, 10000 - colonyCostToBuyGivenProduct(g, col(), 35, c.production));
    }
  }
  // Housing first: nothing bought; unbuy refunds at today's price.
  work({-3});
  col().Pending = 0, col().Production = 0;
  run("buy");
  EXPECT_EQ(col().Pending, 0);
  work({35});
  run("buy");
  const std::int32_t bc = owner().BC;
  run("unbuy");
  EXPECT_EQ(col().Pending, 0);
  // Nothing was produced, so the whole price returns: 50 x 2 + 40 x 5 + 10 x 10 = 400 BC.
  EXPECT_EQ(owner().BC, bc + 400);
}

TEST_F(BuildList, AppliedToAColonyKeepsTheEditingState) {
  planet(1, 1);
  colony(1, 0, 1);
  s.Colonies[1].Queue = {30, -1, -1, -1, -1, -1, -1};
  work({7});
  // Adding research_lab rebuilds bq.bldg for colony 1, so {1, 2} survives only if the saved copy
  // is put back.
  bq().bldg = {1, 2};
  g.colonyHandle = 0;
  buildListToColony(g, 1, *buildlists::parseBuildList("prepend research_lab"));
  EXPECT_EQ(std::vector<int>(s.Colonies[1].Queue.begin(), s.Colonies[1].Queue.end()), q({35, 30}));
  EXPECT_EQ(g.colonyHandle, 0);
  EXPECT_EQ(cur(), q({7}));
  EXPECT_EQ(bq().bldg, (std::vector<std::int16_t>{1, 2}));
}

TEST_F(BuildList, BuyingOutrightTellsWhyNot) {
  // E-string 564 tells the shortfall.
  Bytes table;
  for (int n = 0; n < 812; ++n) {
    // Each string but 564 spells its own number, so the text told shows which one was looked up;
    // 564 takes the missing amount.
    const std::string t = n == 564 ? "short by %d BC" : "E" + std::to_string(n);
    table.insert(table.end(), t.begin(), t.end());
    table.push_back(0);
  }
  ASSERT_TRUE(base::writeFileAtomic(dir / "ESTRINGS.LBX",
                                    testkit::lbxArchive({testkit::lbxTable(
                                        1, static_cast<std::uint16_t>(table.size()), table)})));
  g.lbx.clear();
  buildingCostIs(35, 50);  // price 200 with nothing put in
  struct Case {
    const char* what;
    int first, production, bc, blockaded;
    int message;
    std::string text;
  };
  // One obstacle a row. The price of 200 is 25 x 2 + 20 x 5 + 5 x 10, so 150 BC falls 50 short.
  const Case cases[] = {
      {"blockaded", 35, 0, 1000, 1, 569, "E569"},
      {"housing", -3, 0, 1000, 0, 568, "E568"},
      {"trade goods", -2, 0, 1000, 0, 568, "E568"},
      {"nothing", -1, 0, 1000, 0, 587, "E587"},
      {"done", 35, 50, 1000, 0, 578, "E578"},
      {"short of 50", 35, 0, 150, 0, 564, "short by 50 BC"},
  };
  for (const Case& c : cases) {
    shown.clear(), texts.clear();
    stored({c.first});
    col().Production = static_cast<std::int16_t>(c.production), col().Pending = 0;
    owner().BC = c.bc;
    s.Stars[0].Blockaded = static_cast<std::uint8_t>(c.blockaded);
    ASSERT_TRUE(testedColonyBuysOutright(g, 0));
    EXPECT_EQ(shown, (std::vector<int>{c.message})) << c.what;
    EXPECT_EQ(texts, (std::vector<std::string>{c.text})) << c.what;
    EXPECT_EQ(owner().BC, c.bc) << c.what;
    EXPECT_EQ(col().Pending, 0) << c.what;
    // The silent check must refuse wherever the asking one does.
    EXPECT_FALSE(colonyCanBuyProduct0(g, 0)) << c.what;
  }
}

TEST_F(BuildList, BuyingOutrightAsksThenBuysAndUnbuys) {
  buildingCostIs(35, 50);
  stored({35});
  owner().BC = 500;
  EXPECT_TRUE(colonyCanAffordToBuyProduct(g, 0));
  EXPECT_TRUE(colonyCanBuyProduct0(g, 0));
  answers = {false, true};
  ASSERT_TRUE(testedColonyBuysOutright(g, 0));
  EXPECT_EQ(owner().BC, 500);
  ASSERT_TRUE(testedColonyBuysOutright(g, 0));
  EXPECT_EQ(owner().BC, 300);
  // Pending holds the production still missing, not the 200 BC paid.
  EXPECT_EQ(col().Pending, 50);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].first, 269);
  EXPECT_FALSE(colonyCanBuyProduct0(g, 0));  // bought this turn
  // Pressed again: un-bought, the price back.
  ASSERT_TRUE(testedColonyBuysOutright(g, 0));
  EXPECT_EQ(col().Pending, 0);
  EXPECT_EQ(owner().BC, 500);
  // Taking a purchase back asks nothing, so the count stays at two.
  EXPECT_EQ(asked.size(), 2u);
}

}  // namespace
}  // namespace starmantle::game
