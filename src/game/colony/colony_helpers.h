#pragma once

// What every colony screen shares: the colony fonts, the COLONY2.LBX
// pictures by code, a colony's production and morale rows, the turns left
// on its product, product names, the texts the classic executable keeps in
// its code or in string tables, and a planet's description box.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

using colonyPic = Result<std::shared_ptr<gfx::Picture>>;

// An 8-byte colour set of the classic data, as the printer takes it.
std::array<std::uint8_t, 8> classicColourSet(Game& g, std::uint32_t at);
void setColonyFontTo(Game& g, int style);
void setColonyFontToBlue(Game& g, int style, bool blue);

colonyPic colony2Pic(Game& g, int n);
colonyPic prodAnims(Game& g, int resource, bool tens, bool small);
colonyPic importAnims(Game& g, int resource, bool tens, bool small);
// A fresh 30 x 30 bitmap: the import picture outlined as a shortage.
colonyPic shortAnims(Game& g, int resource, bool tens, bool small);
// Fails with "C_Anims_(%d) is not ported" for a code outside the table.
colonyPic cAnims(Game& g, int code);

// The product's display name; a naming error is logged once.
std::string selectionName(Game& g, int code);

// 1 for a product bought this turn; 10000 without net industry.
int calculateCurrentProductionTurnCount(Game& g, int colony);

// The E string whose number the colony summary's start-up code stores at
// address; logged once and empty when the code stores none there.
std::string colsumEString(Game& g, std::uint32_t address);
// The E string that the string pointer at table + 4 x index stands for;
// logged once and empty when it cannot be had.
std::string psEString(Game& g, std::uint32_t table, int index);

// One picture of a production row: its slot and what to draw there.
struct prodRowItem {
  enum Kind { Product, Import, Shortage };
  int slot = 0;
  Kind kind = Product;
  int resource = 0;
  bool tens = false;
  bool operator==(const prodRowItem&) const = default;
};
struct prodRowPlan {
  std::vector<prodRowItem> items;
  int stepSquish = 0;
  bool clipped = false;
  int clipX1 = 0, clipY1 = 0, clipX2 = 0, clipY2 = 0;
};
// What a production row of the resource (0 food, 1 industry, 2 research,
// 3 BC) holds, from x to x1 at y with slots step pixels apart.
prodRowPlan colonyProdRow(Game& g, int colony, int resource, int x, int y, int x1, int step);
Result<void> drawColonyProdBoth(Game& g, int colony, int resource, int x, int y, int x1, int step,
                                bool small);

// The morale row's pictures: the count and picture code at each x.
struct moraleRowPlan {
  int government = 0;
  bool drawsGovernment = false;
  int code = 0;
  std::vector<int> xs;
  int y = 0;
  int stepSquish = 0;
};
moraleRowPlan colonyMoraleRow(Game& g, int colony, int x, int y, int x1, bool small);

std::string planetDescription(Game& g, int planet);
Result<void> drawPlanetSummary(Game& g, int x, int y, int planet);

}  // namespace starmantle::game
