/*
 * Checks the queue colour rule on a plain array, then through a Game before and after its queue is
 * filled.
 */
#include "game/core/callbacks.h"

#include <gtest/gtest.h>

#include "game/colony/buildq_state.h"
#include "game/core/game.h"

namespace starmantle::game {
namespace {

TEST(Callbacks, QueueColourMarksProductsInTheQueue) {
  // 5 stands twice and the negative codes once; 7 and -3 are absent and must get the other
  // colours.
  const std::array<std::int16_t, 7> queue{5, -2, 5, -101, -1, -1, -1};
  struct Case {
    int code;
    std::uint32_t colours;
  };
  for (const Case& c :
       {Case{-2, kQueuedColours}, Case{5, kQueuedColours},  // once, twice
        Case{-101, kQueuedColours}, Case{7, kUnqueuedColours}, Case{-3, kUnqueuedColours}}) {
    EXPECT_EQ(bqQueueColor(queue, c.code), c.colours) << c.code;
  }
  Game g;
  EXPECT_EQ(bqQueueColor(g, 5), kUnqueuedColours) << "an empty queue";
  g.bq->cur = queue;
  EXPECT_EQ(bqQueueColor(g, 5), kQueuedColours);
}

}  // namespace
}  // namespace starmantle::game
