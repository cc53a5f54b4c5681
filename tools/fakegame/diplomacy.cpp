// The audiences in the synthetic game directory: the ambassadors'
// statements (DIPLOMSE.LBX), their pointers, chambers and animations
// (DIPLOMAT.LBX), the chooser's star pictures (DIPSTARS.LBX), the message
// archives zavtext.lbx and zavtext2.lbx, the treaty labels and the classic
// values the audience reads. Invented shapes, colours and texts.
#include <fmt/format.h>

#include <map>
#include <string>
#include <vector>

#include "base/files.h"
#include "fakegame/classic.h"
#include "fakegame/fakegame.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

namespace starmantle::fakegame {
namespace {

// Makes the data an audience needs: five archives written by writeDiplomacy, treaty words put into
// the caller's list by diplomacyEStrings, and bytes with their addresses from diplomacyValues. An
// archive is built as a vector whose positions are the entry numbers, so the order of the
// push_back calls fixes what a reader finds under each number. Statements and messages become
// one-record tables of text, while pointers, chambers, ambassadors and stars are drawn as pixel
// arrays. Both message archives come from the one function messages, which fills the gaps between
// the given texts.
constexpr int kRaces = 13;
// Bytes set aside for each variant of a statement, so variant v starts at 2 + 200 * v in its
// record.
constexpr std::size_t kVariant = 200;

// A record table of one record holding the bytes.
Bytes oneRecord(const Bytes& rec) {
  // The size goes into 16 bits, so a record may have at most 65535 bytes. The largest statement,
  // with three variants, has 602.
  return testkit::lbxTable(1, static_cast<std::uint16_t>(rec.size()), rec);
}

// Copies the characters alone, without a closing zero; messages adds that itself.
Bytes textBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Statement n: the mood, the variant count and the variants. The
// substitution bytes name the listener (0x80) and the ambassador (0x83).
Bytes statement(int n) {
  // A \x escape in C++ takes in every hex digit that follows, so the character after it must not
  // be 0 to 9 or a to f in either case. "\x80 of" is the byte and a word, but "\x80a" would not be
  // the byte and a letter. The same goes for the message texts further down.
  static const std::map<int, std::vector<std::string>> kWords = {
      {37, {"Then you leave us no choice, \x80."}},
      {38, {"A wise answer, \x80."}},
      {97,
       {"\x83 of the \x82 offers you, \x80, a pact of non-aggression.",
        "The \x82 propose a pact with the \x81, \x80."}},
      {105, {"The \x82 demand \x90 of you, \x80."}},
      {128, {"Greetings, \x80 of the \x81.", "Welcome, \x80.", "\x83 greets you."}},
      {129, {"What do you want, \x80?"}},
      {179, {"Then it is war, \x80!"}},
  };
  std::vector<std::string> variants;
  if (auto it = kWords.find(n); it != kWords.end()) {
    variants = it->second;
  } else {
    // A statement without words of its own gets one to three numbered variants: statement 4 has 4
    // % 3 + 1 = 2.
    for (int v = 0; v < n % 3 + 1; ++v)
      variants.push_back(fmt::format("Statement {} variant {} to \x80.", n, v + 1));
  }
  // A single variant is stored as count 0, not 1, so a reader has to take 0 as one. Statement 128
  // begins with mood 1 and count 3, followed by 600 bytes of text; statement 37 begins with 0 and
  // 0, followed by 200.
  Bytes rec{static_cast<std::uint8_t>(n < 40 || n == 129 || n == 179 ? 0 : 1),
            static_cast<std::uint8_t>(variants.size() == 1 ? 0 : variants.size())};
  for (const std::string& v : variants) {
    // The slot starts out as zeros, which end a shorter text; a longer one is cut at 200 bytes.
    Bytes b(kVariant, 0);
    std::copy_n(v.begin(), std::min(v.size(), kVariant), b.begin());
    rec.insert(rec.end(), b.begin(), b.end());
  }
  // Statement 150 is one variant of exactly 200 letters.
  if (n == 150) std::fill(rec.begin() + 2, rec.end(), 'x');
  // Statement 150 has no zero left in its slot, so its end can be told only from the slot's
  // length.
  return oneRecord(rec);
}

Bytes statements() {
  std::vector<Bytes> entries;
  // Entry numbers are statement numbers, 0 to 179. Words listed under a higher number would not be
  // used.
  for (int n = 0; n < 180; ++n) entries.push_back(statement(n));
  return testkit::lbxArchive(entries);
}

// The pointer: a ring of the race's colour.
Bytes pointer(int race) {
  Bytes px(24 * 24, 0);
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 24; ++x) {
      // Squared distance from (12, 12), which spares a root. To the right of the centre on row 12,
      // columns 19 to 21 (49, 64, 81) are painted, while 18 (36) and 22 (100) are not.
      const int d = (x - 12) * (x - 12) + (y - 12) * (y - 12);
      if (d > 40 && d < 100)
        px[static_cast<std::size_t>(y * 24 + x)] = static_cast<std::uint8_t>(200 + race);
    }
  }
  return testkit::spritePicture(24, 24, {px});
}

// The chamber: bands that brighten over three frames, the fade-in.
Bytes chamber(int race) {
  std::vector<Bytes> frames;
  for (int f = 0; f < 3; ++f) {
    Bytes px(640 * 480, 0);
    // Fifteen bands, each one pixel high, from row 20 to row 356.
    for (int y = 20; y < 380; y += 24) {
      // Races lie four colours apart and the frames use three of them, so no two races share a
      // colour. Race 12 ends at 100 + 48 + 2 = 150.
      std::fill_n(px.begin() + y * 640 + 20, 600, static_cast<std::uint8_t>(100 + 4 * race + f));
    }
    frames.push_back(std::move(px));
  }
  return testkit::spritePicture(640, 480, frames);
}

// The ambassador: a figure whose head moves a step each of five frames.
Bytes ambassador(int race) {
  std::vector<Bytes> frames;
  for (int f = 0; f < 5; ++f) {
    Bytes px(640 * 480, 0);
    // The body stays put in columns 260 to 379. With race % 4 there are four body colours, so
    // races 0, 4, 8 and 12 look alike.
    for (int y = 160; y < 380; ++y)
      std::fill_n(px.begin() + y * 640 + 260, 120, static_cast<std::uint8_t>(kViolet + race % 4));
    // The head sinks two rows a frame. In the last frame it covers rows 108 to 157, still clear of
    // the body, which begins at row 160.
    for (int y = 100 + 2 * f; y < 150 + 2 * f; ++y)
      std::fill_n(px.begin() + y * 640 + 295, 50, kMint);
    frames.push_back(std::move(px));
  }
  // It loops (the advance mode), as an ambassador goes on moving.
  return testkit::spritePicture(640, 480, frames, 0x20);
}

// All pointers come first, then chamber and ambassador in turn for each race: race r has its
// pointer at r, its chamber at 13 + 2 * r and its ambassador at 14 + 2 * r. Race 3 uses entries 3,
// 19 and 20.
Bytes diplomats() {
  std::vector<Bytes> entries;
  for (int r = 0; r < kRaces; ++r) entries.push_back(pointer(r));
  for (int r = 0; r < kRaces; ++r) {
    entries.push_back(chamber(r));
    entries.push_back(ambassador(r));
  }
  return testkit::lbxArchive(entries);
}

Bytes dipStars() {
  std::vector<Bytes> entries;
  entries.push_back(testkit::spritePicture(8, 8, {Bytes(64, kMint)}));
  // Squares with sides of 3 to 5 pixels in colours 240 to 247; the pixel count must be the square
  // of the side. Entry 8 is 5 by 5 in colour 240, since 8 % 3 = 2 and 8 % 8 = 0.
  for (int i = 1; i <= 11; ++i)
    entries.push_back(
        testkit::spritePicture(3 + i % 3, 3 + i % 3,
                               {Bytes(static_cast<std::size_t>((3 + i % 3) * (3 + i % 3)),
                                      static_cast<std::uint8_t>(240 + i % 8))}));
  return testkit::lbxArchive(entries);
}

// A number left out of the list gets the letter and itself as text, "Z 0" for message 0. Numbers
// have to stay below 83, as messages stops there, and leading spaces are part of the texts.
Bytes zavtext() {
  return messages("Z", {
                           {11, "\x80: no vote"},
                           {12, "\x80: \x82 vote"},
                           {13, "\x80: \x82 votes"},
                           {14, "votes"},
                           {15, "The galactic council is in session."},
                           {16, "The council nominates \x80 and \x84."},
                           {17, "\x82 votes for \x80."},
                           {18, "\x80 abstains with \x82 votes."},
                           {19, "\x80 is elected leader of the galaxy."},
                           {20, "Nobody is elected."},
                           {21, "You defy the council."},
                           {22, " \x80 leads the others."},
                           {23, "Your \x82 votes:"},
                           {24, "  Yourself"},
                           {25, "  Abstain"},
                           {26, "  Accept"},
                           {27, "  Defy"},
                           {28, "The council's ruling:"},
                           {29, "Galactic news"},
                           {30, "Your wish?"},
                           {31, "Propose treaty"},
                           {32, "Break treaty"},
                           {33, "Make demand"},
                           {34, "Offer gift"},
                           {35, "Exchange tech"},
                           {36, "Declare war"},
                           {37, "Surrender"},
                           {38, "Good-bye"},
                           {46, "Never mind"},
                           {69, "Yes"},
                           {70, "No"},
                           {74, "Your answer:"},
                           {76, "Previous page"},
                           {77, "Next page"},
                           {79, "Accept"},
                           {80, "Refuse"},
                           {81, "Choose a technology:"},
                           {82, "Ask for more"},
                       });
}

// The lines may stand in any order, since the map sorts them by number. If a number were listed
// twice, the map would keep the first text.
Bytes zavtext2() {
  return messages("Y", {
                           {2, "Choose a system"},
                           {4, "What do you want in return?"},
                           {5, "Do you agree to the exchange?"},
                           {9, "Do you accept the offer?"},
                           {12, "\x80 is speaking."},
                           {13, "\x80 surrenders to you."},
                           {14, "\x80 declares war on you."},
                           {27, "\x80 ends your trade agreement."},
                           {28, "\x80 ends your research agreement."},
                           {29, "\x80 ends the tribute."},
                           {30, "\x80 ends your pact."},
                           {31, "\x80 ends your alliance."},
                           {48, "\x80 asks \x84 for \x85."},
                           {49, "The exchange is made."},
                           {50, "The exchange is refused."},
                           {47, "\x80 offers \x83 for \x84's \x85."},
                           {56, "\x82 million colonists"},
                           {57, " (capital)"},
                           {58, "The \x81 system"},
                           {67, "\x80, player \x82"},
                           {68, "Ambassador of \x80"},
                           {69, " (so we hear)"},
                           {70, " (kept)"},
                           {72, "\x82% tribute"},
                           {73, "trade agreement"},
                           {74, "research agreement"},
                           {61, " the"},
                           {62, "your people"},
                       });
}

// A help identifier table: 16-bit help records, one per line of a list and
// a last entry that is not read.
Bytes helpIds(std::initializer_list<int> ids) {
  // Low byte first: 659 becomes 93 02 in hex, and -1 becomes FF FF.
  Bytes b;
  for (int id : ids) {
    b.push_back(static_cast<std::uint8_t>(id & 0xFF));
    b.push_back(static_cast<std::uint8_t>((id >> 8) & 0xFF));
  }
  return b;
}

}  // namespace

// Messages 0..82 in six languages; the given texts in every language.
Bytes messages(const char* name, const std::map<int, std::string>& texts) {
  // The entry for message n in language l is 6 * n + l, 498 in all, so message 20 takes entries
  // 120 to 125.
  std::vector<Bytes> entries;
  for (int n = 0; n < 83; ++n) {
    for (int l = 0; l < 6; ++l) {
      auto it = texts.find(n);
      std::string t = it != texts.end() ? it->second : fmt::format("{} {}", name, n);
      Bytes rec = textBytes(t);
      // Leaves at least one zero behind the text and makes no record shorter than 40 bytes: a text
      // of 18 letters gets 40 bytes, one of 45 gets 46.
      rec.resize(std::max<std::size_t>(rec.size() + 1, 40), 0);
      entries.push_back(oneRecord(rec));
    }
  }
  return testkit::lbxArchive(entries);
}

Result<void> writeDiplomacy(const std::filesystem::path& dir) {
  // All five archives are built before the first is written. The names keep their mixed case,
  // which matters on a file system that tells upper from lower case.
  const std::pair<const char*, Bytes> files[] = {
      {"DIPLOMSE.LBX", statements()}, {"DIPLOMAT.LBX", diplomats()}, {"DIPSTARS.LBX", dipStars()},
      {"zavtext.lbx", zavtext()},     {"zavtext2.lbx", zavtext2()},
  };
  for (const auto& [name, bytes] : files) {
    // Stops at the first failure and passes its error up wrapped; the files already written
    // remain.
    if (auto r = base::writeFileAtomic(dir / name, bytes); !r)
      return failWrap("fakegame", r.error());
  }
  return {};
}

// Replaces only the listed numbers and never lengthens e, so e must have its full size before the
// call.
void diplomacyEStrings(std::vector<std::string>& e) {
  const std::pair<int, const char*> texts[] = {
      {629, "no treaty"}, {630, "non-aggression pact"}, {631, "alliance"},     {632, "peace"},
      {633, "war"},       {634, "total war"},           {644, "Hyper fields"},
  };
  for (const auto& [n, t] : texts) {
    // Numbers beyond the end are passed over without an error; a list of 640 slots would get the
    // treaty words but not 644.
    if (static_cast<std::size_t>(n) < e.size()) e[static_cast<std::size_t>(n)] = t;
  }
}

// The help tables from 0x180E0C on lie end to end: the reduced menu's five entries take 10 bytes
// and the network talk's table starts at 0x180E16. An entry added to one would overwrite the start
// of the next. The three colour tables of 8 bytes likewise run from 0x180DCC up to the main menu's
// table at 0x180DE4. The network table is the reduced menu's with a -1 put in fourth place, ahead
// of 658.
std::vector<ClassicValue> diplomacyValues() {
  return {
      {0x180DE4, helpIds({651, 652, 653, 654, 655, 656, 657, 658, 0}),
       "help of the audience's main menu"},
      {0x180E0C, helpIds({659, 656, 657, 658, 0}), "help of the audience's reduced menu"},
      {0x180E16, helpIds({659, 656, 657, -1, 658, 0}),
       "help of the reduced menu of a network talk"},
      {0x180E22, helpIds({660, 661, 662, 663, 664, 613, 0}), "help of the audience's treaty menu"},
      {0x180E30, helpIds({665, 666, 667, 668, 669, 613, 0}), "help of the audience's breach menu"},
      {0x180E3E, helpIds({670, 671, 672, 673, 674, 675, 676, 677, 678, 613, 0}),
       "help of the audience's demand menu"},
      {0x180E54, helpIds({679, 680, 681, 682, 683, 613, 0}), "help of the audience's gift menu"},
      {0x180DCC, Bytes{0, 152, 152, 153, 153, 154, 154, 155}, "colours of the audience's texts"},
      {0x180DD4, Bytes{0, 240, 240, 241, 241, 242, 242, 243}, "highlight colours of its lists"},
      {0x180DDC, Bytes{0, 100, 100, 101, 101, 102, 102, 103}, "special colours of its lists"},
      {0x178A65, text("%s: %s"), "format of a received chat line"},
      {0x178A8A, text("  %s"), "format of a list's application or empire"},
      {0x178AA8, text("  %d BC"), "format of a sum of money offered"},
      {0x178AB0, text("%s, %s"), "format of a planet's size and climate"},
      {0x178B05, text("a calamity"), "the text of an unknown calamity"},
      {0x178B17, text("%d BC"), "format of money in a statement"},
  };
}

}  // namespace starmantle::fakegame
