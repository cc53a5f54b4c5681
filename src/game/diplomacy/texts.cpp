/*
 * Reads diplomacy texts from the archives and replaces their substitution bytes with names, stars,
 * technologies, sums and dates. Ambassador statements use the bytes 0x80 to 0x95 and draw on the
 * ambassador's player record, while messages use 0x80 to 0x8A and draw on the arguments of the
 * call, so one byte means different things in the two. Loaded texts and the finished statement
 * share the record that dipScreen creates on first use. loadDiplomacyTextMessages has to run
 * before getDiplomacyStatement, which takes the framed, trade and research wording from that
 * record. Unreadable archives and overlong messages come back as errors.
 */
#include "game/diplomacy/texts.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/design/services.h"
#include "game/diplomacy/audience_record.h"
#include "game/report/services.h"
#include "game/turn/tech.h"
#include "host/keys.h"
#include "lbx/archive.h"
#include "save/file.h"

namespace starmantle::game {

namespace {

constexpr std::uint32_t kNoBondText = 0x178B05;  // a calamity of no known kind
constexpr std::uint32_t kMoneyOffer = 0x178B17;  // "%d BC" in a statement
constexpr std::uint32_t kNumerals = 0x17D5E0;    // 21 string pointers
constexpr int kTreatyLabels = 629;
// The fixed size of one wording of a statement, and also the most that decodeTextMessage reads of
// its input.
constexpr std::size_t kVariantBytes = 200;
constexpr std::size_t kMessageBytes = 100;

// A setting above 5 counts as language 0. The result picks one of six statement archives and one
// of six entries for each message, so a larger number would run into the next message.
int language(Game& g) {
  const int l = g.settings.Language();
  return l > 5 ? 0 : l;
}

bool validEmpire(int p) { return p >= 0 && p < 8; }
bool validStar(const State& s, int star) {
  return star >= 0 && star < std::min<int>(s.NumStars, kMaxStars);
}

// The mask merely keeps the index inside the eight players: -1 would name player 7. Numbers that
// may be missing therefore go through validEmpire first.
std::string emperor(const State& s, int p) { return save::CString(s.Players[p & 7].EmperorName); }
std::string race(const State& s, int p) { return save::CString(s.Players[p & 7].RaceName); }

// "an" before a vowel, else "a"; nothing outside language 0.
std::string article(Game& g, const std::string& name) {
  if (language(g) != 0) return {};
  if (!name.empty() && std::string_view("AEIOUaeiou").find(name.front()) != std::string_view::npos)
    return "an";
  return "a";
}

std::string stardate(Game& g) {
  const auto d = g.state->Stardate;
  // The date is counted in tenths, so 35001 becomes 3500.1 in language 0 and 3500,1 in the others.
  // fmt::runtime is needed because the format is chosen while running.
  return fmt::format(fmt::runtime(language(g) == 0 ? "{}.{}" : "{},{}"), d / 10, d % 10);
}

// A substitution whose record does not exist inserts nothing.
void noRecord(Game& g, int byte, int value) {
  logOnce(g, fmt::format("diplomacy text: substitution {:#x} names no record ({}); left empty",
                         byte, value));
}

Result<std::string> playerApp(Game& g, int app, int player) {
  if (app < 0 || app >= kTechApps) {
    noRecord(g, 0x89, app);
    return std::string();
  }
  return technologyApplicationsName(g, app, player);
}

// The statement's substitution b, L the listener and A the ambassador.
Result<std::string> statementSubstitution(Game& g, int b, int L, int A) {
  State& s = *g.state;
  const save::Player& a = s.Players[A & 7];
  const std::size_t l = static_cast<std::size_t>(L & 7);
  diplomacyScreenState& d = dipScreen(g);
  // An empire number outside 0 to 7 inserts nothing, where the mask in emperor and race would name
  // the wrong empire.
  auto empireField = [&](int v, bool name) -> std::string {
    if (!validEmpire(v)) {
      noRecord(g, b, v);
      return {};
    }
    return name ? emperor(s, v) : race(s, v);
  };
  switch (b) {
    case 0x80:
      return emperor(s, L);
    case 0x81:
      return race(s, L);
    case 0x82:
      return race(s, A);
    case 0x83:
      return emperor(s, A);
    case 0x84:
      return article(g, race(s, L));
    case 0x85:
      return article(g, race(s, A));
    case 0x86:
    case 0x93: {
      const int star = a.Diplo67F[l];
      if (!validStar(s, star)) {
        noRecord(g, b, star);
        return std::string();
      }
      return save::CString(s.star(star).Name);
    }
    case 0x87:
    case 0x88:
    case 0x91:
      return empireField(a.AllianceCall[l], false);
    case 0x89:
      return playerApp(g, a.TechExchangeApp[l], A);
    case 0x8A:
      // The first match wins: a treaty of status 1 or 2, then trade, then research. An empire with
      // both a pact and a trade treaty is thus reminded of the pact.
      if (a.TreatyStatus[l] == 1 || a.TreatyStatus[l] == 2)
        return treatyLabel(g, a.TreatyStatus[l]);
      if (a.TradeTreaty[l] != 0) return d.statementTrade;
      if (a.ResearchTreaty[l] != 0) return d.statementResrch;
      return std::string();
    case 0x8B:
      return empireField(a.AllianceCall[l], true);
    case 0x8C: {
      const int k = a.Diplo6E7[l];
      // Values 1 to 4 select messages 75 to 78, and other values take the fixed text from the
      // executable.
      if (k >= 1 && k <= 4) return textMessage(g, kZavtext2, 74 + k, 80);
      return g.exe->cstring(kNoBondText);
    }
    case 0x8D: {
      const int n = 295 + a.Diplo66F[l];
      if (n < 0) {
        noRecord(g, b, a.Diplo66F[l]);
        return std::string();
      }
      return techName(g, n);
    }
    case 0x8E:
      return stardate(g);
    case 0x90:
    case 0x95:
      return statementOffer(g, L, A);
    case 0x92: {
      const int k = a.Diplo6DF[l];
      // The numbers 7 and 8 are the trade and research kinds of checkTreatyProposal and have
      // wording of their own. Lower kinds are labels counted from 629, so an alliance, kind 2, is
      // string 631.
      if (k == 7) return d.statementTrade;
      if (k == 8) return d.statementResrch;
      // Checked here because treatyLabel answers a number past the table with an error, which
      // would lose the whole statement and not just this word.
      if (kTreatyLabels + k >= kEStrings) {
        noRecord(g, b, k);
        return std::string();
      }
      return treatyLabel(g, k);
    }
    case 0x94:
      return empireField(a.Diplo7F6[l], false);
    default:  // 0x8F
      return std::string();
  }
}

// The message's substitution b from the call's arguments.
Result<std::string> messageSubstitution(Game& g, int byte, int a, int st, int b, int c, int d,
                                        int e, int f) {
  // Callers pass -1 for arguments their text does not use. If a text names such an empire, star,
  // technology or planet after all, the checks below insert nothing.
  State& s = *g.state;
  auto name = [&](int p, bool emp) -> std::string {
    if (!validEmpire(p)) {
      noRecord(g, byte, p);
      return {};
    }
    return emp ? emperor(s, p) : race(s, p);
  };
  auto app = [&](int n, int p) -> Result<std::string> {
    if (!validEmpire(p)) {
      noRecord(g, byte, p);
      return std::string();
    }
    return playerApp(g, n, p);
  };
  switch (byte) {
    case 0x80:
      return name(a, true);
    case 0x81:
      if (!validStar(s, st)) {
        noRecord(g, byte, st);
        return std::string();
      }
      return save::CString(s.star(st).Name);
    case 0x82:
      // Inserted as it stands, with no range check, so -1 would be printed as a number.
      return std::to_string(c);
    case 0x83:
      // Each application is paired with its own empire, b with a here and e with d below, because
      // the name can include that empire's level.
      return app(b, a);
    case 0x84:
      return name(d, true);
    case 0x85:
      return app(e, d);
    case 0x86:
      return name(a, false);
    case 0x87:
      return name(d, false);
    case 0x88:
      return stardate(g);
    case 0x89:
      if (f < 0 || f >= kTechFields) {
        noRecord(g, byte, f);
        return std::string();
      }
      return technologyFieldsName(g, f);
    default:  // 0x8A
      // This byte reads the star argument as a planet number, so a text that uses it needs the
      // planet passed in the star's place.
      if (st < 0 || st >= static_cast<int>(s.Planets.size())) {
        noRecord(g, byte, st);
        return std::string();
      }
      return planetName(g, st);
  }
}

}  // namespace

diplomacyScreenState& dipScreen(Game& g) {
  if (!g.dip) g.dip = newRecord<diplomacyScreenState>();
  return *g.dip;
}

const char* statementArchive(Game& g) {
  static constexpr std::array<const char*, 6> kArchives{"DIPLOMSE.LBX", "DIPLOMSG.LBX",
                                                        "DIPLOMSF.LBX", "DIPLOMSS.LBX",
                                                        "DIPLOMSI.LBX", "DIPLOMSP.LBX"};
  return kArchives[static_cast<std::size_t>(language(g))];
}

// Maps a statement code to its archive entry. Code 20 uses entry 19 with the framed text added,
// 106 shares entry 105, and a code such as 30 is its own entry.
statementEntry statementEntryOf(int code) {
  static constexpr std::array kFramed{20, 22, 29, 31, 40, 42, 49, 51, 58, 60, 72, 74, 143, 145};
  if (std::ranges::find(kFramed, code) != kFramed.end()) return {code - 1, true};
  if (code == 106) return {105, false};
  return {code, false};
}

Result<std::string> textMessage(Game& g, std::string_view name, int n, int limit) {
  const std::string file(name);
  auto arc = archive(g, file);
  if (!arc) return fail(arc.error());
  // Each message takes six entries in a row, one for each language: message 58 in language 2 is 58
  // * 6 + 2 = 350.
  const int entry = n * 6 + language(g);
  auto table = (*arc)->Table(entry);
  if (!table) return failWrap(file, table.error());
  // A negative Size is raised to 0 before the cast, as it would otherwise turn into a huge
  // unsigned length. The smallest of the three lengths then keeps the view inside the data.
  auto rec = table->Data.subspan(
      0, std::min({table->Data.size(), static_cast<std::size_t>(std::max(table->Size, 0)),
                   kMessageBytes}));
  std::string text;
  for (std::uint8_t c : rec) {
    if (c == 0) break;
    text.push_back(static_cast<char>(c));
  }
  const int length = static_cast<int>(text.size());
  // The limit leaves room for two characters less than its value: with 30, a text of 28 passes and
  // one of 29 fails. Substitution bytes count as one character each here, and the filled text is
  // measured again in decodeTextMessage.
  if (length >= limit - 1 || length >= 99)
    return failf("Message {} in {} too long ({})", n, file, length);
  return text;
}

Result<std::string> decodeTextMessage(Game& g, std::string_view text, int a, int s, int b, int c,
                                      int d, int e, int f, int limit) {
  std::string out;
  for (std::size_t i = 0; i < std::min(text.size(), kVariantBytes); ++i) {
    // Made unsigned first, because a plain char may be signed and would then never compare as 0x80
    // or more.
    const auto ch = static_cast<std::uint8_t>(text[i]);
    if (ch >= 0x80 && ch <= 0x8A) {
      auto sub = messageSubstitution(g, ch, a, s, b, c, d, e, f);
      if (!sub) return fail(sub.error());
      out += *sub;
    } else {
      out.push_back(static_cast<char>(ch));
    }
  }
  // Measured after the substitutions, so a long name can fail a text that textMessage accepted.
  if (static_cast<int>(out.size()) >= limit - 1)
    return failf("Decode_Text_Message_: {} too long ({})", host::quote(out), limit);
  return out;
}

Result<void> getDiplomacyStatement(Game& g, int code, int listener, int ambassador) {
  const std::string file = statementArchive(g);
  const statementEntry which = statementEntryOf(code);
  auto arc = archive(g, file);
  if (!arc) return fail(arc.error());
  auto table = (*arc)->Table(which.entry);
  if (!table) return failWrap(file, table.error());
  const auto rec = table->Data.subspan(
      0, std::min(table->Data.size(), static_cast<std::size_t>(std::max(table->Size, 0))));
  // Byte 0 chooses the music and byte 1 gives the number of wordings, so a record needs both. The
  // wordings follow from byte 2.
  if (rec.size() < 2) return failf("{} entry {}: short record", file, which.entry);
  int v = 1;
  // Draws from the game's own random sequence, so showing a statement moves that sequence on. A
  // count of 0 takes the first wording without a draw.
  if (rec[1] != 0) v = static_cast<int>(g.state->Random.Random(rec[1]));
  // Wordings count from 1: the third starts at 2 + 200 * 2 = 402.
  const std::size_t from = 2 + kVariantBytes * static_cast<std::size_t>(v - 1);
  std::string text;
  // Stops at a zero byte, at the end of the wording or at the end of the record. If the chosen
  // wording starts past the record's end, the text is empty.
  for (std::size_t i = from; i < rec.size() && i < from + kVariantBytes && rec[i] != 0; ++i) {
    const std::uint8_t b = rec[i];
    if (b >= 0x80 && b <= 0x95) {
      auto sub = statementSubstitution(g, b, listener, ambassador);
      if (!sub) return fail(sub.error());
      text += *sub;
    } else {
      text.push_back(static_cast<char>(b));
    }
  }
  // The screen record is changed only from here on, so a failed substitution leaves the previous
  // message and music in place.
  diplomacyScreenState& d = dipScreen(g);
  // Added after the loop, so bytes in the framed text are not substituted.
  if (which.framed) text += d.framed;
  d.currentMusic = rec[0] != 0 ? d.goodMusic : d.badMusic;
  d.message = std::move(text);
  return {};
}

Result<std::string> statementOffer(Game& g, int L, int A) {
  const save::Player& a = g.state->Players[A & 7];
  const std::size_t l = static_cast<std::size_t>(L & 7);
  // The first offer found is the one named, in the order tribute, technology, money, star system.
  // Tribute kind 1 is put in as 5 percent and other kinds as 10.
  if (const int kind = a.TurnScratch[1][l]; kind != 0)
    return decodeTextMessage(g, dipScreen(g).percentTribute, -1, -1, -1, kind == 1 ? 5 : 10, -1, -1,
                             -1, 40);
  if (const int app = a.TurnScratch[2][l]; app != 0) return playerApp(g, app, A);
  if (const int sum = a.Demand[l]; sum != 0)
    return cSprintf(g.exe->cstring(kMoneyOffer), {std::int64_t{sum}});
  // Here -1 means no offer, unlike the 0 of the fields above, because 0 is a valid star number.
  if (const int star = a.Diplo7B7[l]; star != -1) {
    auto m = textMessage(g, kZavtext2, 58, 80);
    if (!m) return fail(m.error());
    return decodeTextMessage(g, *m, -1, star, -1, -1, -1, -1, -1, 50);
  }
  return std::string();
}

Result<std::string> treatyLabel(Game& g, int kind) {
  if (kind < 0 || kTreatyLabels + kind >= kEStrings) return failf("treaty label {}", kind);
  return eStr(g, kTreatyLabels + kind);
}

Result<std::string> technologyApplicationsName(Game& g, int app, int player) {
  auto name = techAppName(g, app);
  // The applications 204 to 211 carry a level for each player, with 205 at HyperLevels[1]. Other
  // names, and a failed lookup, are returned unchanged.
  if (!name || app < 204 || app > 211) return name;
  const int k = g.state->Players[player & 7].HyperLevels[static_cast<std::size_t>(app - 204)];
  std::string level = std::to_string(k);
  // The table has 21 pointers of four bytes, so level 3 is read at an offset of 12. Levels outside
  // 1 to 20 stay in plain digits.
  if (k >= 1 && k <= 20) {
    auto numeral = eStringAt(g, kNumerals + 4 * static_cast<std::uint32_t>(k));
    if (!numeral) return fail(numeral.error());
    level = *numeral;
  }
  return *name + " " + level;
}

Result<void> loadDiplomacyTextMessages(Game& g) {
  diplomacyScreenState& d = dipScreen(g);
  // A failure among these six returns at once, and the menu texts are then not loaded.
  const std::pair<int, std::string*> texts[] = {
      {67, &d.playerNumName},  {68, &d.playerNameAmb},  {69, &d.framed},
      {72, &d.percentTribute}, {73, &d.statementTrade}, {74, &d.statementResrch},
  };
  for (const auto& [n, field] : texts) {
    auto t = textMessage(g, kZavtext2, n, 40);
    if (!t) return fail(t.error());
    *field = std::move(*t);
  }
  return loadDiplomacyTexts(g);
}

Result<void> loadDiplomacyTexts(Game& g) {
  diplomacyTexts& t = dipScreen(g).texts;
  // Starts from empty texts, so a second load keeps nothing from the first, including lines the
  // system chooser has filled in.
  t = diplomacyTexts{};
  Result<void> failed;
  // After the first failing read every later text stays empty.
  auto read = [&](std::string& to, const char* file, int n, int limit) {
    // failed starts out as success and keeps the first error, which is returned at the end.
    if (!failed) return;
    auto m = textMessage(g, file, n, limit);
    if (!m) {
      failed = fail(m.error());
      return;
    }
    to = std::move(*m);
  };
  read(t.mainTitle, kZavtext, 30, 30);
  for (int i = 0; i < 8; ++i) read(t.main[static_cast<std::size_t>(i)], kZavtext, 31 + i, 30);
  read(t.repulsive[0], kZavtext, 43, 30);
  // These menus copy lines of the main menu, so the main texts must be read before this point.
  t.repulsive[1] = t.main[5];
  t.repulsive[2] = t.main[6];
  t.repulsive[3] = t.main[7];
  for (int i = 0; i < 7; ++i)
    t.netList[static_cast<std::size_t>(i)] = t.main[static_cast<std::size_t>(i)];
  read(t.netList[7], kZavtext2, 65, 40);
  read(t.netList[8], kZavtext, 39, 40);
  t.netList[9] = t.main[7];
  t.repulsiveNet = {t.repulsive[0], t.main[5], t.main[6], t.netList[7], t.main[7], ""};
  read(t.listenOption, kZavtext2, 10, 20);
  read(t.listenGoodBye, kZavtext2, 11, 20);
  read(t.enterMessage, kZavtext2, 71, 40);
  read(t.proposeTitle, kZavtext, 40, 40);
  for (int i = 0; i < 6; ++i) read(t.propose[static_cast<std::size_t>(i)], kZavtext, 41 + i, 30);
  read(t.breakTitle, kZavtext, 47, 30);
  for (int i = 0; i < 5; ++i) read(t.breakList[static_cast<std::size_t>(i)], kZavtext, 48 + i, 40);
  // Entry 46 also closes the propose, demand and offer lists and is the chooser's cancel text. The
  // tightest limit, 20 for systemCancel, means its wording must stay within 18 characters in each
  // language.
  read(t.breakList[5], kZavtext, 46, 40);
  read(t.demandTitle, kZavtext, 53, 30);
  for (int i = 0; i < 9; ++i) read(t.demand[static_cast<std::size_t>(i)], kZavtext, 54 + i, 40);
  read(t.demand[9], kZavtext, 46, 35);
  read(t.offerTitle, kZavtext, 63, 30);
  for (int i = 0; i < 5; ++i) read(t.offer[static_cast<std::size_t>(i)], kZavtext, 64 + i, 30);
  read(t.offer[5], kZavtext, 46, 30);
  read(t.agree[0], kZavtext, 69, 20);
  read(t.agree[1], kZavtext, 70, 20);
  read(t.chooseSystem, kZavtext2, 2, 40);
  read(t.systemCancel, kZavtext, 46, 20);
  // Loaded as a raw pattern. The chooser replaces this text and xStarSystem with filled lines once
  // a star is under the pointer.
  read(t.millionColon, kZavtext2, 56, 30);
  read(t.homeworld, kZavtext2, 57, 30);
  read(t.xStarSystem, kZavtext2, 58, 35);
  read(t.unsurrenderabl, kZavtext2, 70, 40);
  return failed;
}

}  // namespace starmantle::game
