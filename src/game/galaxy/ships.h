#pragma once

// Ship stacks and their map icons: the ships of one owner standing at one
// place with one location code form a stack; stacks the local player cannot
// detect are hidden; each stack gets one icon with a slot around its star,
// placed for the current zoom. The fleet box, the hit tests and the remote
// control pick stacks and icons by the indexes kept here.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "base/error.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

struct shipNode {
  std::int16_t ship = -1;
  std::int16_t next = -1;  // a later node of the stack, -1 ends it
  std::uint8_t selected = 0;
};

struct shipIcon {
  std::int16_t field = -1, node = -1, location = -1, slot = -1, x = -1, y = -1;
};

// The icon slots around a star.
enum : std::int16_t {
  kSlotMain = 0,       // the main stack at a star
  kSlotDeparting = 1,  // leaving the star it stands at
  kSlotSecond = 2,     // the second stack
  kSlotMore = 3,       // the third and later stacks share it
  kSlotFlight = 5,     // in flight
  kSlotNowhere = 255,  // at no star and going nowhere
};

inline constexpr int kMaxIcons = 572;

struct shipStacks {
  std::array<shipNode, 500> node{};
  std::int16_t nextFree = 0;
  std::array<std::int16_t, 500> start{};
  std::int16_t count = 0;
  std::array<shipIcon, kMaxIcons> icon{};
  std::int16_t iconCount = 0;
  // (ship, key) pairs of the last stack sorted; kept between sorts, as
  // ships of unlisted design types take their key from here.
  std::array<std::int16_t, 1000> typeKeys{};
  std::array<std::uint8_t, 4> iconWidth{}, iconHeight{};
};

void findShipStacks(Game& g);
// The same from the list of the ships of status 0 to 2, in table order,
// and of the local player's colonies in the count, in colony order.
void findShipStacks(Game& g, std::span<const std::int16_t> inStacks,
                    std::span<const std::int16_t> ownColonies);
// buildShipIcons (services.h) from those lists.
void buildShipIcons(Game& g, std::span<const std::int16_t> inStacks,
                    std::span<const std::int16_t> ownColonies);
void removeNonDetectedShips(Game& g);
// The same with the local player's colonies listed, as above.
void removeNonDetectedShips(Game& g, std::span<const std::int16_t> ownColonies);
void sortShipsInStack(Game& g, int first);
// The owner of a node's ship; a node or ship out of range is a corrupt
// state and ends the run (Fatal).
int shipStackOwner(Game& g, int node);
// The icon picture of an owner at the current zoom; none above 14.
Result<std::shared_ptr<gfx::Picture>> shipIconPicture(Game& g, int owner);
// Width and height of the icon picture of size index 0..3, kept.
Result<std::pair<int, int>> shipIconDimensions(Game& g, int index);
Result<std::pair<int, int>> shipIconCoords(Game& g, int icon);
Result<void> drawShipIcons(Game& g, bool all);
void drawScannedShipSeg(Game& g);
bool enemyHeadingTowardOurColony(Game& g, int node);
void doShipDestinationLines(Game& g);
void drawShipDestinationLine(Game& g, int starX, int starY, int iconX, int iconY,
                             const std::array<std::uint8_t, 8>& colours);
Result<void> printEtaOnShipIcon(Game& g, int node, int zoom, int x, int y);

}  // namespace starmantle::game
