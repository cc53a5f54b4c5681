#pragma once

// A full galaxy for the turn bench and for tests that compare fast rules
// with straightforward ones: 8 empires, 72 stars of 5 planets, 250 colonies
// of 42 colonists and 500 ships, a third of them in flight. Variant 0 is
// the bench's regular layout; other variants scatter the stars and vary
// ranges, speeds, treaties, gates, black holes, monsters, weapons and the
// ships' places, each variant the same on every run.

#include <cstdint>
#include <memory>

#include "testkit/game/rules_game.h"

namespace starmantle::testkit {

std::unique_ptr<RulesGame> busyGalaxy(std::uint32_t variant = 0);

}  // namespace starmantle::testkit
