// The audience between two humans at one machine (hot seat), with the
// network game's forms of its questions, and the money and exchange
// offers that the human's menus share with it.
#include "game/diplomacy/hotseat.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/fileanim.h"
#include "engine/palette.h"
#include "engine/string_list.h"
#include "game/ai/services.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/diplomacy/audience.h"
#include "game/diplomacy/audience_record.h"
#include "game/diplomacy/demands.h"
#include "game/diplomacy/menus.h"
#include "game/diplomacy/relations.h"
#include "game/diplomacy/system_chooser.h"
#include "game/diplomacy/talk.h"
#include "game/diplomacy/texts.h"
#include "game/galaxy/main_screen_state.h"
#include "game/netgame/services.h"
#include "game/turn/tech.h"
#include "gfx/picture.h"

namespace starmantle::game {

namespace {

constexpr std::uint32_t kHotseatAppLine = 0x178A8A;    // "  %s"
constexpr std::uint32_t kHotseatMoneyLine = 0x178AA8;  // "  %d BC"
constexpr int kDiplomatChamber = 13;

bool hotSeat(Game& g) { return g.gameType == 1; }

// The row key is the treaty kind. The proposal, accepted and refused numbers pick texts from
// kZavtext2 through setMessage, while statement goes into the audience's response, so the two
// sorts of number must not be mixed.
struct treatyTexts {
  int kind, proposal, accepted, refused, statement;
};
// Kinds without outcome texts have -1; peace has no outcome text.
constexpr std::array<treatyTexts, 6> kTreaties{{
    {1, 45, 38, 39, 131},
    {2, 46, 40, 41, 132},
    {3, 66, -1, -1, 135},
    {7, 42, 32, 33, 133},
    {8, 43, 34, 35, 134},
    {9, 44, 36, 37, -1},
}};

// Kind 10 shares the row of kind 9. A kind outside the table, such as 4, gives null, which each
// caller must test before reading a field.
const treatyTexts* treaty(int kind) {
  if (kind == 10) kind = 9;
  auto it = std::ranges::find(kTreaties, kind, &treatyTexts::kind);
  return it == kTreaties.end() ? nullptr : &*it;
}

// Message n of zavtext2 filled with the emperors, star, applications and
// number given, into the audience's message.
Result<void> setMessage(Game& g, int n, int a, int s, int b, int c, int d, int e) {
  auto m = textMessage(g, kZavtext2, n, 250);
  if (!m) return fail(m.error());
  auto filled = decodeTextMessage(g, *m, a, s, b, c, d, e, -1, 250);
  if (!filled) return fail(filled.error());
  // The message is replaced only after both steps succeeded, so an error leaves the previous text
  // in place. Callers pass -1 for slots their text does not use.
  dipScreen(g).message = std::move(*filled);
  return {};
}

// The row order is a contract: text 79 becomes row 0 and text 80 row 1, and the callers read row 0
// as acceptance and row 1 as refusal.
Result<std::vector<std::string>> answerLines(Game& g, int limit) {
  std::vector<std::string> lines;
  for (int n : {79, 80}) {
    auto l = textMessage(g, kZavtext, n, limit);
    if (!l) return fail(l.error());
    lines.push_back(*l);
  }
  return lines;
}

// A single line "  %s" or "  %d BC" offered to B with the closing line;
// true when B took it.
Result<bool> singleOffer(Game& g, const std::string& line) {
  auto title = textMessage(g, kZavtext2, 9, 40);
  if (!title) return fail(title.error());
  auto r = diplomacyGenericList(g, {line}, true, *title);
  if (!r) return fail(r.error());
  return *r == 0;
}

}  // namespace

// The pointer list, the auto function and the fields of the old audience go first, so that they
// are out of use while the envoy is exchanged. The new empire is recorded before the back page is
// set up, and the picture is loaded before its animation opens.
Result<void> diplomacyLoadNewAmbassador(Game& g, int E) {
  engine::Engine& e = *g.e;
  diplomacyScreenState& d = dipScreen(g);
  engine::SetMouseList(e, engine::defaultPointerList());
  e.f.DeactivateAutoFunction();
  engine::ClearFields(e);
  engine::SetFadePercent(e, 0);
  engine::SetFadeSpeedPercent(e, 10);
  if (auto r = engine::FastFadeOut(e); !r) return r;
  if (auto r = diplomacyMouseInit(g, E); !r) return r;
  d.ambassador = E;
  if (auto r = setupBackPage(g); !r) return r;
  // The envoy's entry is 14 plus twice the race: race 0 uses entry 14, race 3 entry 20. The mask
  // keeps the player index within 0..7.
  auto envoy = picture(g, "DIPLOMAT.LBX", kDiplomatChamber + 1 + 2 * g.state->Players[E & 7].Race);
  if (!envoy) return fail(envoy.error());
  d.envoy = *envoy;
  engine::OpenFileAnimation(e, d.envoy.get());
  return engine::DrawFileAnimationStencil(e);
}

// In the hot seat P's ambassador comes in before B is asked and B's afterwards, so on success the
// audience ends with B's. The preset response is what netAsk carries to the other machine;
// getHumanTreatyChoice zeroes it again in the hot seat. Kinds 9 and 10 have no case and keep the
// earlier response.
Result<int> checkHumanTreatyProposal(Game& g, int P, int B, int kind) {
  diplomacyScreenState& d = dipScreen(g);
  switch (kind) {
    case 1:
      d.response = 97;
      break;
    case 2:
      d.response = 98;
      break;
    case 3:
      d.response = 83;
      break;
    case 7:
      d.response = 99;
      break;
    case 8:
      d.response = 100;
      break;
    default:
      break;
  }
  if (!hotSeat(g)) return netAsk(g, P, B, 1000, kind, d.response);
  if (auto r = diplomacyLoadNewAmbassador(g, P); !r) return fail(r.error());
  auto answer = getHumanTreatyChoice(g, P, B, kind);
  if (!answer) return answer;
  if (auto r = diplomacyLoadNewAmbassador(g, B); !r) return fail(r.error());
  return answer;
}

Result<int> getHumanTreatyChoice(Game& g, int P, int B, int kind) {
  diplomacyScreenState& d = dipScreen(g);
  auto lines = answerLines(g, 40);
  if (!lines) return fail(lines.error());
  if (checkBetterOfferAvailable(g, P, B)) {
    auto more = textMessage(g, kZavtext, 82, 40);
    if (!more) return fail(more.error());
    lines->push_back(*more);
  }
  d.response = 0;
  d.oldResponse = 0;
  if (auto r = getHumanProposeTreatyMessage(g, kind); !r) return fail(r.error());
  g.e->f.DeactivateHelpList();
  auto title = textMessage(g, kZavtext, 74, 40);
  if (!title) return fail(title.error());
  const int last = static_cast<int>(lines->size()) - 1;
  auto r = diplomacyGenericList(g, *lines, false, *title);
  if (!r) return r;
  // A cancel counts as the last row. With two rows that is row 1 and returns 0, a refusal; with
  // the better-offer row added it is row 2 and returns 1, so backing out then asks for more
  // instead of refusing.
  const int line = *r < 0 ? last : *r;
  if (line == 0) {
    if (const treatyTexts* t = treaty(kind); t && t->statement > 0)
      d.response = static_cast<std::int16_t>(t->statement);
    return 3;
  }
  if (line == 1) {
    d.response = 138;
    return 0;
  }
  return 1;
}

// These are the same three tests by which diplomacyHumanNeedBetterOffer builds its menu, so both
// must change together; otherwise B could ask for more while P has no row to choose. Money counts
// from 101 BC, exactly 100 is not enough.
bool checkBetterOfferAvailable(Game& g, int P, int B) {
  return checkSurrenderSystem(g, P, B) || !tradableApps(g, B, P).empty() ||
         g.state->Players[P & 7].BC > 100;
}

// The proposer's name comes from the ambassador on screen, so P's ambassador must be loaded first,
// as checkHumanTreatyProposal does. An unknown kind leaves the message as it was.
Result<void> getHumanProposeTreatyMessage(Game& g, int kind) {
  const treatyTexts* t = treaty(kind);
  if (!t) return {};
  const diplomacyScreenState& d = dipScreen(g);
  return setMessage(g, t->proposal, d.ambassador, -1, -1, -1, -1, -1);
}

// The text names the ambassador now on screen, which is B once checkHumanTreatyProposal has
// succeeded in the hot seat. Peace returns early, so its proposal text stays as the message.
Result<void> getHumanFormTreatyMessage(Game& g, int kind, bool accepted) {
  const treatyTexts* t = treaty(kind);
  if (!t || t->accepted < 0) return {};
  auto r = setMessage(g, accepted ? t->accepted : t->refused, dipScreen(g).ambassador, -1, -1, -1,
                      -1, -1);
  if (!r) dipScreen(g).message.clear();
  return r;
}

// A network answer goes straight into gaveIn and leaves response alone. In the hot seat P's
// ambassador faces B for the question, and response ends as 169 when B gives in or 168 when not.
// gaveIn is written only once an answer has come, so an earlier error keeps its old value.
Result<void> getHumanDemandResponse(Game& g, int P, int B, int kind, int object, int& gaveIn) {
  diplomacyScreenState& d = dipScreen(g);
  if (!hotSeat(g)) {
    auto a = netAsk(g, P, B, 1005, kind, object);
    if (!a) return fail(a.error());
    gaveIn = *a;
    return {};
  }
  d.oldResponse = d.response;
  if (auto r = getHumanDemandMessage(g, P, B, kind, object); !r) return r;
  if (auto r = diplomacyLoadNewAmbassador(g, P); !r) return r;
  // B comes before P here, the reverse of this function's own order: the first empire is the one
  // that would give.
  auto given = getHumanDemandChoice(g, B, P, kind, object);
  if (!given) return fail(given.error());
  d.oldResponse = -1;
  gaveIn = *given;
  d.response = *given == 1 ? 169 : 168;
  return diplomacyLoadNewAmbassador(g, B);
}

Result<void> getHumanDemandMessage(Game& g, int P, int, int kind, int object) {
  // Indexed by demand kind. Kinds 3 and 4 share text 22 and differ only in the number filled in, 5
  // or 10.
  static constexpr std::array<int, 9> kTexts{19, 20, 21, 22, 22, 23, 24, 25, 26};
  if (kind < 0 || kind > 8) return {};
  const int n = kTexts[static_cast<std::size_t>(kind)];
  switch (kind) {
    case 0:
    case 1:
    case 2:
      return setMessage(g, n, P, -1, -1, -1, object, -1);
    case 3:
    case 4:
      return setMessage(g, n, P, -1, -1, kind == 3 ? 5 : 10, -1, -1);
    case 6:
      return setMessage(g, n, P, -1, object, -1, -1, -1);
    case 7:
      return setMessage(g, n, P, object, -1, -1, -1, -1);
    default:
      return setMessage(g, n, P, -1, -1, -1, -1, -1);
  }
}

// A star demand shows the system itself in place of the plain list, with B as giver and P as
// receiver. Its 0 or -1 and the list's row number are both turned into 1 for given in and 0
// otherwise, so a cancel is a refusal.
Result<int> getHumanDemandChoice(Game& g, int B, int P, int kind, int object) {
  if (kind == 7) {
    auto r = diplomacyGenericSystemList(g, object, B, P, true);
    if (!r) return fail(r.error());
    return *r == 0 ? 1 : 0;
  }
  auto lines = answerLines(g, 40);
  if (!lines) return fail(lines.error());
  g.e->f.DeactivateHelpList();
  auto title = textMessage(g, kZavtext2, 0, 40);
  if (!title) return fail(title.error());
  auto r = diplomacyGenericList(g, *lines, false, *title);
  if (!r) return r;
  return *r == 0 ? 1 : 0;
}

// A gift is only announced: B is shown it or sent a packet, and no answer is read. The hot seat
// changes to P's ambassador for the message and back to B's.
Result<void> getHumanGiftResponse(Game& g, int P, int B, int kind, int value) {
  diplomacyScreenState& d = dipScreen(g);
  if (hotSeat(g)) {
    d.oldResponse = d.response;
    if (auto r = getHumanOfferGiftMessage(g, P, kind, value); !r) return r;
    if (auto r = diplomacyLoadNewAmbassador(g, P); !r) return r;
    if (auto r = diplomacyDisplayResponse(g); !r) return r;
    if (auto r = diplomacyLoadNewAmbassador(g, B); !r) return r;
  } else {
    d.net.setPacket(P, B, kind, 1004, value);
    netDipPost(g, B);
  }
  // The statement follows the gift kind in both modes: kind 1 gives 163, kind 4 gives 164, and
  // other kinds leave response alone.
  static constexpr std::array<int, 4> kStatements{163, 162, 161, 164};
  if (kind >= 1 && kind <= 4) d.response = static_cast<std::int16_t>(kStatements[kind - 1]);
  return {};
}

Result<void> getHumanOfferGiftMessage(Game& g, int P, int kind, int value) {
  switch (kind) {
    case 1:
      return setMessage(g, 18, P, -1, -1, value, -1, -1);
    case 2:
      // A tribute gift codes its rate in value, 1 for 5 and anything else for 10, whereas a demand
      // codes it in the kind.
      return setMessage(g, 15, P, -1, -1, value == 1 ? 5 : 10, -1, -1);
    case 3:
      return setMessage(g, 16, P, -1, value, -1, -1, -1);
    case 4:
      return setMessage(g, 17, P, value, -1, -1, -1, -1);
    default:
      return {};
  }
}

Result<int> diplomacyGenericSystemList(Game& g, int S, int G, int R, bool demanding) {
  engine::Engine& e = *g.e;
  diplomacyScreenState& d = dipScreen(g);
  diplomacySystem& sys = d.sys;
  State& s = *g.state;
  galaxyMapState& m = g.ms->galaxyMap;
  g.currentScreen = 6;
  m.colonyPalette = true;
  s.StarBgIndex = 0;
  g.ms->galaxyMapScannedStar = static_cast<std::int16_t>(S);
  sys.giver = G;
  sys.receiver = R;
  sys.scanFlag = static_cast<std::int16_t>(S);
  // The scan fills the shared system record, from which the draw function below reads the
  // homeworld at each call, so it has to run before drawing starts.
  diplomacySystemScan(g, S, G);
  int population = 0;
  coloniesAt(s, S, G, [&](const Colony& c) { population += c.PopCount; });
  sys.population = static_cast<std::int16_t>(population);
  for (auto [field, n, limit, arg] : {std::tuple{&d.texts.millionColon, 56, 30, population},
                                      std::tuple{&d.texts.xStarSystem, 58, 35, -1}}) {
    auto t = textMessage(g, kZavtext2, n, limit);
    if (!t) return fail(t.error());
    auto filled = decodeTextMessage(g, *t, -1, n == 58 ? S : -1, -1, arg, -1, -1, -1, limit);
    if (!filled) return fail(filled.error());
    *field = *filled;
  }
  auto title = textMessage(g, kZavtext, 75, 40);
  if (!title) return fail(title.error());
  if (demanding) {
    if (auto r = getHumanDemandMessage(g, R, G, 7, S); !r) return fail(r.error());
  } else {
    auto t = textMessage(g, kZavtext, 78, 250);
    if (!t) return fail(t.error());
    d.message = *t;
  }
  auto lines = answerLines(g, 50);
  if (!lines) return fail(lines.error());
  lines->push_back("");
  engine::ClearFields(e);
  e.f.AssignAutoFunction(
      [&g, S] {
        if (auto r = drawDiplomacySynchMode(g); !r) return r;
        if (auto r = drawDiplomacySystem(g); !r) return r;
        return drawDiplomacySystemText(g, S, dipScreen(g).sys.homeworld);
      },
      2);
  engine::SetInputDelay(e, 1);
  diplomacyListStyle(g, false);
  std::int16_t highlighted = 0;
  auto r = diplomacyListAt(g, 102, *title, *lines, {}, &highlighted);
  if (!r) return r;
  m.colonyPalette = false;
  // The refusing row and a cancel both become -1, so callers test for 0 and must not take the
  // result as a row number.
  return *r < 0 || *r == 1 ? -1 : 0;
}

Result<bool> diplomacyHumanNeedBetterOffer(Game& g, int P, int B) {
  State& s = *g.state;
  diplomacyScreenState& d = dipScreen(g);
  d.net.chatMode = false;
  if (auto r = setMessage(g, 51, B, -1, -1, -1, -1, -1); !r) return fail(r.error());
  std::vector<std::string> lines;
  // The menu has at most three rows, so 99 marks an absent offer that no choice can match. Rows
  // are numbered as they are added: with no star to give but both other offers open, technology is
  // row 0 and money row 1.
  int systemLine = 99, techLine = 99, moneyLine = 99;
  if (checkSurrenderSystem(g, P, B)) {
    auto t = textMessage(g, kZavtext2, 52, 40);
    if (!t) return fail(t.error());
    systemLine = static_cast<int>(lines.size());
    lines.push_back(*t);
  }
  const std::vector<std::uint8_t> T = tradableApps(g, B, P);
  if (!T.empty()) {
    auto t = textMessage(g, kZavtext2, 53, 40);
    if (!t) return fail(t.error());
    techLine = static_cast<int>(lines.size());
    lines.push_back(*t);
  }
  if (s.Players[P & 7].BC > 100) {
    auto t = textMessage(g, kZavtext2, 64, 40);
    if (!t) return fail(t.error());
    moneyLine = static_cast<int>(lines.size());
    lines.push_back(*t);
  }
  if (lines.empty()) return false;
  g.e->f.DeactivateHelpList();
  auto title = textMessage(g, kZavtext2, 54, 40);
  if (!title) return fail(title.error());
  auto chosen = diplomacyGenericList(g, lines, true, *title);
  if (!chosen) return fail(chosen.error());
  // In a network game the choice is passed on even when it is a cancel, with the row numbers that
  // explain it and up to ten applications.
  if (!hotSeat(g)) {
    const std::size_t n = std::min<std::size_t>(T.size(), 10);
    return netHumanNeedBetterOffer(g, P, B, *chosen, systemLine, techLine, moneyLine,
                                   std::span(T.data(), n));
  }
  if (*chosen < 0) return false;
  if (*chosen == systemLine) {
    auto star = diplomacySystemDisplay(g, P, d.ambassador, false);
    if (!star) return fail(star.error());
    if (*star == -1) return false;
    if (auto r = diplomacyLoadNewAmbassador(g, B); !r) return fail(r.error());
    auto r = diplomacyGenericSystemList(g, *star, P, B, false);
    if (!r) return fail(r.error());
    const bool accepted = *r == 0;
    if (accepted && maySurrenderStar(s, *star, P, B)) surrenderStar(s, *star, P, B);
    return accepted;
  }
  if (*chosen == techLine) {
    const std::string format = g.exe->cstring(kHotseatAppLine);
    std::vector<std::string> rows;
    // The rows keep the order of T, so the picked row is also the index into T. Eight is as many
    // lines as the generic list shows.
    for (std::size_t i = 0; i < std::min<std::size_t>(T.size(), 8); ++i) {
      auto name = technologyApplicationsName(g, T[i], s.PlayerNum);
      if (!name) return fail(name.error());
      rows.push_back(cSprintf(format, {*name}));
    }
    auto picked = diplomacyGenericList(g, rows, true, d.texts.offerTitle);
    if (!picked) return fail(picked.error());
    if (*picked < 0) return false;
    const int X = T[static_cast<std::size_t>(*picked)];
    // P's ambassador is on screen only while B judges the offer; B's returns whether or not B took
    // it.
    if (auto r = diplomacyLoadNewAmbassador(g, P); !r) return fail(r.error());
    auto name = technologyApplicationsName(g, X, P);
    if (!name) return fail(name.error());
    auto accepted = singleOffer(g, cSprintf(format, {*name}));
    if (!accepted) return accepted;
    if (*accepted) playerGetsTechApp(g, B, X);
    if (auto r = diplomacyLoadNewAmbassador(g, B); !r) return fail(r.error());
    return *accepted;
  }
  if (*chosen == moneyLine) {
    auto sum = diplomacyOfferMoney(g, P, B, false);
    if (!sum) return fail(sum.error());
    if (*sum <= 0) return false;
    if (auto r = diplomacyLoadNewAmbassador(g, P); !r) return fail(r.error());
    auto accepted = singleOffer(g, cSprintf(g.exe->cstring(kHotseatMoneyLine), {std::int64_t{*sum}}));
    if (!accepted) return accepted;
    if (*accepted) {
      // Money moves only after B has accepted, and the same sum leaves one treasury and enters the
      // other.
      s.Players[P & 7].BC -= *sum;
      s.Players[B & 7].BC += *sum;
    }
    if (auto r = diplomacyLoadNewAmbassador(g, B); !r) return fail(r.error());
    return *accepted;
  }
  return false;
}

// P wants X, and B names the price Y from the applications P can give. Only then is P asked to
// agree, and both applications change hands after that consent, so a cancel or a refusal leaves
// both empires as they were.
Result<void> humanTechExchange(Game& g, int P, int B, int X) {
  diplomacyScreenState& d = dipScreen(g);
  if (auto r = diplomacyLoadNewAmbassador(g, P); !r) return r;
  if (auto r = setMessage(g, 48, P, -1, -1, -1, B, X); !r) return r;
  d.targetTech = tradableApps(g, B, P);
  auto title = textMessage(g, kZavtext2, 4, 40);
  if (!title) return fail(title.error());
  auto picked = diplomacyGenericExchangeTechList(g, B, *title, d.targetTech, false);
  if (!picked) return fail(picked.error());
  // B's ambassador returns before the cancel is tested, so both outcomes leave the same envoy on
  // screen.
  if (auto r = diplomacyLoadNewAmbassador(g, B); !r) return r;
  if (*picked < 0) return {};
  const int Y = d.targetTech[static_cast<std::size_t>(*picked)];
  auto agreed = exchangeAgreed(g, B, P, X, Y);
  if (!agreed) return fail(agreed.error());
  if (!*agreed) {
    auto t = textMessage(g, kZavtext2, 50, 250);
    if (!t) return fail(t.error());
    d.message = *t;
    return {};
  }
  auto t = textMessage(g, kZavtext2, 49, 250);
  if (!t) return fail(t.error());
  d.message = *t;
  playerGetsTechApp(g, P, X);
  playerGetsTechApp(g, B, Y);
  return {};
}

Result<void> humanResponseMessage(Game& g, int P, int B, int N, int n, bool keep) {
  if (!hotSeat(g)) {
    Logf(g, "diplomacy with a human ambassador in a network game is not ported");
    return {};
  }
  diplomacyScreenState& d = dipScreen(g);
  if (auto r = diplomacyLoadNewAmbassador(g, P); !r) return r;
  if (auto r = setMessage(g, n, N, -1, -1, -1, -1, -1); !r) return r;
  // With keep set, both responses are cleared before the display; without it, the current response
  // is still in place when diplomacyDisplayResponse runs.
  if (keep) {
    d.response = 0;
    d.oldResponse = 0;
  }
  if (auto r = diplomacyDisplayResponse(g); !r) return r;
  return diplomacyLoadNewAmbassador(g, B);
}

}  // namespace starmantle::game
