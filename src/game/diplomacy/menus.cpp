// The human's own audience: whether the ambassador receives him, then the
// main menu, or the reduced menu that a repulsive race gets, until good-bye,
// war, surrender or a standing fallen too low.
#include "game/diplomacy/menus.h"

#include <algorithm>
#include <array>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/fileanim.h"
#include "engine/palette.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/music.h"
#include "game/core/state.h"
#include "game/diplomacy/audience.h"
#include "game/diplomacy/audience_record.h"
#include "game/diplomacy/demands.h"
#include "game/diplomacy/relations.h"
#include "game/diplomacy/services.h"
#include "game/diplomacy/talk.h"
#include "game/netgame/record.h"
#include "game/netgame/services.h"

namespace starmantle::game {

namespace {

constexpr std::uint32_t kMainHelp = 0x180DE4;
constexpr std::uint32_t kRepulsiveHelp = 0x180E0C;
constexpr std::uint32_t kRepulsiveNetHelp = 0x180E16;
// It exceeds the signed 32-bit maximum of 2147483647, so it needs the unsigned type.
constexpr std::uint32_t kNoUpperWorth = 3276000000u;
constexpr int kRefusedAtWar = 126, kRefused = 127, kGreeting = 128, kCoolGreeting = 129;
constexpr int kStandingTooLow = 130;

// The values are row numbers: they index the enables array and are compared with the row that
// diplomacyList returns, so their order must match the rows of d.texts.main.
enum MainLine { kPropose, kBreak, kDemand, kGift, kExchange, kWar, kSurrender, kGoodBye };

bool networkGame(const Game& g) { return g.gameType == 2 || g.gameType == 3; }

// The drawing function holds g by reference, so it must be taken down before the Game goes;
// diplomacyScreen does that once the menus have returned.
void menuDrawing(Game& g) {
  g.e->f.AssignAutoFunction([&g] { return drawDiplomacySynchMode(g); }, 2);
  engine::SetInputDelay(*g.e, 1);
}

// The audience ends on a standing below -99: the statement not yet shown
// first, then the ambassador's leave.
Result<bool> standingTooLow(Game& g, int P, int A) {
  // The limit is exclusive: -99 still keeps the audience open, -100 ends it. True tells the menu
  // loop to stop; a display error is passed on instead.
  if (lowestTrack(*g.state, P, A) >= -99) return false;
  diplomacyScreenState& d = dipScreen(g);
  if (d.response != d.oldResponse) {
    if (auto r = diplomacyDisplayResponse(g); !r) return fail(r.error());
  }
  d.response = kStandingTooLow;
  if (auto r = diplomacyDisplayResponse(g); !r) return fail(r.error());
  return true;
}

// Closed once A has surrendered to P, or once P has surrendered to anyone (-1 means to no one).
// With P 0 and A 1, A's SurrenderTo of 0 or P's of 2 closes the line, while A's SurrenderTo of 2
// does not.
bool surrenderAllowed(const State& s, int P, int A) {
  return s.Players[ux(A)].SurrenderTo != P && s.Players[ux(P)].SurrenderTo == -1;
}

// The audience is on screen for the remote control while it runs.
struct showing {
  diplomacyScreenState& d;
  // Setting the mark here and clearing it in the destructor covers the early error returns too.
  // The guard must be a named local, since a temporary would clear the mark at once.
  explicit showing(diplomacyScreenState& d) : d(d) { d.showing = true; }
  ~showing() { d.showing = false; }
};

Result<void> audienceBody(Game& g, int P, int A) {
  State& s = *g.state;
  diplomacyScreenState& d = dipScreen(g);
  if (lowestTrack(s, P, A) < -99 || s.CouncilFlag == 2 || s.CouncilFlag == 3) {
    d.response = static_cast<std::int16_t>(atWar(s, P, A) ? kRefusedAtWar : kRefused);
    // Option 0 means no menu: after the fade-in only the refusal is shown and the audience is
    // over.
    d.option = 0;
  } else {
    // A relation of -12 still gets the normal greeting, -13 the cool one.
    d.response = static_cast<std::int16_t>(relationOf(s, P, A) < -12 ? kCoolGreeting : kGreeting);
    d.option = 1;
  }
  if (networkGame(g)) {
    if (!isHuman(s, A)) {
      // The menu's own check ends the audience on a low standing.
      d.option = 1;
    } else {
      netGame& n = net(g);
      // One side of a human pair talks first. On any answer but 1, the partner becomes the talker
      // and P the listener.
      if (n.dipTalkFirst() == 1) {
        d.net.talker = static_cast<std::uint8_t>(P);
        d.net.listener = n.dipPartner();
      } else {
        d.net.talker = n.dipPartner();
        d.net.listener = static_cast<std::uint8_t>(P);
      }
      d.option = 1;
      d.net.netChat.clear();
      if (auto r = diplomacyFadeIn(g); !r) return r;
      // Two humans get the network menu and leave here, so neither the refusal option nor the
      // repulsive test below applies to them.
      return getNetDiplomacyChoices(g);
    }
  }
  if (auto r = diplomacyFadeIn(g); !r) return r;
  if (d.option == 0) return diplomacyDisplayResponse(g);
  // One repulsive side is enough for the reduced menu. A is a computer at this point, even in a
  // network game, hence network is false and the standing check stays on.
  if (isRepulsive(s, P) || isRepulsive(s, A))
    return getMainRepulsiveDiplomacyChoices(g, P, A, false);
  return getMainDiplomacyChoices(g);
}

}  // namespace

// The sums are 16-bit and wrap: -32765 less 10 becomes 32761. With extraTrack 2, a track 2 of -200
// ends at -230. An extraTrack outside 0..3 adds nothing, and A's own tracks toward P are
// untouched.
void chargeAsker(State& s, int P, int A, int extraTrack) {
  save::Player& p = s.Players[ux(P)];
  for (int t : {1, 0, 2, 3}) add16(p.Modifiers[ux(t)][ux(A)], -10);
  if (extraTrack >= 0 && extraTrack < 4) add16(p.Modifiers[ux(extraTrack)][ux(A)], -20);
}

// Byte 14 of star 0's name field serves as option bits, so a name of 15 or more characters copied
// there would change the answer.
bool noTechTrading(const State& s) { return (s.Stars[0].Name[14] & 4) != 0; }

// The receiver comes before the giver: (A, P) lists what P could hand to A, (P, A) what A could
// hand to P.
std::vector<std::uint8_t> tradableApps(Game& g, int receiver, int giver) {
  std::vector<std::uint8_t> apps;
  for (const techWorth& t : getDifferentialTechList(g, receiver, giver, 0, kNoUpperWorth, true))
    apps.push_back(t.app);
  return apps;
}

// Replaces both lists in the record. The main menu calls this once before its loop for a computer
// ambassador, and diplomacySetMainOptions then only reads targetTech.
void prepareExchangeLists(Game& g, int P, int A) {
  diplomacyScreenState& d = dipScreen(g);
  exchangeLists lists;
  getExchangeTechList(g, P, A, lists);
  d.targetTech = std::move(lists.targetTech);
  d.exchangeTech = std::move(lists.exchangeTech);
}

// A status of kWarComputers or above counts as war. With no agreements, status 0 allows trade,
// research and a pact, while status 4 allows peace alone. Status 1 with trade in force allows
// research and an alliance.
bool treatyProposable(const State& s, int P, int A, int kind) {
  const int S = treatyStatus(s, P, A);
  // The standing treaty cannot be proposed again; this is also what rules out a second pact, which
  // the pact case does not test.
  if (kind == S) return false;
  const save::Player& p = s.Players[ux(P)];
  switch (kind) {
    case 7:
      return S < kWarComputers && p.TradeTreaty[ux(A)] == 0;
    case 8:
      return S < kWarComputers && p.ResearchTreaty[ux(A)] == 0;
    case kPeace:
      return S >= kWarComputers;
    case kPact:
      return S < kWarComputers && S != kAlliance;
    case kAlliance:
      // An alliance is reached only by way of a pact, never straight from neutral.
      return S == kPact;
    default:
      return false;
  }
}

// Without an engine the call logs and still returns success, so the caller sees no error.
Result<void> diplomacyScreen(Game& g, int A) {
  if (!g.e) {
    logOnce(g, "Diplomacy_Screen_ without a screen: no audience");
    return {};
  }
  engine::Engine& e = *g.e;
  State& s = *g.state;
  diplomacyScreenState& d = dipScreen(g);
  const int P = s.PlayerNum;
  d.currentMusic = -1;
  // A human partner on another machine may have entered the talk already;
  // the request that led here cleared the mark.
  if (!(networkGame(g) && isHuman(s, A))) d.net.synchUp = 0;
  d.net.escPressed = 0;
  // No response has the code -1, so the first one counts as not yet shown in standingTooLow.
  d.oldResponse = -1;
  // Must be set before the body runs, because getMainDiplomacyChoices takes its A from here.
  d.ambassador = A;
  e.f.DeactivateHelpList();
  engine::ClearFields(e);
  e.f.DeactivateAutoFunction();
  e.V.ResetWindow();
  engine::SetMouseList(e, engine::defaultPointerList());
  engine::SetFadePercent(e, 0);
  engine::SetFadeSpeedPercent(e, 10);
  if (auto r = engine::FastFadeOut(e); !r) return r;
  engine::SetInputDelay(e, 1);
  showing shown(d);
  auto body = audienceBody(g, P, A);
  if (!body) return body;
  g.mus.current = -1;
  playBackgroundMusic(g);
  // The menus return with their drawing function still installed, so it is removed before the
  // fields are cleared and the screen fades.
  e.f.DeactivateAutoFunction();
  engine::ClearFields(e);
  engine::SetFadePercent(e, 0);
  engine::SetFadeSpeedPercent(e, 10);
  return engine::FastFadeOut(e);
}

// The caller must fill the enables with 1 first: demand and war are only ever closed here, and
// gift and good-bye are not touched. Seven entries are needed because the surrender line, index 6,
// is the highest written.
void diplomacySetMainOptions(Game& g, int P, int A, std::span<std::uint8_t> enables) {
  if (enables.size() < 7) return;
  State& s = *g.state;
  diplomacyScreenState& d = dipScreen(g);
  const save::Player& p = s.Players[ux(P)];
  const int S = treatyStatus(s, P, A);
  if (S >= kWarComputers) {
    for (int line : {kBreak, kDemand, kExchange, kWar}) enables[ux(line)] = 0;
  } else {
    if (isHuman(s, A)) {
      d.targetTech.clear();
      // Trade between humans needs something on both sides. If A knows 40 and P knows 30, which
      // the other lacks, the list becomes {40} and the line opens; if P has nothing to give, the
      // list stays empty and the line closes.
      if (!tradableApps(g, A, P).empty()) d.targetTech = tradableApps(g, P, A);
    }
    enables[kExchange] = d.targetTech.empty() ? 0 : 1;
  }
  // This overrides the 0 set above for war, so a tribute still recorded during a war keeps the
  // break line open.
  enables[kBreak] = p.TradeTreaty[ux(A)] != 0 || p.ResearchTreaty[ux(A)] != 0 ||
                            p.Tribute[ux(A)] > 0 || S == kPact || S == kAlliance
                        ? 1
                        : 0;
  // Allies with both trade and research have nothing left to propose, and the line closes; without
  // research it stays open.
  const bool any = std::ranges::any_of(std::array{7, 8, kPeace, kPact, kAlliance},
                                       [&](int k) { return treatyProposable(s, P, A, k); });
  if (!any) enables[kPropose] = 0;
  enables[kSurrender] = surrenderAllowed(s, P, A) ? 1 : 0;
}

std::array<std::uint8_t, 9> mainMenuEnables(Game& g, int P, int A) {
  std::array<std::uint8_t, 9> enables;
  enables.fill(1);
  diplomacySetMainOptions(g, P, A, enables);
  // The option bit is applied last, because the call above may have opened the exchange line.
  if (noTechTrading(*g.state)) enables[kExchange] = 0;
  return enables;
}

Result<void> getMainDiplomacyChoices(Game& g) {
  State& s = *g.state;
  diplomacyScreenState& d = dipScreen(g);
  const int P = s.PlayerNum;
  const int A = d.ambassador;
  if (!isHuman(s, A)) prepareExchangeLists(g, P, A);
  for (;;) {
    // Worked out anew on each pass, since the action just taken may have changed treaties, tribute
    // or surrender.
    const std::array<std::uint8_t, 9> enables = mainMenuEnables(g, P, A);
    // Checking at the top of the loop lets the standing lost in the last action end the audience
    // before the menu opens again.
    auto low = standingTooLow(g, P, A);
    if (!low) return fail(low.error());
    if (*low) break;
    menuDrawing(g);
    diplomacyListStyle(g, true);
    setupDiplomacyHelp(g, 9, helpIDs(g, kMainHelp, 9));
    auto chosen = diplomacyList(g, d.texts.mainTitle, d.texts.main, enables);
    if (!chosen) return fail(chosen.error());
    Result<void> done;
    switch (*chosen) {
      case kPropose:
        d.message.clear();
        done = diplomacyProposeTreaty(g, P, A);
        break;
      case kBreak:
        d.message.clear();
        done = diplomacyBreakTreaty(g, P, A);
        break;
      case kDemand:
        d.message.clear();
        done = diplomacyDemand(g, P, A);
        break;
      case kGift:
        d.message.clear();
        done = diplomacyOfferGift(g, P, A);
        break;
      case kExchange:
        d.message.clear();
        done = diplomacyExchangeTechnology(g, P, A);
        break;
      case kWar: {
        auto war = diplomacyDeclareWarResolution(g, P, A);
        if (!war) return fail(war.error());
        // War not confirmed returns to the menu; once declared, the response is shown and the
        // audience ends.
        if (!*war) continue;
        if (auto r = diplomacyDisplayResponse(g); !r) return r;
        menuDrawing(g);
        return {};
      }
      case kSurrender: {
        auto given = diplomacySurrender(g, P, A);
        if (!given) return fail(given.error());
        if (!*given) continue;
        menuDrawing(g);
        return {};
      }
      // Good-bye ends here, as does any other value without a case, such as the ninth row.
      default:
        menuDrawing(g);
        return {};
    }
    if (!done) return done;
  }
  menuDrawing(g);
  return {};
}

Result<void> getMainRepulsiveDiplomacyChoices(Game& g, int P, int A, bool network) {
  State& s = *g.state;
  diplomacyScreenState& d = dipScreen(g);
  // The first four are the row numbers of the menu without a network. kChat is no row but a code
  // outside them, given to the network menu's extra line by the remapping below.
  enum { kPeaceLine, kWarLine, kSurrenderLine, kGoodByeLine, kChat = 5 };
  for (;;) {
    const bool war = atWar(s, P, A);
    std::array<std::uint8_t, 6> enables;
    enables.fill(1);
    enables[kPeaceLine] = war ? 1 : 0;
    enables[kWarLine] = war ? 0 : 1;
    enables[kSurrenderLine] = surrenderAllowed(s, P, A) ? 1 : 0;
    if (!network) {
      auto low = standingTooLow(g, P, A);
      if (!low) return fail(low.error());
      if (*low) break;
    }
    // Read before the list opens: if the mark was already set, the choice made in this pass is
    // still carried out, and then the loop ends.
    const bool escBefore = d.net.escPressed == 1;
    menuDrawing(g);
    diplomacyListStyle(g, true);
    Result<int> chosen = -1;
    if (network) {
      setupDiplomacyHelp(g, 6, helpIDs(g, kRepulsiveNetHelp, 6));
      chosen = diplomacyList(g, d.texts.mainTitle, d.texts.repulsiveNet, enables);
      // The chat line counts as choice 5, good-bye as 3.
      if (chosen && *chosen == 3)
        *chosen = kChat;
      else if (chosen && *chosen == 4)
        *chosen = kGoodByeLine;
    } else {
      setupDiplomacyHelp(g, 5, helpIDs(g, kRepulsiveHelp, 5));
      chosen = diplomacyList(g, d.texts.mainTitle, d.texts.repulsive, std::span(enables).first(5));
    }
    if (!chosen) return fail(chosen.error());
    bool end = false;
    switch (*chosen) {
      case kPeaceLine: {
        d.message.clear();
        // Makes the coming answer count as new even if its code equals the last one shown.
        d.oldResponse = -1;
        auto accepted = diplomacyDetermineTreatyProposal(g, P, A, kPeace);
        if (!accepted) return fail(accepted.error());
        // The charge falls after the answer, so it does not weigh on this request, and it is due
        // whether or not peace was accepted.
        chargeAsker(s, P, A);
        if (*accepted) declarePeace(g, P, A);
        break;
      }
      case kWarLine: {
        auto confirmed = diplomacyDeclareWarResolution(g, P, A);
        if (!confirmed) return fail(confirmed.error());
        if (*confirmed) {
          if (auto r = diplomacyDisplayResponse(g); !r) return r;
          // The mark outlives this function, and in a later pass or call it would end the loop
          // through escBefore.
          d.net.escPressed = 1;
          end = true;
        }
        break;
      }
      case kSurrenderLine: {
        auto confirmed = diplomacySurrender(g, P, A);
        if (!confirmed) return fail(confirmed.error());
        if (*confirmed) {
          d.net.escPressed = 1;
          end = true;
        }
        break;
      }
      case kChat:
        if (!network) {
          end = true;
          break;
        }
        if (auto r = diplomacyMainNetChat(g, A, P); !r) return r;
        end = d.net.escPressed == 1;
        break;
      default:
        if (network) {
          d.net.escPressed = 1;
          // The good-bye sent to the human partner reuses code 130, although no standing was
          // tested.
          d.net.setPacket(P, A, 0, kStandingTooLow, -1);
          netDipPost(g, A);
        }
        end = true;
        break;
    }
    if (end || escBefore) break;
  }
  menuDrawing(g);
  return {};
}

}  // namespace starmantle::game
