// The galactic council.
#include "game/diplomacy/council.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/fileanim.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "engine/string_list.h"
#include "engine/text.h"
#include "game/core/cformat.h"
#include "game/core/cinematics.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/log.h"
#include "game/core/music.h"
#include "game/core/state.h"
#include "game/diplomacy/npc.h"
#include "game/diplomacy/relations.h"
#include "game/diplomacy/services.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/mainscreen_draw.h"
#include "game/report/news.h"
#include "game/report/report_text.h"
#include "game/turn/services.h"
#include "gfx/picture.h"
#include "lbx/archive.h"

namespace starmantle::game {
namespace {

// Holds the pointer at picture 0, the background at 1, lit members from 2, dark members from 80,
// nominees from 158 and speakers from 184. Members take six pictures a race and nominees two,
// which leaves room for 13 races.
constexpr const char* kPictures = "council.LBX";
// Addresses of C strings and colour sets in the executable image, not the values themselves.
constexpr std::uint32_t kTotalFormat = 0x178A25;  // "%d %s"
constexpr std::uint32_t kTexts = 0x178A43;        // "zavtext.lbx"
constexpr std::uint32_t kRowFormat = 0x178A4F;    // "  %s"
constexpr std::uint32_t kReceptions = 0x178A54;   // "councmsg.lbx"
constexpr std::uint32_t kColours = 0x180CBC;
constexpr std::uint32_t kHighlight = 0x180CC4;
constexpr int kMusic = 119;
// Serves twice: no meeting is held before this turn, and this many turns lie between two terms.
constexpr int kMeetingTurns = 25;
constexpr int kReceptionMessages = 14;
constexpr std::size_t kReceptionMax = 200;
constexpr int kCentralPlanetType = 3;
constexpr int kCouncilApp = 200;
// Indexed by a member's place in the vote order, so the first seat goes to the member with the
// most votes after the nominees.
constexpr std::array<int, 6> kSeatX = {44, 520, 143, 444, 215, 377};
constexpr std::array<int, 6> kSeatY = {96, 100, 148, 149, 169, 168};

std::string texts(Game& g) { return g.exe->cstring(kTexts); }

// The calls below pass empires in a and d and a vote count in c; -1 stands for a value the text
// doesn't use.
Result<std::string> message(Game& g, int n, int limit, int a = -1, int c = -1, int d = -1) {
  auto t = textMessage(g, texts(g), n, limit);
  if (!t) return fail(t.error());
  return decodeTextMessage(g, *t, a, -1, -1, c, d, -1, -1, limit);
}

bool screen(const Game& g) { return !councilHeadless(g); }

int human(const Game& g) { return g.state->PlayerNum; }

std::int16_t votesOf(const State& s, int p) {
  return councilVotesOf(s.Players[static_cast<std::size_t>(p)].Population);
}

bool alive(const State& s, int p) { return s.Players[static_cast<std::size_t>(p)].Eliminated == 0; }

int players(const State& s) { return std::clamp<int>(s.NumPlayers, 0, kMaxPlayers); }

// Does nothing without a screen, so the council's rules can call it freely. The drawing stays on
// until redrawOff, which also clears the fields.
void redrawWith(Game& g, Result<void> (*draw)(Game&)) {
  if (!screen(g)) return;
  g.e->f.AssignAutoFunction([&g, draw] { return draw(g); }, 2);
  g.e->f.ActivateAutoFunction();
}

void redrawOff(Game& g) {
  if (!screen(g)) return;
  g.e->f.DeactivateAutoFunction();
  engine::ClearFields(*g.e);
}

// The message at the bottom of the scene, its bottom at y 470.
Result<void> printMessage(Game& g) {
  engine::Text& t = *g.e->text;
  t.P.SetStyleShadow(4, colourSetAt(g, kColours), 4);
  const std::string& m = councilRec(g).message;
  if (m.empty()) return {};
  auto h = t.ParagraphMaxHeight(550, m);
  if (!h) return fail(h.error());
  // The bottom edge is fixed and the text grows upward: a message 30 pixels high starts at y 440.
  return t.PrintParagraph(55, 470 - *h, 550, m, 0);
}

// Slot 0 is the chamber and slot 1 the speaker of the reception, drawn when slots is above 1. With
// the animations off nothing is drawn here.
Result<void> drawBackground(Game& g, int slots) {
  engine::Engine& e = *g.e;
  councilState& c = councilRec(g);
  if (g.settings.Data[6] != 1) return {};
  if (c.background) {
    if (auto r = engine::DrawMultiFileAnimation(e, 0); !r) return r;
    // Once the animation is back at frame 0 it goes on from frame 1, so the opening frame isn't
    // repeated in the loop. A single-frame picture stays at 0.
    if (c.background->CurrentFrame == 0)
      c.background->CurrentFrame = c.background->Frames < 2 ? c.background->Frames - 1 : 1;
  }
  if (slots > 1 && c.speaker) {
    if (auto r = engine::DrawMultiFileAnimation(e, 1); !r) return r;
  }
  return {};
}

// A click anywhere ends the wait.
Result<void> waitForClick(Game& g, Result<void> (*draw)(Game&)) {
  councilState& c = councilRec(g);
  c.showing = true;
  ++c.waits;
  // Calls the overload that takes a callable, not itself: a lambda with captures doesn't convert
  // to the function pointer this one expects. The showing flag is cleared before the result goes
  // back, on failure too.
  auto r = waitForClick(g, [&g, draw] { return draw(g); });
  c.showing = false;
  return r;
}

}  // namespace

// Looks at the report record directly instead of through councilRec, so that asking doesn't create
// a council record.
void agentCouncil(Game& g, nlohmann::ordered_json& out) {
  const auto& c = reportRec(g).council;
  if (!c || !c->meeting) return;
  out["screen"] = "council";
  if (!c->listLines.empty()) out["lines"] = c->listLines;
}

// Creates the record on first use; later calls give the same one, so values such as the nominees
// carry over until they are set again.
councilState& councilRec(Game& g) {
  reportRecord& rep = reportRec(g);
  if (!rep.council) rep.council = std::make_shared<councilState>();
  return *rep.council;
}

// One vote for every 10 population, rounded up: 40 gives 4, 41 gives 5, and 0 gives none.
std::int16_t councilVotesOf(int population) {
  return static_cast<std::int16_t>(population / 10 + (population % 10 != 0 ? 1 : 0));
}

bool councilHeadless(const Game& g) { return !g.e || g.noCouncil; }

// Runs for game type 0 with a human in play. A failure is logged and goes no further, so the turn
// carries on.
void checkForCouncilMeetingStep(Game& g) {
  if (g.gameType != 0 || g.allAIGame) return;
  if (auto r = checkForCouncilMeeting(g); !r)
    Logf(g, "Check_For_Council_Meeting_: {}", r.error().message());
}

Result<void> checkForCouncilMeeting(Game& g) {
  State& s = *g.state;
  // Turns are counted from stardate 35000, so the first possible meeting falls on 35025.
  const std::int32_t turn = static_cast<std::int32_t>(s.Stardate) - 35000;
  if (turn < kMeetingTurns) return {};
  // The date of the next term counts only once a council has met; until then the flag is 0 and the
  // other conditions decide.
  if (s.NextCouncilTurn > turn && s.CouncilFlag != 0) return {};
  int living = 0, voters = 0;
  for (int p = 0; p < players(s); ++p) {
    if (!alive(s, p)) continue;
    ++living;
    if (votesOf(s, p) > 0) ++voters;
  }
  if (living < 3) return {};
  int owned = 0;
  for (int i = 0; i < std::clamp<int>(s.NumStars, 0, kMaxStars); ++i)
    owned += s.Stars[static_cast<std::size_t>(i)].Owner != -1 ? 1 : 0;
  // Half the stars, rounded down, must be owned: with 25 stars 12 are enough.
  if (owned < s.NumStars / 2) return {};
  // Without two voters one of the nominee slots would stay unfilled. The term is still used up, as
  // the next date is set below.
  if (voters < 2) {
    // Two nominees need a vote each; the meeting waits for the next term.
    logOnce(g, "council: fewer than two empires hold a vote; no meeting");
  } else if (auto r = mainCouncilScreen(g); !r) {
    // Returns before the next date is set, so a failed meeting doesn't move the term.
    return r;
  }
  // A meeting on turn 30 puts the next one at turn 55.
  s.NextCouncilTurn = static_cast<std::int16_t>(turn + kMeetingTurns);
  return {};
}

// Runs the meeting as a small state machine: 0 and 1 are the opening messages, 2 starts the
// voting, 4 and 5 announce a result, 6 is the human's defiance and 99 ends the loop. During the
// voting 2 and 3 also choose the message for a vote and an abstention. Without a screen the same
// steps run with no waits.
Result<void> mainCouncilScreen(Game& g) {
  State& s = *g.state;
  councilState& c = councilRec(g);
  if (screen(g)) {
    engine::Engine& e = *g.e;
    e.f.DeactivateHelpList();
    e.f.EnableDrawAllFields();
    e.V.ResetWindow();
    e.V.ClipOff();
    playStreamingMusic(g, kMusic, -1, true);
    engine::SetMouseList(e, engine::defaultPointerList());
    engine::SetFadeSpeedPercent(e, 10);
    if (auto r = engine::FastFadeOut(e); !r) return r;
    engine::ClearFields(e);
    engine::SetInputDelay(e, 1);
    // Kept so that the drawing in force before the council can be put back at the end.
    gnnRec(g).savedAuto = e.f.GetAutoFunction();
    e.f.DeactivateAutoFunction();
  }
  if (auto r = reloadMainCouncilScreen(g); !r) return r;
  Logf(g, "council: the meeting nominates players {} and {} ({} votes in all)", c.nominees[0],
       c.nominees[1], c.totalVotes);
  // 1 means that nobody has been elected, 2 that the human has and 3 that another empire has.
  // Being nonzero, it also makes checkForCouncilMeeting heed the date of the next term.
  s.CouncilFlag = 1;
  c.state = 0;
  c.tally = {0, 0};
  // Clears the meeting flag on each way out, the error returns included, so agentCouncil doesn't
  // go on reporting a council.
  struct Meeting {
    councilState& c;
    ~Meeting() { c.meeting = false; }
  } meeting{c};
  c.meeting = true;
  redrawWith(g, &drawMainCouncilScreen);
  while (c.state != 99) {
    if (auto r = councilMessageAndWait(g); !r) return r;
    nextCouncilState(g);
    // Reached right after the second opening message. The three calls must run in this order,
    // since the ruling depends on the count and the count on the votes; they leave the state at
    // 99.
    if (c.state == 2) {
      if (auto r = councilVotes(g); !r) return r;
      if (auto r = councilFinishedVoting(g); !r) return r;
      if (auto r = councilAcceptRuling(g); !r) return r;
    }
  }
  if (s.PlayerNum >= 0 && s.PlayerNum < kMaxPlayers)
    s.SomethingHappened[static_cast<std::size_t>(s.PlayerNum)] = 1;
  if (screen(g)) {
    engine::Engine& e = *g.e;
    redrawOff(g);
    playBackgroundMusic(g);
    if (auto r = engine::FastFadeOut(e); !r) return r;
    e.f.PutAutoFunction(gnnRec(g).savedAuto);
    g.ms->drawToBack = true;
    return fadeIntoScreen(
        g, [&g] { return drawMainScreen(g); }, 0);
  }
  return {};
}

// Builds the meeting anew: nominees, members in seat order, vote totals and, with a screen, the
// pictures. The members must be sorted before the pictures are loaded, as a picture belongs to a
// race and a seat together.
Result<void> reloadMainCouncilScreen(Game& g) {
  State& s = *g.state;
  councilState& c = councilRec(g);
  if (screen(g)) {
    engine::Engine& e = *g.e;
    engine::ClearMouseImage(e, 1);
    auto pointer = picture(g, kPictures, 0);
    if (!pointer) return fail(pointer.error());
    gfx::Picture bitmap = gfx::NewBlankBitmap(30, 30);
    bitmap.DrawPictureToBitmap(**pointer);
    engine::DrawBitmapToMouse(e, 0, 0, bitmap, 1);
    if ((*pointer)->Palette) engine::setAnimationPalette(e, **pointer);
    engine::SetPaletteChanges(e, 0, 255);
    e.V.SetPageOff();
    e.V.Fill(0, 0, engine::kPageWidth - 1, engine::kPageHeight - 1, 0);
  }
  // The nominees: the most votes, the lower index first on a tie.
  for (int slot = 0; slot < 2; ++slot) {
    int best = 0;
    for (int p = 0; p < players(s); ++p) {
      if (!alive(s, p) || (slot == 1 && p == c.nominees[0])) continue;
      // The strict comparison keeps the lower index on a tie, and starting from 0 leaves out
      // empires with no votes. If nobody qualifies the slot keeps its old value, which is why the
      // caller asks for two voters first.
      if (votesOf(s, p) > best) {
        best = votesOf(s, p);
        c.nominees[static_cast<std::size_t>(slot)] = static_cast<std::uint8_t>(p);
      }
    }
  }
  c.nMembers = 0;
  c.totalVotes = 0;
  for (int p = 0; p < players(s); ++p) {
    if (!alive(s, p) || p == c.nominees[0] || p == c.nominees[1]) continue;
    c.members[c.nMembers] = static_cast<std::uint8_t>(p);
    c.memberVotes[c.nMembers] = votesOf(s, p);
    // Members and nominees both count toward the total that the two-thirds threshold is taken
    // from.
    c.totalVotes = static_cast<std::int16_t>(c.totalVotes + c.memberVotes[c.nMembers]);
    ++c.nMembers;
  }
  for (int k = 0; k < 2; ++k) {
    c.nomineeVotes[static_cast<std::size_t>(k)] =
        votesOf(s, c.nominees[static_cast<std::size_t>(k)]);
    c.totalVotes =
        static_cast<std::int16_t>(c.totalVotes + c.nomineeVotes[static_cast<std::size_t>(k)]);
  }
  // Sorts by votes, highest first, and swaps both arrays together so that they stay matched. Equal
  // votes aren't swapped: players 1, 2 and 3 with 3, 5 and 5 votes end as 2, 3, 1.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int j = 0; j + 1 < c.nMembers; ++j) {
      const auto a = static_cast<std::size_t>(j), b = a + 1;
      if (c.memberVotes[a] < c.memberVotes[b]) {
        std::swap(c.memberVotes[a], c.memberVotes[b]);
        std::swap(c.members[a], c.members[b]);
        swapped = true;
      }
    }
  }
  if (screen(g)) {
    engine::Engine& e = *g.e;
    const auto race = [&](int p) {
      return static_cast<int>(s.Players[static_cast<std::size_t>(p)].Race);
    };
    for (int j = 0; j < c.nMembers; ++j) {
      const int r = race(c.members[static_cast<std::size_t>(j)]);
      // For race 2 in seat 1 the lit picture is 2 + 12 + 1 = 15 and the dark one 80 + 12 + 1 = 93.
      auto lit = picture(g, kPictures, 2 + 6 * r + j);
      if (!lit) return fail(lit.error());
      auto dark = picture(g, kPictures, 80 + 6 * r + j);
      if (!dark) return fail(dark.error());
      c.lightSeg[static_cast<std::size_t>(j)] = *lit;
      c.darkSeg[static_cast<std::size_t>(j)] = *dark;
    }
    for (int k = 0; k < 2; ++k) {
      auto n = picture(g, kPictures, 158 + k + 2 * race(c.nominees[static_cast<std::size_t>(k)]));
      if (!n) return fail(n.error());
      c.nomineeSeg[static_cast<std::size_t>(k)] = *n;
    }
    auto bg = picture(g, kPictures, 1);
    if (!bg) return fail(bg.error());
    c.background = *bg;
    // Drops the speaker of an earlier meeting, as the record outlives it.
    c.speaker.reset();
    if (auto r = engine::OpenMultiFileAnimation(e, 0, c.background.get()); !r) return r;
    if (auto r = engine::DrawMultiFileAnimation(e, 0); !r) return r;
    e.V.CopyOffToBack();
    engine::SetMouseList(e, engine::defaultPointerList());
  }
  if (auto r = loadCouncilTextMessages(g); !r) return r;
  // 255 matches no empire, so no seat is lit and no nominee moves until someone votes.
  c.voter = 255;
  return {};
}

Result<void> loadCouncilTextMessages(Game& g) {
  councilState& c = councilRec(g);
  // The order must follow the text numbers, 11 to 14.
  std::array<std::string*, 4> into{&c.noVotesMsg, &c.voteMsg, &c.votesMsg, &c.totalMsg};
  for (int k = 0; k < 4; ++k) {
    auto t = textMessage(g, texts(g), 11 + k, 30);
    if (!t) return fail(t.error());
    *into[static_cast<std::size_t>(k)] = *t;
  }
  return {};
}

Result<void> getCouncilMessage(Game& g) {
  councilState& c = councilRec(g);
  const State& s = *g.state;
  // Starts as a valid empty text, so a state without a case clears the message instead of failing.
  Result<std::string> m = std::string();
  switch (c.state) {
    case 0:
      m = message(g, 15, 200);
      break;
    case 1:
      m = message(g, 16, 200, c.nominees[0], -1, c.nominees[1]);
      break;
    case 2:
      m = message(g, 17, 200, c.nominees[c.voteFor & 1], c.voteCast);
      break;
    case 3:
      m = message(g, 18, 200, c.voter, c.voteCast);
      break;
    case 4:
      m = message(g, 19, 200, c.nominees[c.voteFor & 1]);
      break;
    case 5:
      m = message(g, 20, 200);
      break;
    case 6: {
      m = message(g, 21, 200);
      // When the human was elected himself and defies the ruling, a second text naming the leader
      // of the others is appended.
      if (m && s.CouncilFlag == 2) {
        auto more = message(g, 22, 80, c.winning);
        if (!more) return fail(more.error());
        *m += *more;
      }
      break;
    }
    default:
      break;
  }
  if (!m) return fail(m.error());
  c.message = *m;
  return {};
}

Result<void> councilMessageAndWait(Game& g) {
  if (auto r = getCouncilMessage(g); !r) return r;
  return controlMainCouncilScreen(g);
}

// Without a screen there is nothing to wait for. Otherwise the drawing is switched off after the
// click, even when the wait failed, so a caller that goes on to a list must switch it on again.
Result<void> controlMainCouncilScreen(Game& g) {
  if (!screen(g)) return {};
  auto r = waitForClick(g, &drawMainCouncilScreen);
  redrawOff(g);
  return r;
}

// States 2 and 3 have no successor here: councilFinishedVoting takes the meeting out of them by
// setting 4 or 5.
void nextCouncilState(Game& g) {
  councilState& c = councilRec(g);
  switch (c.state) {
    case 0:
      c.state = 1;
      break;
    case 1:
      c.state = 2;
      break;
    case 4:
    case 5:
    case 6:
      c.state = 99;
      break;
    default:
      break;
  }
}

// The members vote first in seat order, then the nominees, and the human last, whichever of the
// two he is; both loops skip him.
Result<void> councilVotes(Game& g) {
  councilState& c = councilRec(g);
  for (int j = 0; j < c.nMembers; ++j) {
    const int m = c.members[static_cast<std::size_t>(j)];
    if (m == human(g)) continue;
    const bool a = voteCheck(g, c.nominees[0], m, c.nominees[1]);
    const bool b = voteCheck(g, c.nominees[1], m, c.nominees[0]);
    // A member votes only when exactly one nominee passes; if both or neither pass he abstains.
    // Both checks run in full before this, so a member uses two random draws whatever the result.
    const int choice = a && !b ? 1 : b && !a ? 2 : 0;
    c.voter = static_cast<std::uint8_t>(m);
    c.voteCast = c.memberVotes[static_cast<std::size_t>(j)];
    if (auto r = councilVoteResult(g, choice, m); !r) return r;
  }
  for (int k = 0; k < 2; ++k) {
    const int n = c.nominees[static_cast<std::size_t>(k)];
    if (n == human(g)) continue;
    c.voteCast = c.nomineeVotes[static_cast<std::size_t>(k)];
    c.voter = static_cast<std::uint8_t>(n);
    // A nominee votes for himself, and abstains when he has no votes to cast.
    if (auto r = councilVoteResult(g, c.voteCast > 0 ? k + 1 : 0, n); !r) return r;
  }
  return councilPlayerVote(g);
}

// Tells whether voter b would back nominee a against the other nominee o. War and the closest
// treaty settle the matter; otherwise relations, bias, agreements and the nominee's traits add up
// to a score, which is set against a random draw.
bool voteCheck(Game& g, int a, int b, int o) {
  State& s = *g.state;
  const Player& voter = s.Players[static_cast<std::size_t>(b)];
  const Player& nominee = s.Players[static_cast<std::size_t>(a)];
  const auto A = static_cast<std::size_t>(a);
  const int t = voter.TreatyStatus[A];
  std::int16_t score = 0;
  if (t >= 4) {
    // Below any draw, so an empire at war with the nominee doesn't back him; the 200 for status 2
    // is above any draw and makes the backing certain.
    score = -1;
  } else if (t == 2) {
    score = 200;
  } else {
    const auto add = [&score](int v) { score = static_cast<std::int16_t>(score + v); };
    add(voter.Relations[A]);
    add(voter.Diplo6D7[A]);
    add(2 * voter.Diplo7EE[A]);
    // The bias counts against the nominee: a bias of 2 takes 40 points off.
    add(-20 * voter.HumanBias[A]);
    if (voter.TreatyStatus[static_cast<std::size_t>(o)] >= 4) add(100);
    // The central star's first colonised planet of the home type.
    for (const std::int16_t planet : s.Stars[0].Planets) {
      if (planet < 0 || planet >= kMaxPlanets) continue;
      const Planet& pl = s.Planets[static_cast<std::size_t>(planet)];
      if (pl.Type != kCentralPlanetType || pl.Colony == -1) continue;
      if (s.colony(pl.Colony).Owner == a) add(40);
      // Stops at the first colonised planet of the type, even when it belongs to someone else, so
      // the bonus is given at most once.
      break;
    }
    if (nominee.Picks[20] == 1) add(40);
    if (nominee.Picks[19] == 1) add(-100);
    if (nominee.AppStatus[kCouncilApp] == 3) add(30);
    // Loyalty from the last meeting: councilVoteResult stores whom the voter chose, and -1 after
    // an abstention.
    if (voter.CouncilVote == a) add(50);
    if (t == 1) add(50);
    if (voter.TradeTreaty[A] != 0) add(25);
    if (voter.ResearchTreaty[A] != 0) add(25);
    const int difficulty = g.settings.Data[212];
    // Scales the score of a human nominee down as the difficulty rises: at 4 a score of 50 becomes
    // 50 * 6 / 10 = 30. A negative score moves toward 0 in the same way.
    if (nominee.Objective == 100 && difficulty > 2)
      score = static_cast<std::int16_t>(score * 6 / (difficulty + 6));
  }
  // Random counts from 1, so a score of 0 or less fails and one of 100 or more passes; 60 passes
  // on draws of 1 to 60.
  return score >= static_cast<int>(s.Random.Random(100));
}

// The caller must set voter and voteCast first, as the tally and the message read them. Choice 0
// is an abstention and 1 or 2 the nominee in that slot. Relations change before the message is
// shown.
Result<void> councilVoteResult(Game& g, int choice, int voter) {
  councilState& c = councilRec(g);
  Player& p = g.state->Players[static_cast<std::size_t>(voter)];
  if (choice == 0) {
    // An abstention costs the voter 6 with both nominees, while a vote passes 24 for the chosen
    // one and -12 for his rival.
    c.state = 3;
    changeRelations(g, -6, voter, c.nominees[1], 0, 0, 0);
    changeRelations(g, -6, voter, c.nominees[0], 0, 0, 0);
    p.CouncilVote = -1;
  } else if (choice == 1 || choice == 2) {
    c.state = 2;
    const int k = choice - 1;
    c.tally[static_cast<std::size_t>(k)] =
        static_cast<std::int16_t>(c.tally[static_cast<std::size_t>(k)] + c.voteCast);
    c.voteFor = static_cast<std::uint8_t>(k);
    changeRelations(g, 24, voter, c.nominees[static_cast<std::size_t>(k)], 16, 0, 0);
    changeRelations(g, -12, voter, c.nominees[static_cast<std::size_t>(1 - k)], 9, 0, 0);
    p.CouncilVote = static_cast<std::int8_t>(c.nominees[static_cast<std::size_t>(k)]);
  }
  return councilMessageAndWait(g);
}

Result<void> councilPlayerVote(Game& g) {
  State& s = *g.state;
  councilState& c = councilRec(g);
  const int me = human(g);
  // The last vote's wait switched the drawing off, so it has to be started again under the list.
  redrawWith(g, &drawMainCouncilScreen);
  c.voteCast = votesOf(s, me);
  c.voter = static_cast<std::uint8_t>(me);
  auto title = message(g, 23, 45, -1, c.voteCast);
  if (!title) return fail(title.error());
  // Rows 0 and 1 are the nominees in slot order and row 2 abstains, so a row plus 1 is the choice
  // for councilVoteResult. The human's own name is replaced by a text of its own.
  std::vector<std::string> rows;
  for (int k = 0; k < 2; ++k) {
    const int n = c.nominees[static_cast<std::size_t>(k)];
    if (n == me) {
      auto own = message(g, 24, 25);
      if (!own) return fail(own.error());
      rows.push_back(*own);
    } else {
      rows.push_back(cSprintf(cFormat(g.exe->cstring(kRowFormat)),
                              {save::CString(s.Players[static_cast<std::size_t>(n)].EmperorName)}));
    }
  }
  auto abstain = message(g, 25, 25);
  if (!abstain) return fail(abstain.error());
  rows.push_back(*abstain);
  // Keeps the last voter's message from being drawn at the bottom while the list is open.
  c.message.clear();
  auto row = councilList(g, 0, *title, rows);
  if (!row) return fail(row.error());
  Player& p = s.Players[static_cast<std::size_t>(me)];
  Result<void> r;
  if (*row == 0 || *row == 1) {
    c.winning = c.nominees[static_cast<std::size_t>(*row)];
    p.CouncilVote = static_cast<std::int8_t>(c.winning);
    r = councilVoteResult(g, *row + 1, me);
  } else {
    // Leaving the list without a choice gives a negative row and ends here too, as an abstention.
    if (*row == 2) p.CouncilVote = -1;
    r = councilVoteResult(g, 0, me);
  }
  redrawOff(g);
  c.voter = 255;
  return r;
}

// Kind 0 is the vote and kind 1 the ruling. Without a screen the choose hook answers if it is set,
// then the automatic choice when noCouncil is on; otherwise -1 stands for no choice.
Result<int> councilList(Game& g, int kind, const std::string& title,
                        const std::vector<std::string>& rows) {
  councilState& c = councilRec(g);
  if (councilHeadless(g)) {
    if (c.choose) return c.choose(kind);
    if (g.noCouncil) return councilNoScreenChoice(g, kind);
    return -1;
  }
  engine::Engine& e = *g.e;
  engine::Text& t = *e.text;
  t.P.SetStyleShadow(4, colourSetAt(g, kColours), 0);
  t.P.Highlight = colourSetAt(g, kHighlight);
  t.P.OutlineColor = 0;
  t.P.SetLF(4);
  std::int16_t highlighted = 0;
  c.listLines = rows;
  auto row =
      engine::GetListField(e, 214, 388, 180, title, rows, &highlighted, {}, 17, {0, 0, 0, 0});
  // Cleared before the error check, so agentCouncil doesn't report lines of a list that has
  // failed.
  c.listLines.clear();
  if (!row) return fail(row.error());
  return static_cast<int>(*row);
}

// Answers with the row a player would pick: for the ruling 0 accepts and 1 defies, and for the
// vote it is the human's own slot, or 2 to abstain when he isn't nominated.
int councilNoScreenChoice(Game& g, int kind) {
  const State& s = *g.state;
  councilState& c = councilRec(g);
  if (kind == 1) {
    if (s.CouncilFlag == 2) {
      Logf(g, "council: the human is elected and accepts");
      return 0;
    }
    Logf(g, "council: player {} is elected; the human defies the ruling",
         c.nominees[c.voteFor & 1]);
    return 1;
  }
  for (int k = 0; k < 2; ++k) {
    if (c.nominees[static_cast<std::size_t>(k)] == human(g)) {
      Logf(g, "council: the human votes for himself");
      return k;
    }
  }
  Logf(g, "council: the human abstains");
  return 2;
}

Result<void> councilFinishedVoting(Game& g) {
  State& s = *g.state;
  councilState& c = councilRec(g);
  c.state = 5;
  // Two thirds of all votes, rounded up: 20 votes need 14, 21 also need 14 and 22 need 15.
  // Abstentions stay in the total, so they make an election harder.
  const int threshold = (2 * c.totalVotes + 2) / 3;
  for (int k = 0; k < 2; ++k) {
    if (c.tally[static_cast<std::size_t>(k)] < threshold) continue;
    c.voteFor = static_cast<std::uint8_t>(k);
    c.state = 4;
    // Decides how the ruling is handled later: 2 when the human won, 3 when another empire did.
    s.CouncilFlag = c.nominees[static_cast<std::size_t>(k)] == human(g) ? 2 : 3;
    break;
  }
  if (c.state == 4) {
    Logf(g, "council: player {} is elected with {} of {} votes", c.nominees[c.voteFor & 1],
         c.tally[c.voteFor & 1], c.totalVotes);
  } else {
    Logf(g, "council: nobody is elected ({} and {} of {} votes)", c.tally[0], c.tally[1],
         c.totalVotes);
  }
  if (auto r = councilMessageAndWait(g); !r) return r;
  nextCouncilState(g);
  return {};
}

// Asks the human about the result. Accepting ends the meeting with a council winner; defying it
// unites the other empires under one leader in a war against the human. A list left without a
// choice records neither.
Result<void> councilAcceptRuling(Game& g) {
  State& s = *g.state;
  councilState& c = councilRec(g);
  // Switches the drawing off on each return below.
  struct Leave {
    Game& g;
    ~Leave() { redrawOff(g); }
  } leave{g};
  redrawWith(g, &drawMainCouncilScreen);
  // Still 1 when nobody reached the threshold, so there is no ruling to accept.
  if (s.CouncilFlag == 1) return {};
  c.message.clear();
  auto title = message(g, 28, 40);
  if (!title) return fail(title.error());
  std::vector<std::string> rows;
  for (int n : {26, 27}) {
    auto row = message(g, n, 25);
    if (!row) return fail(row.error());
    rows.push_back(*row);
  }
  auto row = councilList(g, 1, *title, rows);
  if (!row) return fail(row.error());
  const int me = human(g);
  const int elected = c.nominees[c.voteFor & 1];
  if (*row == 0) {
    c.state = 99;
    s.CouncilWinner = static_cast<std::int16_t>(elected);
    if (elected == me) {
      if (auto r = councilPlayerVotedWinner(g); !r) return r;
      if (screen(g)) {
        if (auto r = playFadedFlics(g, 0, {556, 310}); !r) return r;
      }
    }
    s.Players[static_cast<std::size_t>(elected)].WonCouncil = 1;
    return {};
  }
  if (*row != 1) return {};
  c.state = 6;
  // The leader is the elected empire, or the other nominee when the human was elected and turned
  // it down.
  c.winning = static_cast<std::uint8_t>(
      s.CouncilFlag == 2 ? c.nominees[static_cast<std::size_t>(1 - (c.voteFor & 1))] : elected);
  Logf(g, "council: the human defies the ruling; player {} leads the others", c.winning);
  if (auto r = councilMessageAndWait(g); !r) return r;
  nextCouncilState(g);
  const int w = c.winning;
  const int wTo = s.Players[static_cast<std::size_t>(w)].SurrenderTo;
  for (int i = 0; i < players(s); ++i) {
    if (i == w || i == me || !alive(s, i)) continue;
    // Passes over an empire that has already surrendered to someone and the one the leader himself
    // surrendered to, so the two can't end up surrendering to each other.
    if (s.Players[static_cast<std::size_t>(i)].SurrenderTo != -1 || i == wTo) continue;
    surrenderEmpire(s, i, w);
  }
  // Carried out after the loop has marked the empires, and before the leader's agreements with the
  // human are ended and war is declared.
  doSurrenders(g);
  breakTrade(g, w, me);
  breakResearch(g, w, me);
  breakTribute(g, w, me);
  breakTreaties(g, w, me);
  declareWar(g, w, me);
  return {};
}

// Shows the reception after the human's victory: the losing nominee speaks first, then the members
// in seat order, with a different message for each speaker.
Result<void> councilPlayerVotedWinner(Game& g) {
  councilState& c = councilRec(g);
  c.winnerMsgID.fill(255);
  redrawWith(g, &drawCouncilPlayerVotedWinner);
  if (auto r = driveCouncilPlayerVotedWinner(
          g, c.nominees[static_cast<std::size_t>(1 - (c.voteFor & 1))]);
      !r)
    return r;
  for (int j = 0; j < c.nMembers; ++j) {
    auto& m = c.members[static_cast<std::size_t>(j)];
    // Adding 100 marks a member as having left his seat, so the reception's drawing skips him.
    // Member 3 becomes 103 and is passed on as 3. The array no longer holds plain empire indices
    // until the next meeting rebuilds it.
    m = static_cast<std::uint8_t>(m + 100);
    if (auto r = driveCouncilPlayerVotedWinner(g, m - 100); !r) return r;
  }
  return {};
}

Result<void> driveCouncilPlayerVotedWinner(Game& g, int empire) {
  // Comes before the screen check, so the random draws are used up without a screen as well.
  if (auto r = getPlayerVotedWinnerMessage(g); !r) return r;
  if (!screen(g)) return {};
  councilState& c = councilRec(g);
  const int race = g.state->Players[static_cast<std::size_t>(std::clamp(empire, 0, 7))].Race;
  auto speaker = picture(g, kPictures, 184 + race);
  if (!speaker) return fail(speaker.error());
  c.speaker = *speaker;
  if (auto r = engine::OpenMultiFileAnimation(*g.e, 1, c.speaker.get()); !r) return r;
  return waitForClick(g, &drawCouncilPlayerVotedWinner);
}

Result<void> getPlayerVotedWinnerMessage(Game& g) {
  councilState& c = councilRec(g);
  // Once all 14 messages are used the loop below would find no free one and never end.
  if (std::ranges::all_of(c.winnerMsgID.begin(), c.winnerMsgID.begin() + kReceptionMessages,
                          [](std::uint8_t v) { return v != 255; }))
    return failf("council: every reception message is used");
  int m = 0;
  do {
    // Random(14) gives 1 to 14, so 1 is taken off for an index from 0. Used messages are drawn
    // again.
    m = static_cast<int>(g.state->Random.Random(kReceptionMessages)) - 1;
  } while (c.winnerMsgID[static_cast<std::size_t>(m)] != 255);
  c.winnerMsgID[static_cast<std::size_t>(m)] = static_cast<std::uint8_t>(m);
  const std::string name = g.exe->cstring(kReceptions);
  auto arc = archive(g, name);
  if (!arc) return fail(arc.error());
  int language = g.settings.Language();
  // Each language has its own block of 14 messages: message 3 in language 2 is entry 31.
  auto table = (*arc)->Table(m + kReceptionMessages * language);
  if (!table) return failWrap(name, table.error());
  // Takes the smallest of the data present, one record's size and 200 bytes, so a short table
  // isn't read past its end. The text then stops at the first zero byte.
  const auto rec = table->Data.subspan(
      0, std::min({table->Data.size(),
                   table->Count > 0 ? static_cast<std::size_t>(table->Size) : std::size_t{0},
                   kReceptionMax}));
  c.message.clear();
  for (const std::uint8_t b : rec) {
    if (b == 0) break;
    c.message.push_back(static_cast<char>(b));
  }
  return {};
}

Result<void> drawMainCouncilScreen(Game& g) {
  engine::Engine& e = *g.e;
  councilState& c = councilRec(g);
  e.V.SetPageOff();
  engine::Text& t = *e.text;
  t.P.OutlineColor = 0;
  if (auto r = drawBackground(g, 1); !r) return r;
  t.P.SetStyleShadow(2, colourSetAt(g, kColours), 4);
  for (int k = 0; k < 2; ++k) {
    const int n = c.nominees[static_cast<std::size_t>(k)];
    const int tally = c.tally[static_cast<std::size_t>(k)];
    // Picks the wording for no votes, one vote or several.
    const std::string& text = tally <= 0 ? c.noVotesMsg : tally == 1 ? c.voteMsg : c.votesMsg;
    auto line = decodeTextMessage(g, text, n, -1, -1, tally, -1, -1, -1, 40);
    if (!line) return fail(line.error());
    if (auto r = t.Print(k == 0 ? 30 : 451, 30, *line); !r) return r;
  }
  const std::string total =
      cSprintf(cFormat(g.exe->cstring(kTotalFormat)), {std::int64_t{c.totalVotes}, c.totalMsg});
  if (auto r = t.PrintCentered(320, 30, total); !r) return r;
  for (int j = 0; j < c.nMembers && j < 6; ++j) {
    const auto k = static_cast<std::size_t>(j);
    // A member's seat is lit just while his own vote or abstention is announced.
    const bool lit = (c.state == 2 || c.state == 3) && c.voter == c.members[k];
    auto& pic = lit ? c.lightSeg[k] : c.darkSeg[k];
    if (!pic) continue;
    if (auto r = engine::Draw(e, kSeatX[k], kSeatY[k], *pic); !r) return r;
  }
  for (int k = 0; k < 2; ++k) {
    auto& pic = c.nomineeSeg[static_cast<std::size_t>(k)];
    if (!pic) continue;
    const int frame = pic->CurrentFrame;
    if (auto r = engine::Draw(e, k == 0 ? 115 : 320, 225, *pic); !r) return r;
    // Drawing moves the picture on by a frame, so the old frame is put back for a nominee who
    // isn't voting. He stands still and only the voting one moves.
    if (c.voter != c.nominees[static_cast<std::size_t>(k)] && frame < std::max(pic->Frames, 1))
      pic->CurrentFrame = frame;
  }
  if (auto r = printMessage(g); !r) return r;
  playStreamingMusic(g, kMusic, -1, true);
  engine::ZelUpdate(e);
  return {};
}

Result<void> drawCouncilPlayerVotedWinner(Game& g) {
  engine::Engine& e = *g.e;
  councilState& c = councilRec(g);
  e.V.SetPageOff();
  e.text->P.OutlineColor = 0;
  if (auto r = drawBackground(g, 2); !r) return r;
  for (int j = 0; j < c.nMembers && j < 6; ++j) {
    const auto k = static_cast<std::size_t>(j);
    // Members marked with 100 or more have left for the reception, so their seats stay empty.
    if (c.members[k] >= 100 || !c.darkSeg[k]) continue;
    if (auto r = engine::Draw(e, kSeatX[k], kSeatY[k], *c.darkSeg[k]); !r) return r;
  }
  if (auto r = printMessage(g); !r) return r;
  playStreamingMusic(g, kMusic, -1, true);
  engine::ZelUpdate(e);
  return {};
}

}  // namespace starmantle::game
