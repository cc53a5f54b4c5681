// The score and the score cheat's box.
#include "game/report/score.h"

#include <algorithm>
#include <array>

#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/galaxy/main_screen_state.h"
#include "game/newgame/generation.h"
#include "game/newgame/services.h"
#include "game/report/services.h"
#include "lbx/archive.h"

namespace starmantle::game {
namespace {

// Works out an empire's score as a sum of terms scaled by a percentage. calculateHiScores fills
// the terms and their total from the game state, then asks playerScoreModifier for the percentage,
// which comes from the race picks of the empire in modifierPlayer and not necessarily from the
// scored one. doCalculateHiScore sets that field through hiScoreModifierPlayer before the sum, and
// scoreCheat shows its result for the human player in a box. The fixed tables and texts are read
// from the executable's image and a game archive, so an archive error passes up through the
// callers.
constexpr std::uint32_t kStartingPicks = 0x178513;
constexpr std::uint32_t kRaceStufArchive = 0x178EFC;
constexpr std::uint32_t kScoreFormat = 0x179731;  // "Current score for %s is %d"
constexpr int kCostEntry = 6;
constexpr int kCentralStarApp = 62;  // known: four picks more
constexpr int kModifierShip = 104;

}  // namespace

// Turns the picks into levels and toggles, prices them with the archive's cost table and pays 10
// percent for each pick left over. With 2 picks left the result is 120, and with application 62
// known as well it is 100 + 10 * (2 + 4) = 160.
Result<std::int16_t> playerScoreModifier(Game& g, int player) {
  const std::string name = archiveName(g, kRaceStufArchive);
  auto a = archive(g, name);
  if (!a) return fail(a.error());
  auto costs = (*a)->Entry(kCostEntry);
  if (!costs) return fail(wrap(name, costs.error()));
  std::vector<std::int8_t> table(costs->begin(), costs->end());
  const Player& p = g.state->player(player);
  std::array<std::int8_t, 31> picks{};
  std::copy(p.Picks.begin(), p.Picks.end(), picks.begin());
  const auto flags = convertPlayerToFlagsEM(g, picks);
  std::array<std::int16_t, 10> levels{};
  std::copy_n(flags.begin(), 10, levels.begin());
  // The flags split into ten levels at 0..9 and 22 toggles at 10..31, which together use up the 32
  // entries.
  int left = calculatePicks(g.exe->i8(kStartingPicks), table, levels,
                            std::span<const std::int16_t, 22>(flags.data() + 10, 22))
                 .left;
  // Added before the test for zero, so the bonus first makes good any overspending: 3 picks over
  // become 1 left, or 110.
  if (p.AppStatus[kCentralStarApp] == 3) left += 4;
  return static_cast<std::int16_t>(left <= 0 ? 100 : 100 + 10 * left);
}

Result<void> calculateHiScores(Game& g, int player, hiScore& r) {
  const State& s = *g.state;
  const Player& p = s.player(player);
  const int players = std::clamp<int>(s.NumPlayers, 0, kMaxPlayers);
  int eliminated = 0;
  // An entry counts once whatever its non-zero value, and entries from NumPlayers on are ignored.
  for (int i = 0; i < players; ++i) eliminated += p.Eliminations[static_cast<std::size_t>(i)] != 0;
  r.eliminated = static_cast<std::int16_t>(eliminated);
  r.elimination = static_cast<std::int16_t>(50 * eliminated);
  int fields = static_cast<int>(std::count(p.FieldStatus.begin(), p.FieldStatus.end(), 3));
  int hyper = static_cast<int>(std::count_if(p.HyperLevels.begin(), p.HyperLevels.end(),
                                             [](std::uint8_t l) { return l != 0; }));
  r.tech = static_cast<std::int16_t>(3 * fields + 5 * hyper);
  r.veydres = p.CapturedVeydres != 0 ? 250 : 0;
  r.kyrse = p.CapturedKyrse != 0 ? 100 : 0;
  r.council = p.WonCouncil != 0 ? 100 : 0;
  r.capturedPop = p.CapturedColonists;
  // The galaxy size plus one is an int: size 255 must not wrap to a zero
  // divisor.
  const int size = g.settings.GalaxySize();
  // The signed 16-bit count is read as unsigned, so -1 stands for 65535. Division drops the
  // remainder: 7 captured at size 2 give 14 / 3 = 4.
  r.captured = static_cast<std::int16_t>(static_cast<std::uint16_t>(p.CapturedColonists) * 2u /
                                         static_cast<unsigned>(size + 1));
  int pop = 0;
  const int colonies = std::clamp<int>(s.NumColonies, 0, kMaxColonies);
  for (int c = 0; c < colonies; ++c) {
    const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    if (col.Owner == player) pop += col.PopCount;
  }
  r.pop = r.popScore = static_cast<std::int16_t>(pop);
  const auto turns = static_cast<std::int16_t>(s.Stardate - 35000);
  // Larger galaxies and more players allow more turns: size 2 with 4 players after 150 turns gives
  // 140 * 4 - 150 = 410. The bonus goes negative in a long game, but an empire without population
  // gets 0 either way.
  r.time = r.pop == 0 ? 0 : static_cast<std::int16_t>((20 * size + 100) * s.NumPlayers - turns);
  r.total = static_cast<std::int16_t>(r.time + r.elimination + r.tech + r.veydres + r.kyrse +
                                      r.council + r.captured + r.popScore);
  auto m = playerScoreModifier(g, r.modifierPlayer);
  if (!m) return fail(m.error());
  r.modifier = *m;
  // Adding 50 rounds a positive score to the nearest: 301 at 110 is 33160 / 100 = 331. Division
  // truncates towards zero, so -3 at 100 is -250 / 100 = -2.
  r.final_ = static_cast<std::int16_t>((r.modifier * r.total + 50) / 100);
  return {};
}

std::uint8_t hiScoreModifierPlayer(Game& g) {
  const State& s = *g.state;
  // The count is tested first because slot 104 is in use only from 105 ships on; what a slot past
  // the count holds must not decide.
  return s.NumShips >= kModifierShip + 1 && s.Ships[kModifierShip].Status >= 3 ? 1 : 0;
}

Result<std::int16_t> doCalculateHiScore(Game& g, int player) {
  hiScore r;
  // Has to come before calculateHiScores, which reads the field; otherwise the default, empire 0,
  // would supply the modifier.
  r.modifierPlayer = hiScoreModifierPlayer(g);
  if (auto e = calculateHiScores(g, player, r); !e) return fail(e.error());
  return r.final_;
}

Result<void> scoreCheat(Game& g) {
  const State& s = *g.state;
  auto score = doCalculateHiScore(g, s.PlayerNum);
  if (!score) return fail(score.error());
  const std::string text =
      cSprintf(cFormat(g.exe->cstring(kScoreFormat)),
               {save::CString(s.player(s.PlayerNum).EmperorName), std::int64_t{*score}});
  if (auto r = userBox(g, g.ms->drawToBack, text, 0); !r) return fail(r.error());
  return {};
}

}  // namespace starmantle::game
