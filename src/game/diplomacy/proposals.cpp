// The audience lines that change the bond between the human and the other
// empire: proposing a treaty or agreement (and paying the price a computer
// empire names), breaking one, declaring war and surrendering.
#include <array>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "game/ai/services.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/diplomacy/audience.h"
#include "game/diplomacy/audience_record.h"
#include "game/diplomacy/hotseat.h"
#include "game/diplomacy/menus.h"
#include "game/diplomacy/npc.h"
#include "game/diplomacy/relations.h"
#include "game/diplomacy/talk.h"
#include "game/diplomacy/texts.h"
#include "game/netgame/services.h"
#include "game/turn/tech.h"

namespace starmantle::game {

namespace {

// Each address is where helpIDs reads seven help ids; setupDiplomacyHelp then ties them to the
// proposal menu or to the breach menu.
constexpr std::uint32_t kTreatyHelp = 0x180E22;
constexpr std::uint32_t kBreachHelp = 0x180E30;
constexpr int kSurrenderHelp = 612, kWarHelp = 614;
// Stands for a price that was asked and not paid, and also replaces a response number that a
// treaty answer left unchanged.
constexpr int kPriceDeclined = 138;

// The treaty menu's lines: the kind asked for, the track charged 20 more
// and the statement when a price was paid.
struct treatyLine {
  int kind, track, paid;
};
// The order must match the first five lines of the proposal menu, since the chosen index picks the
// row directly. Index 2 asks for kPeace, charges track 3 and, if a price was paid, answers with
// statement 135.
constexpr std::array<treatyLine, 5> kTreatyLines{{
    {7, 1, 133},
    {8, 1, 134},
    {kPeace, 3, 135},
    {kPact, 0, 131},
    {kAlliance, 0, 132},
}};

bool proposalsHotSeat(const Game& g) { return g.gameType == 1; }
bool proposalsNetworkGame(const Game& g) { return g.gameType == 2 || g.gameType == 3; }

// Puts an agreed treaty into force. Trade (7), research (8) and peace have their own starters; the
// other kinds in the table, kPact and kAlliance, go to startTreaty with the kind passed along.
void startAccepted(Game& g, int P, int A, int kind) {
  switch (kind) {
    case 7:
      startTradeTreaty(g, P, A);
      break;
    case 8:
      startResearchTreaty(g, P, A);
      break;
    case kPeace:
      declarePeace(g, P, A);
      break;
    default:
      startTreaty(g, P, A, kind);
      break;
  }
}

// A single line to confirm under a title, with the closing line; help
// record help over the whole screen unless the other side is a human on
// another machine.
Result<bool> confirm(Game& g, int A, int help, int line, int title) {
  engine::Engine& e = *g.e;
  // The old list goes in both cases, so that the help of the previous menu does not linger when no
  // new list is set.
  e.f.DeactivateHelpList();
  if (!(proposalsNetworkGame(g) && isHuman(*g.state, A))) e.f.SetHelpList({{help, 0, 0, 639, 479}});
  auto text = textMessage(g, kZavtext2, line, 40);
  if (!text) return fail(text.error());
  auto heading = textMessage(g, kZavtext2, title, 80);
  if (!heading) return fail(heading.error());
  auto r = diplomacyGenericList(g, {*text}, true, *heading);
  if (!r) return fail(r.error());
  // Index 0 is the single line itself. The closing line and any other result count as a no.
  return *r == 0;
}

}  // namespace

// Offers the treaties treatyProposable allows, lets diplomacyDetermineTreatyProposal settle the
// answer, then charges P for asking and starts what was accepted.
Result<void> diplomacyProposeTreaty(Game& g, int P, int A) {
  State& s = *g.state;
  diplomacyScreenState& d = dipScreen(g);
  std::array<std::uint8_t, 6> enables{};
  for (std::size_t i = 0; i < kTreatyLines.size(); ++i)
    enables[i] = treatyProposable(s, P, A, kTreatyLines[i].kind) ? 1 : 0;
  enables[5] = 1;
  diplomacyListStyle(g, false);
  engine::SetInputDelay(*g.e, 1);
  setupDiplomacyHelp(g, 7, helpIDs(g, kTreatyHelp, 7));
  auto chosen = diplomacyList(g, d.texts.proposeTitle, d.texts.propose, enables);
  if (!chosen) return fail(chosen.error());
  // The closing line has index 5, equal to the table size, so it leaves here like a negative
  // result, with nothing asked and nothing charged.
  if (*chosen < 0 || *chosen >= static_cast<int>(kTreatyLines.size())) return {};
  const treatyLine& line = kTreatyLines[static_cast<std::size_t>(*chosen)];
  d.oldResponse = -1;
  auto accepted = diplomacyDetermineTreatyProposal(g, P, A, line.kind);
  if (!accepted) return fail(accepted.error());
  // Asking is charged whether the answer was yes or no, and before an accepted treaty starts.
  chargeAsker(s, P, A, line.track);
  if (*accepted) {
    startAccepted(g, P, A, line.kind);
    if (!isHuman(s, A)) prepareExchangeLists(g, P, A);
  }
  return {};
}

// Settles the answer to a proposal and the statement that goes with it, and returns whether it was
// accepted. The answer code is 3 for yes and 0 for no; other codes mean that a price must be paid
// first. Starting the treaty and charging for the question are left to the caller.
Result<bool> diplomacyDetermineTreatyProposal(Game& g, int P, int A, int kind) {
  State& s = *g.state;
  diplomacyScreenState& d = dipScreen(g);
  // Kept so that the last step can tell whether a new statement was chosen on the way.
  const std::int16_t noted = d.response;
  const bool human = isHuman(s, A);
  int answer = 0;
  treatyPrice price;
  if (human) {
    auto a = checkHumanTreatyProposal(g, P, A, kind);
    if (!a) return fail(a.error());
    answer = *a;
  } else {
    // The empires swap places here, because A is the one deciding. The price is read below only
    // for a computer empire; a human opponent names one through diplomacyHumanNeedBetterOffer.
    answer = checkTreatyProposal(g, A, P, kind, d.response, price);
  }
  bool accepted = answer == 3;
  // The price step can turn the answer into a yes. If the code is 1 and the price is agreed,
  // accepted becomes true; if it is declined, accepted stays false and the statement is 138.
  if (answer != 0 && answer != 3) {
    auto paid = human ? diplomacyHumanNeedBetterOffer(g, P, A)
                      : diplomacyNeedBetterOffer(g, price.kind, price.tech, price.gold, price.star,
                                                 price.tribute);
    if (!paid) return fail(paid.error());
    accepted = *paid;
    int code = kPriceDeclined;
    if (accepted) {
      // A paid price is answered by kind: 131 for kPact, 132 for kAlliance, 133 for trade.
      for (const treatyLine& l : kTreatyLines)
        if (l.kind == kind) code = l.paid;
    }
    d.response = static_cast<std::int16_t>(code);
  }
  if (human) {
    if (auto r = getHumanFormTreatyMessage(g, kind, accepted); !r) return fail(r.error());
  } else {
    // Takes the response as the price step left it, so it has to stay below that step.
    npcMessageRejectionCheck(g, A, P, d.response);
  }
  // Changes the statement alone; the decision returned is the one made above.
  if (d.response == noted) d.response = kPriceDeclined;
  return accepted;
}

Result<bool> diplomacyNeedBetterOffer(Game& g, int kind, int app, int amount, int star,
                                      int tribute) {
  State& s = *g.state;
  diplomacyScreenState& d = dipScreen(g);
  const int player = s.PlayerNum;
  const int amb = d.ambassador;
  const int n = draw(s, 2);
  auto question = textMessage(g, kZavtext, 73 + n, 40);
  if (!question) return fail(question.error());
  engine::ClearFields(*g.e);
  g.e->f.AssignAutoFunction([&g] { return drawDiplomacySynchMode(g); }, 2);
  diplomacyListStyle(g, false);
  const std::array<std::string, 2> lines{d.texts.agree[0], d.texts.agree[1]};
  const std::array<std::uint8_t, 2> enables{1, 1};
  auto chosen = diplomacyList(g, *question, lines, enables);
  if (!chosen) return fail(chosen.error());
  // Nothing has changed hands yet, so declining leaves both empires as they were.
  if (*chosen != 0) return false;
  switch (kind) {
    case 1:
      // Paid in full, into debt if need be.
      pr(s, player).BC -= amount;
      // The sum moves and does not grow: with an amount of 50 one treasury falls by 50 and the
      // other rises by 50.
      pr(s, amb).BC += amount;
      break;
    case 2:
      if (maySurrenderStar(s, star, player, amb)) surrenderStar(s, star, player, amb);
      break;
    case 3:
      // The level is set, not added, so it replaces a tribute already running to the same empire.
      pr(s, player).Tribute[ux(amb)] = static_cast<std::int16_t>(tribute);
      break;
    case 4:
      playerGetsTechApp(g, amb, app);
      break;
    default:
      break;
  }
  return true;
}

// Builds the menu from what stands between the two empires and turns the chosen line into a kind
// for diplomacyBreakTreatyResolution. The tribute line looks at P's own record, so it covers what
// P pays and not what P receives.
Result<void> diplomacyBreakTreaty(Game& g, int P, int A) {
  State& s = *g.state;
  diplomacyScreenState& d = dipScreen(g);
  const save::Player& p = pr(s, P);
  // One status covers both kPact and kAlliance, so at most one of those two lines is enabled.
  const int S = treatyStatus(s, P, A);
  const std::array<std::uint8_t, 6> enables{static_cast<std::uint8_t>(p.TradeTreaty[ux(A)] != 0),
                                            static_cast<std::uint8_t>(p.ResearchTreaty[ux(A)] != 0),
                                            static_cast<std::uint8_t>(p.Tribute[ux(A)] > 0),
                                            static_cast<std::uint8_t>(S == kPact),
                                            static_cast<std::uint8_t>(S == kAlliance),
                                            1};
  diplomacyListStyle(g, false);
  engine::SetInputDelay(*g.e, 1);
  setupDiplomacyHelp(g, 7, helpIDs(g, kBreachHelp, 7));
  auto chosen = diplomacyList(g, d.texts.breakTitle, d.texts.breakList, enables);
  if (!chosen) return fail(chosen.error());
  int kind = 0;
  switch (*chosen) {
    case 0:
      kind = 7;
      break;
    case 1:
      kind = 8;
      break;
    case 2:
      // Level 1 becomes kind 9 and a higher level kind 10. Both end the tribute the same way, but
      // a network opponent is sent the exact kind.
      kind = p.Tribute[ux(A)] == 1 ? 9 : 10;
      break;
    case 3:
      kind = 1;
      break;
    case 4:
      kind = 2;
      break;
    default:
      return {};
  }
  d.oldResponse = -1;
  return diplomacyBreakTreatyResolution(g, P, A, kind);
}

// Works in three steps: find the news text for the kind, tell a human opponent, then end the
// agreement and choose the response.
Result<void> diplomacyBreakTreatyResolution(Game& g, int P, int A, int kind) {
  State& s = *g.state;
  diplomacyScreenState& d = dipScreen(g);
  int message = 0;
  switch (kind) {
    case 1:
      message = 30;
      break;
    case 2:
      message = 31;
      break;
    case 7:
      message = 27;
      break;
    case 8:
      message = 28;
      break;
    case 9:
    case 10:
      message = 29;
      break;
    // An unknown kind stops before anything is told or broken, so the default of the second switch
    // is reached by 9 and 10 alone.
    default:
      return {};
  }
  const bool human = isHuman(s, A);
  if (human && proposalsNetworkGame(g)) {
    netTell(g, P, A, 1001, kind);
  } else if (human && proposalsHotSeat(g)) {
    if (auto r = humanResponseMessage(g, P, A, A, message, true); !r) return r;
  }
  int code = 0;
  switch (kind) {
    case 1:
    case 2:
      // The break comes first, so a computer empire picks its reply with the treaty already ended.
      // A human opponent gets a fixed statement.
      breakTreaties(g, P, A);
      code = human ? 153 : getBreakTreatyMessage(g, P, A);
      break;
    case 7:
      breakAgreement(g, P, A, Agreement::trade, 7);
      code = human ? 156 : getBreakAgreementMessage(g, P, A, 156);
      break;
    case 8:
      breakAgreement(g, P, A, Agreement::research, 8);
      code = human ? 158 : getBreakAgreementMessage(g, P, A, 158);
      break;
    default:
      breakTribute(g, P, A);
      code = human ? 171 : getBreakTributeTreatyMessage(g, P, A);
      break;
  }
  d.response = static_cast<std::int16_t>(code);
  return {};
}

Result<bool> diplomacyDeclareWarResolution(Game& g, int P, int A) {
  State& s = *g.state;
  diplomacyScreenState& d = dipScreen(g);
  auto confirmed = confirm(g, A, kWarHelp, 59, 60);
  // Either an error or a no goes back here, before anyone is told or any treaty changes.
  if (!confirmed || !*confirmed) return confirmed;
  if (isHuman(s, A)) {
    if (proposalsHotSeat(g)) {
      if (auto r = humanResponseMessage(g, P, A, P, 14, false); !r) return fail(r.error());
    } else if (proposalsNetworkGame(g)) {
      netTell(g, P, A, 1002, 0);
    }
    d.response = 160;
  } else {
    const save::Player& a = pr(s, A);
    // Must be read before declareWar below, because the reply depends on the bond that the
    // declaration ends. Statement 66 needs Personality 4, a zero in Diplo727 and a pact or an
    // alliance; otherwise it is 160.
    const int bound = treatyStatus(s, A, P);
    d.response = static_cast<std::int16_t>(a.Personality == 4 && pr(s, P).Diplo727[ux(A)] == 0 &&
                                                   (bound == kPact || bound == kAlliance)
                                               ? 66
                                               : 160);
  }
  declareWar(g, P, A);
  chargeAsker(s, P, A);
  return true;
}

Result<bool> diplomacySurrender(Game& g, int P, int A) {
  State& s = *g.state;
  auto confirmed = confirm(g, A, kSurrenderHelp, 6, 7);
  if (!confirmed || !*confirmed) return confirmed;
  // Here -1 means not surrendered to anyone. The test keeps P from surrendering a second time and
  // two empires from surrendering to each other.
  if (pr(s, A).SurrenderTo != P && pr(s, P).SurrenderTo == -1) surrenderEmpire(s, P, A);
  if (isHuman(s, A)) {
    if (proposalsHotSeat(g)) {
      if (auto r = humanResponseMessage(g, P, A, P, 13, false); !r) return fail(r.error());
    } else if (proposalsNetworkGame(g)) {
      netTell(g, P, A, 1003, 0);
    }
  }
  return true;
}

}  // namespace starmantle::game
