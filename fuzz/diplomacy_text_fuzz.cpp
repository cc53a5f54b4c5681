// Fills arbitrary statements and messages from arbitrary pair fields: the
// input's first byte picks the statement code (0..179), the second the
// listener and the third the ambassador; the next 64 bytes overwrite the
// ambassador's pair fields toward the listener; the rest is a message with
// substitution bytes decoded with arguments taken from its first bytes. Any
// record, field or text gives a text or an error, never a read outside the
// game's tables.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fake_rules_game.h"
#include "game/core/game.h"
#include "game/core/saved_game.h"
#include "game/core/state.h"
#include "game/diplomacy/texts.h"

using namespace starmantle;
using namespace starmantle::game;

namespace {

Game& textGame() {
  static std::unique_ptr<Game> g = fakeRulesGame("starmantle_diplomacy_text_fuzz", 2);
  return *g;
}

}  // namespace

// Writing the fake game takes seconds under a sanitizer: done before the
// first unit so that it never counts against a unit's timeout.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)textGame();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3 + 64) return 0;
  Game& g = textGame();
  const int code = data[0] % 180;
  const int L = data[1] & 7;
  const int A = data[2] & 7;
  const std::size_t l = static_cast<std::size_t>(L);
  save::Player saved = g.state->Players[static_cast<std::size_t>(A)];
  save::Player& a = g.state->Players[static_cast<std::size_t>(A)];
  const std::uint8_t* f = data + 3;
  auto i16 = [](const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | p[1] << 8); };
  a.Diplo67F[l] = i16(f);
  a.Diplo66F[l] = i16(f + 2);
  a.Demand[l] = i16(f + 4);
  a.Diplo7B7[l] = i16(f + 6);
  a.AllianceCall[l] = f[8];
  a.TechExchangeApp[l] = f[9];
  a.TreatyStatus[l] = f[10];
  a.TradeTreaty[l] = f[11];
  a.ResearchTreaty[l] = f[12];
  a.Diplo6E7[l] = f[13];
  a.Diplo6DF[l] = f[14];
  a.Diplo7F6[l] = f[15];
  a.TurnScratch[1][l] = f[16];
  a.TurnScratch[2][l] = f[17];
  std::copy_n(f + 18, a.RaceName.size(), a.RaceName.begin());
  std::copy_n(f + 33, a.HyperLevels.size(), a.HyperLevels.begin());
  g.settings.Data[210] = f[41] % 7;
  (void)loadDiplomacyTextMessages(g);
  (void)getDiplomacyStatement(g, code, L, A);
  const std::string message(reinterpret_cast<const char*>(data + 67), size - 67);
  auto arg = [&](std::size_t k) {
    return k < message.size() ? static_cast<int>(static_cast<std::int8_t>(message[k])) : -1;
  };
  (void)decodeTextMessage(g, message, arg(0), arg(1) * 3, arg(2) + 128, arg(3), arg(4), arg(5),
                          arg(6), 1 + (arg(7) & 0xFF));
  g.settings.Data[210] = 0;
  g.state->Players[static_cast<std::size_t>(A)] = saved;
  return 0;
}
