#pragma once

// The boxes that explain a colony's morale, food, industry, research and BC
// income: one line per term of the economy's formulas, a blank line and the
// total, laid out by the classic data's formats. Showing a box also stores
// the recomputed value with the colony, as the colony calculation would.

#include <cstdint>
#include <string>

#include "base/error.h"
#include "game/core/cformat.h"

namespace starmantle::game {

struct Game;
struct productionBreakdown;
struct moraleParts;

// Report string n of the language's report strings.
Result<std::string> colcalc(Game& g, int n);
// a / d as a signed decimal with the shortest exact fraction (at most 5
// digits): 1/20 gives "+0.05", -3/2 gives "-1.5".
std::string formatQuotient(Game& g, std::int32_t a, std::int32_t d);

// A text being built in the markup of the explanation boxes.
struct explanation {
  Game& g;
  std::string b;
  explicit explanation(Game& game);

  void f(std::uint32_t format, std::initializer_list<CArg> args);
  std::string cc(int n);
  std::string bname(int n);
  std::string aname(int n);
  void breakdown(const productionBreakdown& r, bool food);
  void percents(const productionBreakdown& r, int divisor);
};

// The boxes' texts; each recomputes and stores its value first.
Result<std::string> colonyMoraleText(Game& g, int colony, const moraleParts& m);
std::string foodProductionText(Game& g, int colony);
std::string industryProductionText(Game& g, int colony);
std::string researchProductionText(Game& g, int colony);
std::string bcProductionText(Game& g, int colony);

Result<void> showProduction(Game& g, const std::string& text, int title);
Result<void> showMorale(Game& g, int colony);
Result<void> showFoodProduction(Game& g, int colony);
Result<void> showIndustryProduction(Game& g, int colony);
Result<void> showResearchProduction(Game& g, int colony);
Result<void> showBCProduction(Game& g, int colony);

}  // namespace starmantle::game
