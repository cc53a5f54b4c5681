#include "game/core/msg_text.h"

#include <gtest/gtest.h>

namespace starmantle::game {
namespace {

template <std::size_t N>
void setName(std::array<std::uint8_t, N>& a, std::string_view s) {
  a.fill(0);
  std::copy(s.begin(), s.end(), a.begin());
}

class MsgText : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 150; ++i) t.report.push_back("R" + std::to_string(i));
    t.techName = [](int n) -> Result<std::string> { return "tech" + std::to_string(n); };
    t.hullName = [](int n) -> Result<std::string> { return "hull" + std::to_string(n); };
    t.techAppName = [](int n) -> Result<std::string> { return "app" + std::to_string(n); };
    t.planetName = [](int p) { return "planet" + std::to_string(p); };
    t.eStr = [](int n) { return n == 45 ? std::string("%s %s") : "E" + std::to_string(n); };
    t.rulText = [](int n) -> Result<std::string> { return "rul" + std::to_string(n); };
    t.tradeGoods = [] { return std::string("Trade Goods"); };
    s.NumPlayers = 3;
    s.NumStars = 10;
    setName(s.Players[1].EmperorName, "Anna");
    setName(s.Players[2].EmperorName, "Boris");
    setName(s.Players[2].RaceName, "Ormish");
    setName(s.Leaders[6].Name, "Vell");
    setName(s.Ships[20].Design.Name, "Lancer");
    setName(s.Stars[4].Name, "Gesh");
  }
  MsgRecord msg(std::initializer_list<std::uint8_t> bytes) {
    MsgRecord m{};
    std::copy(bytes.begin(), bytes.end(), m.begin());
    return m;
  }
  std::string text(const MsgRecord& m) {
    auto r = sprintfMsg(t, s, m);
    return r ? *r : "error: " + r.error().text();
  }
  MsgTextSources t;
  State s;
};

TEST_F(MsgText, KindsAndTheirStrings) {
  t.report[118] = "one 100%%";
  t.report[119] = "%d turns";
  t.report[122] = "%d ship at %s";
  t.report[123] = "%d ships at %s";
  t.report[139] = "hold";
  t.report[142] = " (%d)";
  t.report[126] = "%s|%s|%s";
  t.report[124] = "self";
  t.report[125] = "by %s";
  t.report[127] = "other %s";
  t.report[95] = "%s,%d";  // C(25)
  t.report[120] = "at %s";
  struct Case {
    std::string name;
    MsgRecord m;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"11 once", msg({11, 0, 1, 0}), "one 100%"},
      {"11 more", msg({11, 0, 3, 0}), "3 turns"},
      {"14 one", msg({14, 0, 4, 0, 1, 0, 0}), "1 ship at Gesh  hold"},
      {"14 many", msg({14, 0, 4, 0, 2, 0, 5}), "2 ships at Gesh  hold (5)"},
      {"15 human", msg({15, 0, 1, 2, 6, 0}), "Vell|Anna|by Boris"},
      {"15 other", msg({15, 0, 1, 1, 6, 2}), "other self"},
      {"12", msg({12, 0, 4}), "at Gesh"},
      {"colony 4", msg({0, 0, 3, 4, 0, 7}), "planet3,7"},
      {"colony planet 300", msg({0, 0, 44, 4, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}),
       "planet300,7"},
      {"unset kind", msg({3}), ""},
      {"unset kind 23", msg({23}), ""},
      {"ship outside", msg({5, 0, 1, 0, 0xF4, 0x01, 0xFF}), "error: message: ship 500"},
      {"star outside", msg({12, 0, 80}), "error: message: star 80"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(c.m), c.want) << c.name;

  t.language = 4;
  EXPECT_EQ(text(msg({15, 0, 1, 2, 6, 0})), "Vell|by Boris|Anna");
  t.report.resize(149);
  EXPECT_EQ(text(msg({8})), "error: rstring: 149 strings");
}

TEST_F(MsgText, ProductNames) {
  s.Ships[20].Status = 4;
  struct Case {
    int code;
    std::string want;
  };
  const std::vector<Case> cases = {
      {-37, "Trade Goods"},
      {5, "tech300"},
      {0, "E12"},
      {-9, "E12"},
      {-17, "E405"},
      {49, "error: Option_String_(49) returns -1"},
      {-120, "E445 Lancer"},
      {-14, "error: Option_String_(-14) returns -1"},
      {-56, "error: Option_String_(-56) returns -1"},
  };
  for (const auto& c : cases) {
    auto r = productName(t, s, c.code);
    EXPECT_EQ(r ? *r : "error: " + r.error().text(), c.want) << c.code;
  }
  s.Ships[20].Status = 0;
  EXPECT_EQ(*productName(t, s, -120), "Lancer");
  setName(s.Players[2].Designs[3].Name, "Warden");
  s.Colonies[9].Owner = 2;
  t.colonyHandle = 9;
  EXPECT_EQ(*optionString(t, s, -53), "Warden");
}

}  // namespace
}  // namespace starmantle::game
