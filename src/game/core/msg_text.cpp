/*
 * Turns a packed turn message into readable text. The record's first byte selects the format
 * string and how the remaining bytes are read; kind 0 passes the whole record to the colony
 * formatter, which switches again on byte 3. Msg reads arguments at fixed offsets and looks up
 * names, while Fmt and operator+ assemble the pieces, so a failed lookup becomes the result
 * instead of a partial text. Product codes in colony messages go through productName and, for some
 * ranges, on to optionString. The formatters take the State as const and get their strings from a
 * MsgTextSources, which msgTextSources gathers from the running game beforehand.
 */
#include "game/core/msg_text.h"

#include <fmt/format.h>

#include "base/log.h"
#include "game/core/callbacks.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/text_tables.h"
#include "game/design/services.h"
#include "game/report/services.h"
#include "lbx/archive.h"

namespace starmantle::game {
namespace {

// Reads a message's arguments and looks its numbers up, refusing numbers
// outside their tables rather than reading past them.
class Msg {
 public:
  // Keeps references only, so the sources, the State and the record must outlive this object.
  Msg(const MsgTextSources& t, const State& s, const MsgRecord& m) : t_(t), s_(s), m_(m) {}

  int b(int k) const { return m_[static_cast<std::size_t>(k)]; }
  // Signed view of a byte: 255 reads as -1, which several kinds use for "no leader".
  int sb(int k) const { return static_cast<std::int8_t>(m_[static_cast<std::size_t>(k)]); }
  int w(int k) const { return static_cast<std::int16_t>(uw(k)); }
  // Low byte first, so 0x2C 0x01 gives 300. It also reads byte k + 1, hence k may be at most 16;
  // the offset itself is not checked.
  int uw(int k) const {
    return m_[static_cast<std::size_t>(k)] | m_[static_cast<std::size_t>(k) + 1] << 8;
  }

  Result<std::string> R(int n) const {
    if (n < 0 || n >= static_cast<int>(t_.report.size())) {
      return failf("message: report string {} is missing", n);
    }
    return t_.report[static_cast<std::size_t>(n)];
  }
  Result<std::string> C(int n) const { return R(70 + n); }

  Result<std::string> star(int i) const {
    // The limit here and in the lookups below is the size of the State's table, not the number of
    // entries in play.
    if (i < 0 || i >= kMaxStars) return failf("message: star {}", i);
    return save::CString(s_.Stars[static_cast<std::size_t>(i)].Name);
  }
  Result<std::string> race(int p) const {
    if (p < 0 || p >= kMaxPlayers) return failf("message: player {}", p);
    return save::CString(s_.Players[static_cast<std::size_t>(p)].RaceName);
  }
  Result<std::string> emperor(int p) const {
    if (p < 0 || p >= kMaxPlayers) return failf("message: player {}", p);
    return save::CString(s_.Players[static_cast<std::size_t>(p)].EmperorName);
  }
  Result<std::string> leader(int l) const {
    if (l < 0 || l >= kMaxLeaders) return failf("message: leader {}", l);
    return save::CString(s_.Leaders[static_cast<std::size_t>(l)].Name);
  }
  Result<const Ship*> ship(int i) const {
    if (i < 0 || i >= kMaxShips) return failf("message: ship {}", i);
    return &s_.Ships[static_cast<std::size_t>(i)];
  }
  Result<std::string> design(int i) const {
    auto sh = ship(i);
    if (!sh) return fail(sh.error());
    return save::CString((*sh)->Design.Name);
  }
  Result<std::string> hull(int i) const {
    auto sh = ship(i);
    if (!sh) return fail(sh.error());
    return t_.hullName((*sh)->Design.Size);
  }
  Result<std::int64_t> cost(int i) const {
    auto sh = ship(i);
    if (!sh) return fail(sh.error());
    return (*sh)->Design.Cost;
  }
  Result<std::string> planet(int p) const {
    if (p < 0 || p >= kMaxPlanets) return failf("message: planet {}", p);
    return t_.planetName(p);
  }

 private:
  const MsgTextSources& t_;
  const State& s_;
  const MsgRecord& m_;
};

// Formats a report string with arguments that may each have failed; the
// first failure is the result.
class Fmt {
 public:
  // The arguments are already evaluated when this runs. A failed format string wins over failed
  // arguments, and among those the leftmost wins, because the comma fold adds them from left to
  // right.
  template <class... A>
  static Result<std::string> of(const Result<std::string>& format, const A&... args) {
    if (!format) return fail(format.error());
    std::vector<CArg> out;
    Error err;
    bool bad = false;
    (add(out, args, err, bad), ...);
    if (bad) return fail(err);
    return cSprintf(*format, std::span<const CArg>(out));
  }

 private:
  static void add(std::vector<CArg>& out, const Result<std::string>& a, Error& err, bool& bad) {
    if (bad) return;
    if (!a)
      err = a.error(), bad = true;
    else
      out.emplace_back(*a);
  }
  static void add(std::vector<CArg>& out, const Result<std::int64_t>& a, Error& err, bool& bad) {
    if (bad) return;
    if (!a)
      err = a.error(), bad = true;
    else
      out.emplace_back(*a);
  }
  // A plain number cannot fail, so it is added even after an error; the list is then dropped
  // unused.
  static void add(std::vector<CArg>& out, int a, Error&, bool&) {
    out.emplace_back(std::int64_t{a});
  }
};

// Joins two texts and passes a failure on, the left one first, so chains of + need no checks in
// between.
Result<std::string> operator+(Result<std::string> a, const Result<std::string>& b) {
  if (!a) return a;
  if (!b) return fail(b.error());
  return *a + *b;
}

// An appended leader part: R(143 + signed b) with the leader.
Result<std::string> leaderPart(const Msg& m, int rank, int leader) {
  return Fmt::of(m.R(143 + rank), m.leader(leader));
}

}  // namespace

Result<std::string> sprintfMsg(const MsgTextSources& t, const State& s, const MsgRecord& rec) {
  // Makes sure that strings up to 149 exist before any kind is handled. Numbers computed from
  // record bytes can still go beyond the table and are refused in R.
  if (t.report.size() < 150) return failf("rstring: {} strings", t.report.size());
  const Msg m(t, s, rec);
  switch (rec[0]) {
    case 0:
      return sprintfColonyMsg(t, s, rec);
    case 1:
      return Fmt::of(m.R(71), m.race(m.w(2)), m.race(m.w(4)));
    case 2:
      return Fmt::of(m.R(72), m.race(m.w(2)), m.race(m.w(4)));
    case 4:
      return Fmt::of(m.R(73), m.w(2), m.w(4));
    case 5: {
      const int i = m.w(4);
      auto text = Fmt::of(m.R(74), m.hull(i), m.design(i), m.cost(i), m.star(m.w(2)));
      if (m.sb(6) != -1) text = std::move(text) + leaderPart(m, m.sb(7), m.b(6));
      return text;
    }
    case 6: {
      const int i = m.w(6);
      // A star number at or past NumStars means there is no star to name, so string 76 leaves out
      // both the star and word 4.
      if (m.w(2) < s.NumStars) {
        return Fmt::of(m.R(75), m.hull(i), m.design(i), m.cost(i), m.star(m.w(2)), m.w(4));
      }
      return Fmt::of(m.R(76), m.hull(i), m.design(i), m.cost(i));
    }
    case 7: {
      // Two of the arguments are themselves report strings picked by offset: byte 8 counts from 77
      // and word 4 from 146, so a byte 8 of 1 inserts string 78.
      auto text = Fmt::of(m.R(79), m.R(77 + m.b(8)), m.planet(m.w(2)), m.R(146 + m.w(4)));
      if (m.w(6) != -1) text = std::move(text) + Fmt::of(m.R(80), m.leader(m.w(6)));
      return text;
    }
    case 8:
      return Fmt::of(m.R(113));
    case 9: {
      // Word 2 is a ship index, and -1 means none. This must be tested first, since both branches
      // below look the ship up.
      if (m.w(2) == -1) return Fmt::of(m.R(114));
      if (m.b(7) != 0) {
        auto text = Fmt::of(m.R(115), m.design(m.w(2)), m.star(m.b(4)));
        if (m.sb(5) != -1) text = std::move(text) + leaderPart(m, m.sb(6), m.b(5));
        return text;
      }
      auto sh = m.ship(m.w(2));
      if (!sh) return fail(sh.error());
      return Fmt::of(m.R(116), m.race((*sh)->Owner));
    }
    case 10:
      return Fmt::of(m.R(117), m.race(m.w(2)));
    case 11:
      if (m.w(2) == 1) return Fmt::of(m.R(118));
      return Fmt::of(m.R(119), m.w(2));
    case 12:
      return Fmt::of(m.R(120), m.star(m.b(2)));
    case 13:
      return Fmt::of(m.R(121), m.star(m.b(2))) + leaderPart(m, m.sb(4), m.b(3));
    case 14: {
      // Read unsigned, so counts above 32767 stay positive. Only a count of exactly 1 takes the
      // singular string 122; 0 takes 123.
      const int n = m.uw(4);
      auto text = Fmt::of(m.R(n == 1 ? 122 : 123), n, m.star(m.b(2)));
      text = std::move(text) + Result<std::string>("  ") + Fmt::of(m.R(139 + m.b(3)));
      if (m.b(6) != 0) text = std::move(text) + Fmt::of(m.R(142), m.b(6));
      return text;
    }
    case 15: {
      // When bytes 2 and 3 name the same player, the clause is the fixed string 124; otherwise
      // string 125 names the emperor of byte 3. The clause is then an argument of the sentence
      // below.
      const Result<std::string> x =
          m.b(2) == m.b(3) ? Fmt::of(m.R(124)) : Fmt::of(m.R(125), m.emperor(m.b(3)));
      if (s.PlayerNum == m.b(5)) {
        // Language 4 takes the last two arguments in the opposite order, so its string 126 must be
        // kept in step with this swap.
        if (t.language == 4) return Fmt::of(m.R(126), m.leader(m.b(4)), x, m.emperor(m.b(2)));
        return Fmt::of(m.R(126), m.leader(m.b(4)), m.emperor(m.b(2)), x);
      }
      return Fmt::of(m.R(127), x);
    }
    case 16:
      return Fmt::of(m.R(128), m.star(m.b(2)));
    case 17:
      return Fmt::of(m.R(129 + m.b(2)), m.race(m.b(3)), m.race(m.b(4)));
    case 18:
      return Fmt::of(m.R(134), m.star(m.b(2)));
    case 19:
      return Fmt::of(m.R(135), m.star(m.b(2)));
    case 20: {
      // Byte 4 holds an optional second application, 0 meaning none; the two names are joined by
      // rule text 104 between spaces.
      Result<std::string> app = t.techAppName(m.b(3));
      if (m.b(4) != 0) {
        app = std::move(app) + Result<std::string>(" ") + t.rulText(104) +
              Result<std::string>(" ") + t.techAppName(m.b(4));
      }
      return Fmt::of(m.R(136), app, m.star(m.b(2)));
    }
    case 21:
      return Fmt::of(m.R(137));
    case 22:
      return Fmt::of(m.R(138), m.leader(m.b(2)));
    default:
      // Kind 3 and kinds above 22 end here. They give an empty text and a log entry, not a
      // failure, so callers must accept an empty string.
      base::logOnce(fmt::format("sprintf_msg_: message type {} prints an unset buffer", rec[0]));
      return std::string();
  }
}

Result<std::string> sprintfColonyMsg(const MsgTextSources& t, const State& s,
                                     const MsgRecord& rec) {
  const Msg m(t, s, rec);
  // Byte 17 holds the planet's high byte (0 in classic records).
  const Result<std::string> planet = m.planet(m.b(2) | m.b(17) << 8);
  switch (m.b(3)) {
    case 0:
      return Fmt::of(m.C(11), t.techName(m.w(4) + 295), planet, m.w(6));
    case 1: {
      const int what = m.w(4);
      Result<std::string> first = std::string();
      // Word 4 says what was finished: 1 to 48 is a technology name at 296 to 343, below -99 is a
      // ship (-103 is ship 3), and five option codes have strings of their own. Other values leave
      // this part empty.
      if (what >= 1 && what <= 48) {
        first = Fmt::of(m.C(12), planet, t.techName(what + 295));
      } else if (what < -99) {
        first = Fmt::of(m.C(m.b(8) != 0 ? 14 : 13), planet, m.design(-what - 100));
      } else if (what == -15 || what == -7 || what == -6 || what == -5 || what == -4) {
        const int c = what == -15 ? 19 : what == -7 ? 15 : what == -6 ? 18 : what == -5 ? 17 : 16;
        first = Fmt::of(m.C(c), planet);
      }
      // Word 6 is the product code of the second part, with -1 meaning there is none.
      if (m.w(6) == -1) return first;
      return std::move(first) + Fmt::of(m.C(m.b(9) != 0 ? 21 : 20), productName(t, s, m.w(6)));
    }
    case 2:
      return Fmt::of(m.C(22), m.b(4) < s.NumPlayers ? m.race(m.b(4)) : m.C(0), planet);
    case 3:
      return Fmt::of(m.C(23), m.race(m.b(4)), planet);
    case 4:
      // Bytes 4 and 5 are two amounts. With the first at 0 only the second is printed, with both
      // set string C(26) takes the two, and otherwise the first stands alone.
      if (m.b(4) == 0) return Fmt::of(m.C(25), planet, m.b(5));
      if (m.b(5) != 0) return Fmt::of(m.C(26), planet, m.b(4), m.b(5));
      return Fmt::of(m.C(24), planet, m.b(4));
    case 5: {
      auto text = Fmt::of(m.C(m.b(4) == 1 ? 27 : 28), m.b(4), planet);
      // Byte 6 takes precedence: when it is set, the count in byte 5 is not mentioned.
      if (m.b(6) != 0) return std::move(text) + Fmt::of(m.C(29));
      if (m.b(5) != 0) return std::move(text) + Fmt::of(m.C(m.b(5) == 1 ? 30 : 31), m.b(5));
      return text;
    }
    case 6:
      return Fmt::of(m.C(32), planet);
    case 7:
      return Fmt::of(m.C(33), planet);
    case 8:
      return Fmt::of(m.C(34), planet);
    case 9: {
      const int n = m.b(5), left = m.b(6);
      if (s.PlayerNum == m.b(4)) {
        // The remainder is printed only when it is below n. For another player's message with n =
        // 3 and left = 1, C(38) receives 3, the race, the planet and 1; with left = 3, C(40) omits
        // the last number.
        if (left < n) return Fmt::of(m.C(35), n, planet, left);
        return Fmt::of(m.C(36), n, planet);
      }
      if (left < n) return Fmt::of(m.C(n == 1 ? 37 : 38), n, m.race(m.b(4)), planet, left);
      return Fmt::of(m.C(n == 1 ? 39 : 40), n, m.race(m.b(4)), planet);
    }
    case 10:
      return Fmt::of(m.C(41), planet);
    case 11:
      return Fmt::of(m.C(42), planet, m.b(4) <= 7 ? m.race(m.b(4)) : m.C(0));
    default:
      return std::string();
  }
}

Result<std::string> productName(const MsgTextSources& t, const State& s, int code) {
  // Must come before the range test below, because optionString has no entry for -37 and would
  // fail.
  if (code == -37) return t.tradeGoods();
  if (code >= 1 && code <= 48) return t.techName(code + 295);
  if (code >= -99) return optionString(t, s, code);
  // Only codes of -100 and below get here, so the index cannot be negative and the upper bound is
  // enough: -100 is ship 0.
  const int i = -code - 100;
  if (i >= kMaxShips) return failf("message: ship {}", i);
  const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
  const std::string name = save::CString(sh.Design.Name);
  // A ship of status 4 has its name wrapped in string 45 together with the text of option -8.
  if (sh.Status != 4) return name;
  return Fmt::of(t.eStr(45), optionString(t, s, -8), Result<std::string>(name));
}

Result<std::string> optionString(const MsgTextSources& t, const State& s, int code) {
  struct Entry {
    int code;
    int eString;
  };
  static constexpr std::array<Entry, 16> kTable = {{
      {0, 12},
      {-1, 12},
      {-9, 12},
      {-2, 541},
      {-3, 322},
      {-4, 176},
      {-5, 178},
      {-6, 177},
      {-7, 492},
      {-8, 445},
      {-10, 136},
      {-11, 542},
      {-12, 230},
      {-13, 250},
      {-15, 301},
      {-16, 271},
  }};
  for (const auto& e : kTable) {
    if (e.code == code) return t.eStr(e.eString);
  }
  if (code == -17) return t.eStr(405);
  // Codes -50 to -55 are design slots 0 to 5 of the player who owns the sources' colony, so -52
  // reads slot 2. The answer therefore depends on colonyHandle as well as on the code.
  if (code <= -50 && code >= -55) {
    const int owner = s.colony(t.colonyHandle).Owner;
    const Player& p = s.player(owner);
    return save::CString(p.Designs[static_cast<std::size_t>(-code - 50)].Name);
  }
  return failf("Option_String_({}) returns -1", code);
}

Result<MsgTextSources> msgTextSources(Game& g) {
  MsgTextSources t;
  // Language and colony handle are copied now, so later changes in the game do not reach these
  // sources. The lambdas below hold a reference to the game and read it when called, so it must
  // outlive them.
  t.language = g.settings.Language();
  t.colonyHandle = g.colonyHandle;
  auto report = rStrings(g);
  if (!report) return fail(report.error());
  t.report = **report;
  t.techName = [&g](int n) { return techName(g, n); };
  t.hullName = [&g](int size) { return hullName(g, size, false); };
  t.techAppName = [&g](int n) { return techAppName(g, n); };
  t.eStr = [&g](int n) { return eStr(g, n); };
  t.planetName = [&g](int p) { return planetName(g, p); };
  t.rulText = [&g](int n) { return rulText(g, n); };
  t.tradeGoods = [&g] { return g.exe->cstring(0x179F48); };
  return t;
}

}  // namespace starmantle::game
