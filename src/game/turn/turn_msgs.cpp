/*
 * Stores turn messages in each empire's share of the slots and adds one reminder per turn for
 * events still running. addOngoingEventMsgs builds records and passes them to addMsg, which either
 * returns the slot written or drops the message. The records built here leave the priority byte at
 * 0, so they can fill free slots but cannot displace anything in a full share.
 */
#include "game/turn/turn_msgs.h"

#include <fmt/format.h>

#include <algorithm>
#include <ctime>

#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/turn/rules_common.h"

namespace starmantle::game {
namespace {

constexpr int kTurnMsgsSlots = 100;

// The event slots whose reminders this step adds.
constexpr int kFluxEvent = 9;
constexpr int kCometEvent = 2;
constexpr int kPlagueEvent = 16;
constexpr int kBoomEvent = 17;
constexpr int kAnomalyEvent = 25;

// Statuses 2, 4 and 6 count as running; a comet in status 3, for instance, brings no reminder.
bool running(const State& s, int kind) { return eventStatusIn(s, kind, {2, 4, 6}); }

MsgRecord typed(int type) {
  MsgRecord m{};
  m[0] = static_cast<std::uint8_t>(type);
  return m;
}

// Judged in the host's local time zone; a failed conversion counts as any other day.
bool isAprilFirst(std::chrono::system_clock::time_point t) {
  const std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm local{};
  if (localtime_r(&secs, &local) == nullptr) return false;
  // tm_mon counts from 0, so 3 is April.
  return local.tm_mon == 3 && local.tm_mday == 1;
}

}  // namespace

int addMsg(Game& g, int player, const MsgRecord& msg) {
  if (player < 0 || player >= kMaxPlayers) {
    logOnce(g, fmt::format("Add_Msg_: no empire {}: message dropped", player));
    return -1;
  }
  State& s = *g.state;
  const auto p = static_cast<std::size_t>(player);
  const int first = s.FirstMsg[p];
  int size = s.MaxMsgs[p];
  // A damaged save may give a share past the last slot; it ends there.
  if (first + size > kTurnMsgsSlots) {
    logOnce(g, fmt::format("Add_Msg_: the share of empire {} ends past slot 99", player));
    size = std::max(0, kTurnMsgsSlots - first);
  }
  // Must come before the priority scan: after the clamp, first itself may lie past the last slot.
  if (size == 0) return -1;
  const int used = s.NMsgs[p];
  if (used < size) {
    const int slot = first + used;
    s.Msgs[static_cast<std::size_t>(slot)] = msg;
    s.NMsgs[p] = static_cast<std::uint8_t>(used + 1);
    return slot;
  }
  // Full: the last slot whose priority is below that of the share's first
  // slot, else the first slot; taken only by a higher priority.
  const auto priority = [&](int slot) { return s.Msgs[static_cast<std::size_t>(slot)][1]; };
  int taken = first;
  for (int slot = first + size - 1; slot > first; --slot) {
    if (priority(slot) < priority(first)) {
      taken = slot;
      break;
    }
  }
  // An equal priority is dropped too. With priorities 4, 1, 2, 6 in slots 20 to 23, the scan stops
  // at slot 22, so a message of priority 3 enters and one of 2 does not.
  if (msg[1] <= priority(taken)) return -1;
  s.Msgs[static_cast<std::size_t>(taken)] = msg;
  return taken;
}

MsgRecord colonyMsg(int planet, int subType) {
  MsgRecord m = typed(0);
  m[2] = static_cast<std::uint8_t>(planet & 0xFF);
  m[3] = static_cast<std::uint8_t>(subType);
  // Planet 300 gives 44 in byte 2 and 1 here, since 256 + 44 = 300.
  m[17] = static_cast<std::uint8_t>((planet >> 8) & 0xFF);
  return m;
}

void addOngoingEventMsgs(Game& g) {
  State& s = *g.state;
  if (running(s, kFluxEvent)) {
    for (int p = s.NumPlayers - 1; p >= 0; --p) addMsg(g, p, typed(8));
  }
  constexpr std::pair<int, int> kColonyEvents[] = {
      {kPlagueEvent, 6}, {kBoomEvent, 7}, {kCometEvent, 8}};
  for (int c = s.NumColonies - 1; c >= 0; --c) {
    const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    if (col.Owner < 0) continue;
    for (const auto& [kind, sub] : kColonyEvents) {
      if (running(s, kind) && eventTarget(s, kind) == c)
        addMsg(g, col.Owner, colonyMsg(col.Planet, sub));
    }
  }
  for (int star = s.NumStars - 1; star >= 0; --star) {
    if (!running(s, kAnomalyEvent) || eventTarget(s, kAnomalyEvent) != star) continue;
    MsgRecord m = typed(16);
    m[2] = static_cast<std::uint8_t>(star);
    for (int p = s.NumPlayers - 1; p >= 0; --p) addMsg(g, p, m);
  }
  if (s.Stardate == 35023 && isAprilFirst(now(g))) {
    for (int p = s.NumPlayers - 1; p >= 0; --p) {
      const int slot = addMsg(g, p, typed(21));
      // The span skips the type byte of the 18-byte record: slot 5 gives offset 91 and covers
      // bytes 91 to 107. A dropped message returns -1 and adds no span.
      if (slot >= 0 && slot < kTurnMsgsSlots) g.stale.push_back({"msgs", 18 * slot + 1, 17});
    }
  }
}

std::chrono::system_clock::time_point now(const Game& g) {
  return g.Now ? g.Now() : std::chrono::system_clock::now();
}

}  // namespace starmantle::game
