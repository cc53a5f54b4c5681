/*
 * Checks the JSON that toJson writes and the rules by which readOrders takes or refuses input. The
 * view tests look at nulls, empty arrays and key order. The orders tests parse short JSON texts
 * and check either the fields read or the error that comes back.
 */
#include "playview/playview.h"

#include <gtest/gtest.h>

namespace starmantle::playview {
namespace {

using json = nlohmann::ordered_json;

TEST(ViewJson, EmptyListsAreNullButTheListedOnesAreArrays) {
  View v;
  // One default colony is needed to have an object whose own empty lists can be checked.
  v.Colonies.push_back({});
  // Const matters here: indexing a missing key of a non-const json inserts a null, and the nullptr
  // checks would pass without the key.
  const json out = toJson(v);
  EXPECT_EQ(out["designs"], nullptr);
  EXPECT_EQ(out["players"], nullptr);
  EXPECT_EQ(out["ships"], nullptr);
  EXPECT_EQ(out["me"]["field_status"], nullptr);
  EXPECT_EQ(out["me"]["research_options"], json::array());
  EXPECT_EQ(out["colonies"][0]["queue"], nullptr);
  EXPECT_EQ(out["colonies"][0]["buildings"], json::array());
  EXPECT_EQ(out["colonies"][0]["can_build"], json::array());
  std::vector<std::string> keys;
  for (const auto& [k, _] : out.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"setup", "me", "designs", "players", "stars", "planets",
                                            "colonies", "ships"}));
}

TEST(ViewJson, AShipCarriesItsDesignInTableOrder) {
  View v;
  Ship s;
  s.ID = 3;
  s.Dest = 2;
  s.Design.Weapons = 4;
  s.ETA = 1;
  v.Ships.push_back(s);
  // Comparing the dumped text fixes key order, nesting and the -1 default of At in one go.
  EXPECT_EQ(toJson(v)["ships"].dump(),
            R"([{"id":3,"status":0,"x":0,"y":0,"at":-1,"dest":2,"can_order":false,)"
            R"("experience":0,"design":{"size":0,"type":0,"shield":0,"drive":0,"computer":0,)"
            R"("armor":0,"weapons":4,"combat_speed":0,"cost":0},"eta":1}])");
}

TEST(Orders, ReadLeniently) {
  const json in = json::parse(R"({
    "RESEARCH": [7, 3], "Queue": {"10": [-2, 5], "9": null}, "jobs": {"1": [2]},
    "feed": true, "dest": {"4": 2, "5": null}, "unknown": {"x": 1}
  })");
  const Result<Orders> o = readOrders(in);
  ASSERT_TRUE(o) << o.error().text();
  EXPECT_EQ(o->Research, (std::vector<int>{7, 3}));
  ASSERT_EQ(o->Queue.size(), 1u) << "a null entry is no entry";
  EXPECT_EQ(o->Queue[0].first, "10");
  EXPECT_EQ(o->Queue[0].second, (std::vector<int>{-2, 5}));
  ASSERT_EQ(o->Jobs.size(), 1u);
  EXPECT_EQ(o->Jobs[0].second, (std::array<int, 2>{2, 0})) << "a missing worker count is 0";
  EXPECT_TRUE(o->Feed);
  ASSERT_EQ(o->Dest.size(), 1u);
  EXPECT_EQ(o->Dest[0], (std::pair<std::string, int>{"4", 2}));

  const Result<Orders> none = readOrders(json::parse(R"({"research": null, "feed": null})"));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->Research.empty());
  EXPECT_FALSE(none->Feed);
}

// Each body breaks one rule. 4294967296 is 2^32 and fails in the unsigned branch of whole;
// -2147483649 is one below the smallest int and fails in the signed branch.
TEST(Orders, WrongTypesAreTheError) {
  const char* bodies[] = {
      R"([1])",
      R"({"research": 3})",
      R"({"research": [1.5]})",
      R"({"research": ["3"]})",
      R"({"research": [4294967296]})",
      R"({"queue": [1]})",
      R"({"queue": {"0": 5}})",
      R"({"jobs": {"0": {"f": 1}}})",
      R"({"feed": 1})",
      R"({"dest": {"0": "Aldera"}})",
      R"({"dest": {"0": -2147483649}})",
  };
  for (const char* body : bodies) {
    const Result<Orders> o = readOrders(json::parse(body));
    ASSERT_FALSE(o) << body;
    EXPECT_TRUE(o.error().text().starts_with("orders: ")) << o.error().text();
  }
}

TEST(Orders, KeysMatchThroughTheGivenTest) {
  const KeyMatch exact = [](std::string_view key, std::string_view name) { return key == name; };
  const Result<Orders> o = readOrders(json::parse(R"({"Feed": true})"), exact);
  ASSERT_TRUE(o);
  // Under the exact test "Feed" is just an unknown key, so it is ignored without an error and the
  // default stays.
  EXPECT_FALSE(o->Feed);
}

}  // namespace
}  // namespace starmantle::playview
