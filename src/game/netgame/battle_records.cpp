// The records of the network battle phase and what they do on receipt.
// Records of the State travel in their packed save-file form; a record that
// names an index outside the State's tables is not applied (logged once).
#include "game/netgame/battle_records.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/index.h"
#include "engine/engine.h"
#include "game/combat/record.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/diplomacy/services.h"
#include "game/netgame/battle_phase.h"
#include "game/netgame/net_message.h"
#include "game/netgame/net_setup.h"
#include "game/netgame/services.h"
#include "game/netgame/state_transfer.h"
#include "game/report/services.h"
#include "game/turn/services.h"
#include "game/turn/tech.h"
#include "game/turn/turn_colony.h"
#include "game/turn/turn_move.h"
#include "game/turn/turn_ships.h"
#include "save/pack.h"

namespace starmantle::game {
namespace {

constexpr std::uint8_t kBattleRecordsHuman = 100;
// Ship lists leave out ships with this Status, and readShipList gives it to the ships it wipes
// before the listed ones are read back.
constexpr std::uint8_t kDead = 5;
// A player's FieldStatus and AppStatus in its packed record, AppStatus
// alone, and a star's Officer bytes.
constexpr std::size_t kTargetRecAt = 196, kTargetRecSize = 295;
// Both player ranges end at the same byte, since 196 + 295 = 491 and 279 + 212 = 491, so the
// officer range is the tail of the target range. A change in the packed Player layout moves both.
constexpr std::size_t kOfficerRecAt = 279, kOfficerRecSize = 212;
// Offset of player 0's Officer byte in a packed star; player p's byte is at 66 + p.
constexpr int kStarOfficerAt = 66;
// The form writeTargetInfo puts out: 5 colony targets, their count, 15 ship targets and their
// count, each 16 bits wide, so (5 + 1 + 15 + 1) * 2 = 44.
constexpr std::size_t kTargetInfoSize = 44;
// The cells of all the empires, kMaxPlayers * kCellSize bytes, and then the nonplayer byte at
// index 88.
constexpr std::size_t kPresenceSize = 89;
// Least size netCombatCase pads a payload to with zeros, so that the small fixed messages can be
// read without running off the end, where netReader would give 0xFF.
constexpr std::size_t kPadded = 96;

// A battle side need not be an empire; what indexes Players or Officer has to ask this first.
bool battleRecordsIsEmpire(int side) { return side >= 0 && side < kMaxPlayers; }
bool battleRecordsIsHuman(Game& g, int side) {
  return battleRecordsIsEmpire(side) && g.state->Players[u(side)].Objective == kBattleRecordsHuman;
}
// Bounds the loops over Players. Sender and receiver both take their block count from it, so
// NumPlayers must agree on the two machines or the rest of the record is read from the wrong
// offset.
int battleRecordsPlayers(const State& s) { return std::clamp<int>(s.NumPlayers, 0, kMaxPlayers); }
std::uint16_t battleRecordsMember(std::int16_t id) { return static_cast<std::uint16_t>(id); }

void battleRecordsZelUpdate(Game& g) {
  if (g.e) engine::ZelUpdate(*g.e);
}

// An index from a record that does not fit its table.
bool outside(Game& g, const char* what, int i, int size) {
  // The valid range is half open. Callers that check a count instead of an index pass size + 1, so
  // that a completely full table still passes.
  if (i >= 0 && i < size) return false;
  logOnce(
      g, fmt::format("netgame: battle record names {} {} outside the table; not applied", what, i));
  return true;
}

// Both IDs are narrowed to 16 signed bits before the comparison, so an ID held as 0xFFFF equals
// one held as -1.
bool onTurnHost(Game& g) {
  netGame& n = net(g);
  return static_cast<std::int16_t>(n.ownID()) == static_cast<std::int16_t>(n.turnHostID());
}
// Whether player p is played on the turn host's machine.
bool playsOnTurnHost(Game& g, int p) {
  return battleRecordsIsEmpire(p) && g.state->Players[u(p)].NetID == net(g).turnHostID();
}

template <class T>
void putRecord(netWriter& w, const T& r) {
  w.put(save::encodePacked(r));
}
template <class T>
void readRecord(netReader& r, T& into) {
  // Takes the full packed size even from a payload that is too short; the missing bytes come out
  // as 0xFF and the reader stays in step with the layout.
  const Bytes b = r.take(save::packedSize<T>());
  (void)save::decodePacked(b, into);
}
// Reads a record and applies it when the index fits the table.
template <class T, std::size_t N>
void readRecordAt(Game& g, netReader& r, std::array<T, N>& table, int i, const char* what) {
  // The record is read before the index is judged, so a rejected one is still stepped over and the
  // next entry starts at the right byte.
  T rec{};
  readRecord(r, rec);
  if (!outside(g, what, i, static_cast<int>(N))) table[u(i)] = rec;
}

// Replaces the bytes from at of a player's packed record and applies it.
void setPlayerBytes(Game& g, int player, std::size_t at, ByteSpan bytes, std::size_t n) {
  if (outside(g, "player", player, kMaxPlayers)) return;
  Player& p = g.state->Players[u(player)];
  // Goes through the packed form: encode the whole player, overwrite the range, decode it back.
  // Fields outside the range keep their values, and fewer than n bytes given replace just that
  // many.
  Bytes rec = save::encodePacked(p);
  std::copy_n(bytes.begin(), std::min(n, bytes.size()), rec.begin() + static_cast<long>(at));
  (void)save::decodePacked(rec, p);
}

// Counterpart of setPlayerBytes: cuts n bytes out of the packed record. The mask keeps the index
// within eight players.
Bytes playerBytes(Game& g, int player, std::size_t at, std::size_t n) {
  const Bytes rec = save::encodePacked(g.state->Players[u(player & 7)]);
  return Bytes(rec.begin() + static_cast<long>(at), rec.begin() + static_cast<long>(at + n));
}

std::int8_t starOfficer(Game& g, int star, int player) {
  const Star* st = g.state->starAt(star);
  // A star or player that does not exist gives -1, which goes over the wire as 0xFF, so the byte
  // is present in either case.
  return st && battleRecordsIsEmpire(player) ? st->Officer[u(player)] : std::int8_t{-1};
}

// The ship list read: NumShips, then the listed ships. With wipe, every
// ship below NumShips is marked dead first (the receiver works on the
// sender's copy of the battle).
void readShipList(Game& g, netReader& r, bool wipe) {
  State& s = *g.state;
  const std::int16_t count = r.i16();
  if (!outside(g, "a ship count of", count, kMaxShips + 1)) {
    // The wipe stays inside this check because it indexes Ships by count. A rejected count leaves
    // NumShips and the old ships as they were, and the listed ships are still read.
    s.NumShips = count;
    if (wipe)
      for (int i = 0; i < count; ++i) s.Ships[u(i)].Status = kDead;
  }
  // The list ends at index -1. A payload cut short ends it too, since reads past the end give 0xFF
  // 0xFF, which is -1.
  for (std::int16_t i = r.i16(); i != -1; i = r.i16()) readRecordAt(g, r, s.Ships, i, "ship");
}

void readLeaderList(Game& g, netReader& r) {
  // Pairs of index and packed leader, closed by -1. Leaders not in the list are untouched here, so
  // callers clear owners first where absence has to mean unowned.
  for (std::int16_t i = r.i16(); i != -1; i = r.i16())
    readRecordAt(g, r, g.state->Leaders, i, "leader");
}

// Run before a leader list of two sides is read: a leader the sender no longer has under either
// side is not in that list and would otherwise keep its old owner.
void releaseLeadersOf(Game& g, int a, int b) {
  for (Leader& l : g.state->Leaders)
    if (l.Owner == a || l.Owner == b) l.Owner = -1;
}

}  // namespace

// Bytes 2 to 7 hold the target side, target planet and defender as three 16-bit values, the same
// six bytes that message 17 carries.
void combatRec::copyTarget(const combatRec& o) { std::memcpy(p_ + 2, o.p_ + 2, 6); }
combatRec sideRec(Game& g, int side) { return combatRec(net(g).sideRecord(side)); }
// Lies directly after the range that message 15 clears (199 up to, not including, 379), so this
// machine's own record outlives that reset.
combatRec ownRec(Game& g) { return combatRec(&net(g).mem[379]); }
std::uint8_t& battleWaitFlag(Game& g) { return net(g).mem[391]; }
std::uint8_t& dragonDestination(Game& g) { return net(g).mem[521]; }
std::uint8_t& tacticalStartFlag(Game& g) { return net(g).mem[508]; }

std::uint8_t netReader::u8() {
  // Reading past the end is allowed and gives 0xFF. Multi-byte reads then give -1, the value that
  // ends lists and stands for no star, planet or colony.
  const std::uint8_t v = at_ < b_.size() ? b_[at_] : 0xFF;
  ++at_;
  return v;
}
std::int16_t netReader::i16() {
  // The low byte is read in a statement of its own because the operands of | have no fixed order
  // of evaluation. Bytes 2C 01 give 0x012C, which is 300.
  const int lo = u8();
  return static_cast<std::int16_t>(lo | u8() << 8);
}
std::int32_t netReader::i32() {
  // Each half goes through uint16_t so that a set top bit in the low half does not spread into the
  // high one: halves 0x8000 and 0x0001 give 0x00018000, or 98304.
  const std::uint32_t lo = static_cast<std::uint16_t>(i16());
  const std::uint32_t hi = static_cast<std::uint16_t>(i16());
  return static_cast<std::int32_t>(lo | hi << 16);
}
Bytes netReader::take(std::size_t n) {
  // Returns exactly n bytes in every case, padded with 0xFF when the payload runs out, so callers
  // may index the result up to n - 1.
  Bytes out(n);
  for (auto& b : out) b = u8();
  return out;
}
// Low byte first, matching netReader::i16; bits above the sixteenth are dropped.
void netWriter::i16(int v) {
  u8(v);
  u8(v >> 8);
}
void netWriter::i32(std::int32_t v) {
  i16(v);
  i16(v >> 16);
}

Result<std::string> netReportString(Game& g, int n) {
  auto list = rStrings(g);
  if (!list) return fail(list.error());
  // The index is checked here, so an out-of-range number becomes an error the caller can pass on.
  if (n < 0 || u(n) >= (*list)->size()) return failf("netgame: no report string {}", n);
  return (**list)[u(n)];
}

void sendNetMsg(Game& g, std::uint16_t to, std::uint16_t message, std::uint16_t headerMsg,
                std::uint16_t chunkMsg, ByteSpan payload) {
  // Up to and including kNetChunk bytes the payload goes out whole under its own message number.
  // Longer ones use a header with the chunk count, followed by the chunks.
  if (payload.size() <= kNetChunk) {
    zelSendMessageStale(g, to, message, payload);
    return;
  }
  // Rounds up: a payload of kNetChunk + 1 bytes makes two chunks, the second one byte long. The
  // receiver learns this count from the header before the first chunk arrives.
  const std::size_t chunks = (payload.size() + kNetChunk - 1) / kNetChunk;
  netWriter count;
  count.i16(static_cast<int>(chunks));
  zelSendMessageStale(g, to, headerMsg, count.b);
  for (std::size_t k = 0; k < chunks; ++k) {
    // The engine update and the chat input run before each chunk, so a long transfer does not
    // stall them. An error in the chat input is raised and ends the transfer part way.
    battleRecordsZelUpdate(g);
    if (auto r = chatBoxInputLoop(g); !r) raiseRunError(r.error());
    const std::size_t at = k * kNetChunk;
    zelSendMessageStale(g, to, chunkMsg,
                        payload.subspan(at, std::min(kNetChunk, payload.size() - at)));
  }
}

namespace {

// A planet's Colony, Type and Climate.
void writePlanetFields(netWriter& w, const Planet& pl) {
  w.i16(pl.Colony);
  w.u8(pl.Type);
  w.u8(pl.Climate);
}
void readPlanetFields(Game& g, netReader& r, int planet) {
  // All four bytes are taken before the planet is checked, so an entry with a bad planet does not
  // shift what follows it.
  const std::int16_t colony = r.i16();
  const std::uint8_t type = r.u8();
  const std::uint8_t climate = r.u8();
  if (outside(g, "planet", planet, kMaxPlanets)) return;
  Planet& pl = g.state->Planets[u(planet)];
  pl.Colony = colony;
  pl.Type = type;
  pl.Climate = climate;
}

// One planet entry: its fields, its colony index and the colony's record.
void writePlanetEntry(Game& g, netWriter& w, int planet) {
  State& s = *g.state;
  const Planet& pl = s.planet(planet);
  writePlanetFields(w, pl);
  // The colony index goes out a second time, after the one in the planet fields. This copy tells
  // readStarPlanet whether a colony record follows and where to store it.
  w.i16(pl.Colony);
  if (pl.Colony != -1) putRecord(w, s.colony(pl.Colony));
}

}  // namespace

void writeStarPlanets(Game& g, netWriter& w, int star) {
  const Star* st = g.state->starAt(star);
  if (!st) return;
  // Slots run from 4 down to 0 and carry no number on the wire. The reader walks its own copy of
  // the star in the same order, so both machines must agree on which slots are filled.
  for (int slot = 4; slot >= 0; --slot)
    if (st->Planets[u(slot)] != -1) writePlanetEntry(g, w, st->Planets[u(slot)]);
}

void readStarPlanet(Game& g, netReader& r, int planet) {
  readPlanetFields(g, r, planet);
  const std::int16_t index = r.i16();
  if (index != -1) readRecordAt(g, r, g.state->Colonies, index, "colony");
}

// Ends with -1 even when neither side owns a leader, so the reader finds a terminator.
void writeLeadersOf(Game& g, netWriter& w, int a, int b) {
  for (int i = kMaxLeaders - 1; i >= 0; --i) {
    const Leader& l = g.state->Leaders[u(i)];
    if (l.Owner != a && l.Owner != b) continue;
    w.i16(i);
    putRecord(w, l);
  }
  w.i16(-1);
}

namespace {

// The ship list of the ships at the star that are not dead and whose
// owner the filter takes.
template <class F>
void writeShips(Game& g, netWriter& w, int star, F owned) {
  const State& s = *g.state;
  // NumShips goes out as it is, while the loop below is clamped to the table.
  w.i16(s.NumShips);
  for (int i = 0; i < std::clamp<int>(s.NumShips, 0, kMaxShips); ++i) {
    const Ship& sh = s.Ships[u(i)];
    if (sh.Location != star || sh.Status == kDead || !owned(sh.Owner)) continue;
    w.i16(i);
    putRecord(w, sh);
  }
  w.i16(-1);
}

}  // namespace

void writeShipsOf(Game& g, netWriter& w, int star, int a, int b) {
  writeShips(g, w, star, [a, b](int owner) { return owner == a || owner == b; });
}

namespace {

// The cells of the star in the battle search, or the current battle's.
std::pair<starCells*, std::uint8_t*> presenceOf(Game& g, int star) {
  // Star -1 stands for the battle being fought now, any other number for that star's cells in the
  // search. Both pointers are null when there are none.
  if (star == -1) return {&curHas(g), &curNP(g)};
  if (!g.cf || star < 0 || star >= kCombatStars) {
    logOnce(g, fmt::format("netgame: no battle search cells of star {}", star));
    return {nullptr, nullptr};
  }
  return {&g.cf->has[u(star)], &g.cf->nonplayer[u(star)]};
}

}  // namespace

void sendStarPlayerPresence(Game& g, netWriter& w, int star) {
  auto [has, np] = presenceOf(g, star);
  // Without cells zeros are written, so the block keeps its 89 bytes and what comes after it stays
  // in place.
  for (int e = 0; e < kMaxPlayers; ++e)
    for (int k = 0; k < kCellSize; ++k) w.u8(has ? (*has)[u(e)][u(k)] : 0);
  w.u8(np ? *np : 0);
}

void decodeStarPlayerPresence(Game& g, netReader& r, int star) {
  // The block is taken before the cells are looked up, so a star without cells still moves the
  // reader on by 89 bytes.
  const Bytes b = r.take(kPresenceSize);
  auto [has, np] = presenceOf(g, star);
  if (!has) return;
  for (int e = 0; e < kMaxPlayers; ++e)
    for (int k = 0; k < kCellSize; ++k) (*has)[u(e)][u(k)] = b[u(e * kCellSize + k)];
  *np = b[kPresenceSize - 1];
}

void copyTargetInfo(Game& g, ByteSpan bytes) {
  netReader r(bytes);
  combatTargets& t = combatTargetsOf(g);
  // Field order must match writeTargetInfo: colony list, its count, ship list, its count. Counts
  // outside 0 to 5 and 0 to 15 are logged and clamped, since they bound later walks over the
  // lists.
  for (auto& c : t.colT) c = r.i16();
  t.nColT = r.i16();
  for (auto& c : t.shipT) c = r.i16();
  t.nShipT = r.i16();
  if (t.nColT < 0 || t.nColT > 5 || t.nShipT < 0 || t.nShipT > 15) {
    logOnce(g, "netgame: a target info with counts outside its lists; no targets");
    t.nColT = std::clamp<std::int16_t>(t.nColT, 0, 5);
    t.nShipT = std::clamp<std::int16_t>(t.nShipT, 0, 15);
  }
}

void setTargetRecBytes(Game& g, int player, ByteSpan bytes) {
  setPlayerBytes(g, player, kTargetRecAt, bytes, kTargetRecSize);
}
void setOfficerBytes(Game& g, int player, ByteSpan bytes) {
  setPlayerBytes(g, player, kOfficerRecAt, bytes, kOfficerRecSize);
}

void setStarByte(Game& g, int star, int offset, std::uint8_t value) {
  if (outside(g, "star", star, kMaxStars)) return;
  Star& st = g.state->Stars[u(star)];
  // Patches one byte of the packed star and decodes it back, so offset counts in the save-file
  // layout, not in the struct. An offset beyond the record changes nothing.
  Bytes rec = save::encodePacked(st);
  if (offset < 0 || u(offset) >= rec.size()) return;
  rec[u(offset)] = value;
  (void)save::decodePacked(rec, st);
}

namespace {

void writeTargetInfo(Game& g, netWriter& w) {
  const combatTargets& t = combatTargetsOf(g);
  for (auto c : t.colT) w.i16(c);
  w.i16(t.nColT);
  for (auto c : t.shipT) w.i16(c);
  w.i16(t.nShipT);
}

}  // namespace

// Builds what a player needs to choose a target. On the turn host's machine the State is already
// current, so the record stops after the star and the target lists, 2 + 44 = 46 bytes. Another
// machine gets the rest, which decodePickTargetInfo must read in this same order.
Bytes pickTargetInfo(Game& g, int player, int star) {
  State& s = *g.state;
  netWriter w;
  w.i16(star);
  writeTargetInfo(g, w);
  if (playsOnTurnHost(g, player)) return w.b;
  sendStarPlayerPresence(g, w, star);
  for (int p = battleRecordsPlayers(s) - 1; p >= 0; --p)
    w.put(playerBytes(g, p, kTargetRecAt, kTargetRecSize));
  // Every leader is listed, whoever owns it, unlike in writeLeadersOf, because the receiver first
  // clears the owner of all of them.
  for (int i = kMaxLeaders - 1; i >= 0; --i) {
    w.i16(i);
    putRecord(w, s.Leaders[u(i)]);
  }
  w.i16(-1);
  for (int p = battleRecordsPlayers(s) - 1; p >= 0; --p)
    w.u8(static_cast<std::uint8_t>(starOfficer(g, star, p)));
  w.i16(s.NumColonies);
  writeStarPlanets(g, w, star);
  writeShips(g, w, star, [](int) { return true; });
  return w.b;
}

void sendPickTargetInfo(Game& g, int player, int star) {
  if (outside(g, "player", player, kMaxPlayers)) return;
  const Bytes b = pickTargetInfo(g, player, star);
  sendNetMsg(g, battleRecordsMember(g.state->Players[u(player)].NetID), 16, 46, 47, b);
}

// Mirrors pickTargetInfo block by block; a change in one needs the same change in the other. Star
// and target lists are read on either machine, and the rest just off the turn host, where the
// sender wrote it.
void decodePickTargetInfo(Game& g, ByteSpan payload) {
  State& s = *g.state;
  netReader r(payload);
  const int me = s.PlayerNum;
  combatRec own = ownRec(g);
  const std::int16_t star = r.i16();
  own.star() = static_cast<std::int8_t>(star);
  own.attacker() = static_cast<std::uint8_t>(me);
  copyTargetInfo(g, r.take(kTargetInfoSize));
  battleRecordsZelUpdate(g);
  if (!onTurnHost(g)) {
    // The sender took these cells from its battle search; here they go into the current battle's
    // cells, which is what -1 selects.
    decodeStarPlayerPresence(g, r, -1);
    for (int p = battleRecordsPlayers(s) - 1; p >= 0; --p)
      setTargetRecBytes(g, p, r.take(kTargetRecSize));
    battleRecordsZelUpdate(g);
    for (Leader& l : s.Leaders) l.Owner = -1;
    readLeaderList(g, r);
    battleRecordsZelUpdate(g);
    for (int p = battleRecordsPlayers(s) - 1; p >= 0; --p)
      setStarByte(g, star, kStarOfficerAt + p, r.u8());
    const std::int16_t colonies = r.i16();
    if (!outside(g, "a colony count of", colonies, kMaxColonies + 1)) s.NumColonies = colonies;
    if (const Star* st = s.starAt(star)) {
      // Works on a copy of the slots, so that applying planets and colonies cannot disturb the
      // walk.
      const auto planets = st->Planets;
      for (int slot = 4; slot >= 0; --slot)
        if (planets[u(slot)] != -1) readStarPlanet(g, r, planets[u(slot)]);
    } else {
      outside(g, "star", star, kMaxStars);
    }
    battleRecordsZelUpdate(g);
    readShipList(g, r, true);
    battleRecordsZelUpdate(g);
  }
  updateShipIconsInBetweenTurns(g);
  // The state changes last, after the targets, ships and leaders that the choice depends on are in
  // place.
  if (battleRecordsIsEmpire(me)) sideRec(g, me).state() = kBattlePicking;
  net(g).netState() = kBattlePicking;
}

// Tells a defender who attacks it and where. On the turn host's machine the four header values are
// enough, 8 bytes. Otherwise come the cells, both players' data, their leaders and officers, the
// target colony if there is one, and both sides' ships.
Bytes youAreTargetInfo(Game& g, int defender, int attacker, int targetSide, int targetColony,
                       int star) {
  State& s = *g.state;
  netWriter w;
  w.i16(star);
  w.i16(attacker);
  w.i16(targetSide);
  w.i16(targetColony);
  if (playsOnTurnHost(g, defender)) return w.b;
  sendStarPlayerPresence(g, w, star);
  // An attacker that is not an empire has no Player, so its block is left out, and its officer
  // byte below likewise. decodeYouAreTargetInfo makes the same test on the attacker from the
  // header.
  if (battleRecordsIsEmpire(attacker))
    w.put(playerBytes(g, attacker, kTargetRecAt, kTargetRecSize));
  w.put(playerBytes(g, defender, kTargetRecAt, kTargetRecSize));
  writeLeadersOf(g, w, attacker, defender);
  if (battleRecordsIsEmpire(attacker))
    w.u8(static_cast<std::uint8_t>(starOfficer(g, star, attacker)));
  w.u8(static_cast<std::uint8_t>(starOfficer(g, star, defender)));
  // The colony's index is already in the header, so this part holds just the colony count, the
  // planet's number and fields, and the colony record.
  if (targetColony != -1) {
    const Colony& c = s.colony(targetColony);
    const Planet& pl = s.planet(c.Planet);
    w.i16(s.NumColonies);
    w.i16(c.Planet);
    writePlanetFields(w, pl);
    putRecord(w, c);
  }
  writeShipsOf(g, w, star, attacker, defender);
  return w.b;
}

void sendYouAreTargetInfo(Game& g, int defender, int attacker, int targetSide, int targetColony,
                          int star) {
  if (outside(g, "player", defender, kMaxPlayers)) return;
  const Bytes b = youAreTargetInfo(g, defender, attacker, targetSide, targetColony, star);
  sendNetMsg(g, battleRecordsMember(g.state->Players[u(defender)].NetID), 18, 52, 53, b);
}

void decodeYouAreTargetInfo(Game& g, ByteSpan payload) {
  State& s = *g.state;
  netReader r(payload);
  const int me = s.PlayerNum;
  combatRec own = ownRec(g);
  // The four header values are needed before anything else: the attacker and the colony decide
  // which blocks follow.
  const std::int16_t star = r.i16();
  const std::int16_t attacker = r.i16();
  const std::int16_t targetSide = r.i16();
  const std::int16_t colony = r.i16();
  own.star() = static_cast<std::int8_t>(star);
  own.attacker() = static_cast<std::uint8_t>(attacker);
  own.targetSide() = targetSide;
  own.defender() = static_cast<std::int16_t>(me);
  if (!onTurnHost(g)) {
    decodeStarPlayerPresence(g, r, -1);
    if (battleRecordsIsEmpire(attacker)) setTargetRecBytes(g, attacker, r.take(kTargetRecSize));
    setTargetRecBytes(g, me, r.take(kTargetRecSize));
    // Comes before the leader list, which then gives the two sides back the leaders they still
    // have.
    releaseLeadersOf(g, attacker, me);
    readLeaderList(g, r);
    if (battleRecordsIsEmpire(attacker)) setStarByte(g, star, kStarOfficerAt + attacker, r.u8());
    if (battleRecordsIsEmpire(me)) setStarByte(g, star, kStarOfficerAt + me, r.u8());
    if (colony != -1) {
      const std::int16_t colonies = r.i16();
      if (!outside(g, "a colony count of", colonies, kMaxColonies + 1)) s.NumColonies = colonies;
      // The planet number is read as an argument, before the function body takes the planet's four
      // bytes, so the order on the wire is number, then fields.
      readPlanetFields(g, r, r.i16());
      readRecordAt(g, r, s.Colonies, colony, "colony");
    }
    readShipList(g, r, true);
  }
  net(g).netState() = kBattleAttacked;
  // Looked up after the colony record has been applied, so the planet comes from the sender's
  // copy. No colony, or one outside the table, gives -1.
  own.targetPlanet() =
      colony >= 0 && colony < kMaxColonies ? s.Colonies[u(colony)].Planet : std::int16_t{-1};
}

Bytes battleResults(Game& g, int star, int attacker, int defender, int targetSide, int targetPlanet,
                    int result) {
  State& s = *g.state;
  const int me = s.PlayerNum;
  netWriter w;
  w.i16(me);
  w.i16(attacker);
  w.i16(defender);
  // Passing through int8_t sign-extends the result, so 255 goes out as -1.
  w.i16(static_cast<std::int8_t>(result));
  // The header alone, 8 bytes, is enough when this machine runs the turn and so holds the State,
  // or when it is the defender against a human, whose own report carries the details.
  // decodeBattleResults skips the details under matching conditions.
  if (onTurnHost(g) || (me == defender && battleRecordsIsHuman(g, attacker))) return w.b;
  w.i16(star);
  sendStarPlayerPresence(g, w, -1);
  w.i16(targetSide);
  w.i16(targetPlanet);
  for (const int side : {attacker, defender}) {
    if (!battleRecordsIsEmpire(side)) continue;
    w.put(playerBytes(g, side, kOfficerRecAt, kOfficerRecSize));
    w.u8(static_cast<std::uint8_t>(starOfficer(g, star, side)));
  }
  writeLeadersOf(g, w, attacker, defender);
  if (targetPlanet != -1) writePlanetEntry(g, w, targetPlanet);
  writeShipsOf(g, w, star, attacker, defender);
  return w.b;
}

void sendBattleResults(Game& g, int star, int attacker, int defender, int targetSide,
                       int targetPlanet, int result) {
  sendBattleResultsBytes(
      g, battleResults(g, star, attacker, defender, targetSide, targetPlanet, result));
}

void sendBattleResultsBytes(Game& g, ByteSpan b) {
  netGame& n = net(g);
  const std::uint16_t host = battleRecordsMember(n.turnHostID());
  // A report too long for one message needs the turn host's leave first: ask with 48, wait for 49,
  // then send the chunk count as 50 and the chunks as 51.
  if (b.size() <= kBattleResultsWhole) {
    zelSendMessageStale(g, host, 21, b);
    return;
  }
  // Set before the question goes out, so that a grant seen by the loop below is the answer to this
  // request. Message 49, handled in netCombatCase, changes the state while netWait runs.
  n.netState() = kBattleAskLong;
  zelSendMessageStale(g, host, 48, {});
  while (n.netState() != kBattleLongGranted) {
    if (auto r = netWait(g); !r) raiseRunError(r.error());
  }
  n.netState() = kBattleIdle;
  const std::size_t chunks = (b.size() + kNetChunk - 1) / kNetChunk;
  netWriter count;
  count.i16(static_cast<int>(chunks));
  zelSendMessageStale(g, host, 50, count.b);
  for (std::size_t k = 0; k < chunks; ++k) {
    battleRecordsZelUpdate(g);
    if (auto r = chatBoxInputLoop(g); !r) raiseRunError(r.error());
    const std::size_t at = k * kNetChunk;
    zelSendMessageStale(g, host, 51, b.subspan(at, std::min(kNetChunk, b.size() - at)));
  }
}

void decodeBattleResults(Game& g, int sender, ByteSpan payload) {
  State& s = *g.state;
  netReader r(payload);
  // These four values are present in the short form as well. A sender of -1 means the caller does
  // not know the player, and the record's own number is used.
  const std::int16_t from = r.i16();
  const std::int16_t attacker = r.i16();
  const std::int16_t defender = r.i16();
  const std::int16_t result = r.i16();
  // The record names its sender; the machine it came from decides.
  if (sender == -1) sender = from;
  if (from != sender)
    logOnce(g, fmt::format("netgame: battle results of player {} from player {}; taken as {}", from,
                           sender, sender));
  // Both sides get the result, even from a short report. Sides that are not empires have a record
  // too, so the bound is kCombatSides and not kMaxPlayers.
  for (const int side : {static_cast<int>(attacker), static_cast<int>(defender)})
    if (side >= 0 && side < kCombatSides)
      sideRec(g, side).result() = static_cast<std::int8_t>(result);
  battleRecordsZelUpdate(g);
  // In the 8-byte form this read runs off the end and gives -1. The sender tests below come before
  // the star check, so such a report skips the details without a log entry.
  const std::int16_t star = r.i16();
  // A record cut before its star says nothing of the battle's records.
  if (sender != s.PlayerNum && !(sender == defender && battleRecordsIsHuman(g, attacker)) &&
      !outside(g, "star", star, kCombatStars)) {
    decodeStarPlayerPresence(g, r, star);
    (void)r.i16();
    // The target side just before it is read merely to step over it.
    const std::int16_t planet = r.i16();
    for (const int side : {static_cast<int>(attacker), static_cast<int>(defender)}) {
      if (!battleRecordsIsEmpire(side)) continue;
      setOfficerBytes(g, side, r.take(kOfficerRecSize));
      setStarByte(g, star, kStarOfficerAt + side, r.u8());
    }
    readLeaderList(g, r);
    if (planet != -1) {
      // The old colony index has to be kept now, because readPlanetFields overwrites it. If the
      // planet comes back with -1, this is the colony to destroy.
      const int before = planet >= 0 && planet < kMaxPlanets ? s.Planets[u(planet)].Colony : -1;
      readPlanetFields(g, r, planet);
      const std::int16_t index = r.i16();
      if (index != -1) {
        // With a colony record the star's colony figures are worked out again from it; with none,
        // a colony that stood there before the battle is removed.
        readRecordAt(g, r, s.Colonies, index, "colony");
        if (star >= 0 && star < kMaxStars) computeStarColonyStuff(s, star);
      } else if (before >= 0 && before < kMaxColonies) {
        destroyColony(g, before, 1);
      }
    }
    // The two sides' ships at the star that the record no longer lists are
    // gone; the listed ones are applied.
    const std::int16_t count = r.i16();
    if (!outside(g, "a ship count of", count, kMaxShips + 1)) s.NumShips = count;
    // First ship index not yet settled. With ships 3 and 7 listed, 0 to 2 are checked for losses,
    // 3 is stored, 4 to 6 are checked, 7 is stored, and the final call checks from 8 on.
    int next = 0;
    auto removeUpTo = [&](int end) {
      for (; next < end && next < std::clamp<int>(s.NumShips, 0, kMaxShips); ++next) {
        Ship& sh = s.Ships[u(next)];
        // Ships of other owners or at other stars are not in the sender's list either, so their
        // absence says nothing and they must stay.
        if ((sh.Owner == attacker || sh.Owner == defender) && sh.Status != kDead &&
            sh.Location == star) {
          // The officer is taken off before the kill, so killShip finds none aboard; the leaders'
          // fate has already come with the leader list.
          sh.Officer = -1;
          killShip(g, next);
        }
      }
    };
    for (std::int16_t i = r.i16(); i != -1; i = r.i16()) {
      Ship rec{};
      readRecord(r, rec);
      // The walk needs rising indices. An index that repeats or goes back is dropped, with its
      // record already read, so it cannot overwrite a settled ship.
      if (i < next || outside(g, "ship", i, kMaxShips)) continue;
      removeUpTo(i);
      s.Ships[u(i)] = rec;
      next = i + 1;
    }
    removeUpTo(kMaxShips);
  }
  updateShipIconsInBetweenTurns(g);
  // Marks the sender's report as in, after its contents have been applied.
  if (sender >= 0 && sender < kCombatSides) sideRec(g, sender).state() = kBattleResultsIn;
}

resultRecord resultBytes(const combatResult& c) {
  resultRecord out;
  Bytes& b = out.bytes;
  // Fixed-size record with fixed offsets, low byte first. It starts as zeros, so whatever a branch
  // below does not write stays zero.
  b.assign(kResultRecordSize, 0);
  auto put16 = [&b](std::size_t at, int v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  std::copy(c.head.begin(), c.head.end(), b.begin());
  b[10] = static_cast<std::uint8_t>(c.result);
  b[12] = c.outpost;
  put16(13, c.planet);
  const bombHits& h = c.bomb;
  b[15] = static_cast<std::uint8_t>(h.Attacker);
  b[16] = h.Colony;
  b[17] = h.Kind;
  put16(18, h.Hits);
  b[20] = h.Accident;
  put16(21, h.BioHits);
  put16(23, h.MarinesKilled);
  put16(25, h.ArmorKilled);
  put16(27, h.PopKilled);
  std::copy(h.Destroyed.begin(), h.Destroyed.end(), b.begin() + 29);
  put16(78, h.BioPopKilled);
  b[80] = h.Hit;
  b[81] = h.Emptied;
  put16(82, h.Production);
  const groundForce& first = c.invasion[0];
  // The first force decides for both: without a player or ships in it, bytes 88 to 629 stay zero
  // and no stale ranges are added.
  if (first.player != 0 || !first.ships.empty()) {
    for (int k = 0; k < 2; ++k) {
      const Bytes f = c.invasion[u(k)].bytes();
      // The two forms start at 88 and 143, cut to kFormSize if longer.
      std::copy_n(f.begin(), std::min<std::size_t>(f.size(), groundForce::kFormSize),
                  b.begin() + 88 + 55 * k);
    }
    // Ranges are half open, and the second is the first moved on by one form: 116 + 55 = 171 and
    // 120 + 55 = 175.
    out.stale = {{116, 120}, {171, 175}};
    if (c.capture.invaded) {
      b[198] = static_cast<std::uint8_t>(c.seed);
      b[199] = static_cast<std::uint8_t>(c.seed >> 8);
      b[200] = static_cast<std::uint8_t>(c.seed >> 16);
      b[201] = static_cast<std::uint8_t>(c.seed >> 24);
      // At most four entries are written, while the count at 626 is stored unclamped. With n = 2
      // they take 202 to 205, and 206 up to 626 is listed as stale.
      const int n = std::clamp<int>(c.capture.n, 0, 4);
      for (int k = 0; k < n; ++k) put16(202 + 2 * u(k), c.capture.apps[u(k)]);
      put16(626, c.capture.n);
      out.stale.push_back({202 + 2 * n, 626});
      if (c.capture.captured) {
        put16(628, c.capture.planet);
      } else {
        out.stale.push_back({628, 630});
      }
    } else {
      out.stale.push_back({198, 630});
    }
  }
  b[630] = c.converted;
  // Up to four values go to 631, 633, 635 and 637; the count at 639 is the full size of the list
  // and may be larger.
  for (std::size_t k = 0; k < std::min<std::size_t>(c.vorevu.size(), 4); ++k)
    put16(631 + 2 * k, c.vorevu[k]);
  put16(639, static_cast<int>(c.vorevu.size()));
  // The limits leave a zero after each string: the title fills at most 641 to 739 with 740 left
  // zero, the text at most 741 to 1739 with 1740 left zero.
  std::copy_n(c.title.begin(), std::min<std::size_t>(c.title.size(), 99), b.begin() + 641);
  std::copy_n(c.text.begin(), std::min<std::size_t>(c.text.size(), 999), b.begin() + 741);
  b[1741] = c.mind;
  return out;
}

void sendDragonInfo(Game& g, int colony) {
  State& s = *g.state;
  if (outside(g, "colony", colony, kMaxColonies)) return;
  const int owner = s.Colonies[u(colony)].Owner;
  if (outside(g, "player", owner, kMaxPlayers)) return;
  netWriter w;
  // Written as 32 bits because case 35 reads it with i32.
  w.i32(colony);
  zelSendMessageStale(g, battleRecordsMember(s.Players[u(owner)].NetID), 35, w.b);
}

// The receive step of the battle phase's messages.
bool netCombatCase(Game& g, int number, int player, std::uint16_t, ByteSpan payload) {
  // Applies one received message, mostly by moving netState or the sender's record on to the next
  // step. True means the number belongs to the battle phase, even if its content was rejected;
  // false leaves it to the caller.
  netGame& n = net(g);
  State& s = *g.state;
  Bytes padded(payload.begin(), payload.end());
  if (padded.size() < kPadded) padded.resize(kPadded, 0);
  netReader small(padded);
  // The sender's record where a case writes by it.
  const bool known = player >= 0 && player < kMaxPlayers;
  // Gives no record when the machine has no player, so cases that write by sender do nothing but
  // log.
  auto senderRec = [&]() -> std::optional<combatRec> {
    if (known) return sideRec(g, player);
    logOnce(g, fmt::format("netgame: battle message {} from a machine without a player", number));
    return std::nullopt;
  };
  // Cuts or zero-fills the payload to kResultRecordSize, so readers of resBuf can rely on the
  // fixed offsets of resultBytes. The state is set after the buffer is filled.
  auto resultRecordIn = [&](std::uint8_t state) {
    Bytes rec(payload.begin(), payload.end());
    rec.resize(kResultRecordSize, 0);
    n.resBuf = std::move(rec);
    n.netState() = state;
  };
  switch (number) {
    case 15:
      std::fill(n.mem.begin() + 199, n.mem.begin() + 379, 0);
      n.netState() = kBattleIdle;
      return true;
    case 16:
      n.netState() = kBattlePicking;
      decodePickTargetInfo(g, payload);
      return true;
    case 17:
      if (auto r = senderRec()) {
        netReader t(padded);
        // Six bytes of 0xFF read as -1, -1, -1, which passes the checks and stands for no target
        // chosen.
        const int side = t.i16(), planet = t.i16(), defender = t.i16();
        if (side < -1 || side >= kCombatSides || planet < -1 || planet >= kMaxPlanets ||
            defender < -1 || defender >= kCombatSides) {
          logOnce(g, fmt::format("netgame: a target choice of side {}, planet {}, defender {} "
                                 "outside the tables; not applied",
                                 side, planet, defender));
          return true;
        }
        // Copies the three checked values in wire form to where copyTarget expects them; the state
        // follows, so a picked state goes with a complete choice.
        std::memcpy(r->data() + 2, padded.data(), 6);
        r->state() = kBattlePicked;
      }
      return true;
    case 18:
      decodeYouAreTargetInfo(g, payload);
      return true;
    case 19:
      n.netState() = kBattleAttackHuman;
      return true;
    case 20: {
      // The defender comes from the own record, so that record must be filled before message 20
      // arrives. Strategic combat takes precedence over what kind of defender it is.
      const int d = ownRec(g).defender();
      n.netState() = g.settings.StrategicCombat() ? kBattleStrategic
                     : battleRecordsIsHuman(g, d) ? kBattleAttackHuman
                                                  : kBattleAttackOther;
      return true;
    }
    case 21:
      decodeBattleResults(g, player, payload);
      return true;
    case 22:
      resultRecordIn(kBattleShowResult);
      return true;
    case 23:
      if (auto r = senderRec()) {
        // The side is free again: idle, no attacker, and the wait flag cleared.
        r->state() = kBattleIdle;
        r->attacker() = kSideNone;
        battleWaitFlag(g) = 0;
      }
      return true;
    case 24:
      resultRecordIn(kBattleResultIn);
      return true;
    case 25:
      n.netState() = kBattleIdle;
      return true;
    case 35: {
      const std::int32_t c = small.i32();
      if (outside(g, "colony", c, kMaxColonies)) return true;
      // The colony index is checked first, since the planet, and through it the star, are looked
      // up from it.
      const int planet = s.Colonies[u(c)].Planet;
      combatRec own = ownRec(g);
      own.targetPlanet() = static_cast<std::int16_t>(planet);
      own.star() = static_cast<std::int8_t>(s.planet(planet).Star);
      n.netState() = kBattleDragonOffer;
      return true;
    }
    case 36:
      if (auto r = senderRec()) r->state() = kBattleNoBribe;
      return true;
    case 37:
      if (auto r = senderRec()) {
        // The star is one byte, checked against the stars in this game and not just the table
        // size. A rejected star leaves the sender's state unchanged.
        if (outside(g, "star", padded[0], std::clamp<int>(s.NumStars, 0, kMaxStars))) return true;
        r->state() = kBattleBribe;
        dragonDestination(g) = padded[0];
      }
      return true;
    case 46:
    case 50:
    case 52:
      // The header opens the transfer with its chunk count; its number picks the state that tells
      // which kind of record is being gathered.
      startTransfer(n, padded);
      n.netState() = number == 46   ? kBattleChunkedPick
                     : number == 50 ? kBattleChunkedResults
                                    : kBattleChunkedTarget;
      return true;
    case 47:
    case 53:
      // Takes the payload as it came, not the padded copy, because padding would add zeros to a
      // short last chunk.
      storeChunk(n, payload);
      return true;
    case 48:
      if (auto r = senderRec()) r->state() = kBattleAskLong;
      return true;
    case 49:
      // Ends the wait in sendBattleResultsBytes on the machine that asked with message 48.
      n.netState() = kBattleLongGranted;
      return true;
    case 60: {
      // Each value takes four bytes on the wire, but just its low 16 bits count, with their sign:
      // FF FF 00 00 gives -1.
      const int kind = static_cast<std::int16_t>(small.i32());
      const int star = static_cast<std::int16_t>(small.i32());
      const int who = static_cast<std::int16_t>(small.i32());
      if (!onTurnHost(g)) {
        logOnce(g, "netgame: a monster event update on a machine that does not run the turn");
        return true;
      }
      eventMonsterUpdate(s, kind, star, who);
      return true;
    }
    case 64:
      tacticalStartFlag(g) = 1;
      return true;
    case 65:
      tacticalStartFlag(g) = 2;
      return true;
    case 67: {
      std::array<int, 6> v{};
      // Six 16-bit values, 12 bytes, passed on to changeRelations in wire order. The machine that
      // runs the turn applies them; another logs and ignores the message.
      for (int& x : v) x = small.i16();
      if (!onTurnHost(g)) {
        logOnce(g, "netgame: a relations change on a machine that does not run the turn");
        return true;
      }
      changeRelations(g, v[0], v[1], v[2], v[3], v[4], v[5]);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace starmantle::game
