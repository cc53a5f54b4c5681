#pragma once

// The colony screen (screen 1): how it is entered and left, the pictures
// it loads, the table of input fields built on every pass and its loop.
// Its drawing (drawColonyScreen) and the answers to its fields
// (colonyEvaluateInput) are the screen's other two parts.

#include <cstdint>
#include <memory>

#include "base/error.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

// The field slots that the screen's parts name.
enum colonyField : int {
  kCfWholeScreen = 0,
  kCfReturn = 1,
  kCfReturnKey = 2,
  kCfBuy = 3,
  kCfProduction = 4,
  kCfCheatsOrRecalc = 5,
  kCfNextColony = 6,
  kCfPreviousColony = 7,
  kCfOccupation = 8,
  kCfTransport = 11,
  kCfMorale = 12,
  kCfBC = 13,
  kCfFood = 14,
  kCfIndustry = 15,
  kCfResearch = 16,
  kCfLeader = 17,
  kCfAutoBuild = 18,
  kCfComplete = 19,
  kCfCheatMode = 20,
};

Result<void> colonyScreen(Game& g);
Result<void> loadColonyScreenSeg(Game& g);
Result<void> loadButtonAnims(Game& g);
// The portrait of the leader governing the star, when one does.
Result<void> loadOfficerAnim(Game& g);
// The screen's picture by code; nullptr without an error for codes it does
// not have.
Result<std::shared_ptr<gfx::Picture>> cAnimsColony(Game& g, int code);
// Satellite kind of an orbital building id (-1 for other ids) and its
// picture.
int satelliteKind(int id);
Result<std::shared_ptr<gfx::Picture>> satelliteAnims(Game& g, int kind);
void resetFieldArrays(Game& g);
Result<void> colonyAddFields(Game& g);
void restoreColonyControl(Game& g);
void setColonyScreenHelpList(Game& g);

// Ship pictures in an owner's colours (also the production popup's and the
// combat screens').
Result<std::shared_ptr<gfx::Picture>> shipPictureSeg(Game& g, int player, int n);
Result<void> remapShipBitm(Game& g, int player, int n, std::uint32_t table);
Result<void> remapDrawShipCentered(Game& g, int x, int y, int ship);
Result<void> remapDrawShipSegNCentered(Game& g, int x, int y, int n);
Result<void> drawCentered(Game& g, int x, int y, gfx::Picture& pic);
Result<void> drawBottomCentered(Game& g, int x, int y, gfx::Picture& pic);

// The screen's other parts.
Result<void> drawColonyScreen(Game& g);
// Answers the input of one pass; false when the screen is to end. May
// rewrite the input.
Result<bool> colonyEvaluateInput(Game& g, std::int64_t& input, std::int64_t scanned);
// The occupation question and the note on last turn's product.
Result<void> doInformationalAndDecisionPopups(Game& g);

}  // namespace starmantle::game
