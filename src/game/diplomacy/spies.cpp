// Espionage: turn step Resolve_Spies_ and the spy bytes.
#include "game/diplomacy/spies.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <vector>

#include "game/ai/arena.h"
#include "game/ai/fleets.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/diplomacy/relations.h"
#include "game/galaxy/moveorders.h"
#include "game/turn/random_helpers.h"
#include "game/turn/rules_common.h"
#include "game/turn/tech.h"
#include "game/turn/turn_buildings.h"
#include "game/turn/turn_msgs.h"

namespace starmantle::game {
namespace {

// Each spy byte holds a count in its low six bits and a mission in the top two: 0x85 is 5 spies on
// mission 2. The mask therefore doubles as the largest count, 63.
constexpr int kSpyCount = 0x3F;
// Offset of the table in the executable image, which governmentSecurity reads through g.exe.
constexpr std::uint32_t kGovernmentSecurity = 0x100A36;  // signed byte per government 0..7
constexpr int kAnomalyEvent = 25;
constexpr int kLastLeader = 66;
constexpr int kStealableApps = 204;
constexpr int kBuildings = 49;
constexpr int kReportSlots = 50;
constexpr int kReportSize = 19;

// Leader skill bits.
constexpr std::uint32_t kAssassin = 0x2;
constexpr std::uint32_t kSpying = 0x4000;
constexpr std::uint32_t kSpyingExpert = 0x8000;
constexpr std::uint32_t kSecurity = 0x10000;
constexpr std::uint32_t kSecurityExpert = 0x20000;

// Turn message kinds.
constexpr int kMsgSpyCaught = 10;
constexpr int kMsgAgentsKilled = 11;
constexpr int kMsgAssassination = 15;

// Spies[entry] of an owner are the spies it has placed on empire entry; the entry of the owner
// itself counts the agents that guard it at home.
std::uint8_t& spyByte(State& s, int owner, int entry) { return pr(s, owner).Spies[ux(entry)]; }

// The pairs hold the spy bonus first and the agent bonus second. resolveSpies fills them before
// anything in the turn step reads them, and they then stay as they are even if a theft brings an
// empire new technology.
std::int16_t agentBonus(Game& g, int p) { return spyRec(g).spyBonus[ux(p)][1]; }
std::int16_t spyBonus(Game& g, int p) { return spyRec(g).spyBonus[ux(p)][0]; }

MsgRecord message(int kind) {
  MsgRecord m{};
  m[0] = static_cast<std::uint8_t>(kind);
  return m;
}

// The research cost of an application's field; 0 for field 0 or none.
std::int32_t appWorth(Game& g, int app) {
  const int field = techAppFieldOf(g, app);
  return field <= 0 ? 0 : techFieldCost(g, field);
}

int governmentSecurity(Game& g, int government) {
  if (government < 0 || government > 7) {
    logOnce(g, fmt::format("Compute_Spy_Bonuses_: government {} has no security value; 0 serves",
                           government));
    return 0;
  }
  return g.exe->i8(kGovernmentSecurity + static_cast<std::uint32_t>(government));
}

// The applications 8w to 8w + 7 an empire knows (status 3), the high bit
// of byte i set for application 8w + i; of the last word only those below
// kStealableApps.
constexpr int kAppWords = (kStealableApps + 7) / 8;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
// appsKnownIn reads whole words, 26 * 8 = 208 bytes for 204 applications, so the status array must
// reach that far.
static_assert(kAppWords * 8 <= std::tuple_size_v<decltype(save::Player::AppStatus)>);
// The byte of application 8w + i has to land in bits 8i to 8i + 7 of the word, which is what turns
// a bit position back into an application number.
static_assert(std::endian::native == std::endian::little);

std::uint64_t appsKnownIn(const save::Player& p, int w) {
  std::uint64_t bytes;
  std::memcpy(&bytes, p.AppStatus.data() + 8 * w, 8);
  const std::uint64_t x = bytes ^ 0x0303030303030303ull;  // 0 where the status is 3
  // Finds the zero bytes of x without a carry between bytes. Adding 0x7F to the low seven bits
  // sets the high bit unless they are all 0, and x itself covers the high bit. Status 3 gives 0,
  // then 0x7F, and inverted 0x80; status 1 gives 2, then 0x81, and inverted 0.
  const std::uint64_t zero = ~(((x & ~kHighBits) + ~kHighBits) | x) & kHighBits;
  // For the last word, w = 25, past is 4 and the mask keeps bytes 0 to 3, applications 200 to 203.
  const int past = 8 * (w + 1) - kStealableApps;
  return past > 0 ? zero & (kHighBits >> (8 * past)) : zero;
}

// The applications each empire knows, as appsKnownIn gives them, read on
// first use: the computer empires' allocations, one after another, change
// none of them.
class knownApps {
 public:
  // Holds a reference, so the state must outlive the object, and no application status may change
  // between the first read and the last use.
  explicit knownApps(const State& s) : s_(s) {}
  const std::array<std::uint64_t, kAppWords>& of(int p) {
    std::array<std::uint64_t, kAppWords>& k = words_[ux(p)];
    // words_ starts uninitialised; bit p of read_ tells whether the row of empire p has been
    // filled.
    if (!(read_ >> p & 1)) {
      const save::Player& pl = s_.Players[ux(p)];
      for (int w = 0; w < kAppWords; ++w) k[static_cast<std::size_t>(w)] = appsKnownIn(pl, w);
      read_ |= 1u << p;
    }
    return k;
  }

 private:
  const State& s_;
  std::array<std::array<std::uint64_t, kAppWords>, kMaxPlayers> words_;
  std::uint32_t read_ = 0;
};

void allocateAISpiesWith(Game& g, int A, knownApps& known);

// The two reports of a success: kind 1 for the acting empire, kind 2 for
// the victim, each marked stale once stored.
void addSpyReports(Game& g, int actor, int victim, int blamed, int subKind, int arg6, int arg7) {
  std::array<std::uint8_t, kReportSize> r{};
  r[0] = 1;
  r[1] = static_cast<std::uint8_t>(actor);
  r[2] = static_cast<std::uint8_t>(actor >> 8);
  r[3] = static_cast<std::uint8_t>(subKind);
  // The acting empire's report names another empire only if one was framed; 255 means that the act
  // was laid at its own door.
  r[4] = static_cast<std::uint8_t>(blamed == actor ? 255 : blamed);
  r[5] = static_cast<std::uint8_t>(victim);
  r[6] = static_cast<std::uint8_t>(arg6);
  r[7] = static_cast<std::uint8_t>(arg7);
  if (const int slot = addReport(*g.state, r); slot >= 0) markStaleReport(g, slot);
  // The second report reuses the array, so bytes 3, 6 and 7 carry over. It names the blamed empire
  // and not the actor, which keeps a framing hidden from the victim. Byte 5, the victim before,
  // now holds the high byte of blamed.
  r[0] = 2;
  r[1] = static_cast<std::uint8_t>(victim);
  r[2] = static_cast<std::uint8_t>(victim >> 8);
  r[4] = static_cast<std::uint8_t>(blamed);
  r[5] = static_cast<std::uint8_t>(blamed >> 8);
  if (const int slot = addReport(*g.state, r); slot >= 0) markStaleReport(g, slot);
}

}  // namespace

int theirSpyNumber(const State& s, int owner, int entry) {
  return s.Players[ux(owner)].Spies[ux(entry)] & kSpyCount;
}

// Keeps the mission bits. The count is masked, not clamped, so 64 would be stored as 0; callers
// have to cap it at 63 first.
void setTheirSpyNumber(State& s, int owner, int entry, int n) {
  std::uint8_t& b = spyByte(s, owner, entry);
  b = static_cast<std::uint8_t>((b & ~kSpyCount) | (n & kSpyCount));
}

int theirSpyMission(const State& s, int owner, int entry) {
  return s.Players[ux(owner)].Spies[ux(entry)] >> 6;
}

// Changes the top two bits only, so count and mission can be set in either order.
void setTheirSpyMission(State& s, int owner, int entry, int mission) {
  std::uint8_t& b = spyByte(s, owner, entry);
  b = static_cast<std::uint8_t>((b & kSpyCount) | (mission & 3) << 6);
}

spyRecord& spyRec(Game& g) {
  if (!g.spy) g.spy = newRecord<spyRecord>();
  return *g.spy;
}

// Each further spy adds less: two points up to the fifth, one up to the tenth, then one for every
// two spies. So 5 give 10, 10 give 15 and 12 give 16.
int nSpiesBonus(int n) {
  if (n <= 5) return 2 * n;
  if (n <= 10) return n + 5;
  return (n - 10) / 2 + 15;
}

int techSpyBonus(Game& g, int p) {
  const State& s = *g.state;
  int b = 0;
  for (int app : {43, 114, 147, 173})
    if (knowsApp(s, p, app)) b += 10;
  if (knowsApp(s, p, 182)) b += 5;
  return b;
}

// Technology and picks count alike for spies and agents; the government counts for agents alone.
// Of the leaders only the best value for each side is used, so several spymasters do not add up.
spyBonuses computeSpyBonuses(Game& g, int p) {
  const State& s = *g.state;
  const save::Player& pl = s.Players[ux(p)];
  const int base = techSpyBonus(g, p) + pl.Picks[9] + 10 * pl.Picks[25];
  int spying = 0;
  int security = 0;
  for (int l = kLastLeader; l >= 0; --l) {
    const Leader& ld = s.Leaders[static_cast<std::size_t>(l)];
    if (ld.Owner != p || ld.Status >= 3) continue;
    // A leader of type 1 who has arrived at a star with the anomaly event contributes nothing.
    if (ld.Type == 1 && ld.Status == 1 && ld.ETA == 0 && eventAtStar(s, kAnomalyEvent, ld.Location))
      continue;
    const int level = ownedOfficerLevel(s, l);
    const std::uint32_t k = ld.CommonSkills;
    // The expert skill replaces the ordinary one. At level 3 spying gives 12 instead of 8, and
    // security 9 instead of 6.
    const int spy = (k & kSpyingExpert) ? 3 * level + 3 : (k & kSpying) ? 2 * level + 2 : 0;
    const int sec = (k & kSecurityExpert) ? 3 * level : (k & kSecurity) ? 2 * level : 0;
    spying = std::max(spying, spy);
    security = std::max(security, sec);
  }
  return {static_cast<std::int16_t>(base + spying),
          static_cast<std::int16_t>(base + security + governmentSecurity(g, pl.Picks[0]))};
}

// Returns the slot, or -1 when all 50 are taken, in which case the report is dropped and the count
// stays.
int addReport(State& s, std::span<const std::uint8_t, 19> report) {
  if (s.NReports < 0 || s.NReports >= kReportSlots) return -1;
  const int slot = s.NReports++;
  std::copy(report.begin(), report.end(),
            s.Reports.begin() + static_cast<std::ptrdiff_t>(kReportSize * slot));
  return slot;
}

// Marks byte 1 and bytes 6 to 17 of the 18-byte message, those that leaderAssassinates does not
// fill.
void markStaleMsg(Game& g, int slot) {
  g.stale.push_back({"msgs", 18 * slot + 1, 1});
  g.stale.push_back({"msgs", 18 * slot + 6, 12});
}

// Marks bytes 8 to 18, which addSpyReports leaves unfilled.
void markStaleReport(Game& g, int slot) {
  g.stale.push_back({"reports", kReportSize * slot + 8, 11});
}

// The order matters. Assassins thin out the spies before anyone counts them, the bonuses must
// exist before allocation and missions use them, and every computer empire has placed its spies
// before the first mission is resolved. The cache of known applications serves the allocations
// only, since thefts change what it holds.
void resolveSpies(Game& g) {
  State& s = *g.state;
  resolveAssassins(g);
  std::vector<std::uint8_t> list;
  for (int i = numPlayersOf(s) - 1; i >= 0; --i) {
    if (isOut(s, i)) continue;
    list.push_back(static_cast<std::uint8_t>(i));
    const spyBonuses b = computeSpyBonuses(g, i);
    spyRec(g).spyBonus[ux(i)] = {b.spy, b.agent};
  }
  shuffleChar(s.Random, list);
  knownApps known(s);
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (!isHuman(s, *it)) allocateAISpiesWith(g, *it, known);
  shuffleChar(s.Random, list);
  for (auto it = list.rbegin(); it != list.rend(); ++it) resolvePlayerSpies(g, *it);
}

void resolveAssassins(Game& g) {
  State& s = *g.state;
  for (int l = kLastLeader; l >= 0; --l) {
    const Leader& ld = s.Leaders[static_cast<std::size_t>(l)];
    if (ld.Owner == -1 || (ld.Status != 0 && ld.Status != 1) || !(ld.CommonSkills & kAssassin))
      continue;
    if (ld.Owner < 0 || ld.Owner >= kMaxPlayers) {
      logOnce(g, fmt::format("Resolve_Assassins_: leader {} of empire {} skipped", l, ld.Owner));
      continue;
    }
    // A leader of level 2 has a chance of 9 in 100.
    const int chance = 3 * ownedOfficerLevel(s, l) + 3;
    if (chance >= draw(s, 100)) leaderAssassinates(g, l);
  }
}

// Foreign spies placed on the leader's empire come first; agents of empires it spies on are
// considered only until such a spy turns up. Within each group every person is equally likely:
// with 3 spies, then 1 of the next empire, the first pick is certain and the second replaces it
// with a chance of 1 in 4.
void leaderAssassinates(Game& g, int l) {
  State& s = *g.state;
  const int O = s.Leaders[static_cast<std::size_t>(l)].Owner;
  int foreign = 0;
  int home = 0;
  int victim = -1;
  int entry = -1;
  for (int i = numPlayersOf(s) - 1; i >= 0; --i) {
    if (i == O || isOut(s, i)) continue;
    const int f = theirSpyNumber(s, i, O);
    if (f > 0) {
      foreign += f;
      if (draw(s, foreign) <= f) victim = i, entry = O;
    } else if (foreign == 0 && theirSpyNumber(s, O, i) > 0) {
      const int agents = theirSpyNumber(s, i, i);
      if (agents <= 0) continue;
      home += agents;
      if (draw(s, home) <= agents) victim = i, entry = i;
    }
  }
  if (victim == -1) return;
  MsgRecord m = message(kMsgAssassination);
  m[2] = static_cast<std::uint8_t>(victim);
  m[3] = static_cast<std::uint8_t>(entry);
  m[4] = static_cast<std::uint8_t>(l);
  m[5] = static_cast<std::uint8_t>(O);
  for (int to : {O, victim}) {
    const int slot = addMsg(g, to, m);
    if (slot >= 0 && slot < 100) markStaleMsg(g, slot);
  }
  // The entry was chosen only with a count above 0, so the subtraction cannot wrap the six bits.
  setTheirSpyNumber(s, victim, entry, theirSpyNumber(s, victim, entry) - 1);
}

void allocateAISpies(Game& g, int A) {
  knownApps known(*g.state);
  allocateAISpiesWith(g, A, known);
}

namespace {

// Recalls all spies of A, agents included, into n, keeps some at home as agents and spreads the
// rest by weight over the empires worth stealing from. The spy bonuses must already be in spyRec.
void allocateAISpiesWith(Game& g, int A, knownApps& known) {
  State& s = *g.state;
  const int difficulty = g.settings.Difficulty();
  if (isOut(s, A) || difficulty == 0) return;
  const int players = numPlayersOf(s);
  const save::Player& pa = s.Players[ux(A)];
  int n = 0;
  int humanMax = 0;
  int computerMax = 0;
  for (int i = players - 1; i >= 0; --i) {
    n += theirSpyNumber(s, A, i);
    setTheirSpyNumber(s, A, i, 0);
    if (i == A) continue;
    const int theirs = theirSpyNumber(s, i, A);
    if (theirs <= 0) continue;
    // Both maxima are the largest group a single empire has placed on A, not sums.
    int& most = isHuman(s, i) ? humanMax : computerMax;
    most = std::max(most, theirs);
  }
  if (n == 0) {
    const std::int16_t contacts =
        g.ai ? static_cast<std::int16_t>(g.ai->u16(playerInfoAt(A) + 10)) : 0;
    // An empire without spies may gain its first one here, at difficulty 2 or higher. The
    // conditions short-circuit, so how many draws are taken depends on the earlier ones;
    // reordering them changes the random sequence.
    if (contacts > 0 && s.Stardate > 35030) {
      const bool spying = pa.Picks[9] > 0;
      switch (difficulty) {
        case 2:
          if ((pa.Objective == 0 && draw(s, 13) == 1) || (spying && draw(s, 13) == 1)) n = 1;
          break;
        case 3:
          if ((pa.Objective == 0 && draw(s, 7) == 1) || draw(s, 25) == 1 ||
              (spying && draw(s, 6) == 1))
            n = 1;
          break;
        case 4:
          // The classic test is already decided here; its draws are still
          // taken.
          n = 1;
          if (pa.Objective != 0) draw(s, 8);
          if (spying) draw(s, 1);
          break;
        default:
          break;
      }
    }
    if (n == 0) return;
  }
  // The agents are to match the largest hostile group; from difficulty 3 on only human spies
  // count. With 8 spies, a human group of 2 and a computer group of 5, difficulty 2 keeps 5 at
  // home and difficulty 3 keeps 2. A negative spy bonus keeps everyone home, up to 63.
  const int target = difficulty <= 2 ? std::max(humanMax, computerMax) : humanMax;
  const int agents = std::min(spyBonus(g, A) < 0 ? n : std::min(n, target), kSpyCount);
  setTheirSpyNumber(s, A, A, agents);
  if (n <= agents) return;

  std::uint32_t r = static_cast<std::uint32_t>(n - agents);
  std::array<std::uint32_t, 8> weights{};
  // What an application would bring A is the same whoever it is taken
  // from: worked out once, when a first empire weighed knows it. One that A
  // knows already brings nothing.
  std::array<std::int64_t, kStealableApps> worthToA;
  worthToA.fill(-1);
  // The applications are looked at eight at a time: those j knows and A
  // does not, in order.
  std::array<std::uint64_t, kAppWords> newToA;
  for (int w = 0; w < kAppWords; ++w)
    newToA[static_cast<std::size_t>(w)] = ~known.of(A)[static_cast<std::size_t>(w)] & kHighBits;
  for (int j = players - 1; j >= 0; --j) {
    if (j == A || !hasContact(s, A, j) || pa.Diplo806[ux(j)] != 0) continue;
    std::uint32_t worth = 0;
    const std::array<std::uint64_t, kAppWords>& byJ = known.of(j);
    for (int word = 0; word < kAppWords; ++word) {
      for (std::uint64_t m =
               byJ[static_cast<std::size_t>(word)] & newToA[static_cast<std::size_t>(word)];
           m != 0; m &= m - 1) {
        // The lowest set bit gives the application and m &= m - 1 then clears it: bit 23 of word 3
        // is byte 2, application 26.
        const int k = 8 * word + std::countr_zero(m) / 8;
        std::int64_t& w = worthToA[static_cast<std::size_t>(k)];
        if (w < 0)
          w = playerMayGetTechApp(g, A, k) ? static_cast<std::uint32_t>(appWorth(g, k)) : 0;
        worth += static_cast<std::uint32_t>(w);
      }
    }
    if (worth == 0) continue;
    // Guards lower the appeal of a target, while spies that others have placed there raise it.
    // With worth 1000, r = 4, 2 other spies, an agent bonus of 10 and 3 guards: 1500, 1350, 450,
    // and a weight of 450 * 1 + 1 = 451.
    const std::uint32_t guards = static_cast<std::uint32_t>(theirSpyNumber(s, j, j));
    if (guards > 0) {
      std::uint32_t others = 0;
      for (int i = 0; i < kMaxPlayers; ++i)
        if (i != j) others += static_cast<std::uint32_t>(theirSpyNumber(s, i, j));
      if (others > 0) worth = worth * (r + others) / r;
      const auto h = static_cast<std::uint32_t>(static_cast<std::int32_t>(agentBonus(g, j)));
      worth = worth * (100u - h) / 100u;
      if (static_cast<std::int32_t>(h) >= 25) worth = worth * (125u - h) / 100u;
      worth /= guards;
    }
    weights[ux(j)] = guards < r ? worth * (r - guards) + 1 : worth + 1;
  }
  while (r >= 1) {
    const int t = getWeightedChoiceInt(
        s.Random,
        std::span<const std::uint32_t>(weights.data(), static_cast<std::size_t>(players)));
    // With no empire to choose, the remaining spies join the agents at home, up to 63.
    if (t == -1) {
      setTheirSpyNumber(s, A, A, std::min<int>(kSpyCount, agents + static_cast<int>(r)));
      break;
    }
    if (r > kSpyCount) {
      setTheirSpyNumber(s, A, t, kSpyCount);
      r -= kSpyCount;
    } else {
      setTheirSpyNumber(s, A, t, static_cast<int>(r));
      r = 0;
    }
    const bool sabotage = pa.Personality == 3 && draw(s, 8) == 1;
    setTheirSpyMission(s, A, t, sabotage ? kSpySabotage : kSpyEspionage);
  }
}

}  // namespace

// Resolves the spies of every other empire against V. Each group takes four draws of its own, two
// for the mission and two for the fight with the agents, even when it is hiding.
void resolvePlayerSpies(Game& g, int V) {
  State& s = *g.state;
  const int H = theirSpyNumber(s, V, V);
  // The defence is worked out once from the agents at the start. Those killed are only counted in
  // the loop and removed after it, so every group meets the same defence.
  const int c = nSpiesBonus(H);
  const int difficulty = g.settings.Difficulty();
  int kills = 0;
  for (int i = numPlayersOf(s) - 1; i >= 0; --i) {
    if (i == V) continue;
    const int d = theirSpyNumber(s, i, V);
    if (d <= 0) continue;
    const int mission = theirSpyMission(s, i, V);
    const int e = nSpiesBonus(d);
    const int defence = agentBonus(g, V) + c;
    const int r1 = draw(s, 100);
    const int r2 = draw(s, 100);
    // Five spies give 10; with a spy bonus of 20, draws of 95 and 10 and a defence of 15 the score
    // is 10 + 94 + 20 - 9 - 15 = 100, enough to steal and to frame another. A first draw of 100
    // does both whatever the score.
    int score = e + (r1 - 1) + spyBonus(g, i) - (r2 - 1) - defence;
    if (!isHuman(s, i) && isHuman(s, V)) score += difficulty - 2;
    if (mission == kSpyEspionage && (score >= 80 || r1 == 100)) {
      stealApp(g, i, V, score >= 90 || r1 == 100);
    } else if (mission == kSpySabotage && (score >= 70 || r1 == 100)) {
      int blamed = i;
      if (score >= 90 || r1 == 100) frameAnother(g, i, V, blamed, -1);
      destroyRandomBuilding(g, i, V, blamed);
    }
    const int r3 = draw(s, 100);
    const int r4 = draw(s, 100);
    // Spies on a mission fight at -20 compared with hidden ones, so they are caught more easily
    // and kill fewer agents. Both sides can lose someone in the same fight.
    const int fight =
        e + (r3 - 1) + spyBonus(g, i) - (r4 - 1) - defence - (mission == kSpyHiding ? 0 : 20);
    if (fight >= 80 || r3 == 100) ++kills;
    if (fight <= -80 || r4 == 100) {
      setTheirSpyNumber(s, i, V, d - 1);
      MsgRecord m = message(kMsgSpyCaught);
      putMsg16(m, 2, V);
      addMsg(g, i, m);
    }
  }
  if (kills == 0) return;
  // There may be more kills than agents; the message reports only those actually lost, and none
  // goes out when V had no agents.
  const int left = std::max(0, H - kills);
  setTheirSpyNumber(s, V, V, left);
  if (left < H) {
    MsgRecord m = message(kMsgAgentsKilled);
    putMsg16(m, 2, H - left);
    addMsg(g, V, m);
  }
}

// Looks for an empire that knows both O and V to take the blame. If none fits, framed keeps the
// caller's value, which is why callers set it to the actor beforehand.
bool frameAnother(Game& g, int O, int V, int& framed, int app) {
  State& s = *g.state;
  std::array<int, 7> counter{};
  std::array<int, 7> candidate{-1, -1, -1, -1, -1, -1, -1};
  bool seen = false;
  for (int k = numPlayersOf(s) - 1; k >= 0; --k) {
    if (k == O || k == V || !hasContact(s, k, O) || !hasContact(s, k, V)) continue;
    // An empire that already has the stolen application would be no believable thief.
    if (app != -1 && knowsApp(s, k, app)) continue;
    const int st = treatyStatus(s, O, k);
    if (st < 0 || st > 6) {
      logOnce(g, fmt::format("Frame_Another_: treaty status {} skipped", st));
      continue;
    }
    // Gives each candidate of the same status an equal chance: the second replaces the first with
    // 1 in 2, the third with 1 in 3.
    if (draw(s, ++counter[ux(st)]) == 1) candidate[ux(st)] = k;
    seen = true;
  }
  // The first status in this order with a candidate wins, starting with those at war with O (6, 5
  // and 4).
  for (int st : {6, 5, 4, 0, 1, 3, 2}) {
    if (candidate[ux(st)] != -1) {
      framed = candidate[ux(st)];
      break;
    }
  }
  return seen;
}

// Picks among the applications V knows and T may get, weighted by the research cost of their
// field. After one of cost 100, one of cost 300 replaces it with a chance of 300 in 400.
void stealApp(Game& g, int T, int V, bool frame) {
  State& s = *g.state;
  std::int64_t sum = 0;
  int choice = -1;
  for (int k = 0; k < kStealableApps; ++k) {
    if (!knowsApp(s, V, k) || !playerMayGetTechApp(g, T, k)) continue;
    const int field = techAppFieldOf(g, k);
    // Fields without a cost and the field T is researching at the moment are left out.
    if (field <= 0 || field == pr(s, T).ResearchField) continue;
    const std::int32_t w = techFieldCost(g, field);
    if (w <= 0) continue;
    sum += w;
    // The sum is 64-bit and only the range of the draw is capped, so many costly fields cannot
    // overflow it.
    if (draw(s, static_cast<int>(std::min<std::int64_t>(sum, 0x7FFFFFFF))) <= w) choice = k;
  }
  if (choice == -1) return;
  playerGetsTechApp(g, T, choice);
  int blamed = T;
  if (frame) frameAnother(g, T, V, blamed, choice);
  const int a = draw(s, 15);
  const int b = draw(s, 5);
  // The victim's anger falls on the blamed empire, by the sum of two draws; the reason is 1 for
  // the true thief and 2 for a framed one.
  changeRelations(g, -(a + b), blamed, V, blamed == T ? 1 : 2, 0, choice);
  addSpyReports(g, T, V, blamed, 0, choice & 0xFF, choice >> 8);
}

// Chooses one building over all colonies of V, weighted by cost, with the capitol exempt. The
// blame is settled by the caller, so S and blamed differ only after a framing.
void destroyRandomBuilding(Game& g, int S, int V, int blamed) {
  State& s = *g.state;
  std::int64_t sum = 0;
  int colony = -1;
  int building = -1;
  const int colonies = std::clamp<int>(s.NumColonies, 0, kMaxColonies);
  for (int c = 0; c < colonies; ++c) {
    const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    if (col.Owner != V) continue;
    for (int j = 0; j < kBuildings; ++j) {
      if (j == bld::kCapitol || !has(col, j)) continue;
      const std::int32_t w = buildingCost(g, j);
      sum += w;
      // While the sum is still 0 no draw is made, and the 1 used instead keeps a building of cost
      // 0 from being chosen.
      const int d =
          sum > 0 ? draw(s, static_cast<int>(std::min<std::int64_t>(sum, 0x7FFFFFFF))) : 1;
      if (d <= w) colony = c, building = j;
    }
  }
  if (colony == -1) return;
  removeBuilding(g, colony, building);
  const int planet = s.Colonies[static_cast<std::size_t>(colony)].Planet;
  const int a = draw(s, 15);
  const int b = draw(s, 5);
  changeRelations(g, -(a + b), blamed, V, S == blamed ? 3 : 4, planet, building);
  addSpyReports(g, S, V, blamed, 1, planet & 0xFF, building);
}

}  // namespace starmantle::game
