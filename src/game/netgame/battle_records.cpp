#include "game/netgame/battle_records.h"

#include "game/combat/record.h"
#include "game/core/game.h"

namespace starmantle::game {

void combatRec::copyTarget(const combatRec& o) {
  for (int i = 2; i < 8; ++i) p_[i] = o.p_[i];
}
combatRec sideRec(Game& g, int side) { return combatRec(net(g).sideRecord(side)); }
combatRec ownRec(Game& g) { return combatRec(&net(g).mem[379]); }
std::uint8_t& battleWaitFlag(Game& g) { return net(g).mem[391]; }
std::uint8_t& dragonDestination(Game& g) { return net(g).mem[521]; }
std::uint8_t& tacticalStartFlag(Game& g) { return net(g).mem[508]; }

std::uint8_t netReader::u8() { return at_ < b_.size() ? b_[at_++] : (++at_, 0xFF); }
std::int16_t netReader::i16() { return static_cast<std::int16_t>(u8() | u8() << 8); }
std::int32_t netReader::i32() {
  const std::uint32_t lo = static_cast<std::uint16_t>(i16());
  const std::uint32_t hi = static_cast<std::uint16_t>(i16());
  return static_cast<std::int32_t>(lo | hi << 16);
}
Bytes netReader::take(std::size_t n) {
  Bytes out(n);
  for (auto& b : out) b = u8();
  return out;
}
void netWriter::i16(int v) {
  u8(v);
  u8(v >> 8);
}
void netWriter::i32(std::int32_t v) {
  i16(v);
  i16(v >> 16);
}

void sendNetMsg(Game&, std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t, ByteSpan) {}
void writeStarPlanets(Game&, netWriter&, int) {}
void readStarPlanet(Game&, netReader&, int) {}
void writeLeadersOf(Game&, netWriter&, int, int) {}
void writeShipsOf(Game&, netWriter&, int, int, int) {}
void sendStarPlayerPresence(Game&, netWriter&, int) {}
void decodeStarPlayerPresence(Game&, netReader&, int) {}
void copyTargetInfo(Game&, ByteSpan) {}
void setTargetRecBytes(Game&, int, ByteSpan) {}
void setOfficerBytes(Game&, int, ByteSpan) {}
void setStarByte(Game&, int, int, std::uint8_t) {}
Bytes pickTargetInfo(Game&, int, int) { return {}; }
void sendPickTargetInfo(Game&, int, int) {}
void decodePickTargetInfo(Game&, ByteSpan) {}
Bytes youAreTargetInfo(Game&, int, int, int, int, int) { return {}; }
void sendYouAreTargetInfo(Game&, int, int, int, int, int) {}
void decodeYouAreTargetInfo(Game&, ByteSpan) {}
Bytes battleResults(Game&, int, int, int, int, int, int) { return {}; }
void sendBattleResults(Game&, int, int, int, int, int, int) {}
void decodeBattleResults(Game&, int, ByteSpan) {}
resultRecord resultBytes(const combatResult&) { return {Bytes(kResultRecordSize, 0), {}}; }
void sendDragonInfo(Game&, int) {}
Result<std::string> netReportString(Game&, int) { return std::string(); }

}  // namespace starmantle::game
