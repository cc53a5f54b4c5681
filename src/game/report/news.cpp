// The news of the galaxy's random events.
#include "game/report/news.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/fileanim.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "engine/text.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/music.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/diplomacy/services.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/services.h"
#include "game/galaxy/stars.h"
#include "game/galaxy/veydran_room.h"
#include "game/report/report_text.h"
#include "game/report/services.h"
#include "game/turn/turn_events.h"
#include "game/turn/turn_history.h"
#include "gfx/picture.h"
#include "lbx/archive.h"

namespace starmantle::game {
namespace {

// Tells the player about random events whose slots are at status 4 to 6. checkForEvent walks the
// slots and gives each to setupNextEvent, where eventNews picks a text number and parameters and
// eventMessage fills them into the stored text. Depending on settings byte 9 the result appears on
// a full news screen, which waits for clicks, or in a box over the main screen. The news screen
// keeps its text, picture and background in the record of gnnRec, which the draw function reads on
// each frame. startMainEvent must run before the first full-screen text, as it sets up that record
// and the pointer.
constexpr std::uint32_t kEventsArchive = 0x178B28;  // "EVENTS.LBX"
constexpr std::uint32_t kNewsArchives = 0x178B40;   // 13 bytes a language
constexpr std::uint32_t kPluralEnding = 0x178B8E;
constexpr std::uint32_t kRankingBreak = 0x178B9D;
constexpr std::uint32_t kRankingHeading = 0x178B9F;
constexpr std::uint32_t kRankingRow = 0x178BA2;
constexpr std::uint32_t kNewsColours = 0x180E7C;
constexpr std::uint32_t kNewsPointer = 0x180EA8;
constexpr int kNewsMusic = 118;
constexpr std::size_t kMessageMax = 300;
constexpr std::size_t kCursorBytes = 24 * 24;
// The group of event 31, as the texts of an event stand at its number plus 2.
constexpr int kRankingGroup = 33;
constexpr int kRankingRows = 6;
// Parameter 1 of code 0x8C picks one of these string numbers; for events 11 and 12 it is the
// planet's Minerals.
constexpr std::array<int, 5> kGroupStrings = {684, 423, 685, 450, 686};

int status(const State& s, int kind) {
  return s.EventData[static_cast<std::size_t>(kind)][kEventStatus];
}

bool callsForNews(const State& s, int kind) {
  const int st = status(s, kind);
  return st >= 4 && st <= 6;
}

// The star of planet t, or -1 for a planet that does not exist.
std::int16_t starOfPlanet(const State& s, int t) {
  if (t < 0 || t >= kMaxPlanets) return -1;
  return static_cast<std::int16_t>(s.Planets[static_cast<std::size_t>(t)].Star);
}

std::int16_t mineralsOf(const State& s, int t) {
  if (t < 0 || t >= kMaxPlanets) return 0;
  return s.Planets[static_cast<std::size_t>(t)].Minerals;
}

// Turns a draw of 1 to 4 into a text number from 0 to 3. The generator lies in the game state, so
// an added or dropped call shifts the numbers drawn after it.
int drawVariant(Game& g) { return static_cast<int>(g.state->Random.Random(4)) - 1; }

std::string eventsArchive(Game& g) { return g.exe->cstring(kEventsArchive); }

// A substitution whose parameter names no record inserts nothing.
void noRecord(Game& g, std::uint8_t code, int value) {
  logOnce(g, fmt::format("news: substitution {:#x} names no record ({})", code, value));
}

bool validPlayer(const State& s, int p) { return p >= 0 && p < s.NumPlayers && p < kMaxPlayers; }

// Appends what one code byte stands for to out. A record number out of range inserts nothing and
// the call still succeeds; failures come from loading names or texts.
Result<void> substitute(Game& g, std::uint8_t code, const std::array<std::int16_t, 11>& p,
                        std::string& out) {
  State& s = *g.state;
  const auto race = [&](int who) -> std::string {
    if (!validPlayer(s, who)) {
      noRecord(g, code, who);
      return {};
    }
    return save::CString(s.Players[static_cast<std::size_t>(who)].RaceName);
  };
  const auto plural = [&](int v) -> std::string {
    // The ending belongs to language 0 alone. It follows 0 as well as 2 and more, but not 1 or a
    // negative number.
    if (v == 1 || v < 0 || g.settings.Language() != 0) return {};
    return g.exe->cstring(kPluralEnding);
  };
  switch (code) {
    case 0x80: {
      const int c = p[0];
      const int planet = c >= 0 && c < s.NumColonies && c < kMaxColonies
                             ? s.Colonies[static_cast<std::size_t>(c)].Planet
                             : -1;
      if (planet < 0 || planet >= kMaxPlanets || starOfPlanet(s, planet) >= s.NumStars) {
        noRecord(g, code, c);
        return {};
      }
      out += planetName(g, planet);
      return {};
    }
    case 0x81:
      out += std::to_string(p[1]);
      return {};
    case 0x82:
      out += std::to_string(p[2]);
      return {};
    case 0x83:
      out += plural(p[1]);
      return {};
    case 0x84:
      out += plural(p[2]);
      return {};
    case 0x85:
      out += race(p[3]);
      return {};
    case 0x86:
    case 0x87: {
      auto name = techName(g, code == 0x86 ? p[4] : p[1]);
      if (!name) return fail(name.error());
      out += *name;
      return {};
    }
    case 0x88:
      if (!validPlayer(s, p[5])) {
        noRecord(g, code, p[5]);
        return {};
      }
      out += save::CString(s.Players[static_cast<std::size_t>(p[5])].EmperorName);
      return {};
    case 0x89:
      if (p[6] < 0 || p[6] >= kMaxLeaders) {
        noRecord(g, code, p[6]);
        return {};
      }
      out += save::CString(s.Leaders[static_cast<std::size_t>(p[6])].Name);
      return {};
    case 0x8A:
      out += race(p[7]);
      return {};
    case 0x8B:
      if (p[8] < 0 || p[8] >= s.NumStars || p[8] >= kMaxStars) {
        noRecord(g, code, p[8]);
        return {};
      }
      out += save::CString(s.Stars[static_cast<std::size_t>(p[8])].Name);
      return {};
    case 0x8C: {
      if (p[1] < 0 || p[1] >= static_cast<int>(kGroupStrings.size())) {
        noRecord(g, code, p[1]);
        return {};
      }
      auto all = eStrings(g);
      if (!all) return fail(all.error());
      const auto n = static_cast<std::size_t>(kGroupStrings[static_cast<std::size_t>(p[1])]);
      if (n < all->size()) out += (*all)[n];
      return {};
    }
    case 0x8D:
    case 0x8E: {
      auto name = techAppName(g, code == 0x8D ? p[9] : p[10]);
      if (!name) return fail(name.error());
      out += *name;
      return {};
    }
    default:
      break;
  }
  // 0x8F..0x92: a reference to player p3 (0x8F, 0x90) or p7 (0x91, 0x92).
  const int who = code <= 0x90 ? p[3] : p[7];
  // Taken before the piece is added: a reference at the very start of the text begins a sentence
  // and may need a capital.
  const bool first = out.empty();
  std::string piece;
  int upper = -1;  // the character made upper case at the start of the text
  if (code == 0x8F || code == 0x91) {
    // 0x8F and 0x91 insert a fixed text for a player other than the current one, and nothing for
    // the current one. 0x90 and 0x92 insert a fixed text for the current player and the race name
    // for another.
    if (who != s.PlayerNum) {
      auto m = textMessage(g, "zavtext2.lbx", 61, 40);
      if (!m) return fail(m.error());
      piece = *m;
      if (code == 0x8F) upper = 1;
    }
  } else if (who == s.PlayerNum) {
    auto m = textMessage(g, "zavtext2.lbx", 62, 40);
    if (!m) return fail(m.error());
    piece = *m;
    if (code == 0x90) upper = 0;
  } else if (who >= 0) {
    piece = race(who);
  }
  if (first && upper >= 0 && static_cast<std::size_t>(upper) < piece.size()) {
    char& c = piece[static_cast<std::size_t>(upper)];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  out += piece;
  return {};
}

}  // namespace

gnnState& gnnRec(Game& g) {
  reportRecord& rep = reportRec(g);
  if (!rep.gnn) rep.gnn = std::make_shared<gnnState>();
  return *rep.gnn;
}

// Tests the pointers itself instead of calling gnnRec, so asking about the news does not create
// its record.
bool newsShowing(const Game& g) { return g.rep && g.rep->gnn && g.rep->gnn->showing; }

std::string newsText(const Game& g) { return newsShowing(g) ? g.rep->gnn->text : std::string(); }

void initEvents(Game& g) {
  State& s = *g.state;
  s.EventDelayCount = 0;
  s.LastEventYear = s.Stardate;
  for (auto& e : s.EventData) e = {255, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
}

// Starts the events over once all kinds have left status 0. It looks only on stardates divisible
// by 20, such as 35020, and a single kind still at 0 keeps all slots as they are.
void resetEvents(Game& g) {
  State& s = *g.state;
  if (s.Stardate % 20 != 0) return;
  for (int k = 0; k < kEventKinds; ++k) {
    if (status(s, k) == 0) return;
  }
  initEvents(g);
}

// Turns one event slot into the number of its text and the parameters that the codes in the text
// use; -1 means no news. It does more than read: some kinds draw a random number, and kinds 19 to
// 23 can clear their target, so a second call may give another result.
newsItem eventNews(Game& g, int kind) {
  newsItem n;
  if (kind < 0 || kind >= kEventKinds) return n;
  State& s = *g.state;
  const auto& slot = s.EventData[static_cast<std::size_t>(kind)];
  const int st = slot[kEventStatus];
  const auto b2 = static_cast<std::int8_t>(slot[kEventCounter]);
  const std::int16_t T = evWord(s, kind, kEventTarget);
  const std::int16_t P1 = evWord(s, kind, kEventValue);
  const std::int16_t P2 = evWord(s, kind, kEventStartValue);
  auto& p = n.p;
  int& v = n.variant;
  p[3] = static_cast<std::int8_t>(slot[kEventPlayer]);
  // Gives the text number for status 4, 5 or 6; an argument of -1 keeps the event silent at that
  // status.
  const auto byStatus = [&](int s4, int s5, int s6) {
    v = st == 4 ? s4 : st == 5 ? s5 : st == 6 ? s6 : -1;
  };
  const auto clearTarget = [&] { setEvWord(s, kind, kEventTarget, -1); };
  switch (kind) {
    case 0:
      v = P1 != 0 ? 1 : 0;
      p[9] = T;
      p[10] = P1;
      break;
    case 1:
      v = 0;
      // Here the target is a planet, while code 0x80 needs a colony, so it is translated first;
      // events 2, 7, 16 and 17 pass their target on unchanged.
      p[0] = T >= 0 && T < kMaxPlanets ? s.Planets[static_cast<std::size_t>(T)].Colony
                                       : static_cast<std::int16_t>(-1);
      break;
    case 2:
      byStatus(P1 != 0 ? 1 : -1, P1 <= 0 ? 2 : 3, 0);
      p[0] = T;
      p[1] = b2;
      // The event's starter never leaves parameter 2 at 0 while it runs;
      // a slot that does gives no share.
      if (P2 != 0) {
        // The share lost so far: a start value of 200 with 50 left gives 150 * 100 / 200 = 75. The
        // division cuts fractions off.
        p[2] = static_cast<std::int16_t>((P2 - P1) * 100 / P2);
      } else {
        logOnce(g, "news: event 2 without its start value; its share is 0");
      }
      break;
    case 3:
      v = 0;
      p[1] = T;
      p[4] = P1;
      break;
    case 4:
      v = 0;
      p[7] = T;
      break;
    case 5:
      v = 0;
      p[1] = 100;
      p[7] = T;
      break;
    case 6:
      v = 0;
      p[1] = T;
      p[5] = p[3];
      break;
    case 7:
      v = P1 <= 0 ? 1 : 0;
      p[0] = T;
      p[1] = P1 > 0 ? P1 : P2;
      p[2] = P2;
      break;
    case 8:
      v = P1 != -1 ? 1 : 0;
      p[6] = P1 != -1 ? P1 : static_cast<std::int16_t>(0);
      break;
    case 9:
      byStatus(-1, 2, 3);
      break;
    case 10:
      v = 0;
      p[8] = starOfPlanet(s, T);
      break;
    case 11:
    case 12:
      v = 0;
      p[1] = mineralsOf(s, T);
      if (kind == 11) p[5] = p[3];
      p[8] = starOfPlanet(s, T);
      break;
    case 14:
      byStatus(-1, 2, 0);
      p[8] = T;
      break;
    case 15:
      v = 0;
      p[1] = P1;
      p[8] = T;
      break;
    case 16:
      byStatus(1, 2, 0);
      p[0] = T;
      p[1] = P1;
      break;
    case 17:
      byStatus(-1, 2, 0);
      p[0] = T;
      break;
    case 18:
      v = 0;
      p[4] = T;
      break;
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
      if (st == 4) {
        // A target of -1 keeps the event silent. Kinds 20 to 23 clear the target once it has been
        // read, so another look at status 4 brings no news; kind 19 keeps it.
        v = T == -1 ? -1 : 3;
        if (T != -1) p[8] = starOfPlanet(s, T);
        if (kind != 19) clearTarget();
      } else if (st == 5 && kind != 23) {
        v = P1 != -1 ? 1 : 2;
      } else if (st == 6) {
        v = 0;
        clearTarget();
      }
      break;
    case 24:
      byStatus(1, P1 <= 0 ? 2 : 3, 0);
      p[1] = b2;
      p[2] = P1;
      p[8] = T;
      break;
    case 25:
      byStatus(-1, 2, 3);
      p[8] = T;
      break;
    case 26:
    case 27:
      byStatus(-1, 2, 3);
      break;
    case 28:
      v = 0;
      p[1] = T;
      p[8] = P1;
      break;
    case 29:
    case 33:
      v = drawVariant(g);
      break;
    case 30:
      v = std::min<int>(P1, 3);
      p[1] = T;
      break;
    case 31:
      v = P1;
      // The same number serves as the ranking type when eventMessage calls eventRanking.
      break;
    case 32:
      v = drawVariant(g);
      p[5] = p[3];
      break;
    case 34:
      v = drawVariant(g);
      p[7] = T;
      break;
    case 35:
      v = drawVariant(g);
      p[5] = T;
      break;
    default:  // 13
      break;
  }
  // Each event owns four table entries, so a larger number would reach into the next event:
  // variant 4 of event 0 would be entry 4 + 4 * 2 = 12, the first text of event 1.
  if (v < -1 || v > 3) {
    // A variant read from a slot outside the four texts of the event.
    logOnce(g, fmt::format("news: event {} has no text {}", kind, v));
    v = -1;
  }
  return n;
}

// Groups 0 and 1 are the openings for the first and for later news, and event k has group k + 2.
// The entry is variant + 4 * group: event 5 with variant 2 reads entry 2 + 4 * 7 = 30.
Result<std::string> eventMessage(Game& g, int group, int variant,
                                 const std::array<std::int16_t, 11>& p) {
  int language = g.settings.Language();
  if (language > 5) language = 0;
  const std::string name =
      g.exe->cstring(kNewsArchives + 13 * static_cast<std::uint32_t>(language));
  auto arc = archive(g, name);
  if (!arc) return fail(arc.error());
  const int entry = variant + 4 * group;
  auto table = (*arc)->Table(entry);
  if (!table) return failWrap(name, table.error());
  // The record ends at the shortest of the data, the stated size and 300 bytes, or earlier at a
  // zero byte. A table without records gives an empty text.
  const auto rec = table->Data.subspan(
      0, std::min({table->Data.size(),
                   table->Count > 0 ? static_cast<std::size_t>(table->Size) : std::size_t{0},
                   kMessageMax}));
  std::string out;
  for (const std::uint8_t b : rec) {
    if (b == 0) break;
    if (b >= 0x80 && b <= 0x92) {
      if (auto r = substitute(g, b, p, out); !r) return fail(r.error());
    } else {
      out.push_back(static_cast<char>(b));
    }
  }
  if (group == kRankingGroup) out += eventRanking(g, variant);
  return out;
}

// Ranks the empires still in the game by building costs (type 0), population (1), cost of known
// technology (2) or ships (3), and formats the first six. Another type values all at 0, which
// leaves them in player order.
std::string eventRanking(Game& g, int type) {
  State& s = *g.state;
  std::array<std::uint32_t, 8> costs{};
  if (type == 0) costs = computeTotalBuildingCosts(g);
  struct row {
    int player;
    std::int64_t value;
  };
  std::vector<row> rows;
  for (int p = 0; p < std::min<int>(s.NumPlayers, kMaxPlayers); ++p) {
    const Player& pl = s.Players[static_cast<std::size_t>(p)];
    if (pl.Eliminated != 0) continue;
    std::int64_t v = 0;
    switch (type) {
      case 0:
        v = costs[static_cast<std::size_t>(p)];
        break;
      case 1:
        v = pl.Population;
        break;
      case 2:
        v = pl.KnownTechCost;
        break;
      case 3:
        for (int i = 0; i < s.NumShips && i < kMaxShips; ++i) {
          const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
          // One is added so that a ship of size 0 still counts: sizes 0 and 3 make 1 + 4 = 5.
          // Ships at a status other than 0 or 1 are left out.
          if (sh.Owner == p && (sh.Status == 0 || sh.Status == 1)) v += sh.Design.Size + 1;
        }
        break;
      default:
        break;
    }
    rows.push_back({p, v});
  }
  // n passes of neighbour swaps: equal values keep player order.
  for (std::size_t pass = 0; pass < rows.size(); ++pass) {
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
      if (rows[i + 1].value > rows[i].value) std::swap(rows[i], rows[i + 1]);
    }
  }
  const std::string lineBreak = g.exe->cstring(kRankingBreak);
  const std::string format = cFormat(g.exe->cstring(kRankingRow));
  std::string out = lineBreak + g.exe->cstring(kRankingHeading);
  // The news screen starts its columns at 120 and the box at 10, with 125 between names. A line on
  // the news screen thus uses 120, 245 and 370, and the third and sixth names end their line.
  const int start = g.settings.Data[9] == 1 ? 120 : 10;
  int x = start;
  for (std::size_t i = 0; i < rows.size() && i < kRankingRows; ++i) {
    const Player& pl = s.Players[static_cast<std::size_t>(rows[i].player)];
    out += cSprintf(
        format, {std::int64_t{x}, static_cast<std::int64_t>(i + 1), save::CString(pl.RaceName)});
    if (i == 2 || i == 5) {
      out += lineBreak;
      x = start;
    } else {
      x += 125;
    }
  }
  return out;
}

Result<void> checkForEvent(Game& g) {
  State& s = *g.state;
  gnnState& n = gnnRec(g);
  g.currentEvent = 0;
  bool parked = false;
  for (int k = 0; k < kEventKinds; ++k) {
    if (!callsForNews(s, k)) continue;
    parked = parked || (g.settings.Data[9] == 1 && g.e);
    if (auto r = setupNextEvent(g, k); !r) {
      n.showing = false;
      return r;
    }
  }
  n.showing = false;
  if (g.currentEvent != 0 && g.e) {
    engine::Engine& e = *g.e;
    e.f.DeactivateAutoFunction();
    engine::ClearFields(e);
    if (g.settings.Data[9] == 1) {
      engine::SetFadePercent(e, 0);
      engine::SetMouseList(e, engine::defaultPointerList());
      engine::SetFadeSpeedPercent(e, 10);
      if (auto r = engine::FastFadeOut(e); !r) return r;
    }
    playBackgroundMusic(g);
    // Only the news screen parks a redraw; the boxes keep the screen's.
    if (parked) {
      // The redraw saved by startMainEvent is put back and then switched off, so it is in place
      // again but not yet active.
      e.f.PutAutoFunction(n.savedAuto);
      e.f.DeactivateAutoFunction();
    }
  }
  g.ms->autoTurnExit = true;
  // Comes last because it may wipe the slots that the news above reads.
  resetEvents(g);
  return {};
}

// Tells one event. On the news screen an opening text waits for a click, then the picture and the
// message wait for another; otherwise the message comes in a box. Without an engine the message is
// still built and logged, but nothing is shown.
Result<void> setupNextEvent(Game& g, int kind) {
  const newsItem item = eventNews(g, kind);
  // An event without a text returns before currentEvent grows, so the next one still counts as the
  // first and opens the news screen.
  if (item.variant == -1) return {};
  gnnState& n = gnnRec(g);
  const bool full = g.settings.Data[9] == 1;
  if (full) {
    const bool later = g.currentEvent != 0;
    if (!later && g.e) {
      if (auto r = startMainEvent(g); !r) return r;
    }
    n.picture.reset();
    const int r = drawVariant(g);
    auto opening = eventMessage(g, later ? 1 : 0, r, {});
    if (!opening) return fail(opening.error());
    n.text = *opening;
    // The first opening needs no reset, as eventFadeIn has already set the palette and picShown.
    if (later) n.picShown = false;
    if (auto d = driveEventScreen(g); !d) return d;
  }
  ++g.currentEvent;
  if (full) {
    // Event pictures start at entry 2 because entries 0 and 1 hold the pointer and the background.
    auto pic = picture(g, eventsArchive(g), kind + 2);
    if (!pic) return fail(pic.error());
    n.picture = *pic;
  }
  auto text = eventMessage(g, kind + 2, item.variant, item.p);
  if (!text) return fail(text.error());
  Logf(g, "news: event {}: {}", kind, *text);
  if (full) {
    n.text = *text;
    n.picShown = false;
    return driveEventScreen(g);
  }
  auto title = textMessage(g, "zavtext.lbx", 29, 40);
  if (!title) return fail(title.error());
  if (!g.e) return {};
  if (auto r = miniMainScreenTextBox(g, *title, *text); !r) return r;
  engine::ClearFields(*g.e);
  return {};
}

Result<void> startMainEvent(Game& g) {
  engine::Engine& e = *g.e;
  gnnState& n = gnnRec(g);
  e.f.DeactivateHelpList();
  e.f.EnableDrawAllFields();
  e.V.ResetWindow();
  e.V.ClipOff();
  e.f.DeactivateAutoFunction();
  engine::ClearFields(e);
  engine::SetMouseList(e, mouseListAt(g, kNewsPointer));
  engine::checkMouseShape(e);
  playStreamingMusic(g, kNewsMusic, -1, true);
  engine::SetFadePercent(e, 0);
  engine::SetMouseList(e, engine::defaultPointerList());
  engine::SetFadeSpeedPercent(e, 10);
  if (auto r = engine::FastFadeOut(e); !r) return r;
  engine::SetInputDelay(e, 1);
  engine::ClearFields(e);
  e.V.SetRefreshStencil();
  e.V.dump = 0;
  // Kept for checkForEvent, which puts it back after the last news. It must be read before the
  // news screen's own draw function is assigned.
  n.savedAuto = e.f.GetAutoFunction();
  e.f.DeactivateAutoFunction();
  n.showing = true;
  if (auto r = eventFadeIn(g); !r) return r;
  e.f.AssignAutoFunction([&g] { return drawEventScreen(g); }, 2);
  if (e.text) {
    // The classic outline colour 0xF800 is kept as its low byte.
    e.text->P.OutlineColor = 0;
    e.text->P.SetStyleShadow(4, colourSetAt(g, kNewsColours), 4);
  }
  return {};
}

Result<void> eventFadeIn(Game& g) {
  engine::Engine& e = *g.e;
  gnnState& n = gnnRec(g);
  const std::string name = eventsArchive(g);
  auto pointer = picture(g, name, 0);
  if (!pointer) return fail(pointer.error());
  auto& images = e.f.mouseImages;
  if (images.size() >= kCursorBytes) std::fill_n(images.begin(), kCursorBytes, 0);
  gfx::Picture bitmap = gfx::NewBlankBitmap(30, 30);
  bitmap.DrawPictureToBitmap(**pointer);
  n.picShown = true;
  e.V.SetPageOff();
  if ((*pointer)->Palette) engine::setAnimationPalette(e, **pointer);
  engine::SetPaletteChanges(e, 0, 255);
  e.V.Fill(0, 0, engine::kPageWidth - 1, engine::kPageHeight - 1, 0);
  auto anim = picture(g, name, 1);
  if (!anim) return fail(anim.error());
  // The animation is opened on a plain pointer, so the record has to hold the picture for as long
  // as frames are drawn from it.
  n.background = *anim;
  engine::OpenFileAnimation(e, n.background.get());
  if (auto r = engine::DrawFileAnimation(e, *n.background); !r) return r;
  e.V.refreshPalette();
  engine::ClearPaletteChanges(e, 0, 255);
  e.V.CopyOffToBack();
  engine::DrawBitmapToMouse(e, 0, 0, bitmap, 1);
  engine::SetMouseList(e, engine::defaultPointerList());
  return {};
}

// Bytes that the image does not supply stay 0 in the set.
engine::ColorSet colourSetAt(Game& g, std::uint32_t address) {
  engine::ColorSet c{};
  auto b = g.exe->bytes(address, 8);
  std::copy_n(b.begin(), std::min<std::size_t>(b.size(), c.size()), c.begin());
  return c;
}

// A hidden field over the whole screen is rebuilt on each round, and only that field ends the
// wait. Input is read before drawing, so a click leaves without another frame.
Result<void> waitForClick(Game& g, const std::function<Result<void>()>& draw) {
  engine::Engine& e = *g.e;
  for (;;) {
    engine::MarkTime(e);
    engine::ClearFields(e);
    auto whole = engine::AddHiddenField(e, 0, 0, 639, 479, "", -1);
    if (!whole) return fail(whole.error());
    auto in = engine::getInput(e);
    if (!in) return fail(in.error());
    if (*in == *whole) return {};
    if (auto r = draw(); !r) return r;
    if (auto r = engine::TogglePages(e); !r) return r;
    if (auto r = engine::ReleaseTime(e, 2); !r) return r;
  }
}

Result<void> driveEventScreen(Game& g) {
  if (!g.e) return {};
  return waitForClick(g, [&g] { return drawEventScreen(g); });
}

Result<void> drawEventScreen(Game& g) {
  engine::Engine& e = *g.e;
  gnnState& n = gnnRec(g);
  e.V.SetPageOff();
  if (g.settings.Data[6] == 1 && n.background) {
    if (auto r = engine::DrawFileAnimationStencil(e); !r) return r;
    // When the animation comes round to frame 0 it is moved on to 1, so its first frame is not
    // repeated; with a single frame it stays at 0.
    if (n.background->CurrentFrame == 0)
      n.background->CurrentFrame = n.background->Frames < 2 ? n.background->Frames - 1 : 1;
  }
  // The first call for a new picture sets its palette and starts the music, then returns; picture
  // and text are drawn from the next call on.
  if (!n.picShown) {
    n.picShown = true;
    if (n.picture && n.picture->Palette) engine::setAnimationPalette(e, *n.picture);
    playStreamingMusic(g, kNewsMusic, -1, true);
    return {};
  }
  if (n.picture) {
    if (auto r = engine::Draw(e, 320, 14, *n.picture); !r) return r;
  }
  if (!e.text) return {};
  auto h = e.text->FormattedMaxHeight(550, n.text);
  if (!h) return fail(h.error());
  // The text is centred on y 445 after a correction of its height: 80 becomes 94 and starts at
  // 398, 40 becomes 36 and starts at 427, and 18 or less is unchanged.
  int height = *h;
  if (height > 60) {
    height += 14;
  } else if (height > 18) {
    height -= 4;
  }
  return e.text->PrintFormatted(55, 445 - height / 2, 550, n.text, 2);
}

Result<void> miniMainScreenTextBox(Game& g, const std::string& title, const std::string& text) {
  engine::Engine& e = *g.e;
  mainScreenState& ms = *g.ms;
  e.V.refresh = 0;
  e.V.dump = 0;
  ms.gnnShowing = true;
  auto shown = doTextBox(g, title, text, 0);
  // Cleared before the result is tested, so a failed box does not leave the flag set.
  ms.gnnShowing = false;
  if (!shown) return shown;
  e.V.SetPageOff();
  e.V.Fill(0, 0, engine::kPageWidth - 1, engine::kPageHeight - 1, 0);
  if (auto r = drawMiniMainScreen(g); !r) return r;
  if (auto r = engine::TogglePages(e); !r) return r;
  e.V.SetRefreshStencil();
  e.V.dump = 0;
  ms.drawToBack = true;
  return {};
}

}  // namespace starmantle::game
