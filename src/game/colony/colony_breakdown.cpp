/*
 * Builds the texts that explain a colony's morale, food, industry, research and BC, and shows them
 * in a text box. Each production text first runs its yield calculation, which returns the terms
 * and stores the colony's output; it then adds lines for the non-zero terms and ends with the
 * stored total. Food and industry also adjust that stored output for replicated food and taxed
 * industry, so the calculation has to come first. Line formats and labels are read from the game's
 * data, not written here.
 */
#include "game/colony/colony_breakdown.h"

#include <fmt/format.h>

#include <cstdlib>
#include <optional>

#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/galaxy/classic_table.h"
#include "game/galaxy/commandpoints.h"
#include "game/report/services.h"
#include "game/turn/colony_yields.h"

namespace starmantle::game {
namespace {

// Addresses of format strings in the game data. The notes give the order in which a line must pass
// its arguments.
constexpr std::uint32_t kQuotient = 0x179F58;  // the whole part
constexpr std::uint32_t kColonyBreakdownTabStops = 0x179F60;
constexpr std::uint32_t kLeftJustified = 0x179F6E;
constexpr std::uint32_t kPercentSuffix = 0x179F71;  // tab, %+d%%, tab, label, suffix
constexpr std::uint32_t kPercent = 0x179F7E;        // tab, %+d%%, tab, label
constexpr std::uint32_t kPlainPercent = 0x179F89;   // tab, %d%%, tab, label
constexpr std::uint32_t kEmptyLine = 0x179F93;
constexpr std::uint32_t kSigned = 0x179F95;       // tab, %+d, tab, label
constexpr std::uint32_t kSignedNamed = 0x179F9E;  // tab, %+d, tab, name, label
constexpr std::uint32_t kTextNamed = 0x179FAA;    // tab, text, tab, name, label
constexpr std::uint32_t kSignedBlank = 0x179FB5;  // tab, %+d, tab, blank, label
constexpr std::uint32_t kText = 0x179FBF;         // tab, text, tab, label
constexpr std::uint32_t kNumber = 0x179FC7;       // tab, %d, tab, label
constexpr std::uint32_t kMinus = 0x179FCF;        // tab, -%d, tab, label
constexpr std::uint32_t kPlus = 0x179FD8;         // tab, +%d, tab, label
// Eight signed bytes indexed by government; one unit is worth 5 percent.
constexpr std::uint32_t kGovernmentMorale = 0xDD4C4;

constexpr std::string_view kEmptyColony =
    "Show_*_Production_ of an empty colony shows an unset buffer";

// A failed lookup costs only its label: the error is logged and the box is still built with an
// empty text in that place.
std::string orLogged(Game& g, Result<std::string> r) {
  if (r) return std::move(*r);
  logOnce(g, r.error().text());
  return {};
}

CArg n64(std::int64_t v) { return CArg{v}; }

}  // namespace

Result<std::string> colcalc(Game& g, int n) {
  auto t = rStrings(g);
  if (!t) return fail(t.error());
  if (n < 0 || static_cast<std::size_t>(n) >= (*t)->size())
    return failf("rstring: no Colcalc string {}", n);
  return (**t)[static_cast<std::size_t>(n)];
}

// d must not be 0, as it divides both the whole part and the remainder. The sign is taken from a
// alone, so callers pass a positive d.
std::string formatQuotient(Game& g, std::int32_t a, std::int32_t d) {
  // Widened before abs, because the smallest 32-bit value has no positive 32-bit counterpart.
  const std::int64_t m = std::abs(static_cast<std::int64_t>(a)),
                     dd = std::abs(static_cast<std::int64_t>(d));
  std::string s = a >= 0 ? "+" : "-";
  s += cSprintf(cFormat(g.exe->cstring(kQuotient)), {n64(m / dd)});
  const std::int64_t r = m % dd;
  if (r == 0) return s;
  int k = 1;
  std::int64_t scale = 10;
  // Adds digits until the division comes out even or five are reached. 5/40 stops at scale 1000
  // with k = 3 and gives 125; 1/3 never comes out even and is cut to 33333.
  for (; k < 5 && (r * scale) % dd != 0; ++k) scale *= 10;
  // Padded with zeros to k digits: 1/20 leaves 5 at k = 2, which must print as .05 and not as .5.
  s += fmt::format(".{:0{}}", r * scale / dd, k);
  return s;
}

explanation::explanation(Game& game) : g(game) {
  b = g.exe->cstring(kColonyBreakdownTabStops) + g.exe->cstring(kLeftJustified);
}

// Adds no line end of its own; the formats carry it.
void explanation::f(std::uint32_t format, std::initializer_list<CArg> args) {
  b += cSprintf(cFormat(g.exe->cstring(format)), args);
}

std::string explanation::cc(int n) { return orLogged(g, colcalc(g, n)); }
// Building n has its name at entry 295 + n of the technology names.
std::string explanation::bname(int n) { return orLogged(g, techName(g, 295 + n)); }
std::string explanation::aname(int n) { return orLogged(g, techAppName(g, n)); }

// Race slots run from 7 down to 0, then come entries 9 and 8, then applications and buildings from
// the highest number down. The loops need at least 204 application and 49 building entries.
void explanation::breakdown(const productionBreakdown& r, bool food) {
  // Food terms are counted in halves. The zero tests look at the undivided term, so a food term of
  // 1 still gets a line, reading +0.
  auto v = [food](int t) { return n64(food ? t / 2 : t); };
  for (int slot = 7; slot >= 0; --slot) {
    const int t = r.race[static_cast<std::size_t>(slot)];
    if (t == 0) continue;
    const std::string race = save::CString(g.state->player(slot).RaceName);
    // A negative food term keeps its half: -3 prints as -1.5, while +3 goes through the division
    // below and prints as +1.
    if (t < 0 && food) {
      f(kTextNamed, {formatQuotient(g, t, 2), race, cc(6)});
    } else {
      f(kSignedNamed, {v(t), race, cc(6)});
    }
  }
  if (food && r.race[9] != 0) f(kSignedBlank, {v(r.race[9]), cc(12)});
  if (r.race[8] != 0) f(kSigned, {v(r.race[8]), cc(13)});
  for (int a = 203; a >= 0; --a) {
    if (const int t = r.app[static_cast<std::size_t>(a)]; t != 0) f(kSigned, {v(t), aname(a)});
  }
  for (int i = 48; i >= 0; --i) {
    if (const int t = r.building[static_cast<std::size_t>(i)]; t != 0) f(kSigned, {v(t), bname(i)});
  }
}

// The divisor turns a sum into the shown amount. Food passes 40, industry and research 20, so a
// term of 5 shows as +0.125 or +0.25.
void explanation::percents(const productionBreakdown& r, int divisor) {
  auto line = [&](std::int32_t term, int label) {
    if (term != 0) f(kText, {formatQuotient(g, term, divisor), cc(label)});
  };
  line(r.sumGravity, 15);
  line(r.sumConquered, 16);
  line(r.sumBlockade, 17);
  // The label follows the sign, here and for the government: a gain and a loss have different
  // strings.
  line(r.sumMorale, r.sumMorale > 0 ? 18 : 19);
  line(r.sumGovernment, r.sumGovernment > 0 ? 20 : 21);
  line(r.sumOfficer, 7);
}

// The last line shows the Morale already stored with the colony, not a sum of the parts in m, so
// the two must belong to the same calculation.
Result<std::string> colonyMoraleText(Game& g, int colony, const moraleParts& m) {
  explanation x(g);
  // Returned without the markup that the explanation starts with, and before the government table
  // is read.
  if (m.pair == 3) return x.cc(2);
  const int base = tableI8(g, kGovernmentMorale, 8, m.government, "Colony_Morale_Text_");
  // Printed even for a base of 0, unlike the lines below. A base of 2 reads +10%, and the suffix
  // is empty unless noBarracks is set.
  x.f(kPercentSuffix, {n64(5 * base), x.cc(3), m.noBarracks ? x.cc(1) : std::string()});
  auto line = [&x](std::int32_t part, const std::string& label, std::uint32_t layout = kPercent) {
    if (part != 0) x.f(layout, {n64(5 * part), label});
  };
  line(m.noCapitol, x.cc(4));
  line(m.mixedRaces, x.cc(5), kPlainPercent);
  line(m.armorBarracks, x.bname(2));
  line(m.marineBarracks, x.bname(22));
  line(m.app147, x.aname(147));
  line(m.holoSimulator, x.bname(20));
  line(m.app195, x.aname(195));
  line(m.pleasureDome, x.bname(31));
  line(m.leader, x.cc(7));
  x.f(kEmptyLine, {});
  x.f(kPercent, {n64(5 * g.state->colony(colony).Morale), x.cc(8)});
  return x.b;
}

namespace {

// An empty or blocked colony's text; nothing for the others.
std::optional<std::string> emptyOrBlocked(Game& g, int colony, bool blocked) {
  // Tested before the blockade, so an empty colony gives an empty text even when it is blocked as
  // well.
  if (g.state->colony(colony).PopCount == 0) {
    logOnce(g, std::string(kEmptyColony));
    return std::string();
  }
  if (blocked) return orLogged(g, colcalc(g, 0));
  return std::nullopt;
}

}  // namespace

std::string foodProductionText(Game& g, int colony) {
  productionBreakdown r;
  // Fills r and stores Output[0], which the lines below read and then change.
  const foodTerms t = colonyFoodProductionB(g, colony, &r);
  if (auto s = emptyOrBlocked(g, colony, t.blocked)) return *s;
  Colony& c = *g.state->colonyAt(colony);
  explanation x(g);
  // Tested after halving, so a base of 1 gets no line here.
  if (r.base / 2 != 0) x.f(kSigned, {n64(r.base / 2), x.cc(10)});
  if (r.climatePick / 2 != 0) x.f(kSigned, {n64(r.climatePick / 2), x.cc(11)});
  x.breakdown(r, true);
  x.percents(r, 40);
  if (t.hydroponic != 0) x.f(kSigned, {n64(t.hydroponic), x.bname(21)});
  if (t.subterranean != 0) x.f(kSigned, {n64(t.subterranean), x.bname(43)});
  if (c.ReplicatedFood != 0) x.f(kSigned, {n64(c.ReplicatedFood), x.bname(16)});
  // Relies on the calculation above having stored a fresh value; without it, each opening of the
  // box would add the replicated food again.
  c.Output[0] = static_cast<std::int16_t>(c.Output[0] + c.ReplicatedFood);
  x.f(kEmptyLine, {});
  x.f(kSigned, {n64(c.Output[0]), x.cc(22)});
  return x.b;
}

std::string industryProductionText(Game& g, int colony) {
  productionBreakdown r;
  const industryTerms t = colonyIndustryProductionB(g, colony, &r);
  if (auto s = emptyOrBlocked(g, colony, t.blocked)) return *s;
  Colony& c = *g.state->colonyAt(colony);
  explanation x(g);
  if (r.base != 0) x.f(kSigned, {n64(r.base), x.cc(24)});
  x.breakdown(r, false);
  x.percents(r, 20);
  for (auto [term, building] : {std::pair{t.recyclotron, 33}, std::pair{t.automatedFactory, 7},
                                std::pair{t.roboMinerPlant, 36}, std::pair{t.deepCoreMine, 12}}) {
    if (term != 0) x.f(kSigned, {n64(term), x.bname(building)});
  }
  // Uses the layout with a name and a label, so string 25 follows the building's name.
  if (t.roboticFactory != 0) x.f(kSignedNamed, {n64(t.roboticFactory), x.bname(34), x.cc(25)});
  if (r.sumPollution != 0) x.f(kText, {formatQuotient(g, r.sumPollution, 20), x.cc(26)});
  if (c.ReplicatedFood != 0) {
    // Each unit of replicated food costs two of industry: 3 units print -6. Label 27 is itself a
    // format that takes the number of units.
    x.f(kNumber,
        {n64(-2 * c.ReplicatedFood), cSprintf(cFormat(x.cc(27)), {n64(c.ReplicatedFood)})});
    c.Output[1] = static_cast<std::int16_t>(c.Output[1] - 2 * c.ReplicatedFood);
  }
  if (c.IndustryTaxed != 0) {
    x.f(kMinus, {n64(c.IndustryTaxed), x.cc(39)});
    // Both deductions are stored before the total is printed. An output of 20 with 3 replicated
    // food and 4 taxed ends as 20 - 6 - 4 = 10.
    c.Output[1] = static_cast<std::int16_t>(c.Output[1] - c.IndustryTaxed);
  }
  x.f(kEmptyLine, {});
  x.f(kSigned, {n64(c.Output[1]), x.cc(29)});
  return x.b;
}

std::string researchProductionText(Game& g, int colony) {
  productionBreakdown r;
  const researchTerms t = colonyResearchProductionB(g, colony, &r);
  if (auto s = emptyOrBlocked(g, colony, t.blocked)) return *s;
  const Colony& c = g.state->colony(colony);
  explanation x(g);
  for (auto [term, label] :
       {std::pair{r.base, 31}, std::pair{r.ownRaceApp, 32}, std::pair{r.planetSpecial, 33}}) {
    if (term != 0) x.f(kSigned, {n64(term), x.cc(label)});
  }
  x.breakdown(r, false);
  x.percents(r, 20);
  for (auto [term, building] : {std::pair{t.researchLab, 35}, std::pair{t.supercomputer, 30},
                                std::pair{t.galacticCybernet, 19}, std::pair{t.autolab, 6}}) {
    // The plus sign is part of this format, so these terms are expected not to be negative.
    if (term != 0) x.f(kPlus, {n64(term), x.bname(building)});
  }
  x.f(kEmptyLine, {});
  x.f(kSigned, {n64(c.Output[2]), x.cc(34)});
  return x.b;
}

std::string bcProductionText(Game& g, int colony) {
  const bcTerms t = colonyBCProductionT(g, colony);
  if (auto s = emptyOrBlocked(g, colony, t.blocked)) return *s;
  const Colony& c = g.state->colony(colony);
  explanation x(g);
  auto line = [&x](int term, const std::string& label) {
    if (term != 0) x.f(kSigned, {n64(term), label});
  };
  line(t.baseTax, x.cc(36));
  line(t.morale, x.cc(t.morale > 0 ? 18 : 19));
  line(t.special, x.cc(37));
  line(t.officer, x.cc(7));
  line(t.application, x.bname(18));
  line(t.stockExchange, x.bname(29));
  line(t.spaceport, x.bname(39));
  line(t.government, x.cc(20));
  line(t.tradeGoods, x.cc(38));
  // The same amount that the industry text subtracts appears here as income.
  line(c.IndustryTaxed, x.cc(39));
  x.f(kEmptyLine, {});
  x.f(kSigned, {n64(c.Output[3]), x.cc(40)});
  return x.b;
}

// The title is the number of a report string; if it can't be read, the box opens with an empty
// title.
Result<void> showProduction(Game& g, const std::string& text, int title) {
  return doTextBox(g, orLogged(g, colcalc(g, title)), text, 0);
}

Result<void> showMorale(Game& g, int colony) {
  // Computed before the text, which needs these parts and prints the colony's Morale as its total.
  const moraleParts m = colonyMorale(g, colony);
  auto text = colonyMoraleText(g, colony, m);
  if (!text) return fail(text.error());
  return showProduction(g, *text, 9);
}

Result<void> showFoodProduction(Game& g, int colony) {
  return showProduction(g, foodProductionText(g, colony), 23);
}
Result<void> showIndustryProduction(Game& g, int colony) {
  return showProduction(g, industryProductionText(g, colony), 30);
}
Result<void> showResearchProduction(Game& g, int colony) {
  return showProduction(g, researchProductionText(g, colony), 35);
}
Result<void> showBCProduction(Game& g, int colony) {
  return showProduction(g, bcProductionText(g, colony), 41);
}

}  // namespace starmantle::game
