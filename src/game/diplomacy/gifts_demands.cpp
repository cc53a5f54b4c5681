// The audience lines that move goods between the human and the other
// empire: the gift menu, the money offer, the technology exchange, and
// demands with their third-empire lists and what a given-in demand does.
#include <algorithm>
#include <array>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "game/ai/services.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/diplomacy/audience.h"
#include "game/diplomacy/audience_record.h"
#include "game/diplomacy/hotseat.h"
#include "game/diplomacy/menus.h"
#include "game/diplomacy/relations.h"
#include "game/diplomacy/system_chooser.h"
#include "game/diplomacy/talk.h"
#include "game/diplomacy/texts.h"
#include "game/netgame/services.h"
#include "game/turn/tech.h"
#include "save/file.h"

namespace starmantle::game {

namespace {

constexpr std::uint32_t kDemandHelp = 0x180E3E;
constexpr std::uint32_t kGiftHelp = 0x180E54;
constexpr std::uint32_t kNameLine = 0x178A8A;   // "  %s"
constexpr std::uint32_t kMoneyLine = 0x178AA8;  // "  %d BC"
constexpr int kMoneyHelp = 615;
// The response when the computer wants nothing the asker could give for the chosen technology.
constexpr int kNoTrade = 174;

// A human opponent under another gameType is reached through the network exchange instead.
bool hotSeat(const Game& g) { return g.gameType == 1; }

// Tribute in either direction counts, so while one runs, both tribute lines are disabled in the
// gift menu and in the demand menu alike.
bool tributeBetween(const State& s, int P, int A) {
  return s.Players[ux(P)].Tribute[ux(A)] > 0 || s.Players[ux(A)].Tribute[ux(P)] > 0;
}

// Some ship of A at a star where P has a colony and A has none.
bool shipsToWithdraw(const State& s, int P, int A) {
  // The clamp keeps the scan inside the ship array whatever NumShips says, and gives -1, hence no
  // pass at all, for zero ships.
  const int last = std::clamp<int>(s.NumShips, 0, static_cast<int>(s.Ships.size())) - 1;
  for (int i = last; i >= 0; --i) {
    const save::Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (sh.Owner != A || sh.Status != 0) continue;
    // Checked before Location is used as an index, since a ship need not be at a star.
    if (sh.Location < 0 || sh.Location >= static_cast<int>(s.Stars.size())) continue;
    const int owners = s.Stars[static_cast<std::size_t>(sh.Location)].ColonyOwners;
    // The mask keeps the shift within the eight owner bits.
    if ((owners >> (P & 7) & 1) != 0 && (owners >> (A & 7) & 1) == 0) return true;
  }
  return false;
}

// A computer receiver answers a gift already moved.
void computerThanks(Game& g, int P, int A, int kind, int value) {
  // The returned value goes into the screen state as the ambassador's response, to be shown by the
  // audience.
  dipScreen(g).response = static_cast<std::int16_t>(getGiftResponse(g, P, A, kind, value));
  npcProposalRejectionAccept(g, A, P, true);
}

// The gift announced to the receiver: a human is told, a computer answers.
Result<void> giftReply(Game& g, int P, int A, int kind, int value) {
  if (isHuman(*g.state, A)) return getHumanGiftResponse(g, P, A, kind, value);
  computerThanks(g, P, A, kind, value);
  return {};
}

// The object of a demand of the line; -1 when the demand is dropped.
Result<int> demandObject(Game& g, int P, int A, int line, const std::vector<int>& empires,
                         const std::vector<std::uint8_t>& apps) {
  State& s = *g.state;
  diplomacyScreenState& d = dipScreen(g);
  switch (line) {
    case 0:
    case 1:
    case 2: {
      const std::string format = g.exe->cstring(kNameLine);
      std::vector<std::string> lines;
      for (int i : empires)
        lines.push_back(cSprintf(format, {save::CString(pr(s, i).EmperorName)}));
      auto title = textMessage(g, kZavtext, 71 + line, 40);
      if (!title) return fail(title.error());
      auto r = diplomacyGenericList(g, lines, true, *title);
      if (!r) return r;
      // The list adds a closing line after the empires, so an index equal to their number means
      // the player backed out.
      if (*r < 0 || *r >= static_cast<int>(empires.size())) return -1;
      return empires[static_cast<std::size_t>(*r)];
    }
    case 6: {
      auto r = diplomacyGenericExchangeTechList(g, P, d.texts.demandTitle, apps, false);
      if (!r) return r;
      if (*r < 0) return -1;
      return apps[static_cast<std::size_t>(*r)];
    }
    case 7:
      // A comes first because it would be the one to give up the star; the gift menu passes the
      // two the other way round.
      return diplomacySystemDisplay(g, A, P, true);
    default:
      return 0;
  }
}

}  // namespace

Result<void> diplomacyOfferGift(Game& g, int P, int A) {
  State& s = *g.state;
  diplomacyScreenState& d = dipScreen(g);
  // The receiver goes first: these are applications that A could get from P.
  const std::vector<std::uint8_t> apps = tradableApps(g, A, P);
  const std::uint8_t noTribute = tributeBetween(s, P, A) ? 0 : 1;
  // The flags stand in menu order: tribute of kind 1 and 2, a technology, a star, money, and the
  // closing line. Money needs more than 100 BC, so exactly 100 leaves it disabled.
  const std::array<std::uint8_t, 6> enables{
      noTribute,
      noTribute,
      static_cast<std::uint8_t>(!apps.empty()),
      static_cast<std::uint8_t>(checkSurrenderSystem(g, P, A)),
      static_cast<std::uint8_t>(pr(s, P).BC > 100),
      1};
  diplomacyListStyle(g, false);
  engine::SetInputDelay(*g.e, 1);
  setupDiplomacyHelp(g, 7, helpIDs(g, kGiftHelp, 7));
  auto chosen = diplomacyList(g, d.texts.offerTitle, d.texts.offer, enables);
  if (!chosen) return fail(chosen.error());
  switch (*chosen) {
    case 0:
    case 1: {
      const int kind = *chosen + 1;
      d.oldResponse = -1;
      startTributeTreaty(g, P, A, kind);
      return giftReply(g, P, A, 2, kind);
    }
    case 2: {
      auto picked = diplomacyGenericExchangeTechList(g, P, d.texts.offerTitle, apps, false);
      if (!picked) return fail(picked.error());
      // Backing out leaves before oldResponse is reset and before anything moves.
      if (*picked < 0) {
        d.message.clear();
        return {};
      }
      const int app = apps[static_cast<std::size_t>(*picked)];
      d.oldResponse = -1;
      playerGetsTechApp(g, A, app);
      if (auto r = giftReply(g, P, A, 3, app); !r) return r;
      // The gift changed what A knows, so the lists of possible exchanges with a computer have to
      // be made again.
      if (!isHuman(s, A)) prepareExchangeLists(g, P, A);
      return {};
    }
    case 3: {
      auto star = diplomacySystemDisplay(g, P, A, false);
      if (!star) return fail(star.error());
      if (*star == -1) {
        d.message.clear();
        return {};
      }
      d.oldResponse = -1;
      // Unlike tribute and technology, the star is handed over after the reply, so a failed reply
      // leaves it with P.
      if (auto r = giftReply(g, P, A, 4, *star); !r) return r;
      // The choice is checked once more just before the transfer; the receiver's reply has been
      // given either way.
      if (maySurrenderStar(s, *star, P, A)) surrenderStar(s, *star, P, A);
      return {};
    }
    case 4: {
      // With pay set, the call moves the money and answers for the receiver itself, so just its
      // error is of interest here.
      auto sum = diplomacyOfferMoney(g, P, A, true);
      if (!sum) return fail(sum.error());
      return {};
    }
    default:
      return {};
  }
}

// Builds the amounts offered, all multiples of 20 and none above the treasury or 32000. A treasury
// of 95 gives 20, 40, 60 and 80, while one below 20 or in debt gives an empty list.
std::vector<int> moneySums(std::int32_t bc) {
  const int T = std::min(bc, 32000) / 20 * 20;
  std::vector<int> sums;
  if (T >= 100) {
    // Each fifth is rounded down to 20 by itself, so the steps can be uneven: 120 gives 24, 48,
    // 72, 96 and 120, shown as 20, 40, 60, 80 and 120.
    for (int k = 1; k <= 5; ++k) sums.push_back(T * k / 5 / 20 * 20);
  } else {
    for (int k = 1; k <= std::max(T / 20, 0); ++k) sums.push_back(20 * k);
  }
  return sums;
}

// Returns the chosen sum, or -1 when the list is closed. Without pay it is a plain chooser: no
// money moves and no response is set.
Result<int> diplomacyOfferMoney(Game& g, int giver, int receiver, bool pay) {
  engine::Engine& e = *g.e;
  State& s = *g.state;
  diplomacyScreenState& d = dipScreen(g);
  e.f.DeactivateHelpList();
  if (!(g.gameType > 1 && isHuman(s, d.ambassador)))
    e.f.SetHelpList({{kMoneyHelp, 0, 0, 639, 479}});
  // A reference into the state, so the subtraction below changes the real treasury. The mask keeps
  // the index within eight players.
  save::Player& from = s.Players[giver & 7];
  const std::vector<int> sums = moneySums(from.BC);
  const std::string format = g.exe->cstring(kMoneyLine);
  std::vector<std::string> lines;
  std::vector<std::uint8_t> enables;
  for (int sum : sums) {
    lines.push_back(cSprintf(format, {std::int64_t{sum}}));
    enables.push_back(sum > from.BC ? 0 : 1);
  }
  auto closing = textMessage(g, kZavtext, 46, 40);
  if (!closing) return fail(closing.error());
  // The closing line goes last, so its index equals the number of sums and the range check below
  // turns it into -1.
  lines.push_back(*closing);
  enables.push_back(1);
  auto title = textMessage(g, kZavtext2, 8, 40);
  if (!title) return fail(title.error());
  diplomacyListStyle(g, false);
  auto r = diplomacyList(g, *title, lines, enables);
  if (!r) return r;
  if (*r < 0 || *r >= static_cast<int>(sums.size())) return -1;
  const int sum = sums[static_cast<std::size_t>(*r)];
  if (!pay) return sum;
  // The money moves before the receiver answers, so the reply already sees both new treasuries.
  from.BC -= sum;
  s.Players[receiver & 7].BC += sum;
  d.oldResponse = -1;
  if (isHuman(s, receiver)) {
    if (auto gift = getHumanGiftResponse(g, giver, receiver, 1, sum); !gift)
      return fail(gift.error());
    return sum;
  }
  d.response = static_cast<std::int16_t>(getGiftResponse(g, giver, receiver, 1, sum));
  // The least sum that counts grows by 5 for each step of the stardate past 35000: at 35100 it is
  // 500. The signed 64-bit product lets an earlier stardate give a negative limit instead of
  // wrapping. Smaller gifts still get a response.
  if (sum >= 5 * static_cast<std::int64_t>(s.Stardate) - 175000)
    npcProposalRejectionAccept(g, receiver, giver, true);
  return sum;
}

// Puts the offer into words from A's side: appForA is what A wants and appForP what P would get.
// The screen's message is replaced only after both text steps succeed.
Result<void> getHumanTechExchangeMessage(Game& g, int A, int P, int appForP, int appForA) {
  auto text = textMessage(g, kZavtext2, 47, 250);
  if (!text) return fail(text.error());
  auto filled = decodeTextMessage(g, *text, A, -1, appForA, -1, P, appForP, -1, 250);
  if (!filled) return fail(filled.error());
  dipScreen(g).message = std::move(*filled);
  return {};
}

// Shows the offer first, because the question that follows refers to it. Just the first answer
// counts as consent.
Result<bool> exchangeAgreed(Game& g, int A, int P, int appForP, int appForA) {
  const diplomacyScreenState& d = dipScreen(g);
  if (auto r = getHumanTechExchangeMessage(g, A, P, appForP, appForA); !r) return fail(r.error());
  auto question = textMessage(g, kZavtext2, 5, 40);
  if (!question) return fail(question.error());
  auto answer = diplomacyGenericList(g, {d.texts.agree[0], d.texts.agree[1]}, false, *question);
  if (!answer) return fail(answer.error());
  return *answer == 0;
}

Result<void> diplomacyExchangeTechnology(Game& g, int P, int A) {
  State& s = *g.state;
  diplomacyScreenState& d = dipScreen(g);
  if (d.targetTech.empty()) return {};
  auto title = textMessage(g, kZavtext2, 3, 40);
  if (!title) return fail(title.error());
  // The list shows a copy: the exchange lists are made anew below.
  const std::vector<std::uint8_t> target = d.targetTech;
  auto picked = diplomacyGenericExchangeTechList(g, P, *title, target, false);
  if (!picked) return fail(picked.error());
  if (*picked < 0) return {};
  // The index serves both lists: exchangeTech[i] is what A wants for targetTech[i].
  const std::size_t i = static_cast<std::size_t>(*picked);
  const int app = target[i];
  if (isHuman(s, A)) {
    if (hotSeat(g)) return humanTechExchange(g, P, A, app);
    return netTechExchange(g, P, A, app);
  }
  // A missing entry is treated like 0, which means that A wants nothing in return, so application
  // 0 can never be the price.
  const int W = i < d.exchangeTech.size() ? d.exchangeTech[i] : 0;
  if (W == 0) {
    d.response = kNoTrade;
    d.oldResponse = -1;
    npcMessageRejectionCheck(g, A, P, d.response);
    return {};
  }
  // Nothing has changed hands yet, so a refusal needs only the message cleared.
  auto agreedTo = exchangeAgreed(g, A, P, app, W);
  if (!agreedTo) return fail(agreedTo.error());
  if (!*agreedTo) {
    d.message.clear();
    return {};
  }
  auto agreed = textMessage(g, kZavtext2, 49, 250);
  if (!agreed) return fail(agreed.error());
  d.message = *agreed;
  changeRelations(g, 12, P, A, 0, 0, 0);
  playerGetsTechApp(g, P, app);
  playerGetsTechApp(g, A, W);
  // Both sides now know something new, so the lists are rebuilt after the two transfers and not
  // before.
  prepareExchangeLists(g, P, A);
  chargeAsker(s, P, A, 2);
  return {};
}

// Lists the third empires a demand of this kind can name. They must have contact with both P and
// A: kind 2 finds A's allies, kind 3 those at status 4 or 5 with A, and kind 5 those still below
// kWarComputers. Other kinds give an empty list.
std::vector<int> getDiplomacyDemandTreatyList(Game& g, int P, int A, int kind) {
  const State& s = *g.state;
  std::vector<int> out;
  for (int i = 0; i < numPlayersOf(s); ++i) {
    if (i == P || i == A || !hasContact(s, i, A) || !hasContact(s, i, P)) continue;
    const int t = treatyStatus(s, i, A);
    const bool fits = kind == 2   ? t == kAlliance
                      : kind == 3 ? t == 4 || t == 5
                      : kind == 5 ? t < kWarComputers
                                  : false;
    if (fits) out.push_back(i);
  }
  return out;
}

// The lists that decide which lines are enabled are returned with the flags, so the player later
// picks from the same entries that enabled the line.
demandChoices getDemandChoices(Game& g, int P, int A) {
  const State& s = *g.state;
  demandChoices c;
  c.warOn = getDiplomacyDemandTreatyList(g, P, A, 5);
  // Left empty in games of another type, which also disables the peace line.
  if (g.gameType == 0) c.peaceWith = getDiplomacyDemandTreatyList(g, P, A, 3);
  c.allies = getDiplomacyDemandTreatyList(g, P, A, 2);
  c.apps = tradableApps(g, P, A);
  const std::uint8_t noTribute = tributeBetween(s, P, A) ? 0 : 1;
  c.enables = {static_cast<std::uint8_t>(!c.warOn.empty()),
               static_cast<std::uint8_t>(g.gameType == 0 && !c.peaceWith.empty()),
               static_cast<std::uint8_t>(!c.allies.empty()),
               noTribute,
               noTribute,
               1,
               static_cast<std::uint8_t>(!c.apps.empty() && !noTechTrading(s)),
               static_cast<std::uint8_t>(checkSurrenderSystem(g, A, P)),
               static_cast<std::uint8_t>(shipsToWithdraw(s, P, A)),
               1};
  return c;
}

Result<void> diplomacyDemand(Game& g, int P, int A) {
  State& s = *g.state;
  diplomacyScreenState& d = dipScreen(g);
  const demandChoices c = getDemandChoices(g, P, A);
  diplomacyListStyle(g, false);
  engine::SetInputDelay(*g.e, 1);
  setupDiplomacyHelp(g, 11, helpIDs(g, kDemandHelp, 11));
  auto chosen = diplomacyList(g, d.texts.demandTitle, d.texts.demand, c.enables);
  if (!chosen) return fail(chosen.error());
  const int line = *chosen;
  if (line < 0 || line > 8) return {};
  const std::vector<int>& empires = line == 0 ? c.warOn : line == 1 ? c.peaceWith : c.allies;
  auto object = demandObject(g, P, A, line, empires, c.apps);
  if (!object) return fail(object.error());
  // Returning here, ahead of chargeAsker, makes a demand that was dropped at its list cost
  // nothing.
  if (*object == -1) return {};
  d.oldResponse = -1;
  bool givenIn = false;
  if (isHuman(s, A)) {
    int gaveIn = 0;
    if (auto r = getHumanDemandResponse(g, P, A, line, *object, gaveIn); !r) return r;
    givenIn = gaveIn == 1;
  } else {
    getDemandResponse(g, P, A, line, *object, givenIn, d.response);
  }
  // The asker pays for having asked, whether A is human or computer and whether it gave in or
  // refused.
  chargeAsker(s, P, A);
  // A computer empire that stops spying does so in its answer.
  if (givenIn && line != 5) diplomacyGiveInToDemand(g, P, A, line, *object);
  return {};
}

void diplomacyGiveInToDemand(Game& g, int P, int A, int line, int object) {
  State& s = *g.state;
  switch (line) {
    case 0:
    case 1:
    case 2:
      // The order is stored under the third empire's index, with the line number telling which of
      // the three demands it was.
      pr(s, A).DelayedOrder[ux(object)] = static_cast<std::int8_t>(line);
      break;
    case 3:
    case 4:
      startTributeTreaty(g, A, P, line - 2);
      break;
    case 6:
      playerGetsTechApp(g, P, object);
      break;
    case 7:
      if (maySurrenderStar(s, object, A, P)) surrenderStar(s, object, A, P);
      break;
    case 8: {
      // Two draws of 1 to 50 give a total from 12 to 110, with middle values more likely than the
      // ends. Keeping them in separate statements fixes their order.
      const int d = draw(s, 50);
      const int e = draw(s, 50);
      pr(s, A).Diplo80E[ux(P)] = static_cast<std::uint8_t>(12 + (d - 1) + (e - 1));
      break;
    }
    default:
      break;
  }
}

}  // namespace starmantle::game
