// What follows the human's answer in an audience, without the screen.
#include <gtest/gtest.h>

#include "game/diplomacy/audience.h"
#include "game/diplomacy/talk_fixture_test.h"

namespace starmantle::game {
namespace {

class AudienceRules : public TalkTest {};

// Each answer must leave the same bias on both sides, the computer's toward the human and the
// human's toward the computer. The two rows with personality 4 differ only in broken: a refusal
// turns bias 6 into -1 with the flag set and leaves it at 6 without.
TEST_F(AudienceRules, TheBiasAfterAnAnswer) {
  const struct {
    int personality, bias;
    bool accepted;
    int broken;  // Diplo727 toward the human
    int after;
  } cases[] = {
      {2, 6, false, 0, 3},  {2, -4, true, 0, 1},  {0, 6, false, 0, -1}, {0, -4, true, 0, -3},
      {2, 0, false, 0, -1}, {4, 6, false, 1, -1}, {4, 6, false, 0, 6},  {5, 6, false, 0, 5},
      {6, 6, false, 0, 6},  {6, -4, true, 0, -4}, {3, 2, true, 0, 3},
  };
  for (const auto& c : cases) {
    human(0);
    P(1).Personality = static_cast<std::uint8_t>(c.personality);
    P(1).HumanBias[0] = static_cast<std::int16_t>(c.bias);
    P(1).Diplo727[0] = static_cast<std::uint8_t>(c.broken);
    npcProposalRejectionAccept(g, 1, 0, c.accepted);
    EXPECT_EQ(P(1).HumanBias[0], c.after) << c.personality << " " << c.bias << " " << c.accepted;
    EXPECT_EQ(P(0).HumanBias[1], c.after);
  }
}

TEST_F(AudienceRules, AnAcceptedDemandRaisesTheRelationByOneDraw) {
  // Asks for a seed under which Random(13) gives 5, so the expected rise doesn't hang on chance.
  const std::uint32_t seed = seedWhere([](random::Source& r) { return r.Random(13) == 5; });
  P(1).DemandState[0] = 3;
  P(0).DemandState[1] = 2;
  // The computer empire's relation toward the human moves (the human acts).
  acceptedNpcDemandResolution(g, 0, 1);
  EXPECT_GT(R(1, 0), 0);
  EXPECT_EQ(P(1).DemandState[0], 0);
  EXPECT_EQ(P(0).DemandState[1], 0);
  EXPECT_GE(drawsSince(seed), 1);
}

// Two gifts in a row show the order. With an application set the money stays put; once that field
// is cleared, the 300 BC arrive in full although the giver holds 200, and his treasury stops at 0.
TEST_F(AudienceRules, AGiftIsTheFirstProposalFieldSet) {
  P(1).Diplo7B7.fill(-1);
  P(1).Demand[0] = 300;
  P(1).BC = 200;
  P(0).BC = 0;
  P(1).TurnScratch[2][0] = 9;
  npcGiveGift(g, 1, 0);
  // The application goes first; the money stays.
  EXPECT_EQ(P(0).AppStatus[9], 3);
  EXPECT_EQ(P(0).BC, 0);
  P(1).TurnScratch[2][0] = 0;
  npcGiveGift(g, 1, 0);
  EXPECT_EQ(P(0).BC, 300);
  EXPECT_EQ(P(1).BC, 0);
}

}  // namespace
}  // namespace starmantle::game
