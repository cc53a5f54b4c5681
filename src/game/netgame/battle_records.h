#pragma once

// The records of the network battle phase: the 12-byte combat record of
// every side in the net state block, the composite records that carry a
// battle's part of the State between the turn host and the machine that
// fights it (pick-target info, you-are-target info, battle results), the
// 1,742-byte result record, and their sending, chunked when too large.

#include <cstdint>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "game/netgame/record.h"

namespace starmantle::game {

struct Game;
struct combatResult;

// One combat record (12 bytes) of the net state block, read and set in
// place: side s's at byte 199 + 12 s, this machine's own at byte 379.
class combatRec {
 public:
  explicit combatRec(std::uint8_t* p) : p_(p) {}
  std::uint8_t& state() { return p_[0]; }
  blockValue<std::int8_t> star() { return blockValue<std::int8_t>(p_ + 1); }
  blockValue<std::int16_t> targetSide() { return blockValue<std::int16_t>(p_ + 2); }
  blockValue<std::int16_t> targetPlanet() { return blockValue<std::int16_t>(p_ + 4); }
  blockValue<std::int16_t> defender() { return blockValue<std::int16_t>(p_ + 6); }
  std::uint8_t& attacker() { return p_[9]; }
  blockValue<std::int8_t> result() { return blockValue<std::int8_t>(p_ + 10); }
  // Target side, target planet and defender (bytes 2..7) taken from o.
  void copyTarget(const combatRec& o);
  std::uint8_t* data() { return p_; }

 private:
  std::uint8_t* p_;
};

// Side 0..14's record (another value is masked into the table), and this
// machine's own.
combatRec sideRec(Game& g, int side);
combatRec ownRec(Game& g);
// Bytes of the block the battle phase uses: set while battles remain but
// none can start; the star a paid dragon goes to; the tactical start flag
// (1 after the opponent's 64, 2 after its 65).
std::uint8_t& battleWaitFlag(Game& g);
std::uint8_t& dragonDestination(Game& g);
std::uint8_t& tacticalStartFlag(Game& g);

// The network state values of the battle phase: this machine's own value
// (block byte 379) and, on the turn host, each side record's state.
enum battleState : std::uint8_t {
  kBattleIdle = 14,
  kBattleChunkedPick = 15,
  kBattlePicking = 16,
  kBattlePicked = 17,
  kBattleChunkedTarget = 18,
  kBattleAttacked = 19,
  kBattleAttackHuman = 20,
  kBattleDefendHuman = 21,
  kBattleAttackOther = 22,
  kBattleDefendOther = 23,
  kBattleStrategic = 24,
  kBattleShowResult = 25,
  kBattleResultIn = 26,
  kBattleResultsIn = 27,
  kBattleDragonOffer = 28,
  kBattleNoBribe = 29,
  kBattleBribe = 30,
  kBattleAskLong = 31,
  kBattleLongGranted = 32,
  kBattleHostReceiving = 33,
  kBattleChunkedResults = 34,
  kBattleOver = 35,
};

inline constexpr std::uint8_t kSideNone = 255;
inline constexpr std::size_t kResultRecordSize = 1742;
// The largest battle results sent as one message 21.
inline constexpr std::size_t kBattleResultsWhole = 32768;

// A reader over a private copy of a payload: every byte past its end reads
// as 0xFF, so counts and indices read as -1 there.
class netReader {
 public:
  explicit netReader(ByteSpan payload) : b_(payload.begin(), payload.end()) {}
  std::uint8_t u8();
  std::int16_t i16();
  std::int32_t i32();
  Bytes take(std::size_t n);
  std::size_t at() const { return at_; }

 private:
  Bytes b_;
  std::size_t at_ = 0;
};

// The writer of the composite records.
struct netWriter {
  Bytes b;
  void u8(int v) { b.push_back(static_cast<std::uint8_t>(v)); }
  void i16(int v);
  void i32(std::int32_t v);
  void put(ByteSpan bytes) { b.insert(b.end(), bytes.begin(), bytes.end()); }
};

// A record that may be large: whole as message when it fits one chunk,
// else the chunk count as headerMsg and the pieces as chunkMsg.
void sendNetMsg(Game& g, std::uint16_t to, std::uint16_t message, std::uint16_t headerMsg,
                std::uint16_t chunkMsg, ByteSpan payload);

// The composite records' parts.
void writeStarPlanets(Game& g, netWriter& w, int star);
void readStarPlanet(Game& g, netReader& r, int planet);
void writeLeadersOf(Game& g, netWriter& w, int a, int b);
void writeShipsOf(Game& g, netWriter& w, int star, int a, int b);
// Star -1: the current battle's cells.
void sendStarPlayerPresence(Game& g, netWriter& w, int star);
void decodeStarPlayerPresence(Game& g, netReader& r, int star);
void copyTargetInfo(Game& g, ByteSpan bytes);
void setTargetRecBytes(Game& g, int player, ByteSpan bytes);
void setOfficerBytes(Game& g, int player, ByteSpan bytes);
void setStarByte(Game& g, int star, int offset, std::uint8_t value);

// The battle records and their effect on receipt.
Bytes pickTargetInfo(Game& g, int player, int star);
void sendPickTargetInfo(Game& g, int player, int star);
void decodePickTargetInfo(Game& g, ByteSpan payload);
Bytes youAreTargetInfo(Game& g, int defender, int attacker, int targetSide, int targetColony,
                       int star);
void sendYouAreTargetInfo(Game& g, int defender, int attacker, int targetSide, int targetColony,
                          int star);
void decodeYouAreTargetInfo(Game& g, ByteSpan payload);
Bytes battleResults(Game& g, int star, int attacker, int defender, int targetSide, int targetPlanet,
                    int result);
// Failures of the waits and chat steps are raised.
void sendBattleResults(Game& g, int star, int attacker, int defender, int targetSide,
                       int targetPlanet, int result);
// Whole as message 21 up to kBattleResultsWhole bytes; longer ones ask
// leave (48), wait for it (49) and go as a count (50) and chunks (51).
void sendBattleResultsBytes(Game& g, ByteSpan results);
void decodeBattleResults(Game& g, int sender, ByteSpan payload);

// The result record of a battle and its spans without a reproducible
// value.
struct resultRecord {
  Bytes bytes;
  std::vector<netSpan> stale;
};
resultRecord resultBytes(const combatResult& r);

void sendDragonInfo(Game& g, int colony);

// Report string n of the language (66..69 for the battle phase).
Result<std::string> netReportString(Game& g, int n);

}  // namespace starmantle::game
