// Report strings, espionage report texts, planet names and specials.
#include "game/report/report_text.h"

#include <fmt/format.h>

#include "game/core/cformat.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/galaxy/poplimits.h"
#include "game/report/services.h"
#include "lbx/archive.h"

namespace starmantle::game {
namespace {

// Turns stored data into the words a player reads: the report strings of the chosen language,
// espionage texts, planet names and star specials. rStrings fills a list kept in the Game's report
// record, reportStrings copies the espionage formats out of it, and sprintfReport fills them with
// names. Failed loads and lookups travel up as errors, while a report type other than 1 or 2 gives
// an empty text.
constexpr int kFirstReportString = 169;
constexpr int kReportStrings = 8;
constexpr int kFirstOwnNumeral = 160;  // the HESTRNGS text that names a star's first planet
constexpr int kBuildingNames = 295;    // TECHNAME.LBX's first building name

std::string raceOf(const State& s, int p) { return save::CString(s.player(p).RaceName); }

// Joins two bytes, low byte first, into a signed number: 7, 0 gives 7 and 255, 255 gives -1. at +
// 1 must stay below 19.
int word(std::span<const std::uint8_t, 19> r, std::size_t at) {
  return static_cast<std::int16_t>(r[at] | r[at + 1] << 8);
}

}  // namespace

reportRecord& reportRec(Game& g) {
  if (!g.rep) g.rep = newRecord<reportRecord>();
  return *g.rep;
}

std::vector<std::string> splitReportStrings(std::span<const std::uint8_t> bytes) {
  std::vector<std::string> out;
  std::string cur;
  for (const std::uint8_t b : bytes) {
    if (b == 0) {
      out.push_back(std::move(cur));
      cur.clear();
    } else {
      cur.push_back(static_cast<char>(b));
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

Result<const std::vector<std::string>*> rStrings(Game& g) {
  reportRecord& r = reportRec(g);
  // A filled list is returned whatever the language is by now; an empty one is loaded again.
  if (!r.rstrings.empty()) return &r.rstrings;
  int language = g.settings.Language();
  if (language > 5) {
    logOnce(g,
            fmt::format("rstring: language {} has no report strings; language 0 serves", language));
    language = 0;
  }
  const std::string name = fmt::format("rstring{}.lbx", language);
  auto arc = archive(g, name);
  if (!arc) return fail(arc.error());
  auto table = (*arc)->Table(0);
  if (!table) return failWrap(name, table.error());
  // One record of Size bytes is taken, cut to the data present; a table with no records gives an
  // empty list.
  const std::size_t first = table->Count > 0 ? static_cast<std::size_t>(table->Size) : 0;
  r.rstrings = splitReportStrings(table->Data.subspan(0, std::min(first, table->Data.size())));
  return &r.rstrings;
}

Result<std::vector<std::string>> reportStrings(Game& g) {
  auto all = rStrings(g);
  if (!all) return fail(all.error());
  const auto& list = **all;
  // The last format has index 169 + 8 - 1 = 176, so the list needs at least 177 strings.
  if (list.size() <= kFirstReportString + kReportStrings - 1)
    return failf("rstring: {} strings", list.size());
  return std::vector<std::string>(list.begin() + kFirstReportString,
                                  list.begin() + kFirstReportString + kReportStrings);
}

Result<std::string> sprintfReport(Game& g, std::span<const std::uint8_t, 19> r) {
  const State& s = *g.state;
  const int kind = r[0];
  if (kind != 1 && kind != 2) {
    logOnce(g, fmt::format("sprintf_report_: report type {} prints an unset buffer", kind));
    return std::string();
  }
  auto R = reportStrings(g);
  if (!R) return fail(R.error());
  const auto& f = *R;
  const bool tech = r[3] == 0;
  if (r[3] > 1) return std::string();
  // Type 1 keeps the victim in byte 5 and the blamed race in byte 4, where 255 blames nobody; type
  // 2 reads bytes 4 and 5 together as the victim.
  const std::string victim = raceOf(s, kind == 1 ? r[5] : word(r, 4));
  std::string text;
  if (tech) {
    auto app = techAppName(g, word(r, 6));
    if (!app) return fail(app.error());
    text = kind == 1 ? cSprintf(f[0], {*app, victim}) : cSprintf(f[3], {victim, *app});
  } else {
    auto building = techName(g, kBuildingNames + r[7]);
    if (!building) return fail(building.error());
    text = cSprintf(f[kind == 1 ? 1 : 4], {victim, *building, planetName(g, r[6])});
  }
  if (kind == 1 && r[4] != 255) text += cSprintf(f[2], {raceOf(s, r[4])});
  return text;
}

std::string planetName(Game& g, int planet) {
  std::string numeral = planetNumeral(g, planet);
  if (numeral == "I") numeral = hMessage(g, kFirstOwnNumeral);
  return planetNameWith(g, planet, numeral);
}

std::int8_t drawSpecial(Game& g, int star, int player) {
  const int v = static_cast<std::int8_t>(g.state->star(star).Special);
  if (v >= 50) {
    // The tens give the kind and the units the player: 73 is kind 7 for player 3. The byte was
    // read as signed, so 200 became -56 and ends at 0 below.
    const int kind = v >= 90 ? 10 : v >= 80 ? 8 : v >= 70 ? 7 : v >= 60 ? 3 : 2;
    return static_cast<std::int8_t>(v % 10 == player || kind == 10 ? kind : 0);
  }
  return static_cast<std::int8_t>(v == 4 || v == 5 || v == 6 || v == 10 || v == 11 ? v : 0);
}

}  // namespace starmantle::game
