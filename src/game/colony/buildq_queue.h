#pragma once

// The production queue's rules: which buildings and military items a colony
// may choose, and how the popup's working copy of the seven-slot queue
// (bq.cur) is edited, stored into the colony or thrown away. Every ship
// entry sets a ship record aside (status 6) when it is added; a colony,
// outpost or transport ship borrows the owner's design slot 5 while its
// record is made; a refitted ship (status 4) enters with its refit cost.
// All of it works on the colony that colonyHandle names and draws nothing
// from the random sequence. Messages and questions go through bq.hooks:
// a hook's error (the window closed) is returned at once.

#include <cstdint>

#include "base/error.h"
#include "game/colony/buildq_state.h"

namespace starmantle::save {
struct Colony;
struct Design;
}  // namespace starmantle::save

namespace starmantle::game {

struct Game;

// Classic tables read here.
inline constexpr std::uint32_t kTransportNames = 0x17D04E;    // 16 bytes a language
inline constexpr std::uint32_t kOutpostShipNames = 0x17D10E;  // 16 bytes a language
inline constexpr std::uint32_t kColonyShipNames = 0x17CFEE;   // 16 bytes a language

// The entries that storing keeps last: trade goods, housing, the repeat
// marker.
bool continuousEntry(int code);
// A ship record's code (-100 and below).
inline bool queuedShipCode(int code) { return code <= -100; }

void calculateBuildingArray(Game& g);
void calculateMilitaryArray(Game& g);
// The planets at the colony's star a colony base could settle: true
// planets without a colony, or with an outpost.
int colonyBaseTargets(Game& g, int colony);

// The first slot of the queue that answers the code (a building, a ship,
// 49 + a slot, or one of the special products), -1 when none does.
int firstProdQueueSlot(const queueSlots& q, int code);
int firstProdQueueSlot(Game& g, int code);  // on bq.cur

// The code equals one of the first n 16-bit words of the colony's packed
// record from the queue on (the queue and the words behind it).
bool colonyQueueListHas(const save::Colony& c, int code, int n);

// (added, error).
Result<bool> addToQueue(Game& g, int code);
Result<void> deleteFromQueue(Game& g, int slot);
void defragmentQueue(Game& g);
void insertBeforeQueueSlot(Game& g, int from, int to);
// (proceed, error).
Result<bool> bqFreeQueuedShip(Game& g, int code);
// Drops the ship records that left the queue: of the stored queue those the
// working copy no longer names (stored), else those of the working copy that
// the stored queue does not name.
void removeShips(Game& g, bool stored);
// A ship record's officer back to the pool and the record freed.
void bqDropShip(Game& g, int ship);

// A queued ship of the colony owner's design slot: its number, -1 when no
// record was free.
int colbldgCreateShip(Game& g, int slot);
void loadOutpostShipDesign(Game& g, int player, save::Design& d);
Result<void> addRefitedShipToQueue(Game& g);

// The popup's OK: the working copy becomes the colony's queue, after asking
// whether continuous entries with entries behind them go.
Result<void> bqStoreQueue(Game& g);
// The working copy becomes the colony's queue as it stands (buying, build
// lists, stepping to another colony).
void bqStoreQueueAsItStands(Game& g);
// The popup's Cancel and Esc: false when the key only ended a mode or a
// selection or the player kept a refit, and the popup stays open.
Result<bool> bqDiscardQueue(Game& g);

// The pointer back to normal through the hook.
void bqNormalPointer(Game& g);

}  // namespace starmantle::game
